#include "settings/ui/app_settings_model.h"

#include "app/position_sharing.h"
#include "app/provider_container.h"
#include "core/geo/geo.h"
#include "map/tile_cache.h"
#include "map/tile_service.h"
#include "settings/appearance.h"
#include "settings/own_node.h"
#include "settings/radio_config.h"
#include "settings/setting_values.h"
#include "settings/ui/image_hosts.h"
#include "settings/ui/settings_ui.h"
#include "store/live_settings.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

std::function<void()>& permissionRequest() {
    static std::function<void()> request;
    return request;
}

AppSettingsModel::Hooks installedHooks() {
    QPointer<ProviderContainer> providers = SettingsUi::providers();
    AppSettingsModel::Hooks hooks;
    hooks.save = [providers](const QString& key, const QString& value) {
        if (providers) providers->settingValues().save(key, value);
    };
    hooks.requestPermission = [] {
        if (permissionRequest()) permissionRequest()();
    };
    hooks.measureCache = [] { return tileCacheSize(TileService::shared().cacheRoot()); };
    hooks.clearCache = [] { TileService::shared().clearCache(); };
    return hooks;
}

const QSet<QString>& notifyKeys() {
    static const QSet<QString> keys{"notify.direct", "notify.reply", "notify.reaction", "notify.mention",
                                    "notify.traceroute"};
    return keys;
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
            return QColor::fromRgba(accent.color);
        default:
            return {};
    }
}

QHash<int, QByteArray> AccentListModel::roleNames() const {
    return {{KeyRole, "key"}, {LabelRole, "label"}, {ColorRole, "color"}};
}

const QStringList& AppSettingsModel::themeNames() {
    static const QStringList names{"system", "light", "dark", "black"};
    return names;
}

const QStringList& AppSettingsModel::themeLabels() {
    static const QStringList labels{"Система", "Светлая", "Тёмная", "Чёрная"};
    return labels;
}

void AppSettingsModel::setPermissionRequest(std::function<void()> request) { permissionRequest() = std::move(request); }

AppSettingsModel::AppSettingsModel(QObject* parent)
    : AppSettingsModel(SettingsUi::providers(), installedHooks(), parent) {}

AppSettingsModel::AppSettingsModel(ProviderContainer* providers, Hooks hooks, QObject* parent)
    : QObject(parent), _providers(providers), _hooks(std::move(hooks)) {
    if (!_providers) return;
    connect(&_providers->liveSettings(), &LiveSettings::changed, this, &AppSettingsModel::settingsChanged);
    connect(&_providers->liveSettings(), &LiveSettings::readyChanged, this, &AppSettingsModel::settingsChanged);
    connect(_providers->radioConfigProvider().ownNode(), &OwnNode::changed, this, &AppSettingsModel::ownNodeChanged);
    PositionSharing& sharing = _providers->positionServiceProvider();
    connect(&sharing, &PositionSharing::statusChanged, this, &AppSettingsModel::shareStatusChanged);
    connect(&sharing, &PositionSharing::serviceChanged, this, &AppSettingsModel::shareStatusChanged);
}

std::optional<QString> AppSettingsModel::value(const char* key) const {
    if (!_providers) return std::nullopt;
    return _providers->liveSettings().value(QString::fromLatin1(key));
}

bool AppSettingsModel::flag(const char* key, bool defaultOn) const {
    const std::optional<QString> text = value(key);
    return defaultOn ? text != QLatin1String("false") : text == QLatin1String("true");
}

QString AppSettingsModel::theme() const { return appThemeName(parseAppTheme(value("app.theme"))); }

QString AppSettingsModel::accent() const { return parseAccent(value("app.accent")).key; }

QString AppSettingsModel::mentionColor() const {
    const std::optional<Accent> mention = parseMentionColor(value("app.mentionColor"));
    return mention ? mention->key : QStringLiteral("off");
}

QString AppSettingsModel::mentionSubtitle() const {
    const QString shortName = _providers ? _providers->radioConfigProvider().ownNode()->shortName() : QString();
    if (shortName.isEmpty()) return QStringLiteral("Короткое имя своей ноды в тексте канала");
    return QStringLiteral("«") + shortName + QStringLiteral("» в тексте канала");
}

QString AppSettingsModel::showImagesSubtitle() {
    QStringList hosts;
    for (const QString& host : {imagehosts::fileHost(), imagehosts::imageServiceHost()})
        if (!host.isEmpty()) hosts.append(host);
    if (hosts.isEmpty()) return QStringLiteral("Превью картинок прямо в ленте");
    return QStringLiteral("Превью ссылок ") + hosts.join(QStringLiteral(" и ")) + QStringLiteral(" прямо в ленте");
}

QString AppSettingsModel::radiusText() const {
    bool ok = false;
    const std::optional<QString> text = value("nodes.area.radiusKm");
    const double radius = text ? text->trimmed().toDouble(&ok) : 0;
    if (!ok || !std::isfinite(radius) || radius <= 0) return QStringLiteral("100");
    return QString::number(std::llround(radius));
}

QString AppSettingsModel::centreText() const {
    const std::optional<GeoPoint> centre = parseLatLon(value("nodes.area.center"));
    return centre ? formatLatLon(*centre) : QStringLiteral("не задан — фильтр не работает");
}

int AppSettingsModel::intervalMin() const { return SettingValues::parseIntervalMin(value("position.intervalMin")); }

QString AppSettingsModel::shareStatus() const {
    return _providers ? _providers->positionServiceProvider().statusText() : QStringLiteral("Ждём подключения к ноде");
}

QString AppSettingsModel::cacheSubtitle() const {
    return QStringLiteral("Просмотренные тайлы, работают без сети. Занято ") +
           (_cacheBytes ? formatBytes(*_cacheBytes) : QStringLiteral("…")) + QStringLiteral(" из ") +
           formatBytes(tileCacheLimitBytes) + QStringLiteral(".");
}

void AppSettingsModel::_save(const QString& key, const QString& value) {
    if (_hooks.save) _hooks.save(key, value);
}

void AppSettingsModel::setTheme(int index) {
    if (index >= 0 && index < themeNames().size()) _save(QStringLiteral("app.theme"), themeNames().at(index));
}

void AppSettingsModel::setAccent(const QString& key) { _save(QStringLiteral("app.accent"), key); }

void AppSettingsModel::setMentionColor(const QString& key) { _save(QStringLiteral("app.mentionColor"), key); }

void AppSettingsModel::setFlag(const QString& key, bool on) {
    _save(key, on ? QStringLiteral("true") : QStringLiteral("false"));
    if (on && notifyKeys().contains(key) && _hooks.requestPermission) _hooks.requestPermission();
}

bool AppSettingsModel::submitRadius(const QString& text) {
    bool ok = false;
    const qlonglong radius = text.trimmed().toLongLong(&ok);
    if (!ok || radius <= 0) return false;
    _save(QStringLiteral("nodes.area.radiusKm"), QString::number(radius));
    return true;
}

void AppSettingsModel::setInterval(int minutes) {
    _save(QStringLiteral("position.intervalMin"), QString::number(minutes));
}

void AppSettingsModel::measureCache() {
    if (!_hooks.measureCache) return;
    const int generation = ++_measureGeneration;
    QtConcurrent::run([measure = _hooks.measureCache] {
        try {
            return measure();
        } catch (...) {
            return qint64(0);
        }
    }).then(this, [this, generation](qint64 bytes) {
        if (generation != _measureGeneration) return;
        _cacheBytes = bytes;
        emit cacheChanged();
    });
}

void AppSettingsModel::clearCache() {
    if (_hooks.clearCache) _hooks.clearCache();
    measureCache();
}
