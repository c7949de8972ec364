#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

// The QR code of a text for the contact dialog: its modules per side and the dark modules,
// numbered row by row.
class QrCodeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY codeChanged)
    // 0 when the text cannot be encoded.
    Q_PROPERTY(int size READ size NOTIFY codeChanged)
    Q_PROPERTY(QVariantList dark READ dark NOTIFY codeChanged)

public:
    using QObject::QObject;

    const QString& text() const { return _text; }
    void setText(const QString& text);
    int size() const { return _size; }
    QVariantList dark() const { return _dark; }

    // Puts the text on the clipboard.
    Q_INVOKABLE void copy() const;

signals:
    void codeChanged();

private:
    QString _text;
    int _size = 0;
    QVariantList _dark;
};
