#pragma once

#include "map/map_geometry.h"
#include "map/map_style.h"
#include "map/tile_loader.h"
#include "map/ui/map_projection.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariant>

#include <memory>

class TileService;

// The map: a raster tile background under a camera (centre, fractional zoom, rotation) with
// drag and fling, wheel, pinch and double-tap gestures. Markers and lines are ordinary items
// above it that bind their places to `projection`, which changes with the camera.
class MeshMapView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude NOTIFY cameraChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY cameraChanged)
    Q_PROPERTY(double bearing READ bearing WRITE setBearing NOTIFY cameraChanged)
    Q_PROPERTY(double minZoom READ minZoom WRITE setMinZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(double maxZoom READ maxZoom WRITE setMaxZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool rotatable READ rotatable WRITE setRotatable NOTIFY rotatableChanged)
    Q_PROPERTY(QString mapStyle READ mapStyle WRITE setMapStyle NOTIFY tileSourceChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme WRITE setDarkTheme NOTIFY tileSourceChanged)
    Q_PROPERTY(QString tileSource READ tileSourceKey NOTIFY tileSourceChanged)
    Q_PROPERTY(QString attribution READ attribution NOTIFY tileSourceChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    // The camera and the view's size as they stand: where each point of the world is drawn.
    Q_PROPERTY(MapProjection projection READ projection NOTIFY cameraChanged)

public:
    explicit MeshMapView(QQuickItem* parent = nullptr);
    ~MeshMapView() override;

    double latitude() const { return _camera.lat; }
    double longitude() const { return _camera.lon; }
    double zoom() const { return _camera.zoom; }
    double bearing() const { return _camera.rotation; }
    void setZoom(double zoom);
    void setBearing(double degrees);
    double minZoom() const { return _minZoom; }
    double maxZoom() const { return _maxZoom; }
    void setMinZoom(double zoom);
    void setMaxZoom(double zoom);
    bool interactive() const { return _interactive; }
    void setInteractive(bool on);
    bool rotatable() const { return _rotatable; }
    void setRotatable(bool on);
    QString mapStyle() const { return mapStyleName(_style); }
    void setMapStyle(const QString& name);
    bool darkTheme() const { return _dark; }
    void setDarkTheme(bool dark);
    TileSource source() const;
    QString tileSourceKey() const;
    QString attribution() const;
    QColor backgroundColor() const { return _background; }
    void setBackgroundColor(const QColor& color);
    bool isReady() const { return _ready; }

    MapCamera camera() const;
    MapProjection projection() const { return MapProjection(camera()); }
    QPointF project(double lat, double lon) const { return projection().project(lat, lon); }
    void setCamera(double lat, double lon, double zoom, double bearing);

    // {latitude, longitude} of a point of the view.
    Q_INVOKABLE QVariantMap unproject(double x, double y) const;
    Q_INVOKABLE void moveTo(double lat, double lon, double zoom);
    Q_INVOKABLE void setCenter(double lat, double lon);
    // Fits points given as {latitude, longitude} maps (or objects with those properties).
    Q_INVOKABLE void fitBounds(const QVariantList& points, double margin, double maxZoom);
    void fitBounds(const QList<GeoPoint>& points, double margin, double maxZoom);
    void fitBounds(const QList<GeoPoint>& points, const QMarginsF& margins, double maxZoom);
    // Zooms by a step about the view's centre, within the zoom limits.
    Q_INVOKABLE void zoomBy(double step);

    // The tiles drawn by the last frame: (level, column, row) with the level whose image is
    // shown in each place (a parent's while a tile loads). For tests and diagnostics.
    struct DrawnTile {
        TileId id;       // the place
        TileId imageOf;  // whose image fills it
        QRectF rect;     // in unrotated view pixels
    };
    QList<DrawnTile> drawnTiles() const { return _plan; }
    TileLoader* loader() const { return _loader.get(); }
    // The service of the tiles; the run's shared one unless set before the first frame.
    void setTileService(TileService* service);

signals:
    void cameraChanged();
    void readyChanged();
    void zoomLimitsChanged();
    void interactiveChanged();
    void rotatableChanged();
    void tileSourceChanged();
    void backgroundColorChanged();
    // A tap on the map itself (not on an item above it).
    void clicked(double latitude, double longitude);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void releaseResources() override;
    void updatePolish() override;

private:
    void _applyCamera(const MapCamera& camera);
    void _checkReady();
    void _rebuildLayer();
    void _planTiles();
    void _placeImages();
    void _panBy(const QPointF& delta);
    void _flingStep();
    void _stopFling();
    void _updateInputs();

    MapCamera _camera;
    double _minZoom = 2.0;
    double _maxZoom = 19.0;
    bool _interactive = true;
    bool _rotatable = false;
    MapStyle _style = MapStyle::automatic;
    bool _dark = false;
    QColor _background = QColor(0xE0, 0xE0, 0xE0);
    bool _ready = false;

    QPointer<TileService> _service;
    std::unique_ptr<TileLoader> _loader;
    int _layerGeneration = 0;
    // The places of the view's tiles, nearest the centre first, as the camera last set them.
    QList<std::pair<TileId, QRectF>> _places;
    QList<DrawnTile> _plan;
    QHash<TileId, QImage> _planImages;
    // Tiles came in since the images were last placed: placed again before the next frame.
    bool _imagesArrived = false;

    // Dragging and flinging.
    bool _pressed = false;
    bool _dragging = false;
    QPointF _pressPos;
    QPointF _lastPos;
    qint64 _lastMoveMs = 0;
    QPointF _velocity;  // pixels per millisecond
    // The second press of a double tap: zooms in where it is released, or by the drag's length.
    bool _doubleTap = false;
    double _doubleTapZoom = 0.0;
    QTimer _fling;
    QElapsedTimer _flingClock;
    // Pinching.
    bool _pinching = false;
    double _pinchDistance = 0.0;
    double _pinchAngle = 0.0;
    QPointF _pinchCentre;
};
