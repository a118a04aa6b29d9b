#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/renderers/PWCompositing.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWObjectPatternFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStrokeDash.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGProperties.h"
#include "frameworks/penwork/svg/PWSVGRepeatedSubpaths.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageReader.h"

#include <2geom/pathvector.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QtMath>

#include <cmath>
#include <functional>

using pwsvg::kNormalBlend;
using pwsvg::Length;
using pwsvg::LengthAxis;
using pwsvg::opacityValue;
using pwsvg::Paint;
using pwsvg::Style;
using pwsvg::withAlpha;

namespace {

// How far apart, in units of the drawing, two outlines of a path may run and still count as
// copies of one outline.
constexpr double kRepeatedOutlineDistance = 1.0 / 32.0;

// Elements that draw or hold what draws; everything else (definitions, paint servers, clip
// paths, metadata, scripts, foreign content) is not drawn where it stands.
const QSet<QString>& renderedElements()
{
    static const QSet<QString> names = {QStringLiteral("g"),      QStringLiteral("a"),        QStringLiteral("svg"),
                                        QStringLiteral("switch"), QStringLiteral("use"),      QStringLiteral("path"),
                                        QStringLiteral("rect"),   QStringLiteral("circle"),   QStringLiteral("ellipse"),
                                        QStringLiteral("line"),   QStringLiteral("polyline"), QStringLiteral("polygon"),
                                        QStringLiteral("text"),   QStringLiteral("image")};
    return names;
}

// The compositing value of a mix-blend-mode keyword; normal for any other.
int blendModeValue(const QString& text)
{
    using namespace pw::renderers;
    static const QHash<QString, int> modes = {
        {"multiply", CompositeMultiply},     {"screen", CompositeScreen},        {"overlay", CompositeOverlay},
        {"darken", CompositeDarken},         {"lighten", CompositeLighten},      {"color-dodge", CompositeColorDodge},
        {"color-burn", CompositeColorBurn},  {"hard-light", CompositeHardLight}, {"soft-light", CompositeSoftLight},
        {"difference", CompositeDifference}, {"exclusion", CompositeExclusion},  {"hue", CompositeHue},
        {"saturation", CompositeSaturation}, {"color", CompositeColour},         {"luminosity", CompositeLuminosity}};
    return modes.value(text.trimmed(), kNormalBlend);
}

// "normal", or one to three of fill, stroke and markers in the order they are painted, the
// ones left out following in their usual order; anything else is normal.
QString paintOrderValue(const QString& text)
{
    QString order;
    for (QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        const QChar letter = word == u"fill" ? u'f' : word == u"stroke" ? u's' : word == u"markers" ? u'm' : QChar();
        if (letter.isNull() || order.contains(letter))
            return QStringLiteral("fsm");
        order.append(letter);
    }
    for (QChar letter : QStringLiteral("fsm"))
        if (!order.contains(letter))
            order.append(letter);
    return order;
}

bool isWithinReach(double v)
{
    return std::isfinite(v) && std::abs(v) <= PWSVGDrawingBuilder::kMaxCoordinate;
}

// Whether every point is finite and within the reading bounds: geometry beyond them is left
// out, as other damaged values are.
bool isWithinReach(const pf::BezierPath& path)
{
    for (const auto& element : path.elements())
        for (int k = 0; k < element.pointCount(); ++k)
            if (!isWithinReach(element.points[size_t(k)].x()) || !isWithinReach(element.points[size_t(k)].y()))
                return false;
    return true;
}

} // namespace

QTransform pwsvg::aboutOrigin(const QTransform& transform, const QString& origin, const QSizeF& viewport)
{
    if (origin.trimmed().isEmpty())
        return transform;
    QStringList parts = origin.simplified().split(u' ');
    auto isVertical = [](const QString& word) { return word == u"top" || word == u"bottom"; };
    auto isHorizontal = [](const QString& word) { return word == u"left" || word == u"right"; };
    if (parts.size() == 1)
        parts.append(isVertical(parts.first()) ? QStringLiteral("center") : QStringLiteral("center"));
    if (isVertical(parts[0]) || isHorizontal(parts[1]))
        std::swap(parts[0], parts[1]);
    auto coordinate = [&](const QString& text, LengthAxis axis, double side) -> std::optional<double> {
        if (text == u"center")
            return side / 2.0;
        if (text == u"left" || text == u"top")
            return 0.0;
        if (text == u"right" || text == u"bottom")
            return side;
        auto length = pwsvg::parseLength(text);
        if (!length)
            return std::nullopt;
        return pwsvg::resolveLength(*length, axis, viewport, 16.0);
    };
    // A lone vertical keyword puts the origin at the horizontal centre.
    const auto x = coordinate(parts[0], LengthAxis::Horizontal, viewport.width());
    const auto y = coordinate(parts[1], LengthAxis::Vertical, viewport.height());
    if (!x || !y)
        return transform;
    return QTransform::fromTranslate(-*x, -*y) * transform * QTransform::fromTranslate(*x, *y);
}

std::optional<QTransform> pwsvg::parseCSSTransform(const QString& text)
{
    // CSS writes units: lengths in px (user units here) and angles in deg.
    QString plain = text;
    plain.replace(QStringLiteral("px"), QString()).replace(QStringLiteral("deg"), QString());
    return pwsvg::parseTransform(plain);
}

bool pwsvg::passesConditions(const PWSVGElement& element)
{
    // No extension is supported; features are no longer tested (every renderer claims them).
    if (element.hasAttribute(QStringLiteral("requiredExtensions")))
        return false;
    const QString* languages = element.attributes.find(QStringView(u"systemLanguage"));
    if (!languages)
        return true;
    // A language matches by its primary tag: "en-GB" for a user reading "en_US".
    static const QString user = [] {
        const QString name = QLocale::system().name();
        const QString primary = name.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
        return primary.isEmpty() || primary == u"c" ? QStringLiteral("en") : primary;
    }();
    for (QStringView tag : QStringView(*languages).split(u',', Qt::SkipEmptyParts))
        if (tag.trimmed().split(u'-').first().compare(user, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Places a box-shaped object (text, image) on `rect` of user space seen through `ctm`: its
// centre, its sides scaled as the transform scales them, and the transform's rotation.
void pwsvg::placeBox(PWDrawableObject& object, const QRectF& rect, const QTransform& ctm)
{
    const QPointF xAxis(ctm.m11(), ctm.m12());
    const double xScale = std::hypot(xAxis.x(), xAxis.y());
    const double yScale = xScale > 0.0 ? std::abs(ctm.determinant()) / xScale : 0.0;
    object.setSize(QSizeF(rect.width() * xScale, rect.height() * yScale));
    object.setLocation(ctm.map(rect.center()));
    const double angle = std::atan2(xAxis.y(), xAxis.x());
    if (std::abs(angle) > 1e-12)
        object.setAngle(angle);
}

bool pwsvg::isShapeElement(const QString& name)
{
    return name == u"path" || name == u"rect" || name == u"circle" || name == u"ellipse" || name == u"line"
        || name == u"polyline" || name == u"polygon";
}

namespace {

pf::Error svgError(int code, const QString& reason)
{
    return pf::Error::make(kPWSVGErrorDomain, code,
                           QCoreApplication::translate("PWSVGImporter", "The SVG document could not be read."), reason);
}

} // namespace

PWSVGDrawingBuilder::PWSVGDrawingBuilder(std::unique_ptr<PWSVGElement> root)
    : m_document(std::move(root)), m_root(*m_document)
{
    collect(m_root);
}

PWSVGDrawingBuilder::PWSVGDrawingBuilder(std::shared_ptr<PWSVGElement> sharedRoot)
    : m_document(std::move(sharedRoot)), m_root(*m_document), m_letsElementsGo(false)
{
    collect(m_root);
}

PWSVGDrawingBuilder::~PWSVGDrawingBuilder() = default;

void PWSVGDrawingBuilder::warnOnce(const QString& message)
{
    if (!m_warnings.contains(message)) {
        m_warnings.insert(message);
        pf::logWarning(message);
    }
}

bool PWSVGDrawingBuilder::fail(int code, const QString& reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = svgError(code, reason);
    }
    return false;
}

void PWSVGDrawingBuilder::collect(const PWSVGElement& element)
{
    // Iterative, so that even the deepest document the reader lets through costs no stack.
    QList<const PWSVGElement*> pending{&element};
    while (!pending.isEmpty()) {
        const PWSVGElement* node = pending.takeLast();
        if (node->isText())
            continue;
        const QString id = node->attribute(QStringLiteral("id"));
        if (!id.isEmpty()) {
            if (!m_ids.contains(id))
                m_ids.insert(id, node);
            const PWSVGElement* topmost = node;
            while (topmost->parent && topmost->parent != &m_root)
                topmost = topmost->parent;
            m_referable.insert(topmost);
        }
        if (node->name == u"feImage" && node->href().trimmed().startsWith(u'#'))
            m_hasElementPictures = true;
        if (node->name == u"style") {
            const QString type = node->attribute(QStringLiteral("type"));
            if (type.isEmpty() || type.compare(u"text/css", Qt::CaseInsensitive) == 0) {
                QString css;
                for (const auto& child : node->children)
                    if (child->isText())
                        css += child->text;
                m_sheet.addSheet(css);
            }
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.append(it->get());
    }
}

PWSVGProperties PWSVGDrawingBuilder::declaredProperties(const PWSVGElement& element) const
{
    // Presentation attributes, then the style sheet, then the style attribute; then what the
    // sheet and then the style attribute mark "!important".
    PWSVGProperties declared;
    for (const auto& [key, value] : element.attributes)
        if (const auto property = PWSVGProperties::named(key);
            property && PWSVGProperties::isPresentationAttribute(*property))
            declared.set(*property, value.trimmed());
    // Names outside the table are read by nothing, and are left out.
    auto setAll = [&declared](const QHash<QString, QString>& declarations) {
        for (auto it = declarations.constBegin(); it != declarations.constEnd(); ++it)
            if (const auto property = PWSVGProperties::named(it.key()))
                declared.set(*property, it.value());
    };
    QHash<QString, QString> sheetImportant;
    if (!m_sheet.isEmpty())
        setAll(m_sheet.declarationsFor(element, &sheetImportant));
    QHash<QString, QString> inlineImportant;
    if (const QString* styleAttribute = element.attributes.find(QStringView(u"style"));
        styleAttribute && !styleAttribute->isEmpty())
        setAll(pwsvg::parseDeclarations(*styleAttribute, &inlineImportant));
    setAll(sheetImportant);
    setAll(inlineImportant);
    return declared;
}

Style PWSVGDrawingBuilder::computeStyle(const PWSVGElement& element, const Style& parent) const
{
    ++m_stylesComputed;
    Style style = parent;
    style.opacity = 1.0;
    style.displayNone = false;
    style.filter.clear();
    style.clipId.clear();
    style.clipShape.clear();
    style.maskId.clear();
    style.cssTransform.clear();
    style.transformOrigin.clear();
    style.blendMode = kNormalBlend;
    style.isolated = false;
    const PWSVGProperties declared = declaredProperties(element);
    if (declared.isEmpty())
        return style;

    using P = PWSVGProperty;
    auto value = [&](PWSVGProperty property) -> const QString& { return declared.value(property); };
    auto has = [&](PWSVGProperty property) {
        const QString* found = declared.find(property);
        // Most values are not seven letters long: no comparison for them.
        return found && (found->size() != 7 || found->compare(u"inherit", Qt::CaseInsensitive) != 0);
    };

    if (has(P::Color))
        if (auto colour = pwsvg::parseColour(value(P::Color)))
            style.colour = *colour;
    auto resolvePaint = [&](PWSVGProperty name, Paint* paint) {
        if (!has(name))
            return;
        if (auto parsed = pwsvg::parsePaint(value(name))) {
            *paint = *parsed;
            // currentColor takes the colour where it is given, and inherits as that colour.
            if (paint->kind == Paint::CurrentColour) {
                paint->kind = Paint::Colour;
                paint->colour = style.colour;
            }
            if (paint->fallbackIsCurrentColour)
                paint->fallback = style.colour;
            // Context paints take the context element's paint, and none without one.
            if (paint->kind == Paint::ContextFill || paint->kind == Paint::ContextStroke) {
                const bool fill = paint->kind == Paint::ContextFill;
                *paint = m_context ? (fill ? m_context->fill : m_context->stroke) : Paint();
                if (m_context && paint->kind == Paint::Colour)
                    paint->colour = withAlpha(paint->colour, fill ? m_context->fillOpacity : m_context->strokeOpacity);
                // A gradient or pattern lies over the context element, not over this one.
                if (paint->kind == Paint::Server) {
                    ++m_contextServerPaints;
                    if (!paint->context && m_contextSpace)
                        paint->context = m_contextSpace;
                }
            }
        }
    };
    resolvePaint(P::Fill, &style.fill);
    resolvePaint(P::Stroke, &style.stroke);
    if (has(P::FillOpacity))
        style.fillOpacity = opacityValue(value(P::FillOpacity), style.fillOpacity);
    if (has(P::StrokeOpacity))
        style.strokeOpacity = opacityValue(value(P::StrokeOpacity), style.strokeOpacity);
    if (has(P::Opacity))
        style.opacity = opacityValue(value(P::Opacity), 1.0);
    if (has(P::FillRule))
        style.evenOdd = value(P::FillRule).trimmed() == u"evenodd";
    if (has(P::FontSize)) {
        const QString text = value(P::FontSize).trimmed().toLower();
        static const QHash<QString, double> keywords = {{"xx-small", 9}, {"x-small", 10}, {"small", 13},
                                                        {"medium", 16},  {"large", 18},   {"x-large", 24},
                                                        {"xx-large", 32}};
        if (keywords.contains(text)) {
            style.fontSize = keywords.value(text);
        } else if (auto size = pwsvg::parseLength(text)) {
            const double resolved = size->unit == Length::Percent
                ? parent.fontSize * size->value / 100.0
                : pwsvg::resolveLength(*size, LengthAxis::Other, m_viewport, parent.fontSize);
            // A size of nothing is a size: its text draws nothing.
            if (resolved >= 0.0 && std::isfinite(resolved))
                style.fontSize = resolved;
        }
    }
    if (has(P::StrokeWidth)) {
        if (auto width = pwsvg::parseLength(value(P::StrokeWidth))) {
            const double resolved = pwsvg::resolveLength(*width, LengthAxis::Other, m_viewport, style.fontSize);
            if (resolved >= 0.0)
                style.strokeWidth = resolved;
        }
    }
    if (has(P::StrokeLinecap)) {
        const QString cap = value(P::StrokeLinecap).trimmed();
        style.cap = cap == u"round" ? pf::BezierPath::LineCap::Round
            : cap == u"square"      ? pf::BezierPath::LineCap::Square
                                    : pf::BezierPath::LineCap::Butt;
    }
    if (has(P::StrokeLinejoin)) {
        // arcs and miter-clip are drawn as miters, as SVG asks where they are not drawn
        // themselves; a value not read leaves the inherited join.
        const QString join = value(P::StrokeLinejoin).trimmed();
        if (join == u"round")
            style.join = pf::BezierPath::LineJoin::Round;
        else if (join == u"bevel")
            style.join = pf::BezierPath::LineJoin::Bevel;
        else if (join == u"miter" || join == u"miter-clip" || join == u"arcs")
            style.join = pf::BezierPath::LineJoin::Miter;
    }
    if (has(P::StrokeMiterlimit))
        if (auto limit = pwsvg::parseNumber(value(P::StrokeMiterlimit)); limit && *limit >= 1.0)
            style.miterLimit = *limit;
    if (has(P::StrokeDasharray)) {
        const QString text = value(P::StrokeDasharray).trimmed();
        QList<double> dashes;
        bool valid = text != u"none";
        if (valid) {
            // The lengths between commas and spaces, as splitting at each would give them, without
            // a list of the pieces for every dashed shape.
            const QStringView all(text);
            qsizetype start = 0;
            for (qsizetype i = 0; i <= all.size(); ++i) {
                if (i < all.size() && all[i] != u',' && all[i] != u' ')
                    continue;
                if (i > start) {
                    auto length = pwsvg::parseLength(all.mid(start, i - start));
                    const double resolved =
                        length ? pwsvg::resolveLength(*length, LengthAxis::Other, m_viewport, style.fontSize) : -1.0;
                    if (resolved < 0.0)
                        valid = false;
                    dashes.append(resolved);
                }
                start = i + 1;
            }
        }
        // An odd list repeats to make an even one; a damaged or empty one draws solid.
        if (valid && dashes.size() % 2 == 1)
            dashes += dashes;
        style.dashes = valid ? dashes : QList<double>();
    }
    if (has(P::StrokeDashoffset))
        if (auto offset = pwsvg::parseLength(value(P::StrokeDashoffset)))
            style.dashOffset = pwsvg::resolveLength(*offset, LengthAxis::Other, m_viewport, style.fontSize);
    if (has(P::FontFamily))
        style.fontFamily = value(P::FontFamily);
    if (has(P::FontWeight)) {
        const QString weight = value(P::FontWeight).trimmed();
        if (weight == u"bold")
            style.fontWeight = 700;
        else if (weight == u"normal")
            style.fontWeight = 400;
        else if (weight == u"bolder")
            style.fontWeight = std::min(900, parent.fontWeight + 300);
        else if (weight == u"lighter")
            style.fontWeight = std::max(100, parent.fontWeight - 300);
        else if (auto number = pwsvg::parseNumber(weight))
            style.fontWeight = std::clamp(int(*number), 100, 900);
    }
    if (has(P::FontStyle)) {
        const QString fontStyle = value(P::FontStyle).trimmed();
        style.italic = fontStyle == u"italic" || fontStyle == u"oblique";
    }
    if (has(P::TextAnchor)) {
        const QString anchor = value(P::TextAnchor).trimmed();
        style.anchor = anchor == u"middle" ? 1 : anchor == u"end" ? 2 : 0;
    }
    if (has(P::Visibility)) {
        const QString visibility = value(P::Visibility).trimmed();
        style.visible = visibility != u"hidden" && visibility != u"collapse";
    }
    if (has(P::Display))
        style.displayNone = value(P::Display).trimmed() == u"none";
    if (has(P::Filter))
        style.filter = value(P::Filter).trimmed();
    if (has(P::Transform))
        style.cssTransform = value(P::Transform);
    if (has(P::MixBlendMode))
        style.blendMode = blendModeValue(value(P::MixBlendMode));
    if (has(P::Isolation))
        style.isolated = value(P::Isolation).trimmed() == u"isolate";
    if (has(P::ImageRendering)) {
        const QString rendering = value(P::ImageRendering).trimmed();
        if (rendering == u"optimizeSpeed" || rendering == u"pixelated" || rendering == u"crisp-edges")
            style.smoothImages = false;
        else if (rendering != u"inherit")
            style.smoothImages = true;
    }
    if (has(P::TransformOrigin))
        style.transformOrigin = value(P::TransformOrigin);
    if (has(P::ClipPath)) {
        const QString clip = value(P::ClipPath);
        style.clipId = pwsvg::urlReference(clip);
        style.clipShape = style.clipId.isEmpty() && clip.contains(u'(') ? clip : QString();
    }
    if (has(P::Mask))
        style.maskId = pwsvg::urlReference(value(P::Mask));
    if (has(P::ClipRule))
        style.clipEvenOdd = value(P::ClipRule).trimmed() == u"evenodd";
    if (has(P::PaintOrder))
        style.paintOrder = paintOrderValue(value(P::PaintOrder));
    // The marker shorthand (from style sheets and style attributes only) sets all three; the
    // longhands win over it.
    if (has(P::Marker)) {
        const QString marker = pwsvg::urlReference(value(P::Marker));
        style.markerStart = style.markerMid = style.markerEnd = marker;
    }
    if (has(P::MarkerStart))
        style.markerStart = pwsvg::urlReference(value(P::MarkerStart));
    if (has(P::MarkerMid))
        style.markerMid = pwsvg::urlReference(value(P::MarkerMid));
    if (has(P::MarkerEnd))
        style.markerEnd = pwsvg::urlReference(value(P::MarkerEnd));
    return style;
}

double PWSVGDrawingBuilder::length(const PWSVGElement& element, const QString& key, int axis, double fontSize,
                                   double fallback) const
{
    const QString* text = element.attributes.find(key);
    if (!text)
        return fallback;
    auto parsed = pwsvg::parseLength(*text);
    if (!parsed)
        return fallback;
    return pwsvg::resolveLength(*parsed, LengthAxis(axis), m_viewport, fontSize);
}

namespace {

constexpr int kX = int(LengthAxis::Horizontal);
constexpr int kY = int(LengthAxis::Vertical);
constexpr int kOther = int(LengthAxis::Other);

} // namespace

bool PWSVGDrawingBuilder::rootGeometry(QSizeF* drawingSize, QTransform* rootTransform, bool* sizeFromContent,
                                       bool* drawsNothing)
{
    *drawsNothing = false;
    const auto badSize = [&](const QString& reason) { return fail(kPWSVGErrorBadSize, reason); };
    std::optional<QRectF> viewBox;
    if (m_root.hasAttribute(QStringLiteral("viewBox"))) {
        viewBox = pwsvg::parseViewBox(m_root.attribute(QStringLiteral("viewBox")));
        // A viewBox with a negative side is in error and ignored; one that cannot be read or
        // has no width or height leaves no size to show the document at.
        if (viewBox && (viewBox->width() < 0.0 || viewBox->height() < 0.0))
            viewBox.reset();
        else if (!viewBox || !(viewBox->width() > 0.0) || !(viewBox->height() > 0.0) || !std::isfinite(viewBox->right())
                 || !std::isfinite(viewBox->bottom()))
            return badSize(QCoreApplication::translate("PWSVGImporter", "The viewBox \"%1\" is not usable.")
                               .arg(m_root.attribute(QStringLiteral("viewBox"))));
    }
    // Width and height: absolute lengths, or missing / percentages (taken from the viewBox).
    auto side = [&](const QString& key, std::optional<double>* out) {
        if (!m_root.hasAttribute(key))
            return true;
        const QString text = m_root.attribute(key).trimmed();
        if (text == u"auto")
            return true;
        auto parsed = pwsvg::parseLength(text);
        if (!parsed)
            return false;
        // Relative to a viewport the document has no say over: taken as not given.
        if (parsed->unit == Length::Percent || parsed->unit == Length::ViewportWidth
            || parsed->unit == Length::ViewportHeight || parsed->unit == Length::ViewportMin
            || parsed->unit == Length::ViewportMax)
            return true;
        const double value = pwsvg::resolveLength(*parsed, LengthAxis::Other, {}, 16.0);
        if (!std::isfinite(value))
            return false;
        // A root of no or negative size is drawn as nothing: the drawing is empty, sized as
        // though the side were not given.
        if (!(value > 0.0)) {
            *drawsNothing = true;
            return true;
        }
        *out = value;
        return true;
    };
    std::optional<double> width;
    std::optional<double> height;
    if (!side(QStringLiteral("width"), &width) || !side(QStringLiteral("height"), &height))
        return badSize(QCoreApplication::translate("PWSVGImporter",
                                                   "The width \"%1\" or height \"%2\" is not a size "
                                                   "a drawing can have.")
                           .arg(m_root.attribute(QStringLiteral("width")), m_root.attribute(QStringLiteral("height"))));
    *sizeFromContent = false;
    if (viewBox) {
        if (!width && !height) {
            width = viewBox->width();
            height = viewBox->height();
        } else if (!width) {
            width = *height * viewBox->width() / viewBox->height();
        } else if (!height) {
            height = *width * viewBox->height() / viewBox->width();
        }
    } else if (!width || !height) {
        // No viewBox to size by: the content says (see build), percentages refer to 100 x 100.
        *sizeFromContent = !width && !height;
        if (!width)
            width = height.value_or(100.0);
        if (!height)
            height = *width;
    }
    if (!std::isfinite(*width) || !std::isfinite(*height) || *width > kMaxCoordinate || *height > kMaxCoordinate)
        return badSize(QCoreApplication::translate("PWSVGImporter",
                                                   "The drawing would be larger than %1 points a "
                                                   "side.")
                           .arg(kMaxCoordinate, 0, 'f', 0));
    *drawingSize = QSizeF(*width, *height);
    m_viewport = viewBox ? viewBox->size() : *drawingSize;
    *rootTransform = viewBox ? pwsvg::viewBoxTransform(*viewBox, QRectF(QPointF(), *drawingSize),
                                                       m_root.attribute(QStringLiteral("preserveAspectRatio")))
                             : QTransform();
    if (!pwsvg::isFinite(*rootTransform) || !rootTransform->isInvertible())
        return badSize(QCoreApplication::translate("PWSVGImporter", "The viewBox cannot be shown at this size."));
    return true;
}

qint64 PWSVGDrawingBuilder::expandedVisits(const PWSVGElement& element, QList<const PWSVGElement*>& useStack,
                                           VisitCounts& counts, bool* holdsEverywhere) const
{
    if (auto known = counts.constFind(&element); known != counts.constEnd())
        return *known;
    bool everywhere = true;
    qint64 visits = 1;
    for (const auto& child : element.children) {
        if (visits > kMaxVisits)
            break;
        if (!child->isText() && renderedElements().contains(child->name)) {
            if (element.name == u"switch" && !pwsvg::passesConditions(*child))
                continue;
            visits += expandedVisits(*child, useStack, counts, &everywhere);
            if (element.name == u"switch")
                break; // only its first child whose conditions hold is drawn
        }
    }
    if (m_hasElementPictures && visits <= kMaxVisits)
        countPictureSteps(element, counts);
    if (element.name == u"use" && visits <= kMaxVisits) {
        if (const PWSVGElement* target = useTarget(element)) {
            if (isStoppedByOpenUses(element, *target, useStack)) {
                // Reached with other uses open, the same use may instance its target after all.
                everywhere = false;
            } else {
                useStack.append(&element);
                useStack.append(target);
                visits += expandedVisits(*target, useStack, counts, &everywhere);
                useStack.removeLast();
                useStack.removeLast();
            }
        }
    }
    visits = std::min<qint64>(visits, kMaxVisits + 1);
    if (everywhere)
        counts.insert(&element, visits);
    else
        *holdsEverywhere = false;
    return visits;
}

void PWSVGDrawingBuilder::countPictureSteps(const PWSVGElement& element, VisitCounts& counts) const
{
    const QString value = declaredProperties(element).value(PWSVGProperty::Filter);
    if (!value.contains(u"url(", Qt::CaseInsensitive))
        return;
    static const QRegularExpression references(QStringLiteral("url\\(\\s*['\"]?#([^)'\"\\s]+)"));
    for (auto match = references.globalMatch(value); match.hasNext();) {
        const PWSVGElement* filter = m_ids.value(match.next().captured(1));
        // The primitives come from the filter, or from the first filter its href names that has some.
        for (int step = 0; filter && filter->name == u"filter" && step < 32; ++step) {
            bool any = false;
            for (const auto& child : filter->children) {
                if (child->isText() || !child->name.startsWith(u"fe"))
                    continue;
                any = true;
                if (child->name != u"feImage")
                    continue;
                // Each reference is a step; the element it shows is drawn once in the build.
                ++m_pictureSteps;
                const PWSVGElement* shown = m_ids.value(pwsvg::localHrefId(child->href().trimmed()));
                if (!shown || m_countedPictures.contains(shown))
                    continue;
                m_countedPictures.insert(shown);
                QList<const PWSVGElement*> useStack;
                bool everywhere = true;
                m_pictureSteps = std::min<qint64>(
                    m_pictureSteps + expandedVisits(*shown, useStack, counts, &everywhere), kMaxVisits + 1);
            }
            if (any)
                break;
            filter = m_ids.value(pwsvg::localHrefId(filter->href().trimmed()));
        }
    }
}

qint64 PWSVGDrawingBuilder::elementCount(const PWSVGElement& element)
{
    qint64 count = 1;
    for (const auto& child : element.children)
        count += elementCount(*child);
    return count;
}

qint64 PWSVGDrawingBuilder::writtenGeometry(const PWSVGElement& element)
{
    qint64 written = 1 + element.attribute(QStringLiteral("d")).size()
        + element.attribute(QStringLiteral("points")).size() + (element.isText() ? element.text.size() : 0);
    for (const auto& child : element.children)
        written += writtenGeometry(*child);
    return written;
}

bool PWSVGDrawingBuilder::spendPieces(qint64 count)
{
    m_piecesMade += count;
    if (m_piecesMade <= m_piecesAllowed)
        return true;
    return fail(kPWSVGErrorTooComplex,
                QCoreApplication::translate("PWSVGImporter", "The document draws more than %1 pieces of geometry.")
                    .arg(m_piecesAllowed));
}

qint64 PWSVGDrawingBuilder::stepsToDraw() const
{
    VisitCounts counts;
    QList<const PWSVGElement*> useStack;
    bool holdsEverywhere = true;
    m_countedPictures.clear();
    m_pictureSteps = 0;
    const qint64 visits = expandedVisits(m_root, useStack, counts, &holdsEverywhere);
    return std::min<qint64>(visits + m_pictureSteps, kMaxVisits + 1);
}

const PWSVGElement* PWSVGDrawingBuilder::useTarget(const PWSVGElement& use) const
{
    // Only references inside the document: a use of another file is never followed.
    const PWSVGElement* target = m_ids.value(pwsvg::localHrefId(use.href()));
    if (!target || target == &use)
        return nullptr;
    for (const PWSVGElement* up = use.parent; up; up = up->parent)
        if (up == target)
            return nullptr;
    return target;
}

bool PWSVGDrawingBuilder::isStoppedByOpenUses(const PWSVGElement& use, const PWSVGElement& target,
                                              const QList<const PWSVGElement*>& useStack)
{
    // The stack holds each open use and its target. A use that is itself the target of an
    // open use (a use of a use) is a chain, not a cycle: only its own target coming round
    // again is one.
    for (qsizetype i = 0; i + 1 < useStack.size(); i += 2)
        if (useStack[i] == &use || useStack[i + 1] == &target)
            return true;
    return useStack.size() >= kMaxUseDepth;
}

pf::Ref<PWDrawing> PWSVGDrawingBuilder::build(pf::Error* error)
{
    // Uses multiply what they instance: a document that would take more steps than allowed is
    // refused before anything is made, not after a quarter of a million objects.
    const qint64 allowed =
        std::min<qint64>(kMaxVisits, kFreeSteps + qint64(kMaxStepsPerElement) * elementCount(m_root));
    if (stepsToDraw() > allowed) {
        pf::fail(error,
                 svgError(kPWSVGErrorTooComplex,
                          QCoreApplication::translate("PWSVGImporter",
                                                      "The document "
                                                      "takes more than "
                                                      "%1 steps to draw.")
                              .arg(allowed)));
        return nullptr;
    }
    m_piecesAllowed = kFreePieces + kPiecesPerWrittenCharacter * writtenGeometry(m_root);
    QSizeF size;
    QTransform rootTransform;
    bool sizeFromContent = false;
    bool drawsNothing = false;
    Objects objects;
    m_pathsAhead.readAhead(m_root, kMaxPathDataChars, &pwsvg::readPathDataAsBezierPath);
    if (rootGeometry(&size, &rootTransform, &sizeFromContent, &drawsNothing) && !drawsNothing)
        buildRootChildren(rootTransform, 1.0, objects);
    if (m_failed) {
        pf::fail(error, m_error);
        return nullptr;
    }
    if (sizeFromContent) {
        // Reaching from the origin to the content's far corner, within the bounds; a page of
        // 100 x 100 points when there is nothing to measure.
        QRectF content;
        for (const auto& object : objects.objects)
            content = content.united(object->bounds());
        const double w = std::min(content.right(), kMaxCoordinate);
        const double h = std::min(content.bottom(), kMaxCoordinate);
        size = QSizeF(w >= 1.0 && std::isfinite(w) ? w : 100.0, h >= 1.0 && std::isfinite(h) ? h : 100.0);
    }

    auto drawing = std::make_shared<PWDrawing>();
    RVUndoManager* undo = drawing->undoManager();
    undo->disableUndoRegistration();
    drawing->setDrawingSize(size);
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(layer);
    drawing->setActiveLayer(layer, false);
    layer->addObjectsFromArray(objects.objects);
    undo->enableUndoRegistration();
    return drawing;
}

void PWSVGDrawingBuilder::buildRootChildren(const QTransform& ctm, double opacity, Objects& objects)
{
    const Style rootStyle = computeStyle(m_root, Style());
    // A root whose conditions (systemLanguage, ...) fail draws nothing, as any element would.
    if (rootStyle.displayNone || !pwsvg::passesConditions(m_root))
        return;
    // The root's own clip path or mask takes in all it draws.
    const bool clipped = !rootStyle.clipId.isEmpty() || !rootStyle.clipShape.isEmpty() || !rootStyle.maskId.isEmpty();
    // And its filter, read before the children that hold the filter elements are let go.
    std::optional<pf::svgfilter::Chain> chain;
    QMap<int, pf::svgfilter::PlacedImage> filterImages;
    if (!rootStyle.filter.isEmpty() && !PWStyle::ignoresFilterElements()) {
        chain = filterChain(rootStyle.filter, rootStyle, filterImages);
        if (!chain)
            return;
        if (chain->isEmpty())
            chain.reset();
    }
    Objects content;
    Objects& drawn = clipped || chain ? content : objects;
    for (auto& child : m_document->children) {
        if (!child || child->isText() || !renderedElements().contains(child->name))
            continue;
        if (!buildElement(*child, rootStyle, ctm, opacity * rootStyle.opacity, drawn))
            return;
        // Nothing refers to a part of the document without ids once it is built; the root's
        // children are not visited again, unless a style rule matches by what comes before.
        if (m_letsElementsGo && !m_referable.contains(child.get()) && !m_sheet.looksAtSiblings()) {
            forgetElements();
            child.reset();
        }
    }
    if (chain) {
        Objects filtered;
        if (!appendFiltered(*chain, filterImages, rootStyle, ctm, content, clipped ? filtered : objects))
            return;
        content = filtered;
    }
    if (clipped)
        appendClipped(m_root, rootStyle, ctm, content, objects);
}

namespace {

QString groupsTooDeep()
{
    return QCoreApplication::translate("PWSVGImporter", "Groups nest more than %1 levels deep.")
        .arg(PWShapeGroup::kMaxNesting);
}

} // namespace

bool PWSVGDrawingBuilder::addObject(const pf::Ref<PWDrawableObject>& object, Objects& out)
{
    if (++m_objectCount > kMaxObjects)
        return fail(kPWSVGErrorTooComplex,
                    QCoreApplication::translate("PWSVGImporter",
                                                "The document makes more than "
                                                "%1 objects.")
                        .arg(kMaxObjects));
    if (auto* group = dynamic_cast<const PWShapeGroup*>(object.get());
        group && group->nestingDepth() > PWShapeGroup::kMaxNesting)
        return fail(kPWSVGErrorTooComplex, groupsTooDeep());
    out.append(object);
    return true;
}

QRectF PWSVGDrawingBuilder::Objects::boundsAt(qsizetype i) const
{
    return logicalBounds[i] ? *logicalBounds[i] : objects[i]->logicalBounds();
}

void PWSVGDrawingBuilder::appendGrouped(const Objects& objects, Objects& out)
{
    out.hiddenBounds = out.hiddenBounds.united(objects.hiddenBounds);
    if (objects.size() == 1) {
        out.append(objects.objects.first(), objects.logicalBounds.first());
    } else if (objects.size() > 1) {
        QRectF bounds;
        for (qsizetype i = 0; i < objects.size(); ++i)
            bounds = bounds.united(objects.boundsAt(i));
        auto group = PWShapeGroup::groupWithObjects(objects.objects, bounds);
        // Groups made at other levels (clipping groups within groups) may add to the levels.
        if (group->nestingDepth() > PWShapeGroup::kMaxNesting) {
            fail(kPWSVGErrorTooComplex, groupsTooDeep());
            return;
        }
        out.append(group, bounds);
    }
}

bool PWSVGDrawingBuilder::buildChildren(const PWSVGElement& element, const Style& style, const QTransform& ctm,
                                        double opacity, bool firstOnly, Objects& out)
{
    for (const auto& child : element.children) {
        if (child->isText() || !renderedElements().contains(child->name))
            continue;
        // A switch draws the first of its children whose conditions hold.
        if (firstOnly && !pwsvg::passesConditions(*child))
            continue;
        if (!buildElement(*child, style, ctm, opacity, out))
            return false;
        if (firstOnly)
            break;
    }
    return true;
}

bool PWSVGDrawingBuilder::buildElement(const PWSVGElement& element, const Style& parentStyle,
                                       const QTransform& parentCTM, double opacityAbove, Objects& out)
{
    if (m_failed)
        return false;
    if (++m_visits > kMaxVisits)
        return fail(kPWSVGErrorTooComplex,
                    QCoreApplication::translate("PWSVGImporter",
                                                "The document takes more than "
                                                "%1 steps to draw.")
                        .arg(kMaxVisits));
    if (element.isText() || !renderedElements().contains(element.name) || !pwsvg::passesConditions(element))
        return true;
    const QScopedValueRollback level(m_buildDepth, m_buildDepth + 1);
    if (m_buildDepth > kMaxBuildDepth)
        return fail(kPWSVGErrorTooComplex,
                    QCoreApplication::translate("PWSVGImporter",
                                                "Elements nest more than %1 levels deep, with those their uses "
                                                "show.")
                        .arg(kMaxBuildDepth));
    Style style = computeStyle(element, parentStyle);
    if (style.displayNone)
        return true;
    const QString& name = element.name;
    QTransform ctm = parentCTM;
    if (name != u"svg") {
        std::optional<QTransform> own;
        if (!style.cssTransform.isEmpty())
            own = pwsvg::parseCSSTransform(style.cssTransform);
        else if (element.hasAttribute(QStringLiteral("transform")))
            own = pwsvg::parseTransform(element.attribute(QStringLiteral("transform")));
        if (own)
            ctm = pwsvg::aboutOrigin(*own, style.transformOrigin, m_viewport) * parentCTM;
    }
    // A use's x and y move it as a last step of its own transform: its clip path and mask
    // move with what it instances.
    if (name == u"use")
        ctm = QTransform::fromTranslate(length(element, QStringLiteral("x"), kX, style.fontSize),
                                        length(element, QStringLiteral("y"), kY, style.fontSize))
            * ctm;
    // A transform that flattens everything onto a line draws nothing.
    if (!pwsvg::isFinite(ctm) || !(std::abs(ctm.determinant()) > 1e-18))
        return true;
    if (m_clipContent > 0) {
        // A clip path is the union of its shapes', texts' and direct uses' outlines, each with
        // its own clip rule; paint, opacity and containers play no part in it.
        if (name != u"use" && name != u"text" && !pwsvg::isShapeElement(name))
            return true;
        style.fill = Paint{Paint::Colour, QColor(Qt::black), {}, {}, false, false, {}};
        style.fillOpacity = 1.0;
        style.stroke = Paint();
        style.evenOdd = style.clipEvenOdd;
        style.opacity = 1.0;
        style.filter.clear();
        style.maskId.clear();
        style.markerStart.clear();
        style.markerMid.clear();
        style.markerEnd.clear();
    }
    // A container's opacity applies to its content as one picture; so does a blend mode or
    // an isolated group. Leaves take their opacity into their own style.
    const bool container = name == u"g" || name == u"a" || name == u"switch" || name == u"svg" || name == u"use";
    const bool groupOpacity = container && style.opacity < 1.0 && m_clipContent == 0;
    const bool composited = groupOpacity || (m_clipContent == 0 && (style.blendMode != kNormalBlend || style.isolated));
    const double opacity = groupOpacity ? opacityAbove : opacityAbove * style.opacity;
    const bool clipped = !style.clipId.isEmpty() || !style.clipShape.isEmpty() || !style.maskId.isEmpty();
    // A filter works on what the element draws before it is clipped, masked and faded.
    std::optional<pf::svgfilter::Chain> chain;
    QMap<int, pf::svgfilter::PlacedImage> filterImages;
    if (m_clipContent == 0 && !style.filter.isEmpty() && !PWStyle::ignoresFilterElements()) {
        chain = filterChain(style.filter, style, filterImages);
        if (!chain)
            return true;
        if (chain->isEmpty())
            chain.reset();
    }
    if (!clipped && !composited && !chain)
        return buildElementContent(element, style, ctm, opacity, out);
    Objects content;
    if (!buildElementContent(element, style, ctm, opacity, content))
        return false;
    if (chain) {
        Objects filtered;
        if (!appendFiltered(*chain, filterImages, style, ctm, content, filtered))
            return false;
        content = filtered;
    }
    if (clipped) {
        Objects clipped;
        if (!appendClipped(element, style, ctm, content, clipped))
            return false;
        content = clipped;
    }
    if (!composited || content.size() == 0) {
        for (qsizetype i = 0; i < content.size(); ++i)
            out.append(content.objects[i], content.logicalBounds[i]);
        return true;
    }
    double groupAlpha = groupOpacity ? style.opacity : 1.0;
    if (content.size() == 1 && style.blendMode == kNormalBlend && !style.isolated) {
        // One shape or path alone shows its opacity the same through its own style.
        const pf::Ref<PWDrawableObject>& only = content.objects.first();
        if ((std::dynamic_pointer_cast<PWDrawableShape>(only) || std::dynamic_pointer_cast<PWDrawablePath>(only))
            && only->style()) {
            only->style()->setOpacity(only->style()->opacity() * groupAlpha);
            out.append(only, content.logicalBounds.first());
            return true;
        }
    }
    auto group = PWClippingGroup::clippingGroupWithObjects(content.objects, nullptr, PWClippingGroup::ClipCoverage);
    group->setGroupOpacity(groupAlpha);
    group->setBlendMode(style.blendMode);
    group->setIsolated(style.isolated);
    return addObject(group, out);
}

bool PWSVGDrawingBuilder::buildElementContent(const PWSVGElement& element, const Style& style, const QTransform& ctmIn,
                                              double opacity, Objects& out)
{
    QTransform ctm = ctmIn;
    const QString& name = element.name;
    if (name == u"g" || name == u"a" || name == u"switch" || name == u"svg") {
        if (name == u"svg") {
            const double x = length(element, QStringLiteral("x"), kX, style.fontSize);
            const double y = length(element, QStringLiteral("y"), kY, style.fontSize);
            const double w = length(element, QStringLiteral("width"), kX, style.fontSize, m_viewport.width());
            const double h = length(element, QStringLiteral("height"), kY, style.fontSize, m_viewport.height());
            return buildViewport(element, style, ctm, opacity, QRectF(x, y, w, h), out);
        }
        Objects children;
        if (!buildChildren(element, style, ctm, opacity, name == u"switch", children))
            return false;
        appendGrouped(children, out);
        return true;
    }
    if (name == u"use")
        return buildUse(element, style, ctm, opacity, out);
    if (!style.visible) {
        // A hidden shape draws nothing, yet its geometry counts towards the bounding box of
        // what holds it (for clip paths and masks sized by that box).
        if (pwsvg::isShapeElement(name) && m_clipContent == 0) {
            Style shown = style;
            shown.visible = true;
            shown.markerStart.clear();
            shown.markerMid.clear();
            shown.markerEnd.clear();
            Objects measured;
            const int made = m_objectCount;
            const bool ok = buildShape(element, shown, ctm, opacity, measured);
            m_objectCount = made;
            if (!ok)
                return false;
            for (qsizetype i = 0; i < measured.size(); ++i)
                if (auto path = measured.objects[i]->renderingPath(); path && !path->isEmpty())
                    out.hiddenBounds = out.hiddenBounds.united(path->bounds());
        }
        return true;
    }
    if (name == u"text")
        return buildText(element, style, ctm, opacity, out);
    if (name == u"image")
        return buildImage(element, ctm, opacity, style.smoothImages, out);
    return buildShape(element, style, ctm, opacity, out);
}

bool PWSVGDrawingBuilder::buildUse(const PWSVGElement& use, const Style& style, const QTransform& ctm, double opacity,
                                   Objects& out)
{
    // A use that would instance itself again (directly or through the element it uses) is an
    // error in the document; it draws nothing rather than recursing.
    const PWSVGElement* target = useTarget(use);
    if (!target)
        return true;
    if (isStoppedByOpenUses(use, *target, m_useStack)) {
        ++m_openReferencesMet;
        return true;
    }
    // Within a clip path a use counts only where it instances a shape or a text.
    if (m_clipContent > 0 && target->name != u"text" && !pwsvg::isShapeElement(target->name))
        return true;
    // `ctm` holds the use's x and y already.
    const QTransform& placed = ctm;

    m_useStack.append(&use);
    m_useStack.append(target);
    // The use is the context element of what it instances.
    const Style* outerContext = std::exchange(m_context, &style);
    auto outerSpace = std::exchange(m_contextSpace, nullptr);
    const int contextServerPaints = m_contextServerPaints;
    const int objectCount = m_objectCount;
    bool ok = true;
    Objects objects;
    auto buildTarget = [&] {
        if (target->name == u"symbol" || target->name == u"svg") {
            // A symbol or svg element instanced by a use takes the use's size, when it gives one.
            const Style targetStyle = computeStyle(*target, style);
            if (!targetStyle.displayNone && pwsvg::passesConditions(*target)) {
                const bool isSymbol = target->name == u"symbol";
                const double fs = style.fontSize;
                const double w = use.hasAttribute(QStringLiteral("width")) || isSymbol
                    ? length(use, QStringLiteral("width"), kX, fs, m_viewport.width())
                    : length(*target, QStringLiteral("width"), kX, fs, m_viewport.width());
                const double h = use.hasAttribute(QStringLiteral("height")) || isSymbol
                    ? length(use, QStringLiteral("height"), kY, fs, m_viewport.height())
                    : length(*target, QStringLiteral("height"), kY, fs, m_viewport.height());
                const double x = isSymbol ? 0.0 : length(*target, QStringLiteral("x"), kX, fs);
                const double y = isSymbol ? 0.0 : length(*target, QStringLiteral("y"), kY, fs);
                ok = buildViewport(*target, targetStyle, placed, opacity * targetStyle.opacity, QRectF(x, y, w, h),
                                   objects);
            }
        } else {
            ok = buildElement(*target, style, placed, opacity, objects);
        }
    };
    buildTarget();
    // Gradients and patterns that the content takes from the use lie over the use's bounding
    // box: once that is measured, the content is made again with them laid out over it.
    if (ok && m_contextServerPaints != contextServerPaints
        && (style.fill.kind == Paint::Server || style.stroke.kind == Paint::Server)) {
        if (auto space = contextSpaceOf(objects, ctm)) {
            m_contextSpace = std::make_shared<const pwsvg::ContextSpace>(*space);
            m_objectCount = objectCount;
            objects = Objects();
            buildTarget();
        }
    }
    m_contextSpace = outerSpace;
    m_context = outerContext;
    m_useStack.removeLast();
    m_useStack.removeLast();
    if (!ok)
        return false;
    appendGrouped(objects, out);
    return true;
}

bool PWSVGDrawingBuilder::buildViewport(const PWSVGElement& element, const Style& style, const QTransform& ctm,
                                        double opacity, const QRectF& viewport, Objects& out)
{
    if (!(viewport.width() > 0.0) || !(viewport.height() > 0.0))
        return true;
    QTransform content = QTransform::fromTranslate(viewport.x(), viewport.y()) * ctm;
    QSizeF inner = viewport.size();
    if (element.hasAttribute(QStringLiteral("viewBox"))) {
        auto viewBox = pwsvg::parseViewBox(element.attribute(QStringLiteral("viewBox")));
        if (viewBox && viewBox->width() > 0.0 && viewBox->height() > 0.0) {
            content =
                pwsvg::viewBoxTransform(*viewBox, viewport, element.attribute(QStringLiteral("preserveAspectRatio")))
                * ctm;
            inner = viewBox->size();
        }
    }
    if (!pwsvg::isFinite(content) || !(std::abs(content.determinant()) > 1e-18))
        return true;
    // Percentages within refer to this viewport.
    const QSizeF outer = std::exchange(m_viewport, inner);
    Objects children;
    const bool ok = buildChildren(element, style, content, opacity, false, children);
    m_viewport = outer;
    if (!ok)
        return false;
    if (children.size() == 0)
        return true;
    // What lies outside the viewport is cut off unless its overflow shows.
    const PWSVGProperties declared = declaredProperties(element);
    const QString overflow = declared.value(PWSVGProperty::Overflow).trimmed();
    // The clip property cuts the viewport down further where it cuts.
    const std::optional<QRectF> clip = pwsvg::clipRect(declared.value(PWSVGProperty::Clip), viewport);
    auto frame = pf::BezierPath::pathWithRect(clip ? clip->intersected(viewport) : viewport)->transformed(ctm);
    QRectF drawn;
    for (qsizetype i = 0; i < children.size(); ++i)
        drawn = drawn.isNull() ? children.objects[i]->bounds() : drawn.united(children.objects[i]->bounds());
    const bool rectilinear = std::abs(ctm.m12()) < 1e-12 && std::abs(ctm.m21()) < 1e-12;
    if (overflow == u"visible" || overflow == u"auto" || (rectilinear && frame->bounds().contains(drawn))) {
        appendGrouped(children, out);
        return true;
    }
    auto frameStyle = std::make_shared<PWStyle>();
    frameStyle->addRenderer(PWFill::fillWithColour(pf::Color(QColor(Qt::black))));
    return addObject(PWClippingGroup::clippingGroupWithObjects(
                         children.objects, PWDrawableShape::drawableShapeWithPath(*frame, frameStyle),
                         PWClippingGroup::ClipCoverage),
                     out);
}

bool PWSVGDrawingBuilder::buildShape(const PWSVGElement& element, const Style& style, const QTransform& ctm,
                                     double opacity, Objects& out)
{
    const QString& name = element.name;
    const double fs = style.fontSize;
    auto userPath = pf::BezierPath::path();
    // A path's segments as written (arcs whole), for the markers at its vertices.
    Geom::PathVector geomPaths;
    bool isShape = false;
    bool isLine = false;
    // Rects and ellipses take markers at the vertices of the path SVG writes them as.
    std::function<Geom::PathVector()> markerPath;
    if (name == u"rect") {
        const double x = length(element, QStringLiteral("x"), kX, fs);
        const double y = length(element, QStringLiteral("y"), kY, fs);
        const double w = length(element, QStringLiteral("width"), kX, fs);
        const double h = length(element, QStringLiteral("height"), kY, fs);
        if (!(w > 0.0) || !(h > 0.0))
            return true;
        double rx = length(element, QStringLiteral("rx"), kX, fs, -1.0);
        double ry = length(element, QStringLiteral("ry"), kY, fs, -1.0);
        if (rx < 0.0)
            rx = std::max(ry, 0.0);
        if (ry < 0.0)
            ry = rx;
        rx = std::min(rx, w / 2.0);
        ry = std::min(ry, h / 2.0);
        userPath = rx > 0.0 && ry > 0.0 ? pf::BezierPath::pathWithRoundedRect(QRectF(x, y, w, h), rx, ry)
                                        : pf::BezierPath::pathWithRect(QRectF(x, y, w, h));
        isShape = true;
        markerPath = [=] { return pwsvg::rectMarkerPath(QRectF(x, y, w, h), rx, ry); };
    } else if (name == u"circle" || name == u"ellipse") {
        const double cx = length(element, QStringLiteral("cx"), kX, fs);
        const double cy = length(element, QStringLiteral("cy"), kY, fs);
        double rx = 0.0;
        double ry = 0.0;
        if (name == u"circle") {
            rx = ry = length(element, QStringLiteral("r"), kOther, fs);
        } else {
            rx = length(element, QStringLiteral("rx"), kX, fs, -1.0);
            ry = length(element, QStringLiteral("ry"), kY, fs, -1.0);
            if (rx < 0.0)
                rx = ry;
            if (ry < 0.0)
                ry = rx;
        }
        if (!(rx > 0.0) || !(ry > 0.0))
            return true;
        userPath = pf::BezierPath::pathWithOval(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
        isShape = true;
        markerPath = [=] { return pwsvg::ellipseMarkerPath(QPointF(cx, cy), rx, ry); };
    } else if (name == u"line") {
        userPath->moveTo(
            QPointF(length(element, QStringLiteral("x1"), kX, fs), length(element, QStringLiteral("y1"), kY, fs)));
        userPath->lineTo(
            QPointF(length(element, QStringLiteral("x2"), kX, fs), length(element, QStringLiteral("y2"), kY, fs)));
        isLine = true;
    } else if (name == u"polyline" || name == u"polygon") {
        const QList<QPointF> points = pwsvg::parsePointList(element.attribute(QStringLiteral("points")));
        if (points.size() < 2)
            return true;
        userPath = pf::BezierPath::pathWithPolygon(points, name == u"polygon");
    } else if (name == u"path") {
        const QString data = element.attribute(QStringLiteral("d"));
        if (data.size() > kMaxPathDataChars)
            return fail(kPWSVGErrorTooComplex,
                        QCoreApplication::translate("PWSVGImporter",
                                                    "A path holds more than %1 "
                                                    "characters of data.")
                            .arg(kMaxPathDataChars));
        if (pf::Ref<pf::BezierPath> readAhead = m_pathsAhead.take(element)) {
            userPath = std::move(readAhead);
        } else {
            try {
                userPath = pwsvg::readPathDataAsBezierPath(data);
                if (!userPath)
                    return true;
            } catch (const std::exception& exception) {
                // The path is left out; the rest of the document still draws.
                warnOnce(QStringLiteral("SVG import: a path whose geometry cannot be converted (%1) is left out")
                             .arg(QString::fromLocal8Bit(exception.what())));
                return true;
            }
        }
    } else {
        return true;
    }
    if (userPath->isEmpty() || !isWithinReach(*userPath))
        return true;
    if (!spendPieces(userPath->elementCount()))
        return false;

    const QRectF bbox = userPath->bounds();
    const pf::BezierPath* measured = userPath.get();
    // A subpath written again is stroked once, and filled with as few copies as leave what the
    // path covers under its rule as it was; where that is not the stroked path, the fill has an
    // outline of its own. Copies written out with other pieces or rounding count as copies while
    // they stay within a thirty-second of a unit of the drawing: drawn together, their edges
    // would darken as exact copies' do, while one of them alone moves an edge pixel's coverage
    // by no more than a thirty-second.
    pf::Ref<pf::BezierPath> fillPath;
    if (name == u"path") {
        const double drawingScale = pwsvg::lengthScale(ctm);
        const double within = drawingScale > 0.0 ? kRepeatedOutlineDistance / drawingScale : 0.0;
        auto stroked = PWSVGRepeatedSubpaths::forStroke(*userPath, !style.dashes.isEmpty(), within);
        auto filled = PWSVGRepeatedSubpaths::forFill(*userPath, style.evenOdd, within);
        const pf::BezierPath& strokeShape = stroked ? *stroked : *userPath;
        const pf::BezierPath& fillShape = filled ? *filled : *userPath;
        if (fillShape.elements() != strokeShape.elements())
            fillPath = fillShape.transformed(ctm);
        if (stroked)
            userPath = stroked;
    }
    // A path made here for this shape alone, in the drawing's own space and with no spare room
    // (the drawing keeps it), is the drawing's path as it stands: no copy to map.
    const bool usedAsMade =
        ctm.isIdentity() && userPath.use_count() == 1 && userPath->elements().capacity() == userPath->elements().size();
    auto drawingPath = usedAsMade ? userPath : userPath->transformed(ctm);
    if (!isWithinReach(*drawingPath))
        return true;
    drawingPath->setWindingRule(style.evenOdd ? pf::BezierPath::WindingRule::EvenOdd
                                              : pf::BezierPath::WindingRule::NonZero);
    drawingPath->setMiterLimit(style.miterLimit);
    if (fillPath) {
        fillPath->setWindingRule(drawingPath->windingRule());
        fillPath->setMiterLimit(style.miterLimit);
    }
    const QRectF area = drawingPath.get() == measured ? bbox : drawingPath->bounds();

    pf::Ref<PWFill> fill;
    if (!isLine && !(fillPath && fillPath->isEmpty()))
        fill = isPatternPaint(style.fill) ? patternFill(style.fill, style.fillOpacity, bbox, ctm, area)
                                          : gradientFill(style.fill, style.fillOpacity, bbox, ctm, area);
    const double scale = pwsvg::lengthScale(ctm);
    const double width = style.strokeWidth * scale;
    pf::Ref<PWStroke> stroke;
    // A stroke painted with a gradient or a pattern: its outline shows that paint through a
    // clipping group, a stroke renderer carrying one colour.
    pf::Ref<PWFill> strokePaint;
    QRectF strokeReach;
    if (width > 0.0 && std::isfinite(width) && style.stroke.kind == Paint::Server && m_clipContent == 0) {
        const double joins = style.join == pf::BezierPath::LineJoin::Miter ? std::max(1.0, style.miterLimit) : 1.0;
        const double reach = width / 2.0 * std::max(joins, std::sqrt(2.0)) + 1.0;
        strokeReach = area.adjusted(-reach, -reach, reach, reach);
        strokePaint = isPatternPaint(style.stroke)
            ? patternFill(style.stroke, style.strokeOpacity, bbox, ctm, strokeReach)
            : gradientFill(style.stroke, style.strokeOpacity, bbox, ctm, strokeReach);
    }
    const bool paintedStroke = strokePaint
        && (std::dynamic_pointer_cast<PWGradientFill>(strokePaint)
            || std::dynamic_pointer_cast<PWObjectPatternFill>(strokePaint));
    if (width > 0.0 && std::isfinite(width)) {
        QColor colour = colourForPaint(style.stroke, style.strokeOpacity);
        if (style.stroke.kind == Paint::Server && m_clipContent == 0)
            colour = paintedStroke ? QColor(Qt::black) : strokePaint ? strokePaint->colour().qColor() : QColor();
        if (colour.isValid()) {
            stroke = PWStroke::strokeWithWidth(width, pf::Color(colour));
            stroke->setLineCapStyle(style.cap);
            stroke->setLineJoinStyle(style.join);
            QList<double> dashes;
            dashes.reserve(std::min(style.dashes.size(), qsizetype(PWStrokeDash::kMaxCount)));
            double total = 0.0;
            for (double dash : style.dashes.mid(0, PWStrokeDash::kMaxCount)) {
                dashes.append(dash * scale);
                total += dash;
            }
            if (!dashes.isEmpty() && total > 0.0) {
                if (auto dash = PWStrokeDash::dashWithPattern(dashes, int(dashes.size()))) {
                    dash->setScalesToLineWidth(false);
                    dash->setPhase(style.dashOffset * scale);
                    stroke->setDash(dash);
                }
            }
        }
    }
    // The object painting `renderers` in their order; the shape's kind is kept.
    auto objectWith = [&](QList<pf::Ref<PWRasterizer>> renderers) -> pf::Ref<PWDrawableObject> {
        renderers.removeAll(nullptr);
        auto pwStyle = PWStyle::styleWithRenderers(renderers, opacity);
        if (isShape)
            return PWDrawableShape::drawableShapeWithPath(*drawingPath, pwStyle);
        return PWDrawablePath::drawablePathWithPath(*drawingPath, pwStyle);
    };
    pf::Ref<PWDrawableObject> strokeGroup;
    if (paintedStroke && stroke) {
        auto outline = std::make_shared<PWStyle>();
        outline->addRenderer(stroke);
        pf::Ref<PWDrawableObject> clip;
        if (isShape)
            clip = PWDrawableShape::drawableShapeWithPath(*drawingPath, outline);
        else
            clip = PWDrawablePath::drawablePathWithPath(*drawingPath, outline);
        auto paintStyle = std::make_shared<PWStyle>();
        paintStyle->addRenderer(strokePaint);
        auto painted = PWDrawableShape::drawableShapeWithPath(*pf::BezierPath::pathWithRect(strokeReach), paintStyle);
        auto group = PWClippingGroup::clippingGroupWithObjects({painted}, clip, PWClippingGroup::ClipCoverage);
        group->setGroupOpacity(opacity);
        strokeGroup = group;
        stroke = nullptr;
    }
    if (stroke && !pwsvg::keepsLineWidths(ctm)) {
        strokeGroup = pwsvg::strokeOutline(*userPath, style, ctm, stroke->colour(), opacity);
        stroke = nullptr;
    }

    Objects markers;
    if (m_clipContent == 0
        && (!style.markerStart.isEmpty() || !style.markerMid.isEmpty() || !style.markerEnd.isEmpty())) {
        if (markerPath)
            geomPaths = markerPath();
        else if (geomPaths.empty())
            geomPaths = name == u"path" ? pwsvg::readPathData(element.attribute(QStringLiteral("d")))
                                        : pf::toGeomPathVector(*userPath);
        if (!buildMarkers(geomPaths, style, ctm, opacity, markers))
            return false;
    }
    // Fill, stroke and markers in the order paint-order gives them: renderers next to each
    // other share one object; markers and a painted stroke stand between them.
    struct Layer {
        pf::Ref<PWRasterizer> renderer;
        pf::Ref<PWDrawableObject> object;
        bool markers = false;
    };
    QList<Layer> layers;
    pf::Ref<PWDrawableObject> fillObject;
    if (fill && fillPath) {
        auto fillStyle = std::make_shared<PWStyle>();
        fillStyle->setOpacity(opacity);
        fillStyle->addRenderer(fill);
        fillObject = PWDrawablePath::drawablePathWithPath(*fillPath, fillStyle);
    }
    for (QChar c : style.paintOrder) {
        if (c == u'f' && fillObject)
            layers.append({nullptr, fillObject});
        else if (c == u'f' && fill)
            layers.append({fill, nullptr});
        else if (c == u's' && stroke)
            layers.append({stroke, nullptr});
        else if (c == u's' && strokeGroup)
            layers.append({nullptr, strokeGroup});
        else if (c == u'm' && markers.size() > 0)
            layers.append({nullptr, nullptr, true});
    }
    // An unpainted shape stays an object of its own, as the document has it.
    if (layers.isEmpty())
        return addObject(objectWith({}), out);
    if (std::all_of(layers.cbegin(), layers.cend(), [](const Layer& layer) { return bool(layer.renderer); })) {
        QList<pf::Ref<PWRasterizer>> renderers;
        for (const Layer& layer : layers)
            renderers.append(layer.renderer);
        return addObject(objectWith(renderers), out);
    }
    Objects painted;
    QList<pf::Ref<PWRasterizer>> run;
    auto flush = [&] {
        const bool ok = run.isEmpty() || addObject(objectWith(run), painted);
        run.clear();
        return ok;
    };
    for (const Layer& layer : layers) {
        if (layer.renderer) {
            run.append(layer.renderer);
            continue;
        }
        if (!flush())
            return false;
        if (layer.markers) {
            for (qsizetype i = 0; i < markers.size(); ++i)
                painted.append(markers.objects[i], markers.logicalBounds[i]);
        } else if (!addObject(layer.object, painted)) {
            return false;
        }
    }
    if (!flush())
        return false;
    appendGrouped(painted, out);
    return true;
}
