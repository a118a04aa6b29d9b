// Shadows: bounds, key-value coding, rendering by pixel samples, archiving.
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/Shadow.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

using pf::Color;
using pf::Shadow;

// Counts the changes announced for one key.
class ShadowChangeCounter : public pf::Object {
    PF_CLASS(ShadowChangeCounter)
public:
    // Bumped once per notification, whatever the key path or change dictionary, so the test can
    // only compare totals.
    int changes = 0;
    void observeValueForKeyPath(const QString&, pf::Reflective*, const QVariantMap&, void*) override { ++changes; }
};

// Restores the class-wide scale limit however a test ends.
struct ScaleLimitGuard {
    // Read when the guard is built and written back in its destructor, so the limit is restored
    // even when an ASSERT leaves the test early.
    double saved = Shadow::shadowScaleLimit();
    ~ScaleLimitGuard() { Shadow::setShadowScaleLimit(saved); }
};

// Sets offset, blur and colour on a default shadow. The colour defaults to opaque black, which
// makes hard shadow pixels read exactly black.
Shadow makeShadow(QSizeF offset, double blur, const Color& colour = Color::black())
{
    Shadow shadow;
    shadow.setShadowOffset(offset);
    shadow.setShadowBlurRadius(blur);
    shadow.setShadowColor(colour);
    return shadow;
}

// A blue square at `rect` with `shadow` under it, on a white 60 x 60 canvas; `prepare` sets up
// the painter first.
QImage drawSquare(const Shadow& shadow, const QRectF& rect, const std::function<void(QPainter&)>& prepare = {},
                  double scale = 1.0)
{
    // Every pixel that neither the square nor its shadow reaches stays white, so grey() reads 255
    // there.
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Runs before drawWithShadow, so any transform or clip it sets is what the shadow is drawn
    // under.
    if (prepare)
        prepare(painter);
    shadow.drawWithShadow(
        painter, [&](QPainter& p) { p.fillRect(rect, Qt::blue); }, scale);
    // Ends the painter before the image is returned, so all painting has landed in it.
    painter.end();
    return image;
}

// Luminance from 0 for black to 255 for white; the blur and alpha checks below compare against
// these ends.
int grey(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

PF_DEFINE_CLASS(ShadowChangeCounter, pf::Object)
{
}

namespace {

// Each case's expected rectangle is the union of the bounds with the copy moved by (width,
// −height), widened by the blur on every side. For offset (0, 5) and blur 2 on (10, 10, 20, 20),
// the copy spans y 5..25 and the union spans x 10..30 and y 5..30. Widened by 2 that gives (8, 3,
// 24, 29).
TEST(Shadow, BoundsUniteTheObjectWithItsMovedCopyGrownByTheBlur)
{
    struct Case {
        QSizeF offset;
        double blur;
        QRectF bounds, expected;
    };
    // The point case works the same way. Point (5, 5) moved by (2, −2) lands at (7, 3); the union
    // x 5..7, y 3..5 widened by 1 gives (4, 2, 4, 4).
    const Case cases[] = {
        // A negative height moves the shadow down in the model's y-down coordinates.
        {{3, -3}, 0, {10, 10, 20, 20}, {10, 10, 23, 23}},
        {{0, 5}, 2, {10, 10, 20, 20}, {8, 3, 24, 29}},
        {{-4, 0}, 0, {10, 10, 20, 20}, {6, 10, 24, 20}},
        // A point still casts.
        {{2, 2}, 1, {5, 5, 0, 0}, {4, 2, 4, 4}},
        {{0, 0}, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const QRectF actual = makeShadow(c.offset, c.blur).shadowBoundsForBounds(c.bounds);
        EXPECT_EQ(actual, c.expected) << c.offset.width() << ", " << c.offset.height();
    }
}

TEST(Shadow, KeyValueCodingAndObservation)
{
    Shadow shadow;
    EXPECT_EQ(shadow.shadowOffset(), QSizeF(0, 0));
    EXPECT_EQ(shadow.shadowBlurRadius(), 0.0);
    // A fresh shadow has a colour whose alpha is about a third.
    EXPECT_NEAR(shadow.shadowColor().alphaComponent(), 1.0 / 3.0, 1e-3);

    ShadowChangeCounter counter;
    // The counter observes all three keys, so changes sums notifications across them.
    for (const QString& key : {Shadow::kShadowOffsetKey, Shadow::kShadowBlurRadiusKey, Shadow::kShadowColorKey})
        shadow.addObserver(&counter, key);

    // Each key is set twice to the same value. The expected total of 3 after six sets means only a
    // real change is announced.
    shadow.setValueForKey(QSizeF(3, -3), Shadow::kShadowOffsetKey);
    shadow.setValueForKey(QSizeF(3, -3), Shadow::kShadowOffsetKey);
    shadow.setValueForKey(4.5, Shadow::kShadowBlurRadiusKey);
    shadow.setValueForKey(4.5, Shadow::kShadowBlurRadiusKey);
    shadow.setValueForKey(pf::toVariant(std::make_shared<Color>(Color::red())), Shadow::kShadowColorKey);
    shadow.setValueForKey(pf::toVariant(std::make_shared<Color>(Color::red())), Shadow::kShadowColorKey);
    EXPECT_EQ(counter.changes, 3);
    EXPECT_EQ(shadow.valueForKey(Shadow::kShadowOffsetKey).toSizeF(), QSizeF(3, -3));
    EXPECT_EQ(shadow.valueForKey(Shadow::kShadowBlurRadiusKey).toDouble(), 4.5);
    const auto colour = pf::objectCast<Color>(shadow.valueForKey(Shadow::kShadowColorKey));
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, Color::red());

    // A null variant clears the colour: both the typed getter and valueForKey then give invalid
    // values.
    shadow.setValueForKey(QVariant(), Shadow::kShadowColorKey);
    EXPECT_FALSE(shadow.shadowColor().isValid());
    EXPECT_FALSE(shadow.valueForKey(Shadow::kShadowColorKey).isValid());
    // A string is not converted to a colour but rejected with an exception.
    EXPECT_THROW(shadow.setValueForKey(QStringLiteral("red"), Shadow::kShadowColorKey), pf::InvalidArgumentException);
    // A negative blur reads back as 0, and an infinite offset component as 0.
    shadow.setShadowBlurRadius(-2);
    EXPECT_EQ(shadow.shadowBlurRadius(), 0.0);
    shadow.setShadowOffset(QSizeF(std::numeric_limits<double>::infinity(), 2));
    EXPECT_EQ(shadow.shadowOffset(), QSizeF(0, 2));
    // The three more changes are the cleared colour, the blur going from 4.5 to 0 and the offset
    // going to (0, 2). The rejected string adds none.
    EXPECT_EQ(counter.changes, 6);
    shadow.removeObserver(&counter);

    // Changing the copy's blur leaves the original at 0, so the copy holds its own values.
    const auto copy = std::static_pointer_cast<Shadow>(shadow.copy());
    EXPECT_TRUE(copy->isEqual(&shadow));
    copy->setShadowBlurRadius(9);
    EXPECT_EQ(shadow.shadowBlurRadius(), 0.0);
}

TEST(Shadow, HardShadowFallsBelowRightForANegativeHeight)
{
    // Offset (3, −3) moves the shadow 3 right and 3 down on screen. The square covers 10..29, so
    // its shadow covers 13..32.
    const QImage image = drawSquare(makeShadow({3, -3}, 0), QRectF(10, 10, 20, 20));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::blue)); // the shape on top
    EXPECT_EQ(image.pixelColor(31, 31), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(32, 14), QColor(Qt::black));
    // Hard edges: the shadow covers exactly 13..32 each way.
    EXPECT_EQ(image.pixelColor(33, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 33), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(32, 12), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(12, 31), QColor(Qt::white));
}

TEST(Shadow, OffsetIsUpOnScreenWhateverTheFlipping)
{
    // A positive height moves the shadow up.
    const QImage up = drawSquare(makeShadow({0, 5}, 0), QRectF(10, 20, 20, 20));
    // The square covers rows 20..39, and the shadow moved up by 5 covers rows 15..34. Row 41 is
    // below both.
    EXPECT_EQ(up.pixelColor(20, 16), QColor(Qt::black));
    EXPECT_EQ(up.pixelColor(20, 14), QColor(Qt::white));
    EXPECT_EQ(up.pixelColor(20, 41), QColor(Qt::white));

    // Flipped so that y grows upwards: the square lands on rows 30..49, its shadow still below.
    const QImage flipped = drawSquare(makeShadow({3, -3}, 0), QRectF(10, 10, 20, 20), [](QPainter& p) {
        p.translate(0, 60);
        p.scale(1, -1);
    });
    // The flip maps user rows 10..30 to device rows 30..50. The shadow is still 3 pixels down on
    // screen, at rows 33..52, so (11, 52) stays white only because x 11 is left of 13.
    EXPECT_EQ(flipped.pixelColor(15, 40), QColor(Qt::blue));
    EXPECT_EQ(flipped.pixelColor(31, 51), QColor(Qt::black));
    EXPECT_EQ(flipped.pixelColor(31, 31), QColor(Qt::white));
    EXPECT_EQ(flipped.pixelColor(11, 52), QColor(Qt::white));
}

TEST(Shadow, ColourAlphaIsRespected)
{
    const QImage image = drawSquare(makeShadow({3, -3}, 0, Color(0, 0, 0, 0.5)), QRectF(10, 10, 20, 20));
    // Black at half alpha over white gives a grey near 128.
    EXPECT_NEAR(grey(image, 31, 31), 128, 2);
    const QImage red = drawSquare(makeShadow({3, -3}, 0, Color(1, 0, 0, 0.5)), QRectF(10, 10, 20, 20));
    // Red at half alpha over white keeps red at 255 and halves green.
    EXPECT_EQ(red.pixelColor(31, 31).red(), 255);
    EXPECT_NEAR(red.pixelColor(31, 31).green(), 128, 2);
    // An invalid colour draws no shadow at all, but the content is still painted.
    const QImage none = drawSquare(makeShadow({3, -3}, 0, Color()), QRectF(10, 10, 20, 20));
    EXPECT_EQ(none.pixelColor(31, 31), QColor(Qt::white));
    EXPECT_EQ(none.pixelColor(15, 15), QColor(Qt::blue));
}

TEST(Shadow, BlurSpreadsThreeBoxPassesOfHalfTheRadius)
{
    // Blur 6: three passes of radius 3, so the shadow reaches 9 pixels past its hard edge at 33.
    const QImage image = drawSquare(makeShadow({3, -3}, 6), QRectF(10, 10, 20, 20));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::blue));
    EXPECT_LT(grey(image, 33, 20), 200);
    EXPECT_GT(grey(image, 32, 20), 30); // no longer solid
    EXPECT_LT(grey(image, 38, 20), 255);
    // Pixel 42 is the hard edge 33 plus 9, past the reach of three radius-3 passes.
    EXPECT_EQ(grey(image, 42, 20), 255);
    EXPECT_EQ(grey(image, 20, 42), 255);
    int previous = -1;
    // Grey must not fall anywhere from inside the shadow out to plain white.
    for (int x = 30; x <= 42; ++x) {
        EXPECT_GE(grey(image, x, 20), previous) << "x " << x;
        previous = grey(image, x, 20);
    }
    // Around the hard edge the blur is about half way.
    EXPECT_NEAR(grey(image, 33, 20) + grey(image, 32, 20), 255, 30);
}

TEST(Shadow, ScaleGrowsTheShadowUpToTheLimit)
{
    ScaleLimitGuard guard;
    const Shadow shadow = makeShadow({3, -3}, 0);
    auto doubled = [](QPainter& p) { p.scale(2, 2); };
    // The square covers 10..29 on screen; the shadow's offset doubles with the zoom.
    const QImage zoomed = drawSquare(shadow, QRectF(5, 5, 10, 10), doubled);
    EXPECT_EQ(zoomed.pixelColor(35, 35), QColor(Qt::black));
    EXPECT_EQ(zoomed.pixelColor(36, 20), QColor(Qt::white));
    // So does it with the caller's own scale.
    const QImage scaled = drawSquare(shadow, QRectF(10, 10, 20, 20), {}, 2.0);
    EXPECT_EQ(scaled.pixelColor(35, 35), QColor(Qt::black));
    EXPECT_EQ(scaled.pixelColor(36, 20), QColor(Qt::white));

    // With the limit at 1 the effective scale is capped. The offset stays 3 pixels, so the shadow
    // covers 13..32 while the square still covers 10..29.
    Shadow::setShadowScaleLimit(1.0);
    const QImage limited = drawSquare(shadow, QRectF(5, 5, 10, 10), doubled);
    EXPECT_EQ(limited.pixelColor(32, 32), QColor(Qt::black));
    EXPECT_EQ(limited.pixelColor(34, 34), QColor(Qt::white));

    // A high-resolution device is not a zoom: the offset stays 3 points, 6 pixels, within the limit.
    QImage hiDpi(60, 60, QImage::Format_ARGB32_Premultiplied);
    hiDpi.setDevicePixelRatio(2);
    hiDpi.fill(Qt::white);
    QPainter painter(&hiDpi);
    shadow.drawWithShadow(painter, [](QPainter& p) { p.fillRect(QRectF(5, 5, 10, 10), Qt::blue); });
    painter.end();
    EXPECT_EQ(hiDpi.pixelColor(35, 35), QColor(Qt::black));
    EXPECT_EQ(hiDpi.pixelColor(36, 20), QColor(Qt::white));
    // A negative limit reads back as 0.
    Shadow::setShadowScaleLimit(-5);
    EXPECT_EQ(Shadow::shadowScaleLimit(), 0.0);

    // A scale of 0 is rejected with an exception.
    EXPECT_THROW(drawSquare(shadow, QRectF(10, 10, 20, 20), {}, 0.0), pf::InvalidArgumentException);
}

TEST(Shadow, ShadowIsClippedWithTheDrawing)
{
    const QImage image = drawSquare(makeShadow({3, -3}, 2), QRectF(10, 10, 20, 20),
                                    [](QPainter& p) { p.setClipRect(QRect(0, 0, 31, 60)); });
    // The clip stops at x 30. Shadow pixels at 31 and 32, which would be dark unclipped, stay
    // white.
    EXPECT_LT(grey(image, 30, 30), 128);
    EXPECT_EQ(grey(image, 31, 30), 255);
    EXPECT_EQ(grey(image, 32, 30), 255);
}

TEST(Shadow, ArchivesRoundTrip)
{
    for (const Shadow& original :
         {makeShadow({3.5, -2}, 4.25, Color(0.1, 0.2, 0.3, 0.4)), Shadow(), makeShadow({0, 1}, 0, Color())}) {
        pf::Error error;
        const QByteArray data = pf::KeyedArchiver::archivedData(std::make_shared<Shadow>(original));
        const auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<Shadow>(data, &error);
        // On failure the unarchiver's error description is printed, and the test stops.
        ASSERT_TRUE(decoded) << error.description().toStdString();
        EXPECT_EQ(*decoded, original) << decoded->description().toStdString();
    }
}

} // namespace
