/*
 * Draws a raster tile map in the Qt Quick scene graph and turns mouse, wheel and touch input into
 * camera moves. Gestures and camera setters build a new camera and hand it to _applyCamera, which
 * limits it, plans the tiles and then signals the change. _planTiles lays out the places,
 * _placeImages finds an image for each, and updatePaintNode turns that plan into nodes. Planning
 * waits until the item has a window and a non-empty size, and the first plan creates the loader.
 * Tiles that arrive later repeat the image step in the next polish, without a new layout.
 */
#include "map/ui/mesh_map_view.h"

#include "map/tile_service.h"

#include <QLineF>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace {

constexpr double _dragThreshold = 4.0;  // pixels before a press becomes a drag
constexpr double _flingMinSpeed = 0.3;  // pixels per millisecond to start a fling
// Pixels per millisecond. A fling that starts at 0.3 decays to 0.02 after ln(15) / 0.004, about
// 680 ms.
constexpr double _flingStopSpeed = 0.02;
constexpr double _flingDecayPerMs = 0.004;    // velocity falls by e^(−0.004·t)
constexpr int _parentLevels = 6;              // how far up a loading tile borrows a parent's image
constexpr double _wheelStep = 0.5;            // zoom levels per wheel notch
constexpr double _doubleTapDragStep = 100.0;  // pixels of a double-tap drag per zoom level

// Packs 12 bits of generation, 5 of level, 23 of column and 24 of row into 64 bits without
// overlap. Levels stop at 22, so columns and rows fit their fields. The generation keeps a texture
// of the previous layer from being taken for the same tile of the new one.
quint64 _textureKey(int generation, const TileId& id) {
    return (quint64(quint32(generation) & 0xFFF) << 52) | (quint64(id.z & 0x1F) << 47) |
           (quint64(quint32(id.x) & 0x7FFFFF) << 24) | quint64(quint32(id.y) & 0xFFFFFF);
}

// The scene-graph side of the map: the tile nodes under one rotation, and the textures of the
// tiles, kept while they are drawn and released when they drop out of view.
class MapRootNode : public QSGTransformNode {
public:
    // The texture nodes do not own their textures, as several may share one, so the root deletes
    // them.
    ~MapRootNode() override { qDeleteAll(textures); }
    QSGRectangleNode* background = nullptr;
    QSGNode* tiles = nullptr;
    QHash<quint64, QSGTexture*> textures;
};

}  // namespace

MeshMapView::MeshMapView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setClip(true);
    _camera.lat = 0.0;
    _camera.lon = 0.0;
    _camera.zoom = 2.0;
    _fling.setInterval(16);
    connect(&_fling, &QTimer::timeout, this, &MeshMapView::_flingStep);
    _updateInputs();
}

MeshMapView::~MeshMapView() = default;

// The service is held by a QPointer and not owned. Before a loader exists the new value is just
// stored, and the first plan picks it up; null makes _rebuildLayer fall back to the shared
// service.
void MeshMapView::setTileService(TileService* service) {
    if (_service == service) return;
    _service = service;
    if (_loader) _rebuildLayer();
}

TileSource MeshMapView::source() const { return tileSource(_style, _dark); }

// Before the first plan there is no loader to ask, so the key comes from the source the style and
// theme select.
QString MeshMapView::tileSourceKey() const { return _loader ? _loader->layer().key : tileLayer(source()).key; }

QString MeshMapView::attribution() const { return tileAttribution(source()); }

void MeshMapView::setMapStyle(const QString& name) {
    const MapStyle style = parseMapStyle(name);
    if (style == _style) return;
    const TileSource before = source();
    _style = style;
    // Two styles can resolve to the same source under the current theme; the loaded tiles are then
    // kept. The signal is still sent, because the mapStyle property notifies through it too.
    if (source() != before && _loader) _rebuildLayer();
    emit tileSourceChanged();
}

void MeshMapView::setDarkTheme(bool dark) {
    if (dark == _dark) return;
    const TileSource before = source();
    _dark = dark;
    if (source() != before && _loader) _rebuildLayer();
    emit tileSourceChanged();
}

void MeshMapView::setBackgroundColor(const QColor& color) {
    if (color == _background) return;
    _background = color;
    emit backgroundColorChanged();
    update();
}

// A new limit does not move the camera by itself; it is applied when the next camera goes through
// _applyCamera.
void MeshMapView::setMinZoom(double zoom) {
    if (zoom == _minZoom) return;
    _minZoom = zoom;
    emit zoomLimitsChanged();
}

void MeshMapView::setMaxZoom(double zoom) {
    if (zoom == _maxZoom) return;
    _maxZoom = zoom;
    emit zoomLimitsChanged();
}

void MeshMapView::setInteractive(bool on) {
    if (on == _interactive) return;
    _interactive = on;
    // A running fling is driven by a timer, not by input, so refusing input alone would let the
    // map glide on.
    _stopFling();
    _updateInputs();
    emit interactiveChanged();
}

void MeshMapView::setRotatable(bool on) {
    if (on == _rotatable) return;
    _rotatable = on;
    emit rotatableChanged();
}

void MeshMapView::_updateInputs() {
    setAcceptedMouseButtons(_interactive ? Qt::LeftButton : Qt::NoButton);
    setAcceptTouchEvents(_interactive);
}

MapCamera MeshMapView::camera() const {
    MapCamera camera = _camera;
    // The viewport is taken from the item's size here, so projections made from this copy match
    // the view as it stands now.
    camera.viewport = size();
    return camera;
}

void MeshMapView::setZoom(double zoom) {
    MapCamera next = camera();
    next.zoom = zoom;
    _applyCamera(next);
}

void MeshMapView::setBearing(double degrees) {
    MapCamera next = camera();
    next.rotation = degrees;
    _applyCamera(next);
}

void MeshMapView::setCamera(double lat, double lon, double zoom, double bearing) {
    MapCamera next = camera();
    next.lat = lat;
    next.lon = lon;
    next.zoom = zoom;
    next.rotation = bearing;
    _applyCamera(next);
}

// The common path of setters and gestures. It normalises first and compares afterwards, so a
// request that ends at the present camera, such as zooming in at the limit, causes neither a new
// plan nor a signal. The bearing is stored as given, without wrapping.
void MeshMapView::_applyCamera(const MapCamera& requested) {
    MapCamera next = requested;
    next.viewport = size();
    // One NaN or infinity rejects the whole request. NaN would pass through std::clamp and also
    // defeat the equality test below.
    if (!std::isfinite(next.lat) || !std::isfinite(next.lon) || !std::isfinite(next.zoom) ||
        !std::isfinite(next.rotation))
        return;
    // std::clamp needs its lower bound not above the upper one. If the limits are crossed, say 10
    // and 5, the maximum wins and the zoom becomes 5.
    next.zoom = std::clamp(next.zoom, std::min(_minZoom, _maxZoom), _maxZoom);
    next.lat = std::clamp(next.lat, -mapMaxLatitude, mapMaxLatitude);
    // The camera may wander round the world; keep its longitude readable.
    next.lon = std::remainder(next.lon, 360.0);
    // remainder gives values from -180 to 180: 190 becomes -170, and 540 becomes -180. Folding
    // -180 into 180 leaves one value for the antimeridian.
    if (next.lon == -180.0) next.lon = 180.0;
    if (next.lat == _camera.lat && next.lon == _camera.lon && next.zoom == _camera.zoom &&
        next.rotation == _camera.rotation)
        return;
    _camera = next;
    // Planned before the signal, so handlers that read drawnTiles see the plan of the new camera.
    _planTiles();
    emit cameraChanged();
}

QVariantMap MeshMapView::unproject(double x, double y) const {
    const GeoPoint p = unprojectFromScreen(camera(), QPointF(x, y));
    return {{QStringLiteral("latitude"), p.lat}, {QStringLiteral("longitude"), p.lon}};
}

void MeshMapView::moveTo(double lat, double lon, double zoom) { setCamera(lat, lon, zoom, _camera.rotation); }

void MeshMapView::setCenter(double lat, double lon) { setCamera(lat, lon, _camera.zoom, _camera.rotation); }

void MeshMapView::zoomBy(double step) { setZoom(_camera.zoom + step); }

// Accepts a mix of maps and objects and skips other values. A missing latitude or longitude reads
// as 0, so such an entry still counts as a point.
void MeshMapView::fitBounds(const QVariantList& points, double margin, double maxZoom) {
    QList<GeoPoint> geo;
    for (const QVariant& value : points) {
        double lat = 0, lon = 0;
        if (value.canConvert<QVariantMap>()) {
            const QVariantMap map = value.toMap();
            lat = map.value(QStringLiteral("latitude")).toDouble();
            lon = map.value(QStringLiteral("longitude")).toDouble();
        } else if (QObject* object = value.value<QObject*>()) {
            lat = object->property("latitude").toDouble();
            lon = object->property("longitude").toDouble();
        } else {
            continue;
        }
        geo.append({lat, lon});
    }
    fitBounds(geo, margin, maxZoom);
}

void MeshMapView::fitBounds(const QList<GeoPoint>& points, double margin, double maxZoom) {
    fitBounds(points, QMarginsF(margin, margin, margin, margin), maxZoom);
}

void MeshMapView::fitBounds(const QList<GeoPoint>& points, const QMarginsF& margins, double maxZoom) {
    // The leading :: reaches the free function, which the member overloads would otherwise hide.
    // An empty result leaves the camera alone; a fitted one keeps the present bearing and is still
    // held to the view's zoom limits by setCamera.
    const std::optional<MapCamera> fitted = ::fitBounds(points, size(), margins, maxZoom);
    if (!fitted) return;
    setCamera(fitted->lat, fitted->lon, fitted->zoom, _camera.rotation);
}

void MeshMapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _camera.viewport = newGeometry.size();
        _planTiles();
        // The projection depends on the view's size as well, so items bound to it must be told
        // even though the centre and zoom stayed put.
        emit cameraChanged();
        _checkReady();
    }
}

void MeshMapView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) _checkReady();
}

// Window and size can arrive in either order, so both geometryChange and itemChange call this. It
// succeeds once: _ready is not reset afterwards, and until it is set _planTiles returns at once.
void MeshMapView::_checkReady() {
    if (_ready || !window() || width() <= 0 || height() <= 0) return;
    _ready = true;
    _planTiles();
    emit readyChanged();
}

// Replaces the loader and starts again for the current source. The old places and images are
// dropped before the new plan, and the raised generation makes updatePaintNode create fresh
// textures. _planTiles calls this when there is no loader; the call back at the end finds one, so
// the two do not recurse further.
void MeshMapView::_rebuildLayer() {
    TileService& service = _service ? *_service : TileService::shared();
    if (!_service) _service = &service;
    ++_layerGeneration;
    _places.clear();
    _plan.clear();
    _planImages.clear();
    _loader = std::make_unique<TileLoader>(service.layer(source()), service);
    // Tiles arriving one by one are placed together, once before the next frame: the places and
    // the wanted tiles stay as the camera set them.
    connect(_loader.get(), &TileLoader::tileLoaded, this, [this] {
        _imagesArrived = true;
        polish();
    });
    _planTiles();
}

// Which tiles fill the view and with which images: the tiles of the whole level under the
// zoom (the source's last level when it has no deeper tiles), each drawn with its own image or,
// while that loads, with the part of the nearest loaded parent that covers it.
void MeshMapView::_planTiles() {
    if (!_ready) return;
    if (!_loader) {
        _rebuildLayer();
        return;
    }
    const TileLayer& layer = _loader->layer();
    _places.clear();
    _plan.clear();
    _planImages.clear();
    _imagesArrived = false;
    // Requested before the early returns below, so a plan left empty is painted too and clears the
    // old tiles from the screen.
    update();
    // Beyond the layer's last zoom nothing is wanted, and the background alone is drawn.
    if (layer.maxZoom && _camera.zoom > *layer.maxZoom + 1e-9) {
        _loader->want({});
        return;
    }
    // The small tolerance lets a zoom that rounding left just under a whole number count as that
    // level. At zoom 3.5 the level is 3 and the scale 2^0.5, so tiles are drawn 1.41 times their
    // size; with a last native level of 17, zoom 19 draws level 17 at scale 4.
    int level = int(std::floor(_camera.zoom + 1e-9));
    if (layer.maxNativeZoom) level = std::min(level, *layer.maxNativeZoom);
    level = std::clamp(level, 0, 22);
    const double scale = std::exp2(_camera.zoom - level);
    const double tile = mapTileSize * scale;
    const QPointF centre = worldPixel(_camera.lat, _camera.lon, level);
    const double w = width();
    const double h = height();
    // With a rotation, whatever lies within the view's diagonal may turn into view.
    double halfW = w / 2.0;
    double halfH = h / 2.0;
    // An 800 by 600 view has a diagonal of 1000, so 500 pixels are covered each way from the
    // centre at whatever angle. Whole turns need no such margin.
    if (std::fmod(std::abs(_camera.rotation), 360.0) != 0.0) halfW = halfH = std::hypot(w, h) / 2.0;
    const int count = 1 << level;
    // Columns may run below 0 or past the last one, since the world repeats sideways. Rows are cut
    // to the level's range, as nothing lies beyond the top and bottom.
    const qint64 firstX = qint64(std::floor((centre.x() * scale - halfW) / tile));
    const qint64 lastX = qint64(std::floor((centre.x() * scale + halfW) / tile));
    const qint64 firstY = std::max<qint64>(0, qint64(std::floor((centre.y() * scale - halfH) / tile)));
    const qint64 lastY = std::min<qint64>(count - 1, qint64(std::floor((centre.y() * scale + halfH) / tile)));
    if (lastX - firstX > 64 || lastY - firstY > 64) return;  // a view larger than any screen: nothing sensible to draw

    // Nearest the centre first, so the middle of the view loads first: the distance of each
    // tile's middle from the view's middle, in tiles.
    const double midX = centre.x() * scale / tile;
    const double midY = centre.y() * scale / tile;
    struct Place {
        TileId id;
        QRectF rect;
        double distance;
    };
    QList<Place> places;
    for (qint64 ty = firstY; ty <= lastY; ++ty) {
        for (qint64 tx = firstX; tx <= lastX; ++tx) {
            // C++ keeps the sign in %, hence the second step: at level 3, with 8 columns, column
            // -1 gives -1 + 8 = 7. The rectangle below uses the unwrapped column, so a world
            // narrower than the view appears several times side by side.
            const int wrapped = int(((tx % count) + count) % count);
            const TileId id{level, wrapped, int(ty)};
            const QRectF rect(w / 2.0 + tx * tile - centre.x() * scale, h / 2.0 + ty * tile - centre.y() * scale, tile,
                              tile);
            places.append({id, rect, std::hypot(double(tx) + 0.5 - midX, double(ty) + 0.5 - midY)});
        }
    }
    // Stable, so places at equal distance keep their row by row order.
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.distance < b.distance; });
    QList<TileId> wanted;
    wanted.reserve(places.size());
    _places.reserve(places.size());
    for (const Place& place : places) {
        wanted.append(place.id);
        _places.append({place.id, place.rect});
    }
    _loader->want(wanted);
    _placeImages();
}

// Each place drawn with its own tile's image or, while that loads, with the part of the nearest
// loaded parent that covers it.
void MeshMapView::_placeImages() {
    _imagesArrived = false;
    _plan.clear();
    _planImages.clear();
    update();
    if (!_loader) return;
    for (const auto& [id, rect] : std::as_const(_places)) {
        TileId source = id;
        QImage image = _loader->image(id);
        // Each step up halves column and row. For column 13, row 6 at level 5, the second step
        // asks for column 3, row 1 at level 3. The search ends at level 0 or after _parentLevels
        // steps, and a place that finds nothing shows the background.
        for (int up = 1; image.isNull() && up <= _parentLevels && source.z > 0; ++up) {
            source = {id.z - up, id.x >> up, id.y >> up};
            image = _loader->image(source);
        }
        if (image.isNull()) continue;
        _plan.append({id, source, rect});
        // Neighbouring places often share a parent; keyed by the source tile, its image is held
        // once.
        _planImages.insert(source, image);
    }
}

void MeshMapView::updatePolish() {
    // A camera move since the tiles arrived has already placed them and cleared the flag, which
    // saves a second pass.
    if (_imagesArrived) _placeImages();
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the plan and
// camera can be read here without a lock. The tile nodes are rebuilt for each call, while textures
// are carried over by key.
QSGNode* MeshMapView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* root = static_cast<MapRootNode*>(oldNode);
    if (!root) {
        root = new MapRootNode;
        root->background = window()->createRectangleNode();
        root->appendChildNode(root->background);
        root->tiles = new QSGNode;
        root->appendChildNode(root->tiles);
    }
    const double w = width();
    const double h = height();
    root->background->setRect(QRectF(0, 0, w, h));
    root->background->setColor(_background);

    QMatrix4x4 matrix;
    // Applied to a point from last to first: the view's middle moves to the origin, the turn
    // happens there, and the middle moves back.
    matrix.translate(float(w / 2.0), float(h / 2.0));
    matrix.rotate(float(_camera.rotation), 0, 0, 1);
    matrix.translate(float(-w / 2.0), float(-h / 2.0));
    // The background stays square to the view; only the tiles turn.
    root->setMatrix(QMatrix4x4());
    auto* turn = static_cast<QSGTransformNode*>(root->tiles->firstChild());
    if (!turn) {
        turn = new QSGTransformNode;
        root->tiles->appendChildNode(turn);
    }
    turn->setMatrix(matrix);
    while (QSGNode* child = turn->firstChild()) {
        turn->removeChildNode(child);
        delete child;
    }

    QHash<quint64, QSGTexture*> used;
    for (const DrawnTile& drawn : std::as_const(_plan)) {
        const quint64 key = _textureKey(_layerGeneration, drawn.imageOf);
        // Textures still drawn move from the root's table into used. When several places share a
        // parent's image, the first takes it from the table and the later ones find it in used.
        // What remains in the table afterwards is drawn by no node and can be deleted.
        QSGTexture* texture = root->textures.take(key);
        if (!texture) texture = used.value(key);
        if (!texture) {
            const QImage image = _planImages.value(drawn.imageOf);
            if (image.isNull()) continue;
            texture = window()->createTextureFromImage(image);
            texture->setFiltering(QSGTexture::Linear);
        }
        used.insert(key, texture);
        auto* node = new QSGSimpleTextureNode;
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(drawn.rect);
        const int up = drawn.id.z - drawn.imageOf.z;
        // Cuts the place's share out of a parent's image. For column 13, row 6 at level 5 filled
        // from column 3, row 1 at level 3, up is 2, col is 13 - 12 = 1 and row is 6 - 4 = 2: the
        // second column and third row of a 4 by 4 grid.
        if (up > 0) {
            const QSizeF full = texture->textureSize();
            const double part = full.width() / double(1 << up);
            const int col = drawn.id.x - (drawn.imageOf.x << up);
            const int row = drawn.id.y - (drawn.imageOf.y << up);
            node->setSourceRect(QRectF(col * part, row * part, part, full.height() / double(1 << up)));
        }
        turn->appendChildNode(node);
    }
    // Textures that left the view are released.
    qDeleteAll(root->textures);
    root->textures = used;
    return root;
}

void MeshMapView::releaseResources() { _plan.clear(); }

void MeshMapView::_panBy(const QPointF& delta) {
    const MapCamera now = camera();
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Content follows the pointer: after a drag of 10 pixels to the right, the point that was 10
    // pixels left of the middle becomes the centre.
    const GeoPoint centre = unprojectFromScreen(now, middle - delta);
    setCenter(centre.lat, centre.lon);
}

void MeshMapView::_stopFling() {
    _fling.stop();
    _velocity = {};
}

void MeshMapView::_flingStep() {
    // Steps use the measured time, not the timer's nominal 16 ms, so a late tick moves the map
    // further instead of slowing the fling.
    const qint64 elapsed = std::max<qint64>(1, _flingClock.restart());
    const double decay = std::exp(-_flingDecayPerMs * double(elapsed));
    _panBy(_velocity * double(elapsed));
    _velocity *= decay;
    if (std::hypot(_velocity.x(), _velocity.y()) < _flingStopSpeed) _stopFling();
}

void MeshMapView::mousePressEvent(QMouseEvent* event) {
    if (!_interactive) {
        event->ignore();
        return;
    }
    _stopFling();
    _pressed = true;
    _dragging = false;
    _doubleTap = false;
    _pressPos = _lastPos = event->position();
    _lastMoveMs = qint64(event->timestamp());
    _velocity = {};
    event->accept();
}

// Moves under the threshold are ignored but not lost: _lastPos still holds the press position, so
// the first pan covers the whole distance and the map catches up with the pointer.
void MeshMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed || _pinching) return;
    const QPointF pos = event->position();
    if (!_dragging && QLineF(pos, _pressPos).length() < _dragThreshold) return;
    if (!_dragging) {
        _dragging = true;
        // Keeps a surrounding item, such as a Flickable, from taking over the drag.
        setKeepMouseGrab(true);
    }
    if (_doubleTap) {
        // Down zooms in, up zooms out, about the view's centre.
        setZoom(std::clamp(_doubleTapZoom + (pos.y() - _pressPos.y()) / _doubleTapDragStep, _minZoom, _maxZoom));
        return;
    }
    const qint64 now = qint64(event->timestamp());
    const qint64 dt = now - _lastMoveMs;
    const QPointF delta = pos - _lastPos;
    // Events with equal timestamps still pan but give no speed sample, which would divide by zero.
    // The first sample is taken whole; later ones weigh 0.8, so a speed of 1.0 followed by a
    // sample of 0.5 gives 0.6.
    if (dt > 0) {
        const QPointF sample = delta / double(dt);
        _velocity = _velocity.isNull() ? sample : _velocity * 0.2 + sample * 0.8;
    }
    _lastMoveMs = now;
    _lastPos = pos;
    _panBy(delta);
}

// Ends a double tap, a click or a drag, in that order of checks. The first tap of a double tap has
// already been released here as a plain click, so clicked is emitted for it before the zoom.
void MeshMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed) return;
    _pressed = false;
    setKeepMouseGrab(false);
    if (_doubleTap) {
        _doubleTap = false;
        if (!_dragging)
            _applyCamera(
                zoomAbout(camera(), std::clamp(std::round(_camera.zoom) + 1.0, _minZoom, _maxZoom), event->position()));
        _dragging = false;
        return;
    }
    if (!_dragging) {
        const GeoPoint p = unprojectFromScreen(camera(), event->position());
        emit clicked(p.lat, p.lon);
        return;
    }
    _dragging = false;
    // A release after a pause is no fling.
    if (qint64(event->timestamp()) - _lastMoveMs > 80) _velocity = {};
    if (std::hypot(_velocity.x(), _velocity.y()) >= _flingMinSpeed) {
        _flingClock.start();
        _fling.start();
    }
}

// The second press of a double tap: released where it was pressed it zooms one whole level in
// about that point; dragged, it zooms with the drag.
void MeshMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!_interactive) return;
    _stopFling();
    _pressed = true;
    _dragging = false;
    _doubleTap = true;
    _doubleTapZoom = _camera.zoom;
    _pressPos = _lastPos = event->position();
    event->accept();
}

void MeshMapView::wheelEvent(QWheelEvent* event) {
    if (!_interactive) {
        event->ignore();
        return;
    }
    _stopFling();
    // Qt reports 120 units for a usual wheel notch, which gives half a zoom level here. Finer
    // devices send less: 60 units give a quarter level.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) return;
    const double target = std::clamp(_camera.zoom + notches * _wheelStep, _minZoom, _maxZoom);
    _applyCamera(zoomAbout(camera(), target, event->position()));
    event->accept();
}

void MeshMapView::touchEvent(QTouchEvent* event) {
    if (!_interactive) {
        event->ignore();
        return;
    }
    const QList<QEventPoint>& points = event->points();
    if (points.size() < 2) {
        // One finger arrives as a synthesised mouse press; a lifted second finger ends the pinch.
        _pinching = false;
        event->ignore();
        return;
    }
    const QPointF a = points[0].position();
    const QPointF b = points[1].position();
    const QPointF centre = (a + b) / 2.0;
    const double distance = QLineF(a, b).length();
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
    // The first event with two fingers sets the baseline and moves nothing. Clearing _pressed
    // drops the drag or tap begun by the first finger, so its release emits no click and starts no
    // fling.
    if (!_pinching || event->type() == QEvent::TouchBegin) {
        _stopFling();
        _pinching = true;
        _pressed = false;
        _pinchDistance = distance;
        _pinchAngle = angle;
        _pinchCentre = centre;
        event->accept();
        return;
    }
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        _pinching = false;
        event->accept();
        return;
    }
    // Pan, zoom and turn build up in this local camera and are applied together, so a touch event
    // gives at most one plan and one signal.
    MapCamera next = camera();
    // Pan with the centroid, then zoom (and turn) about it.
    {
        const GeoPoint moved =
            unprojectFromScreen(next, QPointF(width() / 2.0, height() / 2.0) - (centre - _pinchCentre));
        next.lat = moved.lat;
        next.lon = moved.lon;
    }
    // Fingers at one spot would give a division by zero or the logarithm of zero. Otherwise
    // doubling the distance adds one zoom level and halving it takes one away.
    if (_pinchDistance > 0.0 && distance > 0.0) {
        const double target = std::clamp(next.zoom + std::log2(distance / _pinchDistance), _minZoom, _maxZoom);
        next = zoomAbout(next, target, centre);
    }
    if (_rotatable) {
        // Turning about the centroid: keep the point under it in place.
        const GeoPoint anchor = unprojectFromScreen(next, centre);
        // Crossing from 179 to -179 degrees adds -358, which is the same turn as +2, so the jump
        // needs no special case.
        next.rotation += angle - _pinchAngle;
        const QPointF drift = projectToScreen(next, anchor.lat, anchor.lon) - centre;
        // If the anchor lands 5 pixels right of the centroid, the centre moves to the point 5
        // pixels right of the middle, which shifts the picture back by 5.
        const GeoPoint moved = unprojectFromScreen(next, QPointF(width() / 2.0, height() / 2.0) + drift);
        next.lat = moved.lat;
        next.lon = moved.lon;
    }
    _applyCamera(next);
    // The baseline moves with each event, so the next one adds just its own change. After pinching
    // past a zoom limit, reversing takes effect at once.
    _pinchDistance = distance;
    _pinchAngle = angle;
    _pinchCentre = centre;
    event->accept();
}
