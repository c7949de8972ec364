// Received texts, their chat keys and duplicates, and the routing answers that settle outgoing
// messages.

#include "router_fixture.h"

using namespace durazodaze;

namespace {

// Both node numbers serve as senders and receivers, and a stored message is looked up by its
// packet id together with its sender, so the two must differ.
constexpr quint32 peer = 0xBEEF;
constexpr quint32 ownNode = 0x1234;

class RouterTexts : public RouterFixture {
protected:
    // Slot 0: unnamed primary; 1: "Test"; 2: unnamed secondary; 3: "MiXeD Case".
    void seedChannels() {
        // Slots 0 and 2 get settings without a name, so their keys cannot come from the channel
        // itself: slot 0 falls back to the LoRa section, while slot 2 ends with an empty key.
        feed(frames::channel(makeChannel(0, Channel_Role_PRIMARY, makeChannelSettings())));
        feed(frames::channel(makeChannel(1, Channel_Role_SECONDARY, makeChannelSettings(QStringLiteral("Test")))));
        feed(frames::channel(makeChannel(2, Channel_Role_SECONDARY, makeChannelSettings())));
        feed(
            frames::channel(makeChannel(3, Channel_Role_SECONDARY, makeChannelSettings(QStringLiteral("MiXeD Case")))));
    }

    // Calling mutable_lora() creates the section even when both values are defaults, so the router
    // receives a LoRa section in every case, including use_preset = false.
    void seedLora(bool usePreset, Config_LoRaConfig_ModemPreset preset = Config_LoRaConfig_ModemPreset_LONG_FAST) {
        Config config;
        config.mutable_lora()->set_use_preset(usePreset);
        config.mutable_lora()->set_modem_preset(preset);
        feed(frames::config(config));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If there is no
    // row, value(0) yields a default Message, so the caller's checks fail without reading past the
    // end of the list.
    Message only() {
        const QList<Message> rows = messageRows();
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    // An outgoing row as the message sender stores it.
    void insertOutgoing(qint64 packetId, AckState state, std::optional<qint64> proof = std::nullopt) {
        // Writes straight to the table, past the router. The row's sender is ownNode, which is
        // what an echo or a routing answer has to match along with the packet id.
        MessagesCompanion row =
            MessagesCompanion::insert(packetId, ownNode, frames::broadcast, QStringLiteral("out"), now);
        row.isOutgoing = true;
        row.channel = 0;
        row.ackState = state;
        row.ackProof = proof;
        awaitResult(node->messages().insert(row));
    }

    Message rowOf(qint64 packetId, qint64 from) {
        // The packet id alone is not enough: the routing tests store an outgoing and an incoming
        // row under the same id, and only the sender tells them apart.
        const std::optional<Message> row = awaitResult(node->messages().selectOne(
            SqlExpr(QStringLiteral("packet_id = ? AND from_num = ?"), {QVariant(packetId), QVariant(from)})));
        EXPECT_TRUE(row.has_value());
        return row.value_or(Message{});
    }
};

TEST_F(RouterTexts, ReceivedTextIsStoredWithItsPacketFacts) {
    seedChannels();
    MeshPacket packet = frames::received(peer, frames::broadcast, 42, TEXT_MESSAGE_APP,
                                         QStringLiteral("Привет").toUtf8(), 1'699'999'000, 1);
    // Fractions such as -7.25 are exact in binary, so the float from the packet equals the stored
    // value without a tolerance.
    packet.set_rx_snr(-7.25f);
    packet.set_rx_rssi(-101);
    packet.set_hop_start(3);
    packet.set_hop_limit(0);
    packet.set_via_mqtt(true);
    packet.set_pki_encrypted(true);
    packet.mutable_decoded()->set_reply_id(41);
    packet.mutable_decoded()->set_emoji(1);
    feed(frames::packet(packet));

    const Message m = only();
    EXPECT_EQ(m.packetId, 42);
    EXPECT_EQ(m.fromNum, peer);
    EXPECT_EQ(m.toNum, qint64(frames::broadcast));
    EXPECT_EQ(m.channel, 1);
    // The key is the name of slot 1, "Test", in lower case, and not the channel index.
    EXPECT_EQ(m.channelKey, QStringLiteral("test"));
    EXPECT_EQ(m.body, QStringLiteral("Привет"));
    EXPECT_EQ(m.rxTime, at(1'699'999'000));
    EXPECT_EQ(m.replyId, 41);
    EXPECT_EQ(m.emoji, 1);
    EXPECT_EQ(m.rxSnr, -7.25);
    EXPECT_EQ(m.rxRssi, -101);
    EXPECT_EQ(m.hopStart, 3);
    EXPECT_EQ(m.hopLimit, 0);
    EXPECT_TRUE(m.viaMqtt);
    EXPECT_TRUE(m.pkiEncrypted);
    EXPECT_FALSE(m.xeddsaSigned);
    EXPECT_TRUE(m.heardOnRadio);
    EXPECT_FALSE(m.isOutgoing);
    EXPECT_EQ(m.ackState, AckState::none);
    EXPECT_FALSE(m.heardOnMirror);
    // The sender's last-heard time follows the packet's reception time, not the current time of
    // the test.
    EXPECT_EQ(nodeOf(peer).lastHeard, at(1'699'999'000));
}

TEST_F(RouterTexts, TextWithoutOptionalFacts) {
    feed(frames::text(peer, ownNode, 43, QStringLiteral("dm")));
    const Message m = only();
    // With no reception time given, the row is stamped with the current time instead.
    EXPECT_EQ(m.rxTime, now);
    EXPECT_EQ(m.replyId, std::nullopt);
    EXPECT_EQ(m.emoji, 0);
    EXPECT_EQ(m.rxSnr, std::nullopt);
    EXPECT_EQ(m.rxRssi, std::nullopt);
    // An absent hop start is stored as null, while the hop limit reads as 0. Code that works with
    // both must not treat that 0 as a sign that the hop start is known.
    EXPECT_EQ(m.hopStart, std::nullopt);
    EXPECT_EQ(m.hopLimit, 0);
}

TEST_F(RouterTexts, MalformedUtf8BecomesReplacementCharacters) {
    // The byte 0xff never occurs in valid UTF-8. The literal is split because "b" is a hex digit
    // and would otherwise be taken into the escape; the length of 3 covers a, 0xff and b.
    feed(frames::packet(frames::received(peer, ownNode, 44, TEXT_MESSAGE_APP,
                                         QByteArray("a\xff"
                                                    "b",
                                                    3))));
    // The one bad byte becomes one U+FFFD and its neighbours survive, so a damaged text is still
    // stored and not dropped.
    EXPECT_EQ(only().body, QStringLiteral("a\uFFFDb"));
}

TEST_F(RouterTexts, ChannelKeys) {
    seedChannels();
    struct Case {
        const char* name;
        std::optional<bool> loraUsesPreset;  // none: no LoRa section stored
        quint32 to;
        quint32 channel;
        const char* key;
    };
    // Only a broadcast gets a key. A named channel gives its name in lower case; the unnamed
    // primary gives its preset's name, "custom" when no preset is used, or "longfast" when no LoRa
    // section is stored. An unnamed secondary, an unknown slot and a direct message, even one on a
    // named channel, give an empty key.
    const Case cases[] = {
        {"unnamed primary, no LoRa section", std::nullopt, frames::broadcast, 0, "longfast"},
        {"unnamed primary, preset", true, frames::broadcast, 0, "mediumfast"},
        {"unnamed primary, no preset", false, frames::broadcast, 0, "custom"},
        {"named channel", std::nullopt, frames::broadcast, 1, "test"},
        {"capitals", std::nullopt, frames::broadcast, 3, "mixed case"},
        {"unnamed secondary", true, frames::broadcast, 2, ""},
        {"no such channel", std::nullopt, frames::broadcast, 7, ""},
        {"direct message on a named channel", std::nullopt, ownNode, 1, ""},
        {"direct message on the primary", true, ownNode, 0, ""},
    };
    // Each case takes a fresh id, from 101 up. With a repeated id the text would count as a second
    // copy and keep the key of the first.
    quint32 id = 100;
    for (const Case& c : cases) {
        // Removes the LoRa section left by an earlier case; otherwise the cases marked nullopt
        // would still find one. The seeded channels are not affected.
        exec(*node, QStringLiteral("DELETE FROM config_blobs"));
        // MEDIUM_FAST is also passed when use_preset is false, so the expected "custom" shows that
        // the stored preset is ignored then.
        if (c.loraUsesPreset) seedLora(*c.loraUsesPreset, Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
        feed(frames::text(peer, c.to, ++id, QStringLiteral("x"), 0, c.channel));
        EXPECT_EQ(rowOf(id, peer).channelKey, QString::fromUtf8(c.key)) << c.name;
    }
}

TEST_F(RouterTexts, UnreadableLoraSectionEndsTheFrame) {
    seedChannels();
    // The broken section is written directly to the table, since a frame built from a Config
    // message would always serialize to readable bytes.
    awaitResult(node->configBlobs().upsert(
        ConfigBlobsCompanion::insert(QStringLiteral("config.lora"), QByteArray("\xff\xff", 2), now)));
    // The text must be a broadcast on slot 0: that channel has no name, so its key depends on the
    // LoRa section.
    EXPECT_TRUE(feedFailing(frames::text(peer, frames::broadcast, 9, QStringLiteral("x"), 0, 0)));
    EXPECT_TRUE(messageRows().isEmpty());
    // The sender's node row is kept although the frame failed, so it is written before the message
    // key is worked out and is not rolled back.
    EXPECT_TRUE(nodeRow(peer).has_value());
}

TEST_F(RouterTexts, SecondCopyTakesOnlyItsSignalData) {
    seedChannels();
    // The first copy carries SNR, RSSI and hop start, and the second leaves them out. This shows
    // whether the signal data is replaced as a set or merged field by field.
    MeshPacket first =
        frames::received(peer, frames::broadcast, 50, TEXT_MESSAGE_APP, QByteArray("first"), 1'699'999'000, 1);
    first.set_rx_snr(5.0f);
    first.set_rx_rssi(-80);
    first.set_hop_start(3);
    first.set_hop_limit(2);
    first.set_pki_encrypted(false);
    first.mutable_decoded()->set_reply_id(7);
    feed(frames::packet(first));

    // Sent to ownNode on slot 2, where a newly computed key would be empty. The key staying "test"
    // proves that it is not worked out again.
    MeshPacket second = frames::received(peer, ownNode, 50, TEXT_MESSAGE_APP, QByteArray("second"), 1'699'999'100, 2);
    second.set_hop_limit(1);
    second.set_via_mqtt(true);
    second.set_xeddsa_signed(true);
    second.set_pki_encrypted(true);
    second.mutable_decoded()->set_emoji(1);
    feed(frames::packet(second));

    const Message m = only();
    EXPECT_EQ(m.body, QStringLiteral("first"));
    EXPECT_EQ(m.rxTime, at(1'699'999'000));
    EXPECT_EQ(m.channelKey, QStringLiteral("test"));
    EXPECT_EQ(m.toNum, qint64(frames::broadcast));
    EXPECT_EQ(m.replyId, 7);
    EXPECT_EQ(m.emoji, 0);
    EXPECT_FALSE(m.pkiEncrypted);
    // The channel index moves to 2 while the key still names slot 1, so after a second copy the
    // two may disagree.
    EXPECT_EQ(m.channel, 2);
    // Values missing from the second copy erase the earlier ones: 5.0, -80 and 3 all become null.
    EXPECT_EQ(m.rxSnr, std::nullopt);
    EXPECT_EQ(m.rxRssi, std::nullopt);
    EXPECT_EQ(m.hopStart, std::nullopt);
    EXPECT_EQ(m.hopLimit, 1);
    EXPECT_TRUE(m.viaMqtt);
    EXPECT_TRUE(m.xeddsaSigned);
}

TEST_F(RouterTexts, SameIdFromAnotherSenderIsAnotherMessage) {
    feed(frames::text(peer, frames::broadcast, 60, QStringLiteral("a")));
    feed(frames::text(peer + 1, frames::broadcast, 60, QStringLiteral("b")));
    EXPECT_EQ(messageRows().size(), 2);
}

TEST_F(RouterTexts, MirrorCopyBecomesHeardOnTheRadio) {
    // A row known only from the mirror: it has mirror facts and a key, but no radio data and no
    // mark of being heard on the radio.
    MessagesCompanion mirrored =
        MessagesCompanion::insert(61, peer, frames::broadcast, QStringLiteral("from mirror"), at(1'699'000'000));
    mirrored.channelKey = QStringLiteral("longfast");
    mirrored.heardOnMirror = true;
    mirrored.mirrorId = 9001;
    mirrored.relayCount = 4;
    mirrored.isBot = true;
    awaitResult(node->messages().insert(mirrored));

    MeshPacket packet =
        frames::received(peer, frames::broadcast, 61, TEXT_MESSAGE_APP, QByteArray("radio text"), 1'699'999'000, 0);
    packet.set_rx_snr(2.5f);
    feed(frames::packet(packet));

    const Message m = only();
    // The stored text and time win over those of the radio copy, which adds only its signal data,
    // its channel and the radio mark.
    EXPECT_EQ(m.body, QStringLiteral("from mirror"));
    EXPECT_EQ(m.rxTime, at(1'699'000'000));
    EXPECT_TRUE(m.heardOnRadio);
    EXPECT_TRUE(m.heardOnMirror);
    EXPECT_EQ(m.mirrorId, 9001);
    EXPECT_EQ(m.relayCount, 4);
    EXPECT_TRUE(m.isBot);
    EXPECT_EQ(m.rxSnr, 2.5);
    EXPECT_EQ(m.channel, 0);
}

TEST_F(RouterTexts, OwnMessageHeardBackKeepsItsState) {
    insertOutgoing(62, AckState::acked, 1);
    // The echo names ownNode as its sender, so it matches the outgoing row by id and sender
    // instead of creating an incoming one.
    MeshPacket echo =
        frames::received(ownNode, frames::broadcast, 62, TEXT_MESSAGE_APP, QByteArray("echo"), 1'699'999'000, 0);
    feed(frames::packet(echo));
    const Message m = only();
    EXPECT_TRUE(m.isOutgoing);
    EXPECT_EQ(m.body, QStringLiteral("out"));
    // The copy must not reset the acknowledgement: a settled row going back to none would show a
    // delivered message as still being sent.
    EXPECT_EQ(m.ackState, AckState::acked);
    EXPECT_EQ(m.ackProof, 1);
    EXPECT_TRUE(m.heardOnRadio);
}

TEST_F(RouterTexts, SignedPacketMarksItsSender) {
    // The node is introduced first, so that the flag can be read as false before the signed packet
    // arrives.
    feed(frames::nodeInfo([] {
        NodeInfo info;
        info.set_num(peer);
        return info;
    }()));
    EXPECT_FALSE(nodeOf(peer).hasXeddsaSigned);
    MeshPacket signedPacket = frames::received(peer, frames::broadcast, 70, TEXT_MESSAGE_APP, QByteArray("s"));
    signedPacket.set_xeddsa_signed(true);
    feed(frames::packet(signedPacket));
    EXPECT_TRUE(nodeOf(peer).hasXeddsaSigned);
    feed(frames::text(peer, frames::broadcast, 71, QStringLiteral("unsigned")));
    // The mark is sticky: a later unsigned packet does not clear it.
    EXPECT_TRUE(nodeOf(peer).hasXeddsaSigned);
}

TEST_F(RouterTexts, RoutingAnswersSettleOutgoingRows) {
    struct Case {
        const char* name;
        AckState before;
        Routing routing;
        AckState after;
        std::optional<qint64> error;
    };
    Routing reply;
    // A route reply has no error field set, so reading the error gives its default, NONE, and the
    // answer counts as an acknowledgement.
    reply.mutable_route_reply()->add_route(5);
    const Case cases[] = {
        {"acknowledged", AckState::pending, frames::routingError(Routing_Error_NONE), AckState::acked, std::nullopt},
        {"no route", AckState::pending, frames::routingError(Routing_Error_NO_ROUTE), AckState::failed, 1},
        {"route reply reads as acknowledged", AckState::pending, reply, AckState::acked, std::nullopt},
        {"late answer after a time-out", AckState::timeout, frames::routingError(Routing_Error_NONE), AckState::acked,
         std::nullopt},
        {"late failure after not sent", AckState::notSent, frames::routingError(Routing_Error_MAX_RETRANSMIT),
         AckState::failed, 5},
        {"failure turns into acknowledgement", AckState::failed, frames::routingError(Routing_Error_NONE),
         AckState::acked, std::nullopt},
    };
    qint64 id = 1000;
    for (const Case& c : cases) {
        ++id;
        // Proof 2 is stored in advance and must still be there after each answer, whatever the new
        // state.
        insertOutgoing(id, c.before, 2);
        // An incoming message that happens to carry the same id is never touched.
        awaitResult(node->messages().insert(MessagesCompanion::insert(id, peer, ownNode, QStringLiteral("in"), now)));
        feed(frames::answer(peer, ownNode, ROUTING_APP, c.routing, quint32(id)));
        const Message out = rowOf(id, ownNode);
        EXPECT_EQ(out.ackState, c.after) << c.name;
        // An acknowledgement leaves the error null, not 0, so a number here always comes from a
        // failure, such as 1 for NO_ROUTE.
        EXPECT_EQ(out.ackError, c.error) << c.name;
        EXPECT_EQ(out.ackProof, 2) << c.name;
        const Message in = rowOf(id, peer);
        EXPECT_EQ(in.ackState, AckState::none) << c.name;
        EXPECT_EQ(in.ackError, std::nullopt) << c.name;
    }
}

TEST_F(RouterTexts, RoutingWithoutRequestIdChangesNothing) {
    insertOutgoing(80, AckState::pending);
    // The packet carries a real error but no request id, so nothing links it to row 80, although
    // that row is still pending.
    MeshPacket packet =
        frames::received(peer, ownNode, 81, ROUTING_APP, writeToBuffer(frames::routingError(Routing_Error_NO_ROUTE)));
    feed(frames::packet(packet));
    EXPECT_EQ(rowOf(80, ownNode).ackState, AckState::pending);
    // Nor does an answer for an id nobody sent.
    feed(frames::answer(peer, ownNode, ROUTING_APP, frames::routingError(Routing_Error_NONE), 99));
    // An answer to an unknown id neither fails nor creates a row.
    EXPECT_EQ(messageRows().size(), 1);
}

TEST_F(RouterTexts, UndecodableRoutingAnswerFails) {
    insertOutgoing(82, AckState::pending);
    MeshPacket packet = frames::received(peer, ownNode, 83, ROUTING_APP, QByteArray("\x1a\x05", 2));
    // The request id does name the pending row, so the row stays pending purely because the
    // payload cannot be decoded, not because the lookup missed.
    packet.mutable_decoded()->set_request_id(82);
    EXPECT_TRUE(feedFailing(frames::packet(packet)));
    EXPECT_EQ(rowOf(82, ownNode).ackState, AckState::pending);
}

}  // namespace
