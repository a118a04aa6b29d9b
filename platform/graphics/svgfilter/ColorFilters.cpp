/*
 * Implements feColorMatrix and feComponentTransfer on a copy of the input, changing only the
 * pixels inside the given area or subregion. Each pixel there is unpremultiplied, mapped per
 * channel, clamped to a byte with toByte and premultiplied again. colorMatrixOf turns the
 * element's type and values into a 4 x 5 row-major matrix, which applyMatrix then runs.
 * componentTransfer builds one 256-entry table per channel with transferTable and looks each byte
 * up.
 */
#include "platform/graphics/svgfilter/ColorFilters.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <cmath>

namespace pf::svgfilter {

namespace {

// Row i gives output channel i (R, G, B, A) as its dot product with (R, G, B, A, 1), so the fifth
// entry of each row is an offset.
constexpr ColorFilters::Matrix kIdentity = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

} // namespace

// Every colour row sums to 1 for any s, so greys stay grey. s = 1 gives the identity, and s = 0
// sets each channel to the luminance 0.213 R + 0.715 G + 0.072 B.
ColorFilters::Matrix ColorFilters::saturateMatrix(double s)
{
    // clang-format off
    return {
        0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s, 0, 0,
        0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s, 0, 0,
        0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s, 0, 0,
        0, 0, 0, 1, 0
    };
    // clang-format on
}

namespace {

ColorFilters::Matrix hueRotateMatrix(double degrees)
{
    // At 0 degrees the cosine is 1 and the sine is 0, and each row reduces to the identity; for
    // example, the first row becomes 1, 0, 0.
    const double r = degrees * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    // clang-format off
    return {
        0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928, 0, 0,
        0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283, 0, 0,
        0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072, 0, 0,
        0, 0, 0, 1, 0
    };
    // clang-format on
}

quint8 toByte(double v)
{
    // Written as !(v > 0) so that NaN maps to 0 along with negatives. Example: 0.5 gives
    // lround(127.5) = 128.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return quint8(std::lround(v * 255.0));
}

} // namespace

ColorFilters::Matrix ColorFilters::colorMatrixOf(const Element& primitive)
{
    FilterAttributes attributes(primitive);
    const QString type = attributes.text(QStringLiteral("type"), QStringLiteral("matrix"));
    auto values = attributes.numbers(QStringLiteral("values"));
    if (type == u"saturate") {
        if (values && values->size() == 1)
            return saturateMatrix(std::clamp(values->at(0), 0.0, 1.0));
        return kIdentity;
    }
    if (type == u"hueRotate") {
        if (values && values->size() == 1)
            return hueRotateMatrix(values->at(0));
        return kIdentity;
    }
    // The colour rows are zero and alpha becomes the luminance of the unpremultiplied colour; the
    // input's own alpha takes no part.
    if (type == u"luminanceToAlpha")
        return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125, 0.7154, 0.0721, 0, 0};
    // A matrix needs exactly 20 values. Anything else, including an unknown type, falls through to
    // the identity.
    if (type == u"matrix" && values && values->size() == 20) {
        Matrix m;
        std::copy(values->begin(), values->end(), m.begin());
        return m;
    }
    return kIdentity;
}

QImage ColorFilters::applyMatrix(const QImage& input, const Matrix& m, const QRect& area)
{
    QImage result = input.copy();
    const QRect rect = area.intersected(result.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // The matrix works on unpremultiplied colour, and the result is premultiplied again
            // after clamping.
            const QRgb plain = qUnpremultiply(row[x]);
            const double c[4] = {qRed(plain) / 255.0, qGreen(plain) / 255.0, qBlue(plain) / 255.0,
                                 qAlpha(plain) / 255.0};
            double out[4];
            for (int i = 0; i < 4; ++i)
                out[i] = m[size_t(i * 5)] * c[0] + m[size_t(i * 5 + 1)] * c[1] + m[size_t(i * 5 + 2)] * c[2]
                    + m[size_t(i * 5 + 3)] * c[3] + m[size_t(i * 5 + 4)];
            row[x] = qPremultiply(qRgba(toByte(out[0]), toByte(out[1]), toByte(out[2]), toByte(out[3])));
        }
    }
    return result;
}

QImage ColorFilters::colorMatrix(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    return applyMatrix(input, colorMatrixOf(primitive), context.subregion);
}

std::array<quint8, 256> ColorFilters::transferTable(const Element& function)
{
    std::array<quint8, 256> table;
    // Starts as the identity. Without a recognised type, v stays i / 255 and toByte maps it back
    // to i.
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = quint8(i);
    FilterAttributes attributes(function);
    const QString type = attributes.text(QStringLiteral("type"));
    const QList<double> values = attributes.numbers(QStringLiteral("tableValues")).value_or(QList<double>());
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        double v = c;
        if (type == u"table" && !values.isEmpty()) {
            const int n = int(values.size()) - 1;
            if (n == 0) {
                v = values[0];
            } else {
                // n counts the intervals between values. Example: with values {0, 1, 0} and i =
                // 191, c is about 0.749, k = 1 and v = 1 + (0.749 - 0.5) * 2 * (0 - 1), about
                // 0.502, which gives 128. min keeps c = 1 in the last interval.
                const int k = std::min(int(c * n), n - 1);
                v = values[k] + (c - double(k) / n) * n * (values[k + 1] - values[k]);
            }
        } else if (type == u"discrete" && !values.isEmpty()) {
            const int n = int(values.size());
            // n equal steps. Example: with values {0, 1}, c = 0.6 gives k = 1 and v = 1, while c =
            // 1 stays at k = n - 1.
            const int k = std::min(int(c * n), n - 1);
            v = values[k];
        } else if (type == u"linear") {
            v = attributes.number(QStringLiteral("slope"), 1) * c + attributes.number(QStringLiteral("intercept"), 0);
        } else if (type == u"gamma") {
            v = attributes.number(QStringLiteral("amplitude"), 1)
                    * std::pow(c, attributes.number(QStringLiteral("exponent"), 1))
                + attributes.number(QStringLiteral("offset"), 0);
        }
        table[size_t(i)] = toByte(v);
    }
    return table;
}

QImage ColorFilters::componentTransfer(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    std::array<std::array<quint8, 256>, 4> tables;
    const Element identity;
    // An empty Element has no type, so every channel starts with the identity table.
    for (auto& table : tables)
        table = transferTable(identity);
    static const QString names[4] = {QStringLiteral("feFuncR"), QStringLiteral("feFuncG"), QStringLiteral("feFuncB"),
                                     QStringLiteral("feFuncA")};
    // Children are matched by name. A later feFuncX for the same channel replaces an earlier one,
    // and other children are ignored.
    for (const Element& child : primitive.children) {
        for (int i = 0; i < 4; ++i) {
            if (child.name == names[i])
                tables[size_t(i)] = transferTable(child);
        }
    }
    QImage result = input.copy();
    const QRect rect = context.subregion.intersected(result.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb plain = qUnpremultiply(row[x]);
            row[x] = qPremultiply(qRgba(tables[0][size_t(qRed(plain))], tables[1][size_t(qGreen(plain))],
                                        tables[2][size_t(qBlue(plain))], tables[3][size_t(qAlpha(plain))]));
        }
    }
    return result;
}

} // namespace pf::svgfilter
