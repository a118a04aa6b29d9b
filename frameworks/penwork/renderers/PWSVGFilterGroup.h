#pragma once

#include "frameworks/penwork/styles/PWRastGroup.h"

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QColor>
#include <QTransform>

#include <atomic>
#include <functional>
#include <optional>

namespace pf {
class BezierPath;
class GraphicsContext;
} // namespace pf

// Draws its members through an SVG filter chain: their rendering is made in a picture of the
// filter's region, in the filter's user space at the resolution of the output (so that a blur
// keeps its size relative to the drawing at every zoom and export size), filtered there and
// drawn in place, turned and skewed as the output is.
//
// The filter's user space is the space of the element the filter was written for; the user
// transform takes it to the coordinates the members draw in. The element's bounding box (for
// regions and lengths relative to it) is measured at drawing time from the object's path in
// that space. An empty chain draws the members unchanged; a chain whose region is empty draws
// nothing, as SVG has it.
//
// The chain is archived as nested dictionaries and arrays of strings; a damaged one is dropped
// whole (the members then draw unfiltered), never half read.
class PWSVGFilterGroup : public PWRastGroup {
    PF_CLASS(PWSVGFilterGroup)
public:
    static inline const QString kChainKey = QStringLiteral("chain");
    static inline const QString kUserTransformKey = QStringLiteral("userTransform");

    // Bounds on what a chain may hold, for damaged or hostile archives.
    static constexpr int kMaxElements = 10000;
    static constexpr int kMaxDepth = 4;
    static constexpr int kMaxImages = 256;
    // The work all filters together may do in one drawing pass of a thread (a band of a drawing
    // on its own thread), in the units of the chains' own bound: each run is bounded, and a page
    // of filtered elements would otherwise add their runs up without end. What comes after the
    // budget is spent is drawn at a lower resolution, down to an eighth, then unfiltered.
    static constexpr double kMaxPassWork = pf::svgfilter::kMaxChainWork;
    // The work this thread's filters have done in its latest drawing pass.
    static double passWorkSpent();

    PWSVGFilterGroup();
    PWSVGFilterGroup(const PWSVGFilterGroup& other);

    const pf::svgfilter::Chain& chain() const { return m_chain; }
    // A chain beyond the bounds is refused.
    void setChain(const pf::svgfilter::Chain& chain);
    QTransform userTransform() const { return m_userTransform; }
    // Transforms that cannot be inverted are refused.
    void setUserTransform(const QTransform& transform);
    // FillPaint and StrokePaint: the element's flat paints (transparent for none).
    QColor fillPaint() const { return m_fillPaint; }
    QColor strokePaint() const { return m_strokePaint; }
    void setPaints(const QColor& fill, const QColor& stroke);
    // feImage pictures by the feImage's index among the primitives of the whole chain; an
    // empty user rectangle stands for a picture file fitted into its primitive's subregion.
    const QMap<int, pf::svgfilter::PlacedImage>& images() const { return m_images; }
    void setImages(const QMap<int, pf::svgfilter::PlacedImage>& images);

    // The element's user-space bounding box when the filter was set up. When the element has
    // since been moved or resized, its user space follows it: regions, offsets and pictures
    // given in user units keep their place relative to the element. Null for none.
    QRectF placedBoundingBox() const { return m_placedBoundingBox; }
    void setPlacedBoundingBox(const QRectF& box);

    static bool isValidChain(const pf::svgfilter::Chain& chain);

    // The element's bounding box in the filter's user space for members that draw `path`
    // (in the members' coordinates).
    QRectF userBoundingBox(const pf::BezierPath& path) const;
    // The area the filter can draw into, in the members' coordinates, for an element of
    // user-space bounding box `box`; nullopt when it draws nothing.
    std::optional<QRectF> regionForBoundingBox(const QRectF& box) const;
    // Runs `draw` (which draws the members in the current context's space) through the chain,
    // for an element of user-space bounding box `box`, into `context`.
    void drawFiltered(pf::GraphicsContext& context, const QRectF& box, const std::function<void()>& draw) const;

    void render(const PWRenderable& object) override;
    // The filter's region, which bounds whatever it draws.
    QRectF boundsNeededForObject(const PWRenderable& object) const override;
    QString displayName() const override;
    QStringList observableKeyPaths() const override;

    pf::Ref<pf::Object> copy() const override;
    bool isEqual(const pf::Reflective* other) const override;

    void encodeWithCoder(pf::KeyedArchiver& coder) const override;
    void initWithCoder(pf::KeyedUnarchiver& coder) override;

    // The chain as the archive holds it, and back (nullopt for a damaged one).
    static QVariantList chainToPropertyList(const pf::svgfilter::Chain& chain);
    static std::optional<pf::svgfilter::Chain> chainFromPropertyList(const QVariant& value);

protected:
    void registerActionNames() const override;

private:
    // The user transform that follows the element from its placed box to `box`.
    QTransform followingTransform(const QRectF& box) const;
    // The box the chain measures against: the placed one, where there is one.
    QRectF measuredBox(const QRectF& box) const;

    // Says once (not at every repaint) that the chain is beyond its bounds.
    void warnOnce(const QString& message) const;

    pf::svgfilter::Chain m_chain;
    QRectF m_placedBoundingBox;
    QTransform m_userTransform;
    QColor m_fillPaint = Qt::transparent;
    QColor m_strokePaint = Qt::transparent;
    QMap<int, pf::svgfilter::PlacedImage> m_images;
    mutable std::atomic<bool> m_warned = false;
};
