#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;
struct Node;

// The owner settings of the node: long and short name, the unmessagable flag and, on firmware
// that has it, the public status message. The names come from the own node's row, the status
// from the stored "statusmessage" module section; saving sends set-owner (and the status
// section when it changed) and then updates the own node's row. No blob is stored here.
class UserSection {
public:
    UserSection() = delete;

    // `status`: the stored status text when the firmware supports it; the key is left out
    // without one.
    static ValuesMap read(const Node& ownNode, const std::optional<QString>& status);
    // 24 bytes from firmware 2.8 on, 39 before.
    static int longNameBytes(const QString& firmware);
    // Firmware 2.7.20 or newer, the node reported its status section, and the metadata (when
    // there is some) does not exclude the status module (bit 0x8000).
    static bool supportsStatusMessage(const QString& firmware, const durazodaze::DeviceMetadata* metadata,
                                      bool statusPresent);
    static FieldShapes fields(const QString& firmware, bool withStatus);
    // The status first when it changed (a status not acknowledged ends the save with false),
    // then the owner unless only the status changed; the own node's row takes the names once the
    // owner is acknowledged.
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database, quint32 ownNodeNum,
                                            const ValuesMap& values, const ValuesMap& initial);
};
