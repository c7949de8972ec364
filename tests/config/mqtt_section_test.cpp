// The MQTT module section: the public server and its credentials, consent and read defaults.
#include "config/mqtt_section.h"
#include "config/choice_field_shape.h"
#include "config/settings_form.h"
#include "config_fixture.h"

namespace {

// The three values come from macros set for the build. QStringLiteral needs a string literal, so
// each macro has to expand to a quoted string.
const QString publicHost = QStringLiteral(TARVOLT_TEST_MQTT_PUBLIC_HOST);
const QString publicUser = QStringLiteral(TARVOLT_TEST_MQTT_PUBLIC_USER);
const QString publicPassword = QStringLiteral(TARVOLT_TEST_MQTT_PUBLIC_PASSWORD);

// Baseline of a server of the user's own. The interval 7200 and the precision 13 differ from the
// read defaults 3600 and 14 on purpose, so a fallback to a default cannot pass for a stored value.
durazodaze::ModuleConfig_MQTTConfig privateServer() {
    durazodaze::ModuleConfig_MQTTConfig mqtt;
    mqtt.set_enabled(true);
    mqtt.set_address("broker.example.net");
    mqtt.set_username("alice");
    mqtt.set_password("alice-secret");
    mqtt.set_root("msh/RU");
    mqtt.set_tls_enabled(true);
    mqtt.mutable_map_report_settings()->set_publish_interval_secs(7200);
    mqtt.mutable_map_report_settings()->set_position_precision(13);
    return received(mqtt);
}

TEST(MqttSectionTest, PublicServerIsRecognised) {
    // Upper case, a blank on either side and a port at once: the match has to ignore all three.
    const QString spaced = QStringLiteral(" ") + publicHost.toUpper() + QStringLiteral(":1883 ");
    EXPECT_TRUE(MqttSection::usesPublicServer(spaced));
    EXPECT_TRUE(MqttSection::usesPublicServer(publicHost));
    EXPECT_FALSE(MqttSection::usesPublicServer(QStringLiteral("broker.example.net")));
    // An address that merely ends in the public host is another server, so comparing the ending is
    // not enough.
    EXPECT_FALSE(MqttSection::usesPublicServer(QStringLiteral("x") + publicHost));
    EXPECT_FALSE(MqttSection::usesPublicServer(QString()));
}

TEST(MqttSectionTest, TlsByFirmware) {
    struct Case {
        const char* firmware;
        bool required;
    };
    // The limit lies between 2.7.3 and 2.7.4. 2.7.15.abc shows that the parts compare as numbers,
    // since as text "15" would sort before "4", and that a suffix is accepted. An empty version
    // counts as not requiring TLS.
    const Case cases[] = {{"2.7.3", false}, {"2.7.4", true}, {"2.7.15.abc", true}, {"2.8.0", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        const QString firmware = QString::fromLatin1(c.firmware);
        EXPECT_EQ(MqttSection::tlsRequired(firmware), c.required);
        durazodaze::ModuleConfig_MQTTConfig mqtt = privateServer();
        // Start from the opposite of the expected flag, so that apply has to change it: for 2.7.3
        // it begins as true and must end as false.
        mqtt.set_tls_enabled(!c.required);
        ValuesMap values = MqttSection::read(mqtt);
        // The address goes straight into the map, without a form and so without adjust. The map
        // still holds alice's credentials, and apply itself must put the public ones in their
        // place.
        values.insert(QStringLiteral("address"), publicHost);
        const FieldShapePtr tls = findShape(MqttSection::fields(firmware), QStringLiteral("tlsEnabled"));
        // On the public server the TLS switch is shown just when TLS is required, and it cannot be
        // edited in either case.
        EXPECT_EQ(tls->visible(values), c.required);
        EXPECT_FALSE(tls->enabled(values));
        const durazodaze::ModuleConfig_MQTTConfig applied = MqttSection::apply(mqtt, values, firmware);
        EXPECT_EQ(applied.tls_enabled(), c.required);
        EXPECT_EQ(QString::fromStdString(applied.username()), publicUser);
        EXPECT_EQ(QString::fromStdString(applied.password()), publicPassword);
    }
    // A private server: TLS as the user set it, editable.
    ValuesMap values = MqttSection::read(privateServer());
    // 2.8.0 would force TLS on the public server, so this version shows that the rule does not
    // reach a private one.
    const FieldShapePtr tls = findShape(MqttSection::fields(QStringLiteral("2.8.0")), QStringLiteral("tlsEnabled"));
    EXPECT_TRUE(tls->visible(values));
    EXPECT_TRUE(tls->enabled(values));
    values.insert(QStringLiteral("tlsEnabled"), false);
    EXPECT_FALSE(MqttSection::apply(privateServer(), values, QStringLiteral("2.8.0")).tls_enabled());
}

TEST(MqttSectionTest, ReadDefaults) {
    durazodaze::ModuleConfig_MQTTConfig mqtt;
    // Nothing is set in this message, so the three values below are the ones read fills in for
    // unset fields.
    ValuesMap values = MqttSection::read(mqtt);
    EXPECT_EQ(values.value(QStringLiteral("publishIntervalSecs")), FieldValue(3600));
    EXPECT_EQ(values.value(QStringLiteral("positionPrecision")), FieldValue(14));
    EXPECT_EQ(values.value(QStringLiteral("root")), FieldValue(QStringLiteral("msh")));
    // 5000 is an unusual interval but is kept as it is, while the precision 32 is replaced by 14.
    mqtt.mutable_map_report_settings()->set_publish_interval_secs(5000);
    mqtt.mutable_map_report_settings()->set_position_precision(32);
    values = MqttSection::read(mqtt);
    EXPECT_EQ(values.value(QStringLiteral("publishIntervalSecs")), FieldValue(5000));
    EXPECT_EQ(values.value(QStringLiteral("positionPrecision")), FieldValue(14));
    const FieldShapes shapes = MqttSection::fields(QStringLiteral("2.8.0"));
    const auto interval =
        std::dynamic_pointer_cast<const ChoiceFieldShape>(findShape(shapes, QStringLiteral("publishIntervalSecs")));
    // The choices depend on the current values: with 5000 stored, the list ends with an entry for
    // it, labelled in plain seconds, so the form can show what the radio has.
    EXPECT_EQ(interval->choices(values).last(), (ChoiceEntry{QStringLiteral("5000 секунд"), 5000}));
    mqtt.mutable_map_report_settings()->set_position_precision(19);
    const auto precision =
        std::dynamic_pointer_cast<const ChoiceFieldShape>(findShape(shapes, QStringLiteral("positionPrecision")));
    // 19 has no distance text and is labelled with the bare number. The message is read again here
    // because values still dates from before the change to 19.
    EXPECT_EQ(precision->labelOf(19, MqttSection::read(mqtt)), QStringLiteral("19"));

    // The empty root goes to the radio as "msh" with the next save.
    SettingsForm form(shapes, MqttSection::read(durazodaze::ModuleConfig_MQTTConfig()), &MqttSection::adjust);
    // The base message given to apply has an empty root, so the "msh" in the result can only come
    // from the form's values.
    form.set(QStringLiteral("enabled"), true);
    EXPECT_EQ(MqttSection::apply(durazodaze::ModuleConfig_MQTTConfig(), form.values(), QStringLiteral("2.8.0")).root(),
              "msh");
}

TEST(MqttSectionTest, PrecisionLabels) {
    // From 12 to 15 bits the label is a distance, which about halves with each further bit: 5.8
    // km, 2.9 km, 1.5 km, 730 m. The values tried above 15 show the number itself.
    const std::pair<int, const char*> table[] = {{12, "В пределах 5,8 км"},
                                                 {13, "В пределах 2,9 км"},
                                                 {14, "В пределах 1,5 км"},
                                                 {15, "В пределах 730 м"},
                                                 {16, "16"},
                                                 {19, "19"}};
    for (const auto& [bits, label] : table)
        EXPECT_EQ(MqttSection::precisionLabel(bits), QString::fromUtf8(label)) << bits;
}

// Two steps guard the map report fields: switching the report on reveals the consent, and giving
// the consent reveals the interval and the precision.
TEST(MqttSectionTest, MapReportNeedsConsent) {
    const FieldShapes shapes = MqttSection::fields(QStringLiteral("2.8.0"));
    SettingsForm form(shapes, MqttSection::read(privateServer()), &MqttSection::adjust);
    // Takes the form's values afresh on each call, so it follows every set. The key must belong to
    // a field, as the found shape is used without a check.
    const auto shown = [&](const char* key) {
        return findShape(shapes, QString::fromLatin1(key))->visible(form.values());
    };
    EXPECT_FALSE(shown("shouldReportLocation"));
    EXPECT_FALSE(shown("publishIntervalSecs"));
    form.set(QStringLiteral("mapReportingEnabled"), true);
    EXPECT_TRUE(shown("shouldReportLocation"));
    // The report is on but consent has not been given, so the precision stays hidden.
    EXPECT_FALSE(shown("positionPrecision"));
    form.set(QStringLiteral("shouldReportLocation"), true);
    EXPECT_TRUE(shown("publishIntervalSecs"));
    EXPECT_TRUE(shown("positionPrecision"));
    // Set while the field is visible, and hidden by the next line. The base message has 13, so the
    // 12 found after apply proves that the edit survived the hiding.
    form.set(QStringLiteral("positionPrecision"), 12);
    form.set(QStringLiteral("mapReportingEnabled"), false);
    EXPECT_FALSE(shown("positionPrecision"));
    // Hidden, still written.
    const auto applied = MqttSection::apply(privateServer(), form.values(), QStringLiteral("2.8.0"));
    EXPECT_EQ(applied.map_report_settings().position_precision(), 12u);
    EXPECT_TRUE(applied.map_report_settings().should_report_location());
    EXPECT_FALSE(applied.map_reporting_enabled());
}

// Follows the credentials through adjust as the address moves to the public server and back.
// Alice's values are overwritten on the way and do not return by themselves.
TEST(MqttSectionTest, ThePublicCredentialsStayAfterLeavingThePublicServer) {
    const FieldShapes shapes = MqttSection::fields(QStringLiteral("2.8.0"));
    SettingsForm form(shapes, MqttSection::read(privateServer()), &MqttSection::adjust);

    form.set(QStringLiteral("address"), publicHost + QStringLiteral(":1883"));
    // Checked in the form and not only after apply: changing the address has already replaced the
    // credentials here.
    EXPECT_EQ(form.value(QStringLiteral("username")), FieldValue(publicUser));
    EXPECT_EQ(form.value(QStringLiteral("password")), FieldValue(publicPassword));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("username"))->visible(form.values()));
    EXPECT_FALSE(findShape(shapes, QStringLiteral("password"))->visible(form.values()));
    // The module stays off from here on, which does not keep the credential fields from
    // reappearing below.
    form.set(QStringLiteral("enabled"), false);

    // Back on a server of the user's own: the fields reappear with the public credentials.
    form.set(QStringLiteral("address"), QStringLiteral("broker.example.net"));
    EXPECT_TRUE(findShape(shapes, QStringLiteral("username"))->visible(form.values()));
    EXPECT_TRUE(findShape(shapes, QStringLiteral("password"))->visible(form.values()));
    EXPECT_EQ(form.value(QStringLiteral("username")), FieldValue(publicUser));
    EXPECT_EQ(form.value(QStringLiteral("password")), FieldValue(publicPassword));
    // The base message carries alice's credentials, so the public ones in the result were taken
    // from the form.
    const auto applied = MqttSection::apply(privateServer(), form.values(), QStringLiteral("2.8.0"));
    EXPECT_EQ(QString::fromStdString(applied.username()), publicUser);
    EXPECT_EQ(QString::fromStdString(applied.password()), publicPassword);
    EXPECT_TRUE(applied.tls_enabled());  // a private server keeps the user's TLS choice

    // The user's own values typed then stay, and nothing but the form's keys is written.
    form.set(QStringLiteral("username"), QStringLiteral("alice"));
    form.set(QStringLiteral("password"), QStringLiteral("alice-secret"));
    // Address and credentials are back at their starting values, which leaves enabled as the one
    // difference. Comparing bytes also catches a change in a field that is not checked by name.
    durazodaze::ModuleConfig_MQTTConfig expected = privateServer();
    expected.set_enabled(false);
    EXPECT_EQ(bytesOf(MqttSection::apply(privateServer(), form.values(), QStringLiteral("2.8.0"))), bytesOf(expected));
    // Setting a value replaces the entry of its key, so the edits above must not have added
    // entries.
    EXPECT_EQ(form.values().size(), 13);
}

// Adds nothing to the base fixture; it gives the save test a suite name of its own.
class MqttSaveTest : public NodeDbFixture {};

TEST_F(MqttSaveTest, StoredAfterTheAcknowledgementWithExactlyOneMember) {
    ScriptedRadio radio;
    ValuesMap values = MqttSection::read(privateServer());
    values.insert(QStringLiteral("root"), QStringLiteral("msh/EU"));
    QFuture<bool> done = MqttSection::save(radio.admin(), *db, privateServer(), values, QStringLiteral("2.8.0"));
    // Must come before result(), which blocks until the future has a result and would hang the
    // test if the save never finished.
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    const auto blobRow = blob(QStringLiteral("module.mqtt"));
    ASSERT_TRUE(blobRow);
    // The blob holds the whole ModuleConfig with the MQTT section as its set member, not the bare
    // section.
    const auto stored = fromBuffer<durazodaze::ModuleConfig>(blobRow->data);
    EXPECT_EQ(stored.mqtt().root(), "msh/EU");
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    // Stops the test on a wrong count, because both entries are accessed by index below.
    ASSERT_EQ(sent.size(), 2);
    // The database keeps the same bytes that went to the radio. The second message then asks the
    // radio for the section again.
    EXPECT_EQ(bytesOf(sent[0].set_module_config()), blobRow->data);
    EXPECT_EQ(sent[1].get_module_config_request(), durazodaze::AdminMessage_ModuleConfigType_MQTT_CONFIG);
}

}  // namespace
