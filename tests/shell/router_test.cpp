/*
 * Pins how addresses become screens, in two layers. The route table parses an address into a route
 * index with parameters and builds the same address back; the row order, parents, tabs and flags
 * are checked too. The router is then driven by addresses through start, go, push, selectTab,
 * openNode and back, and is observed through its current tab, a stack for each tab, one stack
 * above the shell, and the location on top. Stacks are read as lists of maps, root first. Each
 * test makes its own router, so no navigation state passes from one to another.
 */
#include "chat/ui/chat_ui.h"
#include "shell/app_router.h"
#include "shell/route_table.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Gives "-" for a refused address, so a parse failure shows up as a plain mismatch of names
// instead of reading an empty optional.
QString screenOf(const QString& address) {
    const auto location = routes::parse(address);
    return location ? routes::table().at(location->route).screen : QStringLiteral("-");
}

// Reduces a stack to its addresses, root first and visible page last, leaving out keys, pages and
// properties.
QStringList addresses(const QVariantList& stack) {
    QStringList list;
    for (const QVariant& entry : stack) list.append(entry.toMap().value("address").toString());
    return list;
}

}  // namespace

TEST(RouteTable, HasEveryRouteInItsPlace) {
    const auto& table = routes::table();
    // Adding or removing a route means changing this count along with the lists below.
    EXPECT_EQ(table.size(), 50);
    // The 32 settings pages in the settings tree's order.
    const QStringList settingsOrder{"app",
                                    "user",
                                    "lora",
                                    "channels",
                                    "device",
                                    "position",
                                    "power",
                                    "network",
                                    "bluetooth",
                                    "security",
                                    "serial",
                                    "external-notification",
                                    "store-forward",
                                    "range-test",
                                    "telemetry",
                                    "canned-messages",
                                    "audio",
                                    "remote-hardware",
                                    "neighbor-info",
                                    "ambient-lighting",
                                    "detection-sensor",
                                    "pax-counter",
                                    "tak",
                                    "traffic-management",
                                    "mqtt",
                                    "display",
                                    "admin",
                                    "backup",
                                    "data",
                                    "mirror",
                                    "message-filter",
                                    "report"};
    const int settings = routes::indexOf("/settings");
    QStringList children;
    // Matches direct children only, in table order, and cuts the prefix: "/settings/lora" gives
    // "lora". A deeper page such as "/settings/app/area" has another parent and stays out of the
    // list.
    for (const RouteSpec& spec : table)
        if (spec.parent == settings) children.append(spec.pattern.mid(QString("/settings/").size()));
    EXPECT_EQ(children, settingsOrder);

    const QStringList tabRoots{"/chat", "/nodes", "/map", "/connection", "/settings"};
    // Fixes the tab numbers that the router tests below use as bare figures: 0 chat, 1 nodes, 2
    // map, 3 connection, 4 settings.
    for (int tab = 0; tab < routes::tabCount; ++tab) EXPECT_EQ(table.at(routes::tabRoot(tab)).pattern, tabRoots[tab]);
    // Only the chat and node selections change with the width.
    QStringList split;
    for (const RouteSpec& spec : table)
        if (spec.split) split.append(spec.pattern);
    EXPECT_EQ(split, QStringList({"/chat/:chatId", "/nodes/:nodeNum"}));
    // Four routes above the shell.
    QStringList above;
    // A negative tab marks a route that belongs to no tab and is shown over the shell.
    for (const RouteSpec& spec : table)
        if (spec.tab < 0) above.append(spec.pattern);
    EXPECT_EQ(above.size(), 4);
    // Only the area picker slides in and is dragged back from the left edge.
    QStringList slides;
    for (const RouteSpec& spec : table)
        if (spec.slides) slides.append(spec.pattern);
    EXPECT_EQ(slides, QStringList({"/settings/app/area"}));
    // The fixed position picker opens over the position page, in the settings tab.
    const RouteSpec& picker = table.at(routes::indexOf("/settings/position/fixed"));
    EXPECT_EQ(picker.parent, routes::indexOf("/settings/position"));
    EXPECT_EQ(picker.tab, 4);
    EXPECT_EQ(picker.page, "qrc:/TarvoltMesh/Config/FixedPositionPicker.qml");
}

TEST(RouteTable, ParsesAndRebuildsEveryRoute) {
    // One address with the screen and the decoded parameters it must give: "/chat/dm%3A42" yields
    // the chatId "dm:42".
    struct Case {
        QString address;
        QString screen;
        QVariantMap params;
    };
    // The node number 4294967295 is the largest unsigned 32-bit value; a signed int on the way
    // would spoil it. A channel address without a query still carries isNew, set to false.
    const QList<Case> cases{
        {"/chat", "ChatPage", {}},
        {"/chat/dm%3A42", "ChatPage", {{"chatId", "dm:42"}}},
        {"/nodes", "NodesPage", {}},
        {"/nodes/4294967295", "NodesPage", {{"nodeNum", 4294967295u}}},
        {"/map", "MapPage", {}},
        {"/connection", "ConnectionPage", {}},
        {"/connection/journal", "JournalPage", {}},
        {"/settings", "SettingsPage", {}},
        {"/settings/app/area", "AreaPickerPage", {}},
        {"/settings/lora", "ConfigSectionPage", {}},
        {"/settings/pax-counter", "ConfigSectionPage", {}},
        {"/settings/position/fixed", "FixedPositionPicker", {}},
        {"/settings/channels/share", "ChannelSharePage", {}},
        {"/settings/channels/import", "ChannelImportPage", {}},
        {"/settings/channels/3", "ChannelEditPage", {{"channelIndex", 3}, {"isNew", false}}},
        {"/settings/channels/3?new=1", "ChannelEditPage", {{"channelIndex", 3}, {"isNew", true}}},
        {"/settings/report", "ReportPage", {}},
        {"/settings/report/log", "ReportLogPage", {}},
        {"/node/305419896", "NodeDetailPage", {{"nodeNum", 305419896u}}},
        {"/node/7/telemetry/airQuality", "TelemetryPage", {{"nodeNum", 7u}, {"telemetryKind", "airQuality"}}},
        {"/node/7/traceroutes", "TracerouteLogPage", {{"nodeNum", 7u}}},
        {"/traceroute/12", "TraceroutePage", {{"tracerouteId", qint64(12)}}},
    };
    for (const Case& c : cases) {
        const auto location = routes::parse(c.address);
        // Stops here on a refusal, since the lines below read the optional.
        ASSERT_TRUE(location) << c.address.toStdString();
        EXPECT_EQ(routes::table().at(location->route).screen, c.screen) << c.address.toStdString();
        EXPECT_EQ(location->params, c.params) << c.address.toStdString();
        // The rebuilt text must match exactly: %3A stays encoded, and isNew appears as "?new=1"
        // when true and not at all when false.
        EXPECT_EQ(routes::build(*location), c.address);
    }
    // Every pattern of the table is reached.
    for (int i = 0; i < routes::table().size(); ++i) {
        // Turns the pattern into an address by putting an acceptable value in each placeholder:
        // "/nodes/:nodeNum" becomes "/nodes/1". A route with a new placeholder needs a replacement
        // here too.
        QString address = routes::table().at(i).pattern;
        address.replace(":chatId", "x").replace(":nodeNum", "1").replace(":channelIndex", "0");
        address.replace(":telemetryKind", "device").replace(":tracerouteId", "1");
        const auto location = routes::parse(address);
        ASSERT_TRUE(location) << address.toStdString();
        // Comparing the index and not just the success catches one route hiding another, for
        // instance a parameter route taking an address meant for a fixed one.
        EXPECT_EQ(location->route, i) << address.toStdString();
    }
}

TEST(RouteTable, ChannelIsNewOnlyForNewEqualToOne) {
    // Even "true" does not count, nor does a 1 under another name. These addresses still parse;
    // only the flag is false.
    for (const char* address : {"/settings/channels/3?new=0", "/settings/channels/3?new=true",
                                "/settings/channels/3?new=", "/settings/channels/3?old=1", "/settings/channels/3"})
        EXPECT_FALSE(routes::parse(address)->params.value("isNew").toBool()) << address;
    // Other query items are passed over, and new=1 need not come first.
    EXPECT_TRUE(routes::parse("/settings/channels/3?x=2&new=1")->params.value("isNew").toBool());
}

TEST(RouteTable, ChatIdsRoundTrip) {
    // Ids picked for characters that mean something in an address (slash, hash, percent, question
    // mark, ampersand), a trailing blank, Cyrillic, and an emoji that takes two UTF-16 units.
    for (const QString& id : {QString("dm:4294967295"), QString("a/b"), QString("#general"), QString("two words "),
                              QString("Маяк"), QString("100%"), QString("a?b&c"), QString("😀")}) {
        const QString address = routes::chatAddress(id);
        // mid(6) skips "/chat/". A bare slash in the rest would split an id such as "a/b" into two
        // path segments and match another route or none.
        EXPECT_FALSE(address.mid(6).contains('/')) << address.toStdString();
        // An unencoded hash would begin the fragment and cut the id off there.
        EXPECT_FALSE(address.contains('#')) << address.toStdString();
        const auto location = routes::parse(address);
        ASSERT_TRUE(location) << address.toStdString();
        EXPECT_EQ(location->params.value("chatId").toString(), id);
        // chatAddress and build must encode alike, so that the same chat never has two different
        // addresses.
        EXPECT_EQ(routes::build(*location), address);
    }
}

// The address the chat screens ask for when a chat is opened is the chat route's, with the chat's
// id as its parameter.
TEST(RouteTable, TheChatScreensAskForTheChatRoute) {
    const int chatRoute = routes::indexOf(QStringLiteral("/chat/:chatId"));
    // The comparisons below are made against this index, so the pattern has to exist first.
    ASSERT_GE(chatRoute, 0);
    for (const QString& id : {QString("longfast"), QString("dm:4294967295"), QString("маяк"), QString("a/b"),
                              QString("100%"), QString("a?b&c"), QString("😀")}) {
        // Takes the address from the chat screens' own function, so a change of encoding there
        // that the route table cannot read fails here.
        const QString address = ChatUi::location(id);
        const auto location = routes::parse(address);
        ASSERT_TRUE(location) << address.toStdString();
        EXPECT_EQ(location->route, chatRoute) << address.toStdString();
        EXPECT_EQ(location->params.value("chatId").toString(), id) << address.toStdString();
    }
}

TEST(RouteTable, RefusesWhatDoesNotParse) {
    // Samples of each kind of refusal: no leading slash, an empty segment in the middle, an
    // unknown path, a surplus segment, and bad values. 4294967296 is one past the 32-bit range,
    // slot 8 is too high, and telemetry kinds are case-sensitive, so "Device" fails where "device"
    // passes.
    for (const char* address : {"", "/", "chat", "/chat//x", "/unknown", "/nodes/abc", "/nodes/-1", "/nodes/4294967296",
                                "/nodes/1.5", "/nodes/ 1", "/node/1/telemetry/Device", "/node/1/telemetry/",
                                "/settings/channels/8", "/traceroute/x", "/settings/lora/extra"})
        EXPECT_FALSE(routes::parse(address)) << address;
    // A trailing slash names the same place.
    EXPECT_EQ(screenOf("/settings/"), "SettingsPage");
}

TEST(AppRouter, StartsAtTheConnectionTab) {
    // An empty, a root and a blank address all count as no address at all, and none of them leads
    // to the error page.
    for (const QString& start : {QString(), QString("/"), QString("  ")}) {
        AppRouter router(nullptr);
        router.start(start);
        EXPECT_EQ(router.location(), "/connection");
        EXPECT_EQ(router.currentTab(), 3);
    }
    AppRouter router(nullptr);
    router.start("/settings/lora");
    EXPECT_EQ(router.currentTab(), 4);
    // A deep start address also puts its parent underneath, so there is a page to go back to.
    EXPECT_EQ(addresses(router.stack(4)), QStringList({"/settings", "/settings/lora"}));
}

TEST(AppRouter, GoBuildsTheNestedStackAndKeepsSharedPages) {
    AppRouter router(nullptr);
    // Watches from before the first go, so the count of 1 below shows that the change to the
    // settings tab is announced once, not once for each page placed on the stack.
    QSignalSpy tabChanged(&router, &AppRouter::currentTabChanged);
    ASSERT_TRUE(router.go("/settings/channels/2?new=1"));
    EXPECT_EQ(router.currentTab(), 4);
    EXPECT_EQ(tabChanged.count(), 1);
    const QVariantList stack = router.stack(4);
    // The parents come from the route table; the query stays with the page it was given for.
    EXPECT_EQ(addresses(stack), QStringList({"/settings", "/settings/channels", "/settings/channels/2?new=1"}));
    const QVariantMap top = stack.last().toMap();
    EXPECT_EQ(top.value("properties").toMap().value("channelIndex"), 2);
    EXPECT_EQ(top.value("properties").toMap().value("isNew"), true);
    // The parents get no parameter of the child.
    EXPECT_FALSE(stack[1].toMap().value("properties").toMap().contains("channelIndex"));

    // The key identifies a stack entry. The same keys after the second go show that the shared
    // root and channel list were kept and only the top was exchanged.
    const int rootKey = stack[0].toMap().value("key").toInt();
    const int channelsKey = stack[1].toMap().value("key").toInt();
    router.go("/settings/channels/share");
    const QVariantList next = router.stack(4);
    EXPECT_EQ(addresses(next), QStringList({"/settings", "/settings/channels", "/settings/channels/share"}));
    EXPECT_EQ(next[0].toMap().value("key").toInt(), rootKey);
    EXPECT_EQ(next[1].toMap().value("key").toInt(), channelsKey);
    EXPECT_EQ(router.location(), "/settings/channels/share");
}

TEST(AppRouter, ReselectingATabReturnsItToItsRootWhileOthersKeepTheirStacks) {
    AppRouter router(nullptr);
    router.start();
    router.go("/connection/journal");
    router.go("/settings/lora");
    EXPECT_EQ(router.currentTab(), 4);
    // Another tab and back: the deeper screen is still there.
    router.selectTab(3);
    // The deeper page was left when go moved to the settings; selecting the tab brings its stack
    // back untouched.
    EXPECT_EQ(router.location(), "/connection/journal");
    router.selectTab(4);
    EXPECT_EQ(router.location(), "/settings/lora");
    // The current tab again: its root.
    QSignalSpy stackChanged(&router, &AppRouter::stackChanged);
    // Selecting the current tab is the one case where selectTab drops pages: ["/settings",
    // "/settings/lora"] shrinks to its root, announced once.
    router.selectTab(4);
    EXPECT_EQ(router.location(), "/settings");
    EXPECT_EQ(stackChanged.count(), 1);
    router.selectTab(3);
    EXPECT_EQ(router.location(), "/connection/journal");
    // A tab never shown has its root.
    router.selectTab(2);
    EXPECT_EQ(router.location(), "/map");
    EXPECT_TRUE(router.visited(2));
    // Visited follows what was really shown: the map tab was selected, the nodes tab never was.
    EXPECT_FALSE(router.visited(1));
}

TEST(AppRouter, PagesAboveTheShell) {
    AppRouter router(nullptr);
    router.start();
    ASSERT_TRUE(router.push("/node/42"));
    EXPECT_EQ(router.aboveDepth(), 1);
    EXPECT_EQ(router.location(), "/node/42");
    // Push puts the page straight on the one already there; "/node/42" is not added a second time
    // as its parent.
    router.push("/node/42/telemetry/power");
    EXPECT_EQ(addresses(router.aboveStack()), QStringList({"/node/42", "/node/42/telemetry/power"}));
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/node/42");
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/connection");
    // Back first empties the stack above the shell, one page at a time. At the root of a tab it
    // returns false and changes nothing.
    EXPECT_FALSE(router.back());

    // go to a page above the shell: its parents below it, the shell kept underneath.
    router.go("/node/9/traceroutes");
    // Unlike push onto an open page, go lays out the full chain: the node's page comes first
    // although nobody opened it.
    EXPECT_EQ(addresses(router.aboveStack()), QStringList({"/node/9", "/node/9/traceroutes"}));
    // go to a shell place closes the pages above.
    router.go("/map");
    EXPECT_EQ(router.aboveDepth(), 0);
    EXPECT_EQ(router.location(), "/map");
}

TEST(AppRouter, PushOnTheTabAndBack) {
    AppRouter router(nullptr);
    router.start();
    router.push("/settings/mqtt");
    // Pushing a page of another tab switches to that tab and gives the page its root below.
    EXPECT_EQ(router.currentTab(), 4);
    EXPECT_EQ(addresses(router.stack(4)), QStringList({"/settings", "/settings/mqtt"}));
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/settings");
    // Back stays within the tab: it ends at "/settings" and does not return to the connection tab
    // the user came from.
    EXPECT_FALSE(router.back());
}

TEST(AppRouter, SplitRoutesAreImmediateOnlyWhenWide) {
    AppRouter router(nullptr);
    router.setWide(true);
    router.go("/chat/general");
    // The flag needs both a split route and a wide window: "/chat/general" has it here, while
    // "/chat/other", opened after setWide(false), does not.
    EXPECT_TRUE(router.stack(0).last().toMap().value("immediate").toBool());
    router.setWide(false);
    router.go("/chat/other");
    EXPECT_FALSE(router.stack(0).last().toMap().value("immediate").toBool());
    router.go("/settings/app");
    EXPECT_FALSE(router.stack(4).last().toMap().value("immediate").toBool());
}

TEST(AppRouter, OpenNodeSplitsOnAWideWindowAndPushesOnANarrowOne) {
    AppRouter router(nullptr);
    router.start("/chat/general");
    router.setWide(true);
    // The number arrives as a floating-point value and exceeds the signed 32-bit maximum of
    // 2147483647. It must come out in the address as plain digits, with no sign or exponent.
    router.openNode(3735928559.0);
    EXPECT_EQ(router.currentTab(), 1);
    EXPECT_EQ(addresses(router.stack(1)), QStringList({"/nodes", "/nodes/3735928559"}));
    // On a wide window the node is shown as the selection within the nodes tab, so nothing is laid
    // over the shell.
    EXPECT_EQ(router.aboveDepth(), 0);
    EXPECT_EQ(router.location(), "/nodes/3735928559");

    // Narrow: the node's own page above the screen the user came from, which stays under it.
    router.go("/chat/general");
    router.setWide(false);
    router.openNode(42);
    // The tab does not change here, in contrast to the wide case; one back therefore returns to
    // the chat.
    EXPECT_EQ(router.currentTab(), 0);
    EXPECT_EQ(addresses(router.aboveStack()), QStringList({"/node/42"}));
    EXPECT_EQ(addresses(router.stack(0)), QStringList({"/chat", "/chat/general"}));
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/chat/general");

    // Opened from a node page above the shell (a reaction author, say): another page on top.
    router.openNode(42);
    router.openNode(7);
    // Opening a second node adds an entry and does not replace the first, so back leads from 7 to
    // 42.
    EXPECT_EQ(addresses(router.aboveStack()), QStringList({"/node/42", "/node/7"}));
}

TEST(AppRouter, UnknownAddressOpensTheErrorPage) {
    AppRouter router(nullptr);
    router.start();
    // False reports that the address was refused, yet the router does move: the error page is
    // opened above the shell.
    EXPECT_FALSE(router.go("/nodes/abc"));
    // Must hold before first() is called, which needs a list that is not empty.
    ASSERT_EQ(router.aboveDepth(), 1);
    const QVariantMap entry = router.aboveStack().first().toMap();
    EXPECT_EQ(entry.value("page").toString(), AppRouter::errorPage);
    // The refused address is handed to the error page as a property, exactly as it was given.
    EXPECT_EQ(entry.value("properties").toMap().value("address").toString(), "/nodes/abc");
    EXPECT_TRUE(router.back());
    // The tab underneath was not touched, so one back undoes the failed go.
    EXPECT_EQ(router.location(), "/connection");
}

TEST(AppRouter, EveryScreenHasItsPage) {
    AppRouter router(nullptr);
    // Checks the form of the page address for the whole table; no page is loaded.
    for (const RouteSpec& spec : routes::table())
        EXPECT_TRUE(spec.page.startsWith("qrc:/TarvoltMesh/") && spec.page.endsWith(".qml"))
            << spec.pattern.toStdString();
    // entryFor makes the stack entry for an address without navigating, so it works on a router
    // that was never started.
    EXPECT_EQ(router.entryFor("/settings/data").value("page").toString(),
              "qrc:/TarvoltMesh/Settings/DataSettingsPage.qml");
    // The channel editor has its page, with the slot and whether the channel is new.
    const QVariantMap editor = router.entryFor("/settings/channels/3?new=1");
    EXPECT_EQ(editor.value("page").toString(), "qrc:/TarvoltMesh/Config/ChannelEditPage.qml");
    // Parameters parsed from the path and the query reach the page as its properties: slot 3 and
    // isNew true.
    EXPECT_EQ(editor.value("properties").toMap().value("channelIndex").toInt(), 3);
    EXPECT_TRUE(editor.value("properties").toMap().value("isNew").toBool());
    // A screen with a page of its own gets its parameters only.
    EXPECT_EQ(router.entryFor("/node/1").value("page").toString(), "qrc:/TarvoltMesh/Nodes/NodeDetailPage.qml");
    EXPECT_FALSE(router.entryFor("/node/1").value("properties").toMap().contains("hasBack"));
}
