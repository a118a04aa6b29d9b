/*
 * Draws a group's members as one picture that is limited by a clip object, optionally passed
 * through an SVG filter, and laid over the backdrop with its own opacity and blend mode. The clip
 * is a child object kept in m_clip: adoptClip is the single place that sets it, and it keeps the
 * clip's container, the nesting depth and the bounds caches in step. drawClipped chooses between
 * drawing the members directly and building an offscreen layer, then masking it with applyClip,
 * then compositing it. Cycle checks guard both construction and decoding, so a group can never
 * draw itself through its own clip.
 */
#include "frameworks/penwork/drawables/PWClippingGroup.h"

#include "frameworks/penwork/renderers/PWCompositing.h"
#include "frameworks/penwork/renderers/PWOffscreenLayer.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Archive keys; a missing opacity, blend mode or isolation key decodes to its default in
// initWithCoder.
const QString kClipKey = QStringLiteral("pw_clippingGroup_clip");
const QString kClipKindKey = QStringLiteral("pw_clippingGroup_kind");
const QString kOpacityKey = QStringLiteral("pw_clippingGroup_opacity");
const QString kBlendModeKey = QStringLiteral("pw_clippingGroup_blendMode");
const QString kIsolatedKey = QStringLiteral("pw_clippingGroup_isolated");
const QString kFilterKey = QStringLiteral("pw_clippingGroup_filter");

bool isBlendValue(int mode)
{
    // Accepts both the separable compositing values and the hue, saturation, colour and luminosity
    // values; setBlendMode and decoding refuse anything else.
    return pw::renderers::isCompositingValue(mode) || pw::renderers::isNonSeparableBlendValue(mode);
}

// Whether `object` is `target` or holds it at any depth, as a member or as a clip; a damaged
// archive could otherwise make a group clip itself and every drawing of it endless.
bool reaches(const PWDrawableObject* object, const PWDrawableObject* target, int depth = 0)
{
    if (!object)
        return false;
    // Past depth 10000 the search stops and answers true, so an overly deep structure is treated
    // as a cycle and refused.
    if (object == target || depth > 10000)
        return true;
    if (auto* clipping = dynamic_cast<const PWClippingGroup*>(object))
        if (reaches(clipping->clip().get(), target, depth + 1))
            return true;
    if (auto* group = dynamic_cast<const PWShapeGroup*>(object))
        for (const auto& member : group->members())
            if (reaches(member.get(), target, depth + 1))
                return true;
    return false;
}

} // namespace

PF_DEFINE_CLASS(PWClippingGroup, PWShapeGroup)
{
    b.protocol(pf::kCodingProtocol);
    // Read-only through key-value coding: the empty setter leaves the clip to be changed only by
    // construction, copying and decoding.
    b.property("clip", [](const PWClippingGroup& self) -> QVariant { return pf::toVariant(self.clip()); }, {});
    b.property("clipKind", &PWClippingGroup::clipKind);
    b.property("groupOpacity", &PWClippingGroup::groupOpacity, &PWClippingGroup::setGroupOpacity);
    b.property("blendMode", &PWClippingGroup::blendMode, &PWClippingGroup::setBlendMode);
    b.property("isolated", &PWClippingGroup::isIsolated, &PWClippingGroup::setIsolated);
    b.property("filter", [](const PWClippingGroup& self) -> QVariant { return pf::toVariant(self.filter()); }, {});
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWClippingGroup", "Clipping Group"));
    });
}

PWClippingGroup::PWClippingGroup() : m_blendMode(pw::renderers::CompositeSourceOver)
{
}

// Filter and clip are deep-copied, and the clip copy is adopted so its container is the new group,
// not the original.
PWClippingGroup::PWClippingGroup(const PWClippingGroup& other)
    : PWShapeGroup(other), m_kind(other.m_kind), m_opacity(other.m_opacity), m_blendMode(other.m_blendMode),
      m_isolated(other.m_isolated)
{
    if (other.m_filter)
        m_filter = std::static_pointer_cast<PWSVGFilterGroup>(other.m_filter->copy());
    if (other.m_clip)
        adoptClip(std::dynamic_pointer_cast<PWDrawableObject>(other.m_clip->copy()));
}

PWClippingGroup::~PWClippingGroup()
{
    // Detaches the clip so it keeps no pointer to a destroyed container.
    if (m_clip)
        m_clip->setContainer(nullptr);
}

pf::Ref<PWClippingGroup> PWClippingGroup::clippingGroupWithObjects(const QList<pf::Ref<PWDrawableObject>>& objects,
                                                                   const pf::Ref<PWDrawableObject>& clip, int kind)
{
    auto group = std::make_shared<PWClippingGroup>();
    QRectF reference;
    for (const auto& object : objects)
        if (object)
            reference = reference.isNull() ? object->logicalBounds() : reference.united(object->logicalBounds());
    group->takeObjects(objects, reference);
    // Any kind other than luminance is stored as coverage.
    group->m_kind = kind == ClipLuminance ? ClipLuminance : ClipCoverage;
    // The clip is in drawing coordinates now, which are the new group's own space.
    if (clip && !reaches(clip.get(), group.get()))
        group->adoptClip(clip);
    return group;
}

void PWClippingGroup::setGroupOpacity(double opacity)
{
    // NaN is ignored; other values are clamped, so 1.5 becomes 1 and −0.2 becomes 0. Observers are
    // told even when the value did not change.
    if (std::isnan(opacity))
        return;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    notifyVisualChange();
}

void PWClippingGroup::setBlendMode(int mode)
{
    if (!isBlendValue(mode))
        return;
    m_blendMode = mode;
    notifyVisualChange();
}

void PWClippingGroup::setIsolated(bool isolated)
{
    if (m_isolated == isolated)
        return;
    m_isolated = isolated;
    notifyVisualChange();
}

void PWClippingGroup::setFilter(const pf::Ref<PWSVGFilterGroup>& filter)
{
    m_filter = filter;
    // The cached bounds depend on the filter's region, so they are dropped before observers
    // redraw.
    clearBoundsCache();
    notifyVisualChange();
}

namespace {

void uniteUserBounds(const PWSVGFilterGroup& filter, const PWDrawableObject& object, QRectF& box, int depth = 0)
{
    // An object with a non-empty rendering path contributes its box in the filter's user space;
    // only objects without one are searched as groups, down to 64 levels.
    if (const pf::Ref<pf::BezierPath> path = object.renderingPath(); path && !path->isEmpty()) {
        box = box.isNull() ? filter.userBoundingBox(*path) : box.united(filter.userBoundingBox(*path));
        return;
    }
    if (const auto* group = dynamic_cast<const PWShapeGroup*>(&object); group && depth < 64)
        for (const auto& member : group->members())
            if (member)
                uniteUserBounds(filter, *member, box, depth + 1);
}

} // namespace

QRectF PWClippingGroup::filterBoundingBox() const
{
    QRectF box;
    // Without a filter the box stays null.
    if (m_filter)
        for (const auto& member : members())
            if (member)
                uniteUserBounds(*m_filter, *member, box);
    return box;
}

bool PWClippingGroup::isComposited() const
{
    // Any one of a non-empty filter, a clip, opacity below 1, a blend mode other than source-over,
    // or isolation makes the group draw through an offscreen layer or the filter.
    return (m_filter && !m_filter->chain().isEmpty()) || m_clip || m_opacity < 1.0
        || m_blendMode != pw::renderers::CompositeSourceOver || m_isolated;
}

void PWClippingGroup::adoptClip(const pf::Ref<PWDrawableObject>& clip)
{
    // The old clip is detached before the new one is stored. The nesting depth is then recomputed,
    // because membersNestingDepth reads m_clip.
    if (m_clip)
        m_clip->setContainer(nullptr);
    m_clip = clip;
    updateNestingDepth();
    if (m_clip) {
        m_clip->setContainer(this);
        m_clip->clearBoundsCache();
    }
    // The group's own bounds are intersected with the clip's, so they go stale whenever the clip
    // changes.
    clearBoundsCache();
}

void PWClippingGroup::clearMemberBounds() const
{
    PWShapeGroup::clearMemberBounds();
    // The clip lies in the group's space, so it loses its cached bounds whenever the members do.
    if (m_clip)
        m_clip->clearBoundsCache();
}

void PWClippingGroup::tellMembersOfMove()
{
    PWShapeGroup::tellMembersOfMove();
    // Tells the clip of the move too, so it keeps moving with the group.
    if (m_clip)
        m_clip->containerDidMove();
}

int PWClippingGroup::membersNestingDepth() const
{
    const auto* nested = dynamic_cast<const PWShapeGroup*>(m_clip.get());
    // Only a clip that is itself a group adds depth; a plain clip adds none.
    return std::max(PWShapeGroup::membersNestingDepth(), nested ? nested->nestingDepth() : 0);
}

void PWClippingGroup::applyClip(QImage& content, const QImage& clip, int kind)
{
    if (content.isNull())
        return;
    // The content is converted in place, because the loop below writes premultiplied QRgb values
    // directly into its scan lines.
    if (content.format() != QImage::Format_ARGB32_Premultiplied)
        content.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QImage mask = clip.format() == QImage::Format_ARGB32_Premultiplied
        ? clip
        : clip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < content.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(content.scanLine(y));
        // Rows or columns beyond the mask get factor 0, so the content there is cleared.
        const QRgb* in = y < mask.height() ? reinterpret_cast<const QRgb*>(mask.constScanLine(y)) : nullptr;
        for (int x = 0; x < content.width(); ++x) {
            // Premultiplied channels already carry the clip's own transparency.
            int factor = 0;
            if (in && x < mask.width()) {
                const QRgb m = in[x];
                // For luminance, white (255,255,255) gives 0.2125·255 + 0.7154·255 + 0.0721·255 +
                // 0.5 = 255.5, which truncates to 255 and keeps the pixel whole.
                factor = kind == ClipLuminance
                    ? std::clamp(int(0.2125 * qRed(m) + 0.7154 * qGreen(m) + 0.0721 * qBlue(m) + 0.5), 0, 255)
                    : qAlpha(m);
            }
            // Full coverage leaves the pixel untouched.
            if (factor == 255)
                continue;
            const QRgb c = out[x];
            // Rounds to nearest: a channel of 200 with factor 128 gives (25600 + 127) / 255 = 100.
            auto scaled = [factor](int v) { return (v * factor + 127) / 255; };
            out[x] = qRgba(scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c)), scaled(qAlpha(c)));
        }
    }
}

QRectF PWClippingGroup::bounds() const
{
    QRectF shown = PWShapeGroup::bounds();
    // With a filter, the filter region of the members' user-space box replaces the plain bounds;
    // when there is no region the bounds become empty.
    if (m_filter && !m_filter->chain().isEmpty())
        shown = m_filter->regionForBoundingBox(filterBoundingBox()).value_or(QRectF());
    // A clip narrows what shows to the part of the bounds that also lies within the clip's bounds.
    if (m_clip)
        shown = shown.intersected(m_clip->bounds());
    return shown;
}

void PWClippingGroup::drawClipped(PWStyle* style)
{
    if (!visible())
        return;
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    auto drawPlain = [&] {
        if (style)
            PWShapeGroup::drawContentWithStyle(style);
        else
            PWShapeGroup::drawContent();
    };
    // The user-space box is measured once here, before any offscreen layer is painted.
    const bool filtered = m_filter && !m_filter->chain().isEmpty();
    const QRectF filterBox = filtered ? filterBoundingBox() : QRectF();
    auto drawMembers = [&] {
        pf::GraphicsContext* current = pf::GraphicsContext::current();
        if (filtered && current)
            m_filter->drawFiltered(*current, filterBox, drawPlain);
        else
            drawPlain();
    };
    // A filter with nothing else to composite draws straight to the context, with no offscreen
    // layer.
    if (filtered && !m_clip && m_opacity >= 1.0 && m_blendMode == pw::renderers::CompositeSourceOver && !m_isolated) {
        drawMembers();
        return;
    }
    if (!isComposited()) {
        drawMembers();
        return;
    }
    // Fully transparent groups draw nothing at all.
    if (m_opacity <= 0.0)
        return;
    const QRectF area = bounds();
    if (area.isEmpty())
        return;
    // The members (and the clip) are drawn apart over the same pixels; the members' pixels
    // are kept as far as the clip lets them, then laid over what is under the group.
    PWOffscreenLayer content(*context, area);
    if (content.isNull())
        return;
    content.paint(drawMembers);
    if (m_clip) {
        // The clip layer covers the same pixels as the content. Without a matching size there is
        // no mask, and the group draws nothing.
        PWOffscreenLayer clip(*context, content);
        if (clip.isNull() || clip.image().size() != content.image().size())
            return;
        clip.paint([&] { m_clip->drawContent(); });
        applyClip(content.image(), clip.image(), m_kind);
    }
    if (pw::renderers::isNonSeparableBlendValue(m_blendMode)) {
        QPaintDevice* device = context->painter().device();
        // The backdrop can only be read from an image device at full resolution; anything else
        // falls back to source-over below.
        if (device && device->devType() == QInternal::Image && content.reduction() == 1.0) {
            auto* target = static_cast<QImage*>(device);
            QImage backdrop = target->copy(content.region());
            if (backdrop.size() == content.image().size()) {
                // Opacity is applied to the content before blending, because the blended result
                // replaces the backdrop with Source at full strength.
                if (m_opacity < 1.0) {
                    QPainter fade(&content.image());
                    fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                    fade.fillRect(content.image().rect(), QColor(0, 0, 0, int(std::lround(m_opacity * 255.0))));
                }
                pw::renderers::blendNonSeparable(backdrop, content.image(), m_blendMode);
                content.composite(QPainter::CompositionMode_Source, 1.0, &backdrop);
                return;
            }
        }
        content.composite(QPainter::CompositionMode_SourceOver, m_opacity);
        return;
    }
    // Separable values map directly onto a painter composition mode.
    content.composite(pw::renderers::compositionModeForValue(m_blendMode), m_opacity);
}

void PWClippingGroup::drawContent()
{
    drawClipped(nullptr);
}

void PWClippingGroup::drawContentWithStyle(PWStyle* style)
{
    drawClipped(style);
}

bool PWClippingGroup::hitTest(const QPointF& point) const
{
    // A point outside the clip's bounding rectangle never hits, even where a member lies under it.
    if (m_clip && !m_clip->bounds().contains(point))
        return false;
    return PWShapeGroup::hitTest(point);
}

QList<pf::Ref<PWStyle>> PWClippingGroup::allStyles() const
{
    // The clip's styles are appended only when missing, so each style appears once.
    QList<pf::Ref<PWStyle>> styles = PWShapeGroup::allStyles();
    if (m_clip)
        for (const auto& style : m_clip->allStyles())
            if (style && !styles.contains(style)) // the clip path holds few styles
                styles.append(style);
    return styles;
}

void PWClippingGroup::replaceStyles(const QHash<const PWStyle*, pf::Ref<PWStyle>>& replacements)
{
    PWShapeGroup::replaceStyles(replacements);
    // The clip shares in replacements, so its styles are swapped along with the members'.
    if (m_clip)
        m_clip->replaceStyles(replacements);
}

pf::Ref<pf::Object> PWClippingGroup::copy() const
{
    return std::make_shared<PWClippingGroup>(*this);
}

void PWClippingGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWShapeGroup::encodeWithCoder(coder);
    coder.encodeObject(m_clip, kClipKey);
    coder.encodeInt32(m_kind, kClipKindKey);
    coder.encodeDouble(m_opacity, kOpacityKey);
    coder.encodeInt32(m_blendMode, kBlendModeKey);
    coder.encodeBool(m_isolated, kIsolatedKey);
    // The filter key is written only when there is a filter; on decoding, its absence leaves
    // m_filter null.
    if (m_filter)
        coder.encodeObject(m_filter, kFilterKey);
}

void PWClippingGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWShapeGroup::initWithCoder(coder);
    const int kind = coder.decodeInt32(kClipKindKey);
    // Unknown kinds decode as coverage, just as in clippingGroupWithObjects.
    m_kind = kind == ClipLuminance ? ClipLuminance : ClipCoverage;
    const double opacity = coder.containsValueForKey(kOpacityKey) ? coder.decodeDouble(kOpacityKey) : 1.0;
    m_opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    const int mode = coder.containsValueForKey(kBlendModeKey) ? coder.decodeInt32(kBlendModeKey)
                                                              : int(pw::renderers::CompositeSourceOver);
    m_blendMode = isBlendValue(mode) ? mode : int(pw::renderers::CompositeSourceOver);
    // Isolation is true only when the key is present and true.
    m_isolated = coder.containsValueForKey(kIsolatedKey) && coder.decodeBool(kIsolatedKey);
    m_filter = coder.decodeObjectOfClass<PWSVGFilterGroup>(kFilterKey);
    pf::Ref<PWDrawableObject> clip;
    {
        // The clip is read as a level below the group, as its members are.
        const ReadingLevel level;
        clip = coder.decodeObjectOfClass<PWDrawableObject>(kClipKey);
    }
    // A clip that is the group itself is always refused. Deeper cycles are checked only when
    // wasContained() is true.
    const bool closesCycle = clip && (clip.get() == this || (wasContained() && reaches(clip.get(), this)));
    adoptClip(closesCycle ? nullptr : clip);
    // Runs after adoptClip so that the clip's own depth counts in the check.
    refuseDeepNesting();
}
