#pragma once

#include "core/proto/messages.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>

#include <functional>

class AppDatabase;
class Journal;

// Turns one decoded FromRadio frame into writes on a node database: the radio's own-node record,
// its configuration sections, channels and metadata, its node database, and every packet it
// hears (the sender's node row, texts, routing answers, positions, user records, telemetry,
// traceroute answers, neighbour lists and the own radio's admin answers).
//
// Built once per frame by the frame pipeline, which awaits handle() before it takes the next
// frame; it holds only its collaborators. There is no transaction around a frame: when a step
// fails, the frame ends there and the writes of the earlier steps stay.
//
// Radio times are whole seconds since the epoch, stored as the local date-time of that instant.
// A packet's time is its rxTime, or the current time when the radio gave none.
class PacketRouter {
public:
    // The current local time; the system clock unless a test gives another.
    using Clock = std::function<QDateTime()>;

    // Key of the radio's canned messages (UTF-8 text) among the configuration blobs.
    static QString cannedMessagesKey() { return QStringLiteral("cannedMessages"); }
    // Key of the radio's ringtone (UTF-8 text) among the configuration blobs.
    static QString ringtoneKey() { return QStringLiteral("ringtone"); }
    // Key of a stored configuration section: "config." or "module." followed by the name of the
    // section the message carries ("config.lora", "module.mqtt", "config.notSet" for none).
    static QString sectionKey(const durazodaze::Config& config);
    static QString sectionKey(const durazodaze::ModuleConfig& config);

    // `db`: the node database the frame lands in. `journal`: where refused admin answers are
    // noted (none: not noted). Both must outlive the returned futures of handle().
    explicit PacketRouter(AppDatabase& db, Journal* journal = nullptr, Clock clock = {});

    // Completes when every write for the frame has completed. Fails with the first database
    // error or the error of a packet payload that does not decode as its port's message; the
    // sender's node row has then been refreshed already.
    QFuture<void> handle(const durazodaze::FromRadio& frame);

private:
    QFuture<void> _onPacket(const durazodaze::MeshPacket& packet, const QDateTime& now);

    AppDatabase& _db;
    QPointer<Journal> _journal;
    Clock _clock;
};
