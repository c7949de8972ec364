#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QUrl>

class ProviderContainer;

class SettingsContext;

// The about card of the settings tree: the installed version, the user's own update check and
// the switch of the automatic check at start.
class AboutModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool autoCheck READ autoCheck NOTIFY autoCheckChanged)

public:
    explicit AboutModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    AboutModel(ProviderContainer* providers, QObject* parent);

    QString version() const;
    bool checking() const { return _checking; }
    bool autoCheck() const;

    // "Проверить обновления": nothing while a check runs. The outcome is a toast; a newer
    // release also clears the dismissal so that the banner comes back for it.
    Q_INVOKABLE void check();
    Q_INVOKABLE void setAutoCheck(bool on);

signals:
    void checkingChanged();
    void autoCheckChanged();
    // A toast: the text, its kind (0 info, 1 success, 2 error) and, when not empty, the page the
    // toast opens when clicked.
    void toast(const QString& text, int kind, const QUrl& openOnTap);

private:
    void contextSet() override;
    void _bind(ProviderContainer* providers);

    QPointer<ProviderContainer> _providers;
    bool _checking = false;
};

// Opens a release page in the system browser; only https addresses are opened.
bool openReleasePage(const QUrl& url);
