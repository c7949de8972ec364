#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the table "nodes", read by column name; compared by value.
struct Node {
    qint64 num = 0;
    QString userId{};
    QString longName{};
    QString shortName{};
    qint64 hwModel = 0;
    qint64 role = 0;
    std::optional<QByteArray> publicKey{};
    std::optional<QByteArray> newPublicKey{};
    std::optional<QDateTime> firstHeard{};
    std::optional<QString> firmwareVersion{};
    bool isUnmessagable = false;
    bool hasXeddsaSigned = false;
    std::optional<QDateTime> lastHeard{};
    std::optional<double> snr{};
    std::optional<qint64> hopsAway{};
    bool viaMqtt = false;
    bool isFavorite = false;
    bool isIgnored = false;
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<double> mirrorLat{};
    std::optional<double> mirrorLon{};
    bool mirrorCorrected = false;
    std::optional<QDateTime> mirrorPositionAt{};
    std::optional<double> mirrorGoodLat{};
    std::optional<double> mirrorGoodLon{};
    std::optional<QDateTime> mirrorGoodAt{};
    std::optional<double> radioGoodLat{};
    std::optional<double> radioGoodLon{};
    std::optional<QDateTime> radioGoodAt{};
    std::optional<qint64> altitude{};
    std::optional<qint64> batteryLevel{};
    std::optional<double> voltage{};
    std::optional<double> channelUtilization{};
    std::optional<double> airUtilTx{};
    std::optional<qint64> uptimeSeconds{};
    std::optional<qint64> rssi{};
    std::optional<QString> modemPreset{};
    bool onRadio = false;
    bool onMirror = false;

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static Node fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("Node"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const Node& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.num);
        f(row.userId);
        f(row.longName);
        f(row.shortName);
        f(row.hwModel);
        f(row.role);
        f(row.publicKey);
        f(row.newPublicKey);
        f(row.firstHeard);
        f(row.firmwareVersion);
        f(row.isUnmessagable);
        f(row.hasXeddsaSigned);
        f(row.lastHeard);
        f(row.snr);
        f(row.hopsAway);
        f(row.viaMqtt);
        f(row.isFavorite);
        f(row.isIgnored);
        f(row.latitude);
        f(row.longitude);
        f(row.mirrorLat);
        f(row.mirrorLon);
        f(row.mirrorCorrected);
        f(row.mirrorPositionAt);
        f(row.mirrorGoodLat);
        f(row.mirrorGoodLon);
        f(row.mirrorGoodAt);
        f(row.radioGoodLat);
        f(row.radioGoodLon);
        f(row.radioGoodAt);
        f(row.altitude);
        f(row.batteryLevel);
        f(row.voltage);
        f(row.channelUtilization);
        f(row.airUtilTx);
        f(row.uptimeSeconds);
        f(row.rssi);
        f(row.modemPreset);
        f(row.onRadio);
        f(row.onMirror);
    }
};

size_t qHash(const Node& row, size_t seed = 0);
