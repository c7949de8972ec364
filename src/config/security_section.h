#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;

// The node's security settings (the "security" section): packet-signature policy, the private
// key (its public key is derived from it), three administrator keys, the serial console and
// debug log switches and the managed flag. Keys are edited as Base64 text (SecurityKey).
class SecuritySection {
public:
    SecuritySection() = delete;

    static QString name() { return QStringLiteral("security"); }
    // The error under a key field that is not a 32-byte Base64 key.
    static QString keyErrorText() { return QStringLiteral("Ключ — 32 байта в base64"); }

    static ValuesMap read(const durazodaze::Config_SecurityConfig& security);
    // `xeddsa`: the device's signing support; none without device metadata.
    static FieldShapes fields(std::optional<bool> xeddsa);
    // Without a valid administrator key the node cannot be managed: switches isManaged off.
    static void adjust(ValuesMap& values);
    static bool hasAdminKey(const ValuesMap& values);
    // The section with the values written back. An empty private key text writes no private key
    // and keeps the stored public key (the node then makes a new pair); a private key text that
    // is not a 32-byte key is refused with a SaveError and never sent.
    [[nodiscard]] static QFuture<durazodaze::Config_SecurityConfig> apply(
        const durazodaze::Config_SecurityConfig& security, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_SecurityConfig& security, const ValuesMap& values);

    // The label of a policy number; "Unknown policy" for one not offered.
    static QString policyLabel(qint64 policy);
};
