#pragma once

#include "nodes/instant.h"
#include "store/tables/node.h"

#include <QDateTime>

#include <chrono>

// A fixed instant for the node rule tests, and node rows built around it.
inline const QDateTime testNow = QDateTime::fromMSecsSinceEpoch(1'715'000'000'000, Qt::UTC);

inline Instant testInstant() { return instantOf(testNow); }

// The date-time of an age before testNow (whole milliseconds).
inline QDateTime heardAgo(std::chrono::milliseconds age) { return testNow.addMSecs(-age.count()); }

// A node heard on the radio, named after its number, never heard, without position.
inline Node testNode(qint64 num) {
    Node node;
    node.num = num;
    node.userId = QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0'));
    node.longName = QStringLiteral("Node %1").arg(num);
    node.shortName = QStringLiteral("N%1").arg(num);
    node.onRadio = true;
    return node;
}
