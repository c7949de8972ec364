#include "config/ui/qr_code_item.h"

#include <QPainter>

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeItem::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    _code = QrCode::encode(text);
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    if (_code.isEmpty()) return;
    const double cell = side / _code.size;
    for (int y = 0; y < _code.size; ++y)
        for (int x = 0; x < _code.size; ++x)
            if (_code.at(x, y)) painter->fillRect(QRectF(x * cell, y * cell, cell, cell), Qt::black);
}
