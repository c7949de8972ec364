#include "config/ui/qr_code.h"

#include <QPainter>

#include <qrencode.h>

QrCode QrCode::encode(const QString& text) {
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    QRcode* encoded = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                        QR_ECLEVEL_L);
    if (!encoded) return code;
    code.size = encoded->width;
    code.dark.resize(qsizetype(code.size) * code.size);
    for (int i = 0; i < code.dark.size(); ++i) code.dark[i] = encoded->data[i] & 1;
    QRcode_free(encoded);
    return code;
}

QImage QrCode::image(const QString& text, int side, int margin) {
    QImage picture(side + 2 * margin, side + 2 * margin, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QrCode code = encode(text);
    if (code.isEmpty()) return picture;
    QPainter painter(&picture);
    const double cell = double(side) / code.size;
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.at(x, y)) painter.fillRect(QRectF(margin + x * cell, margin + y * cell, cell, cell), Qt::black);
    return picture;
}
