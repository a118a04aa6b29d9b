/*
 * PWDrawableObject's behaviour is exercised through shapes and paths: key-path edits with
 * observation and undo, edits refused by locks or unusable numbers, change announcements, bound
 * caching, hit testing, geometry, metadata, style sharing, naming, class-level settings, drawing
 * and archiving. Most tests place a shape in a drawablestest::Container and wrap edits in
 * container.step. The shape uses that container's undo manager, selection, metadata and transform,
 * and the container's redisplayed and oldBoundsSeen lists record what the shape announced.
 * Observer counts notifications per key. Settings changed through statics (metadata undoability,
 * name provider, size info) are put back before each test ends.
 */
#include "tests/frameworks/penwork/drawables/DrawableTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawableNameProvider.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using drawablestest::Container;
using drawablestest::Observer;

namespace {

// Fed to setters and to the damaged archive to check that unusable numbers are never stored.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 100×50 rectangle at the origin, so its location, the centre, is (50,25). Placing it in the
// container routes its undo, redisplay and selection there.
pf::Ref<PWDrawableShape> placedShape(Container& container)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    shape->setContainer(&container);
    return shape;
}

// Doubles read back through other units may differ in the last bits.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // If either side is a double, the values are compared within 1e-9, so 90 degrees read back
    // through radians still matches; other types use pf::isEqual.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    return pf::isEqual(a, b);
}

// The value in each case must differ from a fresh shape's value; otherwise setting it would change
// nothing and no notification or undo would follow.
struct PropertyCase {
    const char* key;
    QVariant value;
};

class DrawablesKeyPaths : public ::testing::TestWithParam<PropertyCase> { };

// Every property a pane edits: set by key path, read back, heard by an observer, undone and
// redone through the container's undo manager.
TEST_P(DrawablesKeyPaths, SetReadObserveUndoRedo)
{
    const PropertyCase& c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    Container container;
    auto shape = placedShape(container);
    const QVariant before = shape->valueForKeyPath(key);
    // This precondition guards the 1-notification and undo checks below.
    ASSERT_FALSE(sameValue(before, c.value)) << c.key;

    Observer observer;
    shape->addObserver(&observer, key);
    container.step([&] { shape->setValueForKeyPath(c.value, key); });
    EXPECT_TRUE(sameValue(shape->valueForKeyPath(key), c.value)) << c.key;
    // Exactly one notification per edit, even for keys such as angleInDegrees or width that are
    // derived from other stored values.
    EXPECT_EQ(observer.count(key), 1) << c.key;

    // Undo must restore the value read before the edit, and redo must bring back the new one.
    container.undo->undo();
    EXPECT_TRUE(sameValue(shape->valueForKeyPath(key), before)) << c.key;
    container.undo->redo();
    EXPECT_TRUE(sameValue(shape->valueForKeyPath(key), c.value)) << c.key;
    shape->removeObserver(&observer);
}

// The name generator uses each key as the test's suffix, so a failure names the property, for
// example SetReadObserveUndoRedo/angleInDegrees.
INSTANTIATE_TEST_SUITE_P(
    Properties, DrawablesKeyPaths,
    ::testing::Values(PropertyCase{"location", QPointF(30, 40)}, PropertyCase{"size", QSizeF(80, 20)},
                      PropertyCase{"angle", 0.5}, PropertyCase{"angleInDegrees", 90.0}, PropertyCase{"xLocation", 12.0},
                      PropertyCase{"yLocation", 13.0}, PropertyCase{"width", 33.0}, PropertyCase{"height", 44.0},
                      PropertyCase{"offset", QPointF(0.25, -0.25)}, PropertyCase{"visible", false},
                      PropertyCase{"locked", true}, PropertyCase{"locationLocked", true}, PropertyCase{"ghosted", true},
                      PropertyCase{"aspectRatioLocked", true}, PropertyCase{"name", QStringLiteral("Roof")},
                      PropertyCase{"userInfo", QVariantMap{{"a", 1}}},
                      PropertyCase{"style",
                                   pf::toVariant(PWStyle::styleWithFillColour(pf::Color::red(), pf::Color()))}),
    [](const auto& info) { return std::string(info.param.key); });

// Setting each property to the value it already has must produce no notification, no redisplay and
// no undo action.
TEST(DrawablesEdits, EqualValueChangesNothingAndRecordsNoUndo)
{
    Container container;
    auto shape = placedShape(container);
    Observer observer;
    for (const char* key : {"location", "size", "angle", "name", "visible"})
        shape->addObserver(&observer, QString::fromLatin1(key));
    container.redisplayed.clear();
    container.step([&] {
        shape->setLocation(shape->location());
        shape->setSize(shape->size());
        shape->setAngle(shape->angle());
        shape->setName(shape->name());
        shape->setVisible(shape->visible());
    });
    EXPECT_TRUE(observer.keys.isEmpty());
    EXPECT_TRUE(container.redisplayed.isEmpty());
    EXPECT_FALSE(container.undo->canUndo());
    shape->removeObserver(&observer);
}

TEST(DrawablesEdits, LockedObjectRefusesEditsButCanBeUnlocked)
{
    Container container;
    auto shape = placedShape(container);
    // The shape is locked inside a step and the undo stack is cleared, so canUndo at 493 only
    // reflects the edits tried while it was locked.
    container.step([&] { shape->setLocked(true); });
    container.undo->removeAllActions();
    const QPointF location = shape->location();
    const QSizeF size = shape->size();

    container.step([&] {
        shape->setLocation(QPointF(500, 500));
        shape->setValueForKeyPath(200.0, "width");
        shape->rotateByAngle(1.0);
        shape->setName("Nope");
        // A null style is refused along with the other edits; the shape keeps its style.
        shape->setStyle(nullptr);
        shape->setMetadataString("x", "key");
    });
    EXPECT_EQ(shape->location(), location);
    EXPECT_EQ(shape->size(), size);
    EXPECT_EQ(shape->angle(), 0.0);
    EXPECT_TRUE(shape->name().isEmpty());
    EXPECT_TRUE(shape->style());
    EXPECT_TRUE(shape->metadata().isEmpty());
    EXPECT_FALSE(container.undo->canUndo());

    // Unlocking works on a locked object, and the move in the same step then applies: (50,25)
    // becomes (60,25).
    container.step([&] {
        shape->setValueForKeyPath(false, "locked");
        shape->moveBy(10, 0);
    });
    EXPECT_EQ(shape->location(), location + QPointF(10, 0));
}

// Only moves are refused: the centre stays at (5,5), while resizeWidthBy(2,2) still takes the size
// from 10×10 to 20×20.
TEST(DrawablesEdits, LocationLockStopsMovesOnly)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    shape->setLocationLocked(true);
    shape->moveBy(5, 5);
    shape->resizeWidthBy(2, 2);
    EXPECT_EQ(shape->location(), QPointF(5, 5));
    EXPECT_EQ(shape->size(), QSizeF(20, 20));
}

TEST(DrawablesEdits, UnusableNumbersAreNeverStored)
{
    // NaN and infinite locations, a NaN angle or width, and resize factors of -1 and 0 are all
    // ignored, leaving the 10×10 square centred at (5,5).
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    shape->setLocation(QPointF(kNaN, 1));
    shape->setLocation(QPointF(std::numeric_limits<double>::infinity(), 1));
    shape->setAngle(kNaN);
    shape->setValueForKeyPath(kNaN, "width");
    shape->resizeWidthBy(-1, 2);
    shape->resizeWidthBy(0, 2);
    EXPECT_EQ(shape->location(), QPointF(5, 5));
    EXPECT_EQ(shape->angle(), 0.0);
    EXPECT_EQ(shape->size(), QSizeF(10, 10));

    // A negative size is clamped, never stored.
    shape->setSize(QSizeF(-4, 6));
    // A width of -4 becomes 0, and the height of 6 is kept.
    EXPECT_EQ(shape->size(), QSizeF(0, 6));
    shape->setOffset(QPointF(3, -3));
    // Offset components are clamped to ±0.5, so (3,-3) is stored as (0.5,-0.5).
    EXPECT_EQ(shape->offset(), QPointF(0.5, -0.5));
}

// The ratio is 2:1. Width 50 gives height 25, and then height 100 gives width 200.
TEST(DrawablesEdits, AspectRatioLockKeepsProportions)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    shape->setAspectRatioLocked(true);
    shape->setWidth(50);
    EXPECT_EQ(shape->size(), QSizeF(50, 25));
    shape->setHeight(100);
    EXPECT_EQ(shape->size(), QSizeF(200, 100));
}

TEST(DrawablesAnnouncements, DependentKeysAndVisualChangeReachObserversAndContainer)
{
    Container container;
    auto shape = placedShape(container);
    const QRectF oldBounds = shape->bounds();
    Observer observer;
    for (const char* key : {"xLocation", "yLocation", "bounds", "visual_change", "width"})
        shape->addObserver(&observer, QString::fromLatin1(key));
    container.redisplayed.clear();

    // A move along x only still notifies xLocation, yLocation and bounds once each, and does not
    // notify width.
    container.step([&] { shape->moveBy(200, 0); });
    EXPECT_EQ(observer.count("xLocation"), 1);
    EXPECT_EQ(observer.count("yLocation"), 1);
    EXPECT_EQ(observer.count("bounds"), 1);
    EXPECT_EQ(observer.count("width"), 0);
    // Once a change, when the object shows its new place.
    EXPECT_EQ(observer.count("visual_change"), 1);
    // The container redraws where the object was and where it is, and hears the old bounds.
    EXPECT_TRUE(container.redisplayed.contains(oldBounds));
    // Both the area the shape left and the area it now covers are redisplayed, and the container
    // receives the bounds from before the move.
    EXPECT_TRUE(container.redisplayed.contains(shape->bounds()));
    ASSERT_FALSE(container.oldBoundsSeen.isEmpty());
    EXPECT_EQ(container.oldBoundsSeen.last(), oldBounds);

    // Setting size notifies width as a dependent key.
    container.step([&] { shape->setValueForKeyPath(QSizeF(10, 10), "size"); });
    EXPECT_EQ(observer.count("width"), 1);
    shape->removeObserver(&observer);
}

TEST(DrawablesAnnouncements, ReadingAnUnknownKeyPathRaises)
{
    auto shape = std::make_shared<PWDrawableShape>();
    // An unknown key path throws rather than returning an empty value.
    EXPECT_ANY_THROW(shape->valueForKeyPath("noSuchProperty"));
}

TEST(DrawablesBounds, StrokeWidensBoundsAndStyleChangeClearsTheCache)
{
    auto stroked = PWStyle::styleWithFillColour(pf::Color::white(), pf::Color::black());
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50), stroked);
    const QRectF logical = shape->logicalBounds();
    EXPECT_EQ(logical, QRectF(0, 0, 100, 50));
    const QRectF withStroke = shape->bounds();
    // A black stroke widens the bounds past the 100×50 outline by at least half a unit on each
    // side.
    EXPECT_TRUE(withStroke.contains(logical.adjusted(-0.5, -0.5, 0.5, 0.5)));
    EXPECT_NE(withStroke, logical);

    // Fill only: no stroke reaches outside the outline.
    shape->setStyle(PWStyle::styleWithFillColour(pf::Color::white(), pf::Color()));
    // With a fill-only style the bounds shrink back to the outline, which shows the cached stroked
    // bounds were dropped.
    EXPECT_EQ(shape->bounds(), logical);

    // Moving clears the cache as well.
    shape->moveBy(10, 10);
    EXPECT_EQ(shape->bounds(), logical.translated(10, 10));
}

TEST(DrawablesBounds, StyleEditReachesItsClients)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::white(), pf::Color());
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50), style);
    EXPECT_EQ(shape->bounds(), QRectF(0, 0, 100, 50));
    Observer observer;
    shape->addObserver(&observer, "visual_change");
    // Editing the style object itself, without setting a new style, still reaches the shape as a
    // visual_change; more than one notice is allowed.
    style->setFillColour(pf::Color::black());
    EXPECT_GE(observer.count("visual_change"), 1);
    shape->removeObserver(&observer);
}

TEST(DrawablesHitTesting, PartsForInsideOutsideHandlesLockedAndHidden)
{
    Container container;
    auto shape = placedShape(container); // 0,0 .. 100,50
    // The placed shape covers 0,0 to 100,50.
    EXPECT_EQ(shape->hitPart(QPointF(50, 25)), PWDrawableObject::kEntireObjectPart);
    EXPECT_EQ(shape->hitPart(QPointF(300, 300)), PWDrawableObject::kNoPart);
    // Handles answer only while selected.
    EXPECT_EQ(shape->hitPart(QPointF(100, 50)), PWDrawableObject::kEntireObjectPart);
    container.selected.insert(shape.get());
    EXPECT_EQ(shape->hitPart(QPointF(100, 50)), PWDrawableShape::kBottomRightHandle);
    EXPECT_EQ(shape->hitPart(QPointF(0, 25)), PWDrawableShape::kLeftHandle);
    // The rotation handle sits 20 units above the middle of the top edge.
    EXPECT_EQ(shape->hitPart(QPointF(50, -20)), PWDrawableShape::kRotationHandle);
    container.step([&] { shape->setLocked(true); });
    // Locking removes the handles, but the object can still be hit.
    EXPECT_EQ(shape->hitPart(QPointF(100, 50)), PWDrawableObject::kEntireObjectPart);
    container.step([&] {
        shape->setLocked(false);
        shape->setVisible(false);
    });
    // A hidden object is not hit, even at its centre.
    EXPECT_EQ(shape->hitPart(QPointF(50, 25)), PWDrawableObject::kNoPart);
}

TEST(DrawablesHitTesting, ThinStrokedLineIsHitNearItOnly)
{
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(0, 0));
    line->lineTo(QPointF(100, 0));
    auto path =
        PWDrawablePath::drawablePathWithPath(*line, PWStyle::styleWithFillColour(pf::Color(), pf::Color::black()));
    // The no-fill path is hit 1.5 units from its stroke but not 10 units away.
    EXPECT_EQ(path->hitPart(QPointF(50, 1.5)), PWDrawableObject::kEntireObjectPart);
    EXPECT_EQ(path->hitPart(QPointF(50, 10)), PWDrawableObject::kNoPart);
}

// A click picks what the object is, not the shadow or halo it casts: an outline with a shadow
// 40 units below it, or a fill in a glow of radius 20, is picked on itself only.
TEST(DrawablesHitTesting, ShadowsAndHalosAreNotPicked)
{
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowOffset(QSizeF(0, 40));
    shadow->setShadowColor(pf::Color::black());
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    stroke->setShadow(shadow);
    auto outlined = std::make_shared<PWStyle>();
    outlined->addRenderer(stroke);

    auto glow = std::make_shared<PWGloomGroup>();
    glow->setRadius(20);
    glow->addRenderer(std::make_shared<PWFill>(pf::Color::black()));
    auto glowing = std::make_shared<PWStyle>();
    glowing->addRenderer(glow);

    for (const auto& style : {outlined, glowing}) {
        auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
        shape->setStyle(style);
        // A point on the bottom edge of the outline is still the object.
        EXPECT_EQ(shape->hitPart(QPointF(50, 50)), PWDrawableObject::kEntireObjectPart);
        // These points lie where only the shadow 40 units below or the glow of radius 20 could
        // reach, or beyond both.
        for (const QPointF& outside : {QPointF(50, 90), QPointF(50, -40), QPointF(50, 60), QPointF(110, 25)})
            EXPECT_EQ(shape->hitPart(outside), PWDrawableObject::kNoPart) << outside.x() << "," << outside.y();
    }
    // The shadow is still drawn and counted in the bounds.
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    shape->setStyle(outlined);
    // A height over 80 for a 50-high shape shows the shadow's 40-unit offset is included in the
    // bounds.
    EXPECT_GT(shape->bounds().height(), 80);
}

TEST(DrawablesGeometry, ResizeAndRotateKeepTheCentre)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    // Width doubles and height halves, from 100×50 to 200×25, and the centre stays at (50,25).
    shape->resizeWidthBy(2, 0.5);
    EXPECT_EQ(shape->size(), QSizeF(200, 25));
    EXPECT_EQ(shape->location(), QPointF(50, 25));
    // A quarter turn swaps the axes of the logical bounds to 25 wide and 200 high.
    shape->rotateByAngle(M_PI / 2);
    const QRectF b = shape->logicalBounds();
    EXPECT_NEAR(b.width(), 25, 1e-9);
    EXPECT_NEAR(b.height(), 200, 1e-9);
    EXPECT_NEAR(shape->angleInDegrees(), 90, 1e-9);
}

TEST(DrawablesGeometry, ContainerTransformMovesTheRenderingPath)
{
    Container container;
    container.transform = QTransform::fromTranslate(1000, 0);
    auto shape = placedShape(container);
    // The container's transform is applied to the rendering path: a translation of 1000 moves the
    // bounds to x 1000.
    EXPECT_EQ(shape->renderingPath()->bounds(), QRectF(1000, 0, 100, 50));
    const quint64 before = shape->geometryChecksum();
    container.step([&] { shape->moveBy(1, 0); });
    // geometryChecksum changes after a 1-unit move.
    EXPECT_NE(shape->geometryChecksum(), before);
}

TEST(DrawablesMetadata, OwnValuesThenTheContainersAndUndoOnlyWhenAsked)
{
    Container container;
    container.metadata.insert("project", "Bridge");
    auto shape = placedShape(container);
    // With no value of its own, the shape reads the container's metadata.
    EXPECT_EQ(shape->metadataStringForKey("project"), "Bridge");
    shape->addMetadata({{"project", "Tower"}, {"count", 3}});
    EXPECT_EQ(shape->metadataStringForKey("project"), "Tower");
    EXPECT_EQ(shape->metadataIntegerForKey("count"), 3);
    // Reading a string value as an integer gives 0.
    EXPECT_EQ(shape->metadataIntegerForKey("project"), 0);
    // addMetadata records no undo action while metadata changes are not undoable.
    EXPECT_FALSE(container.undo->canUndo());

    // The setting is class-wide, so it is turned off again straight after the one undoable edit;
    // undo then brings back 3.
    PWDrawableObject::setMetadataChangesAreUndoable(true);
    container.step([&] { shape->setMetadataInteger(7, "count"); });
    PWDrawableObject::setMetadataChangesAreUndoable(false);
    EXPECT_EQ(shape->metadataIntegerForKey("count"), 7);
    container.undo->undo();
    EXPECT_EQ(shape->metadataIntegerForKey("count"), 3);
}

TEST(DrawablesStyle, ValidationRefusesWhatIsNotAStyle)
{
    auto shape = std::make_shared<PWDrawableShape>();
    QVariant value = QStringLiteral("red");
    pf::Error error;
    // A string for "style" is refused, with an error filled in.
    EXPECT_FALSE(shape->validateValue(&value, "style", &error));
    EXPECT_FALSE(error.isNull());
    QVariant none;
    // An empty QVariant, meaning no style, is accepted, and a null error pointer is allowed.
    EXPECT_TRUE(shape->validateValue(&none, "style", nullptr));
}

TEST(DrawablesStyle, CopySharesSharableStylesAndCopiesPrivateOnes)
{
    Container container;
    auto shape = placedShape(container);
    container.step([&] { shape->setName("Original"); });
    shape->addMetadata({{"k", "v"}});
    auto shared = PWStyle::styleWithFillColour(pf::Color::blue(), pf::Color());
    shared->setStyleSharable(true);
    container.step([&] { shape->setStyle(shared); });
    auto copy = std::static_pointer_cast<PWDrawableShape>(shape->copy());
    // The copy belongs to no container.
    EXPECT_EQ(copy->container(), nullptr);
    // A sharable style is the same object in the copy.
    EXPECT_EQ(copy->style(), shape->style());
    EXPECT_EQ(copy->name(), "Original");
    EXPECT_EQ(copy->metadata(), shape->metadata());
    copy->moveBy(5, 0);
    // The copy's geometry is its own: moving it leaves the original where it was.
    EXPECT_NE(copy->location(), shape->location());

    auto own = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color());
    own->setStyleSharable(false);
    container.step([&] { shape->setStyle(own); });
    auto second = std::static_pointer_cast<PWDrawableShape>(shape->copy());
    ASSERT_TRUE(second->style());
    // A non-sharable style is copied to a new, equal style.
    EXPECT_NE(second->style(), own);
    EXPECT_TRUE(second->style()->isEqualToStyle(own.get()));
}

TEST(DrawablesStyle, DetachStyleMakesASharedStylePrivate)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color());
    auto a = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10), style);
    auto b = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10), style);
    a->detachStyle();
    EXPECT_NE(a->style(), style);
    EXPECT_EQ(b->style(), style);
    // Detaching gives a its own style and leaves b on the original, whose client count drops from
    // 2 to 1.
    EXPECT_EQ(style->countOfClients(), 1);
}

class CountingNamer : public PWDrawableNameProvider {
public:
    QString nameForNewInstance(const PWDrawableObject& object) override
    {
        // The name is the display name plus a count that grows with each call, so the first path
        // becomes "Path 1".
        return QStringLiteral("%1 %2").arg(object.displayName()).arg(++calls);
    }
    int calls = 0;
};

TEST(DrawablesNaming, ProviderNamesEachNewObjectOnceUnlessDisabled)
{
    auto namer = std::make_shared<CountingNamer>();
    PWDrawableObject::setNameProvider(namer);
    auto path = std::make_shared<PWDrawablePath>();
    EXPECT_EQ(path->name(), "Path 1");
    // The name is asked for once and kept, so reading it twice leaves the call count at 1.
    EXPECT_EQ(path->name(), "Path 1");
    EXPECT_EQ(namer->calls, 1);

    PWDrawableObject::disableNameProvider();
    auto unnamed = std::make_shared<PWDrawableShape>();
    PWDrawableObject::enableNameProvider();
    // An object made while the provider was disabled stays unnamed after re-enabling.
    EXPECT_TRUE(unnamed->name().isEmpty());

    // Decoded objects keep their archived names.
    auto archived = pf::KeyedArchiver::archivedData(unnamed);
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(archived);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->name().isEmpty());
    // Decoding does not consult the provider; the count is still 1.
    EXPECT_EQ(namer->calls, 1);
    PWDrawableObject::setNameProvider(nullptr);
}

TEST(DrawablesClassSettings, ClassOperationsByName)
{
    // A shape has no observable keys beyond the base class's, while a path adds path and length
    // and keeps location.
    EXPECT_EQ(PWDrawableObject::observableKeyPathsForClass(PWDrawableShape::staticClass()),
              PWDrawableObject::observableKeyPaths());
    const QStringList pathKeys = PWDrawableObject::observableKeyPathsForClass(PWDrawablePath::staticClass());
    EXPECT_TRUE(pathKeys.contains("path") && pathKeys.contains("length") && pathKeys.contains("location"));
    // A double-click turns a shape into a path and a path into a shape; the base class has no
    // conversion.
    EXPECT_EQ(PWDrawableObject::classForAutomaticDoubleClickConversion(PWDrawableShape::staticClass()),
              &PWDrawablePath::staticClass());
    EXPECT_EQ(PWDrawableObject::classForAutomaticDoubleClickConversion(PWDrawablePath::staticClass()),
              &PWDrawableShape::staticClass());
    EXPECT_EQ(PWDrawableObject::classForAutomaticDoubleClickConversion(PWDrawableObject::staticClass()), nullptr);
    EXPECT_EQ(std::make_shared<PWDrawableShape>()->displayName(), "Shape");

    const bool before = PWDrawableObject::displaysSizeInfoWhenDragging();
    // The setting is flipped by its class-method name and then restored for later tests.
    PWDrawableObject::staticClass().performClassMethod("setDisplaysSizeInfoWhenDragging:", {!before});
    EXPECT_EQ(PWDrawableObject::displaysSizeInfoWhenDragging(), !before);
    PWDrawableObject::setDisplaysSizeInfoWhenDragging(before);
}

TEST(DrawablesDrawing, ContentAndSwatchShowTheStyle)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(2, 2, 16, 16),
                                                        PWStyle::styleWithFillColour(pf::Color::red(), pf::Color()));
    // The red 16×16 square drawn at (2,2) into a transparent 20×20 image must show red at the
    // centre and nothing at the corner (0,0).
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // drawContent draws into the painter the scope makes current.
        pf::GraphicsContextScope scope(painter, true);
        shape->drawContent();
    }
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    // Hidden objects draw nothing.
    shape->setVisible(false);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        pf::GraphicsContextScope scope(painter, true);
        shape->drawContent();
    }
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    shape->setVisible(true);

    const QImage swatch = shape->swatchImageWithSize(QSizeF(8, 8));
    EXPECT_EQ(swatch.size(), QSize(8, 8));
    EXPECT_EQ(QColor(swatch.pixel(4, 4)), QColor(Qt::red));
    EXPECT_EQ(shape->icon().size(), QSize(24, 24));
    EXPECT_FALSE(shape->pdf().isEmpty());
    // The PDF data begins with the "%PDF" header.
    EXPECT_TRUE(shape->pdf().startsWith("%PDF"));
}

TEST(DrawablesDrawing, AGroupsSwatchShowsEachMemberAsItDraws)
{
    auto square = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 40, 40),
                                                         PWStyle::styleWithFillColour(pf::Color::red(), pf::Color()));
    auto ellipse = PWDrawableShape::drawableShapeWithOvalInRect(
        QRectF(60, 10, 20, 20), PWStyle::styleWithFillColour(pf::Color::blue(), pf::Color()));
    auto group = PWShapeGroup::groupWithObjects({square, ellipse});
    const QRectF area = group->bounds();
    // An empty size lets the group choose the swatch size.
    const QImage swatch = group->swatchImageWithSize(QSizeF());
    ASSERT_FALSE(swatch.isNull());
    // The group's 80×40 area is scaled evenly by the smaller ratio and centred, the same mapping
    // pixelAt applies to a drawing point.
    const double scale = std::min(swatch.width() / area.width(), swatch.height() / area.height());
    const auto pixelAt = [&](QPointF drawingPoint) {
        const QPointF p = (drawingPoint - area.center()) * scale + QPointF(swatch.width(), swatch.height()) / 2.0;
        return swatch.pixel(int(p.x()), int(p.y()));
    };
    EXPECT_EQ(QColor(pixelAt(QPointF(20, 20))), QColor(Qt::red));
    EXPECT_EQ(QColor(pixelAt(QPointF(70, 20))), QColor(Qt::blue));
    // Between the members, and in the ellipse's corner, the picture is empty.
    EXPECT_EQ(qAlpha(pixelAt(QPointF(50, 20))), 0);
    // (61.5,11.5) is inside the ellipse's bounding square but outside the ellipse, so the swatch
    // must follow the real outline.
    EXPECT_EQ(qAlpha(pixelAt(QPointF(61.5, 11.5))), 0);
}

TEST(DrawablesArchiving, RoundTripKeepsEveryField)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 30, 40));
    shape->setAngle(0.25);
    shape->setOffset(QPointF(0.1, 0.2));
    shape->setName("Door");
    shape->setVisible(false);
    shape->setGhosted(true);
    shape->setLocationLocked(true);
    shape->setAspectRatioLocked(true);
    shape->setUserInfo({{"u", 1}});
    shape->addMetadata({{"m", "text"}});
    // Locking comes last, because a locked object refuses the edits above.
    shape->setLocked(true);

    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(pf::KeyedArchiver::archivedData(shape));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->location(), shape->location());
    EXPECT_EQ(decoded->size(), shape->size());
    EXPECT_EQ(decoded->angle(), 0.25);
    EXPECT_EQ(decoded->offset(), QPointF(0.1, 0.2));
    EXPECT_EQ(decoded->name(), "Door");
    EXPECT_FALSE(decoded->visible());
    EXPECT_TRUE(decoded->ghosted());
    EXPECT_TRUE(decoded->locationLocked());
    EXPECT_TRUE(decoded->aspectRatioLocked());
    EXPECT_TRUE(decoded->locked());
    EXPECT_EQ(decoded->userInfo(), shape->userInfo());
    EXPECT_EQ(decoded->metadata(), shape->metadata());
    ASSERT_TRUE(decoded->style());
    EXPECT_TRUE(decoded->style()->isEqualToStyle(shape->style().get()));
    EXPECT_EQ(decoded->logicalBounds(), shape->logicalBounds());
}

// An object that archives what a damaged document might hold under the drawable's keys.
class DamagedDrawable
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(DamagedDrawable)
public:
    // Writes unusable or wrongly typed values under the drawable's and the shape's archive keys: a
    // NaN location, a negative or infinite size, text where numbers, a map, a style and a path
    // belong, and a number for the name.
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        coder.encodePoint(QPointF(kNaN, 3), "pw_drawable_location");
        coder.encodeSize(QSizeF(-5, std::numeric_limits<double>::infinity()), "pw_drawable_size");
        coder.encodeString("not an angle", "pw_drawable_angle");
        coder.encodeDouble(42, "pw_drawable_name");
        coder.encodeString("not a map", "pw_drawable_metadata");
        coder.encodeString("not a style", "pw_drawable_style");
        coder.encodeString("not a path", "pw_shape_path");
    }
    // Never called: the object is only ever encoded.
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

} // namespace

PF_DEFINE_CLASS(DamagedDrawable, pf::Object)
{
    // Declaring the coding protocol lets the archiver encode the object.
    b.protocol(pf::kCodingProtocol);
}

namespace {

TEST(DrawablesArchiving, DamagedValuesReadAsDefaults)
{
    pf::KeyedArchiver archiver;
    // The archive records DamagedDrawable under the class name PWDrawableShape, so decoding builds
    // a real shape from these keys.
    archiver.setClassNameForClass("PWDrawableShape", DamagedDrawable::staticClass());
    archiver.encodeObject(std::make_shared<DamagedDrawable>(), pf::KeyedArchiver::kRootKey);
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(archiver.encodedData());
    ASSERT_TRUE(decoded);
    // Each damaged value falls back to its default.
    EXPECT_EQ(decoded->location(), QPointF());
    EXPECT_EQ(decoded->size(), QSizeF());
    EXPECT_EQ(decoded->angle(), 0.0);
    EXPECT_TRUE(decoded->name().isEmpty());
    EXPECT_TRUE(decoded->metadata().isEmpty());
    EXPECT_FALSE(decoded->style());
    // The default path is the unit square centred on the origin.
    EXPECT_EQ(decoded->path()->bounds(), QRectF(-0.5, -0.5, 1, 1));
    // With no visibility key, the decoded shape is visible.
    EXPECT_TRUE(decoded->visible());
}

} // namespace
