#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>

class AppSettings;

// A chat named by its chat id, the text that addresses ("/chat/" + id), notification payloads and
// the per-chat providers use: "dm:" followed by a node number in decimal names the direct chat
// with that node; every other text is a channel key (lower case) and names that channel's chat.
struct ChatTarget {
    // The other node of a direct chat; none for a channel chat.
    std::optional<quint32> peer;
    // The channel key of a channel chat (the whole chat id); empty for a direct chat.
    QString key;

    bool isDirect() const { return peer.has_value(); }
    // The chat id again: "dm:" + peer, or the key.
    QString id() const;

    // Only "dm:" followed by decimal digits whose value lies in 0…4294967295 is a direct chat;
    // anything else ("dm:", "dm:abc", "dm:-1", "dm:+5", "dm: 5", a number past the range) is a
    // channel key, so no text wraps round to the chat of another node.
    static ChatTarget parse(const QString& chatId);
    static ChatTarget direct(quint32 peer) { return ChatTarget{peer, QString()}; }
    static ChatTarget channel(const QString& key) { return ChatTarget{std::nullopt, key}; }
    static QString directId(quint32 peer);

    bool operator==(const ChatTarget&) const = default;
};

// A chat's stored read marker: a direct chat's by its peer, a channel chat's by its key (a chat
// id that names no peer, such as "dm:x", is a channel key). None while absent or unreadable.
std::optional<QDateTime> storedReadMark(const AppSettings& settings, const QString& chatId);
// Stores a chat's read marker; completes when written.
[[nodiscard]] QFuture<void> saveReadMark(AppSettings& settings, const QString& chatId, const QDateTime& mark);
