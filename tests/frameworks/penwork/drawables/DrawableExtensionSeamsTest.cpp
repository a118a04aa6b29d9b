// The points where extensions reach drawables and object layers through the class tables.
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace {

// A shape kind that refuses conversion and whose class table has its own icon.
class StubbornShape : public PWDrawableShape {
    PF_CLASS(StubbornShape)
public:
    // Returning false for every target class makes convertForDoubleClick refuse, so the object is
    // neither replaced nor moved in the layer (checked at 283–284).
    bool shouldConvertToClass(const pf::Class&) override { return false; }
};

QImage redIcon()
{
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    return icon;
}

} // namespace

// Registers StubbornShape under PWDrawableShape and adds an "icon" class method to its table.
// classIcon then returns that red image instead of one it makes itself.
PF_DEFINE_CLASS(StubbornShape, PWDrawableShape)
{
    b.classMethod("icon", [](const pf::Class&, const QVariantList&) { return QVariant(redIcon()); });
}

namespace {

struct SeamsTest : ::testing::Test {
    // Every test relies on the default drawing's active layer being an object layer, since the
    // cast result is used without a check.
    SeamsTest() { layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer()); }
    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    pf::Ref<PWObjectDrawingLayer> layer;
};

TEST_F(SeamsTest, TheConversionAsksTheObjectAndItsConfirmer)
{
    auto stubborn = std::make_shared<StubbornShape>();
    stubborn->setSize(QSizeF(40, 20));
    layer->addObject(stubborn);
    EXPECT_FALSE(stubborn->convertForDoubleClick());
    EXPECT_EQ(layer->objects().front(), stubborn);

    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 40, 20));
    layer->addObject(shape);
    // Called by selector name with no confirmer set, a plain shape agrees to become a path.
    EXPECT_TRUE(
        shape->perform(QStringLiteral("shouldConvertToClass:"), {PWDrawablePath::staticClass().name()}).toBool());

    // The confirmer is asked with the object and the class it would become.
    QStringList asked;
    // The confirmer is set through a static, so it stays in force beyond this object. It refuses
    // every conversion, which turns both the double-click and the by-name query to false, and it
    // must be cleared at 300 so later tests do not inherit the veto.
    PWDrawableObject::setConversionConfirmer([&asked](PWDrawableObject& object, const pf::Class& cls) {
        asked << object.objClass().name() + QLatin1String(" > ") + cls.name();
        return false;
    });
    EXPECT_FALSE(shape->convertForDoubleClick());
    EXPECT_FALSE(
        shape->perform(QStringLiteral("shouldConvertToClass:"), {PWDrawablePath::staticClass().name()}).toBool());
    PWDrawableObject::setConversionConfirmer({});
    // asked.value(0) is empty if the confirmer was never called, so this also proves it was asked.
    // The entry reads "<object class> > <target class>".
    EXPECT_EQ(asked.value(0),
              PWDrawableShape::staticClass().name() + QLatin1String(" > ") + PWDrawablePath::staticClass().name());
    // Once the confirmer is cleared, the same shape converts again.
    EXPECT_TRUE(shape->convertForDoubleClick());
}

TEST_F(SeamsTest, TheClassIconComesFromTheTableWhenItHasOne)
{
    EXPECT_EQ(PWDrawableObject::classIcon(StubbornShape::staticClass()), redIcon());
    // PWDrawableShape's table has no icon method, so an icon is still produced, but it is not the
    // red one.
    const QImage swatch = PWDrawableObject::classIcon(PWDrawableShape::staticClass());
    EXPECT_FALSE(swatch.isNull());
    EXPECT_NE(swatch, redIcon());
}

TEST_F(SeamsTest, MenuValidationAndRenamingAreReachableByName)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 40, 20));
    layer->addObject(shape);
    auto convert = pf::MenuItem::make(QStringLiteral("Convert"), QStringLiteral("convertForDoubleClick:"));
    auto other = pf::MenuItem::make(QStringLiteral("Other"), QStringLiteral("other:"));
    // The convert item is enabled while the shape is unlocked and disabled once it is locked. An
    // item with any other selector stays enabled either way.
    EXPECT_TRUE(shape->perform(QStringLiteral("validateMenuItem:"), {convert->senderValue()}).toBool());
    shape->setLocked(true);
    EXPECT_FALSE(shape->perform(QStringLiteral("validateMenuItem:"), {convert->senderValue()}).toBool());
    EXPECT_TRUE(shape->perform(QStringLiteral("validateMenuItem:"), {other->senderValue()}).toBool());
    // Renaming is refused while the shape is locked.
    EXPECT_FALSE(shape->assignUserName(QStringLiteral("Locked"), true));
    shape->setLocked(false);

    // Queued events are run and the undo stack is emptied, so the only action name seen afterwards
    // is the rename's.
    QCoreApplication::processEvents();
    drawing->undoManager()->removeAllActions();
    EXPECT_TRUE(shape->perform(QStringLiteral("assignUserName:withFlag:"), {QStringLiteral("Pond"), true}).toBool());
    EXPECT_EQ(shape->name(), QStringLiteral("Pond"));
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Rename"));
    // A name made only of whitespace is refused.
    EXPECT_FALSE(shape->assignUserName(QStringLiteral(" \t"), false));
}

TEST_F(SeamsTest, AFileDropGoesToTheHandlerFirst)
{
    auto greedy = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(greedy);
    auto pasteboard = std::make_shared<pf::Pasteboard>();
    pasteboard->writeURLs({QUrl::fromLocalFile(QStringLiteral("/nowhere/at/all.png"))});
    // The pasteboard holds one file URL whose path does not exist, so a drop the handler declines
    // cannot be read by the framework.
    const pf::DraggingInfo info(pasteboard, nullptr, pf::DragOperationCopy, QPointF(10, 10), nullptr, 1);
    // The handler takes the drops on one layer only.
    QList<const PWObjectDrawingLayer*> asked;
    // The handler is a static that records each layer it is asked about. It accepts only a drop on
    // greedy that carries this very DraggingInfo object.
    PWObjectDrawingLayer::setFileDropHandler([&](PWObjectDrawingLayer& target, const pf::DraggingInfo& given) {
        asked << &target;
        return &target == greedy.get() && &given == &info;
    });
    EXPECT_TRUE(greedy->performFileDrop(info, QPointF(10, 10)));
    // Refused by the handler, the drop is the framework's: this file cannot be read.
    EXPECT_FALSE(layer->performFileDrop(info, QPointF(10, 10)));
    PWObjectDrawingLayer::setFileDropHandler({});
    // Both layers went to the handler first, in order. After it is cleared, greedy's drop falls to
    // the framework and fails, and neither layer gains an object.
    EXPECT_EQ(asked, (QList<const PWObjectDrawingLayer*>{greedy.get(), layer.get()}));
    EXPECT_FALSE(greedy->performFileDrop(info, QPointF(10, 10)));
    EXPECT_TRUE(layer->objects().empty());
    EXPECT_TRUE(greedy->objects().empty());
}

} // namespace
