/*
 * Converts field values to QVariants for binding, reads them back from query results and formats
 * them for display. An invalid QVariant stands for NULL: the readers here throw on it, while the
 * std::optional template in the header turns it into an empty optional and passes other values on
 * to these overloads. A field type therefore needs a matching toSql and fromSql pair.
 */
#include "store/tables/sql_value.h"

#include "store/sql/date_time_text.h"

#include <QLocale>
#include <QStringList>

#include <stdexcept>

namespace sqlvalue {

namespace {

[[noreturn]] void _nullError(const QString& column) {
    throw std::runtime_error(QStringLiteral("В столбце «%1» NULL, хотя столбец NOT NULL").arg(column).toStdString());
}

}  // namespace

QVariant toSql(qint64 v) { return QVariant(qlonglong(v)); }

QVariant toSql(double v) { return QVariant(v); }

QVariant toSql(bool v) { return QVariant(qlonglong(v ? 1 : 0)); }

QVariant toSql(const QString& v) {
    // A null QString would be bound as SQL NULL; an empty text must stay an empty text.
    return QVariant(v.isNull() ? QString(QLatin1String("")) : v);
}

QVariant toSql(const QByteArray& v) {
    // Same for bytes: zero bytes are a value, not NULL.
    return QVariant(v.isNull() ? QByteArray("") : v);
}

QVariant toSql(const QDateTime& v) { return QVariant(DateTimeText::write(v)); }

QVariant toSql(AckState v) { return QVariant(qlonglong(ackStateIndex(v))); }

void fromSql(const QVariant& v, qint64& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    // Only NULL is refused. QVariant converts a text that is not a number to 0 without an error.
    out = v.toLongLong();
}

void fromSql(const QVariant& v, double& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    out = v.toDouble();
}

void fromSql(const QVariant& v, bool& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    // Any non-zero integer reads as true, not just the 1 that toSql writes.
    out = v.toLongLong() != 0;
}

void fromSql(const QVariant& v, QString& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    out = v.toString();
}

void fromSql(const QVariant& v, QByteArray& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    out = v.toByteArray();
}

void fromSql(const QVariant& v, QDateTime& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    out = DateTimeText::read(v.toString());
}

void fromSql(const QVariant& v, AckState& out, const QString& column) {
    if (!v.isValid()) _nullError(column);
    out = ackStateFromIndex(v.toLongLong());
}

QString text(qint64 v) { return QString::number(v); }

// Uses the fewest digits that still read back as the same double, so 0.1 is shown as 0.1.
QString text(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString text(const QString& v) { return v; }

QString text(const QByteArray& v) {
    QStringList parts;
    parts.reserve(v.size());
    // The cast keeps bytes above 127 positive where char is signed: the bytes 01 FF become [1,
    // 255].
    for (const char c : v) parts.append(QString::number(static_cast<unsigned char>(c)));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString text(const QDateTime& v) { return v.toString(Qt::ISODateWithMs); }

QString text(AckState v) { return QStringLiteral("AckState.") + ackStateName(v); }

}  // namespace sqlvalue
