#include "chat/chat_settings.h"

#include "chat/recent_reactions.h"
#include "store/app_database.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"

ChatSettings::ChatSettings(LiveSources& sources, LiveSettings& settings, QObject* parent)
    : QObject(parent), _sources(sources), _settings(settings) {
    connect(&_settings, &LiveSettings::changed, this, &ChatSettings::_onChanged);
    _filter = MessageFilter(messageFilterOn(), messageFilterWords());
}

bool ChatSettings::messageFilterOn() const {
    return settingFlag(_settings.value(SettingKeys::messagesFilterOn), SettingDefaults::messagesFilterOn);
}

QStringList ChatSettings::messageFilterWords() const {
    return decodeStringList(_settings.value(SettingKeys::messagesFilterWords));
}

QSet<QString> ChatSettings::messageFilterOffChats() const {
    const QStringList ids = decodeStringList(_settings.value(SettingKeys::messagesFilterOffChats));
    return QSet<QString>(ids.begin(), ids.end());
}

QStringList ChatSettings::messageFilterOffChatList() const {
    return decodeStringList(_settings.value(SettingKeys::messagesFilterOffChats));
}

bool ChatSettings::showIgnoredMessages() const {
    return settingFlag(_settings.value(SettingKeys::messagesShowIgnored), SettingDefaults::messagesShowIgnored);
}

QStringList ChatSettings::recentReactions() const {
    return parseRecentReactions(_settings.value(SettingKeys::chatRecentReactions));
}

int ChatSettings::glyphZipLevel() const {
    return settingrule::WholeNumber::read(_settings.value(SettingKeys::chatGlyphZipLevel),
                                          SettingDefaults::chatGlyphZipLevel);
}

bool ChatSettings::showImages() const {
    return settingFlag(_settings.value(SettingKeys::chatShowImages), SettingDefaults::chatShowImages);
}

QFuture<void> ChatSettings::rememberReaction(const QString& emoji) {
    AppDatabase& db = _sources.database();
    return db.getSetting(SettingKeys::chatRecentReactions)
        .then(this,
              [&db, emoji](const std::optional<QString>& stored) {
                  return db.setSetting(SettingKeys::chatRecentReactions,
                                       recentReactionsText(::useReaction(parseRecentReactions(stored), emoji)));
              })
        .unwrap();
}

void ChatSettings::_onChanged(const QSet<QString>& keys) {
    if (keys.contains(SettingKeys::messagesFilterOn) || keys.contains(SettingKeys::messagesFilterWords)) {
        _filter = MessageFilter(messageFilterOn(), messageFilterWords());
        emit messageFilterChanged();
    }
    if (keys.contains(SettingKeys::messagesFilterOffChats)) emit messageFilterOffChatsChanged();
    if (keys.contains(SettingKeys::messagesShowIgnored)) emit showIgnoredMessagesChanged();
    if (keys.contains(SettingKeys::chatRecentReactions)) emit recentReactionsChanged();
    if (keys.contains(SettingKeys::chatGlyphZipLevel)) emit glyphZipLevelChanged();
    if (keys.contains(SettingKeys::chatShowImages)) emit showImagesChanged();
}
