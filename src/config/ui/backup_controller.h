#pragma once

#include "config/device_profile.h"
#include "config/ui/config_link.h"
#include "config/ui/profile_review.h"

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QDate>
#include <QObject>

#include <functional>

// The backup page: exports the connected radio's stored configuration as a device-profile file
// and writes such a file back into the radio after the user reviewed its parts. Both need the own
// node number; writing also needs a radio that can send.
class BackupController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool hasOwnNode READ hasOwnNode NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "3 / 12  Сеть" while a profile is written; empty otherwise.
    Q_PROPERTY(QString progress READ progress NOTIFY changed)
    // The review of the file being imported; null while none is open.
    Q_PROPERTY(ProfileReview* review READ review NOTIFY reviewChanged)

public:
    explicit BackupController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    bool hasOwnNode() const;
    bool canExport() const { return hasOwnNode() && !_busy; }
    bool canImport() const;
    bool busy() const { return _busy; }
    const QString& progress() const { return _progress; }
    ProfileReview* review() const { return _review; }

    // The progress line of a step.
    static QString progressLine(int done, int count, const QString& title);

    // Today's date for the file name and the pause between written steps; tests fix them.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    deviceprofile::Pause pause = deviceprofile::timerPause;

    // The user answered "Сохранить" to the export warning: collects the stored configuration and
    // runs the save step with the profile file name.
    Q_INVOKABLE void exportProfile();
    // "Импорт настроек": the open dialog, the file's checks and the plan; a plan to review opens
    // the review (reviewRequested).
    Q_INVOKABLE void importProfile();
    // "Записать" in the review: writes the chosen parts.
    Q_INVOKABLE void write();
    // The review was closed without an answer.
    Q_INVOKABLE void dismissReview();

signals:
    void changed();
    void reviewChanged();
    void reviewRequested();
    // A toast for the page: kind 0 information, 1 success, 2 error.
    void toast(const QString& text, int kind);

private:
    void contextSet() override;
    void _setReview(ProfileReview* review);
    void _planFile(const QByteArray& bytes);

    bool _busy = false;
    bool _opening = false;
    QString _progress;
    ProfileReview* _review = nullptr;
};
