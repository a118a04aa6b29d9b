/*
 * Tests for text shapes and text paths: which layout modes they accept, observing, undo and
 * locking, archiving, boxes that grow with their text, drawing, the layout cache and its shared
 * byte budget, hit testing, handles for text past its box, adornments, the overflow mark and the
 * editing hooks. Many tests give the shape a shapestest::Container, run changes inside
 * container->step and check them through container->undo. Drawing is checked by rendering with
 * shapestest::render and counting pixels with opaquePixels or redPixels, and inkedPoint picks a
 * point on a glyph. Class-wide switches and the PWTextLayoutCache counters are shared by every
 * shape, so tests set the switches back and compare counter differences, not absolute counts.
 */
#include "frameworks/penwork/drawables/PWTextLayoutCache.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "tests/frameworks/penwork/drawables/ShapesTestSupport.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using shapestest::Container;

TEST(TextShape, TextPathTakesOnlyTheLayoutModesThatFollowAPath)
{
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(0, 0));
    line->lineTo(QPointF(100, 0));
    auto textPath = PWTextPath::textPathWithPath(*line, "abc");
    auto textShape = PWTextShape::textShapeWithRect(QRectF(0, 0, 50, 20), "abc");
    // Order matters: a refused mode leaves the one set before it. Mode 0 expects the path's
    // starting mode, 1 and 2 are taken, and 3 then leaves 2 in place.
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(PWTextPath::acceptsLayoutMode(mode), mode == 1 || mode == 2);
        // The same class method reached by its selector name through performClassMethod must give
        // the same answer as the direct static call.
        EXPECT_EQ(PWTextPath::staticClass().performClassMethod("acceptsLayoutMode:", {mode}).toBool(),
                  mode == 1 || mode == 2);
        // Read again on each pass, because a refused mode keeps whatever the previous pass left.
        const int before = textPath->layoutMode();
        textPath->setValueForKey(mode, "layoutMode");
        EXPECT_EQ(textPath->layoutMode(), (mode == 1 || mode == 2) ? mode : before);
        // A text shape takes every one of the four modes. Only the path filters them.
        textShape->setValueForKey(mode, "layoutMode");
        EXPECT_EQ(textShape->layoutMode(), mode);
    }
}

TEST(TextShape, TextPropertiesAreObservableUndoableAndLocked)
{
    auto container = std::make_shared<Container>();
    auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 80, 30), "Hello");
    // The container supplies the undo manager that step and undo below act on.
    shape->setContainer(container.get());
    shapestest::Observer observer;
    shape->addObserver(&observer, "text");
    shape->addObserver(&observer, "clipsToPath");

    container->step([&] {
        shape->setValueForKey(QStringLiteral("World"), "text");
        shape->setValueForKey(true, "clipsToPath");
    });
    // Both setters notify, in the order they ran, even though they share one step.
    EXPECT_EQ(observer.keys, (QStringList{"text", "clipsToPath"}));
    // The shape's current text is the last of its searchable strings.
    EXPECT_EQ(shape->searchableStrings().last(), "World");
    // One undo reverts both changes, so the two setters made inside one step are undone as a unit.
    container->undo->undo();
    EXPECT_EQ(shape->text(), "Hello");
    EXPECT_FALSE(shape->clipsToPath());

    // Locking is itself done as a step. Once locked, setText is ignored and the text stays
    // "Hello".
    container->step([&] { shape->setLocked(true); });
    shape->setText("Refused");
    EXPECT_EQ(shape->text(), "Hello");
    // Locals are destroyed in reverse order, so the observer goes before the shape. It is taken
    // off while the shape is still alive.
    shape->removeObserver(&observer);
}

TEST(TextShape, AdornmentIsAbsentAndGraphicStylesCanBeForbidden)
{
    auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 80, 30), "x");
    auto fill = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color());
    shape->setStyle(fill);
    // A style holding only a fill has no text adornment. Through key-value access that reads as an
    // invalid QVariant, not as a null value.
    EXPECT_EQ(shape->textAdornment(), nullptr);
    EXPECT_FALSE(shape->valueForKey("textAdornment").isValid());

    // A class-wide switch that affects every text shape. It is set back at the end of the test so
    // later tests can use graphic styles again.
    PWTextShape::staticClass().performClassMethod("setAllowsGraphicStyle:", {false});
    auto other = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::blue)), pf::Color());
    // While graphic styles are forbidden, a style that draws a fill is ignored and the first style
    // stays. validateValue rejects it and fills in the error.
    shape->setStyle(other);
    EXPECT_EQ(shape->style(), fill);
    QVariant value = pf::toVariant(other);
    pf::Error error;
    EXPECT_FALSE(shape->validateValue(&value, "style", &error));
    EXPECT_FALSE(error.isNull());
    // An empty PWStyle draws nothing of its own, so it passes the switch and replaces the red
    // fill.
    shape->setStyle(std::make_shared<PWStyle>()); // draws no graphics: allowed
    EXPECT_NE(shape->style(), fill);
    PWTextShape::setAllowsGraphicStyle(true);
}

TEST(TextShape, ArchivesKeepTextAndAttributes)
{
    auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 80, 30), "Label");
    QFont font("Sans");
    font.setPointSizeF(17);
    // The font, the colour and a plain double survive the round trip. A QSizeF value is dropped on
    // writing or reading, and the shape is still read back.
    shape->setTextAttributes({{kPWTextFontAttribute, font},
                              {kPWTextColourAttribute, QColor(10, 20, 30)},
                              {"tracking", 1.5},
                              {"unarchivable", QVariant::fromValue(QSizeF(1, 2))}});
    shape->setClipsToPath(true);
    pf::Error error;
    // Binary property-list format. If archiving fails the data is empty and the error's
    // description is shown.
    const QByteArray data = pf::KeyedArchiver::archivedData(shape, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWTextShape>(data, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->text(), "Label");
    EXPECT_TRUE(read->clipsToPath());
    const QVariantMap attributes = read->textAttributes();
    EXPECT_EQ(attributes.value(kPWTextFontAttribute).value<QFont>().pointSizeF(), 17);
    EXPECT_EQ(attributes.value(kPWTextColourAttribute).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(attributes.value("tracking").toDouble(), 1.5);
    EXPECT_FALSE(attributes.contains("unarchivable"));
}

// A text that grows with its text fits its box to the lines, holding the edge its alignment
// holds to; the box it is read back with is the one it was written with.
TEST(TextShape, TextThatGrowsFitsItsBoxAndKeepsItWhenRead)
{
    // One case for each horizontal alignment, with the fraction of the top edge that the alignment
    // must keep in place as the box grows.
    struct Case {
        const char* label;
        int alignment;
        double heldX; // of the box's top edge, 0 left .. 1 right
    };
    const Case cases[] = {{"left", PWTextFormat::AlignLeft, 0.0},
                          {"centre", PWTextFormat::AlignCentre, 0.5},
                          {"right", PWTextFormat::AlignRight, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto adornment = std::make_shared<PWTextAdornment>(QString());
        adornment->setAlignment(c.alignment);
        adornment->setFontSize(40);
        auto style = std::make_shared<PWStyle>();
        style->addRenderer(adornment);
        // The box starts at (100,100), 200 by 40, with no text, and uses the 40 point adornment
        // for its font.
        auto shape = PWTextShape::textShapeWithRect(QRectF(100, 100, 200, 40), QString(), style);
        shape->setGrowsWithText(true);
        // Nothing typed yet: the box stays as made.
        EXPECT_EQ(shape->size(), QSizeF(200, 40));
        // The newline forces two lines, and the first is wider than 200 at 40 points, so the box
        // must widen.
        shape->setText(QStringLiteral("A long line of words\nand a second"));
        PWTextLayout laidOut = pwtext::layoutForObject(shape->text(), shape->textFormat(), *shape);
        EXPECT_EQ(laidOut.lineCount(), 2);
        EXPECT_GT(shape->size().width(), 200.0);
        EXPECT_GE(shape->size().width(), laidOut.textWidth());
        EXPECT_GE(shape->size().height(), laidOut.textHeight());
        // Maps the point at heldX of the fitted box's top edge into drawing coordinates. It must
        // land on the same fraction of the original box: left stays at x 100, centre at 100 + 0.5
        // × 200 = 200 (the box grows equally on both sides), right at 300. y stays 100.
        const QPointF held = pwtext::boxTransform(*shape).map(QPointF(c.heldX * shape->size().width(), 0));
        EXPECT_NEAR(held.x(), 100 + c.heldX * 200, 1e-6);
        EXPECT_NEAR(held.y(), 100, 1e-6);
        // A smaller font shrinks the box with the text.
        const QSizeF large = shape->size();
        // Changing the renderer's font size after the fact refits the shape, so the box follows
        // changes made to the adornment and not only to the text.
        adornment->setFontSize(20);
        EXPECT_LT(shape->size().width(), large.width());
        EXPECT_LT(shape->size().height(), large.height());
    }

    // Written and read back: the box is as stored, and the text still grows.
    auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 200, 40), QString());
    shape->setGrowsWithText(true);
    shape->setText(QStringLiteral("Heading"));
    const QSizeF fitted = shape->size();
    pf::Error error;
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWTextShape>(
        pf::KeyedArchiver::archivedData(shape, pf::PropertyListFormat::Binary, &error), &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    // The box read back equals the fitted one, and the shape still grows with its text after
    // reading.
    EXPECT_EQ(read->size(), fitted);
    EXPECT_TRUE(read->growsWithText());
    // A box that does not grow is written as before and read as stored, whatever its text.
    auto fixed = PWTextShape::textShapeWithRect(QRectF(0, 0, 30, 10), QStringLiteral("Far too long for this box"));
    auto readFixed = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWTextShape>(
        pf::KeyedArchiver::archivedData(fixed, pf::PropertyListFormat::Binary, &error), &error);
    ASSERT_TRUE(readFixed);
    EXPECT_FALSE(readFixed->growsWithText());
    EXPECT_EQ(readFixed->size(), QSizeF(30, 10));

    // A box resized by its handles keeps its new width when the text changes.
    const QPointF right = read->knobPoint(PWDrawableShape::kRightHandle);
    read->mouseDownAtPoint(right, PWDrawableShape::kRightHandle, false);
    read->mouseDraggedAtPoint(right + QPointF(150, 0), PWDrawableShape::kRightHandle, false);
    read->mouseUpAtPoint(right + QPointF(150, 0), PWDrawableShape::kRightHandle, false);
    const QSizeF dragged = read->size();
    EXPECT_NEAR(dragged.width(), fitted.width() + 150, 1e-6);
    read->setText(QStringLiteral("Heading and more"));
    EXPECT_EQ(read->size(), dragged);
    EXPECT_FALSE(read->growsWithText());
}

TEST(TextShape, TextIsDrawnInItsBoxAndAlongItsPath)
{
    auto shape = PWTextShape::textShapeWithRect(QRectF(10, 10, 60, 30), "Wrapped words in a box");
    // 60 wide wraps the words inside the box. Nothing may be drawn from x 72, two pixels past the
    // box's right edge at 70, to the canvas edge.
    auto image = shapestest::render(*shape, QSize(100, 60));
    EXPECT_GT(shapestest::opaquePixels(image, QRect(10, 10, 60, 30)), 20);
    EXPECT_EQ(shapestest::opaquePixels(image, QRect(72, 0, 28, 60)), 0);

    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(10, 50));
    line->lineTo(QPointF(190, 50));
    auto textPath = PWTextPath::textPathWithPath(*line, "Along the line");
    // Even with no style, the path still draws its text. Glyphs sit on the line at y 50 and rise
    // into the 30–50 strip, and the top 25 rows stay empty.
    textPath->setStyle(nullptr);
    image = shapestest::render(*textPath, QSize(200, 100));
    EXPECT_GT(shapestest::opaquePixels(image, QRect(10, 30, 180, 21)), 20);
    EXPECT_EQ(shapestest::opaquePixels(image, QRect(0, 0, 200, 25)), 0);
}

// Measuring and drawing lay the text out once; each change that moves a glyph lays it out
// again, and the shape then draws as a shape made afresh with that change.
TEST(TextShape, PlainLayoutIsMadeOnceAndAgainAfterEachChangeTable)
{
    auto container = std::make_shared<Container>();
    auto shape = PWTextShape::textShapeWithRect(QRectF(10, 10, 120, 30), "Kept layout");
    shape->setContainer(container.get());
    const QSize canvas(200, 120);
    // Three uses of the layout (bounds, overflow test, drawing) that must share one layout between
    // them.
    auto measuredAndDrawn = [&] {
        shape->bounds();
        shape->textOverflows();
        return shapestest::render(*shape, canvas);
    };
    // layoutsMade counts layouts made by every shape, so only its difference across a call is
    // compared.
    qint64 made = PWTextLayoutCache::layoutsMade();
    measuredAndDrawn();
    EXPECT_EQ(PWTextLayoutCache::layoutsMade() - made, 1);

    QFont big = PWTextFormat::defaultFont();
    big.setPointSizeF(20.0);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"text", [&] { shape->setText("Kept layout, longer"); }},
        {"font size",
         [&] {
             shape->setTextAttributes({{kPWTextFontSizeAttribute, 18.0}});
         }},
        {"colour",
         [&] {
             // The previous case's size of 18 is kept alongside the red colour, so colour is the
             // only thing this case changes.
             shape->setTextAttributes({{kPWTextFontSizeAttribute, 18.0}, {kPWTextColourAttribute, QColor(Qt::red)}});
         }},
        {"box size", [&] { shape->setSize(QSizeF(60, 60)); }},
        {"place", [&] { shape->moveBy(17, 9); }},
        {"runs",
         [&] {
             shape->setTextRuns({PWTextRun{0, 4, big, QColor(Qt::blue)}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rendered before the counter is read, so the layout used by this drawing is not counted
        // against the change.
        const QImage before = shapestest::render(*shape, canvas);
        made = PWTextLayoutCache::layoutsMade();
        container->step(c.change);
        const QImage after = measuredAndDrawn();
        EXPECT_EQ(PWTextLayoutCache::layoutsMade() - made, 1);
        EXPECT_NE(after, before);
        // A copy lays its text out afresh. Matching its image shows the shape redrew from a new
        // layout and not from one left over from before the change.
        auto fresh = std::dynamic_pointer_cast<PWTextShape>(shape->copy());
        EXPECT_EQ(after, shapestest::render(*fresh, canvas));
    }
}

// The layouts all shapes keep share one budget: past it a shape lays its text out at each
// asking, and a shape that goes gives back what it kept.
TEST(TextShape, KeptLayoutsStayWithinTheirBudget)
{
    const qint64 before = PWTextLayoutCache::keptBytes();
    // 2000 wide glyphs in a 30000 wide box make each shape's kept layout large, so the budget is
    // reached well before the 400-shape limit.
    const QString line(2000, u'W');
    QList<pf::Ref<PWTextShape>> shapes;
    qint64 last = before;
    bool full = false;
    for (int i = 0; i < 400 && !full; ++i) {
        auto shape = PWTextShape::textShapeWithRect(QRectF(0, 20 * i, 30000, 20), line);
        shape->bounds();
        shapes.append(shape);
        // Kept bytes that stop growing mean the newest shape kept nothing. That is taken as the
        // budget being full.
        full = PWTextLayoutCache::keptBytes() == last;
        last = PWTextLayoutCache::keptBytes();
    }
    ASSERT_TRUE(full) << "the budget was never reached";
    EXPECT_LE(PWTextLayoutCache::keptBytes(), PWTextLayoutCache::kMaxKeptBytes);
    // Full means within the maximum and above nine tenths of it.
    EXPECT_GT(PWTextLayoutCache::keptBytes(), PWTextLayoutCache::kMaxKeptBytes * 9 / 10);
    // The last shape kept nothing: each asking lays it out again.
    const qint64 made = PWTextLayoutCache::layoutsMade();
    // Two askings and two layouts: a shape that kept nothing lays its text out each time it is
    // asked.
    EXPECT_FALSE(shapes.last()->textOverflows());
    EXPECT_FALSE(shapes.last()->textOverflows());
    EXPECT_EQ(PWTextLayoutCache::layoutsMade() - made, 2);
    // Dropping the last references gives back everything these shapes kept. Kept bytes return to
    // the value read at the start, whatever other shapes still hold.
    shapes.clear();
    EXPECT_EQ(PWTextLayoutCache::keptBytes(), before);
}

// The centre of the most strongly inked pixel: a point on a glyph.
QPointF inkedPoint(const QImage& image)
{
    // The scan runs row by row, left to right. The strict comparison keeps the first pixel of the
    // highest alpha. On a fully transparent image best stays (-1,-1) and the result is
    // (-0.5,-0.5), which callers catch by checking x ≥ 0.
    QPoint best(-1, -1);
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                alpha = qAlpha(image.pixel(x, y));
                best = QPoint(x, y);
            }
    return QPointF(best) + QPointF(0.5, 0.5);
}

TEST(TextShape, ClickingAGlyphHitsTheTextAndEmptySpaceDoesNot)
{
    // A style that draws nothing of its own, as text read from other programs often has.
    auto shape = PWTextShape::textShapeWithRect(QRectF(10, 10, 160, 40), "Hi", std::make_shared<PWStyle>());
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(10, 50));
    line->lineTo(QPointF(190, 50));
    auto textPath = PWTextPath::textPathWithPath(*line, "Hi", std::make_shared<PWStyle>());
    // The same checks run for the box shape and for the path, each with a style that draws
    // nothing.
    for (PWDrawableObject* object :
         {static_cast<PWDrawableObject*>(shape.get()), static_cast<PWDrawableObject*>(textPath.get())}) {
        SCOPED_TRACE(object->className().toStdString());
        const QImage image = shapestest::render(*object, QSize(200, 100));
        const QPointF glyph = inkedPoint(image);
        ASSERT_GE(glyph.x(), 0);
        // A point on an inked pixel hits the whole object.
        EXPECT_EQ(object->hitPart(glyph), PWDrawableObject::kEntireObjectPart);
        // Where nothing is drawn, nothing is hit.
        QPointF bare(-1, -1);
        const int row = int(glyph.y());
        // Steps along the glyph's row from x 12 to 186, two pixels at a time. It takes the first
        // point whose 9 by 9 square holds no ink but that still lies within the object's bounds
        // grown by 3. Such a point must not hit, so hits follow the drawn glyphs and not the box
        // or the bounds.
        for (int x = 12; x < 188 && bare.x() < 0; x += 2)
            if (shapestest::opaquePixels(image, QRect(x - 4, row - 4, 9, 9)) == 0
                && object->bounds().adjusted(-3, -3, 3, 3).contains(QPointF(x + 0.5, row + 0.5)))
                bare = QPointF(x + 0.5, row + 0.5);
        ASSERT_GE(bare.x(), 0);
        EXPECT_EQ(object->hitPart(bare), PWDrawableObject::kNoPart) << bare.x();
    }
}

// Text that does not wrap runs past its box: the bounds, the hit test and the handles reach
// all of it, and the handles still resize the box itself.
TEST(TextShape, UnwrappedTextPastItsBoxIsCoveredByBoundsHitsAndHandles)
{
    auto adornment = std::make_shared<PWTextAdornment>(QString());
    // Wrapping is off, so the text runs on in one line beyond the 60 wide box.
    adornment->setWrapsLines(false);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(adornment);
    auto shape = PWTextShape::textShapeWithRect(QRectF(10, 10, 60, 30), "A line that runs far past its box", style);
    const PWTextLayout laidOut = pwtext::layoutForObject(shape->text(), shape->textFormat(), *shape);
    const QRectF ink = laidOut.inkBounds();
    // The ink reaches past x 150, far beyond the box's right edge at 70, and the bounds must still
    // cover it.
    ASSERT_GT(ink.right(), 150);
    EXPECT_TRUE(shape->bounds().contains(ink));

    // A glyph near the far end of the text, well past the box, is hit.
    const QImage image = shapestest::render(*shape, QSize(300, 60));
    QImage farEnd(image.size(), image.format());
    farEnd.fill(Qt::transparent);
    // Only pixels from 20 left of the ink's right edge are copied. This confines inkedPoint to the
    // far end of the text.
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(ink.right()) - 20; x < image.width(); ++x)
            farEnd.setPixel(x, y, image.pixel(x, y));
    const QPointF glyph = inkedPoint(farEnd);
    ASSERT_GT(glyph.x(), 100);
    EXPECT_EQ(shape->hitPart(glyph), PWDrawableObject::kEntireObjectPart);

    // The handles frame the text as well as the box.
    const QPointF right = shape->knobPoint(PWDrawableShape::kRightHandle);
    const QPointF topLeft = shape->knobPoint(PWDrawableShape::kTopLeftHandle);
    // The right handle sits at the right of the glyphs, not of the box. The top-left handle stays
    // on the box corner at (10,10).
    EXPECT_NEAR(right.x(), laidOut.glyphs().boundingRect().right(), 1e-6);
    EXPECT_NEAR(topLeft.x(), 10, 1e-6);
    EXPECT_NEAR(topLeft.y(), 10, 1e-6);
    // Dragging the right handle sets the box's right edge where it is let go.
    shape->mouseDownAtPoint(right, PWDrawableShape::kRightHandle, false);
    shape->mouseDraggedAtPoint(QPointF(120, right.y()), PWDrawableShape::kRightHandle, false);
    shape->mouseUpAtPoint(QPointF(120, right.y()), PWDrawableShape::kRightHandle, false);
    EXPECT_NEAR(shape->size().width(), 110, 1e-6);
    EXPECT_NEAR(pwtext::boxTransform(*shape).map(QPointF(0, 0)).x(), 10, 1e-6);

    // Wrapped in its box, nothing runs past it: the handles sit on the box.
    adornment->setWrapsLines(true);
    adornment->setFontSize(6);
    EXPECT_NEAR(shape->knobPoint(PWDrawableShape::kRightHandle).x(), 120, 1e-6);
}

// A text shape with a style that holds `adornment` over a white fill.
pf::Ref<PWTextShape> adornedShape(const QRectF& rect, const QString& text, pf::Ref<PWTextAdornment> adornment)
{
    // The fill is added before the adornment, so the style holds both renderers in that order.
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(PWFill::fillWithColour(pf::Color::white()));
    style->addRenderer(adornment);
    return PWTextShape::textShapeWithRect(rect, text, style);
}

// QRect's right() and bottom() are inclusive, so every pixel of the area is counted. A pixel
// counts as red when its red is above 200 and its green and blue are below 80.
int redPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    return count;
}

TEST(TextShape, AdornmentDrawsTheShapesTextWrappedAndClipped)
{
    auto adornment = std::make_shared<PWTextAdornment>("label never shown");
    adornment->setFontSize(14);
    adornment->setColour(pf::Color::red());
    auto shape = adornedShape(QRectF(10, 10, 60, 30), "Words that wrap onto more lines than fit", adornment);
    EXPECT_EQ(shape->textAdornment(), adornment);
    // 14 point text in a 60 by 30 box needs more lines than fit.
    EXPECT_TRUE(shape->textOverflows());
    // Overflowing text shows below the box and counts in the bounds ...
    QImage image = shapestest::render(*shape, QSize(100, 120));
    EXPECT_GT(redPixels(image, QRect(10, 10, 60, 30)), 20);
    // Red ink shows both inside the box and below it, from y 45 down, and the bounds reach past y
    // 60.
    EXPECT_GT(redPixels(image, QRect(10, 45, 60, 60)), 20);
    EXPECT_GT(shape->bounds().bottom(), 60);
    // ... until the shape clips to its outline.
    shape->setClipsToPath(true);
    // Once clipped, the bounds end at the box's bottom (40, with 1 of slack), and no red is drawn
    // from y 42 down.
    EXPECT_LE(shape->bounds().bottom(), 41);
    image = shapestest::render(*shape, QSize(100, 120));
    EXPECT_EQ(redPixels(image, QRect(0, 42, 100, 78)), 0);

    // Key paths through the adornment reach its settings.
    shape->setValueForKeyPath(24.0, "textAdornment.fontSize");
    EXPECT_EQ(adornment->fontSize(), 24);
    EXPECT_EQ(shape->valueForKeyPath("textAdornment.fontSize").toDouble(), 24);
}

TEST(TextShape, OverflowIndicatorMarksTextThatDoesNotFit)
{
    auto adornment = std::make_shared<PWTextAdornment>();
    adornment->setFontSize(12);
    auto shape = adornedShape(QRectF(10, 10, 80, 30), "Short", adornment);
    shape->setClipsToPath(true);
    // The last 8 by 8 pixels inside the 80 by 30 box at (10,10), at its bottom-right corner (the
    // box ends at 90, 40). The adornment is not set to red here, so any red in this corner comes
    // from the overflow mark.
    const QRect corner(82, 32, 8, 8);
    auto redInCorner = [&] { return redPixels(shapestest::render(*shape, QSize(100, 60)), corner); };
    EXPECT_FALSE(shape->textOverflows());
    EXPECT_EQ(redInCorner(), 0);

    shape->setText("Far too much text for so small a box, wrapped many times over");
    EXPECT_TRUE(shape->textOverflows());
    EXPECT_GT(redInCorner(), 4);
    // A class-wide switch that hides the mark. It is set back right away so other tests still see
    // it.
    PWTextShape::setShowsTextOverflowIndicator(false);
    EXPECT_EQ(redInCorner(), 0);
    PWTextShape::setShowsTextOverflowIndicator(true);

    // The plain drawing, without an adornment, marks it too.
    shape->setStyle(PWStyle::styleWithFillColour(pf::Color::white(), pf::Color()));
    EXPECT_EQ(shape->textAdornment(), nullptr);
    EXPECT_TRUE(shape->textOverflows());
    EXPECT_GT(redInCorner(), 4);
}

TEST(TextShape, TextPathLaysAnAdornmentsTextOnThePath)
{
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(10, 50));
    line->lineTo(QPointF(190, 50));
    auto adornment = std::make_shared<PWTextAdornment>();
    adornment->setColour(pf::Color::red());
    adornment->setFontSize(16);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(adornment);
    auto textPath = PWTextPath::textPathWithPath(*line, "On the line", style);
    // A box layout still follows the path.
    ASSERT_EQ(adornment->layoutMode(), PWTextFormat::LayoutInBox);
    QImage image = shapestest::render(*textPath, QSize(200, 100));
    EXPECT_GT(redPixels(image, QRect(10, 30, 100, 21)), 20);
    EXPECT_EQ(redPixels(image, QRect(0, 52, 200, 48)), 0);
    EXPECT_GE(textPath->bounds().top(), 25);

    // Centred on the path, the text leaves the first 40 pixels empty and falls in the middle
    // stretch from x 60 to 140.
    adornment->setLayoutMode(PWTextFormat::LayoutCentredOnPath);
    image = shapestest::render(*textPath, QSize(200, 100));
    EXPECT_EQ(redPixels(image, QRect(0, 0, 40, 100)), 0);
    EXPECT_GT(redPixels(image, QRect(60, 30, 80, 21)), 20);
}

TEST(TextShape, EditingHooksSetUpTheDocumentAndCommitWithUndo)
{
    auto container = std::make_shared<Container>();
    auto adornment = std::make_shared<PWTextAdornment>();
    adornment->setFontSize(20);
    adornment->setColour(pf::Color::red());
    adornment->setAlignment(PWTextFormat::AlignCentre);
    auto shape = adornedShape(QRectF(100, 50, 120, 40), "Before", adornment);
    shape->setAngle(M_PI / 2);
    shape->setContainer(container.get());

    // The frame is in the shape's own coordinates: 120 by 40 from the origin, whatever its angle.
    EXPECT_EQ(shape->editingFrame(), QRectF(0, 0, 120, 40));
    // The frame's centre is the shape's location, wherever it is turned.
    const QPointF centre = shape->editingTransform().map(QPointF(60, 20));
    // The frame's centre (60,20) maps to the box's centre (100 + 60, 50 + 20) = (160,70), even
    // with the shape turned a quarter turn.
    EXPECT_NEAR(centre.x(), 160, 1e-6);
    EXPECT_NEAR(centre.y(), 70, 1e-6);
    const auto document = shape->editingDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->toPlainText(), "Before");
    // The document takes its width from the box and its font size, centred alignment and red text
    // from the adornment.
    EXPECT_EQ(document->textWidth(), 120);
    EXPECT_EQ(document->defaultFont().pointSizeF(), 20);
    EXPECT_EQ(document->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document->begin().begin().fragment().charFormat().foreground().color(), QColor(Qt::red));

    // Committing changed text is one undoable step named "Typing", and undo restores the old text.
    shape->commitEditedText("After");
    EXPECT_EQ(shape->text(), "After");
    EXPECT_EQ(container->undo->undoActionName(), "Typing");
    container->undo->undo();
    EXPECT_EQ(shape->text(), "Before");
    // Committing the text already held registers no action. After the undo above, nothing is left
    // to undo.
    shape->commitEditedText("Before");
    EXPECT_FALSE(container->undo->canUndo());

    // A text path edits on one line.
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(0, 0));
    line->lineTo(QPointF(100, 0));
    auto textPath = PWTextPath::textPathWithPath(*line, "Path text");
    textPath->setContainer(container.get());
    // A path edits on one line without wrapping. Its frame covers the strip just above the line,
    // from y −20 to 0.
    EXPECT_EQ(textPath->editingDocument()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    EXPECT_TRUE(textPath->editingFrame().intersects(QRectF(0, -20, 100, 20)));
    textPath->commitEditedText("New");
    EXPECT_EQ(container->undo->undoActionName(), "Typing");
    container->undo->undo();
    EXPECT_EQ(textPath->text(), "Path text");
}

} // namespace
