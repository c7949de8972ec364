/*
 * Pins the exact texts of the connection lists and the endpoint that a typed address turns into.
 * The first test follows typed text into an endpoint and on to its target's title; the second
 * feeds states, optional figures and times to the text functions; the third turns list entries
 * into rows. The functions are called directly with fixed input, and the tests share no state.
 * Expected strings are compared whole, so a change of wording has to be made here too.
 */
#include "connection/ui/connection_texts.h"
#include "core/transport/radio_target.h"

#include <gtest/gtest.h>

using namespace connection_texts;

TEST(ConnectionTexts, TypedAddressesBecomeTcpEndpointsOnPort4403UnlessNamed) {
    struct Case {
        const char* typed;
        const char* address;
        const char* title;
    };
    // Bare "fe80::1" is read as a host, not as a host with port 1, and gains brackets before 4403
    // is added. A port that is not a number falls back to 4403 instead of refusing the address.
    const Case cases[] = {
        {"192.168.1.5", "192.168.1.5:4403", "TCP 192.168.1.5:4403"},
        {"  192.168.1.5  ", "192.168.1.5:4403", "TCP 192.168.1.5:4403"},
        {"node.local:5000", "node.local:5000", "TCP node.local:5000"},
        {"[fe80::1]:4403", "[fe80::1]:4403", "TCP [fe80::1]:4403"},
        {"fe80::1", "[fe80::1]:4403", "TCP [fe80::1]:4403"},
        {"[fe80::1]:7000", "[fe80::1]:7000", "TCP [fe80::1]:7000"},
        {"host:notaport", "host:4403", "TCP host:4403"},
    };
    for (const Case& c : cases) {
        const auto endpoint = typedTcpEndpoint(QString::fromUtf8(c.typed));
        // ASSERT, because the lines below dereference the optional; a failure here ends the test
        // and leaves the remaining cases unrun.
        ASSERT_TRUE(endpoint) << c.typed;
        EXPECT_EQ(endpoint->kind(), EndpointKind::tcp) << c.typed;
        EXPECT_EQ(endpoint->address(), QString::fromUtf8(c.address)) << c.typed;
        EXPECT_TRUE(endpoint->name().isEmpty()) << c.typed;
        EXPECT_EQ(endpoint->toTarget().title(), QString::fromUtf8(c.title)) << c.typed;
    }
    for (const char* blank : {"", "   ", "\t\n"})
        EXPECT_FALSE(typedTcpEndpoint(QString::fromUtf8(blank))) << "blank text connects nowhere";
}

TEST(ConnectionTexts, StateTextsFiguresAndDurations) {
    EXPECT_EQ(stateText(RadioState::idle), "не подключено");
    EXPECT_EQ(stateText(RadioState::connecting), "подключение");
    EXPECT_EQ(stateText(RadioState::configuring), "получение конфигурации");
    EXPECT_EQ(stateText(RadioState::loadingNodes), "загрузка нод");
    EXPECT_EQ(stateText(RadioState::ready), "на связи");
    EXPECT_EQ(stateText(RadioState::waitingReconnect), "ожидание переподключения");

    EXPECT_EQ(batteryText(std::nullopt), "—");
    EXPECT_EQ(batteryText(0), "0%");
    EXPECT_EQ(batteryText(100), "100%");
    // 101 is past a full charge and means mains power, so no percentage is shown; 100 is still a
    // battery reading.
    EXPECT_EQ(batteryText(101), "Сеть");
    EXPECT_TRUE(batteryOnMains(101));
    EXPECT_FALSE(batteryOnMains(100));
    EXPECT_EQ(percentText(12.345), "12.3%");
    // Zero is a real reading and keeps its decimal; only a missing value becomes a dash.
    EXPECT_EQ(percentText(0.0), "0.0%");
    EXPECT_EQ(percentText(std::nullopt), "—");

    // A fixed time passed in as "now" keeps the results independent of the clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    EXPECT_EQ(elapsedText(std::nullopt, now), "—");
    EXPECT_EQ(elapsedText(now.addSecs(-5), now), "5с");
    EXPECT_EQ(elapsedText(now.addSecs(-65), now), "1м 5с");
    // 3725 s = 1 h (3600) + 2 min (120) + 5 s.
    EXPECT_EQ(elapsedText(now.addSecs(-3725), now), "1ч 2м 5с");
    EXPECT_EQ(elapsedText(now.addSecs(10), now), "0с") << "a clock step back never shows a negative time";

    // No count yet means the search is still running, which differs from a search that found 0
    // ports.
    EXPECT_EQ(portsTitle(std::nullopt), "Поиск портов…");
    EXPECT_EQ(portsTitle(0), "Портов не найдено");
    EXPECT_EQ(portsTitle(3), "Портов: 3");
}

TEST(ConnectionTexts, RowsOfEveryList) {
    RecentConnection named{QStringLiteral("ble"), QStringLiteral("AA:BB"), QStringLiteral("Моя нода"), 0x1234abcd, {}};
    ConnectionRow row = recentRow(named);
    EXPECT_EQ(row.title, "Моя нода");
    EXPECT_EQ(row.subtitle, "BLE · AA:BB");
    EXPECT_EQ(row.detail, "!1234abcd");
    // Without a name the address moves up to the title, so the subtitle gives the transport alone.
    RecentConnection bare{QStringLiteral("serial"), QStringLiteral("/dev/ttyACM0"), QString(), std::nullopt, {}};
    row = recentRow(bare);
    EXPECT_EQ(row.title, "/dev/ttyACM0");
    EXPECT_EQ(row.subtitle, "USB");
    EXPECT_TRUE(row.detail.isEmpty());
    EXPECT_EQ(recentRow({QStringLiteral("tcp"), QStringLiteral("10.0.0.2:4403"), QString(), std::nullopt, {}}).subtitle,
              "TCP");

    // The IPv6 host is bracketed so that its own colons stay apart from the one before the port.
    row = netRow(NetNode{QStringLiteral("AB_5678"), QStringLiteral("fe80::2"), 4403});
    EXPECT_EQ(row.title, "AB_5678");
    EXPECT_EQ(row.subtitle, "[fe80::2]:4403");
    EXPECT_EQ(row.address, "[fe80::2]:4403");

    row = bleRow(BleScanResult{QStringLiteral("dev-1"), QString(), std::nullopt});
    EXPECT_EQ(row.title, "dev-1") << "a device without a name is listed under its id";
    EXPECT_EQ(row.subtitle, "dev-1 · RSSI ?");
    row = bleRow(BleScanResult{QStringLiteral("dev-2"), QStringLiteral("Radio"), -71});
    EXPECT_EQ(row.title, "Radio");
    EXPECT_EQ(row.name, "Radio");
    EXPECT_EQ(row.subtitle, "dev-2 · RSSI -71");

    row = serialRow(
        SerialPortInfo{QStringLiteral("COM3"), QStringLiteral("CP2102"), QStringLiteral("COM3 · Silicon Labs")});
    EXPECT_EQ(row.title, "CP2102");
    EXPECT_EQ(row.subtitle, "COM3 · Silicon Labs");
    EXPECT_EQ(row.address, "COM3");
}
