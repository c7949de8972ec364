/*
 * Drives the BLE central directly and then through a transport that shares ownership of it,
 * waiting for each returned future to finish before reading its error text. The first test steps
 * aside when the adapter is powered on, because its exact texts hold only without one. The other
 * tests ask for no particular connect error, just a non-empty one. Stopping a scan and
 * disconnecting a device need only finish, and their outcome is not compared.
 */
#include "core/transport/qt_ble_central.h"

#include "core/transport/ble_transport.h"

#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <memory>

// The QtBluetooth central on a machine without a Bluetooth adapter: every operation must fail
// cleanly (an error, no hang, no crash), and the transport on top of it must fail to connect.

TEST(QtBleCentralTest, WithoutAnAdapterScanningFailsCleanly) {
    QtBleCentral central;
    const QFuture<BleAdapterState> state = central.adapterState();
    ASSERT_TRUE(waitForFuture(state));
    // GTEST_SKIP returns from the test body, so nothing below runs on a machine whose adapter is
    // on.
    if (state.result() == BleAdapterState::poweredOn) GTEST_SKIP() << "this machine has a working Bluetooth adapter";
    EXPECT_EQ(bleAdapterStateName(state.result()), QStringLiteral("unsupported"));

    const QFuture<void> permissions = central.requestPermissions();
    ASSERT_TRUE(waitForFuture(permissions));
    EXPECT_EQ(futureErrorText(permissions), QString());

    const QFuture<void> scan = central.startScan({BleTransport::serviceUuid});
    ASSERT_TRUE(waitForFuture(scan));
    EXPECT_EQ(futureErrorText(scan), QStringLiteral("Cannot find valid Bluetooth adapter."));
    ASSERT_TRUE(waitForFuture(central.stopScan()));
}

TEST(QtBleCentralTest, WithoutAnAdapterDeviceOperationsFail) {
    QtBleCentral central;
    const QString id = QStringLiteral("AA:BB:CC:DD:EE:FF");
    const QFuture<void> connected = central.connectDevice(id);
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_FALSE(futureErrorText(connected).isEmpty());

    // The connect above has failed, so discovery and reading have no device behind them and must
    // report an error themselves instead of waiting for one.
    const QFuture<QList<BleService>> services = central.discoverServices(id);
    ASSERT_TRUE(waitForFuture(services));
    EXPECT_FALSE(futureErrorText(services).isEmpty());
    const QFuture<QByteArray> read =
        central.readCharacteristic(id, BleTransport::serviceUuid, BleTransport::fromRadioUuid);
    ASSERT_TRUE(waitForFuture(read));
    EXPECT_FALSE(futureErrorText(read).isEmpty());
    ASSERT_TRUE(waitForFuture(central.disconnectDevice(id)));
}

TEST(QtBleCentralTest, TransportOverTheRealCentralFailsToConnect) {
    auto central = std::make_shared<QtBleCentral>();
    BleTransport transport(central, QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("radio"), {});
    const QFuture<void> connected = transport.connect();
    ASSERT_TRUE(waitForFuture(connected, 30000));
    EXPECT_FALSE(futureErrorText(connected).isEmpty());
    // The failed connect has not fixed a close reason, so this first close still records the
    // user's.
    ASSERT_TRUE(waitForFuture(transport.close()));
    EXPECT_EQ(transport.closeReason(), QStringLiteral("отключено пользователем"));
}
