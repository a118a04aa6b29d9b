/*
 * Helpers that let other parts treat styles as plain values. `styleWithObject` returns a given
 * style as it is; for any other value it makes a new style holding one component built by
 * `addOrSetComponentForObject`. The value's kind picks the component, checked in this order: a
 * colour object or QColor sets the fill colour, an image object or QImage sets the image
 * component, a string or a plain value such as a number, date or URL sets the text. The other
 * helpers gather label text and identifiers from the style's label renderers, draw a sample
 * rectangle, archive and unarchive, and find the library that holds the style.
 */
#include "drawing/PWStyle+CartavelExtensions.h"

#include "drawing/PWTextAdornment+CartavelExtensions.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "library/PWXLibrary.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <QColor>
#include <QImage>

pf::Ref<PWStyle> PWStyleCartavelExtensions::styleWithObject(const QVariant& object)
{
    // A style is returned itself, not wrapped in a new one.
    if (pf::Ref<PWStyle> style = pf::objectCast<PWStyle>(object))
        return style;
    auto style = std::make_shared<PWStyle>();
    addOrSetComponentForObject(*style, object);
    return style;
}

void PWStyleCartavelExtensions::addOrSetComponentForObject(PWStyle& style, const QVariant& object)
{
    // Invalid and null values add nothing, so `styleWithObject` then returns an empty new style.
    if (!object.isValid() || object.isNull())
        return;
    if (pf::Ref<pf::Color> colour = pf::objectCast<pf::Color>(object)) {
        style.setFillColour(*colour);
        return;
    }
    if (object.metaType() == QMetaType::fromType<QColor>()) {
        style.setFillColour(pf::Color(object.value<QColor>()));
        return;
    }
    if (pf::Ref<pf::Image> image = pf::objectCast<pf::Image>(object)) {
        style.setImageComponent(image->bitmap());
        return;
    }
    if (object.metaType() == QMetaType::fromType<QImage>()) {
        style.setImageComponent(object.value<QImage>());
        return;
    }
    if (object.metaType() == QMetaType::fromType<QString>()) {
        style.setString(object.toString());
        return;
    }
    // Numbers and other plain values give their text; objects of other kinds give nothing.
    switch (object.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    // These values give their QVariant text; for example a Bool gives "true" or "false".
    case QMetaType::QUrl: style.setString(object.toString()); break;
    default: break;
    }
}

QString PWStyleCartavelExtensions::searchableStringForObject(const PWStyle& style, const PWRenderable& object)
{
    QString text;
    // Each label's text is followed by one space, so a non-empty result ends in a space; a style
    // without labels gives an empty string.
    for (const pf::Ref<PWTextAdornment>& label : style.renderersOfClass<PWTextAdornment>())
        text += PWTextAdornmentCartavelExtensions::searchableStringForObject(*label, object) + QLatin1Char(' ');
    return text;
}

QStringList PWStyleCartavelExtensions::identifiers(const PWStyle& style)
{
    QStringList out;
    // Identifiers come in the order the style's renderers are returned, one for each label
    // renderer.
    for (const pf::Ref<PWTextAdornment>& label : style.renderersOfClass<PWTextAdornment>())
        out.append(label->identifier());
    return out;
}

void PWStyleCartavelExtensions::drawRect(const pf::Ref<PWStyle>& style, const QRectF& rect)
{
    // A temporary shape made from the rectangle and the style does the drawing; it is not kept.
    pf::Ref<PWDrawableShape> shape = PWDrawableShape::drawableShapeWithRect(rect, style);
    shape->drawContentWithStyle(style.get());
}

QByteArray PWStyleCartavelExtensions::fileData(const pf::Ref<PWStyle>& style)
{
    // A null style gives empty data rather than an archive.
    return style ? pf::KeyedArchiver::archivedData(style) : QByteArray();
}

pf::Ref<pf::Object> PWStyleCartavelExtensions::libraryObjectWithFileData(const QByteArray& data)
{
    // Empty data gives null without calling the unarchiver.
    if (data.isEmpty())
        return nullptr;
    return pf::KeyedUnarchiver::unarchiveObject(data);
}

pf::Ref<PWXLibrary> PWStyleCartavelExtensions::library(const PWStyle& style)
{
    // The library is found through the style's unique key.
    return PWXLibrary::libraryContainingItemWithUniqueID(style.uniqueKey());
}
