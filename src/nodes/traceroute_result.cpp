#include "nodes/traceroute_result.h"

#include "core/proto/messages.h"
#include "core/proto/russian_plural.h"
#include "core/proto/wire.h"

#include <chrono>

namespace {

// The radio marks an arrival whose SNR was not measured with this value.
constexpr qint32 _notMeasured = -128;

constexpr std::chrono::seconds _answerWait{120};

// The path from one end to the other through the nodes in between; hop i (from 0) takes its SNR
// from entry i − 1 of the quarter-decibel list.
QList<RouteHop> _path(quint32 start, const google::protobuf::RepeatedField<quint32>& between, quint32 end,
                      const google::protobuf::RepeatedField<qint32>& quarterDb) {
    QList<quint32> nodes{start};
    for (quint32 node : between) nodes.append(node);
    nodes.append(end);

    QList<RouteHop> hops;
    hops.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        RouteHop hop{nodes[i], std::nullopt};
        if (i >= 1 && i - 1 < quarterDb.size() && quarterDb[i - 1] != _notMeasured) hop.snr = quarterDb[i - 1] / 4.0;
        hops.append(hop);
    }
    return hops;
}

}  // namespace

TracerouteResult TracerouteResult::parse(const TracerouteRecord& row, quint32 own) {
    TracerouteResult result;
    result.id = row.id;
    result.target = static_cast<quint32>(row.targetNum);
    result.time = row.time;
    result.answered = row.answered;
    if (!row.answered) return result;

    durazodaze::RouteDiscovery route;
    try {
        route = fromBuffer<durazodaze::RouteDiscovery>(row.data);
    } catch (const InvalidMessageError&) {
        // The payload is stored as it came from the mesh; an unreadable one must not break the
        // history that lists it.
        return result;
    }
    result.forward = _path(own, route.route(), result.target, route.snr_towards());
    if (!route.snr_back().empty()) result.back = _path(result.target, route.route_back(), own, route.snr_back());
    return result;
}

TraceStatus traceStatus(const TracerouteResult& result, Instant now) {
    if (result.answered) return TraceStatus::answered;
    return now - instantOf(result.time) < _answerWait ? TraceStatus::pending : TraceStatus::noAnswer;
}

QString traceSummary(const TracerouteResult& result, Instant now) {
    switch (traceStatus(result, now)) {
        case TraceStatus::pending:
            return QStringLiteral("ждём ответ");
        case TraceStatus::noAnswer:
            return QStringLiteral("нет ответа");
        case TraceStatus::answered:
            break;
    }
    QString text = QStringLiteral("туда ") + hopsText(result.forward);
    if (!result.back.isEmpty()) text += QStringLiteral(" · обратно ") + hopsText(result.back);
    return text;
}

QString hopsText(const QList<RouteHop>& hops) {
    if (hops.size() <= 2) return QStringLiteral("напрямую");
    return hopCount(hops.size() - 2);
}
