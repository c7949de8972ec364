#pragma once

#include "nodes/instant.h"
#include "nodes/route_hop.h"
#include "store/tables/traceroute_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Whether a traceroute request is still waiting, went unanswered, or was answered.
enum class TraceStatus { pending, noAnswer, answered };

// A stored traceroute decoded for the screens; immutable.
struct TracerouteResult {
    qint64 id = 0;       // the traceroutes row id
    quint32 target = 0;  // the node the traceroute was sent to
    QDateTime time;      // when the request was sent
    bool answered = false;
    // From the own node to the target, both ends included; empty while unanswered.
    QList<RouteHop> forward;
    // From the target back to the own node, both ends included; empty while unanswered and when
    // the answer carries no measurements of the way back.
    QList<RouteHop> back;

    // Decodes a stored row for the own node number (0 while the radio has not reported it).
    // Never fails: an answered row whose payload does not decode reads as answered with no hops.
    static TracerouteResult parse(const TracerouteRecord& row, quint32 own);

    bool operator==(const TracerouteResult&) const = default;
};

// Answered, or pending for the first 120 seconds after the request and then unanswered. A
// request is never resent; the status only ages.
TraceStatus traceStatus(const TracerouteResult& result, Instant now);

// One line for lists and notifications: "ждём ответ", "нет ответа", or "туда 2 хопа" with
// " · обратно 1 хоп" when the way back is known.
QString traceSummary(const TracerouteResult& result, Instant now);

// The nodes between the two ends of a path: "напрямую" for none, else their count with the
// Russian plural form ("1 хоп", "2 хопа", "5 хопов", "11 хопов", "21 хоп").
QString hopsText(const QList<RouteHop>& hops);
