#include "map/map_labels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The distance from a point to the nearest point of a box (0 inside it).
double distanceTo(const QRectF& box, QPointF point) {
    const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    return std::hypot(dx, dy);
}

}  // namespace

// Chips 64 × 22 with a 2 px gap, as the traceroute map draws them: whatever the points, no chip
// covers another chip or another point, and each stays near its own point.
TEST(MapLabels, ChipsNeitherOverlapNorHidePoints) {
    struct Case {
        const char* name;
        QList<QPointF> points;
    };
    const Case cases[] = {
        {"two nodes side by side", {{200, 200}, {212, 203}}},
        {"two nodes one above the other", {{200, 200}, {200, 210}}},
        {"three nodes in a row", {{100, 100}, {130, 100}, {160, 100}}},
        {"five nodes on one spot", {{300, 300}, {300, 300}, {300, 300}, {300, 300}, {300, 300}}},
        {"a cluster and a far node", {{50, 50}, {58, 56}, {44, 60}, {600, 400}}},
    };
    const QSizeF chip(64, 22);
    for (const Case& c : cases) {
        const QList<QRectF> boxes = maplabels::place(c.points, chip, 2);
        ASSERT_EQ(boxes.size(), c.points.size()) << c.name;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].size(), chip) << c.name << " " << i;
            // Near enough to read as the point's name: within three chip heights.
            EXPECT_LE(distanceTo(boxes[i], c.points[i]), 3 * 22 + 6) << c.name << " " << i;
            for (qsizetype j = 0; j < boxes.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << c.name << ": chips " << i << " and " << j;
                if (c.points[j] != c.points[i]) {
                    EXPECT_FALSE(boxes[i].contains(c.points[j])) << c.name << ": chip " << i << " hides point " << j;
                }
            }
        }
    }
}

// Points far enough apart keep their chips centred on them.
TEST(MapLabels, FreeChipsStayCentred) {
    const QList<QPointF> points{{100, 100}, {300, 100}, {100, 300}};
    const QList<QRectF> boxes = maplabels::place(points, QSizeF(64, 22), 2);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0], QRectF(68, 89, 64, 22));
    EXPECT_EQ(boxes[1], QRectF(268, 89, 64, 22));
    EXPECT_EQ(boxes[2], QRectF(68, 289, 64, 22));
    EXPECT_TRUE(maplabels::place({}, QSizeF(64, 22), 2).isEmpty());
}
