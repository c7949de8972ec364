#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "core/proto/messages.h"

// What the connected radio has told about itself, as a fixed table of ten labelled identifiers for
// support and troubleshooting (connection, node id, firmware, hardware model, build environment,
// MAC address and whether it matches the node id, device id and its length, reboot count).
// "нет" stands for a missing or empty value, "—" for one that cannot be determined.
class HardwareIds {
public:
    using Row = QPair<QString, QString>;  // label, value

    HardwareIds(std::optional<durazodaze::MyNodeInfo> myInfo = std::nullopt,
                std::optional<durazodaze::User> user = std::nullopt,
                std::optional<durazodaze::DeviceMetadata> metadata = std::nullopt,
                std::optional<QString> connection = std::nullopt);

    const std::optional<durazodaze::MyNodeInfo>& myInfo() const { return _myInfo; }
    const std::optional<durazodaze::User>& user() const { return _user; }
    const std::optional<durazodaze::DeviceMetadata>& metadata() const { return _metadata; }
    const std::optional<QString>& connection() const { return _connection; }

    // Each byte as two lower-case hexadecimal digits, joined by `sep` ("0a-ff").
    static QString hex(const QByteArray& bytes, const QString& sep = QString());

    // The ten rows in their fixed order.
    QList<Row> rows() const;

    // Every row as "label: value", joined by line breaks, no line break at the end.
    QString asText() const;

private:
    std::optional<durazodaze::MyNodeInfo> _myInfo;
    std::optional<durazodaze::User> _user;
    std::optional<durazodaze::DeviceMetadata> _metadata;
    std::optional<QString> _connection;
};
