#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class AppSettings;
class ChatSettings;
class ProviderContainer;

class SettingsContext;

// The message filter page: the switch that filters every chat and the list of filter words,
// each written at once.
class MessageFilterModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QStringList words READ words NOTIFY changed)

public:
    explicit MessageFilterModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    // Reads the filter from `settings` and writes it to `store` (writes are not waited for).
    MessageFilterModel(ChatSettings* settings, AppSettings* store, QObject* parent);

    bool enabled() const;
    QStringList words() const;

    Q_INVOKABLE void setEnabled(bool on);
    // Adds the typed text as a word. Returns whether the field is to be cleared: false for a
    // blank text or a pattern that does not compile (then `toast` says "Неверное регулярное
    // выражение"), true otherwise, also when the word was there already.
    Q_INVOKABLE bool add(const QString& text);
    // Removes every entry equal to the word.
    Q_INVOKABLE void remove(const QString& word);
    Q_INVOKABLE static bool isPattern(const QString& word) { return word.startsWith(QLatin1String("regex:")); }

    // The JSON text of a word list.
    static QString encodeWords(const QStringList& words);

signals:
    void changed();
    void toast(const QString& text, int kind);

private:
    void contextSet() override;
    void _bind(ChatSettings* settings, AppSettings* store);

    QPointer<ChatSettings> _settings;
    QPointer<AppSettings> _store;
};
