// Filters: the `filter` property and the <filter> elements it names, read into the chain an
// SVG filter group runs over what the element draws.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWTextLayout.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageReader.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using pf::svgfilter::Chain;
using pf::svgfilter::Element;
using pf::svgfilter::PlacedImage;
using pwsvg::LengthAxis;
using pwsvg::Style;

namespace {

// How far <filter> elements may refer to one another by href.
constexpr int kMaxHrefChain = 32;
// An element an feImage shows is drawn at this many pixels per user unit, within a side of
// kMaxPictureSide pixels.
constexpr double kPicturePixelsPerUnit = 4.0;
constexpr int kMaxPictureSide = 2048;

QString numberText(double value)
{
    return QString::number(value, 'g', 12);
}

QString colourText(const QColor& colour)
{
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(numberText(colour.alphaF()));
}

// A region attribute (x, y, width, height) in user units, or as a fraction of the bounding box
// in objectBoundingBox units (where a percentage is a hundredth); nothing for what does not
// read, so that the default applies.
std::optional<QString> regionValue(const QString& text, bool boundingBoxUnits, LengthAxis axis, const QSizeF& viewport,
                                   double fontSize)
{
    const std::optional<pwsvg::Length> length = pwsvg::parseLength(QStringView(text).trimmed());
    if (!length)
        return std::nullopt;
    if (boundingBoxUnits && length->unit == pwsvg::Length::Percent)
        return numberText(length->value / 100.0);
    if (boundingBoxUnits && length->unit == pwsvg::Length::User)
        return numberText(length->value);
    return numberText(pwsvg::resolveLength(*length, axis, viewport, fontSize));
}

// A list of numbers where each may carry an absolute unit ("2mm 1"), in user units; the text
// as written where an item is neither.
QString numbersInUserUnits(const QString& text, const QSizeF& viewport, double fontSize)
{
    const QStringList items = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    QStringList out;
    bool changed = false;
    for (const QString& item : items) {
        if (pwsvg::parseNumber(item)) {
            out << item;
            continue;
        }
        const std::optional<pwsvg::Length> length = pwsvg::parseLength(item);
        if (!length || length->unit == pwsvg::Length::Percent)
            return text;
        out << numberText(pwsvg::resolveLength(*length, LengthAxis::Other, viewport, fontSize));
        changed = true;
    }
    return changed ? out.join(u' ') : text;
}

// color-interpolation-filters as it applies to `element`: its own value, else the one it
// inherits; "auto" is taken as sRGB.
QString interpolationOf(const PWSVGElement* element,
                        const std::function<PWSVGProperties(const PWSVGElement&)>& declared)
{
    for (int depth = 0; element && depth < 512; element = element->parent, ++depth) {
        const QString value = declared(*element).value(PWSVGProperty::ColorInterpolationFilters).trimmed();
        if (value == u"linearRGB" || value == u"sRGB")
            return value;
        if (value == u"auto")
            return QStringLiteral("sRGB");
    }
    return QStringLiteral("linearRGB");
}

Element copied(const PWSVGElement& node, int depth = 0)
{
    Element element;
    element.name = node.name;
    for (const auto& [key, value] : node.attributes)
        if (key != u"style" && key != u"id" && key != u"class")
            element.attributes.insert(key == u"xlink:href" ? QStringLiteral("href") : key, value);
    if (depth < 3)
        for (const auto& child : node.children)
            if (!child->isText())
                element.children.append(copied(*child, depth + 1));
    return element;
}

// The region attributes of a filter or primitive, with the axis their percentages refer to.
struct RegionKey {
    const char* key;
    LengthAxis axis;
};
constexpr RegionKey kRegionKeys[] = {{"x", LengthAxis::Horizontal},
                                     {"y", LengthAxis::Vertical},
                                     {"width", LengthAxis::Horizontal},
                                     {"height", LengthAxis::Vertical}};

} // namespace

std::optional<Chain> PWSVGDrawingBuilder::filterChain(const QString& value, const Style& style,
                                                      QMap<int, PlacedImage>& images)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text == u"none")
        return Chain();
    std::optional<Chain> parsed = pf::svgfilter::parseFilterFunctions(text, style.colour);
    if (!parsed) {
        // A value that does not read is ignored, as an invalid property value is; a lone
        // reference is read here whatever the function parser makes of it.
        const QString id = pwsvg::urlReference(text);
        if (id.isEmpty() || !text.endsWith(u')') || text.count(u')') != 1)
            return Chain();
        parsed = Chain{Element{QStringLiteral("url"), {{QStringLiteral("href"), u'#' + id}}, {}}};
    }
    Chain chain;
    bool missing = false;
    int index = 0;
    for (const Element& entry : *parsed) {
        if (entry.name != u"url") {
            chain.append(entry);
            index += int(entry.children.size());
            continue;
        }
        QString id = entry.attributes.value(QStringLiteral("href")).trimmed();
        if (id.startsWith(u'#'))
            id.remove(0, 1);
        // A filter whose feImage shows an element drawn through that same filter: the
        // element is drawn there without it.
        if (const PWSVGElement* open = m_ids.value(id); open && m_referenceStack.contains(open)) {
            ++m_openReferencesMet;
            continue;
        }
        const PWSVGElement* target = referencedElement(id, "filter");
        if (!target) {
            missing = true;
            continue;
        }
        m_referenceStack.append(target);
        Element filter = filterElement(*target, index, images);
        m_referenceStack.removeLast();
        index += int(filter.children.size());
        chain.append(std::move(filter));
    }
    // A reference to nothing that filters, with nothing else to apply, leaves the element
    // undrawn; beside other filters it is passed over.
    if (chain.isEmpty() && missing)
        return std::nullopt;
    if (!PWSVGFilterGroup::isValidChain(chain))
        return Chain();
    return chain;
}

Element PWSVGDrawingBuilder::filterElement(const PWSVGElement& filter, int firstIndex, QMap<int, PlacedImage>& images)
{
    // The filter and those its href names in turn (SVG 1.1): attributes it does not give and,
    // when it has no primitives, the primitives come from the first of them that has them.
    QList<const PWSVGElement*> line{&filter};
    for (const PWSVGElement* current = &filter; line.size() < kMaxHrefChain;) {
        const PWSVGElement* next = m_ids.value(pwsvg::localHrefId(current->href().trimmed()));
        if (!next || next->name != u"filter" || line.contains(next))
            break;
        line.append(next);
        current = next;
    }
    const auto attribute = [&](const QString& key) -> std::optional<QString> {
        for (const PWSVGElement* e : line)
            if (e->hasAttribute(key))
                return e->attribute(key);
        return std::nullopt;
    };
    const auto isPrimitive = [](const PWSVGElement& child) { return !child.isText() && child.name.startsWith(u"fe"); };
    const PWSVGElement* primitives = &filter;
    for (const PWSVGElement* e : line)
        if (std::any_of(e->children.cbegin(), e->children.cend(), [&](const auto& c) { return isPrimitive(*c); })) {
            primitives = e;
            break;
        }

    const double fontSize = inheritedStyle(filter).fontSize;
    Element element;
    element.name = QStringLiteral("filter");
    const QString filterUnits = attribute(QStringLiteral("filterUnits")).value_or(QString()).trimmed();
    const QString primitiveUnits = attribute(QStringLiteral("primitiveUnits")).value_or(QString()).trimmed();
    if (!filterUnits.isEmpty())
        element.attributes.insert(QStringLiteral("filterUnits"), filterUnits);
    if (!primitiveUnits.isEmpty())
        element.attributes.insert(QStringLiteral("primitiveUnits"), primitiveUnits);
    const bool filterInBox = filterUnits != u"userSpaceOnUse";
    for (const auto& [key, axis] : kRegionKeys)
        if (const auto text = attribute(QString::fromLatin1(key)))
            if (const auto resolved = regionValue(*text, filterInBox, axis, m_viewport, fontSize))
                element.attributes.insert(QString::fromLatin1(key), *resolved);
    element.attributes.insert(
        QStringLiteral("color-interpolation-filters"),
        interpolationOf(&filter, [this](const PWSVGElement& e) { return declaredProperties(e); }));

    const bool primitivesInBox = primitiveUnits == u"objectBoundingBox";
    int index = firstIndex;
    for (const auto& child : primitives->children)
        if (isPrimitive(*child))
            element.children.append(primitiveElement(*child, primitivesInBox, fontSize, index++, images));
    return element;
}

Element PWSVGDrawingBuilder::primitiveElement(const PWSVGElement& primitive, bool boundingBoxUnits, double fontSize,
                                              int index, QMap<int, PlacedImage>& images)
{
    Element element = copied(primitive);
    const PWSVGProperties declared = declaredProperties(primitive);
    for (const PWSVGProperty property :
         {PWSVGProperty::FloodColor, PWSVGProperty::FloodOpacity, PWSVGProperty::LightingColor}) {
        const QString name = PWSVGProperties::nameOf(property);
        bool given = declared.contains(property);
        QString value = declared.value(property).trimmed();
        // "inherit" takes the value of the element above (the filter): its own, or the
        // initial value where it gives none.
        for (const PWSVGElement* up = primitive.parent; given && value == u"inherit"; up = up->parent) {
            if (!up) {
                given = false;
                break;
            }
            const PWSVGProperties above = declaredProperties(*up);
            given = above.contains(property);
            value = above.value(property).trimmed();
        }
        if (given)
            element.attributes.insert(name, value);
        else
            element.attributes.remove(name);
    }
    // Colours as the engine reads them, currentColor taken from the primitive's own colour;
    // one that does not read is the property's initial value.
    for (const char* key : {"flood-color", "lighting-color"}) {
        const QString name = QString::fromLatin1(key);
        if (!element.attributes.contains(name))
            continue;
        const QString text = element.attributes.value(name);
        QColor colour = qstrcmp(key, "flood-color") == 0 ? QColor(Qt::black) : QColor(Qt::white);
        if (text.compare(u"currentColor", Qt::CaseInsensitive) == 0)
            colour = inheritedStyle(primitive).colour;
        else if (const auto parsed = pwsvg::parseColour(text))
            colour = *parsed;
        element.attributes.insert(name, colourText(colour));
    }
    for (const auto& [key, axis] : kRegionKeys) {
        const QString name = QString::fromLatin1(key);
        if (!element.attributes.contains(name))
            continue;
        if (const auto resolved =
                regionValue(element.attributes.value(name), boundingBoxUnits, axis, m_viewport, fontSize))
            element.attributes.insert(name, *resolved);
        else
            element.attributes.remove(name);
    }
    if (!boundingBoxUnits)
        for (const char* key : {"dx", "dy", "stdDeviation", "radius"}) {
            const QString name = QString::fromLatin1(key);
            if (element.attributes.contains(name))
                element.attributes.insert(name,
                                          numbersInUserUnits(element.attributes.value(name), m_viewport, fontSize));
        }
    element.attributes.insert(
        QStringLiteral("color-interpolation-filters"),
        interpolationOf(&primitive, [this](const PWSVGElement& e) { return declaredProperties(e); }));
    if (primitive.name == u"feImage")
        if (std::optional<PlacedImage> picture = feImagePicture(primitive))
            images.insert(index, std::move(*picture));
    return element;
}

std::optional<PlacedImage> PWSVGDrawingBuilder::feImagePicture(const PWSVGElement& feImage)
{
    const QString href = feImage.href().trimmed();
    if (href.isEmpty())
        return std::nullopt;
    if (!href.startsWith(u'#')) {
        // One decoded picture per file (or data: URI) in the whole import, however many
        // feImages show it.
        QString file;
        const QByteArray data = imageDataForHref(href, &file);
        if (data.isEmpty())
            return std::nullopt;
        const QImage image = m_pictures->bitmap(file.isEmpty() ? PWSVGLinkedPictures::dataKey(data) : file, data);
        if (image.isNull())
            return std::nullopt;
        return PlacedImage{image, QRectF()};
    }
    // An element: drawn as a use of it would draw it, in the filtered element's user space.
    const PWSVGElement* target = m_ids.value(pwsvg::localHrefId(href));
    if (!target)
        return std::nullopt;
    if (m_referenceStack.contains(target) || m_referenceStack.size() > kMaxUseDepth) {
        ++m_openReferencesMet;
        return std::nullopt;
    }
    // Drawn once, and shown again by every feImage that names it; unless it was drawn where a
    // reference was cut off, which it may not be elsewhere.
    if (auto known = m_elementPictures.constFind(target); known != m_elementPictures.constEnd())
        return *known;
    const int openReferencesBefore = m_openReferencesMet;
    std::optional<PlacedImage> picture = drawnElementPicture(*target);
    if (m_openReferencesMet == openReferencesBefore)
        m_elementPictures.insert(target, picture);
    return picture;
}

std::optional<PlacedImage> PWSVGDrawingBuilder::drawnElementPicture(const PWSVGElement& target)
{
    m_referenceStack.append(&target);
    Objects drawn;
    const Style above = target.parent ? inheritedStyle(*target.parent) : Style();
    const bool ok = buildElement(target, above, QTransform(), 1.0, drawn);
    m_referenceStack.removeLast();
    if (!ok || drawn.size() == 0)
        return std::nullopt;
    QRectF area;
    for (const auto& object : drawn.objects)
        area = area.isNull() ? object->bounds() : area.united(object->bounds());
    if (!(area.width() > 0.0) || !(area.height() > 0.0))
        return std::nullopt;
    const double scale = std::min(kPicturePixelsPerUnit, kMaxPictureSide / std::max(area.width(), area.height()));
    const QSize size(std::max(1, int(std::ceil(area.width() * scale))),
                     std::max(1, int(std::ceil(area.height() * scale))));
    // Counted against the import's budget before a pixel is drawn.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!m_pictures->takeElementPicture(pixels, pixels * 4))
        return std::nullopt;
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(scale, scale));
        pf::GraphicsContextScope scope(painter, false, false);
        for (const auto& object : drawn.objects)
            object->drawContent();
    }
    return PlacedImage{picture, QRectF(area.topLeft(), QSizeF(picture.width() / scale, picture.height() / scale))};
}

bool PWSVGDrawingBuilder::appendFiltered(const Chain& chain, const QMap<int, PlacedImage>& images, const Style& style,
                                         const QTransform& ctm, Objects& content, Objects& out)
{
    auto filter = std::make_shared<PWSVGFilterGroup>();
    filter->setChain(chain);
    filter->setUserTransform(ctm);
    filter->setPaints(colourForPaint(style.fill, style.fillOpacity), colourForPaint(style.stroke, style.strokeOpacity));
    filter->setImages(images);
    if (content.size() == 0)
        return true;
    // One shape or path alone: the filter wraps what its style draws, and shows in the style.
    if (content.size() == 1) {
        const pf::Ref<PWDrawableObject>& only = content.objects.first();
        const pf::Ref<PWStyle> objectStyle = only->style();
        // Text finds its adornment among its style's own renderers, so a filter around them
        // would hide it: text goes in a filtered group like any other content.
        const bool text = std::dynamic_pointer_cast<PWTextObject>(only) != nullptr;
        if ((std::dynamic_pointer_cast<PWDrawableShape>(only) || std::dynamic_pointer_cast<PWDrawablePath>(only))
            && !text && objectStyle && !objectStyle->locked()) {
            const QList<pf::Ref<PWRasterizer>> renderers = objectStyle->renderList();
            objectStyle->removeAllRenderers();
            filter->setRenderList(renderers);
            objectStyle->addRenderer(filter);
            if (const pf::Ref<pf::BezierPath> path = only->renderingPath())
                filter->setPlacedBoundingBox(filter->userBoundingBox(*path));
            out.append(only, content.logicalBounds.first());
            return true;
        }
    }
    auto group = PWClippingGroup::clippingGroupWithObjects(content.objects, nullptr, PWClippingGroup::ClipCoverage);
    group->setFilter(filter);
    filter->setPlacedBoundingBox(group->filterBoundingBox());
    return addObject(group, out);
}
