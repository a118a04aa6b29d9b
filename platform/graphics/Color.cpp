/*
 * Colours are stored as a QColor of sRGB components clamped to 0..1, or, for pattern colours, as a
 * premultiplied QImage with the QColor left invalid. Every constructor and derived colour goes
 * through unit(), so components stay in range whatever the input. Blends, alpha changes and hex
 * parsing all build a new Color rather than editing one. Archiving writes either a PNG of the
 * pattern or four doubles. initWithCoder reads them back in the same order of checks: the pattern
 * key first, then the red key.
 */
#include "platform/graphics/Color.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QBuffer>
#include <QHashFunctions>

#include <algorithm>
#include <cmath>

// Declares the coding protocol, so archivers can encode and decode the class under the name
// "pf::Color".
PF_DEFINE_CLASS_NAMED(pf::Color, pf::Object, "pf::Color")
{
    b.protocol(pf::kCodingProtocol);
}

namespace pf {

namespace {

// Archive keys shared by encodeWithCoder and initWithCoder; both must use the same strings.
const QString kRedKey = QStringLiteral("red");
const QString kGreenKey = QStringLiteral("green");
const QString kBlueKey = QStringLiteral("blue");
const QString kAlphaKey = QStringLiteral("alpha");
const QString kPatternKey = QStringLiteral("pattern");

// The NaN test is needed because std::clamp returns NaN unchanged when every comparison is false.
// For example, 1.3 gives 1, -0.2 gives 0 and NaN gives 0.
double unit(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// Rounds half away from zero: 0.5 × 255 = 127.5 becomes 128 (hex 80).
int byteOf(double component)
{
    return int(std::lround(unit(component) * 255.0));
}

// sRGB component to linear light, for relative luminance.
double linearised(double component)
{
    // For example, 0.5 becomes (0.555 / 1.055)^2.4 ≈ 0.214.
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

} // namespace

// Each component is clamped before being narrowed to float for QColor::fromRgbF.
Color::Color(double red, double green, double blue, double alpha)
    : m_colour(QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), float(unit(alpha))))
{
}

// A default QColor is invalid, so an invalid argument leaves this colour invalid.
Color::Color(const QColor& colour)
{
    if (colour.isValid()) {
        // ExtendedRgb and the other specs come back as plain, clamped sRGB.
        m_colour = colour.toRgb();
        m_colour.setRgbF(float(unit(m_colour.redF())), float(unit(m_colour.greenF())), float(unit(m_colour.blueF())),
                         float(unit(m_colour.alphaF())));
    }
}

Color Color::withWhite(double white, double alpha)
{
    return Color(white, white, white, alpha);
}

// Each HSV input is clamped, and the result is rebuilt through Color(QColor), which converts it to
// RGB components.
Color Color::withHue(double hue, double saturation, double brightness, double alpha)
{
    return Color(
        QColor::fromHsvF(float(unit(hue)), float(unit(saturation)), float(unit(brightness)), float(unit(alpha))));
}

Color Color::rgbGrey(double level)
{
    return withWhite(level);
}

// Worked example: " #abc " trims to "abc", expands to "aabbcc", and reads as bytes 170, 187 and
// 204 with alpha 255.
Color Color::fromHexString(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Checked up front because byteAt ignores toInt's ok flag, so a non-hex pair would otherwise
    // read silently as 0.
    const bool allHex = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
    if (digits.isEmpty() || !allHex)
        return Color();
    // Only three digits are expanded. A four-digit "#RGBA" is left alone and then fails the length
    // test below.
    if (digits.size() == 3) {
        // Each digit stands for itself twice: "#ABC" is "#AABBCC".
        QString expanded;
        for (QChar c : digits)
            expanded += QString(2, c);
        digits = expanded;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return Color();
    auto byteAt = [&](int index) { return digits.mid(index * 2, 2).toInt(nullptr, 16); };
    // With eight digits the last pair is alpha: "FF000080" gives alpha 128.
    const int alpha = digits.size() == 8 ? byteAt(3) : 255;
    return Color(QColor(byteAt(0), byteAt(1), byteAt(2), alpha));
}

// The pattern colour keeps a default, invalid m_colour. The image is converted so that every
// stored pattern has the same pixel format.
Color Color::patternWithImage(const QImage& image)
{
    if (image.isNull())
        throw InvalidArgumentException(QStringLiteral("+[pf::Color patternWithImage:]: nil image"));
    Color colour;
    colour.m_pattern = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return colour;
}

Color Color::black()
{
    return withWhite(0.0);
}
Color Color::white()
{
    return withWhite(1.0);
}
Color Color::grey()
{
    return withWhite(0.5);
}
// 2/3 × 255 is exactly 170, so this is "#AAAAAA"; darkGrey gives 85, "#555555".
Color Color::lightGrey()
{
    return withWhite(2.0 / 3.0);
}
Color Color::darkGrey()
{
    return withWhite(1.0 / 3.0);
}
Color Color::veryLightGrey()
{
    return withWhite(0.95);
}
Color Color::red()
{
    return Color(1.0, 0.0, 0.0);
}
Color Color::green()
{
    return Color(0.0, 1.0, 0.0);
}
Color Color::blue()
{
    return Color(0.0, 0.0, 1.0);
}
Color Color::cyan()
{
    return Color(0.0, 1.0, 1.0);
}
// Green 0.5 rounds to byte 128, so hexString gives "#FF8000".
Color Color::orange()
{
    return Color(1.0, 0.5, 0.0);
}
// Unlike a default Color this is valid: a real QColor with alpha 0, whose hexString is
// "#00000000".
Color Color::clear()
{
    return Color(0.0, 0.0, 0.0, 0.0);
}

const QImage& Color::patternImage() const
{
    if (!isPattern())
        throw InvalidArgumentException(
            QStringLiteral("-[pf::Color patternImage]: %1 is not a pattern colour").arg(description()));
    return m_pattern;
}

// The pattern is tested first. A pattern's m_colour is invalid, so the order decides the brush.
QBrush Color::brush() const
{
    if (isPattern())
        return QBrush(m_pattern);
    if (m_colour.isValid())
        return QBrush(m_colour);
    return QBrush();
}

// An invalid colour reads alpha 0, while a pattern reads 1.
double Color::alphaComponent() const
{
    if (isPattern())
        return 1.0;
    return m_colour.isValid() ? m_colour.alphaF() : 0.0;
}

double Color::hueComponent() const
{
    // Saturation and brightness below also read 0 for patterns and invalid colours, since both
    // have an invalid m_colour.
    if (!m_colour.isValid())
        return 0.0;
    // QColor answers -1 for the hue of a grey.
    return std::max(0.0, double(m_colour.hsvHueF()));
}

double Color::saturationComponent() const
{
    return m_colour.isValid() ? m_colour.hsvSaturationF() : 0.0;
}

double Color::brightnessComponent() const
{
    return m_colour.isValid() ? m_colour.valueF() : 0.0;
}

// Example: Color(1, 0.5, 0, 0.5) gives "#FF800080". An alpha of 0.999 rounds to byte 255, so it is
// printed without an alpha pair.
QString Color::hexString() const
{
    if (!m_colour.isValid())
        return QString();
    // Pads to two digits in base 16, so 10 gives "0a", made upper case at the end.
    auto hex = [](double component) { return QStringLiteral("%1").arg(byteOf(component), 2, 16, QLatin1Char('0')); };
    QString text = QLatin1Char('#') + hex(redComponent()) + hex(greenComponent()) + hex(blueComponent());
    if (byteOf(alphaComponent()) != 255)
        text += hex(alphaComponent());
    return text.toUpper();
}

// Pure green gives 0.7152. Patterns and invalid colours give 0.
double Color::luminosity() const
{
    return 0.2126 * redComponent() + 0.7152 * greenComponent() + 0.0722 * blueComponent();
}

Color Color::contrastingColor() const
{
    // Mid grey 0.5 linearises to 0.214: against black the ratio is 0.264 / 0.05 = 5.28, against
    // white 1.05 / 0.264 = 3.98, so the answer is black. The switch-over is at a luminance of
    // about 0.179; a tie answers black. Patterns and invalid colours read as 0 and get white.
    const double luminance = 0.2126 * linearised(redComponent()) + 0.7152 * linearised(greenComponent())
        + 0.0722 * linearised(blueComponent());
    // Contrast ratios as (lighter + 0.05) / (darker + 0.05) against black (0) and white (1).
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstBlack >= againstWhite ? black() : white();
}

Color Color::blendedWith(const QColor& target, double fraction) const
{
    // Pattern colours also return here unchanged, because their m_colour is invalid.
    if (!m_colour.isValid())
        return *this;
    const double f = unit(fraction);
    auto mix = [f](double from, double to) { return from + (to - from) * f; };
    // Only the target's RGB is used, and this colour's alpha is kept. Red highlighted by 0.5 gives
    // (1, 0.5, 0.5).
    return Color(mix(redComponent(), target.redF()), mix(greenComponent(), target.greenF()),
                 mix(blueComponent(), target.blueF()), alphaComponent());
}

Color Color::highlightWithLevel(double level) const
{
    return blendedWith(QColor(255, 255, 255), level);
}

Color Color::shadowWithLevel(double level) const
{
    return blendedWith(QColor(0, 0, 0), level);
}

// Patterns and invalid colours come back unchanged. The new alpha is clamped by the constructor.
Color Color::colorWithAlphaComponent(double alpha) const
{
    if (!m_colour.isValid())
        return *this;
    return Color(redComponent(), greenComponent(), blueComponent(), alpha);
}

// Both members must match, so two patterns are equal only when their images compare equal.
bool Color::operator==(const Color& other) const
{
    return m_colour == other.m_colour && m_pattern == other.m_pattern;
}

Ref<Object> Color::copy() const
{
    return std::make_shared<Color>(*this);
}

// A null pointer or a non-Color object fails the cast and compares unequal.
bool Color::isEqual(const Reflective* other) const
{
    const auto* colour = dynamic_cast<const Color*>(other);
    return colour && *this == *colour;
}

// Patterns hash only by size, so equal images always hash alike. Invalid colours all hash to 0.
size_t Color::hash() const
{
    if (isPattern())
        return qHash(m_pattern.width()) ^ qHash(m_pattern.height());
    return m_colour.isValid() ? qHash(quint64(m_colour.rgba64())) : 0;
}

QString Color::description() const
{
    if (isPattern())
        return QStringLiteral("<pf::Color pattern %1 x %2>").arg(m_pattern.width()).arg(m_pattern.height());
    if (!m_colour.isValid())
        return QStringLiteral("<pf::Color invalid>");
    return QStringLiteral("<pf::Color %1 %2 %3 %4>")
        .arg(redComponent())
        .arg(greenComponent())
        .arg(blueComponent())
        .arg(alphaComponent());
}

// A pattern writes only its PNG bytes under the pattern key, with no components.
void Color::encodeWithCoder(KeyedArchiver& coder) const
{
    if (isPattern()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_pattern.save(&buffer, "PNG");
        coder.encodeData(png, kPatternKey);
        return;
    }
    // An invalid colour writes no components and reads back invalid.
    if (!m_colour.isValid())
        return;
    coder.encodeDouble(redComponent(), kRedKey);
    coder.encodeDouble(greenComponent(), kGreenKey);
    coder.encodeDouble(blueComponent(), kBlueKey);
    coder.encodeDouble(alphaComponent(), kAlphaKey);
}

// Components read back go through the clamping constructor, so out-of-range archived values arrive
// clamped to 0..1.
void Color::initWithCoder(KeyedUnarchiver& coder)
{
    if (coder.containsValueForKey(kPatternKey)) {
        // QImage refuses images beyond its allocation limit, so a hostile size fails here too.
        const QImage image = QImage::fromData(coder.decodeData(kPatternKey), "PNG");
        if (image.isNull())
            throw InvalidArgumentException(QStringLiteral("-[pf::Color initWithCoder:]: unreadable pattern image"));
        *this = patternWithImage(image);
        return;
    }
    // With no red key the archive came from an invalid colour, which encodeWithCoder leaves empty.
    if (!coder.containsValueForKey(kRedKey)) {
        *this = Color();
        return;
    }
    *this = Color(coder.decodeDouble(kRedKey), coder.decodeDouble(kGreenKey), coder.decodeDouble(kBlueKey),
                  coder.decodeDouble(kAlphaKey));
}

} // namespace pf
