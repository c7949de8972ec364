/*
 * Shows the installed version, runs the update check the user asks for and reports its outcome
 * through the toast signal. Both the container constructor and contextSet go through _bind, which
 * stores the provider container the rest works on. Without one the getters answer with defaults
 * and the actions do nothing.
 */
#include "settings/ui/about_model.h"

#include "app/provider_container.h"
#include "settings/ui/settings_context.h"
#include "settings/update_badge.h"
#include "store/app_settings.h"
#include "store/sql/error_text.h"

#include <QDesktopServices>

AboutModel::AboutModel(SettingsContext* context, QObject* parent) : QObject(parent) { link(context); }

AboutModel::AboutModel(ProviderContainer* providers, QObject* parent) : QObject(parent) { _bind(providers); }

void AboutModel::contextSet() { _bind(&context()->container()); }

void AboutModel::_bind(ProviderContainer* providers) {
    _providers = providers;
    if (!_providers) return;
    // Signal to signal: a change of the stored switch, from here or elsewhere, reaches the page as
    // autoCheckChanged.
    connect(&_providers->appSettings(), &AppSettings::updateAutoCheckChanged, this, &AboutModel::autoCheckChanged);
}

QString AboutModel::version() const {
    const QString version = _providers ? _providers->appVersionProvider() : QString();
    return version.isEmpty() ? QStringLiteral("…") : version;
}

bool AboutModel::autoCheck() const { return !_providers || _providers->appSettings().updateAutoCheck(); }

void AboutModel::setAutoCheck(bool on) {
    if (_providers) _providers->appSettings().setUpdateAutoCheck(on);
}

void AboutModel::check() {
    if (_checking || !_providers) return;
    // Raised before the request goes out, so that a quick answer cannot lower it first.
    _checking = true;
    emit checkingChanged();
    // The container may go while the check runs; a found release then ends without a toast.
    QPointer<ProviderContainer> providers = _providers;
    _providers->updateBadgeProvider()
        .checkNow()
        .then(this,
              [this, providers](const std::optional<AppRelease>& release) {
                  if (!release) {
                      emit toast(QStringLiteral("Установлена последняя версия"), 0, QUrl());
                  } else if (providers) {
                      // The dismissal is cleared first, so that recheck already finds it gone.
                      providers->appSettings().setUpdateDismissed(QString());
                      providers->updateBadgeProvider().recheck();
                      emit toast(QStringLiteral("Доступна версия ") + release->version +
                                     QStringLiteral(" — нажмите, чтобы скачать"),
                                 0, release->pageUrl);
                  }
                  _checking = false;
                  emit checkingChanged();
              })
        .onFailed(this, [this](const std::exception& failure) {
            // The flag falls on this path too, or check() would refuse from then on.
            emit toast(QStringLiteral("Не удалось проверить: ") + errorText(failure), 2, QUrl());
            _checking = false;
            emit checkingChanged();
        });
}

// False means refused here or not opened by the desktop.
bool openReleasePage(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}
