#pragma once

#include "settings/app_release.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class ReleaseSource;
class SettingValues;

// The automatic update check and the badge that announces a newer release.
//
// Once the settings are read, the check runs when "update.autoCheck" is not "false" — once per
// run, and again whenever that setting changes; any failure counts as no update. The badge shows
// the release found unless its version equals "update.dismissed"; dismissing stores the version
// there, which hides the badge until a newer version is found.
class UpdateBadge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY latestChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY badgeChanged)
    Q_PROPERTY(QString version READ version NOTIFY badgeChanged)
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY badgeChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY badgeChanged)

public:
    // Without a source (a build without the release check) nothing is ever announced.
    UpdateBadge(SettingValues& settings, ReleaseSource* source, QString installedVersion, QObject* parent = nullptr);

    bool checking() const { return _checking; }
    // The newer release the check found; none before, without, or after a failure.
    const std::optional<AppRelease>& latest() const { return _latest; }
    // The release to announce.
    std::optional<AppRelease> badge() const;
    bool visible() const { return badge().has_value(); }
    QString version() const { return badge() ? badge()->version : QString(); }
    QUrl pageUrl() const { return badge() ? badge()->pageUrl : QUrl(); }
    QString notes() const { return badge() ? badge()->notes : QString(); }
    // How many checks were started.
    int checks() const { return _checks; }

    // Stores the announced version in "update.dismissed".
    Q_INVOKABLE void dismiss();

    // The user's own check: the newer release than the installed one, or none. Fails with the
    // query's failure, or at once when the build has no release check.
    [[nodiscard]] QFuture<std::optional<AppRelease>> checkNow();
    // Runs the automatic check again (when it is on), as after a change of its setting.
    void recheck();

signals:
    void latestChanged();
    void badgeChanged();

private:
    void _check();

    SettingValues& _settings;
    ReleaseSource* _source;
    QString _installed;
    std::optional<bool> _autoCheck;
    std::optional<AppRelease> _latest;
    bool _checking = false;
    int _generation = 0;
    int _checks = 0;
};
