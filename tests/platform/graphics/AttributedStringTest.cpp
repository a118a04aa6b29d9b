/*
 * Tests attributed strings, then measuring and drawing them through StringDrawing. Attributes are
 * kept as runs over the text, and the run counts show where edits split runs and where equal
 * neighbours merge again. Replacing characters is checked to carry the replaced character's
 * attributes to the new text. styled builds the input for the layout checks: a paragraph style
 * with a chosen line-break mode plus a 12-point font. The final test draws red text into an image
 * and counts the red pixels.
 */
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/graphics/StringDrawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using pf::AttributedString;
using pf::TextRange;

// The value 1, used as the underline style below; the checks need only that equal values compare
// equal.
QVariant bold()
{
    return 1;
}

TEST(AttributedStringTest, EditsSplitAndMergeRuns)
{
    AttributedString text(QStringLiteral("hello world"));
    text.addAttribute(pf::kUnderlineStyleAttributeName, bold(), TextRange{2, 3});
    // Underlining {2, 3} of "hello world" splits its one run into three: [0, 2), [2, 5) and [5,
    // 11).
    ASSERT_EQ(text.runs().size(), 3);
    TextRange range;
    EXPECT_EQ(text.attributesAtIndex(3, &range).value(pf::kUnderlineStyleAttributeName), bold());
    // The reported range is the whole run that holds index 3, not that character alone.
    EXPECT_EQ(range, (TextRange{2, 3}));
    EXPECT_TRUE(text.attributesAtIndex(5).isEmpty());
    // Out-of-range edits are clipped; equal neighbours merge again.
    text.addAttribute(pf::kUnderlineStyleAttributeName, bold(), TextRange{5, 100});
    // {2, 3} and the clipped {5, 6} meet at 5 and merge, leaving the plain [0, 2) and the
    // underlined [2, 11).
    EXPECT_EQ(text.runs().size(), 2);
    text.removeAttribute(pf::kUnderlineStyleAttributeName, TextRange{0, 11});
    // Removing over the whole text leaves a single run with no attributes.
    EXPECT_EQ(text.runs().size(), 1);

    // Replaced text takes the attributes of the first character it replaces.
    AttributedString edited(QStringLiteral("abc"));
    edited.addAttribute(pf::kKernAttributeName, 2.0, TextRange{1, 1});
    // The kern of 2 on "b" (index 1) spreads to all of "XYZ" at indexes 1 to 3, and "c", now at
    // index 4, has none.
    edited.replaceCharacters(TextRange{1, 1}, QStringLiteral("XYZ"));
    EXPECT_EQ(edited.string(), QStringLiteral("aXYZc"));
    EXPECT_EQ(edited.attributeAtIndex(pf::kKernAttributeName, 3), 2.0);
    EXPECT_FALSE(edited.attributeAtIndex(pf::kKernAttributeName, 4).isValid());
    // The substring of the three inserted characters is one run, since all three carry the same
    // kern.
    EXPECT_EQ(edited.substring(TextRange{1, 3}).runs().size(), 1);
    EXPECT_EQ(edited.substring(TextRange{1, 3}).string(), QStringLiteral("XYZ"));
}

AttributedString styled(const QString& text, int lineBreakMode)
{
    auto style = std::make_shared<pf::ParagraphStyle>();
    style->setLineBreakMode(lineBreakMode);
    auto font = std::make_shared<pf::Font>(pf::Font::fromName(QStringLiteral("DejaVu Sans"), 12));
    return AttributedString(
        text,
        {{pf::kParagraphStyleAttributeName, pf::toVariant(style)}, {pf::kFontAttributeName, pf::toVariant(font)}});
}

TEST(AttributedStringTest, MeasuringWrapsAndTruncates)
{
    const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog");
    // With no size limit the text lies on one line, whose height the later checks compare against.
    const QSizeF oneLine = pf::StringDrawing::size(styled(text, pf::LineBreakByWordWrapping));
    // Height 0 sets no height limit here, which is why the wrapped text can grow past two lines.
    const QSizeF wrapped = pf::StringDrawing::size(styled(text, pf::LineBreakByWordWrapping), QSizeF(80, 0));
    EXPECT_LE(wrapped.width(), 80);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    // A height limit keeps only the lines that fit.
    const QSizeF limited =
        pf::StringDrawing::size(styled(text, pf::LineBreakByWordWrapping), QSizeF(80, oneLine.height() * 2));
    EXPECT_LE(limited.height(), oneLine.height() * 2);
    // Truncating modes stay on one line within the width.
    const QSizeF truncated = pf::StringDrawing::size(styled(text, pf::LineBreakByTruncatingMiddle), QSizeF(80, 0));
    EXPECT_LE(truncated.width(), 80);
    // Middle truncation keeps exactly one line's height while fitting within the width of 80.
    EXPECT_DOUBLE_EQ(truncated.height(), oneLine.height());
    // An empty string measures zero by zero.
    EXPECT_EQ(pf::StringDrawing::size(AttributedString()), QSizeF(0, 0));
}

TEST(AttributedStringTest, DrawsInItsForegroundColour)
{
    AttributedString text = styled(QStringLiteral("MMMM"), pf::LineBreakByWordWrapping);
    text.addAttribute(pf::kForegroundColorAttributeName, pf::toVariant(std::make_shared<pf::Color>(pf::Color::red())),
                      TextRange{0, 4});
    QImage image(80, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        pf::StringDrawing::draw(painter, text, QRectF(0, 0, 80, 30));
    }
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red when its red exceeds 200 and its green is below 80.
            // Antialiased edges blend with the white background, so the check asks for more than
            // ten such pixels rather than an exact count.
            red += c.red() > 200 && c.green() < 80;
        }
    EXPECT_GT(red, 10);
}

} // namespace
