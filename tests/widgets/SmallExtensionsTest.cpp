/*
 * Covers small helpers around styles, strings, views, windows, a value transformer, a round-corner
 * button cell and mouse tracking, each in its own test with little shared state. The drag tests
 * replace the real drag loop with an exec hook that records what the drag would carry and ends
 * without a drop, then read the shared drag pasteboard. The rect-tracking tests queue the
 * follow-up events on the application before calling trackMouseEvent with the press, and the
 * tracker reads them from that queue.
 */
#include "widgets/BezierPath+RoundRectangles.h"
#include "widgets/RVRectTrackingClient.h"
#include "widgets/RVRoundCornerButtonCell.h"
#include "widgets/RVValueMultiplierTransformer.h"
#include "widgets/String+CamelCase.h"
#include "widgets/String+CartavelExtensions.h"
#include "widgets/String+FontNames.h"
#include "widgets/View+CartavelExtensions.h"
#include "widgets/View+EventTrackingBlock.h"
#include "widgets/View+RectTrackingConvenience.h"
#include "widgets/View+StyleDragging.h"
#include "widgets/View+TagHiding.h"
#include "widgets/Window+CartavelExtensions.h"

#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QDrag>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

// A style as the drag sees it: an image and a way onto a pasteboard.
class DraggableStyle : public pf::Object {
    PF_CLASS(DraggableStyle)
public:
    pf::Ref<pf::Image> image() const { return m_image; }
    // An 8 by 6 picture, so the centred hot spot checked below is (4, 3).
    pf::Ref<pf::Image> m_image = pf::Image::fromQImage(QImage(8, 6, QImage::Format_ARGB32));
    int copies = 0;
};

// Registers the image property and a copyToPasteboard: method with the runtime. The method writes
// the string "style" and counts a copy only when its first argument is a Pasteboard, and it
// returns an empty value in every case.
PF_DEFINE_CLASS(DraggableStyle, pf::Object)
{
    b.property(QStringLiteral("image"), &DraggableStyle::image);
    b.method(QStringLiteral("copyToPasteboard:"),
             std::function<QVariant(DraggableStyle&, const QVariantList&)>(
                 [](DraggableStyle& self, const QVariantList& args) {
                     if (auto pasteboard = pf::objectCast<pf::Pasteboard>(args.value(0))) {
                         pasteboard->setString(QStringLiteral("style"), QStringLiteral("public.utf8-plain-text"));
                         ++self.copies;
                     }
                     return QVariant();
                 }));
}

namespace {

// Without a source given, the view is the drag's source.
class SourceView
    : public pf::View
    , public pf::DraggingSource {
public:
    using pf::View::View;
    unsigned draggingSourceOperationMask(pf::DraggingContext) override { return pf::DragOperationCopy; }
};

TEST(StyleDraggingTest, ObjectGoesOnTheDragPasteboardWithItsImageCentred)
{
    SourceView view(QRectF(0, 0, 50, 50));
    // A null object cannot be dragged: dragStyle throws rather than starting a session.
    EXPECT_THROW(dragStyle(view, nullptr, pf::Event()), pf::Exception);

    auto style = std::make_shared<DraggableStyle>();
    QPoint hotSpot;
    QSize pictureSize;
    // The hook stands in for the drag loop: it captures the hot spot and picture size, then
    // answers IgnoreAction so no drop happens.
    pf::DraggingSession::setExecHookForTesting([&](QDrag& drag, Qt::DropActions) {
        hotSpot = drag.hotSpot();
        pictureSize = drag.pixmap().size();
        return Qt::IgnoreAction;
    });
    dragStyleOrSymbol(view, style, pf::Event::mouseEvent(pf::LeftMouseDragged, QPointF(10, 10), 0, 0, 0, 0, 1, 1));
    // The hook captures locals by reference, so it is removed before they go out of scope.
    pf::DraggingSession::setExecHookForTesting({});
    EXPECT_EQ(style->copies, 1);
    EXPECT_EQ(pf::Pasteboard::drag()->stringForType(QStringLiteral("public.utf8-plain-text")), QStringLiteral("style"));
    // The style's picture, with the pointer at its middle.
    EXPECT_EQ(pictureSize, style->m_image->bitmap().size());
    ASSERT_FALSE(pictureSize.isEmpty());
    EXPECT_EQ(hotSpot, QPoint(pictureSize.width() / 2, pictureSize.height() / 2));
}

// A style dragged out of a swatch (the tools palette's Preview, with or without a document) goes
// on the pasteboard through the drawing framework: styles are not asked to put themselves there
// by name, which they do not answer.
TEST(StyleDraggingTest, AStyleGoesOnTheDragPasteboardAndNothingRaises)
{
    SourceView view(QRectF(0, 0, 50, 50));
    pf::DraggingSession::setExecHookForTesting([](QDrag&, Qt::DropActions) { return Qt::IgnoreAction; });
    const pf::Event drag = pf::Event::mouseEvent(pf::LeftMouseDragged, QPointF(10, 10), 0, 0, 0, 0, 1, 1);
    auto style = std::make_shared<PWStyle>();
    EXPECT_NO_THROW(dragStyleOrSymbol(view, style, drag));
    // The style is written twice: its unique key under the key type, and non-empty data under the
    // style type.
    EXPECT_EQ(pf::Pasteboard::drag()->stringForType(kPWStyleKeyPasteboardType), style->uniqueKey());
    EXPECT_FALSE(pf::Pasteboard::drag()->dataForType(kPWStylePasteboardType).isEmpty());
    pf::DraggingSession::setExecHookForTesting({});
}

TEST(StringExtensionsTest, CamelCaseAndSetters)
{
    // Only the first character is raised; the rest keeps its case, acronyms included, and an empty
    // key stays empty.
    const struct {
        const char* key;
        const char* capitalised;
    } cases[] = {{"fillColour", "FillColour"}, {"x", "X"}, {"URLString", "URLString"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(capitalizedStringPreservingCamelCase(QString::fromLatin1(c.key)), QString::fromLatin1(c.capitalised));
    // A setter is "set", then the capitalised key, then a colon.
    EXPECT_EQ(setterString(QStringLiteral("fillColour")), QStringLiteral("setFillColour:"));
}

TEST(StringExtensionsTest, NumericCaseInsensitiveCompare)
{
    // Digit runs compare as numbers, so 9 sorts before 10, and letter case is ignored.
    EXPECT_LT(localisedCaseInsensitiveNumericCompare(QStringLiteral("Layer 9"), QStringLiteral("Layer 10")), 0);
    EXPECT_GT(localisedCaseInsensitiveNumericCompare(QStringLiteral("layer 10"), QStringLiteral("Layer 9")), 0);
    EXPECT_EQ(localisedCaseInsensitiveNumericCompare(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
}

TEST(StringExtensionsTest, FontNameAndSize)
{
    // Words are title-cased, and runs of whitespace, newlines included, collapse to single spaces.
    // A trailing number, with or without "pt", is the size. A leading number with nothing after it
    // gives a size but no name, and no number gives size 0.
    const struct {
        const char* text;
        const char* name; // null for none
        double size;
    } cases[] = {
        {"helvetica bold 12", "Helvetica Bold", 12},
        {"  TIMES   new roman 10.5pt", "Times New Roman", 10.5},
        {"helvetica\nbold 9", "Helvetica Bold", 9},
        {"Courier", "Courier", 0},
        {"12 helvetica", nullptr, 12},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1, so a size of 0 shows it was written, not left untouched.
        double size = -1;
        const QString name = fontNameAndSize(QString::fromLatin1(c.text), &size);
        if (c.name)
            EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.text;
        else
            EXPECT_TRUE(name.isNull()) << c.text;
        EXPECT_DOUBLE_EQ(size, c.size) << c.text;
    }
    EXPECT_EQ(fontName(QStringLiteral("helvetica bold 12")), QStringLiteral("Helvetica Bold"));
    // A bare number has no font name, so there is no font value.
    EXPECT_FALSE(fontValue(QStringLiteral("12")).has_value());
}

TEST(ViewExtensionsTest, TagHidingLeavesUntaggedViews)
{
    pf::View root(QRectF(0, 0, 100, 100));
    auto* one = new pf::View(QRectF(0, 0, 10, 10));
    auto* two = new pf::View(QRectF(10, 0, 10, 10));
    auto* three = new pf::View(QRectF(20, 0, 10, 10));
    auto* untagged = new pf::View(QRectF(30, 0, 10, 10));
    auto* nested = new pf::View(QRectF(0, 0, 5, 5));
    one->setTag(1);
    two->setTag(2);
    three->setTag(3);
    nested->setTag(2);
    for (pf::View* view : {one, two, three, untagged})
        root.addSubview(view);
    three->addSubview(nested);

    // Only tagged views are touched, so the untagged view stays shown. The tag-2 view nested
    // inside view 3 is hidden too, so the walk goes below the direct subviews.
    setHiddenIfTagDoesntEqual(root, 3);
    EXPECT_TRUE(one->isHidden());
    EXPECT_TRUE(two->isHidden());
    EXPECT_FALSE(three->isHidden());
    EXPECT_FALSE(untagged->isHidden());
    EXPECT_TRUE(nested->isHidden());

    // Showing tag 2 reaches the nested view again and leaves tag 1 hidden.
    setShownIfTagEquals(root, 2);
    EXPECT_FALSE(two->isHidden());
    EXPECT_FALSE(nested->isHidden());
    EXPECT_TRUE(one->isHidden());
    setHiddenIfTagEquals(root, 3);
    EXPECT_TRUE(three->isHidden());
    setShownIfTagDoesntEqual(root, 2);
    EXPECT_FALSE(one->isHidden());
    EXPECT_FALSE(three->isHidden());
}

TEST(ViewExtensionsTest, ExtentOfSubviews)
{
    pf::View root(QRectF(0, 0, 100, 100));
    // No subviews gives an empty rect.
    EXPECT_EQ(extentOfSubviews(root), QRectF());
    root.addSubview(new pf::View(QRectF(10, 20, 5, 5)));
    root.addSubview(new pf::View(QRectF(40, 5, 10, 10)));
    // Worked union: x runs from 10 to 40 + 10 = 50 and y from 5 to 20 + 5 = 25, giving (10, 5, 40,
    // 20).
    EXPECT_EQ(extentOfSubviews(root), QRectF(10, 5, 40, 20));
}

TEST(WindowExtensionsTest, ExtendingKeepsTheTopEdge)
{
    pf::Window window;
    window.setFrame(QRectF(100, 200, 300, 400));
    const QRectF before = window.frame();
    // Worked: the frame (100, 200, 300, 400) becomes (100, 150, 300, 450), so y + height stays
    // 600.
    extendWindowVerticallyBy(window, 50);
    const QRectF after = window.frame();
    EXPECT_DOUBLE_EQ(after.height(), before.height() + 50);
    EXPECT_DOUBLE_EQ(after.y() + after.height(), before.y() + before.height());
    EXPECT_DOUBLE_EQ(after.x(), before.x());
}

TEST(RVValueMultiplierTransformerTest, MultipliesAndDividesBack)
{
    RVValueMultiplierTransformer transformer(2.5);
    EXPECT_TRUE(transformer.allowsReverseTransformation());
    // Multiplies by 2.5 forward and divides by it back: 4 gives 10, and 10 gives 4.
    EXPECT_DOUBLE_EQ(transformer.transformedValue(4).toDouble(), 10);
    EXPECT_DOUBLE_EQ(transformer.reverseTransformedValue(10).toDouble(), 4);
    // A null value passes through as null, while a string throws, even one holding a number.
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(transformer.reverseTransformedValue(QVariant()).isValid());
    EXPECT_THROW(transformer.transformedValue(QStringLiteral("4")), pf::Exception);
    EXPECT_THROW(transformer.reverseTransformedValue(QStringLiteral("4")), pf::Exception);

    transformer.setMultiplier(0);
    EXPECT_DOUBLE_EQ(transformer.transformedValue(4).toDouble(), 0);
    // Nothing to divide by: no value, rather than infinity.
    EXPECT_FALSE(transformer.reverseTransformedValue(10).isValid());
}

TEST(RVRoundCornerButtonCellTest, MatrixRoundsOnlyItsOuterCorners)
{
    pf::Matrix matrix(2, 3, std::make_shared<RVRoundCornerButtonCell>());
    // Only the four corner cells round their outer corner; the middle column rounds none.
    const int expected[2][3] = {
        {kRoundMinXMinYCorner, 0, kRoundMaxXMinYCorner},
        {kRoundMinXMaxYCorner, 0, kRoundMaxXMaxYCorner},
    };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto* cell = dynamic_cast<RVRoundCornerButtonCell*>(matrix.cellAtRow(row, column));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->cornerOptionsInView(&matrix), expected[row][column]) << row << "," << column;
            // Inner cells reach a point into their neighbours; the last row and column do not.
            const QRectF outline = cell->outlineRectForFrame(QRectF(0, 0, 40, 20), &matrix);
            EXPECT_DOUBLE_EQ(outline.width(), column < 2 ? 40 : 39);
            EXPECT_DOUBLE_EQ(outline.height(), row < 1 ? 20 : 19);
        }
    }
}

TEST(RVRoundCornerButtonCellTest, PlainButtonAndOtherViews)
{
    auto cell = std::make_shared<RVRoundCornerButtonCell>(QStringLiteral("OK"));
    pf::Button button(cell);
    EXPECT_EQ(cell->cornerOptionsInView(&button), kRoundAllCorners);
    // In a button the outline is inset 5.5 at each side and 3.5 from the top, and is 89 wide and
    // 20 tall. In any other view it is inset half a point all round, 99 by 29.
    EXPECT_EQ(cell->outlineRectForFrame(QRectF(0, 0, 100, 30), &button), QRectF(5.5, 3.5, 89, 20));
    pf::View other(QRectF(0, 0, 10, 10));
    EXPECT_EQ(cell->cornerOptionsInView(&other), kRoundAllCorners);
    EXPECT_EQ(cell->outlineRectForFrame(QRectF(0, 0, 100, 30), &other), QRectF(0.5, 0.5, 99, 29));

    cell->setRadioGroupID(7);
    // The copy keeps the radio group ID.
    auto copy = std::dynamic_pointer_cast<RVRoundCornerButtonCell>(cell->copyCell());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->radioGroupID(), 7);
}

class RectClient
    : public pf::View
    , public RVRectTrackingClient {
public:
    using pf::View::View;
    void mouseDidEnterRect(const QRectF&) override { messages.append(QStringLiteral("enter")); }
    void mouseDidExitRect(const QRectF&) override { messages.append(QStringLiteral("exit")); }
    QStringList messages;
};

pf::Event mouse(int type, QPointF location)
{
    return pf::Event::mouseEvent(type, location, 0, 0, 0, 0, 1, 1);
}

TEST(EventTrackingTest, TimeOutCallsTheBlockWithNoEvent)
{
    pf::View view(QRectF(0, 0, 10, 10));
    int calls = 0;
    bool sawNull = false;
    // A zero timeout with nothing queued ends at once: the block runs once, with a null event and
    // stop already set.
    trackEvents(view, pf::kAnyEventMask, 0.0, true, [&](const pf::Event* event, bool& stop) {
        ++calls;
        sawNull = event == nullptr && stop;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sawNull);
}

TEST(EventTrackingTest, RectTrackingOutsideSendsNothing)
{
    RectClient view(QRectF(0, 0, 100, 100));
    const QRectF rect(10, 10, 20, 20);
    const QPointF outside = view.convertPointToView(QPointF(80, 80), nullptr);
    // A press outside the rect sends no enter or exit, and the tracker answers false.
    EXPECT_FALSE(trackMouseEvent(view, mouse(pf::LeftMouseDown, outside), rect));
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST(EventTrackingTest, RectTrackingFollowsTheMouseInAndOut)
{
    RectClient view(QRectF(0, 0, 100, 100));
    const QRectF rect(10, 10, 20, 20);
    // Turns view points into window points, which is where the events are located.
    auto at = [&](QPointF point) { return view.convertPointToView(point, nullptr); };
    pf::Application* application = pf::Application::shared();
    application->postEvent(mouse(pf::LeftMouseDragged, at(QPointF(80, 80))), false);
    application->postEvent(mouse(pf::LeftMouseDragged, at(QPointF(15, 15))), false);
    application->postEvent(mouse(pf::LeftMouseUp, at(QPointF(20, 20))), false);
    // Worked: the rect runs from (10, 10) to (30, 30). The press at (12, 12) enters, the drag to
    // (80, 80) exits, and the drag to (15, 15) enters again. The release at (20, 20) ends tracking
    // inside, so the answer is true, and a last exit is sent.
    EXPECT_TRUE(trackMouseEvent(view, mouse(pf::LeftMouseDown, at(QPointF(12, 12))), rect));
    EXPECT_EQ(view.messages, (QStringList{"enter", "exit", "enter", "exit"}));
}

} // namespace
