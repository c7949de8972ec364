#include "map/map_dashes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

namespace {

QPolygonF poly(std::initializer_list<QPointF> points) { return QPolygonF(QList<QPointF>(points)); }

// A piece written as its points, for readable failures.
std::string shape(const QPolygonF& piece) {
    std::string out;
    for (const QPointF& p : piece) out += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
    return out;
}

}  // namespace

// Dashes of 12 with gaps of 8 as the area outline draws them: each piece follows the line round
// its corners, lengthened pieces (a border's) reach the asked length beyond each end, and a view
// keeps only the pieces that reach into it.
TEST(MapDashes, PiecesFollowTheLineTheirBorderAndTheView) {
    struct Case {
        const char* name;
        QPolygonF line;
        qreal grow;
        QRectF view;
        QList<QPolygonF> pieces;
    };
    const Case cases[] = {
        {"a straight line",
         poly({{0, 0}, {50, 0}}),
         0,
         {},
         {poly({{0, 0}, {12, 0}}), poly({{20, 0}, {32, 0}}), poly({{40, 0}, {50, 0}})}},
        {"round a corner",
         poly({{0, 0}, {10, 0}, {10, 30}}),
         0,
         {},
         {poly({{0, 0}, {10, 0}, {10, 2}}), poly({{10, 10}, {10, 22}})}},
        {"lengthened by 1.5 at both ends, beyond the line's first point too",
         poly({{0, 0}, {10, 0}, {10, 30}}),
         1.5,
         {},
         {poly({{-1.5, 0}, {0, 0}, {10, 0}, {10, 3.5}}), poly({{10, 8.5}, {10, 23.5}})}},
        {"a long line seen through a small view",
         poly({{0, 0}, {1e6, 0}}),
         0,
         QRectF(30, -5, 30, 10),
         {poly({{20, 0}, {32, 0}}), poly({{40, 0}, {52, 0}}), poly({{60, 0}, {72, 0}})}},
        {"two whole patterns end with a gap, not a dash of no length",
         poly({{0, 0}, {40, 0}}),
         0,
         {},
         {poly({{0, 0}, {12, 0}}), poly({{20, 0}, {32, 0}})}},
        {"a view the line misses", poly({{0, 0}, {100, 0}}), 0, QRectF(0, 20, 100, 10), {}},
        {"a single point", poly({{5, 5}}), 0, {}, {}},
        {"a line of no length", poly({{5, 5}, {5, 5}}), 0, {}, {}},
        {"a point beyond reach", poly({{0, 0}, {std::numeric_limits<qreal>::infinity(), 0}}), 0, {}, {}},
    };
    for (const Case& c : cases) {
        const QList<QPolygonF> pieces = mapdashes::dashes(c.line, 12, 8, c.grow, c.view);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            ASSERT_EQ(pieces[i].size(), c.pieces[i].size()) << c.name << " piece " << i << ": " << shape(pieces[i]);
            for (qsizetype j = 0; j < pieces[i].size(); ++j) {
                EXPECT_NEAR(pieces[i][j].x(), c.pieces[i][j].x(), 1e-9)
                    << c.name << " piece " << i << ": " << shape(pieces[i]);
                EXPECT_NEAR(pieces[i][j].y(), c.pieces[i][j].y(), 1e-9)
                    << c.name << " piece " << i << ": " << shape(pieces[i]);
            }
        }
    }
    // No dash: nothing to draw.
    EXPECT_TRUE(mapdashes::dashes(poly({{0, 0}, {100, 0}}), 0, 8).isEmpty());
}
