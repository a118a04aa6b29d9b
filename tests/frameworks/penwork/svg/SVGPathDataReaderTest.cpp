#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"

#include <2geom/bezier-curve.h>
#include <2geom/elliptical-arc.h>
#include <2geom/pathvector.h>
#include <2geom/svg-path-parser.h>
#include <gtest/gtest.h>

#include <string>

#include <QRandomGenerator>

#include <charconv>
#include <cstring>

namespace {

// Every curve of `paths`, its kind and its numbers to the last bit, one line each.
QString described(const Geom::PathVector& paths)
{
    QString text;
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    const auto point = [&](Geom::Point p) { return number(p.x()) + u',' + number(p.y()); };
    for (const Geom::Path& path : paths) {
        text += QStringLiteral("path from %1%2\n").arg(point(path.initialPoint()), path.closed() ? " closed" : "");
        for (size_t i = 0; i < path.size_open(); ++i) {
            const Geom::Curve& curve = path[i];
            if (const auto* bezier = dynamic_cast<const Geom::BezierCurve*>(&curve)) {
                text += QStringLiteral("  order %1:").arg(bezier->order());
                for (unsigned k = 0; k <= bezier->order(); ++k)
                    text += u' ' + point(bezier->controlPoint(k));
            } else if (const auto* arc = dynamic_cast<const Geom::EllipticalArc*>(&curve)) {
                text += QStringLiteral("  arc %1 %2 %3 %4 %5 %6 to %7")
                            .arg(point(arc->initialPoint()), number(arc->ray(Geom::X)), number(arc->ray(Geom::Y)),
                                 number(double(arc->rotationAngle())))
                            .arg(int(arc->largeArc()))
                            .arg(int(arc->sweep()))
                            .arg(point(arc->finalPoint()));
            } else {
                text += QStringLiteral("  another curve");
            }
            text += u'\n';
        }
    }
    return text;
}

Geom::PathVector throughLib2geom(const char* data)
{
    return Geom::parse_svg_path(data);
}

// Element for element and bit for bit (QPointF's own comparison allows a little).
QString firstDifference(const pf::BezierPath& a, const pf::BezierPath& b)
{
    if (a.elementCount() != b.elementCount())
        return QStringLiteral("%1 elements against %2").arg(a.elementCount()).arg(b.elementCount());
    for (int i = 0; i < a.elementCount(); ++i) {
        const pf::BezierPath::Element& p = a.elements()[i];
        const pf::BezierPath::Element& q = b.elements()[i];
        if (p.type != q.type)
            return QStringLiteral("element %1 differs in kind").arg(i);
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

// Reads `data` both ways and holds each to what lib2geom makes of `expected`.
void expectReadAs(const char* data, const char* expected)
{
    const Geom::PathVector reference = throughLib2geom(expected);
    const QString text = QString::fromLatin1(data);
    EXPECT_EQ(described(pwsvg::readPathData(text)), described(reference)) << data;
    const pf::Ref<pf::BezierPath> direct = pwsvg::readPathDataAsBezierPath(text);
    if (reference.empty()) {
        EXPECT_FALSE(direct) << data;
        return;
    }
    ASSERT_TRUE(direct) << data;
    EXPECT_EQ(firstDifference(*direct, *pf::bezierPathFromGeomPathVector(reference)), QString()) << data;
}

TEST(SVGPathDataReader, ReadsAsLib2geomReads)
{
    const char* corpus[] = {
        // Every command, absolute and relative, with implicit repeats.
        "M 10 20 L 30 40 60 80 H 90 100 V 5 6 Z",
        "m 10 20 l 30 40 60 80 h 90 100 v 5 6 z",
        "M10,20 30,40 50,60 m 5 5 1 1 2 2",
        "M 0 0 C 10 0 20 10 30 30 40 50 60 70 80 90 S 100 100 110 120 130 140 150 160",
        "m 0 0 c 10 0 20 10 30 30 10 20 30 40 50 60 s 10 10 20 30 5 5 10 10",
        "M 0 0 Q 10 20 30 0 50 50 60 60 T 80 80 100 90",
        "m 0 0 q 10 20 30 0 20 50 30 60 t 20 20 10 10",
        // A smooth curve after one of the other kind, or after none, starts at the current point.
        "M 0 0 Q 5 5 10 0 S 20 20 30 0 T 40 40",
        "M 0 0 L 5 5 S 20 20 30 0 L 1 1 T 40 40",
        // Numbers run together, signs, points, exponents.
        "M1.5.5-2e3 3e-2l.5.5-1.5.25-.1-.2",
        "M+1+2L-3-4 +5.+6. 1E2-1e+1 .5e1.5",
        "M 0.000001 123456789.123 L 1e8 -1e-8",
        // Arcs: flags written tightly, repeats, relative ends, negative radii, rotations.
        "M 0 0 a1 1 0 1 0 1.5.5",
        "M 30 40 L 110 160 A 5 5 0 01120 160",
        "M 0 0 A 50 30 45 1 1 100 0 50 30 -45 0 0 200 0",
        "m 10 10 a 20 20 0 0 1 40 0 20 20 0 1 0 -40 0 z",
        "M 0 0 A -20 20 0 0 1 40 0",
        "M 0 0 A 1 1 0 0 1 100 0",
        // Closes: again and again, a move after one, a segment after one starting where it did, a
        // line back to the start before one, and no segment at all.
        "M 0 0 L 10 0 L 10 10 L 0 0 Z",
        "M 0 0 L 10 0 L 10 10 Z L 20 20 Z Z",
        "M 0 0 L 10 0 Z m 5 5 l 1 1 z l 2 2",
        "M 5 5 Z",
        "M 1 2 M 3 4 L 5 6",
        // Whitespace of every kind SVG allows, and none.
        "\t\n M\r\n1\t2 ,3\n,4  ",
        "M0,0L1,1H2V3C4,5,6,7,8,9S1,2,3,4Q5,6,7,8T9,9A1,1,0,0,1,20,20Z",
        "",
        "   ",
    };
    for (const char* data : corpus)
        expectReadAs(data, data);
}

// Data draws up to its first error: the segments whole before it, the close too, and none of
// the segment it cuts short.
TEST(SVGPathDataReader, DrawsUpToTheFirstError)
{
    struct Case {
        const char* data;
        const char* drawn;
    };
    // Numbers of more digits than a double holds: whether they overflow, underflow or neither
    // is told by their first digit other than 0 and their exponent together.
    const std::string zeros(400, '0');
    const std::string overflowing = "M 0 0 L 1" + zeros + " 5";
    const std::string underflowing = "M 0 0 L 0." + zeros + "1 5";
    const std::string backInReach = "M 0 0 L 0." + zeros + "1e405 5";
    const Case cases[] = {
        {overflowing.c_str(), "M 0 0"},
        {underflowing.c_str(), "M 0 0 L 0 5"},
        {backInReach.c_str(), "M 0 0 L 10000 5"},
        {"M 10 20 L 30 40 L 50", "M 10 20 L 30 40"},
        {"M 10 20 L 30 40 50", "M 10 20 L 30 40"},
        {"M 10 20 C 1 1 2 2", "M 10 20"},
        {"M 0 0 L 5 5 L", "M 0 0 L 5 5"},
        {"M 0 0 L 5,,5", "M 0 0"},
        {"M 0 0,L 1 1", "M 0 0"},
        {"M 0 0 L 1 1,", "M 0 0 L 1 1"},
        {"M 0 0 L 5 5 # x", "M 0 0 L 5 5"},
        {"M 0 0 L 120 1x0", "M 0 0 L 120 1"},
        {"M 0 0 L 5 1e", "M 0 0 L 5 1"},
        {"M 0 0 L . 5", "M 0 0"},
        {"M 0 0 L 5 5 Z 3 3", "M 0 0 L 5 5 Z"},
        {"M 0 0 L 5 5 Z # 1", "M 0 0 L 5 5 Z"},
        {"M 0 0 L 1 1 A 5 5 0 2 1 10 10", "M 0 0 L 1 1"},
        {"M 0 0 L 1 1 A 5 5 30.5.5 1 10 10", "M 0 0 L 1 1"},
        {"L 5 5", ""},
        {"x M 0 0 L 1 1", ""},
        // Spaces SVG does not count as spaces are damage too; what is whole before them draws.
        {"M 0 0 L 5 5 L 10 0\xa0L 1 1", "M 0 0 L 5 5 L 10 0"},
        {"M 0 0 L 5 5\fL 1 1", "M 0 0 L 5 5"},
        // Numbers out of reach: not finite, or past the reading bounds.
        {"M 0 0 L 1 1 L 1e999 5 L 2 2", "M 0 0 L 1 1"},
        {"M 0 0 L 2000000000 5", "M 0 0"},
        {"M 0 0 L -1000000000.5 5", "M 0 0"},
        // A number too small to be told from zero reads as zero.
        {"M 1e-320 5 L 1 1", "M 0 5 L 1 1"},
        {"M 0 0 L 1e-400 1", "M 0 0 L 0 1"},
        // Degenerate arcs: one to where it starts is left out, one without a radius is a line.
        {"M 5 5 A 3 3 0 0 1 5 5 L 1 1", "M 5 5 L 1 1"},
        {"M 0 0 A 0 5 0 0 1 10 10", "M 0 0 L 10 10"},
        {"M 0 0 L 10 0 A 0 0 0 0 1 0 0 Z", "M 0 0 L 10 0 Z"},
    };
    for (const Case& c : cases)
        expectReadAs(c.data, c.drawn);
}

// Random data written every way SVG allows: absolute and relative, repeated arguments, commas
// or none, signs and points run together, closes and moves, read straight into a path as
// through lib2geom's paths.
QString randomData(QRandomGenerator& random)
{
    QString data;
    const auto number = [&] {
        double value = random.bounded(2000.0) - 1000.0;
        switch (random.bounded(5)) {
        case 0: value = std::round(value); break;
        case 1: value = std::round(value * 100.0) / 100.0; break;
        case 2: value /= 1000.0; break; // written as -.123 below
        case 3: return QString::number(value, 'e', random.bounded(6));
        default: break;
        }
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
    const int subpaths = 1 + random.bounded(3);
    for (int s = 0; s < subpaths; ++s) {
        data += QLatin1String(random.bounded(2) ? "M" : "m") + numbers(2 * (1 + random.bounded(2)));
        const int commands = 1 + random.bounded(8);
        for (int c = 0; c < commands; ++c) {
            const char* letters[] = {"L", "l", "H", "h", "V", "v", "C", "c", "S", "s", "Q", "q", "T", "t"};
            const int arguments[] = {2, 2, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 2, 2};
            const int which = random.bounded(14);
            data += QLatin1String(letters[which]) + numbers(arguments[which] * (1 + random.bounded(3)));
        }
        if (random.bounded(2))
            data += QLatin1String(random.bounded(2) ? " Z " : "z");
    }
    return data;
}

TEST(SVGPathDataReader, RandomDataReadsAsLib2geomReads)
{
    QRandomGenerator random(20261213);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray data = randomData(random).toLatin1();
        expectReadAs(data.constData(), data.constData());
        if (HasFailure())
            return;
    }
}

// Numbers come out as the correctly rounded doubles from_chars gives, also where the digits are
// too many for a whole number to hold exactly (the first there rounds wrongly if divided as one)
// and where an exponent moves the point.
TEST(SVGPathDataReader, NumbersReadAsFromChars)
{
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
                             "0.000000000000000000001",
                             "1.5e3",
                             "-2E-3",
                             "3e8",
                             "7.5e-22",
                             "123456789e-30",
                             "1e-300",
                             "4.9406564584124654e-300"};
    for (const char* text : numbers) {
        const QString data = QStringLiteral("M %1 7 L 1 1").arg(QLatin1String(text));
        const pf::Ref<pf::BezierPath> path = pwsvg::readPathDataAsBezierPath(data);
        ASSERT_TRUE(path) << text;
        double expected = 0.0;
        std::from_chars(text, text + std::strlen(text), expected);
        const double read = path->elements()[0].points[0].x();
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " against " << expected;
    }
}

} // namespace
