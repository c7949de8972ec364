#include "settings/ui/message_filter_model.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/message_filter.h"
#include "settings/setting_values.h"
#include "settings/ui/settings_ui.h"
#include "store/tables/setting_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

MessageFilterModel::Save installedSave() {
    QPointer<ProviderContainer> providers = SettingsUi::providers();
    return [providers](const QString& key, const QString& value) {
        if (providers) providers->settingValues().save(key, value);
    };
}

ChatSettings* installedSettings() {
    ProviderContainer* providers = SettingsUi::providers();
    return providers ? providers->chatProviders().settings() : nullptr;
}

}  // namespace

MessageFilterModel::MessageFilterModel(QObject* parent)
    : MessageFilterModel(installedSettings(), installedSave(), parent) {}

MessageFilterModel::MessageFilterModel(ChatSettings* settings, Save save, QObject* parent)
    : QObject(parent), _settings(settings), _save(std::move(save)) {
    if (_settings) connect(_settings, &ChatSettings::messageFilterChanged, this, &MessageFilterModel::changed);
}

bool MessageFilterModel::enabled() const { return _settings && _settings->messageFilterOn(); }

QStringList MessageFilterModel::words() const { return _settings ? _settings->messageFilterWords() : QStringList{}; }

void MessageFilterModel::setEnabled(bool on) { _save(SettingKeys::messagesFilterOn, settingrule::Flag::text(on)); }

bool MessageFilterModel::add(const QString& text) {
    const QString word = text.trimmed();
    if (word.isEmpty()) return false;
    if (!compileFilterWord(word)) {
        emit toast(QStringLiteral("Неверное регулярное выражение"), 2);
        return false;
    }
    const QStringList before = words();
    const QStringList after = addFilterWord(before, word);
    if (after != before) _save(SettingKeys::messagesFilterWords, encodeWords(after));
    return true;
}

void MessageFilterModel::remove(const QString& word) {
    QStringList list = words();
    if (list.removeAll(word) > 0) _save(SettingKeys::messagesFilterWords, encodeWords(list));
}

QString MessageFilterModel::encodeWords(const QStringList& words) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact));
}
