/*
 * Checks the hardware catalogue against a second, hand-written copy of it. One test walks the
 * table and the catalogue side by side, comparing the map entries first and then what the lookup
 * functions answer for the same model. Another gathers the picture paths the catalogue names and
 * parses those files out of the Qt resources. The others pin the support level texts and the names
 * given to numbers without an entry. A device added to the catalogue needs a row here at its place
 * in model order, and the counts 103 and 82 follow from the table.
 */
#include "nodes/hardware_catalogue.h"
#include "core/proto/enum_values.h"
#include "core/proto/messages.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// One expected catalogue entry. The rows are compared by position, so they have to stand in
// ascending model order with no number twice.
struct Row {
    qint64 model;
    // Read as UTF-8 when compared, so a name may hold characters beyond ASCII.
    const char* name;
    // Cast to SupportLevel when the texts are compared, so it has to be a number of that
    // enumeration, 0 to 3.
    int level;
    // Bare file names; the "assets/hw/" prefix is added by the test. Lists compare element by
    // element, so the order of two pictures matters as well.
    QStringList images;
};

// The whole catalogue, in model order.
const QList<Row>& _rows() {
    // Built on the first call and kept until the program ends, which is why a reference to it can
    // be handed out.
    static const QList<Row> rows{
        {1, "LILYGO T-LoRa V2", 0, {}},
        {2, "LILYGO T-LoRa V1", 0, {}},
        {3, "LILYGO T-LoRa V2.1-1.6", 3, {"tlora-v2-1-1_6.svg"}},
        {4, "LILYGO T-Beam", 3, {"tbeam.svg"}},
        {5, "Heltec V2.0", 0, {}},
        {6, "LILYGO T-Beam V0.7", 0, {}},
        {7, "LILYGO T-Echo", 1, {"t-echo.svg"}},
        {8, "LILYGO T-LoRa V1.1-1.3", 0, {}},
        {9, "RAK WisBlock 4631", 1, {"rak4631.svg", "rak4631_case.svg"}},
        {10, "Heltec V2.1", 0, {}},
        {11, "Heltec V1", 0, {}},
        {12, "LILYGO T-Beam Supreme", 1, {"tbeam-s3-core.svg"}},
        {13, "RAK WisBlock 11200", 3, {"rak11200.svg"}},
        {14, "Nano G1", 3, {}},
        {15, "LILYGO T-LoRa V2.1-1.8", 3, {"tlora-v2-1-1_8.svg"}},
        {16, "LILYGO T-LoRa T3-S3", 1, {"tlora-t3s3-v1.svg"}},
        {17, "Nano G1 Explorer", 3, {}},
        {18, "Nano G2 Ultra", 2, {"nano-g2-ultra.svg"}},
        {21, "Seeed Wio WM1110 Tracker", 3, {"wio-tracker-wm1110.svg"}},
        {22, "RAK WisMesh Repeater", 1, {"rak2560.svg"}},
        {25, "Station G1", 3, {}},
        {26, "RAK WisBlock 11310", 2, {"rak11310.svg"}},
        {29, "Canary One", 3, {}},
        {30, "RP2040 LoRa", 2, {}},
        {31, "Station G2", 2, {"station-g2.svg"}},
        {33, "LILYGO T-Echo Plus", 1, {"t-echo_plus.svg"}},
        {37, "PORTDUINO", 1, {"durazodazed_tux.svg", "rak6421.svg"}},
        {39, "DIY V1", 3, {"diy.svg"}},
        {41, "DR-DEV", 0, {}},
        {42, "M5 Stack", 3, {}},
        {43, "Heltec V3", 1, {"heltec-v3-case.svg", "heltec-v3.svg"}},
        {44, "Heltec Wireless Stick Lite V3", 1, {"heltec-wsl-v3.svg"}},
        {47, "Raspberry Pi Pico", 3, {"pico.svg"}},
        {48, "Heltec Wireless Tracker V1.1", 1, {"heltec-wireless-tracker.svg"}},
        {49, "Heltec Wireless Paper", 1, {"heltec-wireless-paper.svg"}},
        {50, "LILYGO T-Deck", 1, {"t-deck.svg"}},
        {51, "LILYGO T-Watch S3", 3, {"t-watch-s3.svg"}},
        {52, "Pi Computer S3", 3, {}},
        {53, "Heltec HT62", 1, {"heltec-ht62-esp32c3-sx1262.svg"}},
        {57, "Heltec Wireless Paper V1.0", 3, {"heltec-wireless-paper-v1_0.svg"}},
        {58, "Heltec Wireless Tracker V1.0", 3, {"heltec-wireless-tracker.svg"}},
        {59, "unPhone", 3, {}},
        {61, "EBYTE EoRa-S3", 3, {}},
        {63, "NRF52 Pro-micro DIY", 3, {"promicro.svg"}},
        {64, "RadioMaster 900 Bandit Nano", 2, {}},
        {66, "Heltec Vision Master T190", 1, {"heltec-vision-master-t190.svg"}},
        {67, "Heltec Vision Master E213", 1, {"heltec-vision-master-e213.svg"}},
        {68, "Heltec Vision Master E290", 1, {"heltec-vision-master-e290.svg"}},
        {69, "Heltec Mesh Node T114", 1, {"heltec-mesh-node-t114-case.svg", "heltec-mesh-node-t114.svg"}},
        {70, "Seeed SenseCAP Indicator", 1, {"seeed-sensecap-indicator.svg"}},
        {71, "Seeed Card Tracker T1000-E", 1, {"tracker-t1000-e.svg"}},
        {81, "Seeed Xiao ESP32-S3", 1, {"seeed-xiao-s3.svg"}},
        {83, "LilyGo T-Lora C6", 1, {"tlora-c6.svg"}},
        {84, "RAK WisMesh Tap", 1, {"rak-wismeshtap.svg"}},
        {88, "Seeed Xiao NRF52840 Kit", 1, {"seeed_xiao_nrf52_kit.svg"}},
        {89, "ThinkNode M1", 1, {"thinknode_m1.svg"}},
        {90, "ThinkNode M2", 1, {"thinknode_m2.svg"}},
        {93, "muzi BASE DUO/UNO", 1, {"muzi_base.svg"}},
        {94, "Heltec MeshPocket", 1, {"heltec_mesh_pocket.svg"}},
        {95, "Seeed SenseCAP Solar Node", 1, {"seeed_solar.svg"}},
        {96, "NomadStar Meteor Pro", 1, {"meteor_pro.svg"}},
        {97, "Crowpanel Adv 4.3/5.0/7.0 TFT", 1, {"crowpanel_5_0.svg", "crowpanel_7_0.svg"}},
        {99, "Seeed Wio Tracker L1", 1, {"wio_tracker_l1_case.svg"}},
        {100, "Seeed Wio Tracker L1 E-Ink", 1, {"wio_tracker_l1_eink.svg"}},
        {101, "muzi R1 Neo", 1, {"muzi_r1_neo.svg"}},
        {102, "LILYGO T-Deck Pro", 1, {"tdeck_pro.svg"}},
        {103, "LILYGO T-LoRa Pager", 1, {"lilygo-tlora-pager.svg"}},
        {105, "RAK WisMesh Tag", 1, {"rak_wismesh_tag.svg"}},
        {106, "RAK3312", 1, {"rak_3312.svg"}},
        {107, "ThinkNode M5", 1, {"thinknode_m1.svg"}},
        {108, "Heltec MeshSolar", 1, {"heltec-mesh-solar.svg"}},
        {109, "LILYGO T-Echo Lite", 1, {"techo_lite.svg"}},
        {110, "Heltec V4", 1, {"heltec_v4.svg"}},
        {111, "M5Stack Unit C6L", 1, {"m5_c6l.svg"}},
        {112, "Cardputer Mesh Kit", 1, {"m5stack_cardputer.svg"}},
        {113, "Heltec Wireless Tracker V2", 1, {"heltec_wireless_tracker_v2.svg"}},
        {114, "T-Watch Ultra", 1, {"t-watch-ultra.svg"}},
        {115, "ThinkNode M3", 1, {"thinknode_m3.svg"}},
        {116, "RAK WisMesh Tap V2", 1, {"rak-wismesh-tap-v2.svg"}},
        {117, "RAK3401 1W", 1, {"rak3401.svg"}},
        {118, "RAK6421 Hat+", 1, {"durazodazed_tux.svg", "rak6421.svg"}},
        {119, "ThinkNode M4", 1, {"thinknode_m4.svg"}},
        {120, "ThinkNode M6", 1, {"thinknode_m6.svg"}},
        {121, "Elecrow Meshstick 1262", 1, {"durazodazed_tux.svg"}},
        {122, "LilyGo T-Beam 1W", 1, {"tbeam-1w.svg"}},
        {123, "LilyGo T5 E-paper S3 Pro", 1, {"t5s3_epaper.svg"}},
        {124, "LilyGo T-Beam BPF", 3, {"tbeam-bpf.svg"}},
        {125, "LilyGo Mini E-paper S3", 1, {"mini-epaper-s3.svg"}},
        {127, "Heltec Mesh Node T096", 1, {"heltec-t096.svg"}},
        {128, "Seeed MeshTracker X1", 1, {"seeed_mesh_tracker_x1.svg"}},
        {129, "ThinkNode M7", 1, {"thinknode_m7.svg"}},
        {130, "Elecrow ThinkNode M8", 1, {}},
        {131, "Elecrow ThinkNode M9", 1, {"thinknode_m9.svg"}},
        {133, "Heltec Mesh Node T1", 1, {"heltec-meshnode-t1.svg"}},
        {134, "Station G3", 1, {"station-g3.svg"}},
        {136, "LilyGo T-Echo-Card", 1, {}},
        {139, "Heltec MeshTower V2", 1, {}},
        {140, "Meshnology W10", 1, {"meshnology_w10.svg"}},
        {141, "Heltec RC32", 1, {"heltec_rc32.svg"}},
        {142, "Heltec RC52", 1, {"heltec-rc52.svg"}},
        {143, "Heltec RCC6", 1, {"heltec_rcc6.svg"}},
        {144, "Seeed Wio Tracker L1 Pro 1W", 1, {"wio_tracker_l1_case.svg"}},
        {145, "Meshnology W12", 1, {"meshnology_w12.svg"}},
    };
    return rows;
}

// Goes through the map with an iterator that advances once per row, so entry and row describe the
// same model as long as both sides have the same length and order.
TEST(HardwareCatalogue, EveryEntry) {
    const auto& catalogue = hardwareCatalogue();
    // Both sizes are asserted before the loop: with more rows than entries the iterator would run
    // past the end of the catalogue.
    ASSERT_EQ(catalogue.size(), 103u);
    ASSERT_EQ(_rows().size(), 103);
    auto entry = catalogue.begin();
    for (const Row& row : _rows()) {
        SCOPED_TRACE(row.model);
        // Stops at the first model that does not line up, since after one missing or extra entry
        // the rows that follow would be compared with the wrong device.
        ASSERT_EQ(entry->first, row.model);
        EXPECT_EQ(entry->second.name, QString::fromUtf8(row.name));
        EXPECT_EQ(entry->second.level, row.level);
        EXPECT_EQ(entry->second.images, row.images);
        ++entry;

        // The same model again, now through the functions that take a number, so that the lookup
        // is tested and not just the stored data.
        const std::optional<HardwareEntry> info = hardwareInfo(row.model);
        // Has to hold before *info is read below.
        ASSERT_TRUE(info);
        EXPECT_EQ(hardwareName(row.model), QString::fromUtf8(row.name));
        QStringList assets;
        // Model 43 expects "assets/hw/heltec-v3-case.svg" and then "assets/hw/heltec-v3.svg"; a
        // row without pictures expects an empty list.
        for (const QString& image : row.images) assets.append(QStringLiteral("assets/hw/") + image);
        EXPECT_EQ(hardwareImageAssets(row.model), assets);
        // Model 37 has level 1 in the table but a title and description of its own, so the texts
        // of its level would not match. SupportLevels checks it instead.
        if (row.model != 37) {
            EXPECT_EQ(hardwareSectionTitle(row.model, *info), supportLevelTitle(static_cast<SupportLevel>(row.level)));
            EXPECT_EQ(hardwareDescription(row.model, *info),
                      supportLevelDescription(static_cast<SupportLevel>(row.level)));
        }
    }
}

TEST(HardwareCatalogue, EveryPictureIsPackaged) {
    // A set, because devices share pictures: "durazodazed_tux.svg" belongs to models 37, 118 and
    // 121.
    QSet<QString> files;
    for (const auto& [model, entry] : hardwareCatalogue()) {
        for (const QString& asset : hardwareImageAssets(model)) files.insert(asset);
    }
    // The table lists 88 pictures. Six of them are repeats: two of the "durazodazed_tux.svg"
    // picture and one each of "rak6421.svg", "thinknode_m1.svg", "heltec-wireless-tracker.svg" and
    // "wio_tracker_l1_case.svg". That leaves 82 files.
    EXPECT_EQ(files.size(), 82);
    for (const QString& asset : files) {
        SCOPED_TRACE(asset.toStdString());
        // The catalogue's paths carry no resource prefix; ":/" makes QFile look in the resources
        // built into the program instead of on the disk.
        QFile file(QStringLiteral(":/") + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&file);
        // Moves to the root element, whose name and namespace are checked next. A file without the
        // namespace declaration can be well-formed XML and still not be an SVG image.
        ASSERT_TRUE(svg.readNextStartElement());
        EXPECT_EQ(svg.name(), QLatin1String("svg"));
        EXPECT_EQ(svg.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
        while (!svg.atEnd()) svg.readNext();
        // The reader reports an error only once it gets there, so the file is read to its end
        // first. atEnd() is also true after an error, and hasError() tells the two apart.
        EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    }
}

// The texts are written out in full here because EveryEntry compares the device texts with these
// same functions and would not notice a changed wording.
TEST(HardwareCatalogue, SupportLevels) {
    EXPECT_EQ(supportLevelTitle(SupportLevel::discontinued), QStringLiteral("Снято с поддержки"));
    EXPECT_EQ(supportLevelTitle(SupportLevel::flagship), QStringLiteral("Поддерживаемое устройство"));
    EXPECT_EQ(supportLevelTitle(SupportLevel::niche), QStringLiteral("Нишевое устройство"));
    EXPECT_EQ(supportLevelTitle(SupportLevel::legacy), QStringLiteral("Устаревшее устройство"));
    EXPECT_EQ(supportLevelDescription(SupportLevel::discontinued),
              QStringLiteral("Устройство больше не поддерживается и не получает обновлений прошивки."));
    EXPECT_EQ(supportLevelDescription(SupportLevel::flagship), QStringLiteral("Все функции, активная разработка."));
    EXPECT_EQ(supportLevelDescription(SupportLevel::niche),
              QStringLiteral("Поддерживается, прошивка обновляется; специализированный форм-фактор."));
    EXPECT_EQ(supportLevelDescription(SupportLevel::legacy),
              QStringLiteral("Прошивка ещё обновляется, но часть функций может быть недоступна."));

    // The Linux build has its own section; its catalogue level does not matter.
    const HardwareEntry linux = *hardwareInfo(37);
    // The model number is passed along with the entry because the entry alone does not decide the
    // text: 37 and 118 both have level 1 and get different titles.
    EXPECT_EQ(hardwareSectionTitle(37, linux), QStringLiteral("Устройство сообщества"));
    EXPECT_EQ(hardwareDescription(37, linux), QStringLiteral("Linux-устройство, поддерживается сообществом."));
    EXPECT_EQ(hardwareSectionTitle(118, *hardwareInfo(118)), QStringLiteral("Поддерживаемое устройство"));

    // A level outside 0 to 3 counts as discontinued.
    for (int level : {-1, 4, 99}) {
        // The values -1 and 4 lie directly outside the two ends of the range and 99 lies far
        // beyond it, so both bounds are tested.
        const HardwareEntry odd{QStringLiteral("X"), level, {}};
        EXPECT_EQ(hardwareSectionTitle(5, odd), QStringLiteral("Снято с поддержки"));
        EXPECT_EQ(hardwareDescription(5, odd), supportLevelDescription(SupportLevel::discontinued));
    }
}

// Names fall back in two steps: a number without an entry takes its enumeration name, and one the
// enumeration lacks too is written as decimal digits.
TEST(HardwareCatalogue, ModelsWithoutEntry) {
    EXPECT_EQ(hardwareName(0), QStringLiteral("UNSET"));
    EXPECT_FALSE(hardwareInfo(0));
    EXPECT_TRUE(hardwareImageAssets(0).isEmpty());
    // A number of the enumeration without a catalogue entry gives the enumeration name.
    for (qint64 model = 1; model < 300; ++model) {
        // Numbers with an entry are left to EveryEntry, which knows their names.
        if (hardwareInfo(model)) continue;
        // Empty when the enumeration has no such value; the expected name is then the number
        // itself.
        const auto value = valueOf<durazodaze::HardwareModel>(model);
        EXPECT_EQ(hardwareName(model), value ? enumName(*value) : QString::number(model)) << model;
    }
    EXPECT_EQ(hardwareName(-3), QStringLiteral("-3"));
    EXPECT_EQ(hardwareName(100000), QStringLiteral("100000"));
    // 2 to the power of 33 does not fit in 32 bits. Cut to 32 bits it would become 0 and be named
    // "UNSET", so the number has to stay 64 bits wide all the way.
    EXPECT_EQ(hardwareName(1LL << 33), QStringLiteral("8589934592"));
}

}  // namespace
