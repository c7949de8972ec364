#include "shell/shell_services.h"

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

#include <limits>
#include "chat/chat_providers.h"
#include "nodes/node_providers.h"
#include "settings/setting_values.h"
#include "settings/update_badge.h"
#include "app/position_sharing.h"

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
        _followProviders();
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

void ShellServices::install(ShellServices* services) { _installed = services; }

void ShellServices::_followProviders() {
    // The theme while the settings load is the system mode with the teal accent (the defaults of
    // the setting values).
    SettingValues& values = _providers->settingValues();
    auto applyTheme = [this, &values] { _theme->setChoice(values.appTheme()); };
    auto applyAccent = [this, &values] { _theme->setSeed(QColor::fromRgba(values.accentColor())); };
    connect(&values, &SettingValues::appThemeChanged, this, applyTheme);
    connect(&values, &SettingValues::accentChanged, this, applyAccent);
    applyTheme();
    applyAccent();

    ChatProviders& chats = _providers->chatProviders();
    auto applyUnread = [this, &chats] {
        _status->setUnreadTotal(int(std::min<qint64>(chats.totalUnread(), std::numeric_limits<int>::max())));
    };
    connect(&chats, &ChatProviders::totalUnreadChanged, this, applyUnread);
    applyUnread();

    UpdateBadge& update = _providers->updateBadgeProvider();
    auto applyUpdate = [this, &update] { _status->setUpdateAvailable(update.visible()); };
    connect(&update, &UpdateBadge::badgeChanged, this, applyUpdate);
    applyUpdate();
}

void ShellServices::keepServicesAlive() {
    if (!_providers || _keepAlive)
        return;
    // In the root view's order; the mirror feed, the MQTT proxy, the message alerts, the tray and
    // the orientation applier join here as they are built.
    _providers->positionServiceProvider();
    _keepAlive = std::make_unique<KeepAliveFeed>(_providers->radioProvider(), std::make_unique<NoKeepAlive>());
    // The node filter's persistence lives with the node list's filter.
    _providers->nodeProviders().filter();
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
