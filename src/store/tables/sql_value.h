#pragma once

#include "store/tables/ack_state.h"
#include "store/tables/sql_slot.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Conversions between the field types of rows and the values SQLite stores:
// integers as 64-bit INTEGER, booleans as 0/1, texts as TEXT, byte arrays as BLOB,
// date-times as TEXT in the stored date-time form, AckState by position.
namespace sqlvalue {

QVariant toSql(qint64 v);
QVariant toSql(double v);
QVariant toSql(bool v);
QVariant toSql(const QString& v);
QVariant toSql(const QByteArray& v);
QVariant toSql(const QDateTime& v);
QVariant toSql(AckState v);
template <class T>
QVariant toSql(const std::optional<T>& v) {
    return v ? toSql(*v) : QVariant();
}

// Readers; `column` names the column in the error of a NULL where a value is needed.
void fromSql(const QVariant& v, qint64& out, const QString& column);
void fromSql(const QVariant& v, double& out, const QString& column);
void fromSql(const QVariant& v, bool& out, const QString& column);
void fromSql(const QVariant& v, QString& out, const QString& column);
void fromSql(const QVariant& v, QByteArray& out, const QString& column);
void fromSql(const QVariant& v, QDateTime& out, const QString& column);
void fromSql(const QVariant& v, AckState& out, const QString& column);
template <class T>
void fromSql(const QVariant& v, std::optional<T>& out, const QString& column) {
    if (!v.isValid()) {
        out.reset();
        return;
    }
    T value{};
    fromSql(v, value, column);
    out = std::move(value);
}

// Debugging texts of values as the text forms of rows and partial rows show them.
QString text(qint64 v);
QString text(double v);
QString text(bool v);
QString text(const QString& v);
QString text(const QByteArray& v);
QString text(const QDateTime& v);
QString text(AckState v);
template <class T>
QString text(const std::optional<T>& v) {
    return v ? text(*v) : QStringLiteral("null");
}

template <class T>
SqlSlot slot(const Value<T>& v) {
    SqlSlot s;
    switch (v.state()) {
        case Value<T>::State::absent:
            s.kind = SqlSlot::Kind::absent;
            break;
        case Value<T>::State::value:
            s.kind = SqlSlot::Kind::value;
            s.value = toSql(v.value());
            break;
        case Value<T>::State::null:
            s.kind = SqlSlot::Kind::null;
            break;
        case Value<T>::State::expression:
            s.kind = SqlSlot::Kind::expression;
            s.expr = v.expr();
            break;
    }
    return s;
}

// A slot from a whole-row field: a value is present, a missing optional value is absent, so
// writing a whole row never writes an explicit NULL.
template <class T>
SqlSlot slotOfField(const T& v) {
    return slot(Value<T>(v));
}
template <class T>
SqlSlot slotOfField(const std::optional<T>& v) {
    return v ? slot(Value<T>(*v)) : SqlSlot();
}

}  // namespace sqlvalue
