/*
 * Decodes the serial library's byte texts and picks from them the title and subtitle of a port.
 */
#include "core/transport/serial_port_info.h"

#include "core/transport/ansi_text.h"

#include <QStringDecoder>

QString decodeSerialText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, so hasError() below is valid only after this
    // line. Bytes CF EE are not valid UTF-8, so they are read again as Latin-1, U+00CF U+00EE, and
    // passed to fixAnsiText.
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return fixAnsiText(text);
}

SerialPortInfo SerialPortInfo::fromPortTexts(const QByteArray& name, const std::optional<QByteArray>& usbProduct,
                                             const std::optional<QByteArray>& description,
                                             const std::optional<QByteArray>& usbManufacturer) {
    const auto present = [](const std::optional<QByteArray>& text) { return text && !text->isEmpty(); };
    SerialPortInfo info;
    info.name = decodeSerialText(name);
    // With name COM3, an empty product and description "USB Serial", the title is "USB Serial" and
    // the subtitle starts with "COM3".
    if (present(usbProduct))
        info.title = decodeSerialText(*usbProduct);
    else if (present(description))
        info.title = decodeSerialText(*description);
    else
        info.title = info.name;
    info.subtitle = info.name;
    if (present(usbManufacturer)) info.subtitle += QStringLiteral(" · ") + decodeSerialText(*usbManufacturer);
    return info;
}
