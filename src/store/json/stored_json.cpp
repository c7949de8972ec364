/*
 * Accepts a stored text only when it parses as one JSON object: "[1]" is valid JSON and still
 * gives nothing.
 */
#include "store/json/stored_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonObject> storedJsonObject(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}
