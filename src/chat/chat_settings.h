#pragma once

#include "chat/message_filter.h"
#include "core/async/future_outcome.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>

class AppSettings;

// The settings the chat screens and the message alerts follow, read from the typed settings with
// their defaults: the word filter (messagesFilterOn, messagesFilterWords), the chats where it is
// off (messagesFilterOffChats), whether messages of ignored nodes are shown (messagesShowIgnored),
// the recent reactions (chatRecentReactions), the glyph compression level (chatGlyphZipLevel) and
// whether pictures are previewed (chatShowImages).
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
    explicit ChatSettings(AppSettings& settings, QObject* parent = nullptr);

    // Off by default.
    bool messageFilterOn() const;
    // Every text of the stored JSON array.
    QStringList messageFilterWords() const;
    // The filter built from both (compiled once per change).
    const MessageFilter& messageFilter() const { return _filter; }
    // The chat ids where the filter is off; empty for absent or bad text.
    QSet<QString> messageFilterOffChats() const;
    QStringList messageFilterOffChatList() const;
    // Off by default.
    bool showIgnoredMessages() const;
    // The non-empty texts of the stored JSON list.
    QStringList recentReactions() const;
    // A whole number; 0 when absent or not a number.
    int glyphZipLevel() const;
    // On by default.
    bool showImages() const;

    // Records an emoji the user has just reacted with: it moves to the front of
    // the recent reactions (duplicates removed, at most 11). Completes when written.
    [[nodiscard]] QFuture<void> rememberReaction(const QString& emoji);
    // The write goes through AppSettings, which reports its failure.
    Q_INVOKABLE void useReaction(const QString& emoji) { ignoreOutcome(rememberReaction(emoji)); }

signals:
    void messageFilterChanged();
    void messageFilterOffChatsChanged();
    void showIgnoredMessagesChanged();
    void recentReactionsChanged();
    void glyphZipLevelChanged();
    void showImagesChanged();

private:
    void _onFilterChanged();

    AppSettings& _settings;
    MessageFilter _filter;
};
