/*
 * Checks the details shown for one message: messageIds lists its identifiers as labelled rows, and
 * directSignal gives the signal text for a message received straight from its sender. Each test
 * starts from a row built by the helpers in message_rows.h and changes single fields to see which
 * rows or parts drop out.
 */
#include "chat/message_facts.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

TEST(MessageFacts, IdentifierRows) {
    Message m = incoming(1, 0xabc, at(2024, 5, 1));
    m.packetId = 1;
    EXPECT_EQ(messageIds(m), (QList<IdentifierRow>{
                                 {"ID пакета", "1"}, {"ID пакета (hex)", "0x00000001"}, {"Отправитель", "!00000abc"}}));
    // The hex form is padded to eight digits, so 255 gives "0x000000ff".
    m.packetId = 255;
    EXPECT_EQ(messageIds(m).at(1).value, "0x000000ff");
    m.packetId = 2147483647;
    EXPECT_EQ(messageIds(m).at(1).value, "0x7fffffff");

    m.packetId = 0;
    EXPECT_EQ(messageIds(m), (QList<IdentifierRow>{{"Отправитель", "!00000abc"}}));
    m.mirrorId = 9001;
    EXPECT_EQ(messageIds(m), (QList<IdentifierRow>{{"ID в зеркале", "9001"}, {"Отправитель", "!00000abc"}}));
    // A negative packet id counts as absent, like 0: both packet rows go, which leaves the mirror
    // row and the sender.
    m.packetId = -5;
    EXPECT_EQ(messageIds(m).size(), 2);
    m.fromNum = 0xFFFFFFFFLL;
    EXPECT_EQ(messageIds(m).last().value, "!ffffffff");
}

// Equal hop start and limit mean that no hop was used up, so the reading belongs to the sender and
// not to a relay.
Message heardDirectly(std::optional<double> snr, std::optional<qint64> rssi) {
    Message m = incoming(1, 7, at(2024, 5, 1));
    m.hopStart = 3;
    m.hopLimit = 3;
    m.rxSnr = snr;
    m.rxRssi = rssi;
    return m;
}

TEST(MessageFacts, DirectSignal) {
    EXPECT_EQ(directSignal(heardDirectly(6.2, -97)), "S 6.2 · R -97");
    EXPECT_EQ(directSignal(heardDirectly(6, std::nullopt)), "S 6.0");
    EXPECT_EQ(directSignal(heardDirectly(-7.5, std::nullopt)), "S -7.5");
    // A reading of exactly 0 is treated as missing; with both at 0 there is no text at all.
    EXPECT_EQ(directSignal(heardDirectly(0, -97)), "R -97");
    EXPECT_EQ(directSignal(heardDirectly(0, 0)), std::nullopt);
    EXPECT_EQ(directSignal(heardDirectly(std::nullopt, std::nullopt)), std::nullopt);

    Message relayed = heardDirectly(6.2, -97);
    relayed.hopLimit = 2;
    EXPECT_EQ(directSignal(relayed), std::nullopt);
    Message own = heardDirectly(6.2, -97);
    own.isOutgoing = true;
    EXPECT_EQ(directSignal(own), std::nullopt);
    Message mirrored = heardDirectly(6.2, -97);
    mirrored.heardOnRadio = false;
    mirrored.heardOnMirror = true;
    EXPECT_EQ(directSignal(mirrored), std::nullopt);
    // Without the hop start nothing shows that the message came directly, so the signal is
    // withheld.
    Message noHops = heardDirectly(6.2, -97);
    noHops.hopStart.reset();
    EXPECT_EQ(directSignal(noHops), std::nullopt);
}

}  // namespace
