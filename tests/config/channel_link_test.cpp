// Channel links (reading and writing) and channel import plans, and writing a plan to the node
// with the slots and the LoRa section stored only after the node took all of it.
#include "config/channel_link.h"
#include "config/channel_import.h"
#include "config/config_format_error.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"
#include "core/proto/message_equality.h"
#include "store/tables/channels_table.h"
#include "store/tables/mesh_channel.h"

namespace {

// The import tests tell the link's LoRa section from the node's by these values: power 27 and
// region EU_868 mean the link, so ReplacePlan gives the node power 10 and region RU.
durazodaze::Config_LoRaConfig lora(
    durazodaze::Config_LoRaConfig_RegionCode region = durazodaze::Config_LoRaConfig_RegionCode_EU_868) {
    durazodaze::Config_LoRaConfig l;
    l.set_use_preset(true);
    l.set_modem_preset(durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    l.set_region(region);
    l.set_tx_power(27);
    return l;
}

// Each name becomes one channel in list order, repeated and empty names included, since the
// refusal tests need them. Without `withLora` the section is unset rather than empty, and such a
// set can only be added.
durazodaze::ChannelSet setOf(const QStringList& names, bool withLora = true) {
    std::vector<durazodaze::ChannelSettings> settings;
    // The key is 16 copies of the name's length in UTF-16 units: "Alpha" gets sixteen bytes of 5.
    // Names of equal length share a key, so the tests tell channels apart by name or slot.
    for (const QString& name : names) settings.push_back(makeChannelSettings(name, QByteArray(16, char(name.size()))));
    return makeChannelSet(settings, withLora ? std::optional(lora()) : std::nullopt);
}

// Encodes without ChannelLink, so the tests have an independent form to compare with: the URL-safe
// alphabet and no "=" at the end.
QString payloadOf(const durazodaze::ChannelSet& set) {
    return QString::fromLatin1(
        writeToBuffer(set).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives the text of a refusal, or "(read)" when the input parsed, so one table can list both
// outcomes. An exception of another type is not caught and fails the test.
QString parseError(const QString& text) {
    try {
        ChannelLink::parse(text);
    } catch (const ConfigFormatError& e) {
        return e.message();
    }
    return QStringLiteral("(read)");
}

// Slot 0 gets role 1 and the others role 2. Role 0 marks a disabled slot; tests that need one
// append the row by hand. The given order is kept, so rows can also be passed unsorted.
QList<MeshChannel> activeSlots(std::initializer_list<std::pair<int, QString>> entries) {
    QList<MeshChannel> rows;
    for (const auto& [index, name] : entries)
        rows.append(MeshChannel{index, name, index == 0 ? 1 : 2, QByteArray(1, '\x01'), std::nullopt});
    return rows;
}

TEST(ChannelLinkTest, EncodeAndParseRoundTrip) {
    const durazodaze::ChannelSet set = setOf({QStringLiteral("Alpha"), QStringLiteral("Бета")});
    const QString link = ChannelLink::encode(set);
    EXPECT_EQ(link, QStringLiteral("https://") + ChannelLink::host() + QStringLiteral("/e/#") + payloadOf(set));
    EXPECT_FALSE(link.contains(QLatin1Char('=')));
    ChannelLink read = ChannelLink::parse(link);
    EXPECT_FALSE(read.add);
    EXPECT_TRUE(sameMessage(read.channelSet, set));

    // An add link leaves the LoRa settings out, also when reading one that carries them.
    const QString addLink = ChannelLink::encode(set, true);
    EXPECT_TRUE(addLink.contains(QStringLiteral("/e/?add=true#")));
    read = ChannelLink::parse(addLink);
    EXPECT_TRUE(read.add);
    EXPECT_FALSE(read.channelSet.has_lora_config());
    EXPECT_EQ(read.channelSet.settings_size(), 2);
    // encode() already drops the LoRa section from an add link, so the check above cannot show
    // that parse() drops it too. This link pairs add=true with a payload that still has the
    // section.
    read = ChannelLink::parse(QStringLiteral("https://") + ChannelLink::host() + QStringLiteral("/e/?add=true#") +
                              payloadOf(set));
    EXPECT_FALSE(read.channelSet.has_lora_config());
}

TEST(ChannelLinkTest, AcceptedForms) {
    const durazodaze::ChannelSet set = setOf({QStringLiteral("A")});
    const QString payload = payloadOf(set);
    const QString host = ChannelLink::host();
    const QString standard = QString::fromLatin1(writeToBuffer(set).toBase64());
    struct Case {
        QString text;
        bool add;
    };
    // The set is the same in each row and only its frame or alphabet differs. An add value in the
    // fragment goes before the one in the query. "maybe" is neither yes nor no: in the fragment it
    // leaves the decision to the query, so add=1 there gives true, but as the first add of the
    // query it gives false whatever follows.
    const Case cases[] = {
        {QStringLiteral("<https://%1/e/#%2>").arg(host, payload), false},
        {QStringLiteral("  https://%1/e/#%2\n").arg(host, payload), false},
        {QStringLiteral("https://www.%1/e/#%2").arg(host, payload), false},
        {QStringLiteral("HTTPS://%1/E#%2").arg(host.toUpper(), payload), false},
        {payload, false},
        {standard, false},
        {QStringLiteral("durazodaze://e/#%1").arg(payload), false},
        {QStringLiteral("DURAZODAZE:e#%1").arg(payload), false},
        {QStringLiteral("https://%1/e/?add=1#%2").arg(host, payload), true},
        {QStringLiteral("https://%1/e/#%2?add=yes").arg(host, payload), true},
        {QStringLiteral("https://%1/e/?add=1#%2?add=no").arg(host, payload), false},     // fragment wins
        {QStringLiteral("https://%1/e/?add=1#%2?add=maybe").arg(host, payload), true},   // falls back
        {QStringLiteral("https://%1/e/?x=1&add#%2").arg(host, payload), true},           // bare name
        {QStringLiteral("https://%1/e/?add=maybe&add=1#%2").arg(host, payload), false},  // first one decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ChannelLink read;
        ASSERT_NO_THROW(read = ChannelLink::parse(c.text));
        EXPECT_EQ(read.add, c.add);
        EXPECT_EQ(read.channelSet.settings(0).name(), "A");
        // Each payload here carries LoRa settings, so they must be missing exactly when the link
        // was taken as an add link.
        EXPECT_EQ(read.channelSet.has_lora_config(), !c.add);
    }
}

TEST(ChannelLinkTest, Refusals) {
    const QString payload = payloadOf(setOf({QStringLiteral("A")}));
    const QString host = ChannelLink::host();
    const QString notOurs = QStringLiteral("Это не ссылка на каналы Durazodaze");
    // The expected texts separate the stages of reading. Spaces or brackets with nothing inside
    // count as an empty link; a wrong scheme, host, port, user or path makes the link foreign. A
    // lone "A" fails as base64, since one character holds 6 bits and a byte needs 8, while the
    // last row is valid base64 and fails as a message.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("   "), QStringLiteral("Ссылка пуста")},
        {QStringLiteral("<>"), QStringLiteral("Ссылка пуста")},
        {QStringLiteral("https://example.org/e/#%1").arg(payload), notOurs},
        {QStringLiteral("https://%1:8443/e/#%2").arg(host, payload), notOurs},
        {QStringLiteral("https://user@%1/e/#%2").arg(host, payload), notOurs},
        {QStringLiteral("https://%1/v/#%2").arg(host, payload), notOurs},
        {QStringLiteral("https://%1/e/x/#%2").arg(host, payload), notOurs},
        {QStringLiteral("http://%1/e/#%2").arg(host, payload), notOurs},
        {QStringLiteral("durazodaze://x/#%1").arg(payload), notOurs},
        {QStringLiteral("durazodaze://e/e#%1").arg(payload), notOurs},
        {QStringLiteral("https://%1/e/").arg(host), QStringLiteral("В ссылке нет данных каналов")},
        {QStringLiteral("https://%1/e/#?add=true").arg(host), QStringLiteral("В ссылке нет данных каналов")},
        {QStringLiteral("https://%1/e/#A").arg(host), QStringLiteral("Неверные данные каналов в ссылке")},
        {QStringLiteral("abc$def"), QStringLiteral("Неверные данные каналов в ссылке")},
        // Text that does not read as a URI at all is taken whole as the payload, a ":" included.
        {QStringLiteral("12:ab"), QStringLiteral("Неверные данные каналов в ссылке")},
        {QStringLiteral("https://[::1/e/#%1").arg(payload), QStringLiteral("Неверные данные каналов в ссылке")},
        {QStringLiteral("//8="), QStringLiteral("Не удалось прочитать данные каналов")},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(parseError(text), error) << text.toStdString();
}

TEST(ChannelLinkTest, PayloadLengthLimit) {
    // A channel name long enough that the payload is exactly at the limit, then one over.
    auto linkOfLength = [](int length) {
        // Base64 turns 3 bytes into 4 characters, so the search starts just under three quarters
        // of the limit. For a limit of 16384 it starts at 12268 and ends at 12282: the tags and
        // lengths of the two nested fields add 6 bytes, and 12288 bytes give 16384 characters.
        for (int nameLength = length * 3 / 4 - 20; nameLength < length; ++nameLength) {
            durazodaze::ChannelSet set;
            set.add_settings()->set_name(std::string(size_t(nameLength), 'n'));
            const QString payload = payloadOf(set);
            if (payload.size() == length) return payload;
            if (payload.size() > length) {
                // Pad with spare bytes of an unknown field is not needed: trim the name by one.
            }
        }
        return QString();
    };
    QString atLimit = linkOfLength(ChannelLink::maxPayload);
    if (atLimit.isEmpty()) {
        // Names give payload lengths in steps of 4 or so; pad the last step with an unknown field.
        durazodaze::ChannelSet set;
        set.add_settings()->set_name(std::string(12280, 'n'));
        QByteArray bytes = writeToBuffer(set);
        // Each round adds a whole field of two bytes, so the message still parses however many are
        // added.
        while (bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).size() <
               ChannelLink::maxPayload)
            bytes.append(char(0x78)).append(char(0x01));  // field 15, varint 1
        atLimit = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    ASSERT_EQ(atLimit.size(), ChannelLink::maxPayload);
    EXPECT_NO_THROW(ChannelLink::parse(atLimit));
    // For a limit of 16384 this is 16385 characters, a length base64 cannot have, so the length
    // error shows that the size is checked before decoding. The same payload inside a link is
    // refused alike.
    EXPECT_EQ(parseError(atLimit + QLatin1Char('A')), QStringLiteral("Ссылка слишком длинная"));
    EXPECT_EQ(parseError(QStringLiteral("https://") + ChannelLink::host() + QStringLiteral("/e/#") + atLimit +
                         QLatin1Char('A')),
              QStringLiteral("Ссылка слишком длинная"));
}

TEST(ChannelLinkTest, LongestTextAndMostChannels) {
    // The longest frame around a payload of 16384 characters is read; one character more is not
    // read at all.
    durazodaze::ChannelSet one;
    one.add_settings()->set_name("A");
    QByteArray bytes = writeToBuffer(one);
    // The total must be 12288 bytes, which is exactly 16384 characters of base64. The message
    // takes 5 bytes and the tag with its length 3, so the padding is 12280.
    const int padding = 12288 - int(bytes.size()) - 3;  // field 15, two bytes of length, then its bytes
    // 0x7A is field 15 with wire type 2. A varint puts the low 7 bits first: 12280 gives 0xF8,
    // whose high bit says that more follows, then 0x5F. Two length bytes are right only for 128 to
    // 16383.
    bytes.append(char(0x7A)).append(char(0x80 | (padding & 0x7F))).append(char(padding >> 7));
    bytes.append(QByteArray(padding, 'p'));
    const QString payload = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    ASSERT_EQ(payload.size(), 16384);
    const QString longest =
        "<https://www." + ChannelLink::host() + "/e/?add=false#" + payload + QStringLiteral("?add=false>");
    EXPECT_EQ(ChannelLink::parse(longest).channelSet.settings_size(), 1);
    // Leading spaces are otherwise dropped, as AcceptedForms shows. Here one space is enough for a
    // refusal, so the length is checked on the text as given, before trimming.
    EXPECT_EQ(parseError(" " + longest), QStringLiteral("Ссылка слишком длинная"));
    EXPECT_EQ(parseError(QString(1 << 20, QLatin1Char('A'))), QStringLiteral("Ссылка слишком длинная"));

    // A link carries one channel a slot, 8 at most: more are refused before any entry is read.
    const auto entries = [](int count, bool named) {
        durazodaze::ChannelSet set;
        for (int i = 0; i < count; ++i) {
            durazodaze::ChannelSettings* settings = set.add_settings();
            // An unnamed entry is empty and takes 2 bytes, a tag and a zero length. So 6144 of
            // them make 12288 bytes or 16384 characters, a payload within the length limit that
            // only the channel count can refuse.
            if (named) settings->set_name(QStringLiteral("K%1").arg(i).toStdString());
        }
        return payloadOf(set);
    };
    struct Case {
        int entries;
        bool named;
        QString outcome;
    };
    for (const Case& c :
         {Case{1, true, "(read)"}, Case{8, true, "(read)"}, Case{9, true, "В ссылке больше 8 каналов"},
          Case{9, false, "В ссылке больше 8 каналов"}, Case{6144, false, "В ссылке больше 8 каналов"}}) {
        const QString payload = entries(c.entries, c.named);
        ASSERT_LE(payload.size(), ChannelLink::maxPayload) << c.entries;
        EXPECT_EQ(parseError("https://" + ChannelLink::host() + "/e/#" + payload), c.outcome) << c.entries;
    }
}

TEST(ChannelImportTest, ReplacePlan) {
    durazodaze::Config_LoRaConfig current = lora(durazodaze::Config_LoRaConfig_RegionCode_RU);
    current.set_tx_power(10);
    current.set_config_ok_to_mqtt(true);
    const durazodaze::ChannelSet set = setOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const ChannelImportPlan plan = ChannelImport::plan(set, activeSlots({{0, ""}, {1, "Old"}}), current, false);
    ASSERT_FALSE(plan.error) << plan.error->toStdString();
    EXPECT_EQ(plan.usedSlots, 3);
    ASSERT_EQ(plan.channels.size(), 8);
    // Replacing covers the whole table, so old channels do not survive in the slots the link
    // leaves over. With three channels, slot 0 is primary, 1 and 2 are secondary, and 3 to 7 are
    // sent as disabled, without settings.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(plan.channels[i].index(), i);
        const auto role = i == 0  ? durazodaze::Channel_Role_PRIMARY
                          : i < 3 ? durazodaze::Channel_Role_SECONDARY
                                  : durazodaze::Channel_Role_DISABLED;
        EXPECT_EQ(plan.channels[i].role(), role) << i;
        EXPECT_EQ(plan.channels[i].has_settings(), i < 3);
    }
    EXPECT_EQ(plan.channels[1].settings().name(), "B");
    EXPECT_TRUE(plan.channels[1].settings().has_module_settings());
    ASSERT_TRUE(plan.lora);
    EXPECT_EQ(plan.lora->region(), durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    EXPECT_EQ(plan.lora->tx_power(), 10);  // the node's own power and MQTT consent stay
    EXPECT_TRUE(plan.lora->config_ok_to_mqtt());
    // Without the node's LoRa section the link's values are taken.
    EXPECT_EQ(ChannelImport::plan(set, {}, std::nullopt, false).lora->tx_power(), 27);
}

TEST(ChannelImportTest, AddPlan) {
    const QList<MeshChannel> rows = activeSlots({{0, ""}, {1, "One"}, {3, "Three"}});
    const ChannelImportPlan two =
        ChannelImport::plan(setOf({QStringLiteral("X"), QStringLiteral("Y")}), rows, lora(), true);
    ASSERT_FALSE(two.error);
    // usedSlots counts the state after the import: three active slots and two added. The LoRa
    // section stays out of the plan although both the link and the node have one, and only the two
    // changed slots are listed.
    EXPECT_EQ(two.usedSlots, 5);
    EXPECT_FALSE(two.lora);
    ASSERT_EQ(two.channels.size(), 2);
    // Free slots are taken from the lowest up. Slots 1 and 3 are in use, so X goes to 2 and Y to
    // 4.
    EXPECT_EQ(two.channels[0].index(), 2);
    EXPECT_EQ(two.channels[1].index(), 4);
    EXPECT_EQ(two.channels[0].role(), durazodaze::Channel_Role_SECONDARY);
    EXPECT_TRUE(two.channels[0].settings().module_settings().has_position_precision());

    // Slots 2, 4, 5, 6 and 7 are free: five channels fit, six do not.
    auto names = [](int n) {
        QStringList list;
        for (int i = 0; i < n; ++i) list << QStringLiteral("N%1").arg(i);
        return list;
    };
    const ChannelImportPlan five = ChannelImport::plan(setOf(names(5)), rows, std::nullopt, true);
    EXPECT_FALSE(five.error);
    EXPECT_EQ(five.usedSlots, 8);
    const ChannelImportPlan six = ChannelImport::plan(setOf(names(6)), rows, std::nullopt, true);
    EXPECT_EQ(six.error, std::optional<QString>(QStringLiteral("Не хватает свободных слотов: нужно 6, свободно 5")));
    EXPECT_TRUE(six.channels.isEmpty());
    // A plan that does not fit is refused as a whole, yet usedSlots still tells the total it would
    // need, 3 + 6 = 9. The refusals of the next test give 0.
    EXPECT_EQ(six.usedSlots, 9);
    // Disabled slots count as free.
    QList<MeshChannel> withDisabled = rows;
    // The name equals the one imported below: a disabled row neither holds its slot nor causes a
    // name clash.
    withDisabled.append(MeshChannel{2, QStringLiteral("Off"), 0, {}, {}});
    EXPECT_EQ(ChannelImport::plan(setOf({QStringLiteral("Off")}), withDisabled, std::nullopt, true).channels[0].index(),
              2);
}

TEST(ChannelImportTest, Refusals) {
    const QList<MeshChannel> rows = activeSlots({{0, ""}, {1, "One"}});
    struct Case {
        const char* name;
        durazodaze::ChannelSet set;
        bool add;
        QString error;
    };
    durazodaze::ChannelSet nine = setOf({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    // Where a set breaks two rules, the row shows which one is reported: the first set has neither
    // channels nor LoRa settings, and the missing channels are named. A clash names the channel,
    // and an unnamed one is shown as «по умолчанию».
    const Case cases[] = {
        {"empty", durazodaze::ChannelSet(), false, QStringLiteral("В ссылке нет каналов")},
        {"empty add", setOf({}, false), true, QStringLiteral("В ссылке нет каналов")},
        {"same names", setOf({QStringLiteral("A"), QStringLiteral("A")}), true,
         QStringLiteral("Имена каналов в ссылке повторяются")},
        {"nine", nine, false, QStringLiteral("В ссылке больше 8 каналов")},
        {"no lora", setOf({QStringLiteral("A")}, false), false,
         QStringLiteral("В ссылке нет настроек LoRa — каналы можно только добавить")},
        {"clash", setOf({QStringLiteral("Z"), QStringLiteral("One")}), true,
         QStringLiteral("На ноде уже есть канал «One»")},
        {"default clash", setOf({QString()}), true, QStringLiteral("На ноде уже есть канал «по умолчанию»")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelImportPlan plan = ChannelImport::plan(c.set, rows, std::nullopt, c.add);
        EXPECT_EQ(plan.error, std::optional<QString>(c.error));
        EXPECT_TRUE(plan.channels.isEmpty());
        EXPECT_FALSE(plan.lora);
        EXPECT_EQ(plan.usedSlots, 0);
    }
}

// The rows come as slots 3, 0, 1, 2 and go out by index. Of the chosen 0, 2 and 3, slot 2 is
// disabled and is skipped without an error; slot 1 is active but not chosen.
TEST(ChannelImportTest, ShareTakesActiveChosenSlotsInOrder) {
    QList<MeshChannel> rows = activeSlots({{3, "Three"}, {0, ""}, {1, "One"}});
    rows.append(MeshChannel{2, QStringLiteral("Off"), 0, {}, {}});
    const durazodaze::ChannelSet set = ChannelImport::share(rows, {0, 2, 3}, lora());
    ASSERT_EQ(set.settings_size(), 2);
    EXPECT_EQ(set.settings(0).name(), "");
    EXPECT_EQ(set.settings(1).name(), "Three");
    EXPECT_TRUE(set.has_lora_config());
    EXPECT_FALSE(ChannelImport::share(rows, {1}, std::nullopt).has_lora_config());
}

class ChannelApplyTest : public NodeDbFixture {
protected:
    ScriptedRadio radio;
};

TEST_F(ChannelApplyTest, StoresSlotsAndLoraOnlyWhenTheNodeTookAll) {
    const ChannelImportPlan plan =
        ChannelImport::plan(setOf({QStringLiteral("A"), QStringLiteral("B")}), {}, std::nullopt, false);
    // Begin and slot 0 are acknowledged and slot 1 times out. That uses up the script, and later
    // sends get the default `result`, an acknowledgement, so the second apply needs no script.
    radio.script = {DeliveryResult(DeliveryStatus::acked), DeliveryResult(DeliveryStatus::acked),
                    DeliveryResult(DeliveryStatus::timeout)};
    QFuture<bool> done = ChannelImport::apply(radio.admin(), *db, plan);
    ASSERT_TRUE(finishes(done));
    // A missed acknowledgement gives false, not an exception. Nothing is stored then, not even
    // slot 0, which the node had acknowledged.
    EXPECT_FALSE(done.result());
    EXPECT_TRUE(awaitResult(db->channels().select()).isEmpty());
    EXPECT_FALSE(blob(QStringLiteral("config.lora")));

    radio.sent.clear();
    done = ChannelImport::apply(radio.admin(), *db, plan);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    ASSERT_EQ(sent.size(), 11);  // begin, 8 slots, LoRa, commit
    EXPECT_TRUE(sent[0].begin_edit_settings());
    EXPECT_EQ(sent[1].set_channel().index(), 0);
    EXPECT_TRUE(sent[9].set_config().has_lora());
    EXPECT_TRUE(sent[10].commit_edit_settings());
    EXPECT_EQ(awaitResult(db->channels().select()).size(), 8);
    const std::optional<ConfigBlob> stored = blob(QStringLiteral("config.lora"));
    ASSERT_TRUE(stored);
    // The stored bytes are a whole Config with the section inside it, not a bare LoRa section, and
    // they are found only under the full key.
    EXPECT_EQ(fromBuffer<durazodaze::Config>(stored->data).lora().region(),
              durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    EXPECT_FALSE(blob(QStringLiteral("lora")));

    // A refused plan may be passed to apply(): it gives false and sends nothing, so not even an
    // edit session is opened on the node.
    const ChannelImportPlan refused = ChannelImport::plan(durazodaze::ChannelSet(), {}, std::nullopt, false);
    radio.sent.clear();
    done = ChannelImport::apply(radio.admin(), *db, refused);
    ASSERT_TRUE(finishes(done));
    EXPECT_FALSE(done.result());
    EXPECT_TRUE(radio.sent.isEmpty());
}

}  // namespace
