#pragma once

#include "core/proto/messages.h"
#include "core/radio/radio_clock.h"
#include "core/radio/radio_timings.h"
#include "core/transport/link_backends.h"
#include "mirror/mirror_config.h"
#include "mirror/mirror_providers.h"
#include "nodes/clock.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ActiveNodeDb;
class ChatProviders;
class LivePreset;
class LiveSettings;
class LiveSources;
class MapProviders;
class NodeDbActions;
class NodeActions;
class NodeDbStore;
class RecentConnectionsModel;
class OpenChats;
class PositionSharing;
class PositionSource;
class ReleaseSource;
class UpdateBadge;
class RadioConfig;
class NodeProviders;
class AppSettings;
class SettingValues;
class AppDatabase;
class FramePipeline;
class ImageUploader;
class ImageUploads;
class Journal;
class JournalFile;
class MessageSender;
class MirrorSettings;
class QNetworkAccessManager;
class RadioSession;
class ScreenClock;
class SecretStore;
class StoreStatus;

// The one owner of every long-lived object of the program. Created once at start-up and never
// released: services, databases and the radio session hang off it and live until the process
// ends. Each object is made on its first use.
//
// Every accessor is named after the shared value it gives. A value that follows another is
// rebuilt when that one changes, and says so with its "...Changed" signal: the node database
// (`databaseProvider`) follows the active node number, the message sender follows the node
// database. Values that are read once keep what they had.
//
// The radio session is the one of the whole run. Every frame it publishes goes through the frame
// pipeline: a frame with the radio's own node first switches the node database to that node
// ("db.nodes" keeps at most five, the files of the dropped ones are deleted), then a new packet
// router stores the frame in the node database active at that moment. Each entry of the session
// into ready stamps its endpoint in the recent connections.
class ProviderContainer : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Folder of the database files; empty: the user's documents folder.
        QString documentsFolder;
        // Folder of the journal file; empty: "logs" in the application support folder.
        QString journalFolder;
        std::chrono::milliseconds journalFlushDelay{2000};
        // How long a replaced node database stays open.
        std::chrono::milliseconds nodeDbCloseDelay{10000};
        // Period of the screen clock.
        std::chrono::milliseconds clockPeriod{10000};
        // What "now" is for the screens: every age, relative time and "heard within" rule counts
        // from it. The system's when empty; a replay of a mesh recorded at another time gives one
        // held at that time. What goes to the radio (times of packets, the position sent, the
        // session's timers) keeps to the radio clock below and the real time.
        std::shared_ptr<const Clock> clock;
        RadioTimings radioTimings;
        // The radio session's clock; the system's when empty.
        std::shared_ptr<RadioClock> radioClock;
        // What transports of stored endpoints run on; the system's when empty.
        LinkBackends linkBackends;
        // Most frames in one batch handed to the packet router (batches arriving while one is stored
        // share its commit).
        int maxFrameGroup = 200;
        // Where the radio's private key and the key backups are kept; the operating system's secure
        // store when empty.
        std::shared_ptr<SecretStore> secretStore;
        // The computer's location service; the platform's when empty.
        std::shared_ptr<PositionSource> positionSource;
        // Where the update check asks for a newer release; none: no check.
        std::shared_ptr<ReleaseSource> releaseSource;
        // The installed version; the application's own when empty.
        QString appVersion;
        // Time limits of the mirror's client and realtime feed.
        MirrorProviders::Options mirror;
    };

    explicit ProviderContainer(QObject* parent = nullptr);
    explicit ProviderContainer(Options options, QObject* parent = nullptr);
    // Disposes of the radio session, then closes the databases.
    ~ProviderContainer() override;

    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The folder of the database files.
    const QString& documentsFolder() const { return _documentsFolder; }
    // The program's clock (Options::clock); kept as long as the container.
    const Clock& clock() const { return *_options.clock; }

    // ---- Shared values ----------------------------------------------------------------------
    // The application database "durazodaze" (the documents folder is made when missing).
    AppDatabase& appDatabaseProvider();
    // The node number whose database is active: 0 until prepareNodeDb, then set by the switches.
    quint32 activeNodeDbProvider();
    // The active node database, linked to the application database (settings and recent
    // connections go there). A replaced handle stays open for the close delay, so work started
    // on it finishes. Opening a node database settles the outgoing messages an earlier run left
    // pending for longer than the acknowledgement wait (they become timeout).
    AppDatabase& databaseProvider();
    // The journal's file.
    JournalFile& journalFileProvider();
    // What the program cannot keep (frames waiting for the node database, an application
    // database that cannot be read), for the screen.
    StoreStatus& storeStatusProvider();
    // The journal of the run; every line also goes to the journal file.
    Journal& journalProvider();
    // The radio session of the run, with the frame pipeline and the recent-connection record
    // attached. Automatic reconnection is turned off when the stored connectionAutoReconnect is off
    // (read once, when the settings have been read).
    RadioSession& radioProvider();
    // The automatic connection to the most recent endpoint, started by the first call; later
    // calls give the same future (see startupConnect), which alone holds a failure to start it.
    [[nodiscard]] QFuture<void> startupConnectProvider();
    // Whether the radio is ready; canSendProviderChanged only when that changes.
    bool canSendProvider();
    // The mirror settings; none until they were first read.
    std::optional<MirrorConfig> mirrorConfigProvider();
    // Whether the mirror service is in use (MirrorConfig::active); false while there is none.
    bool mirrorActiveProvider();
    // The mirror's REST client and realtime feed (mirrorApi, mirrorRealtime), following the mirror
    // settings and the node database from the first call on.
    MirrorProviders& mirrorProvider();
    // The message sender bound to the active node database and the radio session; a new one after
    // every switch of the node database (sends already started finish on their database).
    std::shared_ptr<MessageSender> messageSenderProvider();
    // The per-node commands, bound like the message sender; a new one after every switch of the
    // node database (nodeActionsProviderChanged).
    std::shared_ptr<NodeActions> nodeActionsProvider();
    // The recent endpoints of the connection screen.
    RecentConnectionsModel& recentConnectionsProvider();
    // The ten-second clock of relative times on screen; kept while someone holds it, and made
    // anew (first tick one period later) on the next use after the last holder let go.
    std::shared_ptr<ScreenClock> clockProvider();

    // ---- Data the screens watch -------------------------------------------------------------
    // What every list and value below follows: the active node database, the mirror flag, the
    // radio's own node number and whether it can send (made with the radio session).
    LiveSources& liveSources();
    // Every application setting as a live map (what the typed settings read).
    LiveSettings& liveSettings();
    // The modem preset of the stored LoRa section.
    LivePreset& livePreset();
    // Every application setting as a typed property: the one way the program reads, writes and
    // follows its settings; a failed write is reported through its writeFailed.
    AppSettings& appSettings();
    // The settings the shell follows (theme, accent, position sharing, update check, ...).
    SettingValues& settingValues();
    // The chat list, feeds, unread counts and their total, jumps, search and drafts.
    ChatProviders& chatProviders();
    // The node list with its filter, the node settings, telemetry, traceroutes, radio figures.
    NodeProviders& nodeProviders();
    // The map's points, look and focus.
    MapProviders& mapProviders();
    // The stored radio configuration by section, the node texts, the own device and own node.
    RadioConfig& radioConfigProvider();
    // The node database files of the documents folder.
    NodeDbStore& nodeDbStoreProvider();
    // The data page's list of node databases with export, import and delete.
    NodeDbActions& nodeDbActionsProvider();
    // The conversation views on screen (notifications are not raised for them).
    OpenChats& openChatsProvider();
    // The position service while sharing is on and the radio can send.
    PositionSharing& positionServiceProvider();
    // The computer's location service: the options' one, else the platform's (made on first use).
    PositionSource& positionSourceProvider();
    // The installed version of the program.
    QString appVersionProvider() const;
    // The automatic update check and its badge.
    UpdateBadge& updateBadgeProvider();

    // ---- Actions ----------------------------------------------------------------------------
    // The start-up move to per-node databases and the start-up node number; completes when the
    // active number is set. Never fails (a failure is journalled and leaves node database 0).
    [[nodiscard]] QFuture<void> prepareNodeDb();
    // The radio reported its own node number: see ActiveNodeDb::switchTo.
    [[nodiscard]] QFuture<void> switchNodeDb(quint32 nodeNum);
    // The connection screen's switch: sets the session's automatic reconnection and stores
    // connectionAutoReconnect (the write is not waited for; a failure is the settings' to report).
    void setAutoReconnect(bool on);
    // A failure of background work that nobody else handles: a journal line of kind error.
    void reportError(const QString& text, const std::optional<QString>& fileText = std::nullopt);

    // The frame pipeline of the radio session (made with it).
    FramePipeline& framePipeline();
    // The node databases (made with the first use of a node database).
    ActiveNodeDb& nodeDbs();

    // ---- The image service ------------------------------------------------------------------
    // The client of the image service this build is configured for, made on the first call and
    // kept for the run; null when the build has no image service.
    const ImageUploader* imageUploaderProvider();
    // The store of the own uploads over that client (signing as the radio's own node with the
    // key of the active node database); null without an image service.
    ImageUploads* imageUploadsProvider();

signals:
    void activeNodeDbProviderChanged(quint32 nodeNum);
    void databaseProviderChanged();
    void canSendProviderChanged(bool canSend);
    void mirrorConfigProviderChanged(const MirrorConfig& config);
    void mirrorActiveProviderChanged(bool active);
    void messageSenderProviderChanged();
    void nodeActionsProviderChanged();

private:
    void _onActiveChanged(quint32 nodeNum);
    // Shows whether the active node database's file is known to be damaged.
    void _followDamage();
    void _onRadioChanged();
    void _followOwnNode();
    void _onFrameFailed(const QString& error, const std::optional<durazodaze::FromRadio>& frame);
    MirrorSettings& _mirrorSettings();

    Options _options;
    QString _documentsFolder;

    // Declared in the order of their dependencies: destroyed the other way round.
    std::unique_ptr<JournalFile> _journalFile;
    std::unique_ptr<StoreStatus> _storeStatus;
    std::unique_ptr<Journal> _journal;
    std::unique_ptr<AppDatabase> _appDatabase;
    std::unique_ptr<ActiveNodeDb> _nodeDbs;
    bool _settleOnOpen = true;
    std::unique_ptr<MirrorSettings> _mirror;
    std::unique_ptr<MirrorProviders> _mirrorProviders;
    std::shared_ptr<MessageSender> _sender;
    std::shared_ptr<NodeActions> _nodeActions;
    std::unique_ptr<RadioSession> _radio;
    // The data of the screens, made on first use; destroyed before the radio and the databases.
    std::unique_ptr<LiveSources> _live;
    std::unique_ptr<LiveSettings> _liveSettings;
    std::unique_ptr<LivePreset> _livePreset;
    std::unique_ptr<AppSettings> _appSettings;
    std::unique_ptr<SettingValues> _settingValues;
    std::unique_ptr<ChatProviders> _chat;
    std::unique_ptr<NodeProviders> _nodes;
    std::unique_ptr<MapProviders> _map;
    std::unique_ptr<RadioConfig> _radioConfig;
    std::unique_ptr<NodeDbStore> _nodeDbStore;
    std::unique_ptr<NodeDbActions> _nodeDbActions;
    std::unique_ptr<OpenChats> _openChats;
    std::unique_ptr<PositionSharing> _positionSharing;
    std::unique_ptr<UpdateBadge> _updateBadge;
    std::unique_ptr<RecentConnectionsModel> _recent;
    std::unique_ptr<FramePipeline> _pipeline;
    std::optional<QFuture<void>> _startupConnect;
    std::weak_ptr<ScreenClock> _clock;
    bool _wasReady = false;
    bool _canSend = false;

    // The image service's client and the store over it; made on first use, gone first.
    bool _imagesMade = false;
    std::unique_ptr<QNetworkAccessManager> _imageClient;
    std::unique_ptr<ImageUploads> _imageUploads;

public:
    // The MQTT client proxy of the run, wired to the radio session and the active node database
    // (MqttBridge); made on first use, it runs while the radio's stored MQTT section asks for it.
    class MqttProxy& mqttProxyProvider();

private:
    std::unique_ptr<class MqttBridge> _mqtt;

public:
    // The one gateway of configuration writes, bound to the radio session (its packet sender, its
    // own node number while ready, its send queue's packet ids); made on first use.
    const class AdminSettings& adminSettingsProvider();
    // The key backups in the secure store (the one of Options::secretStore when set), one per run.
    class KeyBackupStore& keyBackupStoreProvider();

private:
    std::unique_ptr<class AdminSettings> _adminSettings;
    std::unique_ptr<class KeyBackupStore> _keyBackups;
};
