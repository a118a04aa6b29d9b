/*
 * Tests three pieces of the tracing feature. The first is a pair of linked preview views that keep
 * zoom and pan offset inside ranges derived from the frame and image size, and copy slider, wheel
 * and pan changes to each other. The second is an options controller that reads the image and
 * starting parameters from a delegate on each run, works on its own copy, and hands parameters
 * back only through vectorizeAction; it traces the preview at once when the dialog opens and
 * delays tracing after edits. The third is a document that replaces a single selected image shape
 * with its trace and stores the chosen parameters class-wide on PWImageShape.
 */
#include "DocumentTestSupport.h"

#include "app/CVLVectorizingOptionsController.h"
#include "app/CVLVectorizingPreviewView.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/tracing/ImageVectorizing.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

using namespace quillory::test;
using pf::Ref;

// Two black squares on white: something to trace.
QImage squares(int width = 64, int height = 64)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The second square ends at (56, 50), so both shapes lie inside the default 64x64 image with
    // white around them.
    painter.fillRect(QRect(8, 8, 16, 16), Qt::black);
    painter.fillRect(QRect(36, 30, 20, 20), Qt::black);
    return image;
}

// Both views get the same 200x200 frame and point at each other, so a zoom or pan made through
// either one reaches both. Only the original view is ever given an image.
struct LinkedPreviews {
    LinkedPreviews()
    {
        original.setFrameSize(QSizeF(200, 200));
        traced.setFrameSize(QSizeF(200, 200));
        original.setLinkedView(&traced);
        traced.setLinkedView(&original);
    }
    CVLVectorizingPreviewView original;
    CVLVectorizingPreviewView traced;
};

TEST(VectorizingPreviewTest, ZoomStaysInARangeThatIsNeverEmpty)
{
    // The least zoom is the larger of frame/width and frame/height, but never below 1 when there
    // is no image, and the most is 10. For 400x400 that is 200/400 = 0.5; for 400x100 it is
    // max(0.5, 200/100) = 2. For 1x1 the least would be 200, so it is held at 10 and both ends
    // meet.
    const struct {
        QImage image;
        double asked;
        double zoom;
    } cases[] = {
        {QImage(), 5.0, 5.0}, // no image: actual size is the floor
        {QImage(), 0.5, 1.0},
        {QImage(400, 400, QImage::Format_ARGB32), 0.1, 0.5}, // never smaller than the view
        {QImage(400, 400, QImage::Format_ARGB32), 30.0, 10.0}, // nor larger than 10
        {QImage(400, 100, QImage::Format_ARGB32), 1.0, 2.0}, // the taller side decides
        {QImage(1, 1, QImage::Format_ARGB32), 1.0, 10.0}, // a tiny image: least and most meet
    };
    for (const auto& c : cases) {
        CVLVectorizingPreviewView view;
        view.setFrameSize(QSizeF(200, 200));
        view.setSourceImage(c.image);
        // Checked before any clamp, because a tiny image must not push the floor above the ceiling
        // and leave no valid zoom.
        EXPECT_LE(view.minImageScale(), view.maxImageScale());
        view.setImageScale(c.asked);
        EXPECT_DOUBLE_EQ(view.imageScale(), c.zoom)
            << c.image.width() << "x" << c.image.height() << " asked " << c.asked;
    }
}

TEST(VectorizingPreviewTest, ANewImageResetsZoomThroughTheClamp)
{
    CVLVectorizingPreviewView view;
    view.setFrameSize(QSizeF(200, 200));
    view.setSourceImage(QImage(400, 400, QImage::Format_ARGB32));
    view.setImageScale(3);
    view.setImageOffset(QPointF(50, 50));
    // The new image puts zoom back to 1 and clamps it up to its floor, 200/50 = 4. The old offset
    // of (50, 50) is dropped rather than carried over.
    view.setSourceImage(QImage(50, 50, QImage::Format_ARGB32));
    EXPECT_DOUBLE_EQ(view.imageScale(), 4.0) << "1 would leave the view partly empty";
    EXPECT_EQ(view.imageOffset(), QPointF(0, 0));

    CVLVectorizingPreviewView empty;
    empty.setFrameSize(QSizeF(200, 200));
    // A 0x0 image behaves like having no image, so the zoom stays at actual size instead of
    // dividing by a zero side.
    empty.setSourceImage(QImage(0, 0, QImage::Format_ARGB32));
    EXPECT_DOUBLE_EQ(empty.imageScale(), 1.0);
}

TEST(VectorizingPreviewTest, SliderSnapsNearActualSizeAndDrivesBothViews)
{
    LinkedPreviews views;
    views.original.setSourceImage(QImage(400, 400, QImage::Format_ARGB32));
    // Slider values from 0.9 to 1.1, both ends included, snap to exactly 1. Values of 1.2 and 0.8
    // pass through unchanged. Each case checks both views, because scaleAction on the original
    // also sets the zoom of the traced view.
    for (const auto& [slider, zoom] :
         std::vector<std::pair<double, double>>{{1.05, 1.0}, {0.9, 1.0}, {1.1, 1.0}, {1.2, 1.2}, {0.8, 0.8}}) {
        views.original.scaleAction(slider);
        EXPECT_DOUBLE_EQ(views.original.imageScale(), zoom) << slider;
        EXPECT_DOUBLE_EQ(views.traced.imageScale(), zoom) << slider;
    }
}

TEST(VectorizingPreviewTest, OffsetIsKeptOnTheZoomedImageAndPanningMovesBoth)
{
    LinkedPreviews views;
    views.original.setSourceImage(QImage(400, 300, QImage::Format_ARGB32));
    // At zoom 1 a 400x300 image in a 200x200 frame can scroll by at most (400-200, 300-200) =
    // (200, 100), so (-5, 500) becomes (0, 100).
    views.original.setImageOffset(QPointF(-5, 500));
    EXPECT_EQ(views.original.imageOffset(), QPointF(0, 100));
    views.original.setImageScale(2);
    // At zoom 2 the image is 800x600, so the most it can scroll is (600, 400).
    views.original.setImageOffset(QPointF(1000, 1000));
    EXPECT_EQ(views.original.imageOffset(), QPointF(600, 400));
    // Zooming back to 1 clamps the stored (600, 400) again, down to (200, 100).
    views.original.setImageScale(1);
    EXPECT_EQ(views.original.imageOffset(), QPointF(200, 100)) << "clamped again for the new zoom";

    // The traced view has no image of its own: it measures on the linked one's.
    views.traced.setImageScale(1);
    // Panning up and left past the edge is clamped to (0, 0), using the linked view's image for
    // the bounds. Panning back to (30, 20) sets both views, so the original's earlier (200, 100)
    // is replaced.
    views.traced.panBy(QPointF(-30, -20));
    EXPECT_EQ(views.traced.imageOffset(), QPointF(0, 0));
    views.traced.panBy(QPointF(30, 20));
    EXPECT_EQ(views.traced.imageOffset(), QPointF(30, 20));
    EXPECT_EQ(views.original.imageOffset(), QPointF(30, 20));
}

TEST(VectorizingPreviewTest, ScrollWheelZoomsBothAndIgnoresAZeroDelta)
{
    LinkedPreviews views;
    views.original.setSourceImage(QImage(400, 400, QImage::Format_ARGB32));
    // Both views start at 2, so the traced view's value below shows only the effect of the wheel
    // step.
    views.original.setImageScale(2);
    views.traced.setImageScale(2);
    views.original.zoomByWheelDelta(0);
    EXPECT_DOUBLE_EQ(views.original.imageScale(), 2.0);
    // Only the sign of the delta counts. A positive step multiplies the zoom by 0.9 (2 becomes
    // 1.8), a negative one by 1.1 whatever its size, so -3 gives 1.8 * 1.1 rather than three
    // steps.
    views.original.zoomByWheelDelta(1);
    EXPECT_DOUBLE_EQ(views.original.imageScale(), 1.8);
    EXPECT_DOUBLE_EQ(views.traced.imageScale(), 1.8);
    views.original.zoomByWheelDelta(-3);
    EXPECT_DOUBLE_EQ(views.original.imageScale(), 1.8 * 1.1);
}

// Serves a fixed image and fixed starting options. It records each hand-back instead of tracing,
// so an empty list means nothing was handed back, either from Cancel or from a disabled Trace.
class RecordingVectorizingDelegate : public CVLVectorizingDelegate {
public:
    QImage vectorizingSourceImage() override { return image; }
    QVariantMap vectorizingOptions() override { return options; }
    void vectorizeWithOptions(const QVariantMap& chosen) override { vectorized.append(chosen); }
    QImage image;
    QVariantMap options;
    QList<QVariantMap> vectorized;
};

TEST(VectorizingOptionsTest, ControlsFollowTheParametersAndEditsStayInTheRun)
{
    auto controller = std::make_shared<CVLVectorizingOptionsController>();
    RecordingVectorizingDelegate delegate;
    delegate.image = squares();
    delegate.options = pw::defaultTracingParameters();
    // Colour mode 0 checks the colour button. The label shows 8 for levels 3, not the raw value.
    delegate.options.insert(pw::kPWTracingParam_colourmode, 0);
    delegate.options.insert(pw::kPWTracingParam_levels, 3);
    controller->runModalVectorizingDialogForWindow(nullptr, &delegate);
    EXPECT_EQ(controller->levelsLabel()->text(), "8");
    EXPECT_TRUE(controller->colourButton()->isChecked());
    // The preview is already traced when the run starts, with no wait, unlike the delayed tracing
    // that follows edits.
    EXPECT_FALSE(controller->vectorImageView()->vectors().isEmpty());

    controller->colorGrayscaleAction(1);
    controller->levelsAction(1);
    // Cancel discards the grayscale and levels edits without calling the delegate.
    controller->cancelAction({});
    EXPECT_TRUE(delegate.vectorized.isEmpty());

    // A new run starts again from the delegate's parameters.
    controller->runModalVectorizingDialogForWindow(nullptr, &delegate);
    EXPECT_EQ(controller->options().value(pw::kPWTracingParam_levels).toInt(), 3);
    EXPECT_TRUE(controller->colourButton()->isChecked());
    controller->colorGrayscaleAction(1);
    // 4.4 is handed back as the integer QVariant 4, so the comparison on the chosen map also
    // checks the type.
    controller->turdSizeAction(4.4);
    controller->alphaMaxAction(0.5);
    controller->optimizeCurvesAction(false);
    controller->vectorizeAction({});
    ASSERT_EQ(delegate.vectorized.size(), 1);
    const QVariantMap chosen = delegate.vectorized.first();
    EXPECT_EQ(chosen.value(pw::kPWTracingParam_colourmode).toInt(), 1);
    EXPECT_EQ(chosen.value(pw::kPWTracingParam_turdsize), QVariant(4));
    EXPECT_DOUBLE_EQ(chosen.value(pw::kPWTracingParam_alphamax).toDouble(), 0.5);
    EXPECT_FALSE(chosen.value(pw::kPWTracingParam_opticurve).toBool());
    // Levels was not touched in this run, so the delegate's 3 is handed back unchanged.
    EXPECT_EQ(chosen.value(pw::kPWTracingParam_levels).toInt(), 3);
}

// The sheet is worded in the British English of the rest of the program, not half American.
TEST(VectorizingOptionsTest, TheSheetIsWordedInOneSpelling)
{
    auto controller = std::make_shared<CVLVectorizingOptionsController>();
    // The sheet exists before any run or delegate, so its wording can be checked on its own.
    QWidget* window = controller->window();
    ASSERT_TRUE(window);
    QStringList words{window->windowTitle()};
    for (auto* button : window->findChildren<QAbstractButton*>())
        words.append(button->text());
    for (auto* label : window->findChildren<QLabel*>())
        words.append(label->text());
    EXPECT_TRUE(words.contains(QStringLiteral("Optimise curves"))) << qPrintable(words.join(u'|'));
    for (const QString& text : words)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("i[zZ](e|ation)")))) << qPrintable(text);
}

TEST(VectorizingOptionsTest, ABurstOfChangesTracesThePreviewOnce)
{
    auto controller = std::make_shared<CVLVectorizingOptionsController>();
    RecordingVectorizingDelegate delegate;
    delegate.image = squares();
    delegate.options = pw::defaultTracingParameters();
    controller->runModalVectorizingDialogForWindow(nullptr, &delegate);
    const int before = controller->vectorImageUpdateCount();
    // Five level changes in a row. Each label updates at once, but the preview is not traced until
    // the queued update runs.
    for (int levels : {1, 2, 3, 4, 2})
        controller->levelsAction(levels);
    EXPECT_EQ(controller->levelsLabel()->text(), "4") << "labels follow at once";
    EXPECT_EQ(controller->vectorImageUpdateCount(), before);
    // The burst gives exactly one trace, and it uses the last value, levels 2, not any of the
    // earlier ones.
    EXPECT_TRUE(waitUntil([&] { return !controller->isVectorImageUpdatePending(); }));
    EXPECT_EQ(controller->vectorImageUpdateCount(), before + 1);
    ASSERT_FALSE(controller->vectorImageView()->vectors().isEmpty());
    EXPECT_EQ(
        controller->vectorImageView()->vectors().first()->tracingParameters().value(pw::kPWTracingParam_levels).toInt(),
        2);
    controller->cancelAction({});
}

TEST(VectorizingOptionsTest, NoImageTracesNothing)
{
    auto controller = std::make_shared<CVLVectorizingOptionsController>();
    RecordingVectorizingDelegate delegate;
    // A 0x0 image counts as no picture: no tracing, zoom stays at 1, and Trace is disabled.
    delegate.image = QImage(0, 0, QImage::Format_ARGB32);
    controller->runModalVectorizingDialogForWindow(nullptr, &delegate);
    EXPECT_TRUE(controller->vectorImageView()->vectors().isEmpty());
    EXPECT_EQ(controller->vectorImageUpdateCount(), 0);
    EXPECT_DOUBLE_EQ(controller->originalImageView()->imageScale(), 1.0);
    // The sheet says a picture must be selected, and Trace is off.
    EXPECT_FALSE(controller->vectorizeButton()->isEnabled());
    EXPECT_FALSE(controller->noPictureLabel()->isHidden());
    EXPECT_TRUE(controller->noPictureLabel()->text().contains(QStringLiteral("picture")));
    // Calling the action directly while Trace is disabled still hands nothing to the delegate.
    controller->vectorizeAction({});
    EXPECT_TRUE(delegate.vectorized.isEmpty());
    controller->cancelAction({});

    // With a picture, the next run offers Trace again.
    delegate.image = squares();
    // Each run re-reads the delegate's image, so a picture re-enables Trace and hides the notice.
    controller->runModalVectorizingDialogForWindow(nullptr, &delegate);
    EXPECT_TRUE(controller->vectorizeButton()->isEnabled());
    EXPECT_TRUE(controller->noPictureLabel()->isHidden());
    controller->cancelAction({});
}

// PWImageShape keeps its tracing parameters class-wide, and vectorizeWithOptions overwrites them.
// SetUp saves them and TearDown puts them back, so the next test starts from the same parameters.
// documentController() runs first so the shared controller exists before newDocument.
class DocumentVectorizingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documentController();
        saved = PWImageShape::tracingParameters();
        document = newDocument();
        ASSERT_TRUE(document);
        layer = document->activeObjectLayer();
        ASSERT_TRUE(layer);
    }
    void TearDown() override
    {
        PWImageShape::setTracingParameters(saved);
        closeDocument(document);
    }
    QVariantMap saved;
    Ref<RVCartavelDocument> document;
    Ref<PWObjectDrawingLayer> layer;
};

TEST_F(DocumentVectorizingTest, TheChosenParametersTraceTheSelectedImage)
{
    Ref<PWImageShape> shape = PWImageShape::imageShapeWithImage(squares());
    layer->addObject(shape);
    // Exactly one image shape is selected, which is the only case in which the document offers a
    // source image.
    layer->exchangeSelectionWithObjectsFromArray({shape});
    EXPECT_FALSE(document->vectorizingSourceImage().isNull());

    QVariantMap options = document->vectorizingOptions();
    options.insert(pw::kPWTracingParam_colourmode, 1);
    options.insert(pw::kPWTracingParam_levels, 1);
    document->vectorizeWithOptions(options);
    EXPECT_EQ(PWImageShape::tracingParameters().value(pw::kPWTracingParam_levels).toInt(), 1);
    ASSERT_EQ(layer->objects().size(), 1u);
    // The layer still holds one object, but it is no longer an image shape, so the image was
    // swapped for its trace and not left alongside it.
    EXPECT_FALSE(std::dynamic_pointer_cast<PWImageShape>(layer->objects().front())) << "the image was replaced";
    EXPECT_EQ(document->undoManager()->undoActionName(), "Vectorize");
}

TEST_F(DocumentVectorizingTest, WithoutASingleSelectedImageNothingChanges)
{
    Ref<PWImageShape> shape = PWImageShape::imageShapeWithImage(squares());
    layer->addObject(shape);
    layer->addObject(PWImageShape::imageShapeWithImage(squares()));
    layer->exchangeSelectionWithObjectsFromArray(
        PWObjectOwnerLayer::ObjectList(layer->objects().begin(), layer->objects().end()));
    // With two images selected the document offers no source image. vectorizeWithOptions then
    // leaves both objects in place and does not store levels 5 class-wide.
    EXPECT_TRUE(document->vectorizingSourceImage().isNull());
    QVariantMap options = document->vectorizingOptions();
    options.insert(pw::kPWTracingParam_levels, 5);
    document->vectorizeWithOptions(options);
    EXPECT_EQ(layer->objects().size(), 2u);
    EXPECT_NE(PWImageShape::tracingParameters().value(pw::kPWTracingParam_levels).toInt(), 5);
}

} // namespace
