/*
 * Builds the application's long-lived objects on first use and wires them to one another. A
 * typical accessor makes its object while the pointer is null and returns the same one afterwards,
 * so the order of construction follows from who asks first; some look twice, because making a
 * dependency can lead back to them. Frames go from the radio session through the pipeline to the
 * packet router and the active node database, and errors meet in reportError. A switch of node
 * database drops the objects bound to the old one and signals the others to follow. The destructor
 * releases users before what they use.
 */
#include "app/provider_container.h"

#include "app/frame_pipeline.h"
#include "app/journal_file.h"
#include "app/mirror_settings.h"
#include "app/position_sharing.h"
#include "app/qt_position_source.h"
#include "app/recent_connections_model.h"
#include "app/screen_clock.h"
#include "app/startup_connect.h"
#include "app/store_status.h"
#include "chat/chat_providers.h"
#include "config/admin_settings.h"
#include "config/key_backup_store.h"
#include "core/async/future_outcome.h"
#include "core/radio/frame_description.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "images/image_uploader.h"
#include "images/image_uploads.h"
#include "map/map_providers.h"
#include "mesh/message_sender.h"
#include "mesh/node_actions.h"
#include "mesh/packet_router.h"
#include "mqtt/mqtt_bridge.h"
#include "mqtt/mqtt_proxy.h"
#include "nodes/node_providers.h"
#include "nodes/system_clock.h"
#include "notify/open_chats.h"
#include "settings/node_db_actions.h"
#include "settings/radio_config.h"
#include "settings/release_source.h"
#include "settings/setting_values.h"
#include "settings/update_badge.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/node_dbs/active_node_db.h"
#include "store/sql/damaged_files.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/setting_keys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>

ProviderContainer::ProviderContainer(QObject* parent) : ProviderContainer(Options(), parent) {}

ProviderContainer::ProviderContainer(Options options, QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _documentsFolder(_options.documentsFolder.isEmpty() ? AppDatabase::documentsFolder() : _options.documentsFolder) {
    // Filled in here so that clockProvider() can pass the clock on without asking whether there is
    // one.
    if (!_options.clock) _options.clock = std::make_shared<SystemClock>();
}

ProviderContainer::~ProviderContainer() {
    // The screens' data first: their watches end before the databases close.
    _recent.reset();
    // From here on the order is the reverse of need: the map goes before the nodes it was built
    // on, the actions before their store, the setting values before the settings, and the live
    // sources last. These objects were given references to one another, so a swapped pair would
    // leave a reference to something already destroyed.
    _updateBadge.reset();
    _positionSharing.reset();
    _nodeDbActions.reset();
    _nodeDbStore.reset();
    _radioConfig.reset();
    _map.reset();
    _nodes.reset();
    _chat.reset();
    _settingValues.reset();
    _appSettings.reset();
    _livePreset.reset();
    _liveSettings.reset();
    _live.reset();
    // The radio session's disposal: its listeners go, the frames stop, the link is torn down.
    if (_radio) {
        // Disconnected before dispose(), so that a state change during the teardown cannot run
        // _onRadioChanged or push frames into the pipeline while the container is half gone.
        QObject::disconnect(_radio.get(), nullptr, this, nullptr);
        if (_pipeline) QObject::disconnect(_radio.get(), nullptr, _pipeline.get(), nullptr);
        _radio->dispose();
    }
    _pipeline.reset();
    _radio.reset();
}

// ---- Databases ------------------------------------------------------------------------------

AppDatabase& ProviderContainer::appDatabaseProvider() {
    if (!_appDatabase) {
        QString path;
        if (!_documentsFolder.isEmpty()) {
            // The database can create its file but not the folders above it, so these are made
            // first. Without a documents folder the path stays empty and nothing is created here.
            QDir().mkpath(_documentsFolder);
            path = _documentsFolder + QLatin1Char('/') + AppDatabase::appDbName() + QStringLiteral(".sqlite");
        }
        _appDatabase = std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path)));
        PrivateKeyVault& keys = _appDatabase->privateKeys();
        if (_options.secretStore) keys.setStore(_options.secretStore);
        // The vault gets a callback instead of the journal itself, so the journal is not built
        // until there is something to report.
        keys.setJournal([this](const QString& text) { reportError(text); });
    }
    return *_appDatabase;
}

ActiveNodeDb& ProviderContainer::nodeDbs() {
    if (!_nodeDbs) {
        ActiveNodeDb::Options options;
        options.closeDelay = _options.nodeDbCloseDelay;
        // Both callbacks look the journal up when they are called, so making the node databases
        // does not by itself make the journal.
        options.journalApp = [this](const QString& text) { journalProvider().add(JournalKind::app, text); };
        options.journalError = [this](const QString& text) { reportError(text); };
        _nodeDbs = std::make_unique<ActiveNodeDb>(_documentsFolder, appDatabaseProvider(), std::move(options));
        connect(_nodeDbs.get(), &ActiveNodeDb::activeChanged, this, &ProviderContainer::_onActiveChanged);
        // Whoever meets damage in the active node database first (a screen's query, the
        // notifications, the router, another handle of the file), the warning comes then.
        connect(&DamagedFiles::instance(), &DamagedFiles::found, this, &ProviderContainer::_followDamage);
        // Damage found before the connection was made sends no further signal, so the present
        // state is read once by hand. This must follow the assignment, because _followDamage
        // returns at once while _nodeDbs is null.
        _followDamage();
    }
    return *_nodeDbs;
}

quint32 ProviderContainer::activeNodeDbProvider() { return nodeDbs().number(); }

// Answers the database active at the moment of the call, so callers that live through a switch
// must ask again instead of keeping the reference. When _settleOnOpen is set, the call also starts
// the expiry of stale messages, without waiting for it.
AppDatabase& ProviderContainer::databaseProvider() {
    AppDatabase& db = nodeDbs().database();
    if (_settleOnOpen) {
        // Cleared before the work starts, so that a further call does not start it a second time.
        _settleOnOpen = false;
        // The empty then() drops the count and makes the future a void one, which the handler in
        // onFailed needs, since it returns nothing. With this as the context, both run on the
        // container's thread and are dropped when it is gone.
        MessageSender::expireStale(db, QDateTime::currentDateTime())
            .then(this, [](int) {})
            .onFailed(this, [this](const std::exception& error) {
                reportError(QStringLiteral("Сообщения: ") + QString::fromUtf8(error.what()));
            });
    }
    return db;
}

QFuture<void> ProviderContainer::prepareNodeDb() {
    // Only the number is dropped; a failure of prepare() passes through to the returned future.
    return nodeDbs().prepare().then([](quint32) {});
}

QFuture<void> ProviderContainer::switchNodeDb(quint32 nodeNum) { return nodeDbs().switchTo(nodeNum); }

void ProviderContainer::_onActiveChanged(quint32 nodeNum) {
    // The next use opens the new node database; the sender follows it.
    _settleOnOpen = true;
    // Both were built on the old database. They are dropped before the signals below, so that a
    // listener which asks again from its slot gets objects on the new one. Someone still holding
    // the old shared pointer keeps that object alive, bound to the old database.
    _sender.reset();
    _nodeActions.reset();
    emit activeNodeDbProviderChanged(nodeNum);
    emit databaseProviderChanged();
    emit messageSenderProviderChanged();
    emit nodeActionsProviderChanged();
    // Nothing to tell while nobody has asked for live data: liveSources() takes the active number
    // itself when it is made.
    if (_live) _live->setDatabaseChanged(nodeNum);
    _followDamage();
}

void ProviderContainer::_followDamage() {
    if (!_nodeDbs) return;
    // Worked out anew for the number active now, so damage in an inactive file raises no warning,
    // and a switch from a damaged database to an undamaged one takes the warning away.
    storeStatusProvider().setNodeDatabaseDamaged(
        DamagedFiles::instance().isDamaged(_nodeDbs->path(_nodeDbs->number())));
}

// ---- Journal --------------------------------------------------------------------------------

JournalFile& ProviderContainer::journalFileProvider() {
    if (!_journalFile) {
        const QString folder = _options.journalFolder.isEmpty() ? JournalFile::defaultFolder() : _options.journalFolder;
        _journalFile = std::make_unique<JournalFile>(folder, _options.journalFlushDelay);
    }
    return *_journalFile;
}

Journal& ProviderContainer::journalProvider() {
    if (!_journal) {
        JournalFile* file = &journalFileProvider();
        _journal = std::make_unique<Journal>();
        // The sink keeps a bare pointer, so the file object has to outlive the last line added to
        // the journal.
        _journal->setSink([file](const JournalLine& line) { file->add(line); });
        // A problem with the file is journalled and so comes back to the file as one more line.
        // This does not go round for ever, because JournalFile emits each text once.
        connect(file, &JournalFile::problem, this, [this](const QString& text) { reportError(text); });
    }
    return *_journal;
}

StoreStatus& ProviderContainer::storeStatusProvider() {
    if (!_storeStatus) _storeStatus = std::make_unique<StoreStatus>();
    return *_storeStatus;
}

void ProviderContainer::reportError(const QString& text, const std::optional<QString>& fileText) {
    journalProvider().add(JournalKind::error, text, fileText);
}

// ---- Radio ----------------------------------------------------------------------------------

RadioSession& ProviderContainer::radioProvider() {
    if (_radio) return *_radio;
    // Set before appSettings() is called below: making the settings makes the live sources, which
    // ask for the radio again. The early return above then gives them this session; without it a
    // second one would be built.
    _radio = std::make_unique<RadioSession>(journalProvider(), _options.radioClock, _options.radioTimings);
    RadioSession* radio = _radio.get();

    // The stored choice is read once, when the settings have been read; later changes come through
    // setAutoReconnect. A failed read leaves reconnection on.
    QPointer<RadioSession> guard(radio);
    AppSettings& settings = appSettings();
    // Only a stored "off" has to be passed on, as reconnection is on to begin with. The guarded
    // pointer covers an outcome that arrives after the session is gone.
    onOutcome(settings.loaded(), radio, [guard, &settings](const std::exception_ptr& failure) {
        if (guard && !failure && !settings.connectionAutoReconnect()) guard->setAutoReconnect(false);
    });

    FramePipeline::Options pipeline;
    // The callbacks go through the container at each call and hold no database, so frames that
    // follow a switch are stored in the database active then.
    pipeline.switchNodeDb = [this](quint32 nodeNum) { return switchNodeDb(nodeNum); };
    pipeline.database = [this]() -> AppDatabase& { return databaseProvider(); };
    pipeline.route = [this](AppDatabase& db, const QList<durazodaze::FromRadio>& frames) {
        // A router is built for each batch, so it carries nothing over from one batch, or one
        // database, to the next. _journal is already set, because the session above was built with
        // journalProvider().
        return PacketRouter(db, _journal.get()).handleBatch(frames);
    };
    pipeline.onFailure = [this](const QString& error, const std::optional<durazodaze::FromRadio>& frame) {
        _onFrameFailed(error, frame);
    };
    pipeline.maxGroup = _options.maxFrameGroup;
    _pipeline = std::make_unique<FramePipeline>(std::move(pipeline));
    connect(radio, &RadioSession::packets, _pipeline.get(), &FramePipeline::push);
    // The way back: the pipeline can make the session stop reading and later go on, so frames need
    // not pile up here without bound.
    connect(_pipeline.get(), &FramePipeline::readingPaused, radio, &RadioSession::setReadingPaused);
    // Frames the store does not take wait in memory: told once in the journal and shown until they
    // are stored.
    connect(_pipeline.get(), &FramePipeline::storeFailed, this, [this](const QString& error) {
        reportError(QStringLiteral("Кадры не сохраняются и ждут в памяти: ") + error);
        storeStatusProvider().setFramesWaiting(error);
    });
    connect(_pipeline.get(), &FramePipeline::storeRecovered, this, [this] {
        journalProvider().add(JournalKind::app, QStringLiteral("Кадры снова сохраняются"));
        storeStatusProvider().setFramesWaiting(QString());
    });

    _wasReady = false;
    // Taken before stateChanged is connected, so that the first signal is compared with the real
    // state.
    _canSend = radio->state() == RadioState::ready;
    connect(radio, &RadioSession::changed, this, &ProviderContainer::_onRadioChanged);
    connect(radio, &RadioSession::stateChanged, this, [this](RadioState state) {
        const bool canSend = state == RadioState::ready;
        // Passing from one state that is not ready to another leaves the answer as it was, and
        // nobody is told.
        if (canSend == _canSend) return;
        _canSend = canSend;
        // The live sources are updated before the signal, so a listener that reads them finds the
        // new value.
        if (_live) _live->setCanSend(canSend);
        emit canSendProviderChanged(canSend);
    });
    return *radio;
}

FramePipeline& ProviderContainer::framePipeline() {
    // Called for its side effect: the pipeline is made together with the session and is null
    // before that.
    radioProvider();
    return *_pipeline;
}

// One record per entry into ready, none for further changes while ready.
void ProviderContainer::_followOwnNode() {
    // Tests the members instead of calling the accessors, so a radio change does not build the
    // live sources. liveSources() calls this itself once both exist.
    if (_live && _radio) _live->setOwnNodeNum(_radio->myNodeNum());
}

void ProviderContainer::_onRadioChanged() {
    _followOwnNode();
    const bool ready = _radio->state() == RadioState::ready;
    if (ready && !_wasReady && _radio->target()) {
        const Endpoint& endpoint = _radio->target()->endpoint();
        // Stays empty when the radio has not told its number; the connection is recorded all the
        // same.
        std::optional<qint64> nodeNum;
        if (_radio->myNodeNum()) nodeNum = qint64(*_radio->myNodeNum());
        databaseProvider()
            .touchRecent(endpointKindName(endpoint.kind()), endpoint.address(), endpoint.name(), nodeNum)
            .onFailed(this, [this](const std::exception& error) {
                reportError(QStringLiteral("Недавние подключения: ") + QString::fromUtf8(error.what()));
            });
    }
    // Also set when the radio leaves ready, so a reconnection is a new entry: ready, ready, lost,
    // ready gives two records. An entry without a target is used up too and gets no record at a
    // later change.
    _wasReady = ready;
}

void ProviderContainer::_onFrameFailed(const QString& error, const std::optional<durazodaze::FromRadio>& frame) {
    if (!frame) {
        reportError(QStringLiteral("Запись кадров: ") + error);
        return;
    }
    const QString where = QStringLiteral("\nкадр: ");
    // The entry's text and its fileText share the error and differ only in how the frame is
    // described.
    reportError(error + where + describeFromRadio(*frame), error + where + describeFromRadio(*frame, true));
}

QFuture<void> ProviderContainer::startupConnectProvider() {
    // The future is kept, so later calls get the outcome of the same attempt, even a failed one,
    // and do not start another.
    if (!_startupConnect) {
        // A failure to start it (the settings or the recent connections unreadable, an unknown stored
        // kind) stays in this future; nothing else reacts to it. A failed attempt itself is the
        // session's to journal.
        _startupConnect = startupConnect(databaseProvider(), appSettings(), radioProvider(), journalProvider(),
                                         _options.linkBackends, this);
    }
    return *_startupConnect;
}

bool ProviderContainer::canSendProvider() { return radioProvider().state() == RadioState::ready; }

void ProviderContainer::setAutoReconnect(bool on) {
    // Both calls are needed: the session acts on the value now, and the stored one is what the
    // next run reads.
    radioProvider().setAutoReconnect(on);
    appSettings().setConnectionAutoReconnect(on);
}

// The sender belongs to the database active when it was made, so callers ask again after
// messageSenderProviderChanged. It is shared because _onActiveChanged drops the container's hold
// while a caller may still be using it.
std::shared_ptr<MessageSender> ProviderContainer::messageSenderProvider() {
    if (!_sender) {
        AppDatabase& db = databaseProvider();
        _sender = std::make_shared<MessageSender>(db, radioProvider());
    }
    return _sender;
}

// ---- Mirror settings and clock --------------------------------------------------------------

MirrorSettings& ProviderContainer::_mirrorSettings() {
    if (!_mirror) {
        // Settings are the same whichever node database is active, so one object serves the run.
        AppSettings& settings = appSettings();
        // appSettings() can lead back here through liveSettings(), liveSources() and
        // mirrorActiveProvider(). The inner call has then already made the object; making another
        // would destroy the one that the live sources took their value from.
        if (_mirror) return *_mirror;
        _mirror = std::make_unique<MirrorSettings>(settings);
        connect(_mirror.get(), &MirrorSettings::configChanged, this, &ProviderContainer::mirrorConfigProviderChanged);
        connect(_mirror.get(), &MirrorSettings::activeChanged, this, &ProviderContainer::mirrorActiveProviderChanged);
    }
    return *_mirror;
}

std::optional<MirrorConfig> ProviderContainer::mirrorConfigProvider() { return _mirrorSettings().config(); }

bool ProviderContainer::mirrorActiveProvider() { return _mirrorSettings().active(); }

MirrorProviders& ProviderContainer::mirrorProvider() {
    if (!_mirrorProviders) {
        MirrorProviders::Wiring wiring;
        wiring.database = [this]() -> AppDatabase& { return databaseProvider(); };
        wiring.journal = &journalProvider();
        wiring.reportError = [this](const QString& text) { reportError(text); };
        wiring.storeJammerZones = [this](const QString& zones) { return appSettings().saveMirrorJammerZones(zones); };
        _mirrorProviders = std::make_unique<MirrorProviders>(std::move(wiring), _options.mirror);
        MirrorProviders* mirror = _mirrorProviders.get();
        // _mirrorProviders is assigned by now, so a call that comes back to mirrorProvider() while
        // the settings are being made finds it.
        connect(&_mirrorSettings(), &MirrorSettings::configChanged, mirror,
                [mirror](const MirrorConfig& config) { mirror->setConfig(config); });
        connect(this, &ProviderContainer::databaseProviderChanged, mirror, &MirrorProviders::databaseChanged);
        // configChanged tells of later changes only, so the present value is handed over once; it
        // is empty until the settings have been read.
        mirror->setConfig(_mirrorSettings().config());
    }
    return *_mirrorProviders;
}

std::shared_ptr<ScreenClock> ProviderContainer::clockProvider() {
    // The container holds the clock weakly: it lives while some caller keeps it, and the next
    // request after the last one lets go makes a new one.
    std::shared_ptr<ScreenClock> clock = _clock.lock();
    if (!clock) {
        clock = std::shared_ptr<ScreenClock>(new ScreenClock(_options.clock, _options.clockPeriod),
                                             [](ScreenClock* released) {
                                                 // Stopped at once but deleted later from the event
                                                 // loop, as the last holder may let go inside a slot
                                                 // that the clock itself is calling.
                                                 released->stop();
                                                 released->deleteLater();
                                             });
        _clock = clock;
    }
    return clock;
}

ImageUploads* ProviderContainer::imageUploadsProvider() {
    // The flag marks the attempt, since the pointer cannot: when fromEnvironment gives no
    // uploader, _imageUploads stays null, and testing it would repeat the attempt at every call.
    if (!_imagesMade) {
        _imagesMade = true;
        _imageClient = std::make_unique<QNetworkAccessManager>();
        if (std::optional<ImageUploader> uploader = ImageUploader::fromEnvironment(_imageClient.get())) {
            ImageUploads::Sources sources;
            // Read at every call: the own number as the radio reported it, the node database active then.
            sources.ownNodeNum = [this] { return radioProvider().myNodeNum(); };
            sources.database = [this]() -> AppDatabase& { return databaseProvider(); };
            sources.storedList = [this] {
                AppSettings* settings = &appSettings();
                // Waits for the settings to be read, so an empty text here means that no list is
                // stored and not that it is still unknown. The settings object is the context, so
                // the continuation is dropped if it goes first.
                return settings->loaded().then(settings, [settings] {
                    const QString text = settings->imagesUploads();
                    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                });
            };
            sources.storeList = [this](const QString& text) {
                return appSettings().saveImagesUploadsOfOperation(text);
            };
            _imageUploads = std::make_unique<ImageUploads>(std::move(*uploader), std::move(sources));
        }
    }
    return _imageUploads.get();
}

const ImageUploader* ProviderContainer::imageUploaderProvider() {
    ImageUploads* uploads = imageUploadsProvider();
    return uploads ? &uploads->uploader() : nullptr;
}

// ---- Data the screens watch -----------------------------------------------------------------

LiveSources& ProviderContainer::liveSources() {
    if (!_live) {
        // Assigned before the calls below because they come back here: mirrorActiveProvider()
        // through the settings, and radioProvider() through its reading of the reconnection
        // choice. Those inner calls get this object, not all of its values set yet; were it
        // assigned at the end, they would recurse without end.
        _live = std::make_unique<LiveSources>([this]() -> AppDatabase& { return databaseProvider(); });
        _live->setActiveNodeNum(activeNodeDbProvider());
        _live->setMirrorActive(mirrorActiveProvider());
        connect(this, &ProviderContainer::mirrorActiveProviderChanged, _live.get(), &LiveSources::setMirrorActive);
        RadioSession& radio = radioProvider();
        _live->setCanSend(radio.state() == RadioState::ready);
        // A session made earlier may have reported its node number while _live was still null, so
        // the number is fetched again here.
        _followOwnNode();
    }
    return *_live;
}

LiveSettings& ProviderContainer::liveSettings() {
    if (!_liveSettings) {
        // Making the sources makes the mirror settings, which read these: made once, on that way.
        LiveSources& sources = liveSources();
        if (!_liveSettings) {
            _liveSettings = std::make_unique<LiveSettings>(sources);
            // Settings that cannot be read are shown until they are.
            LiveSettings* live = _liveSettings.get();
            connect(live, &LiveSettings::failed, this,
                    [this](const QString& error) { storeStatusProvider().setAppDatabaseFailed(error); });
            connect(live, &LiveSettings::changed, this, [this, live] {
                // A change by itself does not end the warning; it goes when a change arrives with
                // no error left.
                if (live->error().isEmpty()) storeStatusProvider().setAppDatabaseFailed(QString());
            });
        }
    }
    return *_liveSettings;
}

LivePreset& ProviderContainer::livePreset() {
    if (!_livePreset) _livePreset = std::make_unique<LivePreset>(liveSources());
    return *_livePreset;
}

AppSettings& ProviderContainer::appSettings() {
    if (!_appSettings) {
        LiveSettings& live = liveSettings();
        // Tested again because the call above may already have made the settings on its way
        // through the mirror settings. Replacing them would leave those with a reference to a
        // destroyed object.
        if (!_appSettings)
            _appSettings = std::make_unique<AppSettings>(live, [this](const QString& key, const QString& text) {
                // The database is looked up at each write and not captured, since these settings
                // outlive a switch of node database.
                return liveSources().database().setSetting(key, text);
            });
    }
    return *_appSettings;
}

SettingValues& ProviderContainer::settingValues() {
    if (!_settingValues) _settingValues = std::make_unique<SettingValues>(appSettings());
    return *_settingValues;
}

ChatProviders& ProviderContainer::chatProviders() {
    if (!_chat) _chat = std::make_unique<ChatProviders>(liveSources(), appSettings(), livePreset());
    return *_chat;
}

NodeProviders& ProviderContainer::nodeProviders() {
    if (!_nodes) _nodes = std::make_unique<NodeProviders>(liveSources(), appSettings(), livePreset(), clock());
    return *_nodes;
}

MapProviders& ProviderContainer::mapProviders() {
    if (!_map) _map = std::make_unique<MapProviders>(liveSources(), appSettings(), nodeProviders());
    return *_map;
}

RadioConfig& ProviderContainer::radioConfigProvider() {
    if (!_radioConfig) _radioConfig = std::make_unique<RadioConfig>(liveSources());
    return *_radioConfig;
}

NodeDbStore& ProviderContainer::nodeDbStoreProvider() {
    if (!_nodeDbStore) _nodeDbStore = std::make_unique<NodeDbStore>(_documentsFolder, appDatabaseProvider());
    return *_nodeDbStore;
}

NodeDbActions& ProviderContainer::nodeDbActionsProvider() {
    if (!_nodeDbActions) _nodeDbActions = std::make_unique<NodeDbActions>(liveSources(), nodeDbStoreProvider());
    return *_nodeDbActions;
}

OpenChats& ProviderContainer::openChatsProvider() {
    if (!_openChats) _openChats = std::make_unique<OpenChats>();
    return *_openChats;
}

PositionSharing& ProviderContainer::positionServiceProvider() {
    if (!_positionSharing)
        _positionSharing = std::make_unique<PositionSharing>(liveSources(), settingValues(), radioProvider(),
                                                             positionSourceProvider());
    return *_positionSharing;
}

PositionSource& ProviderContainer::positionSourceProvider() {
    // The default is stored back into the options, so later calls return the same source, and one
    // supplied there is not replaced.
    if (!_options.positionSource) _options.positionSource = std::make_shared<QtPositionSource>();
    return *_options.positionSource;
}

QString ProviderContainer::appVersionProvider() const {
    return _options.appVersion.isEmpty() ? QCoreApplication::applicationVersion() : _options.appVersion;
}

UpdateBadge& ProviderContainer::updateBadgeProvider() {
    // The badge gets a bare pointer, null when no release source was supplied; the options keep
    // the ownership and must hold the source as long as the badge may use it.
    if (!_updateBadge)
        _updateBadge =
            std::make_unique<UpdateBadge>(settingValues(), _options.releaseSource.get(), appVersionProvider());
    return *_updateBadge;
}

std::shared_ptr<NodeActions> ProviderContainer::nodeActionsProvider() {
    // Made and dropped like the message sender: a switch clears it, and nodeActionsProviderChanged
    // tells holders to ask again.
    if (!_nodeActions) {
        AppDatabase& db = databaseProvider();
        _nodeActions = std::make_shared<NodeActions>(db, radioProvider());
    }
    return _nodeActions;
}

RecentConnectionsModel& ProviderContainer::recentConnectionsProvider() {
    if (!_recent) _recent = std::make_unique<RecentConnectionsModel>(liveSources());
    return *_recent;
}

// ---- MQTT client proxy ----------------------------------------------------------------------

MqttProxy& ProviderContainer::mqttProxyProvider() {
    if (!_mqtt) {
        _mqtt = std::make_unique<MqttBridge>(radioProvider(), journalProvider(), databaseProvider(), appSettings());
        // The bridge is kept over a switch and given the new database, unlike the sender, because
        // references to its proxy have been handed out. The signal comes after _settleOnOpen is
        // set, so this slot opens the new database at once and may be the call that starts the
        // expiry of stale messages.
        connect(this, &ProviderContainer::databaseProviderChanged, _mqtt.get(),
                [this] { _mqtt->setDatabase(databaseProvider()); });
    }
    return _mqtt->proxy();
}

// ---- Radio configuration ----------------------------------------------------------------------

const AdminSettings& ProviderContainer::adminSettingsProvider() {
    if (!_adminSettings) _adminSettings = std::make_unique<AdminSettings>(AdminSettings::forSession(radioProvider()));
    return *_adminSettings;
}

KeyBackupStore& ProviderContainer::keyBackupStoreProvider() {
    // The secret store is passed on as it is, null included, whereas appDatabaseProvider() sets it
    // on the key vault only when there is one.
    if (!_keyBackups) _keyBackups = std::make_unique<KeyBackupStore>(_options.secretStore);
    return *_keyBackups;
}
