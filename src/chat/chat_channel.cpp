/*
 * Merges the radio's channel slots with the channel keys found in stored messages into one ordered
 * list. The slots go first and leave their keys in a set, which keeps the message keys from
 * repeating them.
 */
#include "chat/chat_channel.h"

#include <algorithm>

QList<ChatChannel> buildChatChannels(const QList<MeshChannel>& rows, const QString& presetName,
                                     const QStringList& messageKeys, const QSet<QString>& hidden) {
    QList<ChatChannel> out;
    QSet<QString> listed;
    QList<MeshChannel> radioSlots = rows;
    // A stable sort keeps rows with equal indexes in the order they came.
    std::stable_sort(radioSlots.begin(), radioSlots.end(),
                     [](const MeshChannel& a, const MeshChannel& b) { return a.index < b.index; });
    for (const MeshChannel& row : radioSlots) {
        if (row.role == 0) continue;
        const bool primary = row.role == 1;
        const QString name = !row.name.isEmpty() ? row.name : (primary ? presetName : QString());
        if (name.isEmpty()) continue;
        const QString key = name.toLower();
        out.append(ChatChannel{key, name, row.index, primary});
        listed.insert(key);
    }
    QStringList keys = messageKeys;
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        // These lookups respect case while slot keys are lower-cased above, so message keys and
        // hidden keys must arrive in lower case.
        if (key.isEmpty() || hidden.contains(key) || listed.contains(key)) continue;
        // Noted at once, so a key given twice is listed once.
        listed.insert(key);
        out.append(ChatChannel{key, key, std::nullopt, false});
    }
    return out;
}
