#pragma once

#include "mirror/mirror_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One node as the mirror service knows it. An immutable value.
struct MirrorNode {
    QString nodeId;
    std::optional<QString> longName;
    std::optional<QString> shortName;
    std::optional<qint64> hwModel;
    std::optional<double> lastLat;
    std::optional<double> lastLon;
    bool positionCorrected = false;
    std::optional<QDateTime> positionAt;
    std::optional<double> lastGoodLat;
    std::optional<double> lastGoodLon;
    std::optional<QDateTime> lastGoodAt;
    std::optional<QDateTime> lastSeenAt;
    std::optional<qint64> batteryLevel;
    std::optional<double> lastSnr;
    std::optional<QString> modemPreset;
    std::optional<QString> publicKey;
    std::optional<QString> firmwareVersion;

    // The record of a decoded JSON value: none unless it is an object with a text "node_id".
    // A text member holding another kind of value throws MirrorFormatError.
    static std::optional<MirrorNode> tryParse(const MirrorJson& value);

    // The public key as 32 bytes: 64 hexadecimal digits, or Base64 (standard or URL-safe,
    // with or without the padding) of exactly 32 bytes. None otherwise.
    std::optional<QByteArray> publicKeyBytes() const;

    bool operator==(const MirrorNode&) const = default;
};
