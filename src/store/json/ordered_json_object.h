#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object that keeps its members in insertion order when written. QJsonObject sorts
// its keys, while stored JSON texts of this program have a fixed key order; this writer is
// for those texts (reading them back goes through QJsonDocument as usual).
class OrderedJsonObject {
public:
    // Adds a member at the end, or replaces the value of a member of the same key in place.
    // Numbers that are not finite are written as null, as JSON has no form for them.
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, const OrderedJsonObject& value);
    OrderedJsonObject& insert(const QString& key, const QList<OrderedJsonObject>& values);

    bool contains(const QString& key) const;
    bool isEmpty() const { return _members.isEmpty(); }

    // The compact UTF-8 JSON text, members in insertion order.
    QByteArray toJson() const;

    // The compact JSON text of a single value (objects and arrays written by QJsonDocument).
    static QByteArray valueText(const QJsonValue& value);

private:
    OrderedJsonObject& _put(const QString& key, QByteArray text);

    QList<QPair<QString, QByteArray>> _members;
};
