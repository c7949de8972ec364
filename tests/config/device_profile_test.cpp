// Device profiles: the file name, reading a file, export from the node database, the import
// plan (owner, sections, modules, texts, position, network, keys, channels) and writing it with
// the commit and the steps after it.
#include "config/device_profile.h"
#include "config/channel_link.h"
#include "config/config_format_error.h"
#include "config/save_error.h"
#include "config/security_key.h"
#include "config_fixture.h"
#include "core/async/future_outcome.h"
#include "core/proto/local_sections.h"
#include "core/proto/message_builders.h"
#include "core/proto/message_equality.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/nodes_table.h"

#include <QRandomGenerator>

namespace {

using namespace deviceprofile;
using Admin = durazodaze::AdminMessage;

// Turns the outcome of a parse into text so that it can be compared directly: the message of a
// ConfigFormatError, or "(read)" when the bytes were accepted. An exception of another type is not
// caught here and fails the calling test.
QString profileParseError(const QByteArray& bytes) {
    try {
        parseProfile(bytes);
    } catch (const ConfigFormatError& e) {
        return e.message();
    }
    return QStringLiteral("(read)");
}

// Sets only the region and the preset switch. The region is what the tests look at to tell which
// LoRa section ended up in a plan or a link.
durazodaze::Config_LoRaConfig loraIn(durazodaze::Config_LoRaConfig_RegionCode region) {
    durazodaze::Config_LoRaConfig lora;
    lora.set_region(region);
    lora.set_use_preset(true);
    return lora;
}

// The channels are named C0, C1 and so on and share one 16-byte key. The link carries region
// EU_868, so a profile section with RU can be told apart from it. With add set, the link asks to
// add channels instead of replacing them.
QString channelLinkOf(int count, bool add = false) {
    std::vector<durazodaze::ChannelSettings> settings;
    for (int i = 0; i < count; ++i)
        settings.push_back(makeChannelSettings(QStringLiteral("C%1").arg(i), QByteArray(16, 'k')));
    return ChannelLink::encode(makeChannelSet(settings, loraIn(durazodaze::Config_LoRaConfig_RegionCode_EU_868)), add);
}

// Keeps the order of the plan, so comparing the list checks which steps exist and also their
// sequence.
QStringList titles(const ProfilePlan& plan) {
    QStringList list;
    for (const ProfileItem& item : plan.items) list << item.title;
    return list;
}

// Plans against a node named "Now"/"NW". By default its security section is present but empty,
// which differs from std::nullopt, the state where the section has not been received. An empty
// module map leaves planProfile nothing to compare the profile's modules with.
ProfilePlan plan(const durazodaze::DeviceProfile& profile, const QString& firmware = QStringLiteral("2.8.0"),
                 const std::optional<durazodaze::Config_SecurityConfig>& security = durazodaze::Config_SecurityConfig(),
                 const QMap<QString, durazodaze::ModuleConfig>& modules = {}) {
    return planProfile(profile, modules, firmware,
                       makeUser({.longName = QStringLiteral("Now"), .shortName = QStringLiteral("NW")}), security);
}

TEST(DeviceProfileTest, FileName) {
    const QDate date(2026, 3, 7);
    // Letters, digits, underscore and hyphen stay, while the space and the exclamation mark are
    // dropped: "A b!c_-9" becomes "Abc_-9". The date is written as year, month and day with zero
    // padding, so 7 March 2026 gives 20260307.
    EXPECT_EQ(profileFileName(QStringLiteral("A b!c_-9"), date),
              QStringLiteral("Durazodaze_Abc_-9_20260307_nodeConfig.cfg"));
    // When no character survives the filter, "Node" stands in for the name, just as it does when
    // there is no name at all.
    EXPECT_EQ(profileFileName(QStringLiteral("@#$ %"), date),
              QStringLiteral("Durazodaze_Node_20260307_nodeConfig.cfg"));
    EXPECT_EQ(profileFileName(std::nullopt, date), QStringLiteral("Durazodaze_Node_20260307_nodeConfig.cfg"));
    // Letters and digits are not limited to ASCII: Cyrillic and the Arabic-Indic digit three are
    // kept, and only the slash goes.
    EXPECT_EQ(profileFileName(QStringLiteral("Ёжик/٣"), date),
              QStringLiteral("Durazodaze_Ёжик٣_20260307_nodeConfig.cfg"));
    // Dots and slashes are removed, so a node name cannot lead the file into another directory.
    EXPECT_EQ(profileFileName(QStringLiteral("../x"), date), QStringLiteral("Durazodaze_x_20260307_nodeConfig.cfg"));
    // Numbers that are no digits (superscripts, fractions, Roman numerals) go; a letter outside the
    // basic plane stays whole.
    EXPECT_EQ(profileFileName(QStringLiteral("N²½Ⅻ"), date), QStringLiteral("Durazodaze_N_20260307_nodeConfig.cfg"));
    // Both symbols take two UTF-16 units in a QString. The first is a mathematical letter and is
    // kept with both halves; the emoji is no letter and is dropped. Filtering unit by unit could
    // not tell them apart.
    EXPECT_EQ(profileFileName(QStringLiteral("\U0001D400\U0001F600b"), date),
              QStringLiteral("Durazodaze_\U0001D400b_20260307_nodeConfig.cfg"));
}

TEST(DeviceProfileTest, ReadingAFile) {
    EXPECT_EQ(profileParseError(QByteArray()), QStringLiteral("Файл пустой"));
    // The limit by its value: 256 KiB.
    EXPECT_EQ(profileParseError(QByteArray(262145, '\0')), QStringLiteral("Файл слишком большой для конфигурации"));
    QByteArray random(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char& c : random) c = char(generator.bounded(256));
    // The low three bits of a tag hold the wire type. In 0xFF they are 7, which protobuf does not
    // define, so parsing must fail on the first field whatever the generator produced after it.
    random[0] = char(0xFF);  // never a valid start of a field
    EXPECT_EQ(profileParseError(random), QStringLiteral("Это не файл конфигурации Durazodaze"));

    // A file of exactly the limit is read: a long ringtone fills it.
    durazodaze::DeviceProfile profile;
    profile.set_long_name("Big");
    // A varint holds 7 bits per byte: two bytes reach 16383 and three reach 2097151, so a ringtone
    // of about 262000 characters needs a three-byte length. The buffer size measured here covers
    // the long name already set.
    const qsizetype overhead = writeToBuffer(profile).size() + 1 + 3;  // tag and a three-byte length
    profile.set_ringtone(std::string(size_t(262144 - overhead), 'r'));
    const QByteArray exact = writeToBuffer(profile);
    // Stops the test if the overhead was counted wrongly, because a shorter file would no longer
    // say anything about the limit itself.
    ASSERT_EQ(exact.size(), 262144);
    EXPECT_TRUE(sameMessage(parseProfile(exact), profile));
}

TEST(DeviceProfileTest, BuildLeavesOutWhatIsNotExported) {
    ProfileSource source;
    source.longName = QStringLiteral("Long");
    source.shortName = QStringLiteral("LG");
    durazodaze::Config position;
    // The position section is present but its fixed option is off, which is what later keeps the
    // coordinates in source.position out of the profile.
    position.mutable_position()->set_fixed_position(false);
    source.configs.insert(QStringLiteral("position"), position);
    durazodaze::Config device;
    device.mutable_device()->set_role(durazodaze::Config_DeviceConfig_Role_ROUTER);
    source.configs.insert(QStringLiteral("device"), device);
    // The map key and the filled member must belong together, so each name sets its own member.
    // The beacon has no field set: calling mutable_mesh_beacon() is enough to make the section
    // present.
    for (const char* name : {"mqtt", "remoteHardware", "meshBeacon"}) {
        durazodaze::ModuleConfig module;
        if (QLatin1String(name) == QLatin1String("mqtt")) module.mutable_mqtt()->set_enabled(true);
        if (QLatin1String(name) == QLatin1String("remoteHardware")) module.mutable_remote_hardware()->set_enabled(true);
        if (QLatin1String(name) == QLatin1String("meshBeacon")) module.mutable_mesh_beacon();
        source.modules.insert(QString::fromLatin1(name), module);
    }
    source.position = makePosition({.latitudeI = 10, .longitudeI = 20, .altitude = 5});
    durazodaze::DeviceProfile profile = buildProfile(source);
    EXPECT_EQ(profile.long_name(), "Long");
    // The unmessagable flag is written even though the source never set it, whereas the licensed
    // flag stays absent. Presence is checked here, not the value.
    EXPECT_TRUE(profile.has_is_unmessagable());
    EXPECT_FALSE(profile.has_is_licensed());
    // The source holds no channel link and no ringtone, and both stay absent instead of being
    // written as empty strings.
    EXPECT_FALSE(profile.has_channel_url());
    EXPECT_FALSE(profile.has_fixed_position());  // the position option is off
    EXPECT_FALSE(profile.has_ringtone());
    EXPECT_EQ(profile.config().device().role(), durazodaze::Config_DeviceConfig_Role_ROUTER);
    EXPECT_TRUE(profile.module_config().mqtt().enabled());
    EXPECT_FALSE(profile.module_config().has_remote_hardware());
    EXPECT_FALSE(profile.module_config().has_mesh_beacon());
    EXPECT_FALSE(profile.config().has_version());

    // The private key stays out of the file; the rest of the security section goes in.
    durazodaze::Config security;
    security.mutable_security()->set_private_key(std::string(32, 's'));
    security.mutable_security()->set_public_key(std::string(32, 'p'));
    security.mutable_security()->add_admin_key(std::string(32, 'a'));
    source.configs.insert(QStringLiteral("security"), security);
    // The security section is still exported without its private key; the admin key beside it
    // survives, as the next check shows.
    EXPECT_FALSE(buildProfile(source).config().security().has_private_key());
    EXPECT_EQ(buildProfile(source).config().security().admin_key_size(), 1);
    // Searches the whole serialized file and not just the field, so the key would also be found if
    // it had been copied anywhere else in the profile.
    EXPECT_FALSE(writeToBuffer(buildProfile(source)).contains(QByteArray(32, 's')));

    // Edits the stored section in place. With the option on, the same coordinates that were left
    // out before now appear in the profile.
    source.configs[QStringLiteral("position")].mutable_position()->set_fixed_position(true);
    source.ringtone = QStringLiteral("d=4:c");
    profile = buildProfile(source);
    ASSERT_TRUE(profile.has_fixed_position());
    EXPECT_EQ(profile.fixed_position().latitude_i(), 10);
    EXPECT_EQ(profile.fixed_position().altitude(), 5);
    // The exported position carries the coordinates and altitude but no time.
    EXPECT_FALSE(profile.fixed_position().has_time());
    EXPECT_EQ(profile.ringtone(), "d=4:c");
}

TEST(DeviceProfileTest, PlanOwnerDeviceAndModules) {
    durazodaze::DeviceProfile onlyFlag;
    // The unmessagable flag alone is no reason for an owner step. It travels along only when a
    // step for the owner is planned, as the second profile shows.
    onlyFlag.set_is_unmessagable(true);
    EXPECT_TRUE(plan(onlyFlag).items.isEmpty());

    durazodaze::DeviceProfile profile;
    profile.set_long_name("Profile name");
    profile.set_short_name("");
    profile.set_is_unmessagable(true);
    // Power is filled before device, yet the plan lists device first, so the order comes from the
    // planner. The Bluetooth section yields neither a step nor a skipped entry.
    durazodaze::LocalConfig& config = *profile.mutable_config();
    config.mutable_power()->set_is_power_saving(true);
    config.mutable_device()->set_role(durazodaze::Config_DeviceConfig_Role_CLIENT_MUTE);
    config.mutable_bluetooth()->set_enabled(true);
    durazodaze::LocalModuleConfig& modules = *profile.mutable_module_config();
    modules.mutable_tak()->set_team(durazodaze::Red);
    modules.mutable_statusmessage()->set_node_status("busy");
    modules.mutable_telemetry()->set_device_update_interval(900);
    modules.mutable_mqtt()->set_enabled(true);
    modules.mutable_serial()->set_enabled(true);
    modules.mutable_remote_hardware()->set_enabled(true);

    // Equals the serial section of the profile. A module that the node already holds with the same
    // content gets no step, which is why the serial port is missing from the titles below.
    durazodaze::ModuleConfig sameSerial;
    sameSerial.mutable_serial()->set_enabled(true);
    // 2.7.19 is one patch below the 2.7.20 that the status module needs, so this is the nearest
    // version at which it must be skipped.
    const ProfilePlan p = plan(profile, QStringLiteral("2.7.19"), durazodaze::Config_SecurityConfig(),
                               {{QStringLiteral("serial"), sameSerial}});
    EXPECT_EQ(titles(p),
              (QStringList{QStringLiteral("Владелец: Profile name"), QStringLiteral("Устройство"),
                           QStringLiteral("Питание"), QStringLiteral("MQTT"), QStringLiteral("Телеметрия")}));
    const durazodaze::User owner = p.items[0].messages[0].set_owner();
    EXPECT_EQ(owner.short_name(), "NW");  // an empty name in the profile keeps the node's
    EXPECT_TRUE(owner.is_unmessagable());
    // MQTT must wait until after the commit, while telemetry is written inside the edit
    // transaction. The import relies on this flag to split the steps into two groups.
    EXPECT_TRUE(p.items[3].afterCommit);
    EXPECT_FALSE(p.items[4].afterCommit);
    EXPECT_EQ(p.skipped, (QStringList{QStringLiteral("Статус — нужна прошивка 2.7.20+"),
                                      QStringLiteral("TAK — не поддерживается прошивкой")}));

    // With an empty firmware text the status module is planned; TAK never is.
    const ProfilePlan unknownFirmware = plan(profile, QString());
    EXPECT_TRUE(titles(unknownFirmware).contains(QStringLiteral("Статус")));
    EXPECT_EQ(unknownFirmware.skipped, QStringList{QStringLiteral("TAK — не поддерживается прошивкой")});
    // This plan was made without the node's modules, so the serial section has nothing equal to be
    // compared with and is planned again.
    EXPECT_TRUE(titles(unknownFirmware).contains(QStringLiteral("Серийный порт")));

    durazodaze::DeviceProfile traffic;
    traffic.mutable_module_config()->mutable_traffic_management()->set_rate_limit_window_secs(60);
    // Skipped modules are reported with the reason in the text, so the user sees why a part of the
    // file was not applied. At 2.8.0 the same profile skips nothing.
    EXPECT_EQ(plan(traffic, QStringLiteral("2.7.15")).skipped,
              QStringList{QStringLiteral("Управление движением — нужна прошивка 2.8+")});
    EXPECT_TRUE(plan(traffic, QStringLiteral("2.8.0")).skipped.isEmpty());
}

TEST(DeviceProfileTest, EveryModuleStepHasItsTitle) {
    // A profile with every module: each planned step under its own title, in the profile's order;
    // the remote hardware and the mesh beacon are left out, TAK is skipped.
    durazodaze::DeviceProfile profile;
    durazodaze::LocalModuleConfig& modules = *profile.mutable_module_config();
    modules.mutable_mqtt()->set_enabled(true);
    modules.mutable_serial()->set_enabled(true);
    modules.mutable_external_notification()->set_enabled(true);
    modules.mutable_store_forward()->set_enabled(true);
    modules.mutable_range_test()->set_enabled(true);
    modules.mutable_telemetry()->set_device_update_interval(900);
    modules.mutable_canned_message()->set_enabled(true);
    modules.mutable_audio()->set_codec2_enabled(true);
    modules.mutable_remote_hardware()->set_enabled(true);
    modules.mutable_neighbor_info()->set_enabled(true);
    modules.mutable_ambient_lighting()->set_led_state(true);
    modules.mutable_detection_sensor()->set_enabled(true);
    modules.mutable_paxcounter()->set_enabled(true);
    modules.mutable_statusmessage()->set_node_status("busy");
    modules.mutable_traffic_management()->set_rate_limit_window_secs(60);
    modules.mutable_tak()->set_team(durazodaze::Red);
    // Present without any field set. Neither this section nor the remote hardware appears among
    // the skipped entries: they are dropped silently, unlike TAK.
    modules.mutable_mesh_beacon();
    // 2.8.0 is high enough for both the status and the traffic module, so of 17 sections 14 become
    // steps, one is skipped with a reason and two are dropped.
    const ProfilePlan p = plan(profile, QStringLiteral("2.8.0"));
    EXPECT_EQ(titles(p), (QStringList{"MQTT", "Серийный порт", "Внешние уведомления", "Хранение и пересылка",
                                      "Проверка дальности", "Телеметрия", "Сохраненные сообщения", "Звук",
                                      "Информация о соседях", "Окружающее освещение", "Датчик обнаружения",
                                      "Счетчик прохожих", "Статус", "Управление движением"}));
    EXPECT_EQ(p.skipped, QStringList{"TAK — не поддерживается прошивкой"});
}

TEST(DeviceProfileTest, PlanTextsPositionNetworkAndChannels) {
    durazodaze::DeviceProfile profile;
    profile.set_ringtone("d=4:c");
    // Set, but empty. No step for canned messages follows from it, so importing such a profile
    // does not erase the texts on the node.
    profile.set_canned_messages("");
    *profile.mutable_fixed_position() = makePosition({.latitudeI = 0, .longitudeI = 37});
    profile.mutable_config()->mutable_network()->set_wifi_ssid("Home");
    profile.set_channel_url(channelLinkOf(3).toStdString());
    ProfilePlan p = plan(profile);
    // Latitude 0 with longitude 37 still counts as a position: a zero in one coordinate does not
    // mean that it is missing. The network step takes its title from the SSID.
    EXPECT_EQ(titles(p), (QStringList{QStringLiteral("Рингтон"), QStringLiteral("Фиксированная позиция"),
                                      QStringLiteral("Wi-Fi: Home"), QStringLiteral("Каналы (3) и LoRa")}));
    const ProfileItem& channels = p.items.last();
    // Eight channel messages and one for LoRa. All slots 0 to 7 are written although the link
    // holds three channels, and the LoRa section comes last.
    ASSERT_EQ(channels.messages.size(), 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(channels.messages[i].set_channel().index(), i);
    EXPECT_EQ(channels.messages[8].set_config().lora().region(), durazodaze::Config_LoRaConfig_RegionCode_EU_868);

    // The profile's own LoRa section wins over the link's.
    profile.mutable_config()->mutable_lora()->CopyFrom(loraIn(durazodaze::Config_LoRaConfig_RegionCode_RU));
    p = plan(profile);
    EXPECT_EQ(p.items.last().messages[8].set_config().lora().region(), durazodaze::Config_LoRaConfig_RegionCode_RU);

    // An add link brings no channels: only the LoRa section.
    profile.set_channel_url(channelLinkOf(2, true).toStdString());
    p = plan(profile);
    EXPECT_EQ(p.items.last().title, QStringLiteral("LoRa: RU"));
    EXPECT_EQ(p.items.last().messages.size(), 1);
    // A link that cannot be read does not make planning fail. It brings no channels, and the
    // profile's own LoRa section is still planned.
    profile.set_channel_url("not a link at all");
    EXPECT_EQ(plan(profile).items.last().title, QStringLiteral("LoRa: RU"));
    // Both sources of the channel step are removed, which makes the network step the last one.
    // Without an SSID it falls back to a general title.
    profile.clear_channel_url();
    profile.mutable_config()->clear_lora();
    profile.mutable_config()->mutable_network()->clear_wifi_ssid();
    EXPECT_EQ(titles(plan(profile)).last(), QStringLiteral("Wi-Fi / Ethernet"));

    ProfilePlan sections = plan(profile);
    // The ringtone gives the personalization section. The network section counts although its SSID
    // was cleared, because the section itself is still present in the profile.
    EXPECT_EQ(sections.sections(), (QSet<ProfileSection>{ProfileSection::personalization, ProfileSection::fixedPosition,
                                                         ProfileSection::network}));
    EXPECT_EQ(sections.selected({ProfileSection::network}).size(), 1);
}

TEST(DeviceProfileTest, KeysOfTheNodeAreKept) {
    const QByteArray nodePrivate =
        QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    // Derived from the private key, so the node starts with a matching pair and a later mismatch
    // can only come from the planner.
    const QByteArray nodePublic = *SecurityKey::publicKeyOf(nodePrivate);
    durazodaze::Config_SecurityConfig node;
    node.set_private_key(nodePrivate.toStdString());
    node.set_public_key(nodePublic.toStdString());
    node.add_admin_key(std::string(32, 'a'));

    durazodaze::DeviceProfile profile;
    durazodaze::Config_SecurityConfig& security = *profile.mutable_config()->mutable_security();
    security.set_serial_enabled(true);
    // An empty entry, which must not count as an admin key. If it did, it would replace the node's
    // real key and lock its administrator out.
    security.add_admin_key("");

    // No keys in the profile: the node's pair and admin keys stay.
    ProfilePlan p = plan(profile, QStringLiteral("2.8.0"), node);
    ASSERT_EQ(p.items.size(), 1);
    // The title tells the user that the keys remain. It changes below as soon as the profile
    // brings a private key of its own.
    EXPECT_EQ(p.items[0].title, QStringLiteral("Админ-доступ и флаги (ключи ноды сохранятся)"));
    durazodaze::Config_SecurityConfig sent = p.items[0].messages[0].set_config().security();
    EXPECT_EQ(sent.private_key(), node.private_key());
    EXPECT_EQ(sent.public_key(), node.public_key());
    EXPECT_EQ(sent.admin_key_size(), 1);
    EXPECT_EQ(sent.admin_key(0), std::string(32, 'a'));
    // The flags do come from the profile: only the keys are filled in from the node.
    EXPECT_TRUE(sent.serial_enabled());

    // A public key alone never replaces the node's pair.
    security.set_public_key(std::string(32, 'p'));
    // Taking over a public key without its private half would leave the node with a pair that does
    // not match, so both halves stay the node's.
    sent = plan(profile, QStringLiteral("2.8.0"), node).items[0].messages[0].set_config().security();
    EXPECT_EQ(sent.private_key(), node.private_key());
    EXPECT_EQ(sent.public_key(), node.public_key());

    // A private key comes with its own public key; admin keys and the managed flag are listed.
    const QByteArray newPrivate = SecurityKey::generatePrivate();
    // The profile still holds the unrelated public key of 32 "p" bytes from above. The plan must
    // ignore it and send the one derived from this private key.
    security.set_private_key(newPrivate.toStdString());
    security.set_is_managed(true);
    security.clear_admin_key();
    security.add_admin_key(std::string(32, 'b'));
    p = plan(profile, QStringLiteral("2.8.0"), node);
    EXPECT_EQ(p.items[0].title, QStringLiteral("Ключи ноды и админ-доступ"));
    sent = p.items[0].messages[0].set_config().security();
    EXPECT_EQ(QByteArray::fromStdString(sent.private_key()), newPrivate);
    EXPECT_EQ(QByteArray::fromStdString(sent.public_key()), *SecurityKey::publicKeyOf(newPrivate));
    EXPECT_EQ(sent.admin_key(0), std::string(32, 'b'));
    // These lines are what the user gets to check before the import: each admin key in its encoded
    // form, numbered from 1, and the managed flag.
    EXPECT_EQ(p.items[0].review,
              (QStringList{QStringLiteral("Ключ администратора 1: ") + SecurityKey::encode(QByteArray(32, 'b')),
                           QStringLiteral("Управляемое устройство: да")}));

    // Without the node's section nothing about the keys is planned.
    p = plan(profile, QStringLiteral("2.8.0"), std::nullopt);
    EXPECT_TRUE(p.items.isEmpty());
    EXPECT_EQ(p.skipped, QStringList{QStringLiteral("Безопасность — настройки безопасности ноды ещё не получены")});
}

// Answers admin messages from a script and records them; pauses are recorded, not waited.
struct ScriptedImport {
    QList<Admin> sent;
    QList<std::optional<bool>> script;  // none: the send fails
    QList<std::chrono::milliseconds> pauses;
    QStringList progress;

    // The callbacks capture this object, so it must live until the returned future is finished.
    // They answer with futures that are already complete, so no real time is spent on sending or
    // pausing.
    QFuture<ProfileResult> run(const QList<ProfileItem>& items) {
        return applyProfile(
            items,
            [this](int done, int count, const QString& title) {
                progress << QStringLiteral("%1/%2 %3").arg(done).arg(count).arg(title);
            },
            [this](const Admin& message) -> QFuture<bool> {
                sent << message;
                // Once the script is used up, messages are acknowledged. A case therefore lists
                // answers only up to the first one that matters.
                std::optional<bool> next = true;
                if (!script.isEmpty()) next = script.takeFirst();
                // No value means that the link was lost and the future carries an exception. False
                // means that the message was sent but not acknowledged. The import treats the two
                // differently.
                if (!next) return failedFuture<bool>(std::make_exception_ptr(SaveError::linkLost()));
                return readyFuture(*next);
            },
            [this](std::chrono::milliseconds d) {
                pauses << d;
                return readyFuture();
            });
    }
};

// Five steps, two of them late and placed between the normal ones, so a run shows that the steps
// are regrouped and not simply sent in list order.
QList<ProfileItem> importItems() {
    auto item = [](const char* title, int messages, bool late = false) {
        ProfileItem i;
        i.section = ProfileSection::modules;
        i.title = QString::fromUtf8(title);
        // The number of seconds serves only as a recognisable payload: it is the index of the
        // message within its step.
        for (int m = 0; m < messages; ++m) i.messages << makeAdminMessage({.rebootSeconds = m});
        i.afterCommit = late;
        return i;
    };
    return {item("MQTT", 1, true), item("Устройство", 1), item("Дисплей", 2), item("Серийный порт", 1, true),
            item("Питание", 1)};
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. QFuture::result()
// waits for an unfinished future and throws if the future failed.
ProfileResult result(QFuture<ProfileResult> future) {
    EXPECT_TRUE(finishes(future));
    return future.result();
}

TEST(ProfileImportTest, WritesNormalStepsCommitThenLateSteps) {
    ScriptedImport radio;
    const ProfileResult r = result(radio.run(importItems()));
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.committed);
    // The positions are 0 and 1 for the begin messages, 2 for the device, 3 and 4 for the display,
    // 5 for power, 6 for the commit, 7 for MQTT and 8 for the serial port.
    ASSERT_EQ(radio.sent.size(), 9);  // begin twice, 4 normal messages, commit, 2 late
    EXPECT_TRUE(radio.sent[0].begin_edit_settings());
    EXPECT_TRUE(radio.sent[1].begin_edit_settings());
    EXPECT_TRUE(radio.sent[6].commit_edit_settings());
    EXPECT_EQ(radio.sent[7].reboot_seconds(), 0);  // MQTT after the commit
    // Eight pauses for nine messages: two for the begins, four for the normal messages and two for
    // the late ones. The commit adds none.
    EXPECT_EQ(radio.pauses.size(), 2 + 4 + 2);
    for (const auto& d : radio.pauses) EXPECT_EQ(d.count(), 150);
    // The total counts the five steps and not the commit, so saving and the following MQTT step
    // both show 3/5. A last call with an empty title reports completion.
    EXPECT_EQ(radio.progress, (QStringList{"0/5 Устройство", "1/5 Дисплей", "2/5 Питание", "3/5 Сохранение на ноде",
                                           "3/5 MQTT", "4/5 Серийный порт", "5/5 "}));
}

TEST(ProfileImportTest, WhereAnImportStops) {
    struct Case {
        const char* name;
        QList<std::optional<bool>> script;
        std::optional<QString> failedStep;
        bool committed;
        // Late steps whose outcome is unknown because the link went away after the commit. They
        // are kept apart from a failed step.
        QStringList unconfirmed;
        bool error;
    };
    const std::optional<bool> ok = true, no = false, fails = std::nullopt;
    // Each script follows the order of sending: two begins, device, two for the display, power,
    // commit, MQTT, serial port. A lost link after the commit is expected, since the node may
    // restart: no step is marked as failed, and MQTT and the serial port are unconfirmed. A plain
    // refusal there still names the failed step.
    const Case cases[] = {
        {"begin fails", {fails}, QStringLiteral("Начало редактирования"), false, {}, true},
        {"begin not acknowledged is ignored", {no, no}, std::nullopt, true, {}, false},
        // Begin twice, then the first two normal steps (three messages); the third is refused.
        {"third normal step not acknowledged", {ok, ok, ok, ok, ok, no}, QStringLiteral("Питание"), false, {}, false},
        {"normal step fails", {ok, ok, fails}, QStringLiteral("Устройство"), false, {}, true},
        {"commit not taken", {ok, ok, ok, ok, ok, ok, no}, QStringLiteral("Сохранение на ноде"), false, {}, false},
        {"commit fails", {ok, ok, ok, ok, ok, ok, fails}, QStringLiteral("Сохранение на ноде"), false, {}, true},
        {"node restarts during MQTT",
         {ok, ok, ok, ok, ok, ok, ok, fails},
         std::nullopt,
         true,
         {QStringLiteral("MQTT"), QStringLiteral("Серийный порт")},
         true},
        {"serial not acknowledged",
         {ok, ok, ok, ok, ok, ok, ok, ok, no},
         QStringLiteral("Серийный порт"),
         true,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedImport radio;
        radio.script = c.script;
        const ProfileResult r = result(radio.run(importItems()));
        EXPECT_EQ(r.failedStep, c.failedStep);
        EXPECT_EQ(r.committed, c.committed);
        EXPECT_EQ(r.unconfirmed, c.unconfirmed);
        EXPECT_EQ(bool(r.error), c.error);
        // Success needs both no failed step and nothing unconfirmed, so an import that was
        // committed can still be not ok.
        EXPECT_EQ(r.ok(), !c.failedStep && c.unconfirmed.isEmpty());
        // Without a successful commit, a commit message may have been sent only if the commit
        // itself was the step that failed.
        if (!c.committed) {
            for (const Admin& m : radio.sent) {
                if (m.has_commit_edit_settings()) {
                    EXPECT_EQ(c.failedStep, std::optional<QString>(QStringLiteral("Сохранение на ноде")));
                }
            }
        }
    }
    // The third normal step's refusal: the commit is never sent.
    ScriptedImport radio;
    radio.script = {ok, ok, ok, ok, ok, no};
    result(radio.run(importItems()));
    for (const Admin& m : radio.sent) EXPECT_FALSE(m.has_commit_edit_settings());
}

class ProfileExportTest : public NodeDbFixture {};

TEST_F(ProfileExportTest, CollectsWhatTheNodeDatabaseHolds) {
    const quint32 own = 0x1234;
    NodesCompanion row;
    row.num = own;
    row.longName = QStringLiteral("Мой узел");
    row.shortName = QStringLiteral("MY");
    row.isUnmessagable = true;
    // Stored in degrees and exported as integers in units of 1e-7 degree: 55.7512345 becomes
    // 557512345 and 37.61875 becomes 376187500.
    row.latitude = 55.7512345;
    row.longitude = 37.61875;
    awaitResult(db->nodes().insert(row));
    durazodaze::Config position;
    position.mutable_position()->set_fixed_position(true);
    durazodaze::Config lora;
    *lora.mutable_lora() = loraIn(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    durazodaze::ModuleConfig telemetry;
    telemetry.mutable_telemetry()->set_device_update_interval(900);
    const QDateTime now = QDateTime::currentDateTime();
    // The part of the key before the dot decides whether the blob goes to configs or modules, and
    // the part after it becomes the key in that map.
    awaitResult(
        db->configBlobs().upsert(ConfigBlobsCompanion::insert("config.position", writeToBuffer(position), now)));
    awaitResult(db->configBlobs().upsert(ConfigBlobsCompanion::insert("config.lora", writeToBuffer(lora), now)));
    awaitResult(
        db->configBlobs().upsert(ConfigBlobsCompanion::insert("module.telemetry", writeToBuffer(telemetry), now)));
    // The byte 0xFF never occurs in valid UTF-8, so a damaged ringtone must be read with a
    // replacement character instead of failing the export.
    awaitResult(db->configBlobs().upsert(ConfigBlobsCompanion::insert("ringtone", QByteArray("d=4:\xff"), now)));
    // A blob under an unrelated key must not disturb the export; it appears in neither of the two
    // key lists.
    awaitResult(db->configBlobs().upsert(ConfigBlobsCompanion::insert("other", QByteArray("x"), now)));
    awaitResult(db->upsertChannel(
        makeChannel(0, durazodaze::Channel_Role_PRIMARY, makeChannelSettings("", QByteArray(1, '\x01')))));
    awaitResult(db->upsertChannel(
        makeChannel(2, durazodaze::Channel_Role_SECONDARY, makeChannelSettings("Team", QByteArray(16, 't')))));
    // A disabled slot between the two used ones. The link leaves it out, so "Team" from slot 2
    // becomes the second entry of the link.
    awaitResult(db->upsertChannel(makeChannel(1, durazodaze::Channel_Role_DISABLED)));

    QFuture<ProfileSource> loaded = loadProfileSource(*db, own);
    ASSERT_TRUE(finishes(loaded));
    const ProfileSource source = loaded.result();
    EXPECT_EQ(source.longName, std::optional<QString>(QStringLiteral("Мой узел")));
    EXPECT_TRUE(source.isUnmessagable);
    // The keys come out sorted, with lora first although position was stored first.
    EXPECT_EQ(source.configs.keys(), (QStringList{QStringLiteral("lora"), QStringLiteral("position")}));
    EXPECT_EQ(source.modules.keys(), QStringList{QStringLiteral("telemetry")});
    EXPECT_TRUE(source.ringtone.contains(QChar(0xFFFD)));
    ASSERT_TRUE(source.position);
    EXPECT_EQ(source.position->latitude_i(), 557512345);
    EXPECT_EQ(source.position->longitude_i(), 376187500);
    ASSERT_TRUE(source.channelUrl);
    const ChannelLink link = ChannelLink::parse(*source.channelUrl);
    // The exported link replaces channels instead of adding them. An add link would bring no
    // channels when the profile is imported.
    EXPECT_FALSE(link.add);
    ASSERT_EQ(link.channelSet.settings_size(), 2);
    EXPECT_EQ(link.channelSet.settings(1).name(), "Team");
    EXPECT_EQ(link.channelSet.lora_config().region(), durazodaze::Config_LoRaConfig_RegionCode_EU_868);

    const durazodaze::DeviceProfile profile = buildProfile(source);
    EXPECT_EQ(profile.fixed_position().latitude_i(), 557512345);
    EXPECT_EQ(profile.config().lora().region(), durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    // The written file reads back as an equal message, so export and import agree on the format.
    EXPECT_TRUE(sameMessage(parseProfile(writeToBuffer(profile)), profile));

    // Without a stored LoRa section no channel link is written.
    awaitResult(db->configBlobs().remove(SqlExpr(QStringLiteral("key = ?"), {QStringLiteral("config.lora")})));
    // The link is built from the channels together with the LoRa section. The channels are still
    // stored, so the missing section alone is what suppresses it.
    loaded = loadProfileSource(*db, own);
    ASSERT_TRUE(finishes(loaded));
    EXPECT_FALSE(loaded.result().channelUrl);
    EXPECT_FALSE(buildProfile(loaded.result()).has_channel_url());
}

}  // namespace
