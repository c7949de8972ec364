/*
 * Drives the map page's model against a map item that no window shows, so camera positions and
 * marker rows are checked as plain numbers. Points, filter, settings and focus requests go into
 * the model; it moves the view's camera, fills the marker model and reports back through callbacks
 * and signals. Camera moves that the model schedules are pending until a test calls
 * runScheduled(), so the tests set the moment of each move themselves. A first fit waits for both
 * setMapReady(true) and points, and tests that need a particular camera set it again after that
 * fit. The last test checks the marker's ring and tooltip functions without any page.
 */
#include "map/ui/map_page_model.h"
#include "map/ui/map_marker_model.h"
#include "map/ui/mesh_map_view.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Both names are derived from the number, which the tooltip and search tests rely on: number 1
// gives "N1" and "Нода 1". Flags such as own or favorite keep their defaults, so a test sets them
// on the returned copy.
MapPoint point(quint32 num, double lat, double lon) {
    MapPoint p;
    p.num = num;
    p.lat = lat;
    p.lon = lon;
    p.shortName = QStringLiteral("N%1").arg(num);
    p.longName = QStringLiteral("Нода %1").arg(num);
    return p;
}

// The point `pixels` east of another at a camera.
MapPoint pointBeside(quint32 num, const MapPoint& of, const MapCamera& camera, QPointF pixels) {
    // Goes through screen space: project the first point, add the offset, unproject the sum. The
    // distance in pixels therefore holds at this camera alone, since each whole zoom level out
    // halves it: 80 px at level 14 are 40 px at level 13. A positive y lies lower on the screen.
    const QPointF at = projectToScreen(camera, of.lat, of.lon) + pixels;
    const GeoPoint geo = unprojectFromScreen(camera, at);
    return point(num, geo.lat, geo.lon);
}

// The page's model over a map item of 800 × 600 (not drawn: the rules need no pixels).
class MapPageModelTest : public ::testing::Test {
protected:
    // Leaves the map not ready: a test that wants scheduled camera moves calls setMapReady(true)
    // itself. The view gets its size before the model sees it, because fitting and projecting
    // depend on it.
    void SetUp() override {
        view = std::make_unique<MeshMapView>();
        view->setSize(QSizeF(800, 600));
        model.setView(view.get());
        MapPageModel::SettingWriters writers;
        // The writers only record name and value in call order, so a test can compare the whole
        // sequence. Nothing is fed back into the model through setSettings.
        writers.style = [this](const QString& style) { written.append({"style", style}); };
        writers.cluster = [this](bool on) { written.append({"cluster", QString(on ? "on" : "off")}); };
        writers.correction = [this](bool on) { written.append({"correction", QString(on ? "on" : "off")}); };
        model.setSettingWriters(std::move(writers));
        model.setFocusClearer([this] { ++focusCleared; });
    }

    // Declared before the model, which is given its raw pointer, so that the view is destroyed
    // after the model.
    std::unique_ptr<MeshMapView> view;
    MapPageModel model;
    QList<QPair<QString, QString>> written;
    int focusCleared = 0;
};

TEST_F(MapPageModelTest, StartCameraTitleAndEmptyTexts) {
    EXPECT_DOUBLE_EQ(view->latitude(), 59.94);
    EXPECT_DOUBLE_EQ(view->longitude(), 30.31);
    EXPECT_DOUBLE_EQ(view->zoom(), 9.0);
    EXPECT_EQ(model.title(), QStringLiteral("Карта"));
    EXPECT_EQ(model.emptyText(), QStringLiteral("Нет нод с координатами.\nЭто нормально: начиная с прошивки 2.8 "
                                                "отправка позиции по умолчанию выключена."));
    // Text of blanks alone does not count as a filter, so the badge stays off.
    model.setFilter(false, QStringLiteral("  "));
    EXPECT_FALSE(model.filterBadge());
    model.setFilter(false, QStringLiteral(" иван "));
    EXPECT_TRUE(model.filterBadge());
    EXPECT_EQ(model.emptyText(), QStringLiteral("Под фильтр не подходит ни одна нода с координатами."));
    // The flag alone makes a filter too: with an empty text the message is still the one about the
    // filter.
    model.setFilter(true, QString());
    EXPECT_EQ(model.emptyText(), QStringLiteral("Под фильтр не подходит ни одна нода с координатами."));
    model.setPoints({point(1, 59.9, 30.3), point(2, 60.0, 30.5)});
    EXPECT_EQ(model.title(), QStringLiteral("Карта (2)"));
    EXPECT_TRUE(model.emptyText().isEmpty());
    EXPECT_FALSE(model.hasOwnPoint());
}

// Covers the zoom each camera command ends on: 13 for the first fit of a single point, at most 15
// for fitAll, 14 for the own node, and steps of one that stop at 2 and 19.
TEST_F(MapPageModelTest, FitAllZoomButtonsAndOwnNode) {
    model.setMapReady(true);
    model.setPoints({point(1, 55.0, 37.0)});
    model.runScheduled();  // the first fit: one point at 13
    EXPECT_DOUBLE_EQ(view->zoom(), 13.0);
    EXPECT_NEAR(view->latitude(), 55.0, 1e-9);

    MapPoint own = point(2, 59.0, 30.0);
    own.own = true;
    model.setPoints({point(1, 55.0, 37.0), own});
    model.fitAll();
    EXPECT_LE(view->zoom(), 15.0);
    for (const MapPoint& p : model.points()) {
        const QPointF at = view->project(p.lat, p.lon);
        // The fit keeps 48 px free at each edge of the 800 × 600 view, so x lies in 48…752 and y
        // in 48…552. The 1e-6 absorbs rounding, as a point that decides the zoom sits right on the
        // margin.
        EXPECT_GE(at.x(), 48.0 - 1e-6);
        EXPECT_LE(at.x(), 800.0 - 48.0 + 1e-6);
        EXPECT_GE(at.y(), 48.0 - 1e-6);
        EXPECT_LE(at.y(), 600.0 - 48.0 + 1e-6);
    }
    // The same margin on every side: the points' middle in the view's middle.
    const QPointF first = view->project(55.0, 37.0);
    const QPointF second = view->project(59.0, 30.0);
    EXPECT_NEAR((first.x() + second.x()) / 2.0, 400.0, 1e-6);
    EXPECT_NEAR((first.y() + second.y()) / 2.0, 300.0, 1e-6);
    // Close together: never beyond 15.
    model.setPoints({point(1, 55.0, 37.0), point(3, 55.00001, 37.00001)});
    model.fitAll();
    EXPECT_DOUBLE_EQ(view->zoom(), 15.0);

    // Needed because the previous setPoints replaced the whole list and the own node went with it.
    model.setPoints({point(1, 55.0, 37.0), own});
    EXPECT_TRUE(model.hasOwnPoint());
    model.showOwnNode();
    EXPECT_DOUBLE_EQ(view->zoom(), 14.0);
    EXPECT_NEAR(view->latitude(), 59.0, 1e-9);

    view->setZoom(2.0);
    model.zoomBy(-1);
    EXPECT_DOUBLE_EQ(view->zoom(), 2.0);
    view->setZoom(19.0);
    model.zoomBy(1);
    EXPECT_DOUBLE_EQ(view->zoom(), 19.0);
    // A step adds exactly one and keeps the fraction; it does not snap to a whole level.
    view->setZoom(10.4);
    model.zoomBy(1);
    EXPECT_DOUBLE_EQ(view->zoom(), 11.4);
}

// A focus request has two conditions, a ready map and a point with that number. Until both hold it
// must survive other scheduled work unchanged.
TEST_F(MapPageModelTest, FocusRequestWaitsForTheMapAndThePointAndComesAfterTheFit) {
    model.setFocusRequest(7u);
    model.setPoints({point(1, 55.0, 37.0), point(2, 56.0, 38.0)});
    EXPECT_FALSE(model.hasScheduled());  // the map is not ready yet
    model.setMapReady(true);
    // Ready: the first fit is scheduled, the focus stays pending (no point 7).
    ASSERT_TRUE(model.hasScheduled());
    model.runScheduled();
    // Tells the fit from the focus: two points a degree apart fit well below 15, while a served
    // request would have left the zoom at 17.
    EXPECT_LT(view->zoom(), 15.0);
    EXPECT_EQ(model.focusRequest(), std::optional<quint32>(7u));
    EXPECT_EQ(focusCleared, 0);

    // The node shows up (the filter let it through): the request is served.
    model.setPoints({point(1, 55.0, 37.0), point(2, 56.0, 38.0), point(7, 55.5, 37.5)});
    ASSERT_TRUE(model.hasScheduled());
    model.runScheduled();
    EXPECT_FALSE(model.focusRequest());
    // The clearer runs once, when the request is served and not when it is made, so a waiting
    // request is not lost at its source.
    EXPECT_EQ(focusCleared, 1);
    EXPECT_DOUBLE_EQ(view->zoom(), 17.0);
    EXPECT_NEAR(view->latitude(), 55.5, 1e-9);
    EXPECT_EQ(model.highlightedNode(), std::optional<quint32>(7u));
}

// Sets up its own model without setting writers or a focus clearer, so serving a request must work
// with no callback installed.
TEST(MapPageModelOrder, FirstOpeningWithAFocusRequestEndsOnTheNode) {
    MeshMapView view;
    view.setSize(QSizeF(800, 600));
    MapPageModel model;
    model.setView(&view);
    model.setPoints({point(1, 55.0, 37.0), point(2, 56.0, 38.0), point(3, 57.0, 39.0)});
    model.setFocusRequest(2u);
    model.setMapReady(true);
    model.runScheduled();  // fit first, then the focus: the focus decides
    EXPECT_DOUBLE_EQ(view.zoom(), 17.0);
    EXPECT_NEAR(view.latitude(), 56.0, 1e-9);
    // The highlight lasts 4 seconds, then ends by itself.
    EXPECT_EQ(model.highlightedNode(), std::optional<quint32>(2u));
    // Created once the highlight is already on, so the first signal it can see is the one that
    // ends it.
    QSignalSpy ended(&model, &MapPageModel::highlightedChanged);
    // The countdown starts a little after the highlight did, so 3.5 seconds leaves half a second
    // of slack under the 4. The 60 seconds below are just an upper bound for a slow machine; the
    // wait returns as soon as the signal comes.
    const QDeadlineTimer earliest(3500);
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_TRUE(earliest.hasExpired()) << "ended within its 4 seconds";
    EXPECT_FALSE(model.highlightedNode());
}

// A highlight pulls its node out of the group it belongs to, and the remaining members stay
// grouped.
TEST_F(MapPageModelTest, HighlightedNodeIsNeverHiddenInAGroup) {
    model.setMapReady(true);
    // Set before the points are made, because their offsets of 10 and 12 px are measured at this
    // camera.
    view->setCamera(55.0, 37.0, 17.0, 0.0);
    const MapPoint a = point(1, 55.0, 37.0);
    const MapPoint b = pointBeside(2, a, view->camera(), {10, 0});
    const MapPoint c = pointBeside(3, a, view->camera(), {0, 12});
    model.setPoints({a, b, c});
    model.runScheduled();
    // The first fit in runScheduled() has moved the camera, so it is put back to the level where
    // the offsets hold.
    view->setCamera(55.0, 37.0, 17.0, 0.0);
    MapMarkerModel& markers = *model.markers();
    EXPECT_EQ(markers.rowCount(), 1);  // one group at 17
    EXPECT_EQ(markers.data(markers.index(0), MapMarkerModel::CountRole).toInt(), 3);
    model.focusNode(2);
    EXPECT_DOUBLE_EQ(view->zoom(), 17.0);
    // Three nodes in two rows: node 2 alone, and a group of nodes 1 and 3, which are 12 px apart.
    ASSERT_EQ(markers.rowCount(), 2);
    // The highlighted node by itself, with its ring.
    bool alone = false;
    for (int row = 0; row < markers.rowCount(); ++row) {
        const QModelIndex i = markers.index(row);
        if (markers.data(i, MapMarkerModel::NumRole).toDouble() == 2.0) {
            alone = !markers.data(i, MapMarkerModel::IsClusterRole).toBool();
            EXPECT_EQ(markers.data(i, MapMarkerModel::RingRole).toString(), QStringLiteral("highlighted"));
        }
    }
    EXPECT_TRUE(alone);
    // Above 17 every marker stands by itself.
    view->setZoom(17.5);
    EXPECT_EQ(markers.rowCount(), 3);
    // Grouping off: by themselves at any level.
    view->setZoom(12.0);
    // The second argument is grouping. At zoom 12 the markers 10 px apart at level 17 are about
    // 0.3 px apart, so distance cannot be what separates them.
    model.setSettings(QStringLiteral("auto"), false, false, false);
    EXPECT_EQ(markers.rowCount(), 3);
}

// Grouping is decided at a whole level, the next one up for a fractional zoom, and not by the
// distance on screen. This keeps the groups steady while the zoom moves between two levels. 45 px
// still groups, 46 px does not.
TEST_F(MapPageModelTest, MarkersGroupWithin45PixelsAtTheWholeLevel) {
    model.setMapReady(true);
    const MapPoint a = point(1, 55.0, 37.0);
    view->setCamera(55.0, 37.0, 14.0, 0.0);
    // A copy, because the loop moves the view's camera while the offsets must go on being measured
    // at level 14.
    const MapCamera level14 = view->camera();
    struct Case {
        QPointF offset;  // of the second marker at level 14
        double zoom;     // of the camera
        int rows;
    };
    const Case cases[] = {
        {{44, 0}, 14.0, 1}, {{0, 45}, 14.0, 1}, {{46, 0}, 14.0, 2},
        {{80, 0}, 14.0, 2}, {{44, 0}, 13.2, 1},  // level 14's groups: 25 px apart on screen
        {{60, 0}, 13.2, 2},                      // apart at level 14, though 34 px on screen
        {{80, 0}, 13.0, 1},                      // level 13: 40 px apart
    };
    for (const Case& c : cases) {
        model.setPoints({a, pointBeside(2, a, level14, c.offset)});
        model.runScheduled();
        // Comes after runScheduled(), whose first fit would otherwise decide the zoom instead of
        // the case.
        view->setCamera(55.0, 37.0, c.zoom, 0.0);
        const MapMarkerModel& markers = *model.markers();
        EXPECT_EQ(markers.rowCount(), c.rows) << c.offset.x() << "," << c.offset.y() << " at zoom " << c.zoom;
        if (c.rows == 1) EXPECT_EQ(markers.data(markers.index(0), MapMarkerModel::CountRole).toInt(), 2);
    }
}

// The base pattern is a dash of 12 and a gap of 8. It is stretched so that a whole number of dash
// and gap pairs fills the outline, and no cut dash shows where the ends meet.
TEST_F(MapPageModelTest, AreaOutlineGoesRoundWithWholeStretchedDashes) {
    model.setArea(GeoPoint{59.94, 30.31}, 10.0);
    for (double zoom : {9.0, 10.3, 12.0}) {
        view->setCamera(59.94, 30.31, zoom, 0.0);
        const QVariantList path = model.areaPath();
        ASSERT_EQ(path.size(), 129);
        // Measured along the 128 straight segments of the path, the line that is drawn, and not
        // from the circle's radius.
        double length = 0.0;
        for (int i = 1; i < path.size(); ++i) {
            const QPointF d = path[i].toPointF() - path[i - 1].toPointF();
            length += std::hypot(d.x(), d.y());
        }
        const QList<qreal> dashes = model.areaDashes();
        ASSERT_EQ(dashes.size(), 2);
        // The stretch stays below a factor of two and keeps the ratio of 3 to 2: a dash of 15 goes
        // with a gap of 10, a period of 25 px.
        EXPECT_GE(dashes[0], 12.0) << zoom;
        EXPECT_LT(dashes[0], 24.0) << zoom;
        EXPECT_NEAR(dashes[0] / dashes[1], 1.5, 1e-9);
        const double turns = length / (dashes[0] + dashes[1]);
        EXPECT_NEAR(turns, std::round(turns), 1e-6) << zoom;
    }
    model.setArea(std::nullopt, 0.0);
    EXPECT_TRUE(model.areaPath().isEmpty());
    EXPECT_EQ(model.areaDashes(), (QList<qreal>{12.0, 8.0}));
}

// The white border under the outline's dashes is cut with them: each white piece is its dash
// lengthened by 1.5 px at both ends, so that the gaps between the dashes show the map; only the
// dashes that reach into the view are given.
TEST_F(MapPageModelTest, AreaBorderFollowsEachDash) {
    // Length along the polyline, since a dash may bend at a vertex of the outline and its end
    // points would then be too close together.
    const auto length = [](const QVariantList& piece) {
        double sum = 0.0;
        for (qsizetype i = 1; i < piece.size(); ++i)
            sum += QLineF(piece[i - 1].toPointF(), piece[i].toPointF()).length();
        return sum;
    };
    model.setArea(GeoPoint{59.94, 30.31}, 10.0);
    for (double zoom : {9.0, 10.3, 11.5}) {
        SCOPED_TRACE(zoom);
        view->setCamera(59.94, 30.31, zoom, 0.0);
        const QVariantList lines = model.areaDashLines();
        const QVariantList borders = model.areaDashBorders();
        const QList<qreal> pattern = model.areaDashes();
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(lines.size(), borders.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QVariantList line = lines[i].toList();
            const QVariantList border = borders[i].toList();
            ASSERT_GE(line.size(), 2);
            ASSERT_GE(border.size(), 2);
            EXPECT_NEAR(length(line), pattern[0], 1e-6) << "dash " << i;
            // 1.5 px more at each end makes 3 px in all.
            EXPECT_NEAR(length(border), pattern[0] + 3.0, 1e-6) << "dash " << i;
            // Looser than the lengths above, because this is a straight distance and comes out
            // slightly short where the extension crosses a bend.
            EXPECT_NEAR(QLineF(border.first().toPointF(), line.first().toPointF()).length(), 1.5, 1e-3);
            EXPECT_NEAR(QLineF(border.last().toPointF(), line.last().toPointF()).length(), 1.5, 1e-3);
            // The allowed area is the 800 × 600 view grown by 30 px on each side, room for a dash
            // that is partly in view.
            for (const QVariant& p : border)
                EXPECT_TRUE(QRectF(-30, -30, 860, 660).contains(p.toPointF())) << "a dash out of view";
            // Neighbours in the list are sure to be neighbours on the outline only while all of it
            // is in view; closer in, dropped dashes leave larger holes. The 0.5 px allows for the
            // gap being measured straight across a curve.
            if (i + 1 < lines.size() && zoom == 9.0)
                EXPECT_NEAR(QLineF(line.last().toPointF(), lines[i + 1].toList().first().toPointF()).length(),
                            pattern[1], 0.5)
                    << "the gap after dash " << i;
        }
        // The whole outline is in view at zoom 9: its dashes go round it once.
        if (zoom == 9.0) EXPECT_NEAR(double(lines.size()) * (pattern[0] + pattern[1]), length(model.areaPath()), 1e-6);
    }
    // Round the whole view, nothing of the outline shows.
    view->setCamera(59.94, 30.31, 13.0, 0.0);
    // The path itself is not cut to the view, only the dashes are. At zoom 13 the outline is 16
    // times its size at zoom 9.
    EXPECT_FALSE(model.areaPath().isEmpty());
    EXPECT_TRUE(model.areaDashLines().isEmpty());
    model.setArea(std::nullopt, 0.0);
    EXPECT_TRUE(model.areaDashLines().isEmpty());
    EXPECT_TRUE(model.areaDashBorders().isEmpty());
}

// Moving the camera must update marker positions in place. Inserting, removing or resetting rows
// would make an attached view rebuild its items on every move.
TEST_F(MapPageModelTest, MarkersFollowTheCameraWithoutRegrouping) {
    model.setMapReady(true);
    model.setPoints({point(1, 55.0, 37.0), point(2, 55.2, 37.4)});
    model.runScheduled();
    MapMarkerModel& markers = *model.markers();
    // The spies are created after the first fit, so the rows added while filling the model do not
    // count.
    QSignalSpy inserted(&markers, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&markers, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&markers, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
    // Stays within the same whole step of zoom as the fit, so the move gives no reason to group
    // anew.
    const double zoom = std::floor(view->zoom()) + 0.2;
    view->setCamera(55.1, 37.2, zoom, 0.0);
    view->setCenter(55.11, 37.21);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    EXPECT_GE(changed.count(), 1);
    for (int row = 0; row < markers.rowCount(); ++row) {
        // Row and point share an index here because the two points are far apart and no group
        // merges rows.
        const MapPoint p = model.points()[row];
        const QPointF expected = view->project(p.lat, p.lon);
        EXPECT_NEAR(markers.data(markers.index(row), MapMarkerModel::XRole).toDouble(), expected.x(), 1e-6);
        EXPECT_NEAR(markers.data(markers.index(row), MapMarkerModel::YRole).toDouble(), expected.y(), 1e-6);
    }
}

// Grouping is off, so overlapping markers keep their own rows and the tap has to settle which node
// is meant: 15 px apart it returns a list, 25 px apart it opens the tapped node.
TEST_F(MapPageModelTest, TapOpensAloneOrListsOverlappingNodes) {
    model.setMapReady(true);
    model.setSettings(QStringLiteral("auto"), false, false, false);
    view->setCamera(55.0, 37.0, 14.0, 0.0);
    const MapPoint a = point(1, 55.0, 37.0);
    QSignalSpy opened(&model, &MapPageModel::openNodeRequested);
    for (const auto& [pixels, sheet] : {std::pair{15.0, true}, std::pair{25.0, false}}) {
        model.setPoints({a, pointBeside(2, a, view->camera(), {0, pixels})});
        view->setCamera(55.0, 37.0, 14.0, 0.0);
        opened.clear();
        // The argument is a row, not a node number: row 1 holds node 2.
        const QVariantList rows = model.tapMarker(1);
        if (sheet) {
            ASSERT_EQ(rows.size(), 2) << pixels;
            // The identifier is "!" and the number as eight hexadecimal digits. Node 1 is listed
            // first although node 2 was tapped.
            EXPECT_EQ(rows[0].toMap().value("nodeId").toString(), QStringLiteral("!00000001"));
            EXPECT_EQ(opened.count(), 0);
        } else {
            EXPECT_TRUE(rows.isEmpty());
            ASSERT_EQ(opened.count(), 1);
            EXPECT_EQ(opened.first().first().toLongLong(), 2);
        }
    }
    // A group tap fits its members, at most at 17.
    model.setSettings(QStringLiteral("auto"), true, false, false);
    model.setPoints({a, pointBeside(2, a, view->camera(), {0, 5})});
    view->setCamera(55.0, 37.0, 14.0, 0.0);
    ASSERT_EQ(model.markers()->rowCount(), 1);
    model.tapMarker(0);
    // The cap decides: 5 px at level 14 are 40 px at 17, and fitting them to the view would go
    // much deeper.
    EXPECT_DOUBLE_EQ(view->zoom(), 17.0);
}

// The third argument allows rotating. The stored rotation lags behind the view's bearing, which
// avoids a write for every tiny turn.
TEST_F(MapPageModelTest, RotationStorageCompassAndTurnBackWhenRotatingIsOff) {
    model.setMapReady(true);
    model.setSettings(QStringLiteral("auto"), true, true, false);
    struct Step {
        double bearing;
        double stored;
    };
    // Stored when it moves by more than half a degree, or when exactly one of the two is 0.
    const Step steps[] = {{0.3, 0.3}, {0.6, 0.3}, {0.81, 0.81}, {1.2, 0.81}, {0.0, 0.0}, {360.0, 360.0}};
    // Traced: 0.3 is stored because the old value is 0; 0.6 is 0.3 away and skipped; 0.81 is 0.51
    // away and stored; 1.2 is 0.39 away and skipped; 0 is stored at once despite any small
    // distance, so north is never missed.
    for (const Step& step : steps) {
        view->setBearing(step.bearing);
        EXPECT_DOUBLE_EQ(model.rotation(), step.stored) << step.bearing;
    }
    EXPECT_FALSE(model.compassVisible());  // 360 is north up
    view->setBearing(45.0);
    EXPECT_TRUE(model.compassVisible());
    model.runScheduled();
    EXPECT_DOUBLE_EQ(view->bearing(), 45.0);  // rotating allowed
    model.setSettings(QStringLiteral("auto"), true, false, false);
    // Switching rotation off does not turn the map inside setSettings; it schedules the turn,
    // which then also brings the stored rotation to 0.
    ASSERT_TRUE(model.hasScheduled());
    model.runScheduled();
    EXPECT_DOUBLE_EQ(view->bearing(), 0.0);
    EXPECT_DOUBLE_EQ(model.rotation(), 0.0);
}

// Menu actions hand the wanted value to the writers, and a toggle passes the opposite of the
// current setting: grouping was on, so "off" is written; correction was off, so "on".
TEST_F(MapPageModelTest, LayersMenuWritesAndSearch) {
    model.setSettings(QStringLiteral("auto"), true, false, false);
    model.chooseStyle(QStringLiteral("dark"));
    model.toggleCluster();
    model.toggleCorrection();
    const QList<QPair<QString, QString>> expected = {{"style", "dark"}, {"cluster", "off"}, {"correction", "on"}};
    EXPECT_EQ(written, expected);
    QStringList labels;
    for (const QVariant& style : model.styles()) labels.append(style.toMap().value("name").toString());
    EXPECT_EQ(labels, (QStringList{"auto", "light", "dark", "topo"}));

    model.setPoints({point(1, 55.0, 37.0), point(0xa1b2c3d4, 56.0, 38.0)});
    // A blank query finds nothing instead of listing every node.
    EXPECT_TRUE(model.search(QStringLiteral("  ")).isEmpty());
    // Matches the hexadecimal identifier: the names hold the number in decimal, 2712847316, where
    // "c3d4" does not occur.
    const QVariantList found = model.search(QStringLiteral("c3d4"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toMap().value("nodeId").toString(), QStringLiteral("!a1b2c3d4"));
}

// All flags start set and are dropped one by one, so each check shows which ring wins among those
// left. The highlight is passed separately, as it is not part of the point.
TEST(MapMarkerLook, RingPrecedenceAndToolTip) {
    MapPoint p = point(1, 0, 0);
    p.own = p.favorite = p.spoofed = p.corrected = true;
    EXPECT_EQ(markerRing(p, true), QStringLiteral("highlighted"));
    EXPECT_EQ(markerRing(p, false), QStringLiteral("own"));
    p.own = false;
    EXPECT_EQ(markerRing(p, false), QStringLiteral("favorite"));
    p.favorite = false;
    EXPECT_EQ(markerRing(p, false), QStringLiteral("spoofed"));
    p.spoofed = false;
    EXPECT_EQ(markerRing(p, false), QStringLiteral("corrected"));
    p.corrected = false;
    EXPECT_EQ(markerRing(p, false), QStringLiteral("plain"));
    // The tooltip lists every state that applies, where the ring shows just one. Its order differs
    // too: corrected comes before spoofed here, after it in the ring's precedence.
    p.mirrorOnly = p.corrected = p.spoofed = true;
    EXPECT_EQ(markerToolTip(p), QStringLiteral("Нода 1 (зеркало) · скорректировано · вероятно, подменённая точка"));
}

}  // namespace
