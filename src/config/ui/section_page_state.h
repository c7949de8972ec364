#pragma once

#include "config/device_capabilities.h"
#include "core/proto/messages.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/node.h"

#include <QList>
#include <QString>

#include <optional>

// What a radio settings page shows, tested in this order: a message when no radio is connected,
// when the stored data cannot be read or has not arrived; a progress indicator while data is
// loading; else the form.
enum class SectionPageState { notConnected, failed, notReported, waiting, editing };

struct SectionPageView {
    SectionPageState state = SectionPageState::waiting;
    // The message of the first three states, empty for the other two.
    QString message;

    bool operator==(const SectionPageView&) const = default;
};

namespace sectionpage {

// The view of a section page: whether the radio reported its own node number, the stored
// section's read error ("" without), whether its row was read and holds a section, the own
// device's error ("" without: its record could not be read or its metadata does not decode) and
// whether the own device's facts were read. Either error shows as the read error.
SectionPageView view(bool hasOwnNum, const QString& sectionError, bool sectionReady, bool sectionPresent,
                     const QString& deviceError, bool deviceReady);

// The view of the user page: the own node number (none before the radio reported it), the own
// node row's read error, whether it was read and found, the own-device error and whether the
// own-device facts were read.
SectionPageView userView(std::optional<quint32> ownNum, const QString& nodeError, bool nodeReady, bool nodePresent,
                         const QString& deviceError, bool deviceReady);

// The capabilities of the connected radio: its firmware text, its device metadata, its own
// node's row and the channel slots.
DeviceCapabilities capabilities(const QString& firmware, const std::optional<durazodaze::DeviceMetadata>& metadata,
                                const std::optional<Node>& ownNode, const QList<MeshChannel>& channels);

// The primary channel has no stored slot, or a key shorter than 2 bytes (none, or one of the
// one-byte default keys).
bool primaryPublic(const QList<MeshChannel>& channels);

}  // namespace sectionpage
