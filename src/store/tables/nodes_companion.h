/*
 * Describes a write to "nodes" that may cover any subset of its columns. A caller fills only the
 * slots it knows, and the conversions then work from those slots, so writers with different
 * knowledge of a node can update one row without erasing each other's columns. The struct and
 * forEachSlot list the slots in the same order, and the two lists have to be changed together.
 */
#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "nodes": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct NodesCompanion {
    // There is no insert() helper for this table, so a writer that upserts on num has to set this
    // slot itself.
    Value<qint64> num{};
    Value<QString> userId{};
    Value<QString> longName{};
    Value<QString> shortName{};
    Value<qint64> hwModel{};
    Value<qint64> role{};
    Value<QByteArray> publicKey{};
    Value<QByteArray> newPublicKey{};
    Value<QDateTime> firstHeard{};
    Value<QString> firmwareVersion{};
    Value<bool> isUnmessagable{};
    Value<bool> hasXeddsaSigned{};
    Value<QDateTime> lastHeard{};
    Value<double> snr{};
    Value<qint64> hopsAway{};
    Value<bool> viaMqtt{};
    Value<bool> isFavorite{};
    Value<bool> isIgnored{};
    // Each coordinate is a slot of its own, here and in the mirror and good-position groups below.
    // Setting only one of a pair would leave the other column at its old value on update and mix
    // two positions.
    Value<double> latitude{};
    Value<double> longitude{};
    Value<double> mirrorLat{};
    Value<double> mirrorLon{};
    Value<bool> mirrorCorrected{};
    Value<QDateTime> mirrorPositionAt{};
    Value<double> mirrorGoodLat{};
    Value<double> mirrorGoodLon{};
    Value<QDateTime> mirrorGoodAt{};
    Value<double> radioGoodLat{};
    Value<double> radioGoodLon{};
    Value<QDateTime> radioGoodAt{};
    Value<qint64> altitude{};
    Value<qint64> batteryLevel{};
    Value<double> voltage{};
    Value<double> channelUtilization{};
    Value<double> airUtilTx{};
    Value<qint64> uptimeSeconds{};
    Value<qint64> rssi{};
    Value<QString> modemPreset{};
    Value<bool> onRadio{};
    Value<bool> onMirror{};

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("NodesCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    // Compares all members, so a slot missing from forEachSlot would still count here while
    // visitors pass over it.
    bool operator==(const NodesCompanion& other) const = default;

    // Self is deduced, so one list serves both const and mutable companions.
    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        // The visitor receives the slot alone, without a name, so the order of these calls is all
        // that tells it which column it has. Two swapped slots of the same type, such as latitude
        // and longitude, would still compile.
        f(c.num);
        f(c.userId);
        f(c.longName);
        f(c.shortName);
        f(c.hwModel);
        f(c.role);
        f(c.publicKey);
        f(c.newPublicKey);
        f(c.firstHeard);
        f(c.firmwareVersion);
        f(c.isUnmessagable);
        f(c.hasXeddsaSigned);
        f(c.lastHeard);
        f(c.snr);
        f(c.hopsAway);
        f(c.viaMqtt);
        f(c.isFavorite);
        f(c.isIgnored);
        f(c.latitude);
        f(c.longitude);
        f(c.mirrorLat);
        f(c.mirrorLon);
        f(c.mirrorCorrected);
        f(c.mirrorPositionAt);
        f(c.mirrorGoodLat);
        f(c.mirrorGoodLon);
        f(c.mirrorGoodAt);
        f(c.radioGoodLat);
        f(c.radioGoodLon);
        f(c.radioGoodAt);
        f(c.altitude);
        f(c.batteryLevel);
        f(c.voltage);
        f(c.channelUtilization);
        f(c.airUtilTx);
        f(c.uptimeSeconds);
        f(c.rssi);
        f(c.modemPreset);
        f(c.onRadio);
        f(c.onMirror);
    }
};
