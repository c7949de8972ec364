#pragma once

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "mesh/position_fix.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppDatabase;
class RadioSession;

// Hands the computer's position fixes to the own radio and records them on the own node's row.
//
// A fix is sent when none has been sent yet, or when at least one sharing interval has passed
// since the last one and the computer has moved at least 50 metres since then; after four
// intervals it is sent even without moving. A fix the radio refused or that the link lost is
// not remembered, so the next fix is tried again; a failed or timed-out one counts as shared.
//
// Times are the fixes' own: the sharer reads no clock. Results arrive on the event loop of the
// sharer's thread; a call still waiting when the sharer is destroyed ends cancelled.
class PositionSharer : public QObject {
    Q_OBJECT

public:
    using SendPacket = std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)>;
    // The own node number while the radio is ready, none otherwise.
    using OwnNum = std::function<std::optional<quint32>()>;
    // A fresh packet id, 1 … 2^31 − 1.
    using NextId = std::function<quint32()>;

    static constexpr std::chrono::seconds defaultInterval{900};
    // The least movement that makes a fix worth sending.
    static constexpr double minMoveKm = 0.05;

    // The database (the active node database) must outlive the sharer.
    PositionSharer(AppDatabase& database, SendPacket sendPacket, OwnNum ownNum, NextId nextId,
                   QObject* parent = nullptr);
    // Through the radio session: its packet sender, its own node number while it is ready and
    // its send queue's packet ids.
    PositionSharer(AppDatabase& database, RadioSession& session, QObject* parent = nullptr);

    std::chrono::milliseconds interval() const { return _interval; }
    void setInterval(std::chrono::milliseconds interval) { _interval = interval; }

    // The last fix handed to the radio; none until the first.
    const std::optional<PositionFix>& lastFix() const { return _lastFix; }

    // Whether the fix is worth sending after the last one.
    bool shouldSend(const PositionFix& fix) const;

    // Sends the fix to the own node when the radio is ready and the fix is worth sending, then
    // remembers it and writes it to the own node's row. True when the fix was handed to the
    // radio and recorded. Errors of the packet sender and of the database reach the caller.
    [[nodiscard]] QFuture<bool> onFix(const PositionFix& fix);

private:
    AppDatabase& _database;
    SendPacket _sendPacket;
    OwnNum _ownNum;
    NextId _nextId;
    std::chrono::milliseconds _interval = defaultInterval;
    std::optional<PositionFix> _lastFix;
};

// The position message of a fix: coordinates in 1e-7 degrees, whole metres of altitude (unset
// without one), the fix time in whole seconds as time and timestamp, and the location source
// "external". Senders of a typed fixed position set the source to "manual" themselves.
durazodaze::Position positionOf(const PositionFix& fix);

// A fix from typed texts: latitude and longitude are trimmed, "," counts as the decimal point,
// and they must be decimal numbers (sign and exponent allowed) within ±90 and ±180. An empty
// altitude text means no altitude; any other must be a decimal number as well. None when a text
// cannot be read or a coordinate is out of range.
std::optional<PositionFix> manualFix(const QString& latitude, const QString& longitude, const QString& altitude,
                                     const QDateTime& time);
