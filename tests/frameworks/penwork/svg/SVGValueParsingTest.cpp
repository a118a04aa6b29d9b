#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

TEST(SVGValueParsing, ColourForms)
{
    struct Case {
        const char* text;
        QColor expected; // invalid: not a colour
    };
    const Case cases[] = {
        {"green", QColor(0, 128, 0)},
        {"#0a0", QColor(0, 0xaa, 0)},
        {" #A0b ", QColor(0xaa, 0, 0xbb)},
        {"#1a2B3c", QColor(0x1a, 0x2b, 0x3c)},
        {"#12g", QColor()},
        {"#1a2b3g", QColor()},
        {"#00800080", QColor(0, 128, 0, 128)},
        {"#0808", QColor(0, 0x88, 0, 0x88)},
        {"rgb(0 128 0)", QColor(0, 128, 0)},
        {"rgb(0%, 50%, 0%)", QColor(0, 128, 0)},
        {"hsl(120, 100%, 25%)", QColor(0, 128, 0)},
        {"hsl(120, 200%, 25%)", QColor(0, 128, 0)}, // saturation clamped
        {"hsl(480, 100%, 25%)", QColor(0, 128, 0)}, // a hue past a turn wraps
        {"hsla(120, 100%, 25%, 0.5)", QColor(0, 128, 0, 128)},
        {"hsl(0.3333turn, 100%, 25%)", QColor(0, 128, 0)}, // hue as any angle
        {"hsl(133.33grad 100% 25%)", QColor(0, 128, 0)},
        {"hsl(2.0944rad, 100%, 25%)", QColor(0, 128, 0)},
        {"hsl(120deg 100% 25% / 0.5)", QColor(0, 128, 0, 128)},
        {"rgb(0, 128, 0", QColor(0, 128, 0)}, // closed where the text ends
        {"rgb(0, 128, 0) x", QColor()},
        {"hsl(1turns, 100%, 25%)", QColor()},
        {"#12345", QColor()},
        {"hsl(1, 2)", QColor()},
        {"#gg0000", QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto colour = pwsvg::parseColour(QString::fromLatin1(c.text));
        ASSERT_EQ(colour.has_value(), c.expected.isValid());
        if (!colour)
            continue;
        EXPECT_NEAR(colour->red(), c.expected.red(), 1);
        EXPECT_NEAR(colour->green(), c.expected.green(), 1);
        EXPECT_NEAR(colour->blue(), c.expected.blue(), 1);
        EXPECT_NEAR(colour->alpha(), c.expected.alpha(), 1);
    }
    // The short forms read as Qt reads them, to the last of their 16 bits a channel.
    EXPECT_EQ(*pwsvg::parseColour(u"#1a2B3c"), QColor::fromString(QStringLiteral("#1a2b3c")));
    EXPECT_EQ(*pwsvg::parseColour(u"#A0b"), QColor::fromString(QStringLiteral("#a0b")));
}

// The correctly rounded double `text` names, as the standard library reads it.
double roundedValue(const QByteArray& text)
{
    double value = 0.0;
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    std::from_chars(begin, text.constData() + text.size(), value);
    return value;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SVGValueParsing, NumbersReadToTheNearestDouble)
{
    // Short numbers take a quicker way than long ones; both must land on the same double, the
    // sign of zero included.
    const char* texts[] = {
        "0",
        "-0",
        "+7",
        "0.1",
        "-.5",
        "1518.68",
        "2.54",
        "1e22",
        "1e23",
        "1e-22",
        "1.5e-23",
        "3.25E+2",
        "123456789012345",
        "1234567890123456",
        "9007199254740993",
        "0.000000000000000000000012345",
        "179769313486231570000000000000000000000000000000000000000000000000000000",
        "4.9e-324",
        "0.30000000000000004",
        "00000000000000000000000000001.5",
        "1.000000000000000000000000001",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto value = pwsvg::parseNumber(QString::fromLatin1(text));
        ASSERT_TRUE(value);
        EXPECT_TRUE(sameBits(*value, roundedValue(text))) << *value;
    }
    // Decimals of every length and scale a document writes, compared to the last bit.
    QRandomGenerator random(76);
    for (int k = 0; k < 20000; ++k) {
        QByteArray text = random.bounded(2) ? "-" : "";
        text += QByteArray::number(random.bounded(1 + random.bounded(1000000000)));
        if (random.bounded(4) != 0) {
            text += '.';
            const int fraction = 1 + random.bounded(12);
            for (int d = 0; d < fraction; ++d)
                text += char('0' + random.bounded(10));
        }
        if (random.bounded(5) == 0)
            text += 'e' + QByteArray::number(random.bounded(61) - 30);
        const auto value = pwsvg::parseNumber(QString::fromLatin1(text));
        ASSERT_TRUE(value) << text.constData();
        ASSERT_TRUE(sameBits(*value, roundedValue(text))) << text.constData() << " read as " << *value;
    }
}

TEST(SVGValueParsing, NumbersThatDoNotRead)
{
    // Overflow, underflow from non-zero digits, digits of other scripts anywhere in a number,
    // and what is no number at all.
    const char16_t* texts[] = {u"1e400",      u"-1e400",  u"1e-400",   u"0.0000001e-330",
                               u"\u0663",     u"1\u0663", u"1.\u0663", u"1e\u0663",
                               u"1e+5\u0663", u".",       u"-",        u"e5",
                               u"1e",         u"1 2",     u""};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_FALSE(pwsvg::parseNumber(QStringView(text)));
    }
    // A zero written with an exponent too large to scale by is still zero.
    EXPECT_EQ(pwsvg::parseNumber(u"0e99999"), 0.0);
    // Lengths, lists and points stop where a digit of another script stands, as they stop at
    // any other damage.
    EXPECT_FALSE(pwsvg::parseLength(u"5\u0663px"));
    EXPECT_TRUE(pwsvg::parseNumberList(u"1 2\u0663 3").isEmpty());
    EXPECT_EQ(pwsvg::parsePointList(u"1,2 3,4\u0663 5,6"), QList<QPointF>({QPointF(1, 2)}));
    EXPECT_EQ(pwsvg::parsePointList(u"1,2 3,4 5"), QList<QPointF>({QPointF(1, 2), QPointF(3, 4)}));
    EXPECT_EQ(pwsvg::parsePointList(u"1-2-3-4.5.5"), QList<QPointF>({QPointF(1, -2), QPointF(-3, -4.5)}));
}

TEST(SVGValueParsing, LengthUnits)
{
    struct Case {
        const char* text;
        double expected; // in a 200 x 100 viewport, font size 10
    };
    const Case cases[] = {
        // Absolute units keep CSS's ratios to the px, so "1in" and "96px" agree in one file.
        {"5", 5},       {"5px", 5},     {"1in", 96},
        {"2.54cm", 96}, {"25.4mm", 96}, {"101.6Q", 96},
        {"72pt", 96},   {"6pc", 96},    {"-1.5mm", -1.5 * 96 / 25.4},
        {"2em", 20},    {"10vw", 20},   {"10vh", 10},
        {"10vmin", 10}, {"10vmax", 20}, {"50%", 100},
    };
    for (const Case& c : cases) {
        const auto length = pwsvg::parseLength(QString::fromLatin1(c.text));
        ASSERT_TRUE(length) << c.text;
        EXPECT_NEAR(pwsvg::resolveLength(*length, pwsvg::LengthAxis::Horizontal, QSizeF(200, 100), 10.0), c.expected,
                    1e-9)
            << c.text;
    }
    EXPECT_FALSE(pwsvg::parseLength(u"10furlongs"));
}

} // namespace
