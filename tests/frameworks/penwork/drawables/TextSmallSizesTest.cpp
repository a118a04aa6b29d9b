// Text far smaller than a point (labels of maps drawn in kilometres or degrees): it lays out,
// measures and draws as the same text at a common size does, scaled down, and never crashes.
#include "frameworks/penwork/drawables/PWTextLayout.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

PWTextFormat formatOfSize(double size)
{
    PWTextFormat format;
    format.font.setPointSizeF(size);
    format.wrapsLines = false;
    return format;
}

PWTextLayout boxLayout(const QString& text, const PWTextFormat& format)
{
    PWTextLayout layout(text, format);
    layout.layOutInBox(QSizeF(1e6, 1e6));
    return layout;
}

int inked(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

// The shape drawn through `scale` into a white image.
QImage drawn(PWDrawableObject& shape, double scale)
{
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    pf::GraphicsContextScope scope(painter, true, false);
    shape.drawContent();
    return image;
}

} // namespace

// The sizes that crashed (under half a pixel), those laid out enlarged and a common one: each
// measures as the 12 point text does, in proportion, in a box and along a path.
TEST(TextSmallSizes, SmallTextMeasuresAsCommonTextScaledDown)
{
    const QString text = QStringLiteral("small labels\nof a map");
    const PWTextLayout common = boxLayout(text, formatOfSize(12.0));
    ASSERT_EQ(common.lineCount(), 2);
    const QRectF commonInk = common.glyphs().boundingRect();
    for (double size : {0.3, 0.1, 1e-9, 0.49, 3.0, 7.9, 30.0}) {
        SCOPED_TRACE(size);
        const double scale = size / 12.0;
        const PWTextLayout small = boxLayout(text, formatOfSize(size));
        EXPECT_EQ(small.lineCount(), 2);
        EXPECT_NEAR(small.textWidth() / scale, common.textWidth(), common.textWidth() * 0.03);
        EXPECT_NEAR(small.textHeight() / scale, common.textHeight(), common.textHeight() * 0.08);
        const QRectF ink = small.glyphs().boundingRect();
        EXPECT_NEAR(ink.width() / scale, commonInk.width(), commonInk.width() * 0.03);
        EXPECT_NEAR(ink.height() / scale, commonInk.height(), commonInk.height() * 0.08);

        PWTextLayout along(QStringLiteral("along"), formatOfSize(size));
        along.layOutAlongPath(*pf::BezierPath::pathWithPolygon({QPointF(0, 0), QPointF(100.0 * size, 0)}, false),
                              PWTextFormat::LayoutOnPath);
        EXPECT_FALSE(along.glyphs().isEmpty());
        EXPECT_FALSE(along.overflowsBox());
        EXPECT_LT(along.glyphs().boundingRect().width(), 5.0 * size);
    }
}

// A stretch in a tiny font within common text (a size set for the runs alone) lays out in
// proportion to the rest.
TEST(TextSmallSizes, TinyRunWithinCommonText)
{
    const double common = boxLayout(QStringLiteral("AAAA"), formatOfSize(12.0)).textWidth();
    PWTextFormat mixed = formatOfSize(12.0);
    QFont tiny = mixed.font;
    tiny.setPointSizeF(0.3);
    mixed.runs = {PWTextRun{2, 2, tiny, QColor()}};
    const PWTextLayout layout = boxLayout(QStringLiteral("AAAA"), mixed);
    EXPECT_NEAR(layout.textWidth(), common * (2.0 + 2.0 * 0.3 / 12.0) / 4.0, common * 0.02);
    const double height = boxLayout(QStringLiteral("AA"), formatOfSize(12.0)).textHeight();
    EXPECT_NEAR(layout.textHeight(), height, height * 0.06);
}

// The road of the crash: a text shape sized by its attributes is measured as it joins a layer,
// and draws as the same text a hundred times larger does at a hundredth of the scale. Size 0
// means no size: the font's own.
TEST(TextSmallSizes, TextShapesOfSmallAndZeroSizesMeasureAndDraw)
{
    for (double size : {0.3, 0.1, 1e-9, 0.0}) {
        SCOPED_TRACE(size);
        auto shape = PWTextShape::textShapeWithRect(QRectF(1, 1, 1000, 1000), QStringLiteral("small"),
                                                    std::make_shared<PWStyle>());
        shape->setTextAttributes({{kPWTextFontSizeAttribute, size}});
        const QRectF bounds = shape->bounds();
        EXPECT_TRUE(std::isfinite(bounds.width()) && std::isfinite(bounds.height()));
        EXPECT_FALSE(bounds.isEmpty());
    }
    auto small =
        PWTextShape::textShapeWithRect(QRectF(0.01, 0.01, 2, 1), QStringLiteral("small"), std::make_shared<PWStyle>());
    small->setTextAttributes({{kPWTextFontSizeAttribute, 0.3}});
    auto large =
        PWTextShape::textShapeWithRect(QRectF(1, 1, 200, 100), QStringLiteral("small"), std::make_shared<PWStyle>());
    large->setTextAttributes({{kPWTextFontSizeAttribute, 30.0}});
    const int smallInk = inked(drawn(*small, 100.0));
    const int largeInk = inked(drawn(*large, 1.0));
    EXPECT_GT(largeInk, 100);
    EXPECT_NEAR(smallInk, largeInk, largeInk * 0.15);
}

TEST(TextSmallSizes, TextPathOfATinySizeDraws)
{
    auto path =
        PWTextPath::textPathWithPath(*pf::BezierPath::pathWithPolygon({QPointF(0.01, 0.3), QPointF(2, 0.3)}, false),
                                     QStringLiteral("small"), std::make_shared<PWStyle>());
    path->setTextAttributes({{kPWTextFontSizeAttribute, 0.3}});
    EXPECT_FALSE(path->bounds().isEmpty());
    EXPECT_GT(inked(drawn(*path, 100.0)), 100);
}

// Fonts too small for Qt to load are still told apart and named by what they resolve to.
TEST(TextSmallSizes, TinyFontsResolveAsTheirFamilies)
{
    QFont serif(QStringLiteral("Noto Serif"));
    serif.setPointSizeF(0.3);
    serif.setBold(true);
    const pf::Font named = pf::Font::fromQFont(serif);
    ASSERT_TRUE(named.isValid());
    EXPECT_EQ(named.familyName(), pf::Font::fromQFont(QFont(QStringLiteral("Noto Serif"), 12)).familyName());
    EXPECT_TRUE(named.isBold());

    // A stretch in another family of the same tiny size is a run of its own.
    PWTextFormat format = formatOfSize(0.3);
    format.font.setFamily(QStringLiteral("Noto Sans"));
    QTextDocument document;
    document.setDefaultFont(format.font);
    document.setPlainText(QStringLiteral("sans serif"));
    QTextCursor cursor(&document);
    cursor.setPosition(5);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    QTextCharFormat other;
    other.setFont(serif, QTextCharFormat::FontPropertiesAll);
    cursor.mergeCharFormat(other);
    const PWTextRuns runs = pwtext::runsFromDocument(document, format);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().start, 5);
    EXPECT_EQ(runs.first().length, 5);
}
