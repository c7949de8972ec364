#pragma once

#include "core/proto/node_id.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/radio_target.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_radio/manual_radio_clock.h"
#include "mesh/message_sender.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/store_fixture.h"

#include <QDateTime>
#include <QFuture>

#include <memory>
#include <optional>

// A node database (node 5, linked to its application database) and a radio session on a
// clock the test moves, talking to the fake radio over TCP on 127.0.0.1; `sender` sends
// through that session into that database.
class SenderFixture : public StoreFixture {
protected:
    static constexpr quint32 peer = 0x0000BEEF;

    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(server.listen());
        sender = std::make_unique<MessageSender>(*node, session, clock);
    }

    void TearDown() override {
        sender.reset();
        StoreFixture::TearDown();
    }

    quint32 own() const { return radio.ownNodeNum(); }

    RadioTarget target() const {
        return Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget();
    }

    void connectReady() {
        session.connectTo(target());
        ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
    }

    // A node row with a public key (none when empty).
    void addNode(quint32 num, const QByteArray& key, bool unmessagable = false) {
        NodesCompanion row;
        row.num = qint64(num);
        if (!key.isEmpty()) row.publicKey = key;
        row.isUnmessagable = unmessagable;
        awaitResult(node->nodes().upsert(row));
    }

    static QByteArray keyOf(char fill) { return QByteArray(32, fill); }

    QList<Message> messages() { return awaitResult(node->messages().select({}, QStringLiteral("\"id\""))); }

    std::optional<Message> messageWithId(qint64 id) {
        return awaitResult(
            node->messages().selectOne(SqlExpr(QStringLiteral("\"id\" = ?"), {QVariant(qlonglong(id))})));
    }

    // Text packets the radio received, in order.
    QList<durazodaze::MeshPacket> textPackets() const {
        QList<durazodaze::MeshPacket> texts;
        for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
            if (packet.has_decoded() && packet.decoded().portnum() == durazodaze::TEXT_MESSAGE_APP)
                texts.append(packet);
        }
        return texts;
    }

    // Waits for the send to end: its error's text, "" when it succeeded, "cancelled" when it was
    // given up.
    static QString outcomeOf(QFuture<void> future) {
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
        try {
            future.waitForFinished();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return future.isCanceled() ? QStringLiteral("cancelled") : QString();
    }

    Journal journal;
    std::shared_ptr<ManualRadioClock> clock = std::make_shared<ManualRadioClock>();
    FakeRadio radio{3};
    FakeRadioServer server{radio};
    RadioSession session{journal, clock};
    std::unique_ptr<MessageSender> sender;
};
