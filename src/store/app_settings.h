#pragma once

#include "store/tables/setting_keys.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class LiveSettings;

// The value type of each setting rule, as properties name it.
#define TARVOLT_SETTING_TYPE_Flag bool
#define TARVOLT_SETTING_TYPE_Text QString
#define TARVOLT_SETTING_TYPE_WholeNumber int
#define TARVOLT_SETTING_TYPE_Count int
#define TARVOLT_SETTING_TYPE_PositiveDecimal double
#define TARVOLT_SETTING_TYPE_StringList QStringList

#define TARVOLT_SETTING_PROPERTY(name, Name, key, rule, fallback) \
    Q_PROPERTY(TARVOLT_SETTING_TYPE_##rule name READ name WRITE set##Name NOTIFY name##Changed)
#define TARVOLT_SETTING_ACCESSORS(name, Name, key, rule, fallback)                 \
    TARVOLT_SETTING_TYPE_##rule name() const {                                     \
        return _read<settingrule::rule>(SettingKeys::name, SettingDefaults::name); \
    }                                                                              \
    void set##Name(const TARVOLT_SETTING_TYPE_##rule& value) { _write<settingrule::rule>(SettingKeys::name, value); }
#define TARVOLT_SETTING_SIGNAL(name, Name, key, rule, fallback) void name##Changed();

// Every application setting as a typed property, made from the rows of TARVOLT_APP_SETTINGS:
// reading applies the row's rule and default to the stored text, writing stores the rule's text
// under the row's key, and each property's signal fires when its key was written by anyone
// (and once for all when the settings have been read). Until then the properties give their
// defaults. A write that fails is reported through writeFailed.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_PROPERTY)

public:
    // Stores the text of a key; the future completes when it is written.
    using Writer = std::function<QFuture<void>(const QString& key, const QString& text)>;

    AppSettings(LiveSettings& settings, Writer write, QObject* parent = nullptr);

    bool ready() const;
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_ACCESSORS)

signals:
    void readyChanged();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_SIGNAL)
    void writeFailed(const QString& key, const QString& error);

private:
    template <class Rule, class Constant>
    typename Rule::Type _read(QLatin1String key, const Constant& fallback) const {
        return Rule::read(_stored(key), fallback);
    }
    template <class Rule>
    void _write(QLatin1String key, const typename Rule::Type& value) {
        _store(key, Rule::text(value));
    }
    std::optional<QString> _stored(QLatin1String key) const;
    void _store(QLatin1String key, const QString& text);
    void _onChanged(const QSet<QString>& keys);
    void _emitAll();

    LiveSettings& _settings;
    Writer _writeText;
};
