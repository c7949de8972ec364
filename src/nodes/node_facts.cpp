/*
 * Turns raw node numbers and times into the grades and Russian texts shown to the user. The
 * functions keep no state and can be called in any order. The two role functions share one word
 * splitter, and snrQuality builds on presetSnrLimit. Ages are taken from the caller's now, and
 * units are cut down to whole ones, not rounded.
 */
#include "nodes/node_facts.h"

#include "core/proto/enum_values.h"
#include "core/proto/messages.h"

#include <QStringList>

#include <cmath>

namespace {

using std::chrono::duration_cast;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;

// The words of a role's enumeration name, each capitalised; none for a number that is no role.
std::optional<QStringList> _roleWords(qint64 role) {
    const auto value = valueOf<durazodaze::Config_DeviceConfig_Role>(role);
    if (!value) return std::nullopt;
    // CLIENT_MUTE becomes client_mute, then "client" and "mute", then "Client" and "Mute". The
    // callers differ only in how they join the words.
    QStringList words = enumName(*value).toLower().split(QLatin1Char('_'));
    for (QString& word : words) {
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    }
    // An empty part, as a doubled underscore would give, is kept but not indexed, since it has no
    // first letter.
    return words;
}

}  // namespace

double presetSnrLimit(const std::optional<QString>& preset) {
    if (!preset) return -17.5;
    const QString& name = *preset;
    if (name == QLatin1String("ShortTurbo") || name == QLatin1String("ShortFast")) return -7.5;
    if (name == QLatin1String("ShortSlow")) return -10.0;
    if (name == QLatin1String("MediumFast") || name == QLatin1String("MediumTurbo")) return -12.5;
    if (name == QLatin1String("MediumSlow")) return -15.0;
    if (name == QLatin1String("LongSlow") || name == QLatin1String("VLongSlow") ||
        name == QLatin1String("VeryLongSlow"))
        return -20.0;
    return -17.5;
}

SignalQuality snrQuality(const std::optional<QString>& preset, double snr) {
    // For ShortFast the limit is -7.5, so an SNR of -12 has a margin of -4.5 and is fair. A margin
    // of exactly 0 is fair and exactly -5.5 is bad. NaN fails each comparison and ends at none.
    const double margin = snr - presetSnrLimit(preset);
    if (margin > 0) return SignalQuality::good;
    if (margin > -5.5) return SignalQuality::fair;
    if (margin >= -7.5) return SignalQuality::bad;
    return SignalQuality::none;
}

QString roleTitle(qint64 role) {
    const auto words = _roleWords(role);
    return words ? words->join(QLatin1Char(' ')) : QString::number(role);
}

QString roleName(qint64 role) {
    const auto words = _roleWords(role);
    return words ? words->join(QString()) : QString::number(role);
}

// An age of 1 h 59 min 59 s counts as 1 hour and is recent; exactly 2 h is not.
bool heardRecently(const std::optional<QDateTime>& time, Instant now) {
    if (!time) return false;
    // duration_cast truncates towards zero, so a time in the future gives 0 hours or fewer.
    return duration_cast<hours>(now - instantOf(*time)).count() < 2;
}

QString lastHeardText(const QDateTime& time, Instant now) {
    const microseconds age = now - instantOf(time);
    // Each unit is truncated: 119 minutes is shown as 1 hour and 47 hours as 1 day. A future time
    // gives a count below 1 and takes the first return.
    const qint64 wholeMinutes = duration_cast<minutes>(age).count();
    if (wholeMinutes < 1) return QStringLiteral("только что");
    const qint64 wholeHours = duration_cast<hours>(age).count();
    if (wholeHours < 1) return QStringLiteral("%1 мин назад").arg(wholeMinutes);
    const qint64 wholeDays = wholeHours / 24;
    if (wholeDays >= 1) return QStringLiteral("%1 д назад").arg(wholeDays);
    return QStringLiteral("%1 ч назад").arg(wholeHours);
}

QString uptimeText(qint64 seconds) {
    // 93784 seconds give 1 day, 7384 / 3600 = 2 hours and 184 / 60 = 3 minutes; the minutes are
    // dropped once there is a day.
    const qint64 days = seconds / 86400;
    const qint64 hoursPart = seconds % 86400 / 3600;
    const qint64 minutesPart = seconds % 3600 / 60;
    if (days >= 1) return QStringLiteral("%1 д %2 ч").arg(days).arg(hoursPart);
    if (hoursPart >= 1) return QStringLiteral("%1 ч %2 мин").arg(hoursPart).arg(minutesPart);
    return QStringLiteral("%1 мин").arg(minutesPart);
}

QString bearingText(double degrees) {
    if (!std::isfinite(degrees)) return {};
    static const char* const sectors[] = {"С", "СВ", "В", "ЮВ", "Ю", "ЮЗ", "З", "СЗ"};
    // The 22.5 shifts the sectors so that each is centred on its direction: 350 becomes 372.5,
    // then 12.5, which is sector 0. For -30 the remainder is -7.5, raised to 352.5, sector 7.
    double turned = std::fmod(22.5 + degrees, 360.0);
    if (turned < 0) turned += 360.0;
    // A tiny negative remainder can come back as exactly 360 after the addition.
    const int sector = static_cast<int>(turned / 45.0) % 8;
    return QStringLiteral("%1 %2°").arg(QString::fromUtf8(sectors[sector])).arg(std::llround(degrees));
}

// A version with fewer than three parts comes back unchanged, because mid stops at the end of the
// list.
QString shortFirmware(const QString& version) {
    return version.split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'));
}
