// A node database linked to an application database in a temporary folder, as in the program
// (each on its own worker thread), with a fixed clock and a few known nodes and channels.
#pragma once

#include "core/proto/messages.h"
#include "store/app_database.h"
#include "store/sql/wait_for.h"
#include "store/tables/channels_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/qt_print.h"
#include "store/tables/traceroutes_table.h"
#include "support/temp_dir.h"

#include <QDateTime>

#include <memory>

// Builds the two linked databases before each test and gives tests short ways to fill them. SetUp
// opens the application database first, because the node database takes a pointer to it, then
// stores the known nodes and channels. The message builders only fill a row stamped with `now`, so
// a test can change its fields before `insert` stores it and gives back its id.
class AlertDbFixture : public TempDirTest {
protected:
    static constexpr quint32 ownNum = 100;
    static constexpr qint64 bob = 200;
    // Held in 64 bits, so it stays 4294967295; as a signed 32-bit number it would be -1.
    static constexpr qint64 broadcast = 0xFFFFFFFFLL;

    void SetUp() override {
        app = open(QStringLiteral("durazodaze"), nullptr);
        node = open(QStringLiteral("node_100"), app.get());
        now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);
        addNode(ownNum, QStringLiteral("My Radio"), QStringLiteral("ME"));
        addNode(bob, QStringLiteral("Bob Long"), QStringLiteral("BOB"));
        addChannel(0, QStringLiteral("LongFast"), false);
        addChannel(1, QStringLiteral("Quiet"), true);
    }

    void TearDown() override {
        // The node database was opened with a raw pointer to `app`, so it must go first.
        node.reset();
        app.reset();
    }

    std::unique_ptr<AppDatabase> open(const QString& name, AppDatabase* appDb) {
        Database::Options options = AppDatabase::defaultOptions(path(name + QStringLiteral(".sqlite")));
        auto check = options.onOpen;
        options.onOpen = [check](SqlConnection& c) {
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            check(c);
        };
        return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)), appDb);
    }

    void addNode(qint64 num, const QString& longName, const QString& shortName, bool ignored = false) {
        Node n;
        n.num = num;
        n.longName = longName;
        n.shortName = shortName;
        n.isIgnored = ignored;
        awaitResult(node->nodes().upsertRow(n));
    }

    void addChannel(qint64 index, const QString& name, bool muted) {
        durazodaze::ChannelSettings settings;
        settings.set_name(name.toStdString());
        // The muted flag goes only into the serialized settings, not into a field of the row.
        settings.mutable_module_settings()->set_is_muted(muted);
        const std::string bytes = settings.SerializeAsString();
        ChannelsCompanion c;
        c.index = index;
        c.name = name;
        c.role = index == 0 ? 1 : 2;
        c.settings = QByteArray(bytes.data(), qsizetype(bytes.size()));
        awaitResult(node->channels().upsert(c));
    }

    // A text from Bob received now: to the own node, or on a channel (by index and key).
    MessagesCompanion direct(const QString& body, qint64 packetId = 0) {
        // Zero takes the next free number: the first such message gets 1000, the one after it
        // 1001. A given id leaves the counter alone.
        MessagesCompanion m = MessagesCompanion::insert(packetId ? packetId : nextPacket++, bob, ownNum, body, now);
        m.heardOnRadio = true;
        return m;
    }
    MessagesCompanion onChannel(const QString& body, qint64 channel = 0,
                                const QString& key = QStringLiteral("longfast")) {
        MessagesCompanion m = MessagesCompanion::insert(nextPacket++, bob, broadcast, body, now);
        // Index and key are not checked against each other, so a test can pair index 7 with
        // "longfast".
        m.channel = channel;
        m.channelKey = key;
        m.heardOnRadio = true;
        return m;
    }
    // The caller picks the packet id, so that a reply or reaction can name it in `replyId`.
    MessagesCompanion ownMessage(const QString& body, qint64 packetId) {
        MessagesCompanion m = MessagesCompanion::insert(packetId, ownNum, broadcast, body, now);
        m.channel = 0;
        m.channelKey = QStringLiteral("longfast");
        m.isOutgoing = true;
        return m;
    }

    qint64 insert(const MessagesCompanion& m) { return awaitResult(node->messages().insert(m)); }

    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<AppDatabase> node;
    QDateTime now;
    qint64 nextPacket = 1000;
};
