// The channel editor model: reading a slot, the dependent values while editing, the key check,
// the message written back, and the helpers for new channels.
#include "config/channel_edit.h"
#include "config/choice_field_shape.h"
#include "config/settings_form.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"
#include "core/proto/message_equality.h"
#include "store/tables/channels_table.h"
#include "store/tables/mesh_channel.h"

namespace {

// The module settings are created even for precision 0, so reading always finds the message with
// an explicit value.
durazodaze::ChannelSettings settingsWith(const QByteArray& psk, quint32 precision, const char* name = "Chan") {
    durazodaze::ChannelSettings settings = makeChannelSettings(QString::fromUtf8(name), psk);
    settings.mutable_module_settings()->set_position_precision(precision);
    return settings;
}

// A generator that counts up from 0.
ChannelEdit::Random counting() {
    // The counter sits behind a shared pointer so that copies of the generator go on counting
    // together. Each call of counting() starts a new one at 0.
    auto next = std::make_shared<int>(0);
    return [next] { return (*next)++; };
}

// Key size -1 stands for the single byte 0x01, while any other single byte is an ordinary key of
// size 1. Precision 32 is kept for the 16-byte key, but with no key or the default key it reads as
// 14 and the precise flag stays off. Lower values such as 13 pass unchanged.
TEST(ChannelEditTest, ReadingKeysAndPrecision) {
    struct Case {
        const char* name;
        QByteArray psk;
        quint32 precision;
        int keySize;
        const char* key;
        qint64 readPrecision;
        bool precise;
    };
    const Case cases[] = {
        {"default key", QByteArray(1, '\x01'), 13, -1, "AQ==", 13, false},
        {"128-bit key", QByteArray(16, '\x07'), 32, 16, "BwcHBwcHBwcHBwcHBwcHBw==", 32, true},
        {"no key, precise", QByteArray(), 32, 0, "", 14, false},
        {"default key, precise", QByteArray(1, '\x01'), 32, -1, "AQ==", 14, false},
        {"one byte key", QByteArray(1, '\x05'), 0, 1, "BQ==", 0, false},
        {"odd length", QByteArray(5, 'a'), 16, 5, "YWFhYWE=", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the role: 2 is secondary, 1 is primary.
        const ValuesMap v = ChannelEdit::read(settingsWith(c.psk, c.precision), 2);
        EXPECT_EQ(v.value("keySize"), FieldValue(c.keySize));
        EXPECT_EQ(v.value("key"), FieldValue(c.key));
        EXPECT_EQ(v.value("positionPrecision"), FieldValue(c.readPrecision));
        EXPECT_EQ(v.value("preciseLocation"), FieldValue(c.precise));
        EXPECT_EQ(v.value("positionsEnabled"), FieldValue(c.readPrecision > 0));
        // The second entry remembers the size that goes with the current key. After a read the two
        // agree; the test below that puts in its own key sets both as well.
        EXPECT_EQ(v.value("_keySize"), v.value("keySize"));
    }
    // Labels of the key size, including a stored size outside the offered ones.
    const FieldShapes shapes = ChannelEdit::fields();
    // Fields are picked by position throughout these tests: 1 is the key size, 3 the role, 6 the
    // precise switch and 7 the approximate precision. A field added or moved means new indexes
    // here.
    ASSERT_EQ(shapes.size(), 10);
    const auto keySize = std::dynamic_pointer_cast<const ChoiceFieldShape>(shapes[1]);
    // The choices depend on the current values. A stored key of 5 bytes adds an entry of its own
    // at the end, labelled in bytes, so the form can show a size it does not normally offer.
    const ChoiceEntries sizes = keySize->choices(ChannelEdit::read(settingsWith(QByteArray(5, 'a'), 0), 2));
    EXPECT_EQ(sizes.last().label, QStringLiteral("5 байт"));
    const ChoiceEntries defaults = keySize->choices(ChannelEdit::read(settingsWith(QByteArray(16, 'a'), 0), 2));
    EXPECT_EQ(defaults.size(), 5);
    EXPECT_EQ(defaults[3].label, QStringLiteral("128 бит"));
}

TEST(ChannelEditTest, KeySizeChangesTheKey) {
    // The form runs the adjust function after each set(), which is how a new key size brings a new
    // key. The counting generator makes that key predictable.
    SettingsForm form(
        ChannelEdit::fields(), ChannelEdit::read(settingsWith(QByteArray(1, '\x01'), 0), 2),
        [](ValuesMap& v) { ChannelEdit::adjust(v, counting()); }, &ChannelEdit::check);
    form.set("keySize", 32);
    const QString key = form.value("key").toText();
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups, so 44
    // characters.
    EXPECT_EQ(key.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(key.toLatin1()),
              QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
    EXPECT_EQ(form.formError(), std::nullopt);
    // Neither of the next two sizes draws on the generator: 0 empties the key, and -1 puts in the
    // fixed one-byte key.
    form.set("keySize", 0);
    EXPECT_EQ(form.value("key"), FieldValue(""));
    form.set("keySize", -1);
    EXPECT_EQ(form.value("key"), FieldValue("AQ=="));
    // Without a generator the secure source gives a fresh key each time.
    ValuesMap v = ChannelEdit::read(settingsWith(QByteArray(), 0), 2);
    v.insert("keySize", 16);
    ChannelEdit::adjust(v);
    const QString a = v.value("key").toText();
    // Going through 32 makes the return to 16 a change of size again, which is what calls for a
    // new key.
    v.insert("keySize", 32);
    ChannelEdit::adjust(v);
    v.insert("keySize", 16);
    ChannelEdit::adjust(v);
    EXPECT_EQ(a.size(), 24);
    EXPECT_NE(v.value("key").toText(), a);
}

TEST(ChannelEditTest, PositionRules) {
    ValuesMap v = ChannelEdit::read(settingsWith(QByteArray(16, 'k'), 0), 2);
    // Precision was 0, which means off. Switching positions on needs a usable value, and 15 is the
    // one filled in.
    v.insert("positionsEnabled", true);
    ChannelEdit::adjust(v);
    EXPECT_EQ(v.value("positionPrecision"), FieldValue(15));
    EXPECT_EQ(ChannelEdit::precisionLabel(15), QStringLiteral("Within 730 m"));
    v.insert("preciseLocation", true);
    ChannelEdit::adjust(v);
    EXPECT_EQ(v.value("positionPrecision"), FieldValue(32));
    // Turning positions off while precise: precision 14 in the form, 0 on the radio.
    v.insert("positionsEnabled", false);
    ChannelEdit::adjust(v);
    EXPECT_EQ(v.value("preciseLocation"), FieldValue(false));
    EXPECT_EQ(v.value("positionPrecision"), FieldValue(14));
    // The form keeps 14 ready for when positions are switched on again, but the switch decides
    // what is written.
    EXPECT_EQ(ChannelEdit::apply({}, 1, v).settings().module_settings().position_precision(), 0u);

    // The default key never allows full precision.
    ValuesMap weak = ChannelEdit::read(settingsWith(QByteArray(1, '\x01'), 13), 2);
    // The request is undone rather than reported as an error: the flag falls back to false and the
    // precision, 13 before, becomes 14.
    weak.insert("preciseLocation", true);
    ChannelEdit::adjust(weak);
    EXPECT_EQ(weak.value("preciseLocation"), FieldValue(false));
    EXPECT_EQ(weak.value("positionPrecision"), FieldValue(14));

    // Visibility of the precise and the approximate fields.
    const FieldShapes shapes = ChannelEdit::fields();
    // With the default key only the approximate field is offered; with a 32-byte key at full
    // precision the two swap places.
    EXPECT_FALSE(shapes[6]->visible(weak));
    EXPECT_TRUE(shapes[7]->visible(weak));
    ValuesMap strong = ChannelEdit::read(settingsWith(QByteArray(32, 'k'), 32), 2);
    EXPECT_TRUE(shapes[6]->visible(strong));
    EXPECT_FALSE(shapes[7]->visible(strong));
    // Role 0 hides the precise switch even though the key would allow it.
    strong.insert("role", 0);
    EXPECT_FALSE(shapes[6]->visible(strong));
}

TEST(ChannelEditTest, RoleChoices) {
    const FieldShapes shapes = ChannelEdit::fields();
    const auto role = std::dynamic_pointer_cast<const ChoiceFieldShape>(shapes[3]);
    // A primary channel cannot change its role here: the list holds that single choice and the
    // field is disabled. Fields 4 and 5 exclude each other, one shown for a primary channel and
    // the other for a secondary one.
    const ValuesMap primary = ChannelEdit::read(settingsWith(QByteArray(), 0), 1);
    const ChoiceEntries only = role->choices(primary);
    ASSERT_EQ(only.size(), 1);
    EXPECT_EQ(only[0].label, QStringLiteral("Первичный"));
    EXPECT_FALSE(role->enabled(primary));
    EXPECT_TRUE(shapes[4]->visible(primary));
    EXPECT_FALSE(shapes[5]->visible(primary));
    const ValuesMap secondary = ChannelEdit::read(settingsWith(QByteArray(), 0), 2);
    EXPECT_EQ(role->choices(secondary).size(), 2);
    EXPECT_TRUE(role->enabled(secondary));
    EXPECT_FALSE(shapes[4]->visible(secondary));
    EXPECT_TRUE(shapes[5]->visible(secondary));
    // A role number outside the enumeration is written as secondary.
    ValuesMap odd = secondary;
    odd.insert("role", 9);
    EXPECT_EQ(ChannelEdit::apply({}, 3, odd).role(), durazodaze::Channel_Role_SECONDARY);
}

// The check decodes the key and compares its length with the chosen size: 16 bytes under size 32
// are refused. Blanks and line ends around the key do not count. Size -1 accepts any text, because
// that choice has a fixed key of its own.
TEST(ChannelEditTest, KeyCheck) {
    const QString key16 = QString::fromLatin1(QByteArray(16, 'q').toBase64());
    const QString key32 = QString::fromLatin1(QByteArray(32, 'q').toBase64());
    // Held as an optional so that it compares directly with what check() returns, where none means
    // accepted.
    const std::optional<QString> refused = QStringLiteral("Ключ не соответствует выбранному размеру");
    struct Case {
        int size;
        QString key;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {32, key16, refused},
        {16, key16, std::nullopt},
        {16, QStringLiteral("  ") + key16 + QStringLiteral(" \n"), std::nullopt},
        {32, key32, std::nullopt},
        {-1, QStringLiteral("anything at all"), std::nullopt},
        {0, QString(), std::nullopt},
        {16, QStringLiteral("not*base64"), refused},
        {1, QStringLiteral("AQ=="), std::nullopt},
    };
    for (const Case& c : cases) {
        // The check needs only these two values, so the map can stay this small.
        ValuesMap v;
        v.insert("keySize", c.size);
        v.insert("key", c.key);
        EXPECT_EQ(ChannelEdit::check(v), c.result) << c.key.toStdString();
    }
}

TEST(ChannelEditTest, AKeyWithBlanksAroundItIsSavedAsThatKey) {
    const QByteArray bytes(16, '\x42');
    ValuesMap v = ChannelEdit::read(settingsWith(QByteArray(), 0), 2);
    v.insert("keySize", 16);
    v.insert("_keySize", 16);
    // The check accepts blanks around a key, so writing has to drop them too; otherwise an
    // accepted key could be stored as other bytes.
    v.insert("key", QStringLiteral(" ") + QString::fromLatin1(bytes.toBase64()) + QStringLiteral("  "));
    ASSERT_EQ(ChannelEdit::check(v), std::nullopt);
    EXPECT_EQ(QByteArray::fromStdString(ChannelEdit::apply({}, 1, v).settings().psk()), bytes);
}

TEST(ChannelEditTest, ApplyKeepsWhatIsNotEdited) {
    durazodaze::ChannelSettings stored = settingsWith(QByteArray(16, 'a'), 13, "Old");
    // These three values are not touched by the edits below. They can reach the result only
    // because apply() starts from the stored settings and lays the form's values over them.
    stored.set_channel_num(7);
    stored.set_id(0xCAFE);
    stored.mutable_module_settings()->set_is_muted(true);
    SettingsForm form(
        ChannelEdit::fields(), ChannelEdit::read(stored, 2), [](ValuesMap& v) { ChannelEdit::adjust(v); },
        &ChannelEdit::check);
    form.set("name", QStringLiteral("my chan"));
    // The blank inside the name is removed as soon as it is set, not just when saving.
    EXPECT_EQ(form.value("name"), FieldValue("mychan"));
    form.set("keySize", -1);
    form.set("uplink", true);
    const durazodaze::Channel channel = ChannelEdit::apply(stored, 4, form.values());
    EXPECT_EQ(channel.index(), 4);
    EXPECT_EQ(channel.role(), durazodaze::Channel_Role_SECONDARY);
    EXPECT_EQ(channel.settings().name(), "mychan");
    // The length is given so that the comparison is with exactly one byte.
    EXPECT_EQ(channel.settings().psk(), std::string("\x01", 1));
    EXPECT_TRUE(channel.settings().uplink_enabled());
    EXPECT_FALSE(channel.settings().downlink_enabled());
    EXPECT_EQ(channel.settings().channel_num(), 7u);
    EXPECT_EQ(channel.settings().id(), 0xCAFEu);
    EXPECT_TRUE(channel.settings().module_settings().is_muted());
    // Changing to the default key leaves 13 alone, since that key rules out only full precision.
    EXPECT_EQ(channel.settings().module_settings().position_precision(), 13u);
    // Read back unedited, a channel gives the same values.
    EXPECT_EQ(ChannelEdit::read(ChannelEdit::apply(stored, 4, ChannelEdit::read(stored, 2)).settings(), 2),
              ChannelEdit::read(stored, 2));
}

TEST(ChannelEditTest, FreshSlotsAndHelpers) {
    const ValuesMap fresh = ChannelEdit::fresh();
    EXPECT_EQ(fresh.value("keySize"), FieldValue(16));
    EXPECT_EQ(QByteArray::fromBase64(fresh.value("key").toText().toLatin1()).size(), 16);
    EXPECT_EQ(fresh.value("role"), FieldValue(2));
    EXPECT_EQ(fresh.value("name"), FieldValue(""));
    EXPECT_EQ(fresh.value("positionsEnabled"), FieldValue(false));
    EXPECT_EQ(fresh.value("uplink"), FieldValue(false));
    // Each call makes its own random key, so two new channels do not end up sharing one.
    EXPECT_NE(ChannelEdit::fresh().value("key"), fresh.value("key"));

    // Each pair is a slot index and its role; the other columns play no part in the search.
    auto rows = [](std::initializer_list<std::pair<int, int>> entries) {
        QList<MeshChannel> list;
        for (const auto& [index, role] : entries) list.append(MeshChannel{index, {}, role, {}, {}});
        return list;
    };
    // The search takes the lowest free slot from 1 to 7. With 0, 1, 2 and 4 in use that is 3.
    EXPECT_EQ(ChannelEdit::nextFreeIndex(rows({{0, 1}, {1, 2}, {2, 2}, {4, 2}})), std::optional<int>(3));
    // Slot 0 is free here and still not offered, so the answer is none.
    EXPECT_EQ(ChannelEdit::nextFreeIndex(rows({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}})), std::nullopt);
    EXPECT_EQ(ChannelEdit::nextFreeIndex(rows({{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}})),
              std::optional<int>(7));
    // A row with role 0 counts as free, so its slot can be used again.
    EXPECT_EQ(ChannelEdit::nextFreeIndex(rows({{0, 1}, {1, 0}})), std::optional<int>(1));
    EXPECT_EQ(ChannelEdit::nextFreeIndex({}), std::optional<int>(1));

    // Case does not matter, but the whole name has to match: "admins" is allowed.
    EXPECT_TRUE(ChannelEdit::isReserved(QStringLiteral("Admin")));
    EXPECT_TRUE(ChannelEdit::isReserved(QStringLiteral("MQTT")));
    EXPECT_FALSE(ChannelEdit::isReserved(QStringLiteral("admins")));
    EXPECT_EQ(ChannelEdit::reservedNote(QStringLiteral("gpio")),
              QStringLiteral("\"gpio\" is a reserved module channel name and will not appear in the Messages channel "
                             "list. Pick a different name for a messaging channel."));

    // Precisions 10 to 20 have a distance, roughly halved by each further bit. Values outside that
    // range, such as 9 and 32, fall back to the number of bits.
    const std::pair<int, const char*> labels[] = {{10, "Within 23.3 km"}, {11, "Within 11.7 km"}, {12, "Within 5.8 km"},
                                                  {13, "Within 2.9 km"},  {14, "Within 1.5 km"},  {15, "Within 730 m"},
                                                  {16, "Within 365 m"},   {17, "Within 182 m"},   {18, "Within 91 m"},
                                                  {19, "Within 46 m"},    {20, "Within 23 m"},    {9, "9 бит"},
                                                  {32, "32 бит"}};
    for (const auto& [bits, label] : labels) EXPECT_EQ(ChannelEdit::precisionLabel(bits), QString::fromUtf8(label));

    // The generator yields the bytes 0 and 1. Their 16 bits split into 000000, 000000 and 0001
    // padded to 000100, which gives A, A and E, then one padding sign.
    EXPECT_EQ(ChannelEdit::generateKey(2, counting()), QStringLiteral("AAE="));

    // A stored row without its settings message gives its name and key.
    const MeshChannel bare{2, QStringLiteral("Bare"), 2, QByteArray(1, '\x01'), std::nullopt};
    const durazodaze::ChannelSettings s = ChannelEdit::settingsOf(bare);
    EXPECT_EQ(s.name(), "Bare");
    EXPECT_EQ(s.psk(), std::string("\x01", 1));
    // When the row does carry its settings message, that message wins: the name "x" and the empty
    // key of the row are ignored.
    durazodaze::ChannelSettings full = settingsWith(QByteArray(16, 'z'), 13, "Full");
    full.set_uplink_enabled(true);
    EXPECT_TRUE(
        sameMessage(ChannelEdit::settingsOf(MeshChannel{1, QStringLiteral("x"), 2, {}, writeToBuffer(full)}), full));
}

class ChannelSaveTest : public NodeDbFixture {
protected:
    // One radio serves both saves of the test, so its list of sent messages grows across them.
    ScriptedRadio radio;
};

// The refused save and the accepted one use the same values, so the acknowledgement alone decides
// whether a row appears.
TEST_F(ChannelSaveTest, StoredOnlyWhenAcknowledged) {
    const durazodaze::ChannelSettings stored = settingsWith(QByteArray(16, 'a'), 0, "Team");
    ValuesMap values = ChannelEdit::read(stored, 2);
    values.insert("downlink", true);
    radio.result = DeliveryResult(DeliveryStatus::rejected);
    QFuture<bool> done = ChannelEdit::save(radio.admin(), *db, stored, 3, values);
    ASSERT_TRUE(finishes(done));
    EXPECT_FALSE(done.result());
    EXPECT_TRUE(awaitResult(db->channels().select()).isEmpty());

    // Changing the result affects the sends that follow, so the same radio now accepts the
    // channel.
    radio.result = DeliveryResult(DeliveryStatus::acked);
    done = ChannelEdit::save(radio.admin(), *db, stored, 3, values);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<MeshChannel> rows = awaitResult(db->channels().select());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].index, 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Team"));
    EXPECT_EQ(rows[0].role, 2);
    // The rejected attempt is still in the list, so the accepted one is taken from the end.
    const durazodaze::Channel sent = radio.messages().last().set_channel();
    // The row must hold the very bytes of the settings the node acknowledged, not a second version
    // built from the form.
    EXPECT_EQ(rows[0].settings, std::optional<QByteArray>(writeToBuffer(sent.settings())));
    EXPECT_TRUE(sent.settings().downlink_enabled());
}

}  // namespace
