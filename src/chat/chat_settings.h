#pragma once

#include "chat/message_filter.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>

class LiveSettings;
class LiveSources;

// The settings the chat screens and the message alerts follow, parsed with their defaults:
// the word filter ("messages.filter.on", "messages.filter.words"), the chats where it is off
// ("messages.filter.offChats"), whether messages of ignored nodes are shown
// ("messages.showIgnored"), the recent reactions ("chat.recentReactions"), the glyph compression
// level ("chat.glyphZipLevel") and whether pictures are previewed ("chat.showImages").
class ChatSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool messageFilterOn READ messageFilterOn NOTIFY messageFilterChanged)
    Q_PROPERTY(QStringList messageFilterWords READ messageFilterWords NOTIFY messageFilterChanged)
    Q_PROPERTY(QStringList messageFilterOffChats READ messageFilterOffChatList NOTIFY messageFilterOffChatsChanged)
    Q_PROPERTY(bool showIgnoredMessages READ showIgnoredMessages NOTIFY showIgnoredMessagesChanged)
    Q_PROPERTY(QStringList recentReactions READ recentReactions NOTIFY recentReactionsChanged)
    Q_PROPERTY(int glyphZipLevel READ glyphZipLevel NOTIFY glyphZipLevelChanged)
    Q_PROPERTY(bool showImages READ showImages NOTIFY showImagesChanged)

public:
    ChatSettings(LiveSources& sources, LiveSettings& settings, QObject* parent = nullptr);

    // "messages.filter.on": on only when "true".
    bool messageFilterOn() const;
    // "messages.filter.words": every text of the stored JSON array.
    QStringList messageFilterWords() const;
    // The filter built from both (compiled once per change).
    const MessageFilter& messageFilter() const { return _filter; }
    // "messages.filter.offChats": the chat ids where the filter is off; empty for absent or bad text.
    QSet<QString> messageFilterOffChats() const;
    QStringList messageFilterOffChatList() const;
    // "messages.showIgnored": on only when "true".
    bool showIgnoredMessages() const;
    // "chat.recentReactions": the non-empty texts of the stored JSON list.
    QStringList recentReactions() const;
    // "chat.glyphZipLevel": a whole number; 0 when absent or not a number.
    int glyphZipLevel() const;
    // "chat.showImages": on unless "false".
    bool showImages() const;

    // Records an emoji the user has just reacted with: it moves to the front of
    // "chat.recentReactions" (duplicates removed, at most 11). Completes when written.
    QFuture<void> rememberReaction(const QString& emoji);
    Q_INVOKABLE void useReaction(const QString& emoji) { rememberReaction(emoji); }

signals:
    void messageFilterChanged();
    void messageFilterOffChatsChanged();
    void showIgnoredMessagesChanged();
    void recentReactionsChanged();
    void glyphZipLevelChanged();
    void showImagesChanged();

private:
    void _onChanged(const QSet<QString>& keys);

    LiveSources& _sources;
    LiveSettings& _settings;
    MessageFilter _filter;
};
