#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Reading and writing the text values of settings. Readers never fail: a value that is
// missing or cannot be read gives the default.

// A flag stored as "true"/"false". A flag that is on by default stays on unless the value is
// exactly "false"; one that is off by default is on only when the value is exactly "true".
bool settingFlag(const std::optional<QString>& value, bool defaultOn);
inline QString flagText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// A list stored as a JSON array of strings. Missing, empty or malformed text, or any JSON value
// other than an array, gives an empty list; elements that are not strings are skipped.
QStringList settingStringList(const std::optional<QString>& value);

// The set of hidden channel keys stored in "chat.hiddenChannels" (same reading rules as
// settingStringList; repeated keys count once).
QSet<QString> parseHiddenChannels(const std::optional<QString>& value);

// A JSON array of strings without blanks; quotes, backslashes and control characters are
// escaped, every other character is written as it is.
QString encodeJsonStringList(const QStringList& items);

// The items sorted ascending by their UTF-16 code units.
QStringList sortedByCodeUnits(const QSet<QString>& items);
