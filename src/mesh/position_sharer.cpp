/*
 * Turns a position fix into a packet for the own radio and, once the delivery result is in, into
 * an update of the own node's row. A fix passes the checks for a known own number, a valid
 * coordinate and enough time or movement before a packet id is taken. The last shared fix is the
 * state that links one call to the next: it is written only after a result and read by the next
 * check. Typed coordinates become a fix here too, by the same coordinate check.
 */
#include "mesh/position_sharer.h"

#include "core/async/future_outcome.h"
#include "core/geo/geo.h"
#include "core/proto/message_builders.h"
#include "core/proto/wire.h"
#include "core/radio/radio_session.h"
#include "core/radio/session_links.h"
#include "mesh/coordinate_units.h"
#include "store/app_database.h"
#include "store/tables/nodes_table.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace {

// A decimal number as people type it, a decimal comma allowed.
std::optional<double> _readDecimal(QString text) {
    // The parameter is a copy, so the caller's text keeps its comma: "55,75" is read as "55.75".
    return readDecimal(text.replace(QLatin1Char(','), QLatin1Char('.')));
}

}  // namespace

PositionSharer::PositionSharer(AppDatabase& database, SendPacket sendPacket, OwnNum ownNum, NextId nextId,
                               QObject* parent)
    : QObject(parent),
      _database(database),
      _sendPacket(std::move(sendPacket)),
      _ownNum(std::move(ownNum)),
      _nextId(std::move(nextId)) {}

PositionSharer::PositionSharer(AppDatabase& database, RadioSession& session, QObject* parent)
    : PositionSharer(database, sessionlinks::send(session), sessionlinks::ownNum(session),
                     sessionlinks::nextId(session), parent) {}

bool PositionSharer::shouldSend(const PositionFix& fix) const {
    if (!_lastFix) return true;
    const std::chrono::milliseconds elapsed{_lastFix->time.msecsTo(fix.time)};
    // With the default 900 s, a fix 600 s after the last is held back however far the computer
    // moved, one at 900 s needs the 50 metres, and one at 3600 s goes out regardless. A fix older
    // than the last gives a negative elapsed time and is held back too.
    if (elapsed < _interval) return false;
    // A computer that stands still is still reported every fourth interval.
    if (elapsed >= 4 * _interval) return true;
    // A distance that is not a number compares false.
    return distanceKm({_lastFix->lat, _lastFix->lon}, {fix.lat, fix.lon}) >= minMoveKm;
}

QFuture<bool> PositionSharer::onFix(const PositionFix& fix) {
    const std::optional<quint32> own = _ownNum();
    if (!own) return readyFuture(false);
    // A fix that is no place on the earth is neither sent nor remembered.
    if (!isValidCoordinate(fix.lat, fix.lon)) return readyFuture(false);
    if (!shouldSend(fix)) return readyFuture(false);

    const durazodaze::Data data =
        makeData({.portnum = durazodaze::POSITION_APP, .payload = writeToBuffer(positionOf(fix))});
    const durazodaze::MeshPacket packet = makeMeshPacket({.to = *own, .id = _nextId(), .decoded = data});

    QFuture<DeliveryResult> sent;
    // A sender that throws at once is turned into a failed future, so callers meet its errors in
    // one place.
    try {
        sent = _sendPacket(packet);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }

    // The number is kept from the time of sending, so the row updated is that of the node the
    // packet was addressed to.
    const qint64 ownNum = *own;
    return sent
        .then(this,
              [this, fix, ownNum](const DeliveryResult& result) -> QFuture<bool> {
                  if (result.status() == DeliveryStatus::rejected || result.status() == DeliveryStatus::disconnected)
                      return readyFuture(false);
                  // Set before the database write: if that write fails, the caller gets the error
                  // but the fix still counts as shared.
                  _lastFix = fix;
                  NodesCompanion values;
                  values.latitude = fix.lat;
                  values.longitude = fix.lon;
                  const std::optional<qint32> altitude = wholeMetres(fix.altitude);
                  values.altitude = altitude ? Value<qint64>(qint64(*altitude)) : Value<qint64>::null();
                  return _database.nodes()
                      .update(values, SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(ownNum)}))
                      .then(this, [](int) { return true; });
              })
        .unwrap();
}

durazodaze::Position positionOf(const PositionFix& fix) {
    const quint32 seconds = quint32(fix.time.toSecsSinceEpoch());
    return makePosition({
        .latitudeI = degreesE7(fix.lat),
        .longitudeI = degreesE7(fix.lon),
        .altitude = wholeMetres(fix.altitude),
        .time = seconds,
        .timestamp = seconds,
        .locationSource = durazodaze::Position_LocSource_LOC_EXTERNAL,
    });
}

std::optional<PositionFix> manualFix(const QString& latitude, const QString& longitude, const QString& altitude,
                                     const QDateTime& time) {
    const std::optional<double> lat = _readDecimal(latitude);
    const std::optional<double> lon = _readDecimal(longitude);
    if (!lat || !lon || !isValidCoordinate(*lat, *lon)) return std::nullopt;
    std::optional<double> metres;
    // Blank altitude is allowed, but unreadable text such as "abc" rejects the whole fix.
    if (!altitude.trimmed().isEmpty()) {
        metres = _readDecimal(altitude);
        if (!metres) return std::nullopt;
    }
    return PositionFix{metres, *lat, *lon, time};
}
