#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One serial port as the connection screen lists it.
struct SerialPortInfo {
    QString name;      // the system's port name, e.g. COM3
    QString title;     // shown first
    QString subtitle;  // shown under the title

    bool operator==(const SerialPortInfo&) const = default;

    // Builds the entry from the texts the serial library reports (absent or empty texts count
    // as missing): the title is the USB product, else the description, else the name; the
    // subtitle is the name and, when present, the USB manufacturer, joined by " · ". Every
    // text is decoded with decodeSerialText.
    static SerialPortInfo fromPortTexts(const QByteArray& name, const std::optional<QByteArray>& usbProduct,
                                        const std::optional<QByteArray>& description,
                                        const std::optional<QByteArray>& usbManufacturer);
};

// A text of the serial library: UTF-8 when the bytes are valid UTF-8, else one byte per
// character as Latin-1, then repaired by fixAnsiText (Windows-1251 names come out in Cyrillic).
QString decodeSerialText(const QByteArray& bytes);
