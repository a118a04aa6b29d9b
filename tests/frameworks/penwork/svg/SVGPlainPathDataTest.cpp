/*
 * Checks that readPlainPathData, which takes only move, line, horizontal, vertical, cubic and
 * smooth cubic commands with closes, yields paths bit for bit equal to those made by passing
 * readPathData's result through bezierPathFromGeomPathVector, and returns null for data outside
 * that set. One test feeds seeded random data, one a table of cases marked plain or not, and one
 * number spellings checked against std::from_chars. The random test and the table both compare
 * through firstDifference, which reports the first mismatch as text.
 */
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"

#include <2geom/pathvector.h>
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <charconv>
#include <cstring>

namespace {

// The path lib2geom's reading of the data makes.
pf::Ref<pf::BezierPath> throughGeom(const QString& data)
{
    // An empty reading becomes null, so callers can test the reference path like the plain one.
    const Geom::PathVector paths = pwsvg::readPathData(data);
    return paths.empty() ? nullptr : pf::bezierPathFromGeomPathVector(paths);
}

// Element for element and bit for bit (QPointF's own comparison allows a little).
QString firstDifference(const pf::BezierPath& a, const pf::BezierPath& b)
{
    // Counts are compared first so the loop below can index both paths with the same i.
    if (a.elementCount() != b.elementCount())
        return QStringLiteral("%1 elements against %2").arg(a.elementCount()).arg(b.elementCount());
    for (int i = 0; i < a.elementCount(); ++i) {
        const pf::BezierPath::Element& p = a.elements()[i];
        const pf::BezierPath::Element& q = b.elements()[i];
        // Kinds must match before points are compared, because the point count is taken from p
        // alone and q's points are read at the same k.
        if (p.type != q.type)
            return QStringLiteral("element %1 differs in kind").arg(i);
        // Exact double comparison: a difference in the last bit fails here, and 17 significant
        // digits in the message are enough to tell any two doubles apart.
        for (int k = 0; k < p.pointCount(); ++k)
            if (p.points[k].x() != q.points[k].x() || p.points[k].y() != q.points[k].y())
                return QStringLiteral("element %1 point %2: %3,%4 against %5,%6")
                    .arg(i)
                    .arg(k)
                    .arg(p.points[k].x(), 0, 'g', 17)
                    .arg(p.points[k].y(), 0, 'g', 17)
                    .arg(q.points[k].x(), 0, 'g', 17)
                    .arg(q.points[k].y(), 0, 'g', 17);
    }
    return {};
}

// Random data of the plain commands, written every way SVG allows: absolute and relative,
// repeated arguments, commas or none, signs and points run together, closes and moves.
QString randomPlainData(QRandomGenerator& random)
{
    QString data;
    const auto number = [&] {
        // A value in [-1000, 1000): case 0 rounds it whole, case 1 to hundredths, case 2 shrinks
        // it into (-1, 1), default keeps it as drawn. No exponent form is written, since the table
        // below shows data with one is not read plainly.
        double value = random.bounded(2000.0) - 1000.0;
        switch (random.bounded(4)) {
        case 0: value = std::round(value); break;
        case 1: value = std::round(value * 100.0) / 100.0; break;
        case 2: value /= 1000.0; break; // written as -.123 below
        default: break;
        }
        // Every number gets a point, with 3 or 7 decimals, which lets a following '.' start a new
        // number. A leading zero is then dropped: "0.123" becomes ".123" and "-0.123" becomes
        // "-.123".
        QString text = QString::number(value, 'f', random.bounded(2) ? 3 : 7);
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
        return text;
    };
    const auto separator = [&](const QString& next) {
        switch (random.bounded(4)) {
        case 0: return QStringLiteral(",");
        case 1: return QStringLiteral(" , ");
        // No separator is written only before '-' or '.', where the next number still starts
        // plainly: "4.000" then "-3.000" gives "4.000-3.000".
        case 2: return next.startsWith(u'-') || next.startsWith(u'.') ? QString() : QStringLiteral(" ");
        default: return QStringLiteral("\n ");
        }
    };
    const auto numbers = [&](int count) {
        QString out;
        for (int i = 0; i < count; ++i) {
            const QString next = number();
            out += (i == 0 ? QStringLiteral(" ") : separator(next)) + next;
        }
        return out;
    };
    // One to three subpaths. A move takes 2 or 4 numbers, the second pair reading as an implicit
    // line.
    const int subpaths = 1 + random.bounded(3);
    for (int s = 0; s < subpaths; ++s) {
        data += QLatin1String(random.bounded(2) ? "M" : "m") + numbers(2 * (1 + random.bounded(2)));
        const int commands = 1 + random.bounded(8);
        for (int c = 0; c < commands; ++c) {
            const char* letters[] = {"L", "l", "H", "h", "V", "v", "C", "c", "S", "s"};
            const int which = random.bounded(10);
            // Indices 0–1 (L, l) take 2 numbers, 2–5 (H, h, V, v) take 1, 6–7 (C, c) take 6, 8–9
            // (S, s) take 4. Each set repeats 1 to 3 times.
            const int arguments = which < 2 ? 2 : which < 6 ? 1 : which < 8 ? 6 : 4;
            data += QLatin1String(letters[which]) + numbers(arguments * (1 + random.bounded(3)));
        }
        if (random.bounded(2))
            data += QLatin1String(random.bounded(2) ? " Z " : "z");
    }
    return data;
}

TEST(SVGPlainPathData, ReadsAsLib2geomReads)
{
    // A fixed seed makes any failing data string come back on the next run.
    QRandomGenerator random(20261213);
    int readPlainly = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString data = randomPlainData(random);
        const pf::Ref<pf::BezierPath> plain = pwsvg::readPlainPathData(data);
        // Data the plain reader declines is skipped; only what it reads must match.
        if (!plain)
            continue;
        ++readPlainly;
        const pf::Ref<pf::BezierPath> geom = throughGeom(data);
        ASSERT_TRUE(geom) << qPrintable(data);
        const QString difference = firstDifference(*plain, *geom);
        ASSERT_TRUE(difference.isEmpty()) << qPrintable(data) << "\n" << qPrintable(difference);
    }
    // Nearly all of it is plain; what is not is read by lib2geom.
    EXPECT_GT(readPlainly, 2700);
}

TEST(SVGPlainPathData, ReadsPlainDataAndLeavesTheRest)
{
    struct Case {
        const char* data;
        bool plain;
    };
    // A false entry only checks that the plain reader returns null. A true entry is also compared
    // with the lib2geom reading.
    const Case cases[] = {
        {"M 10 20 L 30 40", true},
        {"m10-20l.5.5-1.5.25", true},
        {"M1,2 3,4 5,6 C 7 8 9 10 11 12 z M 0 0 h 5 v 5", true},
        {"  M 1 2 L 3 4  ", true},
        {"M 0 0 C 1 1 2 2 0 0 Z", true},
        // Read by lib2geom: other commands, exponents, signs it reads its own way, damage, a
        // command short of numbers, a close over a line back to the start, a move alone.
        {"M 0 0 A 5 5 0 0 1 10 10", false},
        {"M 0 0 Q 5 5 10 0", false},
        {"M 0 0 S 5 5 10 0", true},
        {"M 0 0 C 1 2 3 4 5 5 s 5 5 10 0 S 1 1 2 2 L 3 3 S 4 4 5 5", true},
        {"M 0 0 L 1e3 5", false},
        {"M 0 0 L +1 5", false},
        {"M 0 0 L 5 5 # x", false},
        {"M 0 0 L 5", false},
        {"M 0 0 L 5 5 L", false},
        {"M 0 0 L 10 0 L 10 10 L 0 0 Z", false},
        {"M 0 0 L 10 0 Z L 5 5", false},
        {"M 5 5", false},
        {"M 0 0 L 5 5 M 1 1", false},
        {"L 5 5", false},
        {"M 0 0 L 5,,5", false},
        {"M 0 0 L 2000000000 5", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const QString data = QString::fromLatin1(c.data);
        const pf::Ref<pf::BezierPath> plain = pwsvg::readPlainPathData(data);
        EXPECT_EQ(plain != nullptr, c.plain) << c.data;
        if (plain) {
            const pf::Ref<pf::BezierPath> geom = throughGeom(data);
            ASSERT_TRUE(geom) << c.data;
            EXPECT_EQ(firstDifference(*plain, *geom), QString()) << c.data;
        }
    }
}

// Numbers come out as the correctly rounded doubles from_chars gives, also where the digits are
// too many for a whole number to hold exactly (the first there rounds wrongly if divided as one).
TEST(SVGPlainPathData, NumbersReadAsFromChars)
{
    // "9007199.254740992" and "...993" hold 2^53 and 2^53+1 as whole digits; the second cannot be
    // a double exactly.
    const char* numbers[] = {"992824000.1168783",
                             "973712576.18571540",
                             "1093.97",
                             "-0",
                             "-.5",
                             "5.",
                             "0.1",
                             "9007199.254740992",
                             "9007199.254740993",
                             "0.00000000000000000000001234567",
                             "123456789.0123456789012",
                             "0.000000000000000000001"};
    for (const char* text : numbers) {
        const QString data = QStringLiteral("M %1 7 L 1 1").arg(QLatin1String(text));
        const pf::Ref<pf::BezierPath> path = pwsvg::readPlainPathData(data);
        ASSERT_TRUE(path) << text;
        double expected = 0.0;
        // The result is not checked; every text here is a valid number, so expected is always set.
        std::from_chars(text, text + std::strlen(text), expected);
        const double read = path->elements()[0].points[0].x();
        // memcmp tells -0 from +0, which == would not, so "-0" must keep its sign.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " against " << expected;
    }
}

} // namespace
