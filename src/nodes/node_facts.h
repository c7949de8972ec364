#pragma once

#include "nodes/instant.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How the facts about a node are written in its row and on its page: signal quality for the
// modem preset in use, role names, ages, uptimes, bearings and firmware versions.

// How well a signal is received, from good to not at all.
enum class SignalQuality { good, fair, bad, none };

// The lowest SNR in dB at which a modem preset (by display name) still decodes; −17.5 dB for
// any other name or none.
double presetSnrLimit(const std::optional<QString>& preset);

// The quality of an SNR (dB) for a preset, by its margin above the preset's limit: above 0 good,
// above −5.5 fair, from −7.5 bad, below (or not a number) none.
SignalQuality snrQuality(const std::optional<QString>& preset, double snr);

// A device role number as words ("Client Mute", "Lost And Found"); a number that is no role
// gives the number in decimal.
QString roleTitle(qint64 role);
// The same words run together ("ClientMute").
QString roleName(qint64 role);

// Heard less than two whole hours before now (a time in the future counts as recent); false
// without a time.
bool heardRecently(const std::optional<QDateTime>& time, Instant now);

// The age of a last-heard time: "только что" under a minute (and for a time in the future),
// then whole minutes ("5 мин назад"), hours ("3 ч назад") and from one day on days ("2 д назад").
QString lastHeardText(const QDateTime& time, Instant now);

// An uptime: "2 д 3 ч" with at least a day, "1 ч 0 мин" with at least an hour, else "7 мин".
QString uptimeText(qint64 seconds);

// A compass bearing: one of the eight Russian sectors, a blank, the whole degrees (halves away
// from zero) and "°" ("СВ 23°"). Empty for a bearing that is not a finite number.
QString bearingText(double degrees);

// A firmware version cut to its first three dot-separated parts ("2.5.6.abc" gives "2.5.6").
QString shortFirmware(const QString& version);
