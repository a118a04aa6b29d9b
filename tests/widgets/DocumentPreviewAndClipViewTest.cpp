/*
 * Exercises the document preview's page placement and drawing, the scroll-wheel step arithmetic
 * with the slider and stepper that use it, and the shadowed clip view that centres or constrains a
 * document. ActionCounter is registered with the class builder under the "takeValue:" selector, so
 * controls can target it and each action they send bumps its count. The ShadowClip fixture builds
 * a 400x300 clip view around a 200x100 document that the tests resize, centre and draw.
 */
#include "widgets/RVDocumentPreviewView.h"
#include "widgets/RVScrollwheelSlider.h"
#include "widgets/RVScrollwheelStep.h"
#include "widgets/RVScrollwheelStepper.h"
#include "widgets/RVShadowClipView.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Notification.h"
#include "platform/ui/Event.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the actions sent to it.
class ActionCounter : public pf::Object {
    PF_CLASS(ActionCounter)
public:
    // Incremented by the registered "takeValue:" method, the only method the class builder gives
    // this class.
    int count = 0;
};

} // namespace

PF_DEFINE_CLASS(ActionCounter, pf::Object)
{
    b.method(QStringLiteral("takeValue:"),
             std::function<QVariant(ActionCounter&, const QVariantList&)>([](ActionCounter& self, const QVariantList&) {
                 ++self.count;
                 return QVariant();
             }));
}

namespace {

TEST(RVDocumentPreviewViewTest, PageKeepsTheAspectInsideTheInset)
{
    RVDocumentPreviewView preview(QRectF(0, 0, 100, 100));
    EXPECT_EQ(preview.aspect(), QSizeF(100, 100));
    preview.setAspect(QSizeF(200, 100));
    EXPECT_DOUBLE_EQ(*preview.aspectRatio(), 2.0);
    // With an inset of 10 the page fits an 80x80 box: ratio 2 gives 80x40, centred at y = 10 + (80
    // - 40) / 2 = 30; the 1:4 aspect then gives 20x80, centred at x = 40.
    EXPECT_EQ(preview.pageRect(), QRectF(10, 30, 80, 40));
    preview.setAspect(QSizeF(1, 4));
    EXPECT_EQ(preview.pageRect(), QRectF(40, 10, 20, 80));
    preview.setInset(0);
    // 37.5 to 62.5, on whole pixels.
    EXPECT_EQ(preview.pageRect(), QRectF(38, 0, 25, 100));
}

TEST(RVDocumentPreviewViewTest, PageWithoutHeightHasNoRatio)
{
    RVDocumentPreviewView preview(QRectF(0, 0, 100, 100));
    preview.setBackgroundColour(pf::Color(0, 0, 1));
    // A zero height, a zero size and a negative width each leave the preview with no ratio and no
    // page.
    for (QSizeF aspect : {QSizeF(100, 0), QSizeF(0, 0), QSizeF(-2, 1)}) {
        preview.setAspect(aspect);
        EXPECT_FALSE(preview.aspectRatio().has_value());
        EXPECT_TRUE(preview.pageRect().isNull());
        // Only the background: no page, and nothing drawn from a NaN rectangle.
        const QImage image = preview.cacheDisplayInRect(preview.bounds());
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(0, 0, 255));
    }
}

TEST(RVDocumentPreviewViewTest, DrawsPageInItsColourAndIsOpaqueWithABackground)
{
    RVDocumentPreviewView preview(QRectF(0, 0, 100, 100));
    // Opacity follows the background: none, or a half-transparent one, is not opaque, while a
    // solid colour is.
    EXPECT_FALSE(preview.isOpaque());
    preview.setBackgroundColour(pf::Color(0, 0, 1, 0.5));
    EXPECT_FALSE(preview.isOpaque());
    preview.setBackgroundColour(pf::Color(0, 0, 1));
    EXPECT_TRUE(preview.isOpaque());
    preview.setAspect(QSizeF(2, 1));
    preview.setDocumentColour(pf::Color(1, 0, 0));
    const QImage image = preview.cacheDisplayInRect(preview.bounds());
    // Scaling by the bitmap's width keeps the samples at the same view points whatever the backing
    // scale of the cache.
    const double scale = image.width() / 100.0;
    EXPECT_EQ(QColor(image.pixel(int(50 * scale), int(50 * scale))), QColor(255, 0, 0));
    // With aspect 2 the page spans y = 30 to 70, so the point at y = 5 shows the background.
    EXPECT_EQ(QColor(image.pixel(int(50 * scale), int(5 * scale))), QColor(0, 0, 255));
}

TEST(RVScrollwheelStepTest, StepsAHundredthOfTheRange)
{
    // Each unit of delta steps a hundredth of the range: 3.6 for 0 to 360, 0.1 for 10 to 20. Past
    // an end a wrapping value restarts from the other end plus the step, so 355 + 7.2 passes 360
    // and becomes 0 + 7.2, and 10 - 0.3 falls below 10 and becomes 20 - 0.3. A zero delta yields
    // no value.
    const struct {
        double value, delta, min, max;
        bool wraps;
        std::optional<double> expected;
    } cases[] = {
        {355, 2, 0, 360, true, 7.2},         {3, -1, 0, 360, true, 356.4},     {50, 1, 0, 100, false, 51},
        {99.5, 1, 0, 100, false, 100.5}, // the control's own limits hold it at its maximum
        {50, 0, 0, 100, true, std::nullopt}, {10, -3, 10, 20, true, 20 - 0.3},
    };
    for (const auto& c : cases) {
        const auto value = RVScrollwheelStep::valueAfterScroll(c.value, c.delta, c.min, c.max, c.wraps);
        // Checks first that a value came back at all, so a missing result fails here instead of on
        // dereference.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.value << " " << c.delta;
        if (value) {
            EXPECT_NEAR(*value, *c.expected, 1e-4) << c.value << " " << c.delta;
        }
    }
}

// Builds a bare scroll-wheel event carrying only a vertical delta.
pf::Event scroll(double deltaY)
{
    pf::Event event;
    event.type = pf::ScrollWheel;
    event.deltaY = deltaY;
    return event;
}

TEST(RVScrollwheelControlsTest, WheelSetsValueAndSendsActionOnlyWhenMoved)
{
    auto counter = std::make_shared<ActionCounter>();
    RVScrollwheelSlider slider;
    slider.setSliderType(pf::SliderType::Circular);
    slider.setMaxValue(360);
    slider.setDoubleValue(355);
    slider.setTarget(counter.get());
    slider.setAction(QStringLiteral("takeValue:"));
    // The circular slider at 355 of 360 moves by 2 × 3.6, wraps round to 7.2 and sends one action.
    slider.scrollWheel(scroll(2));
    EXPECT_NEAR(slider.doubleValue(), 7.2, 1e-4);
    EXPECT_EQ(counter->count, 1);
    // A zero delta leaves the value and sends nothing; a disabled slider ignores the wheel
    // altogether.
    slider.scrollWheel(scroll(0));
    EXPECT_EQ(counter->count, 1);
    slider.setEnabled(false);
    slider.scrollWheel(scroll(1));
    EXPECT_NEAR(slider.doubleValue(), 7.2, 1e-4);
    EXPECT_EQ(counter->count, 1);

    RVScrollwheelStepper stepper;
    stepper.setMaxValue(10);
    stepper.setValueWraps(false);
    stepper.setDoubleValue(10);
    stepper.setTarget(counter.get());
    stepper.setAction(QStringLiteral("takeValue:"));
    // Stepping up from its maximum of 10 leaves the stepper at 10, yet the final count of 3 shows
    // both stepper scrolls sent the action; -10 steps by -10 × 0.1 to 9.
    stepper.scrollWheel(scroll(5));
    EXPECT_DOUBLE_EQ(stepper.doubleValue(), 10);
    stepper.scrollWheel(scroll(-10));
    EXPECT_DOUBLE_EQ(stepper.doubleValue(), 9);
    EXPECT_EQ(counter->count, 3);
}

class ShadowClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = std::make_unique<RVShadowClipView>(QRectF(0, 0, 400, 300));
        document = new pf::View(QRectF(0, 0, 200, 100));
        // The fixture keeps the raw document pointer so tests can resize the document after
        // handing it to the clip view.
        clip->setDocumentView(document);
    }
    std::unique_ptr<RVShadowClipView> clip;
    pf::View* document = nullptr;
};

TEST_F(ShadowClip, Defaults)
{
    ASSERT_TRUE(clip->shadow());
    EXPECT_DOUBLE_EQ(clip->shadow()->shadowBlurRadius(), 10.0);
    EXPECT_NEAR(clip->shadow()->shadowColor().redComponent(), 0.1, 1e-4);
    EXPECT_TRUE(clip->centresDocument());
    EXPECT_TRUE(clip->borderMargins().isEmpty());
    EXPECT_NEAR(clip->borderColour().greenComponent(), 0.9, 1e-4);
}

TEST_F(ShadowClip, SmallDocumentStaysCentred)
{
    clip->centerDocument();
    // Centring puts the bounds origin at half the size difference: (200 - 400) / 2 = -100 and (100
    // - 300) / 2 = -100.
    EXPECT_EQ(clip->bounds().topLeft(), QPointF(-100, -100));
    EXPECT_TRUE(clip->edgeOfDocumentFrameVisible());
    EXPECT_FALSE(clip->copiesOnScroll());

    // Half of -201 rounds to a whole point.
    clip->setFrameSize(QSizeF(500, 301));
    // With frame 500x301 the origin is (200 - 500) / 2 = -150 across and (100 - 301) / 2 = -100.5,
    // rounded to -101.
    EXPECT_EQ(clip->bounds().topLeft(), QPointF(-150, -101));
    // While the document is smaller than the clip view, any requested scroll point is replaced by
    // the centred origin.
    EXPECT_EQ(clip->constrainScrollPoint(QPointF(30, 40)), QPointF(-150, -101));
}

TEST_F(ShadowClip, LargeDocumentScrollsWithinItself)
{
    document->setFrameSize(QSizeF(1000, 200));
    // Wider than the clip view: kept between 0 and 600; lower: centred (rounded).
    EXPECT_EQ(clip->constrainScrollPoint(QPointF(700, 5)), QPointF(600, -50));
    // Horizontal scrolling is held to 0 through 1000 - 400 = 600 and rounded to whole points;
    // vertically the 200-high document is shorter than 300, so it stays centred at -50.
    EXPECT_EQ(clip->constrainScrollPoint(QPointF(-20, 5)), QPointF(0, -50));
    EXPECT_EQ(clip->constrainScrollPoint(QPointF(123.4, 5)), QPointF(123, -50));

    document->setFrameSize(QSizeF(1000, 800));
    // Once the document exceeds the clip view on both axes no edge is visible and scrolling may
    // copy pixels.
    EXPECT_FALSE(clip->edgeOfDocumentFrameVisible());
    EXPECT_TRUE(clip->copiesOnScroll());

    // Without centring the clip view's own rule holds.
    clip->setCentresDocument(false);
    EXPECT_EQ(clip->constrainScrollPoint(QPointF(700, 5)), clip->pf::ClipView::constrainScrollPoint(QPointF(700, 5)));
}

TEST_F(ShadowClip, PageGrowsByTheMargins)
{
    clip->setBorderMarginTop(10, 20, 30, 40);
    EXPECT_EQ(clip->borderMargins(), (QList<double>{10, 20, 30, 40}));
    clip->centerDocument();
    const QRectF document = clip->documentRect();
    // The four margins go top, left, bottom, right: the page moves 20 left and 10 up and grows to
    // 200 + 20 + 40 by 100 + 10 + 30.
    EXPECT_EQ(clip->pageRect(), QRectF(document.x() - 20, document.y() - 10, 260, 140));
    // A list that is not four values clears the margins, and the page falls back to the document
    // rectangle.
    clip->setBorderMargins({1, 2});
    EXPECT_TRUE(clip->borderMargins().isEmpty());
    EXPECT_EQ(clip->pageRect(), document);
}

TEST_F(ShadowClip, InactiveWindowFramesThePageInsteadOfTheShadow)
{
    clip->centerDocument();
    const QImage image = clip->cacheDisplayInRect(clip->bounds());
    const double scale = image.width() / 400.0;
    // Not in a main window: the page is filled in the border colour, framed, with no shadow
    // outside it.
    const QRectF page = clip->documentRect().translated(-clip->bounds().topLeft());
    // A border colour component of 0.9 renders as 230 in eight bits.
    EXPECT_EQ(QColor(image.pixel(int((page.center().x()) * scale), int(page.center().y() * scale))).red(), 230);
    // Six points beyond the page's bottom-right corner the pixel is nearly white, so no shadow was
    // painted there.
    const QColor outside(image.pixel(int((page.right() + 6) * scale), int((page.bottom() + 6) * scale)));
    EXPECT_GT(outside.red(), 240);
}

} // namespace
