#include "chat/chat_settings.h"

#include "chat/recent_reactions.h"
#include "store/app_settings.h"

ChatSettings::ChatSettings(AppSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    connect(&_settings, &AppSettings::messagesFilterOnChanged, this, &ChatSettings::_onFilterChanged);
    connect(&_settings, &AppSettings::messagesFilterWordsChanged, this, &ChatSettings::_onFilterChanged);
    connect(&_settings, &AppSettings::messagesFilterOffChatsChanged, this, &ChatSettings::messageFilterOffChatsChanged);
    connect(&_settings, &AppSettings::messagesShowIgnoredChanged, this, &ChatSettings::showIgnoredMessagesChanged);
    connect(&_settings, &AppSettings::chatRecentReactionsChanged, this, &ChatSettings::recentReactionsChanged);
    connect(&_settings, &AppSettings::chatGlyphZipLevelChanged, this, &ChatSettings::glyphZipLevelChanged);
    connect(&_settings, &AppSettings::chatShowImagesChanged, this, &ChatSettings::showImagesChanged);
    _filter = MessageFilter(messageFilterOn(), messageFilterWords());
}

bool ChatSettings::messageFilterOn() const { return _settings.messagesFilterOn(); }

QStringList ChatSettings::messageFilterWords() const { return decodeStringList(_settings.messagesFilterWords()); }

QSet<QString> ChatSettings::messageFilterOffChats() const {
    const QStringList ids = _settings.messagesFilterOffChats();
    return QSet<QString>(ids.begin(), ids.end());
}

QStringList ChatSettings::messageFilterOffChatList() const { return _settings.messagesFilterOffChats(); }

bool ChatSettings::showIgnoredMessages() const { return _settings.messagesShowIgnored(); }

QStringList ChatSettings::recentReactions() const {
    QStringList recent = _settings.chatRecentReactions();
    recent.removeAll(QString());
    return recent;
}

int ChatSettings::glyphZipLevel() const { return _settings.chatGlyphZipLevel(); }

bool ChatSettings::showImages() const { return _settings.chatShowImages(); }

QFuture<void> ChatSettings::rememberReaction(const QString& emoji) {
    // The stored list first: a reaction made before the settings were read keeps the others.
    return _settings.loaded()
        .then(this,
              [this, emoji] { return _settings.saveChatRecentReactions(::useReaction(recentReactions(), emoji)); })
        .unwrap();
}

void ChatSettings::_onFilterChanged() {
    const MessageFilter next(messageFilterOn(), messageFilterWords());
    _filter = next;
    emit messageFilterChanged();
}
