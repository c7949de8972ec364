#pragma once

#include "settings/appearance.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class LiveSettings;
class LiveSources;

// The application-wide settings that the shell and the settings screens follow, each parsed with
// its default: the automatic connection, theme, accent, mention colour, screen orientation,
// position sharing and its interval, the update check, and the per-node mute flag and note.
// Every property changes as soon as its key is written anywhere. Until the settings have been
// read (`ready` false) the properties give their defaults.
//
// Flags follow one of two rules: "on unless false" (the flag is on for every text but "false")
// or "on only when true". Enumerations are read by their exact stored name.
class SettingValues : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY autoConnectChanged)
    Q_PROPERTY(QString appTheme READ appThemeText NOTIFY appThemeChanged)
    Q_PROPERTY(QString accent READ accentKey NOTIFY accentChanged)
    Q_PROPERTY(quint32 accentColor READ accentColor NOTIFY accentChanged)
    // The accent key of the mention colour; "" when mentions are not highlighted.
    Q_PROPERTY(QString mentionColor READ mentionColorKey NOTIFY mentionColorChanged)
    Q_PROPERTY(QString screenOrientation READ screenOrientationText NOTIFY screenOrientationChanged)
    Q_PROPERTY(bool positionShare READ positionShare NOTIFY positionShareChanged)
    Q_PROPERTY(int positionIntervalMin READ positionIntervalMin NOTIFY positionIntervalMinChanged)
    Q_PROPERTY(bool updateAutoCheck READ updateAutoCheck NOTIFY updateAutoCheckChanged)
    // The version whose update notice the user dismissed; "" when none.
    Q_PROPERTY(QString updateDismissed READ updateDismissedText NOTIFY updateDismissedChanged)

public:
    SettingValues(LiveSources& sources, LiveSettings& settings, QObject* parent = nullptr);

    bool ready() const;
    // "connection.autoConnect": on unless "false".
    bool autoConnect() const;
    // "app.theme": system, light, dark or black by name; system otherwise.
    AppTheme appTheme() const;
    QString appThemeText() const { return appThemeName(appTheme()); }
    // "app.accent": the accent with that key; teal otherwise.
    Accent accent() const;
    QString accentKey() const { return accent().key; }
    quint32 accentColor() const { return accent().color; }
    // "app.mentionColor": none for "off", the accent of that key, green for anything else.
    std::optional<Accent> mentionColor() const;
    QString mentionColorKey() const;
    // "app.orientation": by name; auto otherwise.
    ScreenOrientation screenOrientation() const;
    QString screenOrientationText() const { return screenOrientationName(screenOrientation()); }
    // "position.share": on only when "true".
    bool positionShare() const;
    // "position.intervalMin": a whole number of minutes, at least 1; 15 for anything else.
    int positionIntervalMin() const;
    // "update.autoCheck": on unless "false".
    bool updateAutoCheck() const;
    // "update.dismissed": the stored text unchanged; none while absent.
    std::optional<QString> updateDismissed() const;
    QString updateDismissedText() const { return updateDismissed().value_or(QString()); }
    // "node.mute." + N: on only when "true".
    Q_INVOKABLE bool nodeMuted(qint64 nodeNum) const;
    // "node.note." + N: the stored text; "" when absent.
    Q_INVOKABLE QString nodeNote(qint64 nodeNum) const;

    // Writes a setting through the active node database (which hands it to the application
    // database); completes when written, with the write's failure when it fails.
    QFuture<void> saveSetting(const QString& key, const QString& value);
    // The same for screens; a failure is reported through saveFailed.
    Q_INVOKABLE void save(const QString& key, const QString& value);

    // Parse rules, also used where a setting is read once.
    static int parseIntervalMin(const std::optional<QString>& text);
    static std::optional<int> parseWholeNumber(const std::optional<QString>& text);

signals:
    void readyChanged();
    void autoConnectChanged();
    void appThemeChanged();
    void accentChanged();
    void mentionColorChanged();
    void screenOrientationChanged();
    void positionShareChanged();
    void positionIntervalMinChanged();
    void updateAutoCheckChanged();
    void updateDismissedChanged();
    void nodeMutedChanged(qint64 nodeNum);
    void nodeNoteChanged(qint64 nodeNum);
    void saveFailed(const QString& key, const QString& error);

private:
    void _onChanged(const QSet<QString>& keys);

    LiveSources& _sources;
    LiveSettings& _settings;
};
