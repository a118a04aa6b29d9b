/*
 * Checks image shapes: how they take their size and centre from the picture, and how they handle
 * damaged data. The tests also cover the clamping of opacity, scale and compositing settings, crop
 * presentation and cropping, and undo and archiving of those settings. Shapes keep their bytes in
 * an image data manager. When attached to a shapestest::Container, a shape's uses are counted in
 * the container's images manager, and edits made inside step form one undo group. Rendering goes
 * through shapestest::render, and tracing turns the picture into a group of filled paths.
 */
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/tracing/ImageVectorizing.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "tests/frameworks/penwork/drawables/ShapesTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using shapestest::Container;

// 8 x 4 pixels: the left half red, the right half blue.
QByteArray fixturePng()
{
    QFile file(quillory::test::fixturePath(QStringLiteral("images/red-blue-8x4.png")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Returns false at the first pixel of another colour. A null image has no pixels to check, so the
// final test makes it return false as well.
bool allPixels(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != colour)
                return false;
    return !image.isNull();
}

TEST(ShapesImage, ShapeTakesTheImagesSizeAndCentre)
{
    // An 8 x 4 picture gives a shape of that size centred at (4, 2), with a crop rectangle
    // covering the whole picture.
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    EXPECT_EQ(shape->size(), QSizeF(8, 4));
    EXPECT_EQ(shape->location(), QPointF(4, 2));
    EXPECT_FALSE(shape->imageIsDamaged());
    EXPECT_EQ(shape->imageKey(), PWImageDataManager::keyForImageData(fixturePng()));
    EXPECT_EQ(shape->cropRect(), QRectF(0, 0, 8, 4));

    // Removing the style leaves only the picture in the render, so the sampled pixels show its own
    // colours.
    shape->setStyle(nullptr);
    const QImage drawn = shapestest::render(*shape, QSize(8, 4));
    EXPECT_EQ(QColor(drawn.pixel(1, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(drawn.pixel(6, 2)), QColor(Qt::blue));

    shape->setImageOpacity(0.0);
    EXPECT_EQ(shapestest::opaquePixels(shapestest::render(*shape, QSize(8, 4)), QRect(0, 0, 8, 4)), 0);
}

TEST(ShapesImage, DamagedDataShowsAClearImageAndIsKept)
{
    // The first 40 bytes of the picture cannot be decoded. The shape keeps them unchanged and
    // shows a transparent image.
    const QByteArray damaged = fixturePng().left(40);
    auto shape = PWImageShape::imageShapeWithImageData(damaged);
    EXPECT_TRUE(shape->imageIsDamaged());
    EXPECT_EQ(shape->imageData(), damaged);
    EXPECT_EQ(qAlpha(shape->image().pixel(0, 0)), 0);
    EXPECT_TRUE(shape->resampledAndCroppedImage().isNull());
    EXPECT_EQ(shape->tracedObject(), nullptr);
    // Fitting, cropping and rendering a damaged shape must complete without harm.
    shape->fitToImage();
    shape->cropImage();
    shapestest::render(*shape, QSize(4, 4));

    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageShape>(pf::KeyedArchiver::archivedData(shape));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->imageData(), damaged);
}

TEST(ShapesImage, PropertiesClampAndMapTheCompositingOperation)
{
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    struct Case {
        double set;
        double expected;
    };
    // Each case starts from opacity 1 and sets the value through the key path. Values below 0 or
    // above 1 are clamped, and NaN gives 1.
    for (const Case c : {Case{0.4, 0.4}, Case{-1, 0}, Case{2, 1}, Case{std::nan(""), 1}}) {
        shape->setImageOpacity(1.0);
        shape->setValueForKey(c.set, "imageOpacity");
        EXPECT_DOUBLE_EQ(shape->imageOpacity(), c.expected) << c.set;
    }
    // Zero and negative scales are ignored, so the scale stays at 1.
    shape->setImageScale(0);
    shape->setImageScale(-2);
    EXPECT_EQ(shape->imageScale(), 1.0);
    // An out-of-range operation falls back to source-over.
    shape->setCompositingOperation(99);
    EXPECT_EQ(shape->compositingOperation(), PWImageShape::kCompositeSourceOver);
    shape->setImagePresentationMode(1);
    EXPECT_EQ(shape->imagePresentationMode(), PWImageShape::kStretchPresentation);

    EXPECT_EQ(PWImageShape::compositionModeForOperation(2), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(PWImageShape::compositionModeForOperation(1), QPainter::CompositionMode_Source);
    EXPECT_EQ(PWImageShape::compositionModeForOperation(14), QPainter::CompositionMode_Multiply);
    // The mapping is checked at known operations and at a negative one, which also maps to
    // source-over.
    EXPECT_EQ(PWImageShape::compositionModeForOperation(-3), QPainter::CompositionMode_SourceOver);
}

TEST(ShapesImage, CropPresentationShowsPartOfTheImageAndCropResamples)
{
    auto container = std::make_shared<Container>();
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    shape->setContainer(container.get());
    container->step([&] {
        shape->setImageScale(2.0);
        shape->setImagePresentationMode(PWImageShape::kCropPresentation);
        // The crop rectangle is clipped to the 8 x 4 picture, so (4, 0, 100, 100) becomes (4, 0,
        // 4, 4).
        shape->setCropRect(QRectF(4, 0, 100, 100)); // clamped to the image
    });
    EXPECT_EQ(shape->cropRect(), QRectF(4, 0, 4, 4));
    // The 8 x 4 box at two points a pixel shows 4 x 2 pixels from the crop corner.
    EXPECT_EQ(shape->visibleImageRect(), QRectF(4, 0, 4, 2));
    // The shown pixels come from the right half, which is blue, resampled to the 8 x 4 box.
    QImage shown = shape->resampledAndCroppedImage();
    EXPECT_EQ(shown.size(), QSize(8, 4));
    EXPECT_TRUE(allPixels(shown, Qt::blue));

    // A 4 x 4 crop at two points a pixel needs an 8 x 8 box.
    container->step([&] { shape->fitToImage(); }); // all of the crop rectangle, at two points a pixel
    EXPECT_EQ(shape->size(), QSizeF(8, 8));

    const QByteArray original = shape->imageData();
    // Cropping writes new image data: an 8 x 8 blue picture in stretch mode, at the size the shape
    // already has.
    container->step([&] { shape->cropImage(); });
    EXPECT_EQ(shape->imagePresentationMode(), PWImageShape::kStretchPresentation);
    EXPECT_EQ(shape->image().size(), QSize(8, 8));
    EXPECT_TRUE(allPixels(shape->image(), Qt::blue));
    EXPECT_EQ(shape->size(), QSizeF(8, 8));
    EXPECT_NE(shape->imageData(), original);

    // Since cropping was one step, a single undo restores the data, the crop rectangle, the mode
    // and the scale together.
    container->undo->undo();
    EXPECT_EQ(shape->imageData(), original);
    EXPECT_EQ(shape->cropRect(), QRectF(4, 0, 4, 4));
    EXPECT_EQ(shape->imagePresentationMode(), PWImageShape::kCropPresentation);
    EXPECT_EQ(shape->imageScale(), 2.0);
}

TEST(ShapesImage, SharedDataIsCountedInTheContainersManager)
{
    auto container = std::make_shared<Container>();
    auto first = PWImageShape::imageShapeWithImageData(fixturePng());
    auto second = PWImageShape::imageShapeWithImageData(fixturePng());
    // Attaching each shape counts one use of the content key in the container's manager, and the
    // equal bytes share one entry.
    first->setContainer(container.get());
    second->setContainer(container.get());
    const QString key = first->imageKey();
    EXPECT_EQ(container->images->count(), 1);
    EXPECT_EQ(container->images->useCountForKey(key), 2);

    second->setContainer(nullptr);
    EXPECT_EQ(container->images->useCountForKey(key), 1);
    // Destroying the shape releases its use as well, which leaves the entry unused and removable.
    first.reset();
    EXPECT_EQ(container->images->useCountForKey(key), 0);
    EXPECT_EQ(container->images->removeUnusedData(), 1);

    // New data moves the count to the new key.
    second->setContainer(container.get());
    container->step([&] {
        // Replacing the data releases the old key and retains the new one within one step.
        second->setImageData(PWImageShape::imageShapeWithImage(QImage(2, 2, QImage::Format_RGB32))->imageData());
    });
    EXPECT_EQ(container->images->useCountForKey(key), 0);
    EXPECT_EQ(container->images->useCountForKey(second->imageKey()), 1);
}

TEST(ShapesImage, ArchivesKeepTheImageAndItsPresentation)
{
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    shape->setImageOpacity(0.5);
    shape->setImageScale(3);
    shape->setImageDrawsOnTop(true);
    shape->setCompositingOperation(14);
    shape->setImagePresentationMode(PWImageShape::kCropPresentation);
    shape->setCropRect(QRectF(1, 1, 3, 2));
    pf::Error error;
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageShape>(
        pf::KeyedArchiver::archivedData(shape, pf::PropertyListFormat::Binary, &error), &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->imageData(), fixturePng());
    EXPECT_EQ(read->image().size(), QSize(8, 4));
    EXPECT_EQ(read->imageOpacity(), 0.5);
    EXPECT_EQ(read->imageScale(), 3.0);
    EXPECT_TRUE(read->imageDrawsOnTop());
    EXPECT_EQ(read->compositingOperation(), 14);
    EXPECT_EQ(read->imagePresentationMode(), PWImageShape::kCropPresentation);
    EXPECT_EQ(read->cropRect(), QRectF(1, 1, 3, 2));
}

TEST(ShapesImage, TracingGivesFilledPathsWhereTheImageIs)
{
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    shape->moveBy(100, 50);
    const QVariantMap saved = PWImageShape::tracingParameters();
    QVariantMap parameters = saved;
    parameters.insert(pw::kPWTracingParam_colourmode, 0);
    parameters.insert(pw::kPWTracingParam_levels, 1);
    parameters.insert(pw::kPWTracingParam_turdsize, 0);
    // Tracing parameters are shared by the class. Setting them by selector name must reach the
    // same store as setTracingParameters.
    PWImageShape::staticClass().performClassMethod("setTracingParameters:", {parameters});
    EXPECT_EQ(PWImageShape::tracingParameters().value(pw::kPWTracingParam_levels), 1);

    auto traced = std::dynamic_pointer_cast<PWShapeGroup>(shape->tracedObject());
    // The saved parameters are restored before the assertions, so a failed check cannot leave
    // other tests tracing with these values.
    PWImageShape::setTracingParameters(saved);
    ASSERT_TRUE(traced);
    EXPECT_EQ(traced->countOfMembers(), 2); // red and blue
    const QRectF area = traced->logicalBounds();
    // After the move the shape spans 100..108 x 50..54, and the traced group must cover that same
    // area within half a point.
    EXPECT_NEAR(area.left(), 100, 0.5);
    EXPECT_NEAR(area.top(), 50, 0.5);
    EXPECT_NEAR(area.width(), 8, 0.5);
    EXPECT_NEAR(area.height(), 4, 0.5);
}

} // namespace

TEST(ShapesImage, SmoothingIsUndoableArchivedAndKeepsScaledPixelsSharp)
{
    auto container = std::make_shared<Container>();
    auto shape = PWImageShape::imageShapeWithImageData(fixturePng());
    shape->setContainer(container.get());
    EXPECT_TRUE(shape->imageSmoothing());
    // 80 x 40 is ten times the picture, so columns 0..39 come from the red half and 40..79 from
    // the blue half.
    container->step([&] { shape->setSize(QSizeF(80, 40)); });
    // Smoothed, the red and blue halves blend where they meet; sharp, they do not.
    const QRgb smoothed = shape->resampledAndCroppedImage().pixel(39, 20);
    EXPECT_TRUE(qRed(smoothed) < 250 && qBlue(smoothed) > 5);
    // With smoothing off, column 39 stays pure red and column 40 pure blue.
    container->step([&] { shape->setImageSmoothing(false); });
    EXPECT_EQ(QColor(shape->resampledAndCroppedImage().pixel(39, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(shape->resampledAndCroppedImage().pixel(40, 20)), QColor(Qt::blue));
    container->undo->undo();
    EXPECT_TRUE(shape->imageSmoothing());
    container->undo->redo();
    EXPECT_FALSE(shape->imageSmoothing());

    pf::Error error;
    const QByteArray xml = pf::KeyedArchiver::archivedData(shape, pf::PropertyListFormat::XML, &error);
    ASSERT_TRUE(xml.contains("pw_imageShape_smoothing")) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageShape>(xml, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_FALSE(read->imageSmoothing());
    // A picture saved before the setting existed was smoothed.
    QByteArray older = xml;
    // The key is renamed so the setting is missing on read, and the default must then be smoothing
    // on.
    older.replace("pw_imageShape_smoothing", "pw_imageShape_unknown__");
    auto old = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageShape>(older, &error);
    ASSERT_TRUE(old) << error.description().toStdString();
    EXPECT_TRUE(old->imageSmoothing());
}
