/*
 * Turns the stored application settings into the values and texts of a page, and the page's input
 * back into setting writes. The getters for settings read them on the spot and hold no copies; a
 * setter writes, and the change signals, joined in _bind to settingsChanged, make the page read
 * again. Before _bind has a container the getters give defaults and the setters do nothing. The
 * tile cache size is the exception: it is measured on a worker thread and kept in _cacheBytes.
 * Permission and cache work go through hooks, which contextSet replaces with those of the context.
 */
#include "settings/ui/app_settings_model.h"

#include "app/position_sharing.h"
#include "app/provider_container.h"
#include "core/async/future_outcome.h"
#include "core/geo/geo.h"
#include "map/tile_cache.h"
#include "map/tile_service.h"
#include "settings/appearance.h"
#include "settings/own_node.h"
#include "settings/radio_config.h"
#include "settings/setting_values.h"
#include "settings/ui/image_hosts.h"
#include "settings/ui/settings_context.h"
#include "store/app_settings.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

// The permission question of the context, the cache of the shared tile service.
AppSettingsModel::Hooks contextHooks(SettingsContext* context) {
    AppSettingsModel::Hooks hooks;
    // The guarded pointer turns the hook into a no-op when the context is null or already gone.
    hooks.requestPermission = [context = QPointer<SettingsContext>(context)] {
        if (context) context->requestPermission();
    };
    hooks.measureCache = [] { return tileCacheSize(TileService::shared().cacheRoot()); };
    hooks.clearCache = [] { return TileService::shared().clearCache(); };
    return hooks;
}

}  // namespace

int AccentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Accent::all().size());
}

QVariant AccentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Accent::all().size()) return {};
    const Accent& accent = Accent::all().at(index.row());
    switch (role) {
        case KeyRole:
            return accent.key;
        case Qt::DisplayRole:
        case LabelRole:
            return accent.label;
        case ColorRole:
            // fromRgba keeps the alpha of the stored value, which the plain QColor(QRgb)
            // constructor drops.
            return QColor::fromRgba(accent.color);
        default:
            return {};
    }
}

QHash<int, QByteArray> AccentListModel::roleNames() const {
    return {{KeyRole, "key"}, {LabelRole, "label"}, {ColorRole, "color"}};
}

const QStringList& AppSettingsModel::themeNames() {
    // themeIndex() and setTheme() use positions in this list, and themeLabels() must keep the same
    // order: index 3 is "black" here and its label there.
    static const QStringList names{"system", "light", "dark", "black"};
    return names;
}

const QStringList& AppSettingsModel::themeLabels() {
    static const QStringList labels{"Система", "Светлая", "Тёмная", "Чёрная"};
    return labels;
}

AppSettingsModel::AppSettingsModel(SettingsContext* context, QObject* parent)
    : AppSettingsModel(nullptr, contextHooks(nullptr), parent) {
    // The model starts with no container and with hooks that have no context; contextSet puts the
    // real ones in.
    link(context);
}

AppSettingsModel::AppSettingsModel(ProviderContainer* providers, Hooks hooks, QObject* parent)
    : QObject(parent), _hooks(std::move(hooks)) {
    _bind(providers);
}

void AppSettingsModel::contextSet() {
    _hooks = contextHooks(context());
    _bind(&context()->container());
}

void AppSettingsModel::_bind(ProviderContainer* providers) {
    _providers = providers;
    if (!_providers) return;
    _settings = &_providers->appSettings();
    // These six changes feed one signal, so a change of one setting makes the page read theme,
    // colours, radius, centre and interval again.
    for (auto changed : {&AppSettings::appThemeChanged, &AppSettings::appAccentChanged,
                         &AppSettings::appMentionColorChanged, &AppSettings::nodesAreaRadiusKmChanged,
                         &AppSettings::nodesAreaCenterChanged, &AppSettings::positionIntervalMinChanged})
        connect(_settings, changed, this, &AppSettingsModel::settingsChanged);
    connect(_providers->radioConfigProvider().ownNode(), &OwnNode::changed, this, &AppSettingsModel::ownNodeChanged);
    PositionSharing& sharing = _providers->positionServiceProvider();
    connect(&sharing, &PositionSharing::statusChanged, this, &AppSettingsModel::shareStatusChanged);
    connect(&sharing, &PositionSharing::serviceChanged, this, &AppSettingsModel::shareStatusChanged);
}

QString AppSettingsModel::theme() const {
    return appThemeName(parseAppTheme(_settings ? std::optional(_settings->appTheme()) : std::nullopt));
}

QString AppSettingsModel::accent() const {
    return parseAccent(_settings ? std::optional(_settings->appAccent()) : std::nullopt).key;
}

QString AppSettingsModel::mentionColor() const {
    const std::optional<Accent> mention =
        parseMentionColor(_settings ? std::optional(_settings->appMentionColor()) : std::nullopt);
    return mention ? mention->key : QStringLiteral("off");
}

QString AppSettingsModel::mentionSubtitle() const {
    const QString shortName = _providers ? _providers->radioConfigProvider().ownNode()->shortName() : QString();
    if (shortName.isEmpty()) return QStringLiteral("Короткое имя своей ноды в тексте канала");
    return QStringLiteral("«") + shortName + QStringLiteral("» в тексте канала");
}

QString AppSettingsModel::showImagesSubtitle() {
    QStringList hosts;
    // Empty hosts are left out: two give "a и b", one stands alone, none leads to the general
    // sentence.
    for (const QString& host : {imagehosts::fileHost(), imagehosts::imageServiceHost()})
        if (!host.isEmpty()) hosts.append(host);
    if (hosts.isEmpty()) return QStringLiteral("Превью картинок прямо в ленте");
    return QStringLiteral("Превью ссылок ") + hosts.join(QStringLiteral(" и ")) + QStringLiteral(" прямо в ленте");
}

QString AppSettingsModel::radiusText() const {
    const double radius = _settings ? _settings->nodesAreaRadiusKm() : double(SettingDefaults::nodesAreaRadiusKm);
    // Rounded to whole kilometres for display: a stored 12.5 shows as 13.
    return QString::number(std::llround(radius));
}

QString AppSettingsModel::centreText() const {
    const std::optional<GeoPoint> centre =
        _settings ? parseLatLon(_settings->nodesAreaCenter()) : std::optional<GeoPoint>();
    return centre ? formatLatLon(*centre) : QStringLiteral("не задан — фильтр не работает");
}

int AppSettingsModel::intervalMin() const {
    return _settings ? _settings->positionIntervalMin() : SettingDefaults::positionIntervalMin;
}

QString AppSettingsModel::shareStatus() const {
    return _providers ? _providers->positionServiceProvider().statusText() : QStringLiteral("Ждём подключения к ноде");
}

QString AppSettingsModel::cacheSubtitle() const {
    return QStringLiteral("Просмотренные тайлы, работают без сети. Занято ") +
           (_cacheBytes ? formatBytes(*_cacheBytes) : QStringLiteral("…")) + QStringLiteral(" из ") +
           formatBytes(tileCacheLimitBytes) + QStringLiteral(".");
}

void AppSettingsModel::setTheme(int index) {
    if (_settings && index >= 0 && index < themeNames().size()) _settings->setAppTheme(themeNames().at(index));
}

void AppSettingsModel::setAccent(const QString& key) {
    if (_settings) _settings->setAppAccent(key);
}

void AppSettingsModel::setMentionColor(const QString& key) {
    if (_settings) _settings->setAppMentionColor(key);
}

void AppSettingsModel::notificationSwitched(bool on) {
    if (on && _hooks.requestPermission) _hooks.requestPermission();
}

bool AppSettingsModel::submitRadius(const QString& text) {
    bool ok = false;
    // " 50 " is written as 50; "12.5", "abc" and the empty text fail to parse, and "0" or "-5"
    // fail the range check.
    const qlonglong radius = text.trimmed().toLongLong(&ok);
    if (!ok || radius <= 0 || !_settings) return false;
    _settings->setNodesAreaRadiusKm(double(radius));
    return true;
}

void AppSettingsModel::setInterval(int minutes) {
    if (_settings) _settings->setPositionIntervalMin(minutes);
}

void AppSettingsModel::measureCache() {
    if (!_hooks.measureCache) return;
    // Numbers the request so that a late result can be told from the current one: if a second call
    // starts while the first still runs, the first result carries 1, no longer matches 2 and is
    // dropped, whichever finishes first.
    const int generation = ++_measureGeneration;
    // The hook is copied into the worker, which therefore does not touch the model; the
    // continuation runs in the model's thread and is dropped with it.
    QtConcurrent::run([measure = _hooks.measureCache] {
        try {
            return measure();
        } catch (...) {
            // A failed measurement counts as 0 bytes, so the subtitle gets a number and
            // canClearCache turns false.
            return qint64(0);
        }
    }).then(this, [this, generation](qint64 bytes) {
        if (generation != _measureGeneration) return;
        _cacheBytes = bytes;
        emit cacheChanged();
    });
}

void AppSettingsModel::clearCache() {
    if (!_hooks.clearCache) return measureCache();
    // Measuring must wait for the removal, or it would count files still being deleted. The future
    // itself is not examined; the new size tells what is left.
    whenFinished(_hooks.clearCache(), this, [this](const QFuture<void>&) { measureCache(); });
}
