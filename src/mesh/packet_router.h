#pragma once

#include "core/proto/messages.h"
#include "mesh/frame_failure.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class AppDatabase;
class Journal;

// Turns decoded FromRadio frames into writes on a node database: the radio's own-node record,
// its configuration sections, channels and metadata, its node database, and every packet it
// hears (the sender's node row, texts, routing answers, positions, user records, telemetry,
// traceroute answers, neighbour lists and the own radio's admin answers).
//
// A batch of frames is one piece of work on the database's thread (see RouterBatch): when a step
// of a frame fails, that frame ends there, the writes of its earlier steps stay and the next frame
// goes on.
//
// Radio times are whole seconds since the epoch, stored as the local date-time of that instant.
// A packet's time is its rxTime, or the current time (taken once per batch) when the radio gave
// none.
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

    // `db`: the node database the frames land in. `journal`: where refused admin answers are
    // noted (none: not noted). Both must outlive the returned futures.
    explicit PacketRouter(AppDatabase& db, Journal* journal = nullptr, Clock clock = {});

    // Stores the frames in order. Completes with the failures of single frames (their position
    // and error text) once everything else is stored; fails as a whole when the database lost
    // the batch's writes (nothing of it is stored then). A batch may be handed over before the
    // ones before it are stored: the database stores the batches in the order they were handed
    // over, the security sections among them too.
    [[nodiscard]] QFuture<QList<FrameFailure>> handleBatch(const QList<durazodaze::FromRadio>& frames);

    // One frame: completes when its writes are stored; fails with the first database error or the
    // error of a packet payload that does not decode as its port's message (the sender's node row
    // has then been refreshed already).
    [[nodiscard]] QFuture<void> handle(const durazodaze::FromRadio& frame);

private:
    AppDatabase& _db;
    QPointer<Journal> _journal;
    Clock _clock;
};
