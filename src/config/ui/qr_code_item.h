#pragma once

#include "config/ui/qr_code.h"

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

// Draws the QR code of its text in black square modules on white, filling the item's square.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    const QString& text() const { return _text; }
    void setText(const QString& text);
    int modules() const { return _code.size; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString _text;
    QrCode _code;
};
