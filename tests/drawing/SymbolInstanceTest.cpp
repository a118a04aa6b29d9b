/*
 * Tests for a single placed symbol instance (PWXSymbol), built from masters that the shared
 * SymbolsTest fixture supplies. They cover archiving, including archives written raw by
 * RawSymbolWriter, along with scale limits, geometry, local styles, drops, locking, detaching and
 * sequence numbers. Tests that need undo place the instance in a SymbolDrawing and read its undo
 * stack. Many edits are followed by QCoreApplication::processEvents() so that posted events are
 * delivered before results are checked. fillOf and colourPasteboard are small helpers used by the
 * style and drop tests.
 */
#include "SymbolsTestSupport.h"

#include "drawing/PWXSymbolSequence.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Markers.h"
#include "platform/ui/Pasteboard.h"

#include <cmath>
#include <limits>

using namespace symbols_test;

namespace {

class SymbolInstance : public SymbolsTest { };

// Returns an invalid QColor when the style is null or has no PWFill renderer, so a missing fill
// never compares equal to a real colour; otherwise it returns the colour of the first fill.
QColor fillOf(const pf::Ref<PWStyle>& style)
{
    if (!style || style->renderersOfClass<PWFill>().isEmpty())
        return {};
    return style->renderersOfClass<PWFill>().first()->colour().qColor();
}

pf::Ref<pf::Pasteboard> colourPasteboard(const QColor& colour)
{
    // The pasteboard is looked up by name, so it is cleared before the colour type is declared and
    // set, and no contents from an earlier test can leak into a drop.
    auto pasteboard = pf::Pasteboard::withName("symbol-drop");
    pasteboard->clearContents();
    pasteboard->declareTypes({pf::NSPasteboardTypeColor});
    pasteboard->setColor(colour);
    return pasteboard;
}

// Writes an instance's archive keys with raw values, as an older or damaged writer may have.
class RawSymbolWriter
    : public pf::Object
    , public pf::Coding {
    // Archives under the class name "PWXSymbol", so unarchiving the output builds a real PWXSymbol
    // from exactly the values put in master and scale.
    PF_CLASS(RawSymbolWriter)
public:
    // When left null, no master key is written at all, which
    // AnArchiveWithoutAMasterGetsTheDefaultOne depends on.
    pf::Ref<PWXSymbolMaster> master;
    // Written as given, with no checks, so zero, negative, NaN and infinite values reach the
    // reader unchanged.
    double scale = 1.0;
    QString classNameForArchiver() const override { return QStringLiteral("PWXSymbol"); }
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        if (master)
            coder.encodeObject(master, "PWXSymbol_master");
        coder.encodeDouble(scale, "PWXSymbol_scaleFactor");
        coder.encodeBool(true, "PWXSymbol_hasModernTypeSequence");
    }
    // Left empty because this class is only ever written; reading always goes through PWXSymbol.
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

} // namespace

// Registers the class with the coding protocol so that archive() accepts it as an archivable
// object.
PF_DEFINE_CLASS(RawSymbolWriter, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

TEST_F(SymbolInstance, ArchiveRoundTripKeepsEveryReadKey)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    auto symbol = master->symbolWithLocation(QPointF(12, 34));
    symbol->setAngle(0.3);
    symbol->setScaleFactor(2.5);
    symbol->setObjectAngleIsAbsolute(true);
    symbol->setUsesLocalStyle(true);
    symbol->setScalesVisually(true);
    // Every flag set above differs from its default, so a key that was dropped would fail one of
    // the checks below.
    const QByteArray data = archive(symbol);
    auto read = unarchive<PWXSymbol>(data);
    ASSERT_TRUE(read);
    // The master is registered when read, so the same object comes back.
    EXPECT_EQ(read->master(), master);
    EXPECT_EQ(read->location(), QPointF(12, 34));
    EXPECT_DOUBLE_EQ(read->angle(), 0.3);
    EXPECT_FLOAT_EQ(float(read->scaleFactor()), 2.5f);
    EXPECT_TRUE(read->objectAngleIsAbsolute());
    EXPECT_TRUE(read->usesLocalStyle());
    // Never set on the original, yet it reads back true.
    EXPECT_TRUE(read->ignoresDataTransformers());
    // Scale-visually follows the user default, not the archive.
    EXPECT_FALSE(read->scalesVisually());
    // The cached bounds come back equal without being recalculated from a changed master.
    EXPECT_EQ(read->cachedMasterBounds(), symbol->cachedMasterBounds());
    // A read instance must also join its master's client list, not just point at the master.
    EXPECT_TRUE(master->symbols().contains(static_cast<PWXSymbolMasterClient*>(read.get())));
}

TEST_F(SymbolInstance, ScaleFactorsThatCannotScaleAreRefusedAlsoWhenRead)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    struct Case {
        double stored;
        double read;
    };
    // Zero, negative, NaN and infinite factors cannot scale a drawing, so each reads back as 1.0.
    // The case 0.5 lies inside the accepted range and shows that valid values pass through
    // unchanged.
    for (const Case c : {Case{0.0, 1.0}, Case{-3.0, 1.0}, Case{std::numeric_limits<double>::quiet_NaN(), 1.0},
                         Case{std::numeric_limits<double>::infinity(), 1.0}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.stored);
        auto writer = std::make_shared<RawSymbolWriter>();
        writer->master = master;
        writer->scale = c.stored;
        // Writes with the raw writer and reads back as a PWXSymbol, so this exercises the
        // read-side check and bypasses setScaleFactor.
        auto read = unarchive<PWXSymbol>(archive(writer));
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(read->scaleFactor(), c.read);
        // A refused scale must not cost the instance its master.
        EXPECT_EQ(read->master(), master);
    }
}

TEST_F(SymbolInstance, AnArchiveWithoutAMasterGetsTheDefaultOne)
{
    auto writer = std::make_shared<RawSymbolWriter>();
    writer->scale = 1.0;
    auto read = unarchive<PWXSymbol>(archive(writer));
    ASSERT_TRUE(read);
    // The writer here has no master, so the master key is absent from the archive.
    EXPECT_EQ(read->master(), PWXSymbolMaster::defaultSymbolMaster());
}

TEST_F(SymbolInstance, ScaleIsClampedAndAnEqualValueRegistersNoUndo)
{
    SymbolDrawing d;
    auto symbol = d.place(rectMaster("Tree"), QPointF(50, 50));
    struct Case {
        double given;
        double stored;
    };
    // The cases show the range [0.1, 10]: 0.05 rises to 0.1, 25 falls to 10, and 3 is kept.
    for (const Case c : {Case{0.05, 0.1}, Case{25.0, 10.0}, Case{3.0, 3.0}}) {
        symbol->setScaleFactor(c.given);
        EXPECT_DOUBLE_EQ(symbol->scaleFactor(), c.stored);
    }
    d.settle();
    // The factor is already 3.0 from the last case, so setting it again is equal and registers
    // nothing. NaN is refused, so it registers nothing either.
    symbol->setScaleFactor(3.0);
    symbol->setScaleFactor(std::numeric_limits<double>::quiet_NaN());
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.undo().canUndo());
    symbol->setScaleFactor(2.0);
    QCoreApplication::processEvents();
    // A real change of 3.0 to 2.0 records one undo step, and undoing it restores exactly the old
    // value.
    EXPECT_EQ(d.undo().undoActionName(), "Scale Symbol");
    d.undo().undo();
    EXPECT_DOUBLE_EQ(symbol->scaleFactor(), 3.0);
}

TEST_F(SymbolInstance, GeometryFollowsLocationScaleAndAngle)
{
    auto symbol = rectMaster("Tree")->symbolWithLocation(QPointF(100, 50));
    // The master rectangle is 20 by 10, so at scale 1 the size equals the master's.
    EXPECT_EQ(symbol->size(), QSizeF(20, 10));
    symbol->setScaleFactor(2.0);
    // At scale 2 the size is 40 by 20, centred on (100, 50): the left edge is 100 − 20 = 80 and
    // the top edge is 50 − 10 = 40.
    EXPECT_EQ(symbol->logicalBounds(), QRectF(80, 40, 40, 20));
    // In this case bounds() reaches 6 further than logicalBounds() on every side: 80 − 6 = 74 and
    // 40 + 12 = 52.
    EXPECT_EQ(symbol->bounds(), QRectF(74, 34, 52, 32));
    symbol->setAngle(M_PI / 2);
    const QRectF turned = symbol->logicalBounds();
    // A quarter turn swaps the sides, so the 40 by 20 box becomes 20 wide and 40 tall. The
    // tolerance absorbs rounding in cos(π/2).
    EXPECT_NEAR(turned.width(), 20.0, 1e-9);
    EXPECT_NEAR(turned.height(), 40.0, 1e-9);
    symbol->setObjectAngleIsAbsolute(true);
    // With the angle made absolute, the width is 40 again, so the quarter turn no longer shows in
    // the logical bounds.
    EXPECT_NEAR(symbol->logicalBounds().width(), 40.0, 1e-9);
    // The centre lies inside the drawn rectangle, while (300, 300) lies far outside even the
    // padded bounds.
    EXPECT_EQ(symbol->hitPart(QPointF(100, 50)), PWDrawableObject::kEntireObjectPart);
    EXPECT_EQ(symbol->hitPart(QPointF(300, 300)), PWDrawableObject::kNoPart);
}

TEST_F(SymbolInstance, DraggingTheSizeHandleToHalfTheDiagonalGivesScaleOne)
{
    auto symbol = rectMaster("Tree", QRectF(-30, -40, 60, 80))->symbolWithLocation(QPointF(0, 0));
    symbol->setScaleFactor(4.0);
    // The diagonal is 100: a point 50 away is scale 1.
    symbol->mouseDraggedAtPoint(QPointF(30, 40), PWXSymbol::kSizeHandlePart, false);
    EXPECT_NEAR(symbol->scaleFactor(), 1.0, 1e-9);
}

TEST_F(SymbolInstance, ADegenerateMasterGivesNoScaleFromTheSizeHandle)
{
    // A zero-sized rectangle has a diagonal of 0, so no distance can be turned into a scale.
    auto line = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 0, 0));
    auto symbol = PWXSymbolMaster::symbolMasterWithObject(line, "Dot")->symbolWithLocation({});
    symbol->setScaleFactor(2.0);
    symbol->mouseDraggedAtPoint(QPointF(30, 40), PWXSymbol::kSizeHandlePart, false);
    // The factor set before the drag is left as it was instead of being divided by zero.
    EXPECT_DOUBLE_EQ(symbol->scaleFactor(), 2.0);
    EXPECT_FALSE(symbol->objectIsValid());
}

TEST_F(SymbolInstance, LocalStyleOnAndOffWithUndo)
{
    SymbolDrawing d;
    auto master = rectMaster("Tree");
    auto symbol = d.place(master, QPointF(50, 50));
    // Before a local style exists, the instance reports its master's style object itself.
    EXPECT_EQ(symbol->style(), master->style());
    symbol->setUsesLocalStyle(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(symbol->style());
    // Turning the local style on gives the instance its own style object, so edits to it stay off
    // the master.
    EXPECT_NE(symbol->style(), master->style());
    symbol->style()->setFillColour(pf::Color(QColor(Qt::blue)));
    // The master rectangle is green in this fixture, and the blue fill on the local style leaves
    // it green.
    EXPECT_EQ(fillOf(master->style()), QColor(Qt::green));
    // Each undo below takes one step, so the fill and the switch to a local style are two separate
    // steps.
    d.undo().undo(); // the fill
    d.undo().undo(); // the local style
    EXPECT_FALSE(symbol->usesLocalStyle());
    EXPECT_EQ(symbol->style(), master->style());
    d.undo().redo();
    EXPECT_TRUE(symbol->usesLocalStyle());
}

TEST_F(SymbolInstance, UndoingANewMasterBringsBackTheLocalStyle)
{
    SymbolDrawing d;
    auto first = rectMaster("Tree");
    auto second = rectMaster("Bush", QRectF(0, 0, 4, 4));
    auto symbol = d.place(first, QPointF(50, 50));
    symbol->setUsesLocalStyle(true);
    symbol->style()->setFillColour(pf::Color(QColor(Qt::blue)));
    // Settling before the master swap keeps the earlier local style steps apart from the swap, so
    // one undo below reverses the swap alone.
    d.settle();
    symbol->setMaster(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(symbol->master(), second);
    // Changing the master drops the local style made for the old one.
    EXPECT_FALSE(symbol->usesLocalStyle());
    d.undo().undo();
    EXPECT_EQ(symbol->master(), first);
    EXPECT_TRUE(symbol->usesLocalStyle());
    // Undoing the swap brings back the same local style with its blue fill, not a fresh copy.
    EXPECT_EQ(fillOf(symbol->style()), QColor(Qt::blue));
    // Undo also moves the instance back out of the second master's clients and into the first
    // one's.
    EXPECT_FALSE(second->symbols().contains(static_cast<PWXSymbolMasterClient*>(symbol.get())));
    EXPECT_TRUE(first->symbols().contains(static_cast<PWXSymbolMasterClient*>(symbol.get())));
}

TEST_F(SymbolInstance, ValuesValidationDoesNotTakeAreRefusedWithCode55)
{
    auto symbol = rectMaster("Tree")->symbolWithLocation({});
    pf::Error error;
    QVariant number(42);
    // An integer offered for the style key is refused. The error carries code 55, which the test
    // checks.
    EXPECT_FALSE(symbol->validateValue(&number, "style", &error));
    EXPECT_EQ(error.domain(), kCartavelErrorDomain);
    EXPECT_EQ(error.code(), 55);
    QVariant text(QStringLiteral("big"));
    // Text offered for a numeric key is refused with the same code.
    EXPECT_FALSE(symbol->validateValue(&text, "scaleFactor", &error));
    EXPECT_EQ(error.code(), 55);
    QVariant scale(2.0);
    EXPECT_TRUE(symbol->validateValue(&scale, "scaleFactor", &error));
    QVariant style = pf::toVariant(std::static_pointer_cast<pf::Object>(std::make_shared<PWStyle>()));
    // A style wrapped as a pf::Object variant passes, which shows that validation checks the
    // value's type and not just that it is present.
    EXPECT_TRUE(symbol->validateValue(&style, "style", &error));
    // A group master takes no style at all.
    auto group = PWShapeGroup::groupWithObjects({PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5)),
                                                 PWDrawableShape::drawableShapeWithRect(QRectF(10, 0, 5, 5))});
    auto grouped = PWXSymbolMaster::symbolMasterWithObject(group, "Pair")->symbolWithLocation({});
    EXPECT_FALSE(grouped->validateValue(&style, "style", &error));
    EXPECT_EQ(error.code(), 55);
}

TEST_F(SymbolInstance, AStyleDropThatValidationRefusesChangesNothing)
{
    SymbolDrawing d;
    auto group = PWShapeGroup::groupWithObjects({PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5)),
                                                 PWDrawableShape::drawableShapeWithRect(QRectF(10, 0, 5, 5))});
    // The master's drawable is a group, which validation refuses a style for.
    auto symbol = d.place(PWXSymbolMaster::symbolMasterWithObject(group, "Pair"), QPointF(50, 50));
    auto pasteboard = pf::Pasteboard::withName("symbol-style-drop");
    pasteboard->clearContents();
    PWStylePasteboard::copyToPasteboard(std::make_shared<PWStyle>(), *pasteboard);
    // The drop answers false when validation refuses the style, so the caller sees the failure.
    EXPECT_FALSE(symbol->performDragOperation(*pasteboard, QPointF(50, 50)));
    QCoreApplication::processEvents();
    // No undo step means nothing was changed and then reverted.
    EXPECT_FALSE(d.undo().canUndo());
}

TEST_F(SymbolInstance, AColourDropRecoloursOnlyThatInstance)
{
    SymbolDrawing d;
    auto master = rectMaster("Tree");
    auto dropped = d.place(master, QPointF(50, 50));
    // A second instance of the same master is placed to show that the recolour does not spread.
    auto other = d.place(master, QPointF(150, 50));
    // colourPasteboard declares only the colour type, so the drop is handled as a colour drop.
    EXPECT_TRUE(dropped->performDragOperation(*colourPasteboard(Qt::red), QPointF(50, 50)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dropped->usesLocalStyle());
    EXPECT_EQ(fillOf(dropped->style()), QColor(Qt::red));
    EXPECT_EQ(fillOf(master->style()), QColor(Qt::green));
    EXPECT_EQ(fillOf(other->style()), QColor(Qt::green));
    // One step takes it all back.
    d.undo().undo();
    EXPECT_FALSE(dropped->usesLocalStyle());
    EXPECT_EQ(fillOf(dropped->style()), QColor(Qt::green));
}

TEST_F(SymbolInstance, AStyleDropGivesTheInstanceALocalStyleAsOneStep)
{
    SymbolDrawing d;
    auto master = rectMaster("Tree");
    auto symbol = d.place(master, QPointF(50, 50));
    auto dropped = std::make_shared<PWStyle>();
    dropped->setFillColour(pf::Color(QColor(Qt::yellow)));
    auto pasteboard = pf::Pasteboard::withName("symbol-style-drop");
    pasteboard->clearContents();
    PWStylePasteboard::copyToPasteboard(dropped, *pasteboard);
    EXPECT_TRUE(symbol->performDragOperation(*pasteboard, QPointF(50, 50)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(symbol->usesLocalStyle());
    EXPECT_EQ(fillOf(symbol->style()), QColor(Qt::yellow));
    EXPECT_EQ(fillOf(master->style()), QColor(Qt::green));
    // The local style and the pasted fill are recorded under one action name, so one undo below
    // removes both.
    EXPECT_EQ(d.undo().undoActionName(), "Apply Style");
    d.undo().undo();
    EXPECT_FALSE(symbol->usesLocalStyle());
}

TEST_F(SymbolInstance, ALockedInstanceRefusesDropsAndEdits)
{
    auto master = rectMaster("Tree");
    auto other = rectMaster("Bush");
    auto symbol = master->symbolWithLocation(QPointF(5, 5));
    symbol->setLocked(true);
    // A locked instance refuses a colour drop without changing anything.
    EXPECT_FALSE(symbol->performDragOperation(*colourPasteboard(Qt::red), QPointF(5, 5)));
    auto pasteboard = pf::Pasteboard::withName("symbol-master-drop");
    pasteboard->clearContents();
    // Copying a master puts it on the pasteboard, so dropping it onto an instance would change
    // that instance's master.
    other->copyToPasteboard(pasteboard.get());
    EXPECT_FALSE(symbol->performDragOperation(*pasteboard, QPointF(5, 5)));
    // These setters are ignored while locked. The checks below see the values from creation: the
    // first master, scale 1.0 and (5, 5).
    symbol->setMaster(other);
    symbol->setScaleFactor(3.0);
    symbol->setLocation(QPointF(9, 9));
    EXPECT_EQ(symbol->master(), master);
    EXPECT_DOUBLE_EQ(symbol->scaleFactor(), 1.0);
    EXPECT_EQ(symbol->location(), QPointF(5, 5));
    symbol->setLocked(false);
    EXPECT_TRUE(symbol->performDragOperation(*pasteboard, QPointF(5, 5)));
    // Once unlocked, the same drop succeeds and the instance takes whatever master the pasteboard
    // yields.
    EXPECT_EQ(symbol->master(), PWXSymbolMaster::symbolMasterWithPasteboard(pasteboard.get()));
}

TEST_F(SymbolInstance, DetachingMakesAPlainDrawableAtTheDrawnAngleAsOneStep)
{
    SymbolDrawing d;
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(-10, -5, 20, 10));
    // The master's drawable has its own angle, which the instance angle is added to when
    // detaching.
    shape->setAngle(0.25);
    auto master = PWXSymbolMaster::symbolMasterWithObject(shape, "Tree");
    auto symbol = d.place(master, QPointF(40, 60));
    symbol->setAngle(0.5);
    symbol->setScaleFactor(2.0);
    // Metadata is set so the test can check that it carries over to the plain drawable.
    symbol->setMetadata({{"id", 7}});
    d.settle();
    pf::Ref<PWDrawableObject> plain = symbol->detachSymbol();
    QCoreApplication::processEvents();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(dynamic_cast<PWXSymbol*>(plain.get()));
    // 0.25 from the drawable plus 0.5 from the instance gives 0.75.
    EXPECT_DOUBLE_EQ(plain->angle(), 0.75);
    EXPECT_EQ(plain->location(), QPointF(40, 60));
    // The 20 by 10 drawable at scale 2 becomes 40 by 20, baked into the plain object.
    EXPECT_EQ(plain->size(), QSizeF(40, 20));
    EXPECT_EQ(plain->metadataIntegerForKey("id"), 7);
    // The plain drawable takes the symbol's place in the layer, so the layer holds only it.
    EXPECT_EQ(d.layer->objectList(), QList<pf::Ref<PWDrawableObject>>{plain});
    EXPECT_EQ(d.undo().undoActionName(), "Detach Symbol");
    d.undo().undo();
    // One undo restores the original symbol object in the layer.
    EXPECT_EQ(d.layer->objectList(), QList<pf::Ref<PWDrawableObject>>{symbol});
}

TEST_F(SymbolInstance, DetachingAnAbsoluteAngleKeepsWhatWasDrawn)
{
    SymbolDrawing d;
    auto symbol = d.place(rectMaster("Tree"), QPointF(40, 60));
    symbol->setAngle(0.5);
    symbol->setObjectAngleIsAbsolute(true);
    pf::Ref<PWDrawableObject> plain = symbol->detachSymbol();
    ASSERT_TRUE(plain);
    // The drawable in rectMaster carries no angle of its own here. With an absolute angle, the
    // instance's 0.5 is not added to it, so the result is 0.
    EXPECT_DOUBLE_EQ(plain->angle(), 0.0);
}

TEST_F(SymbolInstance, UngroupingScalesByTheGroupsRatioUnlessItIsDegenerate)
{
    auto symbol = rectMaster("Tree")->symbolWithLocation(QPointF(10, 10));
    auto group = PWShapeGroup::groupWithObjects({std::static_pointer_cast<PWDrawableObject>(symbol->copy()),
                                                 PWDrawableShape::drawableShapeWithRect(QRectF(30, 30, 10, 10))});
    // The group is doubled in size, so its ratio to the original is 2.
    group->setSize(group->size() * 2.0);
    // The instance is scaled by the group's ratio, taking it from 1 to 2.
    symbol->group(group.get(), QTransform());
    EXPECT_NEAR(symbol->scaleFactor(), 2.0, 1e-9);
    auto empty = std::make_shared<PWShapeGroup>();
    // An empty group has no size to take a ratio from; the factor stays finite and keeps its value
    // of 2.
    symbol->group(empty.get(), QTransform());
    EXPECT_TRUE(std::isfinite(symbol->scaleFactor()));
    EXPECT_NEAR(symbol->scaleFactor(), 2.0, 1e-9);
}

TEST_F(SymbolInstance, ACopySharesTheMasterAndJoinsItsClients)
{
    auto master = rectMaster("Tree");
    auto symbol = master->symbolWithLocation(QPointF(3, 4));
    symbol->setScaleFactor(1.5);
    auto copy = std::static_pointer_cast<PWXSymbol>(symbol->copy());
    EXPECT_EQ(copy->master(), master);
    EXPECT_EQ(copy->location(), QPointF(3, 4));
    EXPECT_DOUBLE_EQ(copy->scaleFactor(), 1.5);
    // The copy joins the master's clients, so the master now counts the original and the copy.
    EXPECT_EQ(master->symbols().size(), 2);
    // A copy is not placed in any sequence.
    EXPECT_FALSE(copy->sequence());
}

TEST_F(SymbolInstance, WithoutASequenceProviderTheSequenceStaysEmpty)
{
    SymbolDrawing d;
    auto symbol = d.place(rectMaster("Tree"), QPointF(5, 5));
    EXPECT_FALSE(symbol->sequence());
    // With no provider, the position reads as pf::kNotFound, not 0.
    EXPECT_EQ(symbol->positionInSequence(), pf::kNotFound);
    EXPECT_FALSE(symbol->makeSequencable());
    symbol->setPositionInSequence(3);
    // Setting a position is ignored with no sequence, so it still reads as not found.
    EXPECT_EQ(symbol->positionInSequence(), pf::kNotFound);
}

TEST_F(SymbolInstance, OutputPropertiesAreBuiltFromTheClassTable)
{
    const QVariantMap names = PWXSymbol::displayNamesForOutputProperties();
    EXPECT_EQ(names.value("scaleFactor").toString(), "Scale Factor");
    EXPECT_EQ(names.value("labelAttributes").toString(), "Label Style");
    // The style key accepts five types.
    EXPECT_EQ(PWXSymbol::acceptableTypesForOutputProperties().value("style").toList().size(), 5);
}
