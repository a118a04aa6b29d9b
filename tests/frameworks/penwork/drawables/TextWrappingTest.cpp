#include "frameworks/penwork/drawables/PWTextLayout.h"

#include <QTextDocument>
#include <QTextOption>

#include <gtest/gtest.h>

#include <cmath>

namespace {

PWTextFormat headingFormat()
{
    PWTextFormat format;
    format.font.setPointSizeF(96.0);
    format.wrapsLines = true;
    return format;
}

// The lines `text` takes in a box as narrow as a click makes it.
int linesInNarrowBox(const QString& text)
{
    const PWTextFormat format = headingFormat();
    PWTextLayout one(QStringLiteral("S"), format);
    one.layOutInBox(QSizeF(200, 40));
    PWTextLayout layout(text, format);
    layout.layOutInBox(QSizeF(200, 40));
    return int(std::lround(layout.textHeight() / one.textHeight()));
}

// A heading breaks between its words, never inside one, however narrow its box; a single
// word too wide for the line is still broken, as there is nowhere else to break it.
TEST(TextWrapping, BreaksBetweenWordsAndInsideOnlyAWordWithNoBreakAround)
{
    EXPECT_EQ(linesInNarrowBox(QStringLiteral("SUMMER FAIR 2026")), 3);
    EXPECT_GT(linesInNarrowBox(QStringLiteral("SUMMERFAIR2026")), 1);

    // While it is typed, the editor cuts no word either.
    const auto document = pwtext::editingDocument(QStringLiteral("SUMMER"), headingFormat(), 200.0);
    EXPECT_EQ(document->defaultTextOption().wrapMode(), QTextOption::WordWrap);
    PWTextFormat unwrapped = headingFormat();
    unwrapped.wrapsLines = false;
    EXPECT_EQ(pwtext::editingDocument(QStringLiteral("SUMMER"), unwrapped, 200.0)->defaultTextOption().wrapMode(),
              QTextOption::NoWrap);
}

} // namespace
