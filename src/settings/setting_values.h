#pragma once

#include "settings/appearance.h"

#include <QObject>
#include <QString>

#include <optional>

class AppSettings;

// The application-wide settings that the shell and the settings screens follow, as the values
// of the program's own types, read from the typed settings with their defaults: the automatic
// connection, theme, accent, mention colour, screen orientation, position sharing and its
// interval and the update check. Every property changes as soon as its setting is written
// anywhere. Until the settings have been read (`ready` false) the properties give their defaults.
// Enumerations are read by their exact stored name. Writes go through AppSettings.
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
    explicit SettingValues(AppSettings& settings, QObject* parent = nullptr);

    bool ready() const;
    // Where these values are read and written.
    AppSettings& store() const { return _settings; }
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
    // "update.dismissed": the stored text unchanged; none while absent or empty.
    std::optional<QString> updateDismissed() const;
    QString updateDismissedText() const { return updateDismissed().value_or(QString()); }

    // Parse rule of the sharing interval, also used where it is read once.
    static int parseIntervalMin(const std::optional<QString>& text);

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

private:
    AppSettings& _settings;
};
