#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AdminSettings;
class AppDatabase;
struct MeshChannel;

// The editor model of one channel slot (0 to 7; 0 is the primary channel): reads a channel's
// settings and role into form values, keeps dependent values in line while editing, checks the
// key and turns the values back into a Channel message.
//
// Values: "name", "keySize" (0 no key, -1 the default key, 1, 16 or 32 bytes, another stored
// length as itself), "key" (standard Base64), "role", "positionsEnabled", "preciseLocation",
// "positionPrecision", "uplink", "downlink", and the hidden "_keySize", "_positions" and
// "_precise" (what adjust last saw).
class ChannelEdit {
public:
    ChannelEdit() = delete;

    // A source of random byte values 0..255; the secure source is used where none is given.
    using Random = std::function<int()>;

    static ValuesMap read(const durazodaze::ChannelSettings& settings, int role);
    static FieldShapes fields();
    static void adjust(ValuesMap& values, const Random& rnd = {});
    // "Ключ не соответствует выбранному размеру" unless the key text fits the chosen size.
    static std::optional<QString> check(const ValuesMap& values);
    static durazodaze::Channel apply(const durazodaze::ChannelSettings& settings, int index, const ValuesMap& values);
    // Writes the channel to the node and stores the slot once the node acknowledged it.
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ChannelSettings& settings, int index,
                                            const ValuesMap& values);

    // A new secondary channel with a random 128-bit key, positions and MQTT off.
    static ValuesMap fresh();
    // The settings a stored slot holds (its stored message, else its name and key).
    static durazodaze::ChannelSettings settingsOf(const MeshChannel& row);
    // The lowest slot 1..7 without an active channel; none when all are taken.
    static std::optional<int> nextFreeIndex(const QList<MeshChannel>& rows);
    // `count` random bytes as standard Base64.
    static QString generateKey(int count, const Random& rnd = {});

    // Names the firmware keeps for its module channels.
    static bool isReserved(const QString& name);
    static QString reservedNote(const QString& name);
    // The distance a position precision stands for ("Within 730 m"); n + " бит" outside 10..20.
    static QString precisionLabel(qint64 bits);

    // The key size a stored key reads as: -1 for the default key (the one byte 1), else its length.
    static int keySizeOf(const QByteArray& psk);
    // The bytes of a key text as the editor reads it (blanks around it ignored); none when it is
    // not standard Base64.
    static std::optional<QByteArray> keyBytes(const QString& text);
};
