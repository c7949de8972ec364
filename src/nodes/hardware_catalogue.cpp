/*
 * Turns a hardware model number into what the program shows about it: a name, image paths, a
 * support title and a description. Everything rests on one constant table keyed by model number;
 * the name and image functions look the number up themselves, while the title and description
 * functions take an entry the caller already holds. Numbers absent from the table are expected,
 * and each lookup has its own answer for them. One community-maintained model gets its own texts,
 * chosen by number before the level in its entry is considered.
 */
#include "nodes/hardware_catalogue.h"

#include "core/proto/enum_values.h"
#include "core/proto/messages.h"

namespace {

// The Linux build of the firmware, maintained by the community.
constexpr qint64 _communityModel = 37;

// Converts the plain number stored in an entry to the enumeration. The cast checks nothing, so the
// range test must come first: a level of 4 or -1 becomes discontinued and still gets a title and
// description. The values of the enumerators have to keep matching the numbers used in the table,
// because reordering them would silently change the texts of many devices.
SupportLevel _levelOf(const HardwareEntry& entry) {
    if (entry.level < 0 || entry.level > 3) return SupportLevel::discontinued;
    return static_cast<SupportLevel>(entry.level);
}

}  // namespace

// The switch has no default branch, which lets a compiler warn when an enumerator is added without
// a title. A new level also needs a case in supportLevelDescription and a wider range in _levelOf,
// which otherwise reports it as discontinued.
QString supportLevelTitle(SupportLevel level) {
    switch (level) {
        case SupportLevel::discontinued:
            return QStringLiteral("Снято с поддержки");
        case SupportLevel::flagship:
            return QStringLiteral("Поддерживаемое устройство");
        case SupportLevel::niche:
            return QStringLiteral("Нишевое устройство");
        case SupportLevel::legacy:
            return QStringLiteral("Устаревшее устройство");
    }
    // Reached only by a value that matches no case; the caller then gets a null string, which also
    // counts as empty.
    return {};
}

// Takes the same levels as supportLevelTitle and must stay in step with it, since the two texts
// describe the same device.
QString supportLevelDescription(SupportLevel level) {
    switch (level) {
        case SupportLevel::discontinued:
            return QStringLiteral("Устройство больше не поддерживается и не получает обновлений прошивки.");
        case SupportLevel::flagship:
            return QStringLiteral("Все функции, активная разработка.");
        case SupportLevel::niche:
            return QStringLiteral("Поддерживается, прошивка обновляется; специализированный форм-фактор.");
        case SupportLevel::legacy:
            return QStringLiteral("Прошивка ещё обновляется, но часть функций может быть недоступна.");
    }
    return {};
}

// The table is built on the first call and lives until the program ends, so the returned reference
// may be kept. C++ makes this first initialization safe when several threads arrive together, and
// the map is const afterwards. Each row holds the model number, then the name, the level and the
// image file names. Numbers have gaps, such as 19 and 20, and an empty image list is valid, as for
// 14. Keys must be unique: a map keeps a single row per number and drops a repeated one without an
// error.
const std::map<qint64, HardwareEntry>& hardwareCatalogue() {
    static const std::map<qint64, HardwareEntry> catalogue{
        {1, {"LILYGO T-LoRa V2", 0, {}}},
        {2, {"LILYGO T-LoRa V1", 0, {}}},
        {3, {"LILYGO T-LoRa V2.1-1.6", 3, {"tlora-v2-1-1_6.svg"}}},
        {4, {"LILYGO T-Beam", 3, {"tbeam.svg"}}},
        {5, {"Heltec V2.0", 0, {}}},
        {6, {"LILYGO T-Beam V0.7", 0, {}}},
        {7, {"LILYGO T-Echo", 1, {"t-echo.svg"}}},
        {8, {"LILYGO T-LoRa V1.1-1.3", 0, {}}},
        {9, {"RAK WisBlock 4631", 1, {"rak4631.svg", "rak4631_case.svg"}}},
        {10, {"Heltec V2.1", 0, {}}},
        {11, {"Heltec V1", 0, {}}},
        {12, {"LILYGO T-Beam Supreme", 1, {"tbeam-s3-core.svg"}}},
        {13, {"RAK WisBlock 11200", 3, {"rak11200.svg"}}},
        {14, {"Nano G1", 3, {}}},
        {15, {"LILYGO T-LoRa V2.1-1.8", 3, {"tlora-v2-1-1_8.svg"}}},
        {16, {"LILYGO T-LoRa T3-S3", 1, {"tlora-t3s3-v1.svg"}}},
        {17, {"Nano G1 Explorer", 3, {}}},
        {18, {"Nano G2 Ultra", 2, {"nano-g2-ultra.svg"}}},
        {21, {"Seeed Wio WM1110 Tracker", 3, {"wio-tracker-wm1110.svg"}}},
        {22, {"RAK WisMesh Repeater", 1, {"rak2560.svg"}}},
        {25, {"Station G1", 3, {}}},
        {26, {"RAK WisBlock 11310", 2, {"rak11310.svg"}}},
        {29, {"Canary One", 3, {}}},
        {30, {"RP2040 LoRa", 2, {}}},
        {31, {"Station G2", 2, {"station-g2.svg"}}},
        {33, {"LILYGO T-Echo Plus", 1, {"t-echo_plus.svg"}}},
        {37, {"PORTDUINO", 1, {"durazodazed_tux.svg", "rak6421.svg"}}},
        {39, {"DIY V1", 3, {"diy.svg"}}},
        {41, {"DR-DEV", 0, {}}},
        {42, {"M5 Stack", 3, {}}},
        {43, {"Heltec V3", 1, {"heltec-v3-case.svg", "heltec-v3.svg"}}},
        {44, {"Heltec Wireless Stick Lite V3", 1, {"heltec-wsl-v3.svg"}}},
        {47, {"Raspberry Pi Pico", 3, {"pico.svg"}}},
        {48, {"Heltec Wireless Tracker V1.1", 1, {"heltec-wireless-tracker.svg"}}},
        {49, {"Heltec Wireless Paper", 1, {"heltec-wireless-paper.svg"}}},
        {50, {"LILYGO T-Deck", 1, {"t-deck.svg"}}},
        {51, {"LILYGO T-Watch S3", 3, {"t-watch-s3.svg"}}},
        {52, {"Pi Computer S3", 3, {}}},
        {53, {"Heltec HT62", 1, {"heltec-ht62-esp32c3-sx1262.svg"}}},
        {57, {"Heltec Wireless Paper V1.0", 3, {"heltec-wireless-paper-v1_0.svg"}}},
        {58, {"Heltec Wireless Tracker V1.0", 3, {"heltec-wireless-tracker.svg"}}},
        {59, {"unPhone", 3, {}}},
        {61, {"EBYTE EoRa-S3", 3, {}}},
        {63, {"NRF52 Pro-micro DIY", 3, {"promicro.svg"}}},
        {64, {"RadioMaster 900 Bandit Nano", 2, {}}},
        {66, {"Heltec Vision Master T190", 1, {"heltec-vision-master-t190.svg"}}},
        {67, {"Heltec Vision Master E213", 1, {"heltec-vision-master-e213.svg"}}},
        {68, {"Heltec Vision Master E290", 1, {"heltec-vision-master-e290.svg"}}},
        {69, {"Heltec Mesh Node T114", 1, {"heltec-mesh-node-t114-case.svg", "heltec-mesh-node-t114.svg"}}},
        {70, {"Seeed SenseCAP Indicator", 1, {"seeed-sensecap-indicator.svg"}}},
        {71, {"Seeed Card Tracker T1000-E", 1, {"tracker-t1000-e.svg"}}},
        {81, {"Seeed Xiao ESP32-S3", 1, {"seeed-xiao-s3.svg"}}},
        {83, {"LilyGo T-Lora C6", 1, {"tlora-c6.svg"}}},
        {84, {"RAK WisMesh Tap", 1, {"rak-wismeshtap.svg"}}},
        {88, {"Seeed Xiao NRF52840 Kit", 1, {"seeed_xiao_nrf52_kit.svg"}}},
        {89, {"ThinkNode M1", 1, {"thinknode_m1.svg"}}},
        {90, {"ThinkNode M2", 1, {"thinknode_m2.svg"}}},
        {93, {"muzi BASE DUO/UNO", 1, {"muzi_base.svg"}}},
        {94, {"Heltec MeshPocket", 1, {"heltec_mesh_pocket.svg"}}},
        {95, {"Seeed SenseCAP Solar Node", 1, {"seeed_solar.svg"}}},
        {96, {"NomadStar Meteor Pro", 1, {"meteor_pro.svg"}}},
        {97, {"Crowpanel Adv 4.3/5.0/7.0 TFT", 1, {"crowpanel_5_0.svg", "crowpanel_7_0.svg"}}},
        {99, {"Seeed Wio Tracker L1", 1, {"wio_tracker_l1_case.svg"}}},
        {100, {"Seeed Wio Tracker L1 E-Ink", 1, {"wio_tracker_l1_eink.svg"}}},
        {101, {"muzi R1 Neo", 1, {"muzi_r1_neo.svg"}}},
        {102, {"LILYGO T-Deck Pro", 1, {"tdeck_pro.svg"}}},
        {103, {"LILYGO T-LoRa Pager", 1, {"lilygo-tlora-pager.svg"}}},
        {105, {"RAK WisMesh Tag", 1, {"rak_wismesh_tag.svg"}}},
        {106, {"RAK3312", 1, {"rak_3312.svg"}}},
        {107, {"ThinkNode M5", 1, {"thinknode_m1.svg"}}},
        {108, {"Heltec MeshSolar", 1, {"heltec-mesh-solar.svg"}}},
        {109, {"LILYGO T-Echo Lite", 1, {"techo_lite.svg"}}},
        {110, {"Heltec V4", 1, {"heltec_v4.svg"}}},
        {111, {"M5Stack Unit C6L", 1, {"m5_c6l.svg"}}},
        {112, {"Cardputer Mesh Kit", 1, {"m5stack_cardputer.svg"}}},
        {113, {"Heltec Wireless Tracker V2", 1, {"heltec_wireless_tracker_v2.svg"}}},
        {114, {"T-Watch Ultra", 1, {"t-watch-ultra.svg"}}},
        {115, {"ThinkNode M3", 1, {"thinknode_m3.svg"}}},
        {116, {"RAK WisMesh Tap V2", 1, {"rak-wismesh-tap-v2.svg"}}},
        {117, {"RAK3401 1W", 1, {"rak3401.svg"}}},
        {118, {"RAK6421 Hat+", 1, {"durazodazed_tux.svg", "rak6421.svg"}}},
        {119, {"ThinkNode M4", 1, {"thinknode_m4.svg"}}},
        {120, {"ThinkNode M6", 1, {"thinknode_m6.svg"}}},
        {121, {"Elecrow Meshstick 1262", 1, {"durazodazed_tux.svg"}}},
        {122, {"LilyGo T-Beam 1W", 1, {"tbeam-1w.svg"}}},
        {123, {"LilyGo T5 E-paper S3 Pro", 1, {"t5s3_epaper.svg"}}},
        {124, {"LilyGo T-Beam BPF", 3, {"tbeam-bpf.svg"}}},
        {125, {"LilyGo Mini E-paper S3", 1, {"mini-epaper-s3.svg"}}},
        {127, {"Heltec Mesh Node T096", 1, {"heltec-t096.svg"}}},
        {128, {"Seeed MeshTracker X1", 1, {"seeed_mesh_tracker_x1.svg"}}},
        {129, {"ThinkNode M7", 1, {"thinknode_m7.svg"}}},
        {130, {"Elecrow ThinkNode M8", 1, {}}},
        {131, {"Elecrow ThinkNode M9", 1, {"thinknode_m9.svg"}}},
        {133, {"Heltec Mesh Node T1", 1, {"heltec-meshnode-t1.svg"}}},
        {134, {"Station G3", 1, {"station-g3.svg"}}},
        {136, {"LilyGo T-Echo-Card", 1, {}}},
        {139, {"Heltec MeshTower V2", 1, {}}},
        {140, {"Meshnology W10", 1, {"meshnology_w10.svg"}}},
        {141, {"Heltec RC32", 1, {"heltec_rc32.svg"}}},
        {142, {"Heltec RC52", 1, {"heltec-rc52.svg"}}},
        {143, {"Heltec RCC6", 1, {"heltec_rcc6.svg"}}},
        {144, {"Seeed Wio Tracker L1 Pro 1W", 1, {"wio_tracker_l1_case.svg"}}},
        {145, {"Meshnology W12", 1, {"meshnology_w12.svg"}}},
    };
    return catalogue;
}

// Returns a copy of the entry, so callers can change or keep it without touching the table. Model
// 19 has no row and gives nullopt, which differs from a listed device that merely has no images.
std::optional<HardwareEntry> hardwareInfo(qint64 model) {
    const auto& catalogue = hardwareCatalogue();
    const auto found = catalogue.find(model);
    if (found == catalogue.end()) return std::nullopt;
    return found->second;
}

// Tries three sources from the most readable to the least: the table, the name of the protocol's
// enumeration value, and finally the number in decimal digits. Model 43 stops at the first with
// "Heltec V3"; model 19 has no row and goes on to the second. A number that neither source knows
// is still shown, as its digits.
QString hardwareName(qint64 model) {
    if (const auto entry = hardwareInfo(model)) return entry->name;
    if (const auto value = valueOf<durazodaze::HardwareModel>(model)) return enumName(*value);
    return QString::number(model);
}

// Keeps the order of the images in the table: model 9 gives "assets/hw/rak4631.svg", then
// "assets/hw/rak4631_case.svg". An unknown model and a listed one without images both give an
// empty list, so use hardwareInfo to tell them apart. Whether the files exist is not checked.
QStringList hardwareImageAssets(qint64 model) {
    QStringList assets;
    // The optional is held in a named variable because the loop walks a list inside it. Looping
    // directly over the images of a temporary result could leave the loop reading a destroyed
    // list.
    if (const auto entry = hardwareInfo(model)) {
        for (const QString& image : entry->images) assets.append(QStringLiteral("assets/hw/") + image);
    }
    return assets;
}

// The model is passed beside the entry because an entry does not carry its own number. Nothing
// checks that the two belong together, so the caller must pass a matching pair.
QString hardwareSectionTitle(qint64 model, const HardwareEntry& entry) {
    // This test precedes the level, so the level 1 stored in the row for model 37 has no effect on
    // its title.
    if (model == _communityModel) return QStringLiteral("Устройство сообщества");
    return supportLevelTitle(_levelOf(entry));
}

// Makes the same choice as hardwareSectionTitle, in the same order, so that title and description
// agree. An exception added for another model has to go into both.
QString hardwareDescription(qint64 model, const HardwareEntry& entry) {
    if (model == _communityModel) return QStringLiteral("Linux-устройство, поддерживается сообществом.");
    return supportLevelDescription(_levelOf(entry));
}
