#pragma once

#include "kit/context_link.h"

#include "map/map_point.h"
#include "map/ui/map_marker_model.h"
#include "map/ui/mesh_map_view.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <optional>

class ProviderContainer;

class MapContext;

// The map page's state and rules: the title and empty texts, the markers and their groups, the
// first fit to every point, focus requests from other screens with the 4-second highlight, the
// stored rotation and the compass, the search, what a tap on a marker opens, and the writes of
// the layers menu. Fed by the application's map, node-filter and node-area values when the
// program runs; tests set the inputs directly.
class MapPageModel : public QObject, public ContextLink<MapContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(MeshMapView* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(MapMarkerModel* markers READ markers CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY pointsChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    Q_PROPERTY(bool hasOwnPoint READ hasOwnPoint NOTIFY pointsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    Q_PROPERTY(bool filterBadge READ filterBadge NOTIFY filterChanged)
    Q_PROPERTY(bool mapReady READ mapReady NOTIFY mapReadyChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(bool compassVisible READ compassVisible NOTIFY rotationChanged)
    Q_PROPERTY(qint64 highlighted READ highlightedOrZero NOTIFY highlightedChanged)
    Q_PROPERTY(bool cluster READ cluster NOTIFY settingsChanged)
    Q_PROPERTY(bool rotate READ rotate NOTIFY settingsChanged)
    Q_PROPERTY(bool correction READ correction NOTIFY settingsChanged)
    Q_PROPERTY(QString mapStyle READ mapStyle NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList styles READ styles CONSTANT)
    Q_PROPERTY(QVariantList areaPath READ areaPath NOTIFY areaPathChanged)
    Q_PROPERTY(QVariantList areaDashLines READ areaDashLines NOTIFY areaPathChanged)
    Q_PROPERTY(QVariantList areaDashBorders READ areaDashBorders NOTIFY areaPathChanged)

public:
    static constexpr double startLatitude = 59.94;
    static constexpr double startLongitude = 30.31;
    static constexpr double startZoom = 9.0;
    static constexpr int highlightMs = 4000;

    explicit MapPageModel(MapContext* context = nullptr, QObject* parent = nullptr);
    ~MapPageModel() override;

    MeshMapView* view() const { return _view; }
    void setView(MeshMapView* view);
    MapMarkerModel* markers() { return &_markers; }

    QString title() const;
    int pointCount() const { return int(_points.size()); }
    bool hasOwnPoint() const;
    QString emptyText() const;
    QString query() const { return _query; }
    void setQuery(const QString& query);
    bool filterBadge() const { return _filterActive || !_query.trimmed().isEmpty(); }
    bool mapReady() const { return _mapReady; }
    double rotation() const { return _rotation; }
    bool compassVisible() const;
    std::optional<quint32> highlightedNode() const { return _highlighted; }
    qint64 highlightedOrZero() const { return _highlighted.value_or(0); }
    bool cluster() const { return _cluster; }
    bool rotate() const { return _rotate; }
    bool correction() const { return _correction; }
    QString mapStyle() const { return _style; }
    QVariantList styles() const;
    QVariantList areaPath() const;
    // The outline's dashes and gaps in pixels (12 and 8), stretched so that a whole number of
    // them goes round the outline as it stands on screen.
    QList<qreal> areaDashes() const;
    // The outline's dashes in view, each a list of points, and the white border under each of
    // them: the same dashes lengthened by the border's 1.5 pixels at both ends. Both are cut from
    // the one outline by the one pattern, so the border lies exactly round its dash and the gaps
    // show the map.
    QVariantList areaDashLines() const;
    QVariantList areaDashBorders() const;
    static constexpr qreal areaBorderWidth = 1.5;

    // ---- Inputs -----------------------------------------------------------------------------
    void setPoints(const QList<MapPoint>& points);
    const QList<MapPoint>& points() const { return _points; }
    void setFilter(bool active, const QString& query);
    void setFocusRequest(std::optional<quint32> num);
    std::optional<quint32> focusRequest() const { return _focusRequest; }
    void setSettings(const QString& style, bool cluster, bool rotate, bool correction);
    void setArea(std::optional<GeoPoint> centre, double radiusKm);
    void setMapReady(bool ready);
    // Where the layer menu's choices go (the application's settings when it runs).
    struct SettingWriters {
        std::function<void(const QString& style)> style;
        std::function<void(bool on)> cluster;
        std::function<void(bool on)> correction;
    };
    void setSettingWriters(SettingWriters writers) { _write = std::move(writers); }
    // Where the cleared focus request goes.
    void setFocusClearer(std::function<void()> clearer) { _clearFocus = std::move(clearer); }

    // ---- Actions ----------------------------------------------------------------------------
    Q_INVOKABLE void fitAll();
    Q_INVOKABLE void zoomBy(int step);
    Q_INVOKABLE void showOwnNode();
    Q_INVOKABLE void resetNorth();
    Q_INVOKABLE void focusNode(qint64 num);
    // A tap on a marker row: a node alone gives its number; nodes overlapping it give the list
    // for the sheet (maps with num, shortName, longName, nodeId); a group fits its members.
    Q_INVOKABLE QVariantList tapMarker(int row);
    Q_INVOKABLE QVariantList search(const QString& text) const;
    Q_INVOKABLE void chooseStyle(const QString& name);
    Q_INVOKABLE void toggleCluster();
    Q_INVOKABLE void toggleCorrection();
    Q_INVOKABLE void clearQuery();

    // Runs the work scheduled for after the frame now (tests; otherwise a zero timer).
    void runScheduled();
    bool hasScheduled() const { return !_afterFrame.isEmpty(); }

signals:
    void viewChanged();
    void pointsChanged();
    void emptyTextChanged();
    void filterChanged();
    void mapReadyChanged();
    void rotationChanged();
    void highlightedChanged();
    void settingsChanged();
    void areaPathChanged();
    // The page opens a node (through the shell's openNode).
    void openNodeRequested(qint64 num);

private:
    void contextSet() override;
    void _bindProviders(ProviderContainer& providers);
    void _evaluate();
    void _schedule(std::function<void()> work);
    void _focus(const MapPoint& point);
    void _onCamera();
    void _checkRotation();
    std::optional<MapPoint> _point(quint32 num) const;
    // The area's outline as it stands on screen.
    QPolygonF _areaLine() const;
    QVariantList _areaPieces(qreal grow) const;

    QPointer<MeshMapView> _view;
    MapMarkerModel _markers;
    QList<MapPoint> _points;
    bool _filterActive = false;
    QString _query;
    std::optional<quint32> _focusRequest;
    QString _style = QStringLiteral("auto");
    bool _cluster = true;
    bool _rotate = false;
    bool _correction = false;
    std::optional<GeoPoint> _areaCentre;
    double _areaRadiusKm = 0.0;
    QList<GeoPoint> _areaCircle;
    bool _mapReady = false;
    bool _fitted = false;
    bool _focusScheduled = false;
    bool _rotationResetScheduled = false;
    double _rotation = 0.0;
    std::optional<quint32> _highlighted;
    QTimer _highlightTimer;
    QList<std::function<void()>> _afterFrame;
    QTimer _frameTimer;
    SettingWriters _write;
    std::function<void()> _clearFocus;
    QList<QMetaObject::Connection> _viewConnections;
};
