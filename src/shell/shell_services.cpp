#include "shell/shell_services.h"

#include "app/frame_pipeline.h"
#include "app/journal_file.h"
#include "app/provider_container.h"
#include "app/store_status.h"
#include "core/async/future_outcome.h"
#include "core/radio/journal.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "settings/appearance.h"
#include "shell/app_lifecycle.h"
#include "shell/app_router.h"
#include "shell/close_question.h"
#include "shell/desktop_tray.h"
#include "shell/error_journal.h"
#include "shell/keep_alive.h"
#include "shell/link_badge_state.h"
#include "shell/linked_node.h"
#include "shell/local_notifier.h"
#include "shell/notification_wiring.h"
#include "shell/qt_tray_backend.h"
#include "shell/quit_question.h"
#include "shell/shell_status.h"
#include "shell/system_color_scheme.h"
#include "store/app_settings.h"

#include <limits>
#include "app/position_sharing.h"
#include "chat/chat_providers.h"
#include "mirror/mirror_providers.h"
#include "mirror/mirror_realtime.h"
#include "mqtt/mqtt_proxy.h"
#include "mqtt/mqtt_proxy_state.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_providers.h"
#include "settings/setting_values.h"
#include "settings/update_badge.h"

namespace {
ShellServices* _installed = nullptr;
}

ShellServices::ShellServices(ProviderContainer* providers, QObject* parent)
    : QObject(parent),
      _providers(providers),
      _kit(std::make_unique<KitServices>()),
      _systemScheme(std::make_unique<SystemColorScheme>()),
      _router(std::make_unique<AppRouter>(nullptr)),
      _closeQuestion(std::make_unique<CloseQuestion>(nullptr)),
      _quitQuestion(std::make_unique<QuitQuestion>(nullptr)) {
    _closeQuestion->setProviders(_providers);
    RadioSession* radio = nullptr;
    if (_providers) {
        radio = &_providers->radioProvider();
        // Received frames still waiting in memory when the program ends get one more try.
        FramePipeline* pipeline = &_providers->framePipeline();
        _quitQuestion->setStoreBeforeExit([pipeline] { return pipeline->storeBeforeExit(); });
        _quitQuestion->setJournal(&_providers->journalProvider());
        _linkedNode = std::make_unique<LinkedNode>(*_providers);
    }
    _status = std::make_unique<ShellStatus>(radio);
    _linkBadge = std::make_unique<LinkBadgeState>(*_router, radio, _linkedNode.get());
    connect(_systemScheme.get(), &SystemColorScheme::darkChanged, &_kit->theme(), &Theme::setSystemDark);
    _kit->setNavigation(_router.get());
    if (_providers) _followProviders();
}

ShellServices::~ShellServices() {
    // The watchers and the tray go before the objects they follow.
    _notifications.reset();
    _tray.reset();
    if (_installed == this) install(nullptr);
}

Theme& ShellServices::theme() { return _kit->theme(); }

Toasts& ShellServices::toasts() { return _kit->toasts(); }

ShellServices& ShellServices::current() {
    if (!_installed) {
        _installed = new ShellServices();
        KitServices::install(&_installed->kit());
    }
    return *_installed;
}

void ShellServices::install(ShellServices* services) {
    _installed = services;
    KitServices::install(services ? services->_kit.get() : nullptr);
}

void ShellServices::_followProviders() {
    // The theme while the settings load is the system mode with the teal accent (the defaults of
    // the setting values).
    SettingValues& values = _providers->settingValues();
    auto applyTheme = [this, &values] { _kit->theme().setChoice(values.appTheme()); };
    auto applyAccent = [this, &values] { _kit->theme().setSeed(QColor::fromRgba(values.accentColor())); };
    auto applyMention = [this, &values] {
        // "off" keeps the last colour: no bubble asks for it then.
        if (const std::optional<Accent> mention = values.mentionColor())
            _kit->theme().setMentionSeed(QColor::fromRgba(mention->color));
    };
    connect(&values, &SettingValues::appThemeChanged, this, applyTheme);
    connect(&values, &SettingValues::accentChanged, this, applyAccent);
    connect(&values, &SettingValues::mentionColorChanged, this, applyMention);
    applyTheme();
    applyAccent();
    applyMention();

    // A setting that could not be stored is shown once, whoever wrote it; a failed reading of the
    // settings once for each new failure text. Each failure is also an error line of the journal,
    // in the failure's own words, as an error nothing caught would be.
    AppSettings& settings = _providers->appSettings();
    Journal& journal = _providers->journalProvider();
    connect(&settings, &AppSettings::writeFailed, this,
            [this, &journal](const QString& key, const QString& error, const QString& detail) {
                journalError(journal, QStringLiteral("Настройка «%1» не сохранена: %2").arg(key, detail));
                toasts().show(QStringLiteral("Не удалось сохранить: ") + error, ToastKind::error);
            });
    connect(&settings, &AppSettings::readFailed, this, [this, &journal](const QString& error, const QString& detail) {
        journalError(journal, QStringLiteral("Настройки не прочитаны: ") + detail);
        if (error == std::exchange(_settingsReadFailure, error)) return;
        toasts().show(QStringLiteral("Не удалось загрузить: ") + error, ToastKind::error);
    });

    ChatProviders& chats = _providers->chatProviders();
    auto applyUnread = [this, &chats] {
        _status->setUnreadTotal(int(std::min<qint64>(chats.totalUnread(), std::numeric_limits<int>::max())));
    };
    connect(&chats, &ChatProviders::totalUnreadChanged, this, applyUnread);
    applyUnread();

    // What the program cannot keep stays on the badge and above the pages until it is mended.
    StoreStatus& store = _providers->storeStatusProvider();
    auto applyStore = [this, &store] { _linkBadge->setStoreProblem(store.message()); };
    connect(&store, &StoreStatus::changed, this, applyStore);
    applyStore();

    // The mirror's globe on the link badge follows the realtime feed while there is one.
    MirrorProviders& mirror = _providers->mirrorProvider();
    auto applyMirror = [this, &mirror] {
        MirrorRealtime* realtime = mirror.mirrorRealtime();
        _linkBadge->setMirrorLevel(realtime ? std::optional<LinkLevel>(mirrorLinkLevel(realtime->state()))
                                            : std::nullopt);
    };
    auto followRealtime = [this, &mirror, applyMirror] {
        disconnect(_realtimeWatch);
        if (MirrorRealtime* realtime = mirror.mirrorRealtime())
            _realtimeWatch = connect(realtime, &MirrorRealtime::changed, this, applyMirror);
        applyMirror();
    };
    connect(&mirror, &MirrorProviders::mirrorRealtimeChanged, this, followRealtime);
    followRealtime();
}

void ShellServices::followUpdates() {
    if (!_providers || _followingUpdates) return;
    _followingUpdates = true;
    UpdateBadge& update = _providers->updateBadgeProvider();
    auto applyUpdate = [this, &update] { _status->setUpdateAvailable(update.visible()); };
    connect(&update, &UpdateBadge::badgeChanged, this, applyUpdate);
    applyUpdate();
}

void ShellServices::keepServicesAlive(QWindow* window) {
    if (!_providers || _keepAlive) return;
    // In the root view's order: the mirror feed, position sharing, the MQTT client proxy, the
    // keep-alive status, the message alerts and the tray (_startDesktop), the node filter's
    // persistence. A desktop window has no screen orientation to apply.
    _providers->mirrorProvider();
    _providers->positionServiceProvider();
    MqttProxy& mqtt = _providers->mqttProxyProvider();
    _keepAlive = std::make_unique<KeepAliveFeed>(_providers->radioProvider(), std::make_unique<NoKeepAlive>());
    // The keep-alive status names the proxy's state while it is not inactive.
    auto applyMqtt = [this, &mqtt] {
        _keepAlive->setMqttStatus(mqtt.state() == MqttProxyState::inactive ? std::nullopt
                                                                           : std::optional<QString>(mqtt.statusText()));
    };
    connect(&mqtt, &MqttProxy::changed, this, applyMqtt);
    applyMqtt();
    if (window) _startDesktop(*window);
    // The node filter's persistence lives with the node list's filter; a filter that could not be
    // read is not stored either, which the journal tells.
    if (NodeFilterState* filter = _providers->nodeProviders().filter()) {
        Journal& journal = _providers->journalProvider();
        connect(filter, &NodeFilterState::failed, this, [&journal](const QString&, const QString& detail) {
            journalError(journal, QStringLiteral("Фильтр нод не прочитан: ") + detail);
        });
    }
}

void ShellServices::bringToFront() {
    if (_tray) _tray->bringToFront();
}

void ShellServices::_startDesktop(QWindow& window) {
    Journal& journal = _providers->journalProvider();
    // Message and traceroute notifications; the tray's balloon stands in where no notification
    // service answers.
    _notifier = std::make_unique<LocalNotifier>();
    _notifier->setFallback([this](const QString& title, const QString& body, const QString& payload) {
        if (!_trayBackend || !_tray || !_tray->trayShown() || !_trayBackend->showMessage(title, body)) return false;
        _balloonPayload = payload;
        return true;
    });
    _notifications = std::make_unique<NotificationWiring>(
        *_providers, *_notifier, *_router, [this] { return _lifecycle && _lifecycle->foreground(); },
        [this] { bringToFront(); });

    // The tray, following "app.closeToTray" (on until the settings are read).
    _trayBackend = std::make_unique<QtTrayBackend>();
    connect(_trayBackend.get(), &TrayBackend::messageClicked, this, [this] {
        if (_notifier) _notifier->fallbackClicked(std::exchange(_balloonPayload, QString()));
    });
    _windowBackend = std::make_unique<QuickWindowBackend>(window);
    _tray = std::make_unique<DesktopTray>(
        *_trayBackend, *_windowBackend,
        [&journal](const QString& error) {
            journal.add(JournalKind::error, QStringLiteral("Трей недоступен: ") + error);
        },
        [this] { return _closeQuestion->ask(); });
    // Every end the user asks for (the tray's "Выход", "Выйти", closing the window without the
    // tray) first gives the frames waiting in memory one more try; a close is held back only
    // while frames wait.
    _quitQuestion->setWindowShown([&window] { return window.isVisible(); });
    _tray->setConfirmQuit([this] { return _quitQuestion->confirm(); });
    FramePipeline* pipeline = &_providers->framePipeline();
    _windowBackend->setHoldQuit([pipeline] { return !pipeline->isIdle(); });
    AppSettings& settings = _providers->appSettings();
    auto applyCloseToTray = [this, &settings] { _tray->setCloseToTray(settings.appCloseToTray()); };
    connect(&settings, &AppSettings::appCloseToTrayChanged, _tray.get(), applyCloseToTray);
    applyCloseToTray();
    // After the host has set up the window's closing.
    QMetaObject::invokeMethod(
        _tray.get(), [this] { _tray->init(); }, Qt::QueuedConnection);
}

void ShellServices::followLifecycle(QWindow& window) {
    if (!_providers) return;
    _lifecycle = std::make_unique<AppLifecycle>(window);
    connect(_lifecycle.get(), &AppLifecycle::resumed, this, [this] {
        _providers->journalProvider().add(JournalKind::app, QStringLiteral("Приложение на экране"));
        // A feed that may have gone stale in the background reconnects at once.
        _providers->mirrorProvider().resume();
    });
    connect(_lifecycle.get(), &AppLifecycle::paused, this, [this] {
        _providers->journalProvider().add(JournalKind::app, QStringLiteral("Приложение свёрнуто"));
        // Nothing waits for the write: the journal on screen keeps its lines whatever the file does.
        ignoreOutcome(_providers->journalFileProvider().flush());
    });
}
