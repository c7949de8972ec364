#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One row of the table "telemetry_log", read by column name; compared by value.
struct TelemetryLogData {
    qint64 id = 0;
    qint64 nodeNum = 0;
    QDateTime time{};
    QString kind{};
    QByteArray data{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static TelemetryLogData fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("TelemetryLogData"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TelemetryLogData& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.id);
        f(row.nodeNum);
        f(row.time);
        f(row.kind);
        f(row.data);
    }
};

size_t qHash(const TelemetryLogData& row, size_t seed = 0);
