/*
 * Shows the message filter from ChatSettings and sends edits to AppSettings. No setter touches a
 * local copy: the page sees an edit only when ChatSettings announces the change, which is
 * forwarded as changed(). Word edits read the current list, alter it and write it back whole as
 * JSON text.
 */
#include "settings/ui/message_filter_model.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/message_filter.h"
#include "settings/ui/settings_context.h"
#include "store/app_settings.h"

#include <QJsonArray>
#include <QJsonDocument>

MessageFilterModel::MessageFilterModel(SettingsContext* context, QObject* parent) : QObject(parent) { link(context); }

MessageFilterModel::MessageFilterModel(ChatSettings* settings, AppSettings* store, QObject* parent) : QObject(parent) {
    _bind(settings, store);
}

void MessageFilterModel::contextSet() {
    ProviderContainer& providers = context()->container();
    _bind(providers.chatProviders().settings(), &providers.appSettings());
}

void MessageFilterModel::_bind(ChatSettings* settings, AppSettings* store) {
    _settings = settings;
    _store = store;
    if (_settings) connect(_settings, &ChatSettings::messageFilterChanged, this, &MessageFilterModel::changed);
}

bool MessageFilterModel::enabled() const { return _settings && _settings->messageFilterOn(); }

QStringList MessageFilterModel::words() const { return _settings ? _settings->messageFilterWords() : QStringList{}; }

void MessageFilterModel::setEnabled(bool on) {
    if (_store) _store->setMessagesFilterOn(on);
}

bool MessageFilterModel::add(const QString& text) {
    const QString word = text.trimmed();
    if (word.isEmpty()) return false;
    // Checked before anything is stored, so a pattern that does not compile never reaches the list
    // from here.
    if (!compileFilterWord(word)) {
        emit toast(QStringLiteral("Неверное регулярное выражение"), 2);
        return false;
    }
    const QStringList before = words();
    const QStringList after = addFilterWord(before, word);
    // A word already in the list leaves it unchanged, so nothing is written, yet the result is
    // still true and the field is cleared.
    if (after != before && _store) _store->setMessagesFilterWords(encodeWords(after));
    return true;
}

void MessageFilterModel::remove(const QString& word) {
    QStringList list = words();
    // removeAll returns how many entries went; at 0 the store is left alone.
    if (list.removeAll(word) > 0 && _store) _store->setMessagesFilterWords(encodeWords(list));
}

QString MessageFilterModel::encodeWords(const QStringList& words) {
    // Compact form has no spaces or line breaks: the words a and b become ["a","b"].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact));
}
