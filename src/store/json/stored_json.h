#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Stored settings JSON never fails to decode: a missing, empty or malformed text, or one that
// is not an object, gives nothing and the caller falls back to its default value.
std::optional<QJsonObject> storedJsonObject(const std::optional<QString>& text);
