/*
 * Holds the map page's state and decides when the camera moves by itself. Provider signals, or
 * direct calls, reach the set… inputs, which drop unchanged values where they compare, update the
 * markers, emit change signals and mostly end in _evaluate. _evaluate queues camera work through
 * _schedule, and runScheduled carries it out in order on a later pass of the event loop. The view
 * reports back through _onCamera, which refreshes the markers, the area outline and the stored
 * rotation. Menu choices go out through the writers and return as new settings through
 * setSettings.
 */
#include "map/ui/map_page_model.h"

#include "app/provider_container.h"
#include "map/map_clusters.h"
#include "map/map_dashes.h"
#include "map/map_providers.h"
#include "map/ui/map_context.h"
#include "map/ui/mesh_map_view.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"

#include <QLineF>
#include <QPolygonF>

#include <cmath>

namespace {

constexpr double _fitMargin = 48.0;  // on every side
constexpr double _fitMaxZoom = 15.0;
constexpr double _onePointZoom = 13.0;
constexpr double _focusZoom = 17.0;
constexpr double _ownNodeZoom = 14.0;
constexpr double _overlapRadius = 20.0;

// Eight lowercase hex digits padded with zeros: 255 gives "!000000ff".
QString _nodeId(quint32 num) { return QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0')); }

QVariantMap _row(const MapPoint& p) {
    return {{QStringLiteral("num"), double(p.num)},
            {QStringLiteral("shortName"), p.shortName},
            {QStringLiteral("longName"), p.longName},
            {QStringLiteral("nodeId"), _nodeId(p.num)}};
}

}  // namespace

MapPageModel::MapPageModel(MapContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    _highlightTimer.setSingleShot(true);
    _highlightTimer.setInterval(highlightMs);
    // Clearing the highlight in the marker model too lets the node join a group again.
    connect(&_highlightTimer, &QTimer::timeout, this, [this] {
        _highlighted.reset();
        _markers.setHighlighted(std::nullopt);
        emit highlightedChanged();
    });
    _frameTimer.setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so several changes made in one
    // go share one run.
    _frameTimer.setInterval(0);
    connect(&_frameTimer, &QTimer::timeout, this, &MapPageModel::runScheduled);
    // A context passed here is bound at once; without one the inputs keep their defaults until
    // contextSet runs or they are set directly.
    if (context) contextSet();
}

void MapPageModel::contextSet() { _bindProviders(context()->container()); }

MapPageModel::~MapPageModel() = default;

// Connects each source to its input, installs the writers, then calls each handler once, because
// the signals report later changes only. The writers and _clearFocus keep references, so the
// settings and map providers must outlive their use here.
void MapPageModel::_bindProviders(ProviderContainer& providers) {
    MapProviders& map = providers.mapProviders();
    NodeProviders& nodes = providers.nodeProviders();
    // The map shows the nodes: their reading starts if the start held it back.
    providers.liveSources().askStoredNodes();
    MapPointsModel* model = map.points();
    // Any row change passes the whole list again; setPoints drops it if nothing differs.
    auto points = [this, model] { setPoints(model->rows()); };
    connect(model, &QAbstractItemModel::rowsInserted, this, points);
    connect(model, &QAbstractItemModel::rowsRemoved, this, points);
    connect(model, &QAbstractItemModel::rowsMoved, this, points);
    connect(model, &QAbstractItemModel::dataChanged, this, points);
    connect(model, &QAbstractItemModel::modelReset, this, points);
    auto settings = [this, &map, &nodes] {
        setSettings(map.mapStyleText(), map.cluster(), map.rotate(), nodes.settings()->positionCorrection());
    };
    connect(&map, &MapProviders::mapStyleChanged, this, settings);
    connect(&map, &MapProviders::clusterChanged, this, settings);
    connect(&map, &MapProviders::rotateChanged, this, settings);
    connect(nodes.settings(), &NodeSettings::positionRulesChanged, this, settings);
    auto area = [this, &nodes] {
        NodeSettings* s = nodes.settings();
        if (s->areaEnabled() && s->hasAreaCenter())
            setArea(GeoPoint{s->areaCenterLat(), s->areaCenterLon()}, s->areaRadiusKm());
        else
            setArea(std::nullopt, 0.0);
    };
    connect(nodes.settings(), &NodeSettings::areaChanged, this, area);
    auto filter = [this, &nodes] { setFilter(nodes.filter()->active(), nodes.filter()->query()); };
    connect(nodes.filter(), &NodeFilterState::filterChanged, this, filter);
    auto focus = [this, &map] { setFocusRequest(map.focusNode()); };
    connect(&map, &MapProviders::focusChanged, this, focus);
    AppSettings& values = providers.appSettings();
    _write.style = [&values](const QString& style) { values.setMapStyle(style); };
    _write.cluster = [&values](bool on) { values.setMapCluster(on); };
    _write.correction = [&values](bool on) { values.setMapCorrection(on); };
    _clearFocus = [&map] { map.setFocusNode(std::nullopt); };
    NodeFilterState* filterState = nodes.filter();
    // Sends a query typed on the page back to the shared filter. The comparison ends the loop: a
    // query that came from the filter through setFilter is already equal and is not written again.
    connect(this, &MapPageModel::filterChanged, filterState, [this, filterState] {
        if (filterState->query() != _query) filterState->setQuery(_query);
    });
    // Points come before the focus request, so if the map is already ready the first fit is queued
    // ahead of the focus and the focus has the last word.
    settings();
    area();
    filter();
    points();
    focus();
}

void MapPageModel::setView(MeshMapView* view) {
    if (view == _view) return;
    // Without this the previous view would go on driving the markers and the ready state.
    for (const auto& c : std::as_const(_viewConnections)) disconnect(c);
    _viewConnections.clear();
    _view = view;
    if (_view) {
        // The start camera is set before cameraChanged is connected, so _onCamera is called by
        // hand below to bring the markers and rotation in line.
        _view->setCamera(startLatitude, startLongitude, startZoom, 0.0);
        _viewConnections.append(connect(_view, &MeshMapView::cameraChanged, this, &MapPageModel::_onCamera));
        _viewConnections.append(
            connect(_view, &MeshMapView::readyChanged, this, [this] { setMapReady(_view && _view->isReady()); }));
        _onCamera();
        setMapReady(_view->isReady());
    }
    emit viewChanged();
}

QString MapPageModel::title() const {
    if (_points.isEmpty()) return QStringLiteral("Карта");
    return QStringLiteral("Карта (%1)").arg(_points.size());
}

bool MapPageModel::hasOwnPoint() const {
    for (const MapPoint& p : _points)
        if (p.own) return true;
    return false;
}

// The text is empty while there are points; otherwise it tells a filter that matches nothing from
// nodes that have no coordinates.
QString MapPageModel::emptyText() const {
    if (!_points.isEmpty()) return {};
    // A query of blanks hides no node, so it does not count as a filter here either.
    if (filterBadge()) return QStringLiteral("Под фильтр не подходит ни одна нода с координатами.");
    return QStringLiteral(
        "Нет нод с координатами.\nЭто нормально: начиная с прошивки 2.8 отправка позиции по "
        "умолчанию выключена.");
}

void MapPageModel::setQuery(const QString& query) {
    if (query == _query) return;
    _query = query;
    emit filterChanged();
    // The empty text depends on filterBadge, which reads the query.
    emit emptyTextChanged();
}

void MapPageModel::clearQuery() { setQuery(QString()); }

bool MapPageModel::compassVisible() const { return normalizedRotation(_rotation) != 0.0; }

// The name is the value chooseStyle takes back; the label is for display.
QVariantList MapPageModel::styles() const {
    QVariantList out;
    for (MapStyle style : {MapStyle::automatic, MapStyle::light, MapStyle::dark, MapStyle::topo})
        out.append(QVariantMap{{QStringLiteral("name"), mapStyleName(style)},
                               {QStringLiteral("label"), mapStyleLabel(style)}});
    return out;
}

// Projects the stored circle with the view's present camera. Gives an empty line when there is no
// view or no area, which the callers below rely on.
QPolygonF MapPageModel::_areaLine() const {
    QPolygonF line;
    if (!_view || _areaCircle.isEmpty()) return line;
    const MapCamera camera = _view->camera();
    line.reserve(_areaCircle.size());
    for (const GeoPoint& p : _areaCircle) line.append(projectToScreen(camera, p.lat, p.lon));
    return line;
}

QVariantList MapPageModel::areaPath() const {
    QVariantList out;
    for (const QPointF& p : _areaLine()) out.append(p);
    return out;
}

// Fits a whole number of 20 px patterns into the on-screen length. For 1010 px, floor(1010 / 20)
// is 50 patterns and the stretch is 1010 / 1000 = 1.01, giving dashes of 12.12 and gaps of 8.08.
QList<qreal> MapPageModel::areaDashes() const {
    constexpr qreal dash = 12.0;
    constexpr qreal gap = 8.0;
    double length = 0.0;
    const QPolygonF line = _areaLine();
    for (qsizetype i = 1; i < line.size(); ++i) length += QLineF(line[i - 1], line[i]).length();
    const double patterns = std::floor(length / (dash + gap));
    // A line shorter than one pattern, or a length that is not finite, keeps the plain 12 and 8;
    // this also avoids dividing by zero patterns.
    const qreal stretch = patterns >= 1.0 && std::isfinite(length) ? length / (patterns * (dash + gap)) : 1.0;
    return {dash * stretch, gap * stretch};
}

QVariantList MapPageModel::_areaPieces(qreal grow) const {
    QVariantList out;
    const QPolygonF line = _areaLine();
    // Also covers a missing view, since _areaLine is then empty, so _view can be used below.
    if (line.size() < 2) return out;
    const QList<qreal> pattern = areaDashes();
    const QRectF view(QPointF(0, 0), _view->camera().viewport);
    for (const QPolygonF& piece : mapdashes::dashes(line, pattern[0], pattern[1], grow, view)) {
        QVariantList points;
        points.reserve(piece.size());
        for (const QPointF& p : piece) points.append(p);
        // Wrapped in a QVariant so that the piece is added as one nested list; appending the list
        // itself would join its points to the outer one.
        out.append(QVariant(points));
    }
    return out;
}

QVariantList MapPageModel::areaDashLines() const { return _areaPieces(0); }

QVariantList MapPageModel::areaDashBorders() const { return _areaPieces(areaBorderWidth); }

void MapPageModel::setPoints(const QList<MapPoint>& points) {
    if (points == _points) return;
    const bool wasEmpty = _points.isEmpty();
    _points = points;
    // The markers are updated before pointsChanged, so a listener finds both in step.
    _markers.setPoints(points);
    emit pointsChanged();
    // Only a change between none and some points alters the text here.
    if (wasEmpty != _points.isEmpty()) emit emptyTextChanged();
    _evaluate();
}

void MapPageModel::setFilter(bool active, const QString& query) {
    if (active == _filterActive && query == _query) return;
    _filterActive = active;
    _query = query;
    emit filterChanged();
    emit emptyTextChanged();
}

// Not compared with the old value, so asking for the same node again works. A request for a node
// without a point stays pending, and setPoints tries it again through _evaluate.
void MapPageModel::setFocusRequest(std::optional<quint32> num) {
    _focusRequest = num;
    _evaluate();
}

void MapPageModel::setSettings(const QString& style, bool cluster, bool rotate, bool correction) {
    if (style == _style && cluster == _cluster && rotate == _rotate && correction == _correction) return;
    _style = style;
    _cluster = cluster;
    _rotate = rotate;
    _correction = correction;
    _markers.setClustering(cluster);
    emit settingsChanged();
    _evaluate();
}

void MapPageModel::setArea(std::optional<GeoPoint> centre, double radiusKm) {
    if (centre == _areaCentre && radiusKm == _areaRadiusKm) return;
    _areaCentre = centre;
    _areaRadiusKm = radiusKm;
    // The circle is kept in geographic coordinates, so a camera move only has to project it again.
    // Without a centre it is emptied, and the signal removes the outline.
    _areaCircle = centre ? circlePoints(centre->lat, centre->lon, radiusKm) : QList<GeoPoint>{};
    emit areaPathChanged();
}

void MapPageModel::setMapReady(bool ready) {
    if (ready == _mapReady) return;
    _mapReady = ready;
    emit mapReadyChanged();
    _evaluate();
}

std::optional<MapPoint> MapPageModel::_point(quint32 num) const {
    for (const MapPoint& p : _points)
        if (p.num == num) return p;
    return std::nullopt;
}

// What every change of the inputs may start, once the map is ready: the first fit to every
// point, then a pending focus request (so that the focus decides where the camera ends), and
// the turn back to north when rotating is off.
void MapPageModel::_evaluate() {
    if (!_mapReady) return;
    // _fitted is never reset, so later points do not pull the camera away from where the user left
    // it.
    if (!_fitted && !_points.isEmpty()) {
        _fitted = true;
        _schedule([this] { fitAll(); });
    }
    if (_focusRequest && !_focusScheduled && _point(*_focusRequest)) {
        // The flag keeps further calls of _evaluate from queuing the same work again before it has
        // run.
        _focusScheduled = true;
        _schedule([this] {
            _focusScheduled = false;
            // The request is read again here because it may have been cleared or replaced since it
            // was queued; the latest one wins.
            if (!_focusRequest) return;
            const std::optional<MapPoint> point = _point(*_focusRequest);
            if (!point) return;  // gone meanwhile: the request stays pending
            // Reset before _clearFocus, which may lead back into setFocusRequest and _evaluate;
            // they then find nothing pending.
            _focusRequest.reset();
            if (_clearFocus) _clearFocus();
            _focus(*point);
        });
    }
    if (!_rotate && _rotation != 0.0 && !_rotationResetScheduled) {
        _rotationResetScheduled = true;
        _schedule([this] {
            _rotationResetScheduled = false;
            // Checked again, as rotating may have been switched on or the view lost in the
            // meantime.
            if (!_rotate && _view) _view->setBearing(0.0);
        });
    }
}

void MapPageModel::_schedule(std::function<void()> work) {
    _afterFrame.append(std::move(work));
    if (!_frameTimer.isActive()) _frameTimer.start();
}

void MapPageModel::runScheduled() {
    // Stopping first lets _schedule start the timer anew for work added during this run, and
    // spares an extra run when called by hand.
    _frameTimer.stop();
    // The list is taken out before the loop, so an item that schedules more work fills the next
    // batch instead of changing the list being walked.
    const QList<std::function<void()>> work = std::exchange(_afterFrame, {});
    for (const auto& item : work) item();
}

void MapPageModel::_focus(const MapPoint& point) {
    if (_view) _view->moveTo(point.lat, point.lon, _focusZoom);
    // Restarting the timer gives the new node its full 4 seconds, even if another highlight was
    // about to end.
    _highlightTimer.stop();
    _highlighted = point.num;
    _markers.setHighlighted(point.num);
    _highlightTimer.start();
    emit highlightedChanged();
}

void MapPageModel::focusNode(qint64 num) {
    // Checked before the cast, which would wrap: 4294967297 would become node 1. Unlike
    // setFocusRequest, an unknown node is ignored and not remembered.
    if (num < 0 || num > 0xFFFFFFFFll) return;
    if (const std::optional<MapPoint> point = _point(quint32(num))) _focus(*point);
}

void MapPageModel::fitAll() {
    if (!_mapReady || _points.isEmpty() || !_view) return;
    // A single point has no extent to fit, so it gets a fixed zoom.
    if (_points.size() == 1) {
        _view->moveTo(_points.first().lat, _points.first().lon, _onePointZoom);
        return;
    }
    QList<GeoPoint> geo;
    for (const MapPoint& p : std::as_const(_points)) geo.append({p.lat, p.lon});
    _view->fitBounds(geo, _fitMargin, _fitMaxZoom);
}

void MapPageModel::zoomBy(int step) {
    if (!_view) return;
    // Keeps the zoom between 2 and 19: one step in from 18.5 stops at 19.
    _view->setZoom(std::clamp(_view->zoom() + step, 2.0, 19.0));
}

void MapPageModel::showOwnNode() {
    if (!_view) return;
    for (const MapPoint& p : std::as_const(_points))
        if (p.own) {
            _view->moveTo(p.lat, p.lon, _ownNodeZoom);
            return;
        }
}

void MapPageModel::resetNorth() {
    if (_view) _view->setBearing(0.0);
}

void MapPageModel::_onCamera() {
    if (!_view) return;
    _markers.setCamera(_view->camera());
    // The outline is in screen coordinates, so each camera change makes it out of date.
    if (!_areaCircle.isEmpty()) emit areaPathChanged();
    _checkRotation();
}

void MapPageModel::_checkRotation() {
    const double r = _view->bearing();
    // Turns of up to half a degree are not reported, except when the bearing reaches or leaves
    // exactly 0. Going from 10 to 10.3 changes nothing, but 0.3 to 0 is stored, so that the
    // compass can disappear.
    if (std::abs(r - _rotation) > 0.5 || ((r == 0.0) != (_rotation == 0.0))) {
        _rotation = r;
        emit rotationChanged();
        // With rotating off, a turned map is sent back to north from here.
        _evaluate();
    }
}

QVariantList MapPageModel::tapMarker(int row) {
    QVariantList out;
    if (row < 0 || row >= _markers.rowCount() || !_view) return out;
    const QList<MapPoint> members = _markers.pointsOf(row);
    if (members.size() > 1) {
        QList<GeoPoint> geo;
        for (const MapPoint& p : members) geo.append({p.lat, p.lon});
        // The zoom limit is the last level that forms groups.
        _view->fitBounds(geo, _fitMargin, double(markerClusterMaxLevel));
        return out;
    }
    if (members.isEmpty()) return out;
    const MapCamera camera = _view->camera();
    // Searches all points by screen distance, not the marker rows, so nodes that overlap the
    // tapped one are found whether or not they have a marker of their own.
    const QList<MapPoint> near = overlappingPoints(
        _points, members.first(), [&camera](const MapPoint& p) { return projectToScreen(camera, p.lat, p.lon); },
        _overlapRadius);
    if (near.size() <= 1) {
        emit openNodeRequested(qint64(members.first().num));
        return out;
    }
    for (const MapPoint& p : near) out.append(_row(p));
    return out;
}

// Looks only among the points now on the map and gives rows of the same shape as tapMarker.
QVariantList MapPageModel::search(const QString& text) const {
    QVariantList out;
    for (const MapPoint& p : searchPoints(_points, text)) out.append(_row(p));
    return out;
}

void MapPageModel::chooseStyle(const QString& name) {
    // Parsing and naming again means that what is written is a name from mapStyleName, not the raw
    // argument.
    if (_write.style) _write.style(mapStyleName(parseMapStyle(name)));
}

void MapPageModel::toggleCluster() {
    // Only the opposite value is written; _cluster itself changes when setSettings brings it back.
    // The same holds for toggleCorrection.
    if (_write.cluster) _write.cluster(!_cluster);
}

void MapPageModel::toggleCorrection() {
    if (_write.correction) _write.correction(!_correction);
}
