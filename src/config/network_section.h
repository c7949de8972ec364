#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;

// The node's network settings (the "network" section): Wi-Fi and Ethernet, NTP and syslog
// servers, DHCP or static IPv4 with its four addresses (edited as dotted text), UDP broadcast.
// Fields exist only for the interfaces the device reports.
class NetworkSection {
public:
    NetworkSection() = delete;

    static QString name() { return QStringLiteral("network"); }
    // The firmware's default NTP server, named in the help of the NTP field.
    static QString defaultNtpServer() { return QStringLiteral("pool.ntp.org"); }

    static ValuesMap read(const durazodaze::Config_NetworkConfig& network);
    static FieldShapes fields(bool hasEthernet, bool hasWifi);
    static std::optional<QString> check(const ValuesMap& values);
    // Only bit 0 of the enabled protocols follows the UDP switch; the static addresses are
    // written only in static mode.
    static durazodaze::Config_NetworkConfig apply(const durazodaze::Config_NetworkConfig& network,
                                                  const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_NetworkConfig& network, const ValuesMap& values);
};

// IPv4 addresses as 32-bit numbers with the first octet in the lowest byte; 0 is no address.
// True for the empty text; otherwise exactly four parts of 1 to 3 decimal digits below 256.
bool isValidIpv4(const QString& text);
// 0 for the empty text and for text that isValidIpv4 refuses.
quint32 ipv4ToInt(const QString& text);
// The empty text for 0; otherwise the four bytes, lowest first, joined by ".".
QString ipv4ToString(quint32 address);
