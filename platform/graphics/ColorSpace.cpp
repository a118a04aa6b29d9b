/*
 * A ColorSpace holds only an identifier. Its name, model and Qt space are looked up in the kSpaces
 * table on each call. Factories answer null for an unknown identifier, while decoding falls back
 * to sRGB. prepareForWriting sets the writer's colour model from the space and converts pixels
 * only for RGB spaces.
 */
#include "platform/graphics/ColorSpace.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QCoreApplication>

// Declares the coding protocol and exposes localizedName and identifier as reflective properties.
PF_DEFINE_CLASS_NAMED(pf::ColorSpace, pf::Object, "pf::ColorSpace")
{
    b.protocol(pf::kCodingProtocol);
    b.property("localizedName", &pf::ColorSpace::localizedName);
    b.property("identifier", &pf::ColorSpace::identifier);
}

namespace pf {

namespace {

// The single archive key, holding the identifier.
const QString kNameKey = QStringLiteral("NSColorSpaceName");

struct Known {
    const char* identifier;
    const char* name;
    ColorSpaceModel model;
    QColorSpace::NamedColorSpace qtSpace;
};

// The Gray and CMYK entries carry QColorSpace::SRgb, so qColorSpace answers sRGB for them.
constexpr Known kSpaces[] = {
    {"sRGB", QT_TRANSLATE_NOOP("pf::ColorSpace", "sRGB IEC61966-2.1"), RGBColorSpaceModel, QColorSpace::SRgb},
    {"AdobeRGB1998", QT_TRANSLATE_NOOP("pf::ColorSpace", "Adobe RGB (1998)"), RGBColorSpaceModel,
     QColorSpace::AdobeRgb},
    {"DisplayP3", QT_TRANSLATE_NOOP("pf::ColorSpace", "Display P3"), RGBColorSpaceModel, QColorSpace::DisplayP3},
    {"GenericGray", QT_TRANSLATE_NOOP("pf::ColorSpace", "Generic Gray"), GrayColorSpaceModel, QColorSpace::SRgb},
    {"GenericCMYK", QT_TRANSLATE_NOOP("pf::ColorSpace", "Generic CMYK"), CMYKColorSpaceModel, QColorSpace::SRgb},
};

// An exact, case-sensitive match, or null.
const Known* known(const QString& identifier)
{
    for (const Known& space : kSpaces) {
        if (identifier == QLatin1String(space.identifier))
            return &space;
    }
    return nullptr;
}

} // namespace

ColorSpace::ColorSpace() : m_identifier(QStringLiteral("sRGB"))
{
}

Ref<ColorSpace> ColorSpace::sRGB()
{
    return withIdentifier(QStringLiteral("sRGB"));
}

Ref<ColorSpace> ColorSpace::genericGray()
{
    return withIdentifier(QStringLiteral("GenericGray"));
}

Ref<ColorSpace> ColorSpace::genericCMYK()
{
    return withIdentifier(QStringLiteral("GenericCMYK"));
}

Ref<ColorSpace> ColorSpace::withIdentifier(const QString& identifier)
{
    if (!known(identifier))
        return nullptr;
    // Only identifiers found in kSpaces get an object.
    return Ref<ColorSpace>(new ColorSpace(identifier));
}

QList<Ref<ColorSpace>> ColorSpace::availableColorSpaces(ColorSpaceModel model)
{
    QList<Ref<ColorSpace>> spaces;
    // Kept in table order: the RGB model gives sRGB, AdobeRGB1998, DisplayP3. A model with no
    // entry gives an empty list.
    for (const Known& space : kSpaces) {
        if (space.model == model)
            spaces.append(withIdentifier(QLatin1String(space.identifier)));
    }
    return spaces;
}

QString ColorSpace::localizedName() const
{
    const Known* space = known(m_identifier);
    // Translated at call time, so the name follows the current translator.
    return space ? QCoreApplication::translate("pf::ColorSpace", space->name) : m_identifier;
}

ColorSpaceModel ColorSpace::colorSpaceModel() const
{
    const Known* space = known(m_identifier);
    return space ? space->model : UnknownColorSpaceModel;
}

ImageColorModel ColorSpace::imageColorModel() const
{
    switch (colorSpaceModel()) {
    case GrayColorSpaceModel: return ImageColorModel::Gray;
    case CMYKColorSpaceModel: return ImageColorModel::CMYK;
    // UnknownColorSpaceModel and RGB both map to RGB.
    default: return ImageColorModel::RGB;
    }
}

QColorSpace ColorSpace::qColorSpace() const
{
    const Known* space = known(m_identifier);
    return QColorSpace(space ? space->qtSpace : QColorSpace::SRgb);
}

QImage ColorSpace::prepareForWriting(const QImage& image, ImageWriteOptions* options) const
{
    // The model is set even when the image comes back unchanged.
    if (options)
        options->colorModel = imageColorModel();
    // Gray, CMYK and null images skip pixel conversion.
    if (colorSpaceModel() != RGBColorSpaceModel || image.isNull())
        return image;
    QImage converted = image;
    // Pixels without a space of their own are sRGB, as everything the program draws.
    if (!converted.colorSpace().isValid())
        converted.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // Converts in place only when the tagged space differs from the target.
    if (converted.colorSpace() != qColorSpace())
        converted.convertToColorSpace(qColorSpace());
    return converted;
}

bool ColorSpace::isEqual(const Reflective* other) const
{
    const auto* space = dynamic_cast<const ColorSpace*>(other);
    return space && space->m_identifier == m_identifier;
}

void ColorSpace::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(m_identifier, kNameKey);
}

void ColorSpace::initWithCoder(KeyedUnarchiver& coder)
{
    const QString identifier = coder.decodeString(kNameKey);
    // An unknown archived identifier falls back to sRGB rather than failing.
    m_identifier = known(identifier) ? identifier : QStringLiteral("sRGB");
}

} // namespace pf
