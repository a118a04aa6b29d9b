/*
 * Checks that tracing an image shape turns it into filled paths at the image's place and position
 * in its layer, as one undoable step named by the menu item that asked for it. It also checks that
 * greyscale mode yields grey fills, that an image outside any layer is left alone, and how the
 * class-wide tracing parameters are normalized. The fixture sets those static parameters per test
 * and restores them in TearDown, so no test leaks them to another. A test starts with an empty
 * undo history.
 */
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tracing/ImageVectorizing.h"
#include "platform/ui/MenuItem.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 8 x 4 pixels: the left half red, the right half blue.
QByteArray fixturePng()
{
    QFile file(quillory::test::fixturePath(QStringLiteral("images/red-blue-8x4.png")));
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void, and this one returns the data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A plain 5 x 5 neighbour, placed before and after the image so the tests can see that the traced
// result keeps the image's index.
pf::Ref<PWDrawableObject> box()
{
    auto object = std::make_shared<PWDrawableObject>();
    object->setSize(QSizeF(5, 5));
    return object;
}

QString fillOf(const PWDrawableObject& object)
{
    // A missing style or a style with no fill gives an empty string. Otherwise the first fill's
    // colour as hex, which keys the per-colour areas below.
    const auto fills = object.style() ? object.style()->renderersOfClass<PWFill>() : QList<pf::Ref<PWFill>>();
    return fills.isEmpty() ? QString() : fills.first()->colour().hexString();
}

// The image shape, placed at (100, 50) to (108, 54), between two other objects of one layer,
// with the class-wide tracing parameters set for the test and put back afterwards.
class RegistriesImageTracing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything changes them, because the parameters are class-wide and would
        // otherwise carry into later tests.
        m_saved = PWImageShape::tracingParameters();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        image->moveBy(100, 50);
        // Gives indices 0, 1 and 2 for below, image and above. The image is converted to the base
        // Ref so the braced list has one element type.
        for (const auto& object : {below, pf::Ref<PWDrawableObject>(image), above})
            layer->addObject(object);
        // Runs queued events from the setup, then empties the undo history, so the tests see only
        // the undo actions that vectorizing records.
        QCoreApplication::processEvents();
        drawing->undoManager()->removeAllActions();
    }
    void TearDown() override { PWImageShape::setTracingParameters(m_saved); }

    // Starts from the defaults, so every other key keeps its default value; only colourmode and
    // levels vary between the tests.
    void useParameters(int colourMode, int levels)
    {
        QVariantMap parameters = pw::defaultTracingParameters();
        parameters.insert(pw::kPWTracingParam_colourmode, colourMode);
        parameters.insert(pw::kPWTracingParam_levels, levels);
        parameters.insert(pw::kPWTracingParam_turdsize, 0);
        PWImageShape::setTracingParameters(parameters);
    }

    // Vectorizes as the document does: one user action, the sender's title naming it.
    bool vectorize(const QString& title)
    {
        // Wrapping the call in one group is what lets a single undo reverse the whole trace and
        // take its name from the sender's title.
        drawing->undoManager()->beginUndoGrouping();
        const bool done = image->perform("vectorize:", {pf::toVariant(pf::MenuItem::make(title))}).toBool();
        drawing->undoManager()->endUndoGrouping();
        return done;
    }

    // gtest builds a fresh fixture for every test, so each test gets its own drawing, layer and
    // image.
    pf::Ref<PWDrawing> drawing = std::make_shared<PWDrawing>();
    pf::Ref<PWObjectDrawingLayer> layer = std::make_shared<PWObjectDrawingLayer>();
    pf::Ref<PWImageShape> image = PWImageShape::imageShapeWithImageData(fixturePng());
    pf::Ref<PWDrawableObject> below = box(), above = box();

private:
    QVariantMap m_saved;
};

TEST_F(RegistriesImageTracing, ColourTracingReplacesTheImageByFilledPathsInItsPlace)
{
    useParameters(0, 1);
    ASSERT_TRUE(vectorize("Vectorize"));

    // Still three objects: the trace takes the image's slot rather than being appended.
    ASSERT_EQ(layer->objects().size(), 3u);
    EXPECT_EQ(layer->objects()[0], below);
    EXPECT_EQ(layer->objects()[2], above);
    auto group = std::dynamic_pointer_cast<PWShapeGroup>(layer->objects()[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(layer->indexOfObject(image.get()), pf::kNotFound);

    // One path per colour, each covering its half of where the image was.
    QHash<QString, QRectF> areas;
    for (const auto& member : group->members()) {
        EXPECT_TRUE(std::dynamic_pointer_cast<PWDrawablePath>(member));
        areas.insert(fillOf(*member), member->logicalBounds());
    }
    // Exactly two distinct fills, so the two halves were not merged into one colour or split into
    // more.
    ASSERT_EQ(areas.keys().size(), 2);
    const QRectF red = areas.value("#FF0000"), blue = areas.value("#0000FF");
    // A half-pixel tolerance on each edge allows for the traced outline not lying exactly on pixel
    // boundaries.
    const auto near = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.left() - b.left()) < 0.5 && std::abs(a.top() - b.top()) < 0.5
            && std::abs(a.right() - b.right()) < 0.5 && std::abs(a.bottom() - b.bottom()) < 0.5;
    };
    // The image was moved to (100, 50) and is 8 wide, so the red half spans x 100 to 104 and the
    // blue half spans 104 to 108, both 4 high.
    EXPECT_TRUE(near(red, QRectF(100, 50, 4, 4))) << red.x() << "," << red.y() << " " << red.width();
    EXPECT_TRUE(near(blue, QRectF(104, 50, 4, 4))) << blue.x() << "," << blue.y() << " " << blue.width();
    EXPECT_TRUE(near(group->logicalBounds(), QRectF(100, 50, 8, 4)));
}

TEST_F(RegistriesImageTracing, OneUndoStepNamedBySenderRestoresTheImage)
{
    useParameters(0, 1);
    ASSERT_TRUE(vectorize("Trace Bitmap"));
    // Kept so that redo can be checked to bring back this same object rather than a new trace.
    const pf::Ref<PWDrawableObject> traced = layer->objects()[1];
    EXPECT_EQ(drawing->undoManager()->undoActionName(), "Trace Bitmap");

    drawing->undoManager()->undo();
    ASSERT_EQ(layer->objects().size(), 3u);
    EXPECT_EQ(layer->objects()[1], image);
    EXPECT_EQ(layer->indexOfObject(traced.get()), pf::kNotFound);
    EXPECT_EQ(image->container(), layer.get());
    // Nothing is left to undo, which shows the trace was a single step and that setup left no
    // actions.
    EXPECT_FALSE(drawing->undoManager()->canUndo());

    drawing->undoManager()->redo();
    EXPECT_EQ(layer->objects()[1], traced);
    EXPECT_EQ(layer->indexOfObject(image.get()), pf::kNotFound);
}

TEST_F(RegistriesImageTracing, GreyscaleTracingFillsWithGreys)
{
    // Colour mode 1 with two levels. The result may be one path or a group of paths, so both cases
    // are handled below.
    useParameters(1, 2);
    ASSERT_TRUE(vectorize("Vectorize"));
    const pf::Ref<PWDrawableObject> traced = layer->objects()[1];
    QList<pf::Ref<PWDrawableObject>> paths;
    if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(traced))
        paths = group->members();
    else
        paths = {traced};
    ASSERT_FALSE(paths.isEmpty());
    for (const auto& path : paths) {
        const pf::Color colour = path->style()->renderersOfClass<PWFill>().value(0)->colour();
        // Equal red, green and blue components are what make each fill grey.
        EXPECT_DOUBLE_EQ(colour.redComponent(), colour.greenComponent());
        EXPECT_DOUBLE_EQ(colour.greenComponent(), colour.blueComponent());
    }
}

TEST_F(RegistriesImageTracing, WithoutALayerNothingChanges)
{
    auto loose = PWImageShape::imageShapeWithImageData(fixturePng());
    useParameters(0, 1);
    // Called directly rather than through perform. Without a layer it reports failure and leaves
    // the image data byte for byte as it was.
    EXPECT_FALSE(loose->vectorize("Vectorize"));
    EXPECT_EQ(loose->imageData(), fixturePng());
}

TEST(RegistriesTracingParameters, NormalizingFillsDefaultsAndClampsRanges)
{
    const QVariantMap defaults = pw::defaultTracingParameters();
    const QVariantMap normalized = PWImageShape::normalizedTracingParameters({
        {pw::kPWTracingParam_colourmode, 7},
        {pw::kPWTracingParam_levels, 99},
        {pw::kPWTracingParam_turdsize, -4},
        {pw::kPWTracingParam_alphamax, 5.0},
        {pw::kPWTracingParam_turnpolicy, QStringLiteral("left")},
        {pw::kPWTracingParam_opttolerance, std::nan("")},
        {QStringLiteral("somethingElse"), 1},
    });
    // The unknown key is dropped and absent keys are filled in, so the key set is exactly the
    // defaults'.
    EXPECT_EQ(normalized.keys(), defaults.keys());
    // Out-of-range numbers are clamped: colourmode 7 becomes 1, levels 99 becomes 8, turdsize -4
    // becomes 0, and alphamax 5.0 becomes 1.3334.
    EXPECT_EQ(normalized.value(pw::kPWTracingParam_colourmode).toInt(), 1);
    EXPECT_EQ(normalized.value(pw::kPWTracingParam_levels).toInt(), 8);
    EXPECT_EQ(normalized.value(pw::kPWTracingParam_turdsize).toInt(), 0);
    EXPECT_DOUBLE_EQ(normalized.value(pw::kPWTracingParam_alphamax).toDouble(), 1.3334);
    // An unrecognised turnpolicy string and a NaN opttolerance fall back to their defaults, as
    // does opticurve, which was not given.
    EXPECT_EQ(normalized.value(pw::kPWTracingParam_turnpolicy), defaults.value(pw::kPWTracingParam_turnpolicy));
    EXPECT_EQ(normalized.value(pw::kPWTracingParam_opticurve), defaults.value(pw::kPWTracingParam_opticurve));
    EXPECT_DOUBLE_EQ(normalized.value(pw::kPWTracingParam_opttolerance).toDouble(),
                     defaults.value(pw::kPWTracingParam_opttolerance).toDouble());

    // Values in range are kept as given.
    const QVariantMap kept = PWImageShape::normalizedTracingParameters(
        {{pw::kPWTracingParam_colourmode, 0}, {pw::kPWTracingParam_levels, 3}, {pw::kPWTracingParam_opticurve, false}});
    EXPECT_EQ(kept.value(pw::kPWTracingParam_colourmode).toInt(), 0);
    EXPECT_EQ(kept.value(pw::kPWTracingParam_levels).toInt(), 3);
    EXPECT_FALSE(kept.value(pw::kPWTracingParam_opticurve).toBool());

    // The class-wide parameters are stored normalized.
    const QVariantMap saved = PWImageShape::tracingParameters();
    // The setter normalizes too, so a map holding only an out-of-range levels value is stored
    // clamped and completed with defaults.
    PWImageShape::setTracingParameters({{pw::kPWTracingParam_levels, 99}});
    EXPECT_EQ(PWImageShape::tracingParameters().value(pw::kPWTracingParam_levels).toInt(), 8);
    EXPECT_EQ(PWImageShape::tracingParameters().keys(), defaults.keys());
    // This TEST has no fixture TearDown, so it restores the class-wide parameters itself.
    PWImageShape::setTracingParameters(saved);
}

} // namespace
