#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A journal file that exists but cannot be read; `text` names the file and the reason.
class JournalFileError : public QException {
public:
    explicit JournalFileError(QString text);

    const QString& text() const { return _text; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    JournalFileError* clone() const override { return new JournalFileError(*this); }

private:
    QString _text;
    QByteArray _what;
};
