#include "config/ui/section_page_state.h"

#include "core/proto/node_id.h"

namespace sectionpage {

SectionPageView view(bool hasOwnNum, const QString& sectionError, bool sectionReady, bool sectionPresent,
                     const QString& deviceError, bool deviceReady) {
    if (!hasOwnNum) return {SectionPageState::notConnected, QStringLiteral("Подключитесь к своей ноде")};
    if (!sectionError.isEmpty())
        return {SectionPageState::failed, QStringLiteral("Ошибка чтения конфигурации: ") + sectionError};
    // An own-device record that cannot be read would otherwise hold the page on a spinner that
    // never ends, with the failure hidden from the user: it shows as the read error instead.
    if (!deviceError.isEmpty())
        return {SectionPageState::failed, QStringLiteral("Ошибка чтения конфигурации: ") + deviceError};
    if (sectionReady && !sectionPresent)
        return {SectionPageState::notReported, QStringLiteral("Нода ещё не прислала эти настройки")};
    if (!sectionReady || !deviceReady) return {SectionPageState::waiting, {}};
    return {SectionPageState::editing, {}};
}

SectionPageView userView(std::optional<quint32> ownNum, const QString& nodeError, bool nodeReady, bool nodePresent,
                         const QString& deviceError, bool deviceReady) {
    if (!ownNum) return {SectionPageState::notConnected, QStringLiteral("Подключитесь к своей ноде")};
    if (!nodeError.isEmpty())
        return {SectionPageState::failed, QStringLiteral("Ошибка чтения своей ноды: ") + nodeError};
    if (!deviceError.isEmpty())
        return {SectionPageState::failed, QStringLiteral("Ошибка чтения данных прошивки: ") + deviceError};
    if (nodeReady && !nodePresent)
        return {SectionPageState::notReported,
                QStringLiteral("Своя нода ") + nodeIdString(*ownNum) + QStringLiteral(" ещё не загружена")};
    if (!nodeReady || !deviceReady) return {SectionPageState::waiting, {}};
    return {SectionPageState::editing, {}};
}

bool primaryPublic(const QList<MeshChannel>& channels) {
    for (const MeshChannel& row : channels)
        if (row.index == 0) return row.psk.value_or(QByteArray()).size() < 2;
    return true;
}

DeviceCapabilities capabilities(const QString& firmware, const std::optional<durazodaze::DeviceMetadata>& metadata,
                                const std::optional<Node>& ownNode, const QList<MeshChannel>& channels) {
    DeviceCapabilities caps;
    caps.firmware = firmware;
    if (metadata) {
        caps.hasEthernet = metadata->has_ethernet();
        caps.hasWifi = metadata->has_wifi();
        caps.xeddsa = metadata->has_xeddsa();
    }
    if (ownNode) {
        caps.hwModel = int(ownNode->hwModel);
        caps.role = int(ownNode->role);
    }
    caps.primaryPublic = primaryPublic(channels);
    return caps;
}

}  // namespace sectionpage
