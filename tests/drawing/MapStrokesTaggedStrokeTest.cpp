// The tagged stroke: its properties, tag shapes, taper, bounds, drawing and archive.
#include <gtest/gtest.h>

#include "MapStrokesTestSupport.h"

#include "drawing/PWXTaggedStroke.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

using namespace mapstrokes_test;

// The expected values are 1.0 for a phase above 1, 0.5 for a taper proportion above 0.5, 0.1 for a
// width of 0 and 0.5 for a spacing of 0. The recorder logs a will/did pair for each property whose
// stored value moves.
TEST(MapStrokesTaggedStroke, SettersClampAndGettersKeepTheirMinimums)
{
    PWXTaggedStroke stroke;
    ChangeRecorder recorder;
    stroke.setRastObserver(&recorder);
    stroke.setTagPhase(1.5);
    EXPECT_EQ(stroke.tagPhase(), 1.0);
    stroke.setTagTaperProportion(0.9);
    EXPECT_EQ(stroke.tagTaperProportion(), 0.5);
    stroke.setTagWidth(0.0);
    EXPECT_EQ(stroke.tagWidth(), 0.1);
    stroke.setTagSpacing(0.0);
    EXPECT_EQ(stroke.tagSpacing(), 0.5);
    // The proportion was already 0.5: clamped to it, it changes nothing.
    EXPECT_EQ(recorder.log,
              QStringList({"will:tagPhase", "did:tagPhase", "will:tagWidth", "did:tagWidth", "will:tagSpacing",
                           "did:tagSpacing"}));
    recorder.log.clear();
    stroke.setTagPhase(1.0); // equal: nothing
    // Setting through the key goes down the same notifying path as the typed setter, so the
    // recorder logs exactly one will/did pair under the key's name.
    stroke.setValueForKey(false, "mainStrokeEnabled");
    EXPECT_FALSE(stroke.mainStrokeEnabled());
    EXPECT_EQ(recorder.log, QStringList({"will:mainStrokeEnabled", "did:mainStrokeEnabled"}));
    EXPECT_EQ(stroke.actionNameForKeyPath("tagTaperProportion"), QStringLiteral("Tagged Stroke Tag Taper Length"));
    EXPECT_EQ(stroke.actionNameForKeyPath("mainStrokeEnabled"), QStringLiteral("Tagged Stroke Enable Main Stroke"));
    // The right taper switch is among the key paths an observer can subscribe to, like the other
    // properties.
    EXPECT_TRUE(stroke.observableKeyPaths().contains("rightTagTaperEnabled"));
    // Hit testing is expected to use this renderer as it is rather than a substitute.
    EXPECT_FALSE(stroke.allowSubstitutionForHitTesting());
}

// With the default taper proportion 0.5 and a length of 100, each enabled taper covers 50 from its
// end. Under the linear kind, 10 in from the left gives 10 / 50 = 0.2, and 90 along with only the
// right taper is 10 from the end, also 0.2. With no taper enabled, even a point 1 in keeps a
// factor of 1.0.
TEST(MapStrokesTaggedStroke, TaperFactorShrinksTagsNearEnabledEnds)
{
    PWXTaggedStroke stroke;
    stroke.setTagTaperKind(1); // linear
    // The path is empty; the total length used here is the 100 passed as the third argument.
    const pf::BezierPath path;
    struct Case {
        bool left, right;
        double distance, factor;
    };
    const Case cases[] = {
        {true, false, 10.0, 0.2}, {true, false, 90.0, 1.0},
        {false, true, 90.0, 0.2}, {true, true, 50.0, 1.0}, // exactly in the middle: both tests are strict
        {false, false, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        stroke.setLeftTagTaperEnabled(c.left);
        stroke.setRightTagTaperEnabled(c.right);
        EXPECT_NEAR(stroke.taperFactorAtDistance(c.distance, path, 100.0), c.factor, 1e-12);
    }
}

TEST(MapStrokesTaggedStroke, DashSetsSpacingAndPhase)
{
    PWXTaggedStroke stroke;
    auto dash = PWStrokeDash::dashWithPattern(QList<double>{4.0, 2.0}, 2);
    dash->setScalesToLineWidth(false);
    stroke.setDash(dash);
    // Spacing is the pattern's total, 4 + 2 = 6, and the expected phase is 2 units along that
    // spacing, 2 / 6, with the dash phase left at 0.
    stroke.synchroniseTagsWithDash();
    EXPECT_DOUBLE_EQ(stroke.tagSpacing(), 6.0);
    EXPECT_DOUBLE_EQ(stroke.tagPhase(), 2.0 / 6.0);

    // A dash that scales with the line scales the spacing and the phase's offset alike.
    auto scaled = PWStrokeDash::dashWithPattern(QList<double>{4.0, 2.0}, 2);
    scaled->setScalesToLineWidth(true);
    scaled->setPhase(1.0);
    stroke.setWidth(3.0);
    stroke.setDash(scaled);
    stroke.synchroniseTagsWithDash();
    // Scaled by the width 3, the spacing becomes 6 × 3 = 18. The phase becomes (dash phase 1 + 2)
    // × 3 = 9 over 18, that is 0.5.
    EXPECT_DOUBLE_EQ(stroke.tagSpacing(), 18.0);
    EXPECT_DOUBLE_EQ(stroke.tagPhase(), (1.0 + 2.0) * 3.0 / 18.0);
}

// Each case gives the default element's bounds with the tag pointing up (towards -y). Kind 2's
// width, 5.7735, is 2 × 5 / √3. Kind 5 lies flat, from -5 to 2.5 along the line, with no height.
TEST(MapStrokesTaggedStroke, ElementShapesAndHowTheyAreDrawn)
{
    struct Case {
        int kind;
        bool stroked;
        QRectF bounds; // length 5, width 1, spacing 10, angle 0
    };
    const Case cases[] = {
        {0, true, QRectF(0, -5, 0, 5)},
        {1, false, QRectF(-0.5, -5, 1, 5)},
        {2, false, QRectF(-2.88675, -5, 5.7735, 5)},
        {4, false, QRectF(-2.5, -5, 5, 5)},
        {5, true, QRectF(-5, -5, 7.5, 0)},
        {6, true, QRectF(-1, -5, 2, 5)},
        {7, true, QRectF(-2, -5, 4, 5)},
        {9, false, QRectF(-2.5, -5, 5, 5)},
        {10, true, QRectF(-2.5, -5, 5, 5)},
        {11, false, QRectF(-0.5, -5, 1, 5)},
        {12, true, QRectF(-0.5, -5, 1, 5)},
        {13, false, QRectF(0, -5, 0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PWXTaggedStroke stroke;
        stroke.setTagKind(c.kind);
        // Whether a kind is stroked is a static property of the kind, checked here alongside its
        // shape.
        EXPECT_EQ(PWXTaggedStroke::isStrokedTagKind(c.kind), c.stroked);
        const QRectF bounds = stroke.tagElementPath()->bounds();
        EXPECT_NEAR(bounds.left(), c.bounds.left(), 1e-4);
        EXPECT_NEAR(bounds.top(), c.bounds.top(), 1e-4);
        EXPECT_NEAR(bounds.right(), c.bounds.right(), 1e-4);
        EXPECT_NEAR(bounds.bottom(), c.bounds.bottom(), 1e-4);
    }
    // The element is cached until a property changes.
    PWXTaggedStroke stroke;
    const auto first = stroke.tagElementPath();
    EXPECT_EQ(stroke.tagElementPath(), first);
    stroke.setTagLength(8.0);
    // A new length invalidates the cached element, so the rebuilt one reaches from 0 up to -8
    // instead of -5.
    EXPECT_NEAR(stroke.tagElementPath()->bounds().top(), -8.0, 1e-9);
    // Kind 12 strokes with the renderer's own width.
    stroke.setTagKind(12);
    stroke.setWidth(3.0);
    // For kind 12 the tags path's line width is the renderer's width 3, not the tag width.
    EXPECT_EQ(stroke.calculateTagsPathForPath(*straightLine())->lineWidth(), 3.0);
}

TEST(MapStrokesTaggedStroke, DrawsTagsAndMainStrokeWithinItsBoundsOnLineArcAndS)
{
    const Shape shapes[] = {Shape(straightLine()), Shape(arcPath()), Shape(sCurve())};
    // The left taper is turned off so tags at the start already have the full length of 12 and
    // count towards the bounds.
    for (int kind : {0, 1, 4, 9, 12}) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(kind);
            PWXTaggedStroke stroke;
            stroke.setColour(pf::Color::red());
            stroke.setWidth(2.0);
            stroke.setTagKind(kind);
            stroke.setTagLength(12.0);
            stroke.setTagWidth(3.0);
            stroke.setLeftTagTaperEnabled(false);
            const QImage image = draw(stroke, shape);
            const QRectF bounds = stroke.boundsNeededForObject(shape);
            EXPECT_TRUE(inkInside(image, bounds));
            // Tags reach the full length beyond the line: the bounds take them in.
            EXPECT_GE(bounds.height(), 12.0);
            EXPECT_GT(inkCount(image), 200);
        }
    }
    // On the straight line tags reach 12 up from the line (towards -y).
    PWXTaggedStroke stroke;
    stroke.setColour(pf::Color::red());
    stroke.setWidth(2.0);
    stroke.setTagLength(12.0);
    stroke.setTagWidth(2.0);
    stroke.setLeftTagTaperEnabled(false);
    stroke.setTagPhase(0.5); // tags 5, 15, ... along the line: at x = 25, 35, ..., 95
    const Shape line(straightLine());
    const QImage image = draw(stroke, line);
    // The line runs along y = 100, so y = 92 is 8 up, within a 12-long tag. y = 80 is 20 up, past
    // it. x = 100 falls halfway between the tags at 95 and 105, each 2 wide.
    EXPECT_FALSE(isWhite(image, 95, 100)); // the main stroke
    EXPECT_FALSE(isWhite(image, 95, 92)); // a tag
    EXPECT_TRUE(isWhite(image, 100, 92)); // between tags
    EXPECT_TRUE(isWhite(image, 95, 80)); // beyond its length
    stroke.setMainStrokeEnabled(false);
    const QImage tagsOnly = draw(stroke, line);
    // With the main stroke off, the point on the line between two tags has no ink, while one 5 up
    // on a tag still has.
    EXPECT_TRUE(isWhite(tagsOnly, 100, 100));
    EXPECT_FALSE(isWhite(tagsOnly, 95, 95));
}

// One renderer serves two objects, so whatever it caches has to be held per object.
TEST(MapStrokesTaggedStroke, ObjectsSharingTheRendererKeepTheirOwnPaths)
{
    PWXTaggedStroke stroke;
    stroke.setColour(pf::Color::blue());
    const Shape left(linePath(QPointF(10, 50), QPointF(60, 50)));
    const Shape right(linePath(QPointF(120, 150), QPointF(190, 150)));
    const QRectF leftBounds = stroke.boundsNeededForObject(left);
    const QRectF rightBounds = stroke.boundsNeededForObject(right);
    EXPECT_LT(leftBounds.right(), 70.0);
    EXPECT_GT(rightBounds.left(), 110.0);
    // Asking for one object's path and then drawing the other draws the other only.
    stroke.pathForObject(left);
    const QImage image = draw(stroke, right);
    EXPECT_TRUE(inkInside(image, rightBounds));
    EXPECT_FALSE(isWhite(image, 150, 150));
    // Drawing the right object must leave the left one's bounds as they were computed first.
    EXPECT_EQ(stroke.boundsNeededForObject(left), leftBounds);

    // A changed path is not answered from the cache.
    Shape moving(linePath(QPointF(10, 20), QPointF(60, 20)));
    const QRectF before = stroke.boundsNeededForObject(moving);
    // The same object gets a path 100 lower, so fresh bounds must lie wholly below the earlier
    // ones.
    moving.setPath(linePath(QPointF(10, 120), QPointF(60, 120)));
    EXPECT_GT(stroke.boundsNeededForObject(moving).top(), before.bottom());
}

TEST(MapStrokesTaggedStroke, ArchivesRoundTripAndTheOldClassNameReads)
{
    PWXTaggedStroke stroke;
    stroke.setTagLength(7.5);
    stroke.setTagAngle(0.25);
    stroke.setTagWidth(0.0); // archived as its minimum
    stroke.setTagSpacing(12.0);
    stroke.setTagPhase(0.25);
    stroke.setTagTaperProportion(0.375);
    stroke.setTagCapStyle(pf::BezierPath::LineCap::Square);
    stroke.setTagKind(8);
    stroke.setTagTaperKind(3);
    stroke.setTagsAlternate(true);
    stroke.setMainStrokeEnabled(false);
    stroke.setLeftTagTaperEnabled(false);
    stroke.setRightTagTaperEnabled(true);
    stroke.setWidth(2.5);

    // Archiving a copy writes the numeric properties as floats, so set values are chosen to
    // survive that exactly, except the clamped width.
    const auto read = unarchive<PWXTaggedStroke>(archive(stroke.copy()));
    ASSERT_TRUE(read);
    // The width was clamped to 0.1 before archiving and comes back through a float, hence the
    // tolerance.
    EXPECT_NEAR(read->tagWidth(), 0.1, 1e-7);
    stroke.setTagWidth(double(0.1f)); // the archive holds floats
    EXPECT_TRUE(read->isEqual(&stroke));
    EXPECT_FALSE(read->mainStrokeEnabled());
    EXPECT_TRUE(stroke.copy()->isEqual(&stroke));

    // Documents of earlier versions name the class "PWXTaggedStrokeRasterizer".
    const auto old = unarchive<PWXTaggedStroke>(archive(stroke.copy(), "PWXTaggedStrokeRasterizer"));
    ASSERT_TRUE(old);
    // Decoding under the old class name gives an object equal to the current one.
    EXPECT_TRUE(old->isEqual(&stroke));
}

} // namespace
