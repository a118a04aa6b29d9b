/*
 * Draws a group's members through an SVG filter chain, and holds the chain, user transform, flat
 * paints, feImage pictures and placed bounding box the chain needs, with checks, equality and
 * archiving for each. render maps the object's path into filter user space, then drawFiltered
 * finds the chain's region, sizes an offscreen picture within the chain's pixel budget and what is
 * left of the thread's pass work, draws the members into it, runs the chain and lays the result
 * back in place. The thread_local pass record is shared by every group drawing on one thread, so
 * filters drawn earlier in a pass leave less budget to later ones.
 */
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"

#include "frameworks/penwork/renderers/PWPassWork.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/GraphicsContext.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Keys under which encodeWithCoder writes each field and initWithCoder reads it back; renaming one
// leaves that field unread in archives written with the old key.
const QString kChainArchiveKey = QStringLiteral("pw_svgFilterGroup_chain");
const QString kTransformArchiveKey = QStringLiteral("pw_svgFilterGroup_userTransform");
const QString kFillPaintArchiveKey = QStringLiteral("pw_svgFilterGroup_fillPaint");
const QString kStrokePaintArchiveKey = QStringLiteral("pw_svgFilterGroup_strokePaint");
const QString kImagesArchiveKey = QStringLiteral("pw_svgFilterGroup_images");
const QString kPlacedBoxArchiveKey = QStringLiteral("pw_svgFilterGroup_placedBox");

// Field names inside each element dictionary and each image entry; kSameAsField holds the index of
// an image entry whose picture this entry reuses.
const QString kNameField = QStringLiteral("name");
const QString kAttributesField = QStringLiteral("attributes");
const QString kChildrenField = QStringLiteral("children");
const QString kIndexField = QStringLiteral("index");
const QString kPictureField = QStringLiteral("picture");
const QString kRectField = QStringLiteral("rect");
const QString kSameAsField = QStringLiteral("sameAs");

// Names and values written by a file are short; these bound what a damaged archive may hold.
constexpr qsizetype kMaxNameLength = 64;
// 1 << 20 is 1,048,576 characters, the longest attribute value elementsFromList accepts.
constexpr qsizetype kMaxValueLength = 1 << 20;
// The longest side of the picture a filter runs over, in pixels.
constexpr double kMaxSide = 32000.0;
// A filter whose bounds would leave it less than this share of its resolution along each
// axis is left out: so coarse a picture would no longer show what the filter does.
constexpr double kLeastScale = 1.0 / 8.0;

// One record per thread, so bands of a drawing rendered on separate threads each spend against
// their own pass budget.
thread_local PWPassWork t_passWork;

PWPassWork& passWork()
{
    // The record this thread's filters charge is whatever PWPassWork::current gives for
    // t_passWork.
    return PWPassWork::current(t_passWork);
}

using pf::svgfilter::Chain;
using pf::svgfilter::Element;

// Counts the elements of a nested list, giving up with a result above limit as soon as the count
// passes it, the depth passes kMaxDepth or a name is empty or longer than kMaxNameLength;
// isValidChain then needs only one comparison.
int countElements(const QList<Element>& elements, int depth, int limit)
{
    // Children are checked one level down even when empty, so an element in a list at depth
    // kMaxDepth already fails; chains nest at most four levels of elements.
    if (depth > PWSVGFilterGroup::kMaxDepth)
        return limit + 1;
    int count = 0;
    for (const Element& element : elements) {
        if (element.name.isEmpty() || element.name.size() > kMaxNameLength)
            return limit + 1;
        // The child call gets what is left of the limit, so a huge subtree stops early; with limit
        // 10000 and count 9999, a child list of two returns 2 and the sum 10001 ends the walk.
        count += 1 + countElements(element.children, depth + 1, limit - count);
        if (count > limit)
            return count;
    }
    return count;
}

// Builds the archive form of one element: its name, its attributes as a map of strings and its
// children as a list of such maps; elementsFromList reads this form back.
QVariantMap elementToMap(const Element& element)
{
    QVariantMap attributes;
    for (auto it = element.attributes.cbegin(); it != element.attributes.cend(); ++it)
        attributes.insert(it.key(), it.value());
    QVariantList children;
    for (const Element& child : element.children)
        children.append(elementToMap(child));
    QVariantMap map;
    map.insert(kNameField, element.name);
    map.insert(kAttributesField, attributes);
    map.insert(kChildrenField, children);
    return map;
}

// An exact type check: a number or byte array that would convert to text is still refused.
bool isString(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// Reads a list of element maps into *out, failing at the first problem; *budget is shared by the
// whole tree, so the total across all levels is bounded, and a failure leaves *out half filled for
// the caller to discard.
bool elementsFromList(const QVariant& value, int depth, int* budget, QList<Element>* out)
{
    if (value.typeId() != QMetaType::QVariantList || depth > PWSVGFilterGroup::kMaxDepth)
        return false;
    for (const QVariant& item : value.toList()) {
        // The budget is lowered before the test, so exactly kMaxElements elements pass and the
        // next one drives it to -1.
        if (item.typeId() != QMetaType::QVariantMap || --*budget < 0)
            return false;
        const QVariantMap map = item.toMap();
        const QVariant name = map.value(kNameField);
        if (!isString(name) || name.toString().isEmpty() || name.toString().size() > kMaxNameLength)
            return false;
        Element element;
        element.name = name.toString();
        // A missing attributes entry counts as none, but one that is present and not a map refuses
        // the whole list.
        const QVariant attributes = map.value(kAttributesField, QVariantMap());
        if (attributes.typeId() != QMetaType::QVariantMap)
            return false;
        const QVariantMap attributeMap = attributes.toMap();
        for (auto it = attributeMap.cbegin(); it != attributeMap.cend(); ++it) {
            if (!isString(it.value()) || it.key().isEmpty() || it.key().size() > kMaxNameLength
                || it.value().toString().size() > kMaxValueLength)
                return false;
            element.attributes.insert(it.key(), it.value().toString());
        }
        // A missing children entry is an empty list; children are read one level deeper against
        // the same budget.
        if (!elementsFromList(map.value(kChildrenField, QVariantList()), depth + 1, budget, &element.children))
            return false;
        out->append(std::move(element));
    }
    return true;
}

// Element by element; QList cannot compare elements that hold lists of themselves.
bool sameElements(const QList<Element>& a, const QList<Element>& b)
{
    // Used both to skip a setChain that changes nothing and by isEqual.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].attributes != b[i].attributes || !sameElements(a[i].children, b[i].children))
            return false;
    return true;
}

// The six affine terms in QTransform's constructor order; projective terms are not written, and
// setUserTransform and initWithCoder admit only affine transforms.
QVariantList transformToList(const QTransform& t)
{
    return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

// Any integer or floating variant holding a finite value; text that spells a number is refused.
bool isReal(const QVariant& value)
{
    const int type = value.typeId();
    return (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
            || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
        && std::isfinite(value.toDouble());
}

// Exactly six finite numbers that make an invertible transform, else nullopt, which initWithCoder
// turns into the identity.
std::optional<QTransform> transformFromList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.size() != 6 || !std::all_of(list.cbegin(), list.cend(), isReal))
        return std::nullopt;
    const QTransform t(list[0].toDouble(), list[1].toDouble(), list[2].toDouble(), list[3].toDouble(),
                       list[4].toDouble(), list[5].toDouble());
    return t.isInvertible() ? std::optional<QTransform>(t) : std::nullopt;
}

// Text that does not parse as a colour becomes transparent, the value that stands for no paint.
QColor colourFromArchive(const QString& text)
{
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour : QColor(Qt::transparent);
}

// Stricter than QTransform::isInvertible: each term finite, no projective part and a determinant
// above 1e-18, so a scale of 1e-10 on both axes (determinant 1e-20) is refused.
bool isTransformUsable(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy()) && t.isAffine() && std::abs(t.determinant()) > 1e-18;
}

} // namespace

// Registers the coding protocol and a chain property that reads the chain in its property-list
// form, with no setter given.
PF_DEFINE_CLASS(PWSVGFilterGroup, PWRastGroup)
{
    b.protocol(pf::kCodingProtocol);
    b.property(
        PWSVGFilterGroup::kChainKey,
        [](const PWSVGFilterGroup& group) -> QVariant { return PWSVGFilterGroup::chainToPropertyList(group.chain()); },
        {});
}

PWSVGFilterGroup::PWSVGFilterGroup() = default;

// Every field but m_warned is copied; the copy's m_warned starts false, so a copy warns once more
// on its own.
PWSVGFilterGroup::PWSVGFilterGroup(const PWSVGFilterGroup& other)
    : PWRastGroup(other), m_chain(other.m_chain), m_placedBoundingBox(other.m_placedBoundingBox),
      m_userTransform(other.m_userTransform), m_fillPaint(other.m_fillPaint), m_strokePaint(other.m_strokePaint),
      m_images(other.m_images)
{
}

bool PWSVGFilterGroup::isValidChain(const Chain& chain)
{
    return countElements(chain, 0, kMaxElements) <= kMaxElements;
}

void PWSVGFilterGroup::setChain(const Chain& chain)
{
    // A refused chain leaves the present one in place.
    if (!isValidChain(chain))
        return PF_LOG("PWSVGFilterGroup: a filter chain beyond the bounds refused");
    // When notifyWillChange returns false the chain is left as it is and no did-change notice is
    // sent.
    if (sameElements(m_chain, chain) || !notifyWillChange(kChainKey))
        return;
    m_chain = chain;
    notifyDidChange(kChainKey);
}

void PWSVGFilterGroup::setUserTransform(const QTransform& transform)
{
    // Also refuses non-affine transforms and those with a determinant within 1e-18 of zero.
    if (!isTransformUsable(transform))
        return PF_LOG("PWSVGFilterGroup: a transform that cannot be inverted refused");
    changeProperty(m_userTransform, transform, kUserTransformKey);
}

void PWSVGFilterGroup::setPaints(const QColor& fill, const QColor& stroke)
{
    // An invalid colour is stored as transparent, so both paints are always valid colours.
    m_fillPaint = fill.isValid() ? fill : QColor(Qt::transparent);
    m_strokePaint = stroke.isValid() ? stroke : QColor(Qt::transparent);
}

void PWSVGFilterGroup::setImages(const QMap<int, pf::svgfilter::PlacedImage>& images)
{
    m_images.clear();
    // QMap iterates in key order, so when more than kMaxImages are given the lowest indexes are
    // kept; null pictures are skipped and count against nothing.
    for (auto it = images.cbegin(); it != images.cend() && m_images.size() < kMaxImages; ++it)
        if (!it.value().image.isNull())
            m_images.insert(it.key(), it.value());
}

QRectF PWSVGFilterGroup::userBoundingBox(const pf::BezierPath& path) const
{
    bool invertible = false;
    const QTransform toUser = m_userTransform.inverted(&invertible);
    // A null rectangle here is what measuredBox and followingTransform treat as having no box.
    if (!invertible || path.isEmpty())
        return {};
    return path.transformed(toUser)->bounds();
}

void PWSVGFilterGroup::setPlacedBoundingBox(const QRectF& box)
{
    // Infinite or NaN coordinates and negative sizes are stored as a null rectangle, meaning no
    // placed box.
    const bool usable = std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width())
        && std::isfinite(box.height()) && box.width() >= 0.0 && box.height() >= 0.0;
    m_placedBoundingBox = usable ? box : QRectF();
}

// Example: placed (0,0,100,50) and now (10,20,200,50) give sx 2, sy 1; the placed corner (100,50)
// goes to (100,50), then (200,50), then (210,70), the new box's corner, before the user transform
// applies.
QTransform PWSVGFilterGroup::followingTransform(const QRectF& box) const
{
    if (m_placedBoundingBox.isNull() || box.isNull() || box == m_placedBoundingBox)
        return m_userTransform;
    // A side that had no extent cannot say how it was stretched: it only moves.
    const QRectF& placed = m_placedBoundingBox;
    // A placed width of zero gives sx 1, so a box that was a vertical line only moves.
    const double sx = placed.width() > 0.0 && box.width() > 0.0 ? box.width() / placed.width() : 1.0;
    const double sy = placed.height() > 0.0 && box.height() > 0.0 ? box.height() / placed.height() : 1.0;
    const QTransform placedToNow = QTransform::fromTranslate(-placed.x(), -placed.y()) * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(box.x(), box.y());
    // QTransform applies the left factor first, so the move happens in user space before the user
    // transform takes it to the members' coordinates.
    return placedToNow * m_userTransform;
}

QRectF PWSVGFilterGroup::measuredBox(const QRectF& box) const
{
    // Regions and lengths relative to the bounding box are worked out against the placed box, and
    // followingTransform then carries them to where the element is now.
    return m_placedBoundingBox.isNull() || box.isNull() ? box : m_placedBoundingBox;
}

std::optional<QRectF> PWSVGFilterGroup::regionForBoundingBox(const QRectF& box) const
{
    const std::optional<QRectF> region = pf::svgfilter::chainRegion(m_chain, measuredBox(box));
    // The negated tests also catch NaN sizes.
    if (!region || !(region->width() > 0.0) || !(region->height() > 0.0))
        return std::nullopt;
    // The user-space region is taken into the members' coordinates with the transform that follows
    // the element.
    return followingTransform(box).mapRect(*region);
}

double PWSVGFilterGroup::passWorkSpent()
{
    return passWork().spent;
}

void PWSVGFilterGroup::drawFiltered(pf::GraphicsContext& context, const QRectF& box,
                                    const std::function<void()>& draw) const
{
    // Without a chain the members draw straight into the context, with no offscreen picture.
    if (m_chain.isEmpty()) {
        draw();
        return;
    }
    const QRectF measured = measuredBox(box);
    const QTransform userTransform = followingTransform(box);
    const std::optional<QRectF> region = pf::svgfilter::chainRegion(m_chain, measured);
    // A region that is empty draws nothing at all, not even the unfiltered members.
    if (!region || !(region->width() > 0.0) || !(region->height() > 0.0))
        return;
    QPainter& painter = context.painter();
    // Filter space: the element's user space at the output's scale along each of its axes;
    // what turns or skews the output is applied when the result is drawn.
    const QTransform toDevice = userTransform * painter.deviceTransform();
    bool invertible = false;
    const QTransform toUser = toDevice.inverted(&invertible);
    // Each scale is the length of a unit user axis on the device; a transform that doubles and
    // turns by 90 degrees has m11 0, m12 2, giving sx 2.
    double sx = std::hypot(toDevice.m11(), toDevice.m12());
    double sy = std::hypot(toDevice.m21(), toDevice.m22());
    // A transform that collapses or overflows draws nothing rather than a picture of zero or
    // infinite size.
    if (!invertible || !(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    QRectF area = *region;
    // The pixel count of a user rectangle at the current scale: 100 by 50 user units at sx = sy =
    // 2 is 200 by 100, 20000 pixels.
    const auto pixelsOf = [&](const QRectF& rect) { return rect.width() * sx * rect.height() * sy; };
    // The chain's memory and work bound the pixels it may run over, as the pixel limit does,
    // and so does what is left of the pass's work.
    const pf::svgfilter::ChainCost cost = pf::svgfilter::chainCost(m_chain);
    PWPassWork& work = passWork();
    const double chainBudget = double(pf::svgfilter::pixelBudget(m_chain));
    // The work left in the pass after this chain's fixed per-step cost, shared out per pixel; with
    // 1000 units left and 4 units per pixel, 250 pixels remain. A spent pass gives 0.
    const double passBudget = std::max(0.0, kMaxPassWork - work.spent - pf::svgfilter::kWorkPerStep * cost.steps)
        / std::max(1.0, cost.workPerPixel);
    // Records which budget binds, so warnBeyond can tell a pass that ran out from a chain that
    // passed its own bound.
    const bool passBound = passBudget < chainBudget;
    const double budget = std::min(chainBudget, passBudget);
    // Says once per pass that its budget was spent, else once per filter that it passed its own.
    const auto warnBeyond = [&](const QString& message) {
        if (!passBound) {
            warnOnce(message);
        } else if (!work.warned) {
            // The flag lives on the thread's pass record, so the pass warning comes once however
            // many groups run short.
            work.warned = true;
            pf::logWarning(QStringLiteral("SVG filter: the filters of the drawing pass more than their work together; "
                                          "the rest are drawn at a lower resolution or unfiltered"));
        }
    };
    if (pixelsOf(area) > budget) {
        // Far more than shows (a deep zoom): what lies beyond the visible part and a wide
        // margin round it is left out before the resolution is lowered.
        QRectF visible = pf::DevicePixels::paintableRect(painter);
        if (!visible.isEmpty()) {
            // Each side grows by half the visible size, making a rectangle twice as wide and tall
            // centred on what shows.
            visible.adjust(-visible.width() / 2, -visible.height() / 2, visible.width() / 2, visible.height() / 2);
            // Taken into user space and intersected, so only the visible part and its margin are
            // filtered.
            area &= toUser.mapRect(visible);
        }
    }
    if (area.isEmpty())
        return;
    // Only without turning or skewing can user rectangles line up with device pixels.
    const bool axisAligned = toDevice.m12() == 0.0 && toDevice.m21() == 0.0;
    const double pixels = pixelsOf(area);
    if (pixels > budget) {
        // Scaling both axes by lower scales the pixel count by its square: a budget of 1,000,000
        // against 4,000,000 pixels gives 0.5, halving each side.
        const double lower = std::sqrt(budget / pixels);
        // Too coarse to stand for the filter: the members are drawn as they are.
        if (lower < kLeastScale) {
            // Below an eighth (for example 100,000,000 pixels against the same budget gives 0.1)
            // the members are drawn unfiltered.
            warnBeyond(QStringLiteral("SVG filter: a filter beyond its bounds (%1 MiB of pictures, its work) even at "
                                      "an eighth of its resolution is left out; its element is drawn unfiltered")
                           .arg(pf::svgfilter::kMaxChainBytes / (1024 * 1024)));
            draw();
            return;
        }
        warnBeyond(QStringLiteral("SVG filter: a filter beyond its bounds (%1 MiB of pictures, its work) is drawn at "
                                  "%2 % of its resolution")
                       .arg(pf::svgfilter::kMaxChainBytes / (1024 * 1024))
                       .arg(std::max(1, int(lower * 100))));
        sx *= lower;
        sy *= lower;
    } else if (axisAligned) {
        // On whole device pixels, so that the result is laid down without resampling.
        const QRect aligned = toDevice.mapRect(area).toAlignedRect();
        // The area grows to whole device pixels and is taken back to user space, so the picture's
        // grid falls on the device's.
        area = toUser.mapRect(QRectF(aligned));
    }
    // A long thin region within the pixel limit may still be too long a side for an image.
    if (area.width() * sx > kMaxSide)
        sx = kMaxSide / area.width();
    // A 10000-unit side at sx 4 would be 40000 pixels; sx becomes 3.2, giving 32000.
    if (area.height() * sy > kMaxSide)
        sy = kMaxSide / area.height();
    // The small subtraction keeps a side such as 100.0000001 pixels, left by rounding, at 100
    // rather than 101; every side is at least one pixel.
    const int width = std::max(1, int(std::ceil(area.width() * sx - 1e-6)));
    const int height = std::max(1, int(std::ceil(area.height() * sy - 1e-6)));
    QImage graphic(width, height, QImage::Format_ARGB32_Premultiplied);
    // A picture that cannot be allocated draws nothing.
    if (graphic.isNull())
        return;
    graphic.fill(Qt::transparent);
    if (QPaintDevice* device = painter.device()) {
        // Dots per metre from the output's logical dots per inch: 72 dpi gives 72 / 0.0254, about
        // 2834.6, stored as 2835.
        graphic.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
        graphic.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    }
    // Rounding up can make the picture larger than area, so its user rectangle is derived from the
    // pixel size: 10.3 units at sx 1 gives 11 pixels and 11 units.
    const QRectF userRect(area.x(), area.y(), width / sx, height / sy);
    // Takes pixel (0,0) to the user rectangle's corner and one pixel to 1/sx by 1/sy user units.
    const QTransform pixelsToUser =
        QTransform::fromScale(1.0 / sx, 1.0 / sy) * QTransform::fromTranslate(userRect.x(), userRect.y());
    {
        QPainter offscreen(&graphic);
        offscreen.setRenderHints(painter.renderHints());
        // Members' coordinates to user space, then user space to the picture's pixels, so the
        // members draw where the filter expects them.
        offscreen.setTransform(userTransform.inverted() * pixelsToUser.inverted());
        // Makes the offscreen painter the current context while draw runs; the braces finish the
        // scope and the painter before the picture moves into source.
        pf::GraphicsContextScope scope(offscreen, context.isFlipped(), context.isDrawingToScreen());
        draw();
    }
    pf::svgfilter::Source source;
    source.graphic = std::move(graphic);
    source.userRect = userRect;
    source.boundingBox = measured;
    source.scaleX = sx;
    source.scaleY = sy;
    source.fillPaint = m_fillPaint;
    source.strokePaint = m_strokePaint;
    source.images = m_images;
    // The pass is charged before the chain runs, with the pixels actually used, so later groups in
    // this pass see the smaller remainder.
    work.spent += double(width) * height * cost.workPerPixel + pf::svgfilter::kWorkPerStep * cost.steps;
    const QImage result = pf::svgfilter::runChain(m_chain, std::move(source));
    // A chain that gives no picture draws nothing.
    if (result.isNull())
        return;
    painter.save();
    // Pixels to user space, user space to the members' coordinates, then the painter's own
    // transform: the result lands on its region, turned and skewed as the output is.
    painter.setWorldTransform(pixelsToUser * userTransform * painter.worldTransform());
    // The picture is resampled whenever the output turns, skews or was scaled down, so smooth
    // filtering is asked for.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QPointF(0, 0), result);
    painter.restore();
}

void PWSVGFilterGroup::warnOnce(const QString& message) const
{
    // exchange sets the flag and returns its old value in one step, so threads drawing bands of
    // one group at once still warn only once.
    if (!m_warned.exchange(true))
        pf::logWarning(message);
}

void PWSVGFilterGroup::render(const PWRenderable& object)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // With shape-only drawing active the members are drawn without the filter.
    if (m_chain.isEmpty() || pw::renderers::ShapeOnlyDrawing::isActive()) {
        renderChildren(object);
        return;
    }
    const pf::Ref<pf::BezierPath> path = object.renderingPath();
    // An object with no path gives a null box.
    const QRectF box = path ? userBoundingBox(*path) : QRectF();
    // The members are drawn inside drawFiltered, into the offscreen picture or, when the filter
    // falls back, straight into the context.
    drawFiltered(*context, box, [&] { renderChildren(object); });
}

QRectF PWSVGFilterGroup::boundsNeededForObject(const PWRenderable& object) const
{
    if (m_chain.isEmpty())
        return PWRastGroup::boundsNeededForObject(object);
    const pf::Ref<pf::BezierPath> path = object.renderingPath();
    // The same region computation drawFiltered uses, so the bounds cover whatever it can draw; a
    // null rectangle when it draws nothing.
    const std::optional<QRectF> region = regionForBoundingBox(path ? userBoundingBox(*path) : QRectF());
    return region ? *region : QRectF();
}

QString PWSVGFilterGroup::displayName() const
{
    return QStringLiteral("SVG Filter Group");
}

QStringList PWSVGFilterGroup::observableKeyPaths() const
{
    // Of this class's own state, only chain and user transform are announced as observable.
    return PWRastGroup::observableKeyPaths() << kChainKey << kUserTransformKey;
}

void PWSVGFilterGroup::registerActionNames() const
{
    PWRastGroup::registerActionNames();
    setActionName(QStringLiteral("Change Filter"), kChainKey);
    setActionName(QStringLiteral("Change Filter"), kUserTransformKey);
}

pf::Ref<pf::Object> PWSVGFilterGroup::copy() const
{
    return std::make_shared<PWSVGFilterGroup>(*this);
}

bool PWSVGFilterGroup::isEqual(const pf::Reflective* other) const
{
    if (!PWRastGroup::isEqual(other))
        return false;
    const auto* group = static_cast<const PWSVGFilterGroup*>(other);
    // Chains compare element by element because QList cannot compare them; images first by their
    // set of indexes.
    if (!sameElements(group->m_chain, m_chain) || group->m_userTransform != m_userTransform
        || group->m_fillPaint != m_fillPaint || group->m_strokePaint != m_strokePaint
        || group->m_images.keys() != m_images.keys() || group->m_placedBoundingBox != m_placedBoundingBox)
        return false;
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        const pf::svgfilter::PlacedImage& theirs = group->m_images.value(it.key());
        // Each picture by its rectangle and by QImage equality, which compares pixels.
        if (theirs.userRect != it.value().userRect || theirs.image != it.value().image)
            return false;
    }
    return true;
}

QVariantList PWSVGFilterGroup::chainToPropertyList(const Chain& chain)
{
    QVariantList list;
    for (const Element& element : chain)
        list.append(elementToMap(element));
    return list;
}

std::optional<Chain> PWSVGFilterGroup::chainFromPropertyList(const QVariant& value)
{
    Chain chain;
    // kMaxElements bounds every element of the tree together, not each level.
    int budget = kMaxElements;
    // A damaged list gives nullopt and the half-read chain is thrown away.
    if (!elementsFromList(value, 0, &budget, &chain))
        return std::nullopt;
    return chain;
}

void PWSVGFilterGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRastGroup::encodeWithCoder(coder);
    coder.encodePropertyListValue(chainToPropertyList(m_chain), kChainArchiveKey);
    coder.encodePropertyListValue(transformToList(m_userTransform), kTransformArchiveKey);
    // Paints are written as text in #AARRGGBB form, read back with colourFromArchive.
    coder.encodeString(m_fillPaint.name(QColor::HexArgb), kFillPaintArchiveKey);
    coder.encodeString(m_strokePaint.name(QColor::HexArgb), kStrokePaintArchiveKey);
    QVariantList images;
    // A picture several feImages share is written once; the others name the entry holding it.
    QHash<qint64, int> written;
    // written maps a picture's cacheKey to the first index written with it; QImage copies sharing
    // data share a cacheKey.
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        const QRectF& rect = it.value().userRect;
        QVariantMap entry{{kIndexField, it.key()},
                          {kRectField, QVariantList{rect.x(), rect.y(), rect.width(), rect.height()}}};
        // The index in sameAs is always an earlier key, since entries are written in key order.
        if (auto same = written.constFind(it.value().image.cacheKey()); same != written.constEnd()) {
            entry.insert(kSameAsField, *same);
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // A picture that cannot be saved is left out; it is not recorded, so a later entry
            // sharing it tries again.
            if (!it.value().image.save(&buffer, "PNG"))
                continue;
            written.insert(it.value().image.cacheKey(), it.key());
            entry.insert(kPictureField, png);
        }
        images.append(entry);
    }
    coder.encodePropertyListValue(images, kImagesArchiveKey);
    // The placed box is written only when there is one; initWithCoder reads its absence as none.
    if (!m_placedBoundingBox.isNull())
        coder.encodePropertyListValue(QVariantList{m_placedBoundingBox.x(), m_placedBoundingBox.y(),
                                                   m_placedBoundingBox.width(), m_placedBoundingBox.height()},
                                      kPlacedBoxArchiveKey);
}

void PWSVGFilterGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWRastGroup::initWithCoder(coder);
    // Every field is reset before reading, so nothing from earlier state survives a missing or
    // damaged entry.
    m_chain.clear();
    if (coder.containsValueForKey(kChainArchiveKey)) {
        // A chain that is absent gives no chain silently; one present but damaged is dropped whole
        // and logged.
        if (std::optional<Chain> chain = chainFromPropertyList(coder.decodePropertyListValue(kChainArchiveKey)))
            m_chain = *chain;
        else
            PF_LOG("PWSVGFilterGroup: a damaged filter chain dropped");
    }
    m_userTransform = transformFromList(coder.decodePropertyListValue(kTransformArchiveKey)).value_or(QTransform());
    // transformFromList only checks invertibility; this applies setUserTransform's stricter test
    // too.
    if (!isTransformUsable(m_userTransform))
        m_userTransform = QTransform();
    m_fillPaint = colourFromArchive(coder.decodeString(kFillPaintArchiveKey));
    m_strokePaint = colourFromArchive(coder.decodeString(kStrokePaintArchiveKey));
    m_placedBoundingBox = QRectF();
    // An absent entry gives an empty list, which fails the size test and leaves no placed box.
    const QVariantList placed = coder.decodePropertyListValue(kPlacedBoxArchiveKey).toList();
    if (placed.size() == 4 && std::all_of(placed.cbegin(), placed.cend(), isReal))
        setPlacedBoundingBox(
            QRectF(placed[0].toDouble(), placed[1].toDouble(), placed[2].toDouble(), placed[3].toDouble()));
    m_images.clear();
    const QVariant images = coder.decodePropertyListValue(kImagesArchiveKey);
    if (images.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& item : images.toList()) {
        // Each bad entry is skipped on its own, unlike the chain, and entries past kMaxImages are
        // ignored.
        if (item.typeId() != QMetaType::QVariantMap || m_images.size() >= kMaxImages)
            continue;
        const QVariantMap map = item.toMap();
        const QVariant index = map.value(kIndexField);
        const QVariant rectValue = map.value(kRectField);
        const double at = index.toDouble();
        // The index must be a whole number from 0 to kMaxElements; 2.5 or -1 skip the entry.
        if (!isReal(index) || at != std::floor(at) || at < 0.0 || at > PWSVGFilterGroup::kMaxElements
            || rectValue.typeId() != QMetaType::QVariantList)
            continue;
        const QVariantList r = rectValue.toList();
        if (r.size() != 4 || !std::all_of(r.cbegin(), r.cend(), isReal))
            continue;
        QImage image;
        // A reference must name an entry already accepted in this loop, so references only point
        // backwards and a dropped entry takes its sharers with it.
        if (map.contains(kSameAsField)) {
            // The picture of an earlier entry, shared again rather than decoded once more.
            const QVariant same = map.value(kSameAsField);
            const double earlier = same.toDouble();
            if (!isReal(same) || earlier != std::floor(earlier) || earlier < 0.0
                || earlier > PWSVGFilterGroup::kMaxElements || !m_images.contains(int(earlier)))
                continue;
            image = m_images.value(int(earlier)).image;
        } else if (map.value(kPictureField).typeId() != QMetaType::QByteArray
                   || !image.loadFromData(map.value(kPictureField).toByteArray(), "PNG")) {
            // An entry with neither a usable reference nor a picture that loads as PNG is skipped.
            continue;
        }
        const QRectF rect(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
        // An empty rectangle stands for a picture fitted into its primitive's subregion.
        if (!(rect.width() >= 0.0) || !(rect.height() >= 0.0))
            continue;
        // Stored in premultiplied ARGB32, the format the filter's source picture is made in.
        m_images.insert(int(at), {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), rect});
    }
}
