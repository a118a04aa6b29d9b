// Conversion, observed key paths, icons, naming and display names of drawables.
#include "DrawingExtensionsTestSupport.h"

#include "drawing/PWDrawableObject+DisplayName.h"
#include "drawing/PWDrawableObject+KVOExtensions.h"
#include "drawing/PWDrawableObject+QuilloryExtensions.h"
#include "drawing/PWDrawableObject+VNQLObjectNaming.h"
#include "drawing/VNQLPWDrawableNameProvider.h"
#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Markers.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>

namespace {

using namespace drawext_test;

// Records each observation it is sent.
class Observer : public pf::Object {
public:
    // Appends the key path and the change's new value as a pair, so values[i] is always the value
    // sent with keyPaths[i]; a change without a new value still adds an invalid QVariant and keeps
    // the two lists the same length.
    void observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap& change, void*) override
    {
        keyPaths.append(keyPath);
        values.append(change.value(pf::NSKeyValueChangeNewKey));
    }
    QStringList keyPaths;
    QVariantList values;
};

// A drawing whose object layer holds the objects under test.
struct ConversionTest : ExtensionsTest {
    // Removes the stored answer to the conversion question, so each test starts as though the user
    // had never chosen to skip it; the layer is the default drawing's active layer, and the cast
    // gives null if that layer is not an object layer.
    void SetUp() override
    {
        ExtensionsTest::SetUp();
        pf::UserDefaults::standard().removeObjectForKey(
            PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey);
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer());
    }
    // Adds the object, then runs pending events so queued work from the insertion is done before
    // the test acts; returning the argument with its own type lets a test keep the concrete object
    // in one line.
    template <class T>
    pf::Ref<T> add(pf::Ref<T> object)
    {
        layer->addObject(object);
        QCoreApplication::processEvents();
        return object;
    }
    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    pf::Ref<PWObjectDrawingLayer> layer;
};

// Each pair is a class and the class a double-click converts it into; nullptr means the kind has
// no conversion, as for groups and image shapes. SCOPED_TRACE names the source class in any
// failure.
TEST_F(ExtensionsTest, DoubleClickConvertsEachKindIntoItsTableClass)
{
    const std::vector<std::pair<const pf::Class*, const pf::Class*>> cases = {
        {&PWDrawableShape::staticClass(), &PWDrawablePath::staticClass()},
        {&PWDrawablePath::staticClass(), &PWDrawableShape::staticClass()},
        {&PWArcPath::staticClass(), &PWDrawablePath::staticClass()},
        {&PWRegularPolygonPath::staticClass(), &PWDrawableShape::staticClass()},
        {&PWRoundRectShape::staticClass(), &PWDrawablePath::staticClass()},
        {&PWShapeGroup::staticClass(), nullptr},
        {&PWImageShape::staticClass(), nullptr},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from->name().toStdString());
        EXPECT_EQ(PWDrawableObject::classForAutomaticDoubleClickConversion(*from), to);
    }
}

// Cancel without suppressing: no object comes back, the question is asked exactly once, the
// polygon stays first in the layer, and the stored default stays false.
TEST_F(ConversionTest, ASpecialShapeAsksAndCancelKeepsIt)
{
    auto polygon = add(PWRegularPolygonPath::polygonWithCentre(QPointF(100, 100), 40, 5));
    int asked = 0;
    answerAlerts(QStringLiteral("Cancel"), false, &asked);
    EXPECT_FALSE(polygon->convertForDoubleClick());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(layer->objects().front(), polygon);
    EXPECT_FALSE(
        pf::UserDefaults::standard().boolForKey(PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey));
}

// After Convert with suppression, the polygon becomes a plain shape and the arc's later conversion
// returns an object without a second question, so the count stays at 1. The arc gets a size so it
// has a shape to convert.
TEST_F(ConversionTest, ConvertWithSuppressionStopsLaterQuestions)
{
    auto polygon = add(PWRegularPolygonPath::polygonWithCentre(QPointF(100, 100), 40, 5));
    auto arc = add(std::make_shared<PWArcPath>());
    arc->setSize(QSizeF(50, 50));
    int asked = 0;
    answerAlerts(QStringLiteral("Convert"), true, &asked);
    pf::Ref<PWDrawableObject> converted = polygon->convertForDoubleClick();
    ASSERT_TRUE(converted);
    EXPECT_EQ(&converted->objClass(), &PWDrawableShape::staticClass());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(arc->convertForDoubleClick());
    EXPECT_EQ(asked, 1);
}

// An ordinary shape needs no confirmation, so the primed Cancel answer is never used and the count
// stays 0.
TEST_F(ConversionTest, OrdinaryObjectsConvertWithoutAsking)
{
    auto shape = add(PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 50, 30)));
    int asked = 0;
    answerAlerts(QStringLiteral("Cancel"), false, &asked);
    EXPECT_TRUE(shape->convertForDoubleClick());
    EXPECT_EQ(asked, 0);
}

// Validation runs through perform with the menu item as sender, as a menu would send it; locking
// the object alone turns the answer from true to false.
TEST_F(ConversionTest, TheConversionItemIsDisabledWhileLocked)
{
    auto shape = add(PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 50, 30)));
    auto item = pf::MenuItem::make(QStringLiteral("Convert"), QStringLiteral("convertForDoubleClick:"));
    EXPECT_TRUE(shape->perform(QStringLiteral("validateMenuItem:"), {item->senderValue()}).toBool());
    shape->setLocked(true);
    EXPECT_FALSE(shape->perform(QStringLiteral("validateMenuItem:"), {item->senderValue()}).toBool());
}

// Clearing the undo stack first means the only action counted is the rename. A whitespace-only
// name is refused; Lake is accepted as one undo step named Rename, and undoing it brings back the
// earlier name.
TEST_F(ConversionTest, AssignUserNameIsOneUndoStep)
{
    auto shape = add(PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 50, 30)));
    drawing->undoManager()->removeAllActions();
    const QString before = shape->name();
    EXPECT_FALSE(shape->perform(QStringLiteral("assignUserName:withFlag:"), {QStringLiteral("  "), true}).toBool());
    EXPECT_TRUE(shape->perform(QStringLiteral("assignUserName:withFlag:"), {QStringLiteral("Lake"), true}).toBool());
    EXPECT_EQ(shape->name(), QStringLiteral("Lake"));
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Rename"));
    drawing->undoManager()->undo();
    EXPECT_EQ(shape->name(), before);
}

// Each class's list is its superclass's list with its own keys added at the end: paths end with
// path and length and still carry locationLocked, and the subclasses checked hold path and length
// once each. keysAffectedBy shows that a change to path is also reported for length.
TEST_F(ExtensionsTest, ObservableKeyPathsAppendToTheSuperclassOnce)
{
    const QStringList base = PWDrawableObject::observableKeyPaths();
    const QStringList path = PWDrawableObject::observableKeyPathsForClass(PWDrawablePath::staticClass());
    EXPECT_EQ(path.mid(path.size() - 2), (QStringList{"path", "length"}));
    EXPECT_TRUE(path.contains(QStringLiteral("locationLocked")));
    const QStringList polygon = PWDrawableObject::observableKeyPathsForClass(PWRegularPolygonPath::staticClass());
    EXPECT_EQ(polygon.last(), QStringLiteral("isStar"));
    EXPECT_EQ(polygon.count(QStringLiteral("path")), 1);
    const QStringList textPath = PWDrawableObject::observableKeyPathsForClass(PWTextPath::staticClass());
    EXPECT_EQ(textPath.count(QStringLiteral("length")), 1);
    EXPECT_EQ(PWDrawableObject::observableKeyPathsForClass(PWRoundRectShape::staticClass()).last(),
              QStringLiteral("cornerRadius"));
    EXPECT_TRUE(
        PWDrawablePath::staticClass().keysAffectedBy(QStringLiteral("path")).contains(QStringLiteral("length")));
}

// An empty property list sends nothing; named properties go out in the given order, one call each.
// The rectangle (10, 20, 40, 30) has its location at the centre, 10 + 40/2 = 30 and 20 + 30/2 =
// 35. The all-properties call sends exactly the class's observable key paths, in order.
TEST_F(ExtensionsTest, InitialValuesGoToTheObserverOncePerKeyPath)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 40, 30));
    Observer observer;
    PWDrawableObjectKVOExtensions::sendInitialValuesForProperties(*shape, {}, observer, nullptr);
    EXPECT_TRUE(observer.keyPaths.isEmpty());
    PWDrawableObjectKVOExtensions::sendInitialValuesForProperties(*shape, {"location", "userInfo"}, observer, nullptr);
    EXPECT_EQ(observer.keyPaths, (QStringList{"location", "userInfo"}));
    EXPECT_EQ(observer.values.value(0).toPointF(), QPointF(30, 35));
    observer.keyPaths.clear();
    PWDrawableObjectKVOExtensions::sendInitialValuesForAllPropertiesToObserver(*shape, observer, nullptr);
    EXPECT_EQ(observer.keyPaths, PWDrawableObject::observableKeyPathsForClass(PWDrawableShape::staticClass()));
}

// Counters are kept per class: after both resets, two paths get Path 1 and Path 2 while a shape
// starts again at Shape 1. The counter lives in user defaults under a key ending in the class
// name; seeded with 9998, the next index is 9999, then it wraps to 1 and stores 1.
TEST_F(ExtensionsTest, NamesCountPerClassAndWrapAfter9999)
{
    const pf::Class& cls = PWDrawablePath::staticClass();
    PWDrawableObjectVNQLObjectNaming::resetObjectNamingIndex(cls);
    PWDrawableObjectVNQLObjectNaming::resetObjectNamingIndex(PWDrawableShape::staticClass());
    auto path = PWDrawablePath::drawablePathWithPath(pf::BezierPath());
    EXPECT_EQ(path->name(), QStringLiteral("Path 1"));
    EXPECT_EQ(PWDrawablePath::drawablePathWithPath(pf::BezierPath())->name(), QStringLiteral("Path 2"));
    EXPECT_EQ(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5))->name(), QStringLiteral("Shape 1"));
    EXPECT_EQ(path->perform(QStringLiteral("auxiliaryInfoString")).toString(), QStringLiteral("Path"));

    pf::UserDefaults::standard().setInteger(9998, PWDrawableObjectVNQLObjectNaming::counterKey(cls));
    EXPECT_EQ(PWDrawableObjectVNQLObjectNaming::nextObjectIndex(cls), 9999);
    EXPECT_EQ(PWDrawableObjectVNQLObjectNaming::nextObjectIndex(cls), 1);
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey(QStringLiteral("kPWDrawableObjectNameSeed_PWDrawablePath")),
              1);
}

// Each class maps to a fixed display name. The size text rounds each side of the bounds up to
// whole pixels, so a width of 40.2 would read 41; perform on displaySize gives the same text.
// Paths and groups share one class icon.
TEST_F(ExtensionsTest, DisplayNamesSizesAndTheClassIcon)
{
    const std::vector<std::pair<const pf::Class*, const char*>> cases = {
        {&PWDrawableObject::staticClass(), "Object"},
        {&PWDrawableShape::staticClass(), "Shape"},
        {&PWDrawablePath::staticClass(), "Path"},
        {&PWArcPath::staticClass(), "Arc"},
        {&PWRegularPolygonPath::staticClass(), "Regular Polygon"},
        {&PWShapeGroup::staticClass(), "Group"},
        {&PWTextPath::staticClass(), "Text Path"},
        {&PWImageShape::staticClass(), "Image Shape"},
        {&PWRoundRectShape::staticClass(), "Round-Cornered Rectangle"},
    };
    for (const auto& [cls, name] : cases)
        EXPECT_EQ(PWDrawableObject::displayNameForClass(*cls), QString::fromUtf8(name));

    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0.5, 0, 40.2, 30));
    const QRectF bounds = shape->bounds();
    EXPECT_EQ(PWDrawableObjectDisplayName::displaySize(*shape),
              QStringLiteral("%1 x %2 px").arg(std::ceil(bounds.width())).arg(std::ceil(bounds.height())));
    EXPECT_EQ(shape->perform(QStringLiteral("displaySize")).toString(),
              PWDrawableObjectDisplayName::displaySize(*shape));

    const QImage icon = PWDrawableObject::classIcon(PWDrawablePath::staticClass());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon, PWDrawableObject::classIcon(PWShapeGroup::staticClass()));
}

} // namespace
