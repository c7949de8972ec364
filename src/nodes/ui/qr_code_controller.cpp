/*
 * Encodes a text into the indices of its QR code's dark modules; empty or unencodable text leaves
 * size 0 and no modules.
 */
#include "nodes/ui/qr_code_controller.h"

#include <QClipboard>
#include <QGuiApplication>

#include <qrencode.h>

void QrCodeController::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    _size = 0;
    _dark.clear();
    const QByteArray bytes = text.toUtf8();
    if (QRcode* code = bytes.isEmpty() ? nullptr : QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M)) {
        _size = code->width;
        // Bit 0 of a module's byte marks it dark; with 21 modules per side, x 3 in row 2 gives 45.
        for (int y = 0; y < code->width; ++y)
            for (int x = 0; x < code->width; ++x)
                if (code->data[y * code->width + x] & 1) _dark.append(y * code->width + x);
        QRcode_free(code);
    }
    emit codeChanged();
}

void QrCodeController::copy() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(_text);
}
