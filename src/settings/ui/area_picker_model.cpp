/*
 * Keeps the centre being picked and follows the map view with it: a camera move goes through
 * setCentre, which updates the centre, the card text and the circle. The starting centre comes
 * from Sources, a set of functions over the container or supplied by the caller, and is read in
 * _useSources. Unlike the centre, the radius is read anew on each use, and its later changes are
 * followed. accept() writes the centre back through the same sources.
 */
#include "settings/ui/area_picker_model.h"

#include "app/provider_container.h"
#include "map/map_geometry.h"
#include "map/map_point.h"
#include "map/map_points_model.h"
#include "map/map_providers.h"
#include "settings/ui/settings_context.h"
#include "store/app_settings.h"
#include "store/live_sources.h"

#include <cmath>

namespace {

AreaPickerModel::Sources sourcesOf(ProviderContainer* container) {
    // Guarded, since these functions outlive this call and may run after the container is gone; a
    // null container gives the defaults too.
    QPointer<ProviderContainer> providers = container;
    AreaPickerModel::Sources sources;
    sources.centre = [providers] { return providers ? providers->appSettings().nodesAreaCenter() : QString(); };
    sources.radiusKm = [providers] {
        return providers ? providers->appSettings().nodesAreaRadiusKm() : double(SettingDefaults::nodesAreaRadiusKm);
    };
    sources.ownPoint = [providers]() -> std::optional<GeoPoint> {
        if (!providers) return std::nullopt;
        providers->liveSources().askStoredNodes();
        for (const MapPoint& point : providers->mapProviders().points()->rows())
            if (point.own) return GeoPoint{point.lat, point.lon};
        return std::nullopt;
    };
    sources.saveCentre = [providers](const QString& centre) -> QFuture<void> {
        // A ready future lets accept() come to done() with nothing to store.
        if (!providers) return QtFuture::makeReadyFuture();
        return providers->appSettings().saveNodesAreaCenter(centre);
    };
    return sources;
}

}  // namespace

AreaPickerModel::AreaPickerModel(SettingsContext* context, QObject* parent)
    : AreaPickerModel(sourcesOf(nullptr), parent) {
    link(context);
}

AreaPickerModel::AreaPickerModel(ProviderContainer* providers, QObject* parent)
    : AreaPickerModel(sourcesOf(providers), parent) {
    _follow(providers);
}

AreaPickerModel::AreaPickerModel(Sources sources, QObject* parent) : QObject(parent) {
    _useSources(std::move(sources));
}

void AreaPickerModel::contextSet() {
    ProviderContainer* providers = &context()->container();
    _useSources(sourcesOf(providers));
    _follow(providers);
}

void AreaPickerModel::_useSources(Sources sources) {
    _sources = std::move(sources);
    _centre = initialCentre(_sources.centre ? std::optional<QString>(_sources.centre()) : std::nullopt,
                            _sources.ownPoint ? _sources.ownPoint() : std::nullopt);
}

void AreaPickerModel::_follow(ProviderContainer* providers) {
    if (!providers) return;
    _mapStyle = providers->mapProviders().mapStyleText();
    connect(&providers->appSettings(), &AppSettings::nodesAreaRadiusKmChanged, this, [this] {
        emit radiusChanged();
        emit cardTextChanged();
        emit circlePathChanged();
    });
}

GeoPoint AreaPickerModel::initialCentre(const std::optional<QString>& stored, const std::optional<GeoPoint>& own) {
    if (const std::optional<GeoPoint> centre = parseLatLon(stored)) return *centre;
    if (own) return *own;
    return fallbackCentre;
}

double AreaPickerModel::radiusKm() const {
    return _sources.radiusKm ? _sources.radiusKm() : double(SettingDefaults::nodesAreaRadiusKm);
}

QString AreaPickerModel::cardText() const {
    return formatLatLon(_centre) + QStringLiteral(" · радиус ") + distanceText(radiusKm());
}

void AreaPickerModel::setCentre(double latitude, double longitude) {
    const GeoPoint centre{latitude, longitude};
    // NaN equals nothing, itself included, so the comparison alone would let it through.
    if (centre == _centre || !std::isfinite(latitude) || !std::isfinite(longitude)) return;
    _centre = centre;
    emit centreChanged();
    emit cardTextChanged();
    emit circlePathChanged();
}

void AreaPickerModel::setView(MeshMapView* view) {
    if (view == _view) return;
    // Without this the former map would go on moving the centre.
    if (_view) disconnect(_view, nullptr, this, nullptr);
    _view = view;
    if (_view) {
        // Set before the connection is made, so that this move is not taken as a pick.
        _view->setCenter(_centre.lat, _centre.lon);
        connect(_view, &MeshMapView::cameraChanged, this, [this] {
            setCentre(_view->latitude(), _view->longitude());
            // A zoom can leave the centre as it was, and setCentre then returns early, yet the
            // circle changes on screen.
            emit circlePathChanged();
        });
    }
    emit viewChanged();
    emit circlePathChanged();
}

QVariantList AreaPickerModel::circlePath() const {
    QVariantList out;
    if (!_view) return out;
    const MapCamera camera = _view->camera();
    // The circle is computed on the ground and projected with the present camera, so the result
    // holds until the next camera move.
    for (const GeoPoint& p : circlePoints(_centre.lat, _centre.lon, radiusKm()))
        out.append(projectToScreen(camera, p.lat, p.lon));
    return out;
}

void AreaPickerModel::accept() {
    // Stored as text, which initialCentre reads back through parseLatLon.
    _sources.saveCentre(formatLatLon(_centre)).then(this, [this] { emit done(); });
}
