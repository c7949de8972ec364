// The wording and colours of the node screens: list titles, row bands, page facts, hardware
// card, command outcomes and the enablement of the node commands.
#include "nodes/ui/node_texts.h"
#include "nodes/ui/node_actions_controller.h"

#include <gtest/gtest.h>

using namespace node_texts;

TEST(NodeTexts, ListTitlesAndEmptyStates) {
    // The flag decides whether counts appear at all. When it is set, equal counts collapse to one
    // number, so 40 and 40 give "(40)", while 0 and 7 give "(0 из 7)".
    EXPECT_EQ(listTitle(false, 0, 0), "Ноды");
    EXPECT_EQ(listTitle(true, 40, 40), "Ноды (40)");
    EXPECT_EQ(listTitle(true, 0, 7), "Ноды (0 из 7)");
    // The first count is what is shown and the second is the total. 0 of 0 invites the user to
    // connect, 0 of 7 blames the filter, and a list with rows needs no text.
    EXPECT_EQ(listEmptyText(0, 0), "Нод пока нет.\nПодключитесь к своей ноде.");
    EXPECT_EQ(listEmptyText(0, 7), "Под фильтр ничего не подходит");
    EXPECT_EQ(listEmptyText(3, 7), "");
}

TEST(NodeTexts, RssiBands) {
    // The rows sit on both sides of each band edge: good still holds at -114, fair covers -115 to
    // -119, bad covers -120 to -125, and none starts at -126. Moving a threshold by one breaks a
    // row here.
    const struct {
        qint64 rssi;
        SignalQuality band;
        QColor colour;
    } cases[] = {
        {-114, SignalQuality::good, QColor(0x4C, 0xAF, 0x50)}, {-115, SignalQuality::fair, QColor(0xFF, 0xA0, 0x00)},
        {-119, SignalQuality::fair, QColor(0xFF, 0xA0, 0x00)}, {-120, SignalQuality::bad, QColor(0xFF, 0x57, 0x22)},
        {-125, SignalQuality::bad, QColor(0xFF, 0x57, 0x22)},  {-126, SignalQuality::none, QColor(0xF4, 0x43, 0x36)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rssiQuality(c.rssi), c.band) << c.rssi;
        // The colour is looked up from the band rather than from the raw value, so a wrong band
        // fails both checks.
        EXPECT_EQ(qualityColor(rssiQuality(c.rssi)), c.colour) << c.rssi;
    }
}

TEST(NodeTexts, RowLinesAndPresets) {
    Node node;
    node.num = 0x1234abcd;
    node.role = 1;
    // With no name set, the title falls back to "!" and the node number in hex.
    EXPECT_EQ(nodeTitle(node), "!1234abcd");
    EXPECT_EQ(effectivePreset(node, "LongFast"), std::nullopt);  // mirror-only, no stored preset
    // Being on the radio is what lets the passed preset stand in for a missing one. A preset
    // stored in the node then wins over it.
    node.onRadio = true;
    EXPECT_EQ(effectivePreset(node, "LongFast"), QString("LongFast"));
    node.modemPreset = QString("MediumSlow");
    EXPECT_EQ(effectivePreset(node, "LongFast"), QString("MediumSlow"));
    node.firmwareVersion = QString("2.5.6.abc");
    const NodeLayout standard;
    EXPECT_EQ(rowFirstLine(node, standard, QString("MediumSlow")), "!1234abcd · ClientMute · MediumSlow");
    // toggle returns a changed copy, so the calls chain and the const standard layout stays as it
    // was. The version is cut to "2.5.6", and an absent preset leaves no dangling separator.
    const NodeLayout withFirmware = standard.toggle(NodeRowField::firmware, true).toggle(NodeRowField::role, false);
    EXPECT_EQ(rowFirstLine(node, withFirmware, std::nullopt), "!1234abcd · 2.5.6");
}

TEST(NodeTexts, DetailsPairs) {
    EXPECT_EQ(batteryText(100, std::nullopt), "100%");
    // 101 is not a percentage but the mark of external power. A voltage without a level gives no
    // text at all, as the last case shows.
    EXPECT_EQ(batteryText(101, std::nullopt), "от сети");
    EXPECT_EQ(batteryText(87, 4.2), "87%, 4.20 В");
    EXPECT_EQ(batteryText(std::nullopt, 4.2), "");

    Node node;
    node.num = 42;
    // Zero hops is a real value, not a missing one: it must appear as "0" in the pairs and as
    // "напрямую" in the header.
    node.hopsAway = 0;
    node.snr = 6.5;
    node.onRadio = true;
    node.onMirror = true;
    // Never heard: the time of the texts does not matter.
    const Instant now = instantOf(QDateTime::fromSecsSinceEpoch(1773489600));
    const auto pairs = detailsPairs(node, now);
    QStringList labels;
    for (const auto& [label, value] : pairs) labels << label;
    // The indexes 3 to 6 below depend on this exact order. Facts the node lacks, such as the
    // battery, get no row.
    EXPECT_EQ(labels, QStringList({"Роль", "Модель", "Номер", "Хопов", "SNR", "Источник", "Шифрование"}));
    EXPECT_EQ(pairs[3].second, "0");
    EXPECT_EQ(pairs[4].second, "6.5 дБ, хороший");
    EXPECT_EQ(pairs[5].second, "Радио + Зеркало");
    EXPECT_EQ(pairs[6].second, "нет ключа");
    EXPECT_EQ(headerLine(node, now), "напрямую");

    EXPECT_EQ(snrWord(SignalQuality::good), "хороший");
    EXPECT_EQ(snrWord(SignalQuality::fair), "средний");
    EXPECT_EQ(snrWord(SignalQuality::bad), "плохой");
    EXPECT_EQ(snrWord(SignalQuality::none), "на грани");
}

TEST(NodeTexts, SourceText) {
    Node node;
    EXPECT_EQ(nodeSourceText(node), "—");
    node.onMirror = true;
    EXPECT_EQ(nodeSourceText(node), "Зеркало");
    node.onRadio = true;
    node.onMirror = false;
    EXPECT_EQ(nodeSourceText(node), "Радио");
}

TEST(NodeTexts, BoardCards) {
    EXPECT_FALSE(boardCard(19).has_value());
    // ASSERT rather than EXPECT, because the next line dereferences the optional and the test must
    // stop if it is empty.
    ASSERT_TRUE(boardCard(43).has_value());
    EXPECT_EQ(boardCard(43)->pictures.size(), 2);
    ASSERT_TRUE(boardCard(4).has_value());
    EXPECT_EQ(boardCard(4)->pictures.size(), 1);
    ASSERT_TRUE(boardCard(1).has_value());
    EXPECT_EQ(boardCard(1)->title, "Снято с поддержки");
    ASSERT_TRUE(boardCard(37).has_value());
    EXPECT_EQ(boardCard(37)->title, "Устройство сообщества");
}

TEST(NodeTexts, CommandOutcomes) {
    EXPECT_EQ(NodeActionsController::outcomeToast({true, {}}, "NodeInfo отправлена"), "NodeInfo отправлена");
    // A failure without an error text gets the generic message. With an error text, that text is
    // shown unchanged and the success wording, here "x", is ignored.
    EXPECT_EQ(NodeActionsController::outcomeToast({false, {}}, "NodeInfo отправлена"), "Нода не подтвердила команду");
    EXPECT_EQ(NodeActionsController::outcomeToast({false, "Bad state: нет соединения с нодой"}, "x"),
              "Bad state: нет соединения с нодой");
}

TEST(NodeTexts, EnablementForRadioAndMirrorNodes) {
    const struct {
        bool canSend, onRadio, ownPosition;
        // Exchanging positions needs all three inputs; the other columns need only the first two,
        // as the second row shows.
        bool trace, position, favorite, deleteShown;
    } cases[] = {
        {true, true, true, true, true, true, true},
        {true, true, false, true, false, true, true},
        {true, false, true, false, false, false, false},  // known only from the mirror
        {false, true, true, false, false, false, false},  // no radio
    };
    for (const auto& c : cases) {
        const ActionState state = actionState(c.canSend, c.onRadio, c.ownPosition);
        EXPECT_EQ(state.traceroute, c.trace);
        // NodeInfo has no column of its own because it follows the same condition as traceroute.
        EXPECT_EQ(state.nodeInfo, c.trace);
        EXPECT_EQ(state.exchangePosition, c.position);
        EXPECT_EQ(state.favorite, c.favorite);
        EXPECT_EQ(state.deleteShown, c.deleteShown);
        // Ignore and mute stay enabled in every row, even without a radio.
        EXPECT_TRUE(state.ignore);
        EXPECT_TRUE(state.mute);
    }
}

TEST(NodeTexts, WriteActionAndMirrorDetail) {
    Node keyed;
    keyed.num = 0x10000005;
    keyed.publicKey = QByteArray(32, '\x07');
    // Each variant is a copy of the keyed node with one field changed, so a differing result can
    // be traced to that field.
    Node keyless = keyed;
    keyless.publicKey.reset();
    Node unmessagable = keyed;
    unmessagable.isUnmessagable = true;
    const struct {
        const char* name;
        // The table holds references, so the nodes above must be fully set up before it and
        // outlive it.
        const Node& node;
        bool own, chat, offered;
    } cases[] = {
        {"keyed", keyed, false, false, true},
        {"no key", keyless, false, false, false},
        {"no key, chat exists", keyless, false, true, true},
        {"unmessagable", unmessagable, false, false, false},
        {"unmessagable, chat exists", unmessagable, false, true, true},
        {"own node", keyed, true, true, false},
    };
    // The own node is refused even with a key and a chat. For others an existing chat is enough;
    // without one the node needs a key and must not be unmessagable.
    for (const auto& c : cases) EXPECT_EQ(writeOffered(c.node, c.own, c.chat), c.offered) << c.name;

    Node mirrored;
    mirrored.num = 0x10000006;
    mirrored.onMirror = true;
    EXPECT_TRUE(wantsMirrorDetail(mirrored, false));
    EXPECT_FALSE(wantsMirrorDetail(mirrored, true)) << "the own node is never fetched";
    // This leaves the optional filled with an empty string, so testing only for presence would
    // wrongly skip the fetch.
    mirrored.firmwareVersion = QString();
    EXPECT_TRUE(wantsMirrorDetail(mirrored, false)) << "an empty version is as good as none";
    mirrored.firmwareVersion = QStringLiteral("2.6.11.60ec05e");
    EXPECT_FALSE(wantsMirrorDetail(mirrored, false));
    // This node has no firmware version either, so the refusal comes from the missing mirror flag
    // alone.
    Node radioOnly;
    radioOnly.onRadio = true;
    EXPECT_FALSE(wantsMirrorDetail(radioOnly, false)) << "only nodes the mirror knows";
}
