/*
 * Checks badge labels, the mask chosen and sized for a label, and badge pixels, then the fit,
 * cover and alignment arithmetic behind nicely scaled images. Two helpers build solid test images
 * and read alpha at fractional positions, so assertions hold whatever the bitmap's pixel size. The
 * badge tests run from label text, through the mask picked for the label's length, to the final
 * image size and colours. The scaling tests run from bare size maths to real letter-boxed and
 * cropped images.
 */
#include "widgets/CTBadge.h"
#include "widgets/Image+NiceScaling.h"

#include "platform/foundation/Exception.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using pf::Ref;

Ref<pf::Image> solidImage(QSizeF size, QColor colour)
{
    QImage pixels(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(colour);
    return pf::Image::fromQImage(pixels, size);
}

// Maps fractions 0 to 1 onto the first and last pixel, so on a 50-wide bitmap fx = 1 reads column
// 49 and fx = 0.5 reads column 24.
int alphaAt(const QImage& image, double fx, double fy)
{
    return qAlpha(image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1))));
}

TEST(CTBadge, LabelsForValuesAndLongStrings)
{
    EXPECT_EQ(CTBadge::stringForValue(0), QStringLiteral("0"));
    EXPECT_EQ(CTBadge::stringForValue(99999), QStringLiteral("99999"));
    // Values up to 99999 print as digits; from 100000 the label is a single infinity sign.
    EXPECT_EQ(CTBadge::stringForValue(100000), QStringLiteral("∞"));

    const auto badge = CTBadge::systemBadge();
    EXPECT_EQ(badge->badgeColor(), pf::Color::red());
    EXPECT_EQ(badge->labelColor(), pf::Color::white());
    const pf::AttributedString shortened = badge->labelForString(QStringLiteral("123456"), 11);
    // At point size 11 a six-character string is cut to its first three characters plus an
    // ellipsis and a zero-width space, five characters in all, while five characters still fit
    // unchanged.
    EXPECT_EQ(shortened.string(), QStringLiteral("123") + QChar(0x2026) + QChar(0x200B));
    EXPECT_EQ(badge->labelForString(QStringLiteral("12345"), 11).string(), QStringLiteral("12345"));
    EXPECT_EQ(badge->labelForString(QString(), 11).string(), QString());

    struct Case {
        unsigned size;
        bool helvetica;
    };
    // Each case renders "7" at one size; both must carry a bold-looking font of that point size,
    // but only the 11-point case must be exactly the bold system font.
    for (const Case& c : {Case{11, false}, Case{24, true}}) {
        const auto label = badge->labelForString(QStringLiteral("7"), c.size);
        const auto font = pf::fromVariant<Ref<pf::Font>>(label.attributeAtIndex(pf::kFontAttributeName, 0));
        ASSERT_TRUE(font);
        EXPECT_DOUBLE_EQ(font->pointSize(), double(c.size));
        EXPECT_EQ(font->qFont().bold() || font->qFont().weight() >= QFont::DemiBold, true);
        if (!c.helvetica) {
            EXPECT_EQ(*font, pf::Font::boldSystemFont(11));
        }
    }
}

TEST(CTBadge, MasksByLabelLength)
{
    // Lengths 0 to 2 share the first mask and lengths 5 and 6 share the last; no mask named for
    // length 2 is expected.
    const QStringList names{"CTBadge_1.pdf", "CTBadge_1.pdf", "CTBadge_1.pdf", "CTBadge_3.pdf",
                            "CTBadge_4.pdf", "CTBadge_5.pdf", "CTBadge_5.pdf"};
    for (unsigned length = 0; length < unsigned(names.size()); ++length)
        EXPECT_EQ(CTBadge::maskNameForLength(length), names.at(int(length))) << length;
    // Resized copies: the shared artwork keeps its size.
    const QSizeF natural = pf::Image::imageNamed(QStringLiteral("CTBadge_1"))->size();
    const Ref<pf::Image> mask = CTBadge::badgeMaskOfSize(46, 1);
    EXPECT_DOUBLE_EQ(mask->size().height(), 46);
    // The mask is scaled to height 46 with its width kept in proportion to the artwork's natural
    // size.
    EXPECT_DOUBLE_EQ(mask->size().width(), natural.width() * 46 / natural.height());
    EXPECT_EQ(pf::Image::imageNamed(QStringLiteral("CTBadge_1"))->size(), natural);
}

TEST(CTBadge, ImageSizesFollowTheMaskAndShadow)
{
    const auto badge = CTBadge::systemBadge();
    struct Case {
        double size;
        QString label;
        double a;
        double b;
        double extraHeight;
    };
    for (const Case& c :
         {Case{23, "7", 1, 1, 1}, Case{46, "7", 1, 2, 0}, Case{23, "123456", 1, 1, 1}, Case{30, "42", 1, 2, 0}}) {
        const Ref<pf::Image> image = badge->badgeOfSize(c.size, c.label);
        // The mask is looked up from the shortened label's length, so "123456", five characters
        // after shortening, selects the length-5 mask.
        const unsigned length = unsigned(badge->labelForString(c.label, 11).length());
        const QSizeF mask = CTBadge::badgeMaskOfSize(c.size, length)->size();
        // For size 23 with "7" the image is mask width + 2 by mask height + 2 - 1 + 1; for size 46
        // it is mask width + 4 by mask height + 4 - 1.
        EXPECT_DOUBLE_EQ(image->size().width(), 2 * c.b + mask.width()) << c.size << qPrintable(c.label);
        EXPECT_DOUBLE_EQ(image->size().height(), 2 * c.b + mask.height() - c.a + c.extraHeight)
            << c.size << qPrintable(c.label);
    }
    // A zero or negative size is rejected with an exception, for both the string and the numeric
    // overloads.
    EXPECT_THROW(badge->badgeOfSize(0.0, QStringLiteral("1")), pf::Exception);
    EXPECT_THROW(badge->badgeOfSize(-5.0, quint64(1)), pf::Exception);
}

TEST(CTBadge, TheLozengeIsPaintedInTheBadgeColourAndTheOverlaySitsTopRight)
{
    const auto badge = CTBadge::badgeWithColor(pf::Color::blue(), pf::Color::white());
    // The badge is blue on white, so the colour sampled at 20% of the width, inside the lozenge,
    // must be strongly blue and weakly red.
    const QImage pixels = badge->smallBadgeForValue(8)->bitmap();
    EXPECT_LT(alphaAt(pixels, 0, 0), 40); // outside the lozenge: at most a trace of its shadow
    const QColor edge = pixels.pixelColor(int(pixels.width() * 0.2), pixels.height() / 2);
    EXPECT_GT(edge.blue(), 120);
    EXPECT_LT(edge.red(), 60);

    // The overlay for value 3 is rendered at 128 by 128: the top-right corner holds opaque badge
    // pixels and the bottom-left corner stays clear.
    const QImage overlay = badge->badgeOverlayImageForValue(3, 0, 0)->bitmap(QSize(128, 128));
    EXPECT_EQ(overlay.size(), QSize(128, 128));
    EXPECT_GT(qAlpha(overlay.pixel(110, 20)), 200);
    EXPECT_EQ(qAlpha(overlay.pixel(20, 110)), 0);
    // With 60 instead of 0 as the second argument the badge no longer covers (110, 20).
    const QImage inset = badge->badgeOverlayImageForValue(3, 60, 0)->bitmap(QSize(128, 128));
    EXPECT_EQ(qAlpha(inset.pixel(110, 20)), 0);
}

TEST(ImageNiceScaling, FittingAndCoveringSizes)
{
    struct Case {
        QSizeF image;
        QSizeF target;
        QSizeF fit;
        QSizeF cover;
    };
    // Fit uses the smaller of the two scale factors and cover the larger: 200x100 into 100x100
    // scales by 0.5 to 100x50 for fit and by 1, staying 200x100, for cover; 80x80 into 80x60 fits
    // at 0.75 as 60x60. Any zero dimension on either side gives an empty size.
    const QList<Case> cases{
        {{200, 100}, {100, 100}, {100, 50}, {200, 100}},
        {{200, 100}, {100, 50}, {100, 50}, {100, 50}},
        {{80, 80}, {80, 60}, {60, 60}, {80, 80}},
        {{100, 200}, {100, 100}, {50, 100}, {100, 200}},
        {{0, 100}, {100, 100}, {}, {}},
        {{200, 100}, {0, 50}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledSizeToFitSize(c.image, c.target), c.fit) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(scaledSizeToCoverSize(c.image, c.target), c.cover) << c.image.width() << "x" << c.image.height();
    }
}

TEST(ImageNiceScaling, CoverAlignments)
{
    struct Case {
        int alignment;
        QPointF wide; // 200 x 100 over 100 x 100
        QPointF tall; // 100 x 200 over 100 x 100
    };
    // The wide image overflows by 100 horizontally and the tall one by 100 vertically, so each
    // alignment puts that axis at 0, -50 or -100; alignment 0 centres both, and the unknown value
    // 42 leaves the origin at (0, 0).
    const QList<Case> cases{
        {0, {-50, 0}, {0, -50}},  {1, {-50, 0}, {0, -100}}, {2, {0, 0}, {0, -100}}, {3, {-100, 0}, {0, -100}},
        {4, {0, 0}, {0, -50}},    {5, {-50, 0}, {0, 0}},    {6, {0, 0}, {0, 0}},    {7, {-100, 0}, {0, 0}},
        {8, {-100, 0}, {0, -50}}, {42, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coverOriginForAlignment({200, 100}, {100, 100}, c.alignment), c.wide) << c.alignment;
        EXPECT_EQ(coverOriginForAlignment({100, 200}, {100, 100}, c.alignment), c.tall) << c.alignment;
    }
}

TEST(ImageNiceScaling, ImagesAreLetterBoxedOrCropped)
{
    const Ref<pf::Image> wide = solidImage({200, 100}, Qt::red);
    // Fitting 200x100 into 100x100 draws the image at 100x50 in the middle of a 100x100 result,
    // leaving transparent bands at top and bottom.
    const Ref<pf::Image> fitted = scaledImageToFitSize(*wide, {100, 100});
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), QSizeF(100, 100));
    const QImage pixels = fitted->bitmap(QSize(100, 100));
    EXPECT_EQ(qAlpha(pixels.pixel(50, 10)), 0); // the band above
    EXPECT_EQ(qAlpha(pixels.pixel(50, 90)), 0); // and below
    EXPECT_EQ(pixels.pixelColor(50, 50), QColor(Qt::red));

    // Covering, aligned right: the image's right half shows.
    QImage halves(200, 100, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::green);
    // Left half green, right half blue, so the colour that shows tells which half the crop kept.
    QPainter(&halves).fillRect(100, 0, 100, 100, Qt::blue);
    const Ref<pf::Image> covered = scaledImageToCoverSize(*pf::Image::fromQImage(halves, {200, 100}), {100, 100},
                                                          pf::ImageInterpolation::High, false, kCoverAlignTopRight);
    ASSERT_TRUE(covered);
    const QImage crop = covered->bitmap(QSize(100, 100));
    // The cover scale here is 1, so the 100-wide crop is exactly one half of the source; blue at
    // both x = 10 and x = 90 means the origin moved by the full 100 of overflow.
    EXPECT_EQ(crop.pixelColor(10, 50), QColor(Qt::blue));
    EXPECT_EQ(crop.pixelColor(90, 50), QColor(Qt::blue));

    // An empty source image and a zero target size both yield no image rather than an empty one.
    EXPECT_FALSE(scaledImageToFitSize(*pf::Image::make(), {100, 100}));
    EXPECT_FALSE(scaledImageToCoverSize(*wide, {0, 0}));
}

} // namespace
