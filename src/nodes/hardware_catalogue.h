#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// How well the firmware supports a device, in catalogue level order (level 0 to 3).
enum class SupportLevel { discontinued, flagship, niche, legacy };

// The section title of a support level ("Поддерживаемое устройство").
QString supportLevelTitle(SupportLevel level);
// The one-sentence description of a support level.
QString supportLevelDescription(SupportLevel level);

// What the program knows about one hardware model: its display name, its pictures (file names
// under "assets/hw/") and its support level (0 to 3, a SupportLevel index).
struct HardwareEntry {
    QString name;
    int level = 0;
    QStringList images;

    bool operator==(const HardwareEntry&) const = default;
};

// The catalogue: hardware model numbers to their entries, in model order (103 entries).
const std::map<qint64, HardwareEntry>& hardwareCatalogue();

// The catalogue entry of a model number, or none.
std::optional<HardwareEntry> hardwareInfo(qint64 model);

// The display name of a model: the catalogue name, else the enumeration name of the hardware
// model ("UNSET"), else the number in decimal.
QString hardwareName(qint64 model);

// The pictures of a model as packaged asset paths ("assets/hw/" + file name), in order; empty
// without a catalogue entry. The pictures are compiled into the program's resources under the
// same path, so a screen loads "qrc:/" + path.
QStringList hardwareImageAssets(qint64 model);

// The section title of a model on the node page: "Устройство сообщества" for the Linux
// community build (model 37), else the title of the entry's support level (a level outside
// 0 to 3 counts as discontinued).
QString hardwareSectionTitle(qint64 model, const HardwareEntry& entry);
// The matching description.
QString hardwareDescription(qint64 model, const HardwareEntry& entry);
