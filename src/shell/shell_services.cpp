#include "shell/shell_services.h"

#include "map/ui/map_page_model.h"

#include "app/journal_file.h"
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "settings/appearance.h"
#include "shell/app_lifecycle.h"
#include "shell/app_router.h"
#include "shell/keep_alive.h"
#include "shell/link_badge_state.h"
#include "shell/linked_node.h"
#include "shell/shell_status.h"
#include "shell/system_color_scheme.h"
#include "shell/theme.h"
#include "shell/toasts.h"
#include "store/app_database.h"
#include "store/sql/live_query.h"

namespace {
ShellServices* _installed = nullptr;
}

ShellServices::ShellServices(ProviderContainer* providers, QObject* parent)
    : QObject(parent),
      _providers(providers),
      _theme(std::make_unique<Theme>(nullptr)),
      _systemScheme(std::make_unique<SystemColorScheme>()),
      _toasts(std::make_unique<Toasts>(nullptr)),
      _router(std::make_unique<AppRouter>(nullptr)) {
    RadioSession* radio = nullptr;
    if (_providers) {
        radio = &_providers->radioProvider();
        _linkedNode = std::make_unique<LinkedNode>(*_providers);
    }
    _status = std::make_unique<ShellStatus>(radio);
    _linkBadge = std::make_unique<LinkBadgeState>(*_router, radio, _linkedNode.get());
    connect(_systemScheme.get(), &SystemColorScheme::darkChanged, _theme.get(), &Theme::setSystemDark);
    if (_providers)
        _watchAppearance();
}

ShellServices::~ShellServices() {
    if (_installed == this)
        _installed = nullptr;
}

ShellServices& ShellServices::current() {
    if (!_installed)
        _installed = new ShellServices();
    return *_installed;
}

void ShellServices::install(ShellServices* services) {
    _installed = services;
    // The feature screens reach the application's values through the installed services.
    MapPageModel::setProviders(services ? services->providers() : nullptr);
}

void ShellServices::_watchAppearance() {
    // Settings live in the application database whichever node database is active.
    AppDatabase& settings = _providers->appDatabaseProvider();
    _themeSetting = settings.watchSetting(QStringLiteral("app.theme"), this,
                                          [this](const std::optional<QString>& value) {
                                              _theme->setChoice(parseAppTheme(value));
                                          });
    _accentSetting = settings.watchSetting(QStringLiteral("app.accent"), this,
                                           [this](const std::optional<QString>& value) {
                                               _theme->setSeed(QColor::fromRgba(parseAccent(value).color));
                                           });
}

void ShellServices::keepServicesAlive() {
    if (!_providers || _keepAlive)
        return;
    _keepAlive = std::make_unique<KeepAliveFeed>(_providers->radioProvider(), std::make_unique<NoKeepAlive>());
}

void ShellServices::followLifecycle(QWindow& window) {
    if (!_providers)
        return;
    _lifecycle = std::make_unique<AppLifecycle>(window);
    connect(_lifecycle.get(), &AppLifecycle::resumed, this, [this] {
        _providers->journalProvider().add(JournalKind::app, QStringLiteral("Приложение на экране"));
    });
    connect(_lifecycle.get(), &AppLifecycle::paused, this, [this] {
        _providers->journalProvider().add(JournalKind::app, QStringLiteral("Приложение свёрнуто"));
        _providers->journalFileProvider().flush();
    });
}
