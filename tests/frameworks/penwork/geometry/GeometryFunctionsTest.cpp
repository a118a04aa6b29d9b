// The framework's free geometry functions.
#include <gtest/gtest.h>

#include "frameworks/penwork/geometry/Geometry.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Compares each of the four components within 1e-9 instead of using QRectF equality, so that
// rounding in scaling or centring does not fail a case; an expected `{}` is checked as zero origin
// and zero size.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(GeometryFunctions, RotationTransformTurnsAboutTheCentre)
{
    const double pi = std::numbers::pi;
    // One row per rotation: the angle in radians, the centre turned about, a point and where it
    // must land.
    struct Case {
        const char* name;
        double radians;
        QPointF centre;
        QPointF point;
        QPointF expected;
    };
    // Positive angles turn +x towards +y. In "half turn about a point", (15, 20) sits 5 to the
    // right of the centre (10, 20); turning by pi puts it 5 to the left, at (5, 20).
    const Case cases[] = {
        {"quarter turn about the origin: +x towards +y", pi / 2, {0, 0}, {1, 0}, {0, 1}},
        {"negative quarter turn", -pi / 2, {0, 0}, {1, 0}, {0, -1}},
        {"half turn about a point", pi, {10, 20}, {15, 20}, {5, 20}},
        {"quarter turn about a point", pi / 2, {10, 20}, {15, 20}, {10, 25}},
        {"the centre stays put", 1.234, {-3, 7}, {-3, 7}, {-3, 7}},
        {"eighth turn", pi / 4, {1, 1}, {1 + std::sqrt(2.0), 1}, {2, 2}},
        {"no turn", 0, {5, 5}, {8, -2}, {8, -2}},
        {"full turn", 2 * pi, {5, 5}, {8, -2}, {8, -2}},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the row's name, since every row runs through the same
        // assertions.
        SCOPED_TRACE(c.name);
        // Traced for "eighth turn": the point is sqrt(2) right of (1, 1); turning by pi/4 gives an
        // offset of (1, 1), landing at (2, 2).
        const QPointF mapped = pw::RotationTransform(c.radians, c.centre).map(c.point);
        EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-9);
    }
}

TEST(GeometryFunctions, ScaledRectForSize)
{
    // A NaN width must be rejected like a zero or negative one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF box(10, 20, 200, 100); // centre (110, 70)
    struct Case {
        const char* name;
        QSizeF size;
        QRectF rect;
        int scaling;
        QRectF expected;
    };
    // Traced for the first row: fitting 20×20 into 200×100 takes the smaller factor, min(10, 5) =
    // 5, giving 100×100 centred on (110, 70), so the origin is (60, 20). Any bad size (zero,
    // negative or NaN) gives an empty rect at the box's centre. Scalings 42 and -1 act as
    // up-or-down, and the flipped rect normalises to `box` itself.
    const Case cases[] = {
        {"up or down: small grows", {20, 20}, box, pw::kImageScaleProportionallyUpOrDown, {60, 20, 100, 100}},
        {"up or down: large shrinks", {800, 200}, box, pw::kImageScaleProportionallyUpOrDown, {10, 45, 200, 50}},
        {"up or down: same proportions fill", {4, 2}, box, pw::kImageScaleProportionallyUpOrDown, box},
        {"down: small keeps its size", {20, 10}, box, pw::kImageScaleProportionallyDown, {100, 65, 20, 10}},
        {"down: exact fit keeps its size", {200, 100}, box, pw::kImageScaleProportionallyDown, box},
        {"down: too wide shrinks", {400, 100}, box, pw::kImageScaleProportionallyDown, {10, 45, 200, 50}},
        {"down: too tall shrinks", {50, 200}, box, pw::kImageScaleProportionallyDown, {97.5, 20, 25, 100}},
        {"axes independently fill", {20, 300}, box, pw::kImageScaleAxesIndependently, box},
        {"none keeps the size", {20, 10}, box, pw::kImageScaleNone, {100, 65, 20, 10}},
        {"none keeps a large size", {400, 300}, box, pw::kImageScaleNone, {-90, -80, 400, 300}},
        {"unknown scaling goes up or down", {20, 20}, box, 42, {60, 20, 100, 100}},
        {"default is up or down", {20, 20}, box, -1, {60, 20, 100, 100}},
        {"zero size", {0, 0}, box, pw::kImageScaleProportionallyUpOrDown, {110, 70, 0, 0}},
        {"zero width", {0, 50}, box, pw::kImageScaleAxesIndependently, {110, 70, 0, 0}},
        {"negative size", {-20, 10}, box, pw::kImageScaleNone, {110, 70, 0, 0}},
        {"size not a number", {nan, 10}, box, pw::kImageScaleProportionallyDown, {110, 70, 0, 0}},
        {"empty rectangle", {20, 10}, {50, 50, 0, 0}, pw::kImageScaleProportionallyUpOrDown, {50, 50, 0, 0}},
        {"flipped rectangle is normalised",
         {20, 20},
         {210, 120, -200, -100},
         pw::kImageScaleProportionallyUpOrDown,
         {60, 20, 100, 100}},
    };
    // "down: too tall shrinks" is the row to trace for shrinking: 50×200 gets factor min(4, 0.5) =
    // 0.5, so 25×100, and x is 110 - 12.5 = 97.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(pw::ScaledRectForSize(c.size, c.rect, c.scaling), c.expected);
    }
    // Leaving out the scaling argument gives the same result as up-or-down.
    expectRect(pw::ScaledRectForSize({20, 20}, box), {60, 20, 100, 100});
}

TEST(GeometryFunctions, CentreRectInRect)
{
    struct Case {
        const char* name;
        QRectF inner;
        QRectF outer;
        QRectF expected;
    };
    // Only the inner rect's size is used. 20×10 in a 100×100 rect centred at (50, 50) lands at
    // (40, 45). A larger inner rect gets a negative offset: 200×50 about (60, 60) gives (-40, 35).
    const Case cases[] = {
        {"smaller inside", {0, 0, 20, 10}, {0, 0, 100, 100}, {40, 45, 20, 10}},
        {"position of inner ignored", {500, -300, 20, 10}, {0, 0, 100, 100}, {40, 45, 20, 10}},
        {"larger overhangs", {0, 0, 200, 50}, {10, 10, 100, 100}, {-40, 35, 200, 50}},
        {"same size coincides", {3, 4, 100, 100}, {10, 10, 100, 100}, {10, 10, 100, 100}},
        {"empty inner sits at the centre", {0, 0, 0, 0}, {10, 10, 100, 50}, {60, 35, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(pw::CentreRectInRect(c.inner, c.outer), c.expected);
    }
}

TEST(GeometryFunctions, UnionOfTwoRects)
{
    struct Case {
        const char* name;
        QRectF a;
        QRectF b;
        QRectF expected;
    };
    // Rects without positive area are ignored even when they lie far away, and a null result comes
    // back only when neither rect has area.
    const Case cases[] = {
        {"apart", {0, 0, 10, 10}, {20, 30, 5, 5}, {0, 0, 25, 35}},
        {"overlapping", {0, 0, 10, 10}, {5, -5, 10, 10}, {0, -5, 15, 15}},
        {"one inside the other", {0, 0, 100, 100}, {10, 10, 5, 5}, {0, 0, 100, 100}},
        {"null first", {}, {20, 30, 5, 5}, {20, 30, 5, 5}},
        {"null second", {20, 30, 5, 5}, {}, {20, 30, 5, 5}},
        {"zero width far away does not contribute", {500, 500, 0, 10}, {20, 30, 5, 5}, {20, 30, 5, 5}},
        {"zero height far away does not contribute", {20, 30, 5, 5}, {-500, -500, 10, 0}, {20, 30, 5, 5}},
        {"negative size does not contribute", {0, 0, -10, 10}, {20, 30, 5, 5}, {20, 30, 5, 5}},
        {"neither has area", {5, 5, 0, 3}, {7, 7, 2, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF unioned = pw::UnionOfTwoRects(c.a, c.b);
        expectRect(unioned, c.expected);
        // The union must not depend on argument order.
        expectRect(pw::UnionOfTwoRects(c.b, c.a), unioned);
    }
    // Checked apart from the table because expectRect compares only coordinates and cannot tell a
    // null rect from a zero one.
    EXPECT_TRUE(pw::UnionOfTwoRects({5, 5, 0, 3}, {7, 7, 2, 0}).isNull());
}

TEST(GeometryFunctions, NSRectFromTwoPoints)
{
    struct Case {
        const char* name;
        QPointF anchor;
        QPointF point;
        QRectF expected;
    };
    // The anchor and the point may lie in any direction from each other; the result is always the
    // normalised rect spanning both.
    const Case cases[] = {
        {"down and right", {10, 20}, {30, 50}, {10, 20, 20, 30}},
        {"past the anchor to the left", {10, 20}, {4, 50}, {4, 20, 6, 30}},
        {"past the anchor upwards", {10, 20}, {30, 5}, {10, 5, 20, 15}},
        {"past the anchor both ways", {10, 20}, {-10, -20}, {-10, -20, 20, 40}},
        {"same point", {7, 7}, {7, 7}, {7, 7, 0, 0}},
        {"horizontal line", {0, 3}, {-5, 3}, {-5, 3, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(pw::NSRectFromTwoPoints(c.anchor, c.point), c.expected);
        // Swapping the two points must give the same rect.
        expectRect(pw::NSRectFromTwoPoints(c.point, c.anchor), c.expected);
    }
}

} // namespace
