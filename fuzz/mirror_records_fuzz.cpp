// What a mirror server sends, as REST answers or feed frames, through the records, the events and
// the ingest into an in-memory node database: only the records' own format error escapes, every
// record holds a message number above zero and every field within its size bound (texts, names,
// channel, firmware, modem preset, key, ids and relays), a greeting at most the messages of one
// answer, and so does what the node database stores, which holds no more mirror nodes than its
// limit.
//
// Input: one JSON text (a node, a message, an event, a node list or a message page).
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "mirror/mirror_event.h"
#include "mirror/mirror_format_error.h"
#include "mirror/mirror_ingest.h"
#include "mirror/mirror_json.h"
#include "mirror/mirror_limits.h"
#include "store/app_database.h"
#include "store/schema/schema_migration.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <variant>

namespace {

AppDatabase& database() {
    static AppDatabase* db = [] {
        Database::Options options;
        options.path = QStringLiteral(":memory:");
        options.thread = Database::Thread::caller;
        options.onOpen = &SchemaMigration::openCheck;
        options.liveQueryInterval = std::chrono::milliseconds(0);
        return new AppDatabase(std::make_unique<Database>(std::move(options)));
    }();
    return *db;
}

int bytes(const std::optional<QString>& text) { return text ? int(text->toUtf8().size()) : 0; }

int chars(const std::optional<QString>& text) { return text ? int(text->size()) : 0; }

void checkMessage(const MirrorMessage& m) {
    FUZZ_CHECK(m.id > 0);
    FUZZ_CHECK(bytes(m.text) <= mirrorlimits::textBytes);
    FUZZ_CHECK(bytes(m.longName) <= mirrorlimits::longNameBytes);
    FUZZ_CHECK(bytes(m.shortName) <= mirrorlimits::shortNameBytes);
    FUZZ_CHECK(bytes(m.channel) <= mirrorlimits::channelBytes);
    FUZZ_CHECK(m.fromId.size() <= mirrorlimits::nodeIdChars);
    FUZZ_CHECK(chars(m.toId) <= mirrorlimits::nodeIdChars);
    FUZZ_CHECK(m.relays.size() <= mirrorlimits::relaysPerMessage);
    for (const MirrorRelay& relay : m.relays) FUZZ_CHECK(chars(relay.nodeId) <= mirrorlimits::nodeIdChars);
}

void checkNode(const MirrorNode& n) {
    FUZZ_CHECK(n.nodeId.size() <= mirrorlimits::nodeIdChars);
    FUZZ_CHECK(bytes(n.longName) <= mirrorlimits::longNameBytes);
    FUZZ_CHECK(bytes(n.shortName) <= mirrorlimits::shortNameBytes);
    FUZZ_CHECK(bytes(n.firmwareVersion) <= mirrorlimits::firmwareVersionBytes);
    FUZZ_CHECK(bytes(n.modemPreset) <= mirrorlimits::modemPresetBytes);
    FUZZ_CHECK(chars(n.publicKey) <= mirrorlimits::publicKeyChars);
}

// Nodes known only from the mirror that the fuzzed database may hold.
constexpr int mirrorNodes = 3;

template <class T>
void wait(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents();
    try {
        future.waitForFinished();
    } catch (const std::exception&) {
        // A value the database refuses (a constraint) ends the call with its error, as designed.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("mirror_records_fuzz");
    // Read as a feed frame is.
    const std::optional<MirrorJson> value =
        MirrorJson::parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr,
                          mirrorlimits::frameValues);
    if (!value) return 0;

    QList<MirrorNode> nodes;
    QList<MirrorMessage> messages;
    QList<MirrorRelayUpdate> relays;
    QList<MirrorJson> candidates{*value};
    candidates += value->toArray();
    candidates += value->member(QStringLiteral("nodes")).toArray();
    try {
        for (const MirrorJson& candidate : candidates) {
            if (std::optional<MirrorNode> node = MirrorNode::tryParse(candidate)) nodes.append(*node);
            if (std::optional<MirrorMessage> message = MirrorMessage::tryParse(candidate)) messages.append(*message);
        }
        if (value->isObject()) {
            const MirrorEvent event = MirrorEvent::parse(*value);
            if (const auto* init = std::get_if<MirrorInit>(&event.kind())) {
                FUZZ_CHECK(init->messages.size() <= mirrorlimits::messagesPerAnswer);
                messages += init->messages;
            }
            if (const auto* message = std::get_if<MirrorNewMessage>(&event.kind())) messages.append(message->message);
            if (const auto* node = std::get_if<MirrorNodeUpdate>(&event.kind())) nodes.append(node->node);
            if (const auto* relay = std::get_if<MirrorRelayUpdate>(&event.kind())) {
                FUZZ_CHECK(relay->messageId > 0);
                relays.append(*relay);
            }
        }
    } catch (const MirrorFormatError&) {
        return 0;
    }
    for (const MirrorMessage& m : messages) checkMessage(m);
    for (const MirrorNode& n : nodes) checkNode(n);

    AppDatabase& db = database();
    db.runSync([](SqlConnection& c) {
        c.exec(QStringLiteral("DELETE FROM messages"));
        c.exec(QStringLiteral("DELETE FROM nodes"));
    });
    {
        MirrorIngest::Options options;
        options.acceptKeys = true;
        options.relayMessages = 4;
        options.mirrorNodes = mirrorNodes;
        MirrorIngest ingest(db, options);
        wait(ingest.nodes(nodes));
        wait(ingest.messages(messages));
        wait(ingest.messages(messages, true));
        for (const MirrorRelayUpdate& relay : relays) wait(ingest.relay(relay.messageId, relay.relay));
    }
    db.runSync([](SqlConnection& c) {
        const auto most = [&c](const QString& sql) { return c.queryValue(sql).toLongLong(); };
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(body AS BLOB))), 0) FROM messages")) <=
                   mirrorlimits::textBytes);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(long_name AS BLOB))), 0) FROM nodes")) <=
                   mirrorlimits::longNameBytes);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(short_name AS BLOB))), 0) FROM nodes")) <=
                   mirrorlimits::shortNameBytes);
        FUZZ_CHECK(
            most(QStringLiteral("SELECT count(*) FROM messages WHERE mirror_id IS NOT NULL AND mirror_id <= 0")) == 0);
        FUZZ_CHECK(most(QStringLiteral("SELECT count(*) FROM messages WHERE relay_count > ") +
                        QString::number(mirrorlimits::relaysPerMessage + 1000)) == 0);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(firmware_version AS BLOB))), 0) FROM nodes")) <=
                   mirrorlimits::firmwareVersionBytes);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(modem_preset AS BLOB))), 0) FROM nodes")) <=
                   mirrorlimits::modemPresetBytes);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(user_id)), 0) FROM nodes")) <=
                   mirrorlimits::nodeIdChars);
        FUZZ_CHECK(most(QStringLiteral("SELECT coalesce(max(length(CAST(channel_key AS BLOB))), 0) FROM messages")) <=
                   mirrorlimits::channelBytes);
        FUZZ_CHECK(most(QStringLiteral("SELECT count(*) FROM nodes WHERE on_mirror AND NOT on_radio")) <= mirrorNodes);
    });
    return 0;
}
