/*
 * Pins down how connection states become what the user sees: badge level, colours, tooltips and
 * the keep-alive status text. The radio and mirror mappings are checked as plain functions, table
 * by table, while the badge object is driven together with a real router. The literal colours and
 * Russian texts are the contract, so a change of wording or shade has to be made here as well.
 */
#include "shell/link_status.h"
#include "shell/app_router.h"
#include "shell/keep_alive.h"
#include "shell/link_badge_state.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(LinkStatus, LevelsColoursAndTexts) {
    struct Case {
        RadioState state;
        LinkLevel level;
        const char* badgeColor;
        const char* dotColor;
        const char* dotText;
    };
    // The badge has one colour per level, the dot follows the state more finely: waitingReconnect
    // shares the badge's #f2b705 with connecting, but its dot is #d93025 instead of #f29900.
    const Case cases[] = {
        {RadioState::idle, LinkLevel::disconnected, "#ff453a", "#9aa0a6", "не подключено"},
        {RadioState::connecting, LinkLevel::connecting, "#f2b705", "#f29900", "подключение"},
        {RadioState::configuring, LinkLevel::connecting, "#f2b705", "#f29900", "получение конфигурации"},
        {RadioState::loadingNodes, LinkLevel::connecting, "#f2b705", "#f29900", "загрузка нод"},
        {RadioState::ready, LinkLevel::connected, "#34c759", "#34a853", "на связи"},
        {RadioState::waitingReconnect, LinkLevel::connecting, "#f2b705", "#d93025", "ожидание переподключения"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linkLevel(c.state), c.level) << radioStateName(c.state).toStdString();
        // The colour is looked up through linkLevel, so a state mapped to the wrong level usually
        // fails here too; only the check above names the state.
        EXPECT_EQ(linkLevelColor(linkLevel(c.state)).name(), QString(c.badgeColor));
        EXPECT_EQ(radioStateColor(c.state).name(), QString(c.dotColor));
        EXPECT_EQ(radioStateTooltip(c.state), QString(c.dotText));
    }
    EXPECT_EQ(radioLinkTooltip("Base Station", "BS", LinkLevel::disconnected), "Base Station: не подключена");
    // An empty long name falls back to the short one.
    EXPECT_EQ(radioLinkTooltip("", "BS", LinkLevel::connected), "BS: подключена");
    EXPECT_EQ(radioLinkTooltip("X", "BS", LinkLevel::connecting), "X: подключение");
    EXPECT_EQ(mirrorLinkTooltip(LinkLevel::connecting), "Зеркало: подключение");
    EXPECT_EQ(mirrorLinkTooltip(LinkLevel::connected), "Зеркало: на связи");
    EXPECT_EQ(mirrorLinkTooltip(LinkLevel::disconnected), "Зеркало: нет связи");
}

TEST(LinkStatus, MirrorLevels) {
    EXPECT_EQ(mirrorLinkLevel(MirrorState::connected), LinkLevel::connected);
    // The reverse of the radio's mapping: a waiting mirror counts as disconnected and an idle one
    // as connecting, whereas an idle radio is disconnected and one waiting to reconnect is
    // connecting.
    EXPECT_EQ(mirrorLinkLevel(MirrorState::waiting), LinkLevel::disconnected);
    EXPECT_EQ(mirrorLinkLevel(MirrorState::idle), LinkLevel::connecting);
    EXPECT_EQ(mirrorLinkLevel(MirrorState::connecting), LinkLevel::connecting);
}

TEST(LinkBadgeState, MirrorOnlyAndEmpty) {
    AppRouter router(nullptr);
    router.start();
    LinkBadgeState badge(router, nullptr, nullptr);
    // No radio ever used, no mirror: nothing to show.
    EXPECT_FALSE(badge.shown());
    EXPECT_EQ(badge.shortName(), "");
    // The spy is attached before the level is set, so the count of 1 covers exactly that one
    // change.
    QSignalSpy changed(&badge, &LinkBadgeState::changed);
    badge.setMirrorLevel(LinkLevel::connected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(badge.shown());
    EXPECT_TRUE(badge.hasMirror());
    EXPECT_EQ(badge.mirrorColor().name(), "#34c759");
    EXPECT_EQ(badge.mirrorTooltip(), "Зеркало: на связи");
    // Taps replace the location.
    badge.openMirror();
    EXPECT_EQ(router.location(), "/settings/mirror");
    EXPECT_EQ(router.stack(4).size(), 2);
    badge.openRadio();
    EXPECT_EQ(router.location(), "/connection");
    // No level at all means no mirror, which differs from a disconnected one: with no radio
    // either, the badge hides again.
    badge.setMirrorLevel(std::nullopt);
    EXPECT_FALSE(badge.shown());
}

TEST(LinkStatus, KeepAliveTexts) {
    // Idle yields no status even when a title and an MQTT text are given.
    EXPECT_EQ(keepAliveStatus(RadioState::idle, QString("Radio"), QString("Подключено")), std::nullopt);
    struct Case {
        RadioState state;
        std::optional<QString> title;
        std::optional<QString> mqtt;
        const char* text;
        const char* heading;
    };
    // The MQTT part is appended only when present, and an empty title gives the same bare heading
    // as a missing one. Here waitingReconnect reads "Отключено", although its link level is
    // connecting.
    const Case cases[] = {
        {RadioState::ready, QString("Дача"), QString("Подключено"), "Подключено · MQTT: Подключено",
         "Tarvolt Mesh: Дача"},
        {RadioState::waitingReconnect, std::nullopt, std::nullopt, "Отключено", "Tarvolt Mesh"},
        {RadioState::connecting, QString(""), std::nullopt, "Подключение", "Tarvolt Mesh"},
        {RadioState::configuring, QString("T"), std::nullopt, "Подключение", "Tarvolt Mesh: T"},
        {RadioState::loadingNodes, std::nullopt, QString("Ошибка"), "Подключение · MQTT: Ошибка", "Tarvolt Mesh"},
    };
    for (const Case& c : cases) {
        const auto status = keepAliveStatus(c.state, c.title, c.mqtt);
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, QString(c.text));
        EXPECT_EQ(status->title, QString(c.heading));
    }
}
