#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// A write refused before any SQL ran because its partial row does not fit the table: a
// required column is missing on insert, or a NOT NULL column is given NULL. Lists every
// offending column by field name with the reason.
class InvalidDataError : public std::runtime_error {
public:
    InvalidDataError(const QString& table, const QStringList& problems);

    QString table() const { return _table; }
    QStringList problems() const { return _problems; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString _table;
    QStringList _problems;
};
