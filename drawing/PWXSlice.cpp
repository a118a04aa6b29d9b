/*
 * A rectangular slice of a drawing, held by a slices layer, that draws itself as a dashed outline
 * with a title tab and dimension labels, takes hits, exports as PDF or image, copies through the
 * pasteboard and archives itself. The slice keeps a plain pointer to its layer guarded by a weak
 * liveness token, and every layer lookup goes through slicesLayer(), which yields null once the
 * layer is gone. Property setters ignore unchanged values, set through observation and then
 * repaint the slice's extent; bounds changes also post will/did notifications. Pasting decodes a
 * fresh slice from archived data and copies its state over. Drawing the title records the tab
 * rectangle that hit testing later uses.
 */
#include "drawing/PWXSlice.h"

#include "drawing/VNQLSlicesLayer.h"

#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurement.h"
#include "platform/graphics/TextTruncation.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QApplication>
#include <QCoreApplication>

#include <cmath>

namespace {

// Archive keys: changing any of them stops existing archives from reading back that value.
const QString kLayerKey = QStringLiteral("PWXSlice_slicesLayer");
const QString kBoundsKey = QStringLiteral("PWXSlice_bounds");
const QString kTitleKey = QStringLiteral("PWXSlice_title");
const QString kColourKey = QStringLiteral("PWXSlice_colour");
const QString kShowsDimensionsKey = QStringLiteral("PWXSlice_showsDimensions");
const QString kShowsTitleKey = QStringLiteral("PWXSlice_showsTitle");
const QString kVisibleKey = QStringLiteral("PWXSlice_visible");

// The key of the slice in its pasteboard archive.
const QString kPasteboardRootKey = QStringLiteral("slice");

// The horizontal room the title tab gives its text, and its corner radius.
constexpr double kTitlePadding = 8.0;
constexpr double kTitleCornerRadius = 4.0;

// Keeps NaN and infinite rectangles out of the bounds, both in setBounds and when decoding.
bool isFiniteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXSlice", text);
}

pf::Error outputError(const QString& reason)
{
    // Every output failure carries the same user-facing message, with the specific cause as its
    // reason.
    return pf::Error::make(kPWErrorDomain, kPWErrorOutputFailed, tr("The slice could not be rendered."), reason);
}

QSizeF textSize(const QString& text, const QFont& font)
{
    // The size of the text laid out as one line in the given font, used to place and fit labels
    // and the title tab.
    return pf::TextMeasurement::singleLine(text, font).size;
}

} // namespace

// Registers the slice's keyed properties, actions and pasteboard type. The keyPathsAffecting
// entries make observers of x, y, width, height, size and extent-derived keys hear of changes to
// bounds, and observers of name hear of title changes.
PF_DEFINE_CLASS(PWXSlice, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("bounds", &PWXSlice::bounds, &PWXSlice::setBounds);
    b.property("xLocation", &PWXSlice::xLocation, &PWXSlice::setXLocation);
    b.property("yLocation", &PWXSlice::yLocation, &PWXSlice::setYLocation);
    b.property("width", &PWXSlice::width, &PWXSlice::setWidth);
    b.property("height", &PWXSlice::height, &PWXSlice::setHeight);
    b.keyPathsAffecting("xLocation", {QStringLiteral("bounds")});
    b.keyPathsAffecting("yLocation", {QStringLiteral("bounds")});
    b.keyPathsAffecting("width", {QStringLiteral("bounds")});
    b.keyPathsAffecting("height", {QStringLiteral("bounds")});
    b.keyPathsAffecting("size", {QStringLiteral("bounds")});
    b.property("visible", &PWXSlice::isVisible, &PWXSlice::setVisible);
    b.property("showsDimensions", &PWXSlice::showsDimensions, &PWXSlice::setShowsDimensions);
    b.property("showsTitle", &PWXSlice::showsTitle, &PWXSlice::setShowsTitle);
    // The colour property travels as a QVariant, so it is converted through the layer's colour
    // helpers both ways.
    b.property("colour", std::function<QVariant(const PWXSlice&)>([](const PWXSlice& slice) {
                   return PWLayer::colourValue(slice.colour());
               }),
               std::function<void(PWXSlice&, const QVariant&)>(
                   [](PWXSlice& slice, const QVariant& value) { slice.setColour(PWLayer::colourFromValue(value)); }));
    b.property("title", &PWXSlice::title, &PWXSlice::setTitle);
    b.property("identifier", &PWXSlice::identifier, &PWXSlice::setIdentifier);
    b.property("locked", &PWXSlice::locked, &PWXSlice::setLocked);
    // These derived properties have getters only.
    b.property("index", &PWXSlice::index);
    b.property("name", &PWXSlice::name);
    b.keyPathsAffecting("name", {QStringLiteral("title")});
    b.property("size", &PWXSlice::size);
    b.property("extent", &PWXSlice::extent);
    b.property("resizeRect", &PWXSlice::resizeRect);
    b.method("copy:", static_cast<void (PWXSlice::*)(const QVariant&)>(&PWXSlice::copy));
    b.method("delete:", &PWXSlice::deleteAction);
    b.method("zoomToSlice:", &PWXSlice::zoomToSlice);
    b.method("removeFromLayer", &PWXSlice::removeFromLayer);
    b.method("setNeedsDisplay", &PWXSlice::setNeedsDisplay);
    // Runs once when the class is first initialized, so pasted private slice data can be read back
    // as slices.
    b.initializer(
        [] { pf::Pasteboard::registerReadableClass(PWXSlice::staticClass(), {PWXSlice::privatePasteboardType()}); });
}

QString PWXSlice::privatePasteboardType()
{
    return QStringLiteral("org.quillory.Quillory.private.slice");
}

PWXSlice::PWXSlice()
{
    // Forces the class initializer, and with it the pasteboard registration, to run before any
    // slice is used.
    staticClass().ensureInitialized();
}

PWXSlice::~PWXSlice() = default;

QFont PWXSlice::titleFont()
{
    // Both fonts are the application font at 10 points; label and tab rectangles are measured with
    // the same font they are drawn in, so the two must stay in step.
    QFont font = QApplication::font();
    font.setPointSizeF(10.0);
    return font;
}

QFont PWXSlice::dimensionsFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(10.0);
    return font;
}

QImage PWXSlice::icon()
{
    // Loaded once and kept for the life of the process.
    static const QImage image = pf::Bundle::main().imageForResource(QStringLiteral("VN_Layer_Single_Slice-Template"));
    return image;
}

// Geometry ---------------------------------------------------------------------------------------

void PWXSlice::setBounds(const QRectF& bounds)
{
    // A non-finite or unchanged rectangle is ignored entirely: no notification and no repaint.
    if (!isFiniteRect(bounds) || bounds == m_bounds)
        return;
    // The old extent is invalidated before the change and the new one after, so both the vacated
    // and the new area repaint; the will-change notice precedes the new value and the did-change
    // notice follows it.
    setNeedsDisplayInRect(extent());
    postBoundsNotification(kVNQLSlicesLayerSliceBoundsWillChange);
    setObservedValue(m_bounds, bounds, QStringLiteral("bounds"));
    setNeedsDisplayInRect(extent());
    postBoundsNotification(kVNQLSlicesLayerSliceBoundsDidChange);
}

void PWXSlice::setXLocation(double x)
{
    // Each single-coordinate setter rebuilds the whole rectangle and goes through setBounds, so
    // the same checks, repaints and notifications apply.
    setBounds(QRectF(x, m_bounds.y(), m_bounds.width(), m_bounds.height()));
}

void PWXSlice::setYLocation(double y)
{
    setBounds(QRectF(m_bounds.x(), y, m_bounds.width(), m_bounds.height()));
}

void PWXSlice::setWidth(double width)
{
    setBounds(QRectF(m_bounds.x(), m_bounds.y(), width, m_bounds.height()));
}

void PWXSlice::setHeight(double height)
{
    setBounds(QRectF(m_bounds.x(), m_bounds.y(), m_bounds.width(), height));
}

QRectF PWXSlice::extent() const
{
    // Repaints and zooming use this rectangle, the bounds grown by kExtentOutset on each side,
    // rather than the bounds themselves.
    return m_bounds.adjusted(-kExtentOutset, -kExtentOutset, kExtentOutset, kExtentOutset);
}

QRectF PWXSlice::resizeRect() const
{
    // A square handle inside the bottom-right corner; if the handle size were 8, bounds (0, 0,
    // 100, 50) would give (92, 42, 8, 8).
    return QRectF(m_bounds.right() - kResizeHandleSize, m_bounds.bottom() - kResizeHandleSize, kResizeHandleSize,
                  kResizeHandleSize);
}

// Appearance -------------------------------------------------------------------------------------

void PWXSlice::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    setObservedValue(m_visible, visible, QStringLiteral("visible"));
    setNeedsDisplay();
}

void PWXSlice::setShowsDimensions(bool shows)
{
    if (shows == m_showsDimensions)
        return;
    setObservedValue(m_showsDimensions, shows, QStringLiteral("showsDimensions"));
    setNeedsDisplay();
}

void PWXSlice::setShowsTitle(bool shows)
{
    if (shows == m_showsTitle)
        return;
    setObservedValue(m_showsTitle, shows, QStringLiteral("showsTitle"));
    setNeedsDisplay();
}

void PWXSlice::setColour(const QColor& colour)
{
    // An invalid colour is ignored, leaving the current one in place.
    if (!colour.isValid() || colour == m_colour)
        return;
    setObservedValue(m_colour, colour, QStringLiteral("colour"));
    setNeedsDisplay();
}

void PWXSlice::setTitle(const QString& title)
{
    // QString equality treats null and empty as equal, so the null check makes a switch between a
    // null and an empty title still count as a change.
    if (title == m_title && title.isNull() == m_title.isNull())
        return;
    setObservedValue(m_title, title, QStringLiteral("title"));
    setNeedsDisplay();
}

// The layer --------------------------------------------------------------------------------------

VNQLSlicesLayer* PWXSlice::slicesLayer() const
{
    // Once the token has expired the layer is destroyed and m_layer would dangle, so null is
    // returned; all layer access in this class goes through here.
    return m_layerAlive.expired() ? nullptr : m_layer;
}

void PWXSlice::setSlicesLayer(VNQLSlicesLayer* layer)
{
    m_layer = layer;
    // A null layer gets an empty weak pointer, which reads as expired.
    m_layerAlive = layer ? layer->livenessToken() : std::weak_ptr<void>();
}

PWDrawing* PWXSlice::drawing() const
{
    VNQLSlicesLayer* layer = slicesLayer();
    return layer ? layer->drawing() : nullptr;
}

PWDrawingView* PWXSlice::currentView() const
{
    VNQLSlicesLayer* layer = slicesLayer();
    return layer ? layer->currentView() : nullptr;
}

qint64 PWXSlice::index() const
{
    VNQLSlicesLayer* layer = slicesLayer();
    // Without a layer the index is -1.
    return layer ? layer->indexOfSlice(this) : -1;
}

QString PWXSlice::name() const
{
    // A title "Slice" at index 2 gives "Slice 3"; with no layer the index is -1 and the name ends
    // in 0.
    return QStringLiteral("%1 %2").arg(m_title).arg(index() + 1);
}

QString PWXSlice::size() const
{
    // Rounded to whole units: a 100.4 by 50.6 slice reads "100 x 51 px".
    return QString::asprintf("%.0f x %.0f px", width(), height());
}

void PWXSlice::setNeedsDisplay() const
{
    setNeedsDisplayInRect(extent());
}

void PWXSlice::setNeedsDisplayInRect(const QRectF& rect) const
{
    // Without a live layer nothing is repainted.
    if (VNQLSlicesLayer* layer = slicesLayer())
        layer->setNeedsDisplayInRect(rect);
}

void PWXSlice::removeFromLayer()
{
    VNQLSlicesLayer* layer = slicesLayer();
    // Needs both a live layer and a shared owner; the local strong reference keeps the slice alive
    // while the layer removes it.
    if (pf::Ref<PWXSlice> self = selfRef(); layer && self)
        layer->removeSlice(self);
}

pf::Ref<PWXSlice> PWXSlice::selfRef() const
{
    // Null when the slice is not owned by a shared pointer; the casts restore the concrete type
    // and drop const.
    return std::const_pointer_cast<PWXSlice>(std::static_pointer_cast<const PWXSlice>(weak_from_this().lock()));
}

void PWXSlice::postBoundsNotification(const QString& name)
{
    // The layer is the sender, or null without one, and the slice travels under the layer's slice
    // key.
    pf::NotificationCenter::defaultCenter().post(name, slicesLayer(), {{kVNQLSliceKey, pf::toVariant(selfRef())}});
}

// Hit testing and snapping -----------------------------------------------------------------------

int PWXSlice::hitTest(const QPointF& point) const
{
    // Hidden slices are never hit, not even on their title tab.
    if (!m_visible)
        return kNoPart;
    // Normalized so a negative width or height still hits, with one unit of slack on every side;
    // the resize handle wins over the body inside that area.
    const QRectF hitArea = m_bounds.normalized().adjusted(-1.0, -1.0, 1.0, 1.0);
    if (hitArea.contains(point))
        return resizeRect().contains(point) ? kResizePart : kBodyPart;
    // Outside the bounds only the title tab counts, using the rectangle from its last drawing;
    // before any title is drawn it is empty and hits nothing.
    return m_titleRect.contains(point) ? kBodyPart : kNoPart;
}

QList<QPointF> PWXSlice::snappingPointsWithOffset(const QSizeF& offset) const
{
    // Eight points of the offset bounds: four corners and the midpoint of each edge.
    const QRectF r = m_bounds.translated(offset.width(), offset.height());
    const double midX = r.center().x();
    const double midY = r.center().y();
    return {QPointF(r.left(), r.top()), QPointF(r.right(), r.top()),   QPointF(midX, r.top()),
            QPointF(midX, r.bottom()),  QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()),
            QPointF(r.right(), midY),   QPointF(r.left(), midY)};
}

// Drawing ------------------------------------------------------------------------------------------

void PWXSlice::drawInContext(pf::GraphicsContext& context, bool selected)
{
    // The outer save/restore undoes everything this method changes; the inner pair shields the
    // rest from the font and pen set for the dimension labels.
    context.saveGraphicsState();

    QColor outline = m_colour;
    // Unselected slices draw their outline at half opacity.
    if (!selected)
        outline.setAlphaF(0.5);

    // Whole device pixels, offset by half a pixel, so the one-pixel dashes stay crisp.
    const QRectF device = context.convertToDevice(m_bounds);
    // With a device rect at x 10.3 and width 20.2, the outline starts at 9.5 and is 21 wide, so
    // the one-pixel line falls on pixel centres.
    const QRectF aligned(std::floor(device.x()) - 0.5, std::floor(device.y()) - 0.5, std::ceil(device.width()),
                         std::ceil(device.height()));
    pf::Ref<pf::BezierPath> path = pf::BezierPath::pathWithRect(context.convertFromDevice(aligned));
    path->setLineDash({3.0, 2.0}, 0.0);
    path->setLineWidth(lineWidth());
    path->setLineJoinStyle(pf::BezierPath::LineJoin::Miter);
    context.setStrokeColour(pf::Color(outline));
    context.strokePath(*path);

    if (selected) {
        context.setFillColour(pf::Color(m_colour));
        context.fillRect(resizeRect());
    }

    context.saveGraphicsState();
    // Dimension labels appear only on a selected slice that shows them; the title appears whether
    // selected or not.
    if (selected && m_showsDimensions)
        drawDimensionsInContext(context);
    context.restoreGraphicsState();

    if (m_showsTitle)
        drawTitleInContext(context, selected);

    context.restoreGraphicsState();
}

QRectF PWXSlice::widthLabelRect() const
{
    const QSizeF label = textSize(dimensionStringForLength(width()), dimensionsFont());
    // A label wider than the slice is dropped by returning a null rectangle; otherwise it is
    // centred horizontally just below the slice's bottom edge.
    if (width() < label.width())
        return {};
    return QRectF(m_bounds.left() + width() / 2.0 - label.width() / 2.0, m_bounds.top() + height(), label.width(),
                  label.height());
}

QRectF PWXSlice::heightLabelRect() const
{
    const QSizeF label = textSize(dimensionStringForLength(height()), dimensionsFont());
    // Since the height label runs vertically, its text width is compared with the slice's height.
    if (height() < label.width())
        return {};
    // Turned a quarter anticlockwise: it stands left of the slice, centred on its middle.
    return QRectF(m_bounds.left() - label.height(), m_bounds.top() + height() / 2.0 - label.width() / 2.0,
                  label.height(), label.width());
}

void PWXSlice::drawDimensionsInContext(pf::GraphicsContext& context)
{
    QPainter& painter = context.painter();
    painter.setFont(dimensionsFont());
    painter.setPen(Qt::black);

    const QString widthLabel = dimensionStringForLength(width());
    const QRectF widthRect = widthLabelRect();
    if (!widthRect.isNull())
        painter.drawText(widthRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, widthLabel);

    const QString heightLabel = dimensionStringForLength(height());
    // The label rectangle only decides whether the label fits; the position below is worked out
    // again for the rotated painter.
    if (!heightLabelRect().isNull()) {
        const QSizeF label = textSize(heightLabel, dimensionsFont());
        const double tx = m_bounds.left() - label.height();
        const double ty = m_bounds.top() + height() / 2.0;
        painter.save();
        painter.translate(tx, ty);
        painter.rotate(-90.0);
        // After these transforms the text origin lands at (tx, ty + w/2) and the text runs upward
        // to ty - w/2, where w is the label width, so it is centred on the slice's middle in the
        // strip of the label's height just left of the slice, the box heightLabelRect describes.
        painter.translate(-tx - label.width() / 2.0, -ty);
        painter.drawText(QRectF(QPointF(tx, ty), label), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         heightLabel);
        painter.restore();
    }
}

PWXSlice::TitleTab PWXSlice::titleTab() const
{
    const QString text = name();
    const QFont font = titleFont();
    const QSizeF measured = textSize(text, font);
    TitleTab tab;
    // Text width plus padding, capped at the slice width plus one: a 60-wide title over a 40-wide
    // slice gives a 41-wide tab, and a negative width clamps to zero.
    const double tabWidth = std::min(measured.width() + kTitlePadding, width() + 1.0);
    tab.rect =
        QRectF(m_bounds.left() - 0.5, m_bounds.top() - measured.height(), std::max(0.0, tabWidth), measured.height());
    // The name is truncated at its head to fit the tab's width.
    tab.text = pf::TextTruncation::truncated(text, font, tab.rect.width(), pf::TextTruncation::Position::Head);
    return tab;
}

void PWXSlice::drawTitleInContext(pf::GraphicsContext& context, bool selected)
{
    const TitleTab tab = titleTab();
    // Stored for hit testing; it is refreshed only when a title is drawn.
    m_titleRect = tab.rect;

    QColor fill = m_colour;
    // An unselected tab is filled at 20% opacity with black text; a selected one takes the full
    // colour with white text.
    if (!selected)
        fill.setAlphaF(0.2);
    context.setFillColour(pf::Color(fill));
    context.fillPath(*pf::BezierPath::pathWithRoundedRect(tab.rect, kTitleCornerRadius, kTitleCornerRadius, 0.0, 0.0));

    QPainter& painter = context.painter();
    painter.save();
    painter.setFont(titleFont());
    painter.setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
    painter.drawText(tab.rect, Qt::AlignCenter | Qt::TextSingleLine, tab.text);
    painter.restore();
}

// Output -------------------------------------------------------------------------------------------

QByteArray PWXSlice::pdfData() const
{
    PWDrawing* drawing = this->drawing();
    // No drawing or an empty slice gives empty data, which the pasteboard code turns into no
    // value.
    if (!drawing || m_bounds.isEmpty())
        return {};
    return drawing->pdfDataWithMediaBox(m_bounds);
}

QSize PWXSlice::imagePixelSize(double dpi, double scale) const
{
    // A bad scale falls back to 1, but a bad dpi yields an empty size. Points are 72 per inch: 144
    // points wide at 144 dpi and scale 1 gives 288 pixels.
    if (!std::isfinite(scale) || scale <= 0.0)
        scale = 1.0;
    if (!std::isfinite(dpi) || dpi <= 0.0)
        return {};
    const double w = width() * scale * dpi / 72.0;
    const double h = height() * scale * dpi / 72.0;
    const double limit = PWRenderingOutput::kMaxPixelsPerSide;
    // A side over the output limit, or not positive and finite, gives an empty size; a tiny
    // positive side rounds up to at least one pixel.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0 || h <= 0.0 || w > limit || h > limit)
        return {};
    return QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
}

QByteArray PWXSlice::imageData(int format, const QVariantMap& options, double dpi, double scale,
                               pf::ImageColorModel colourSpace, bool drawPaperBackground, pf::Error* error) const
{
    PWDrawing* drawing = this->drawing();
    if (!drawing) {
        pf::fail(error, outputError(tr("The slice belongs to no drawing.")));
        return {};
    }
    const QSize size = imagePixelSize(dpi, scale);
    // An empty size fails with a message carrying the figures that caused it.
    if (size.isEmpty()) {
        pf::fail(error,
                 outputError(tr("A slice of %1 x %2 points cannot be made at %3 dpi and scale %4.")
                                 .arg(width())
                                 .arg(height())
                                 .arg(dpi)
                                 .arg(scale)));
        return {};
    }
    // Without a paper background a default-constructed colour is passed.
    const pf::Color background = drawPaperBackground ? drawing->paperColour() : pf::Color();
    return drawing->imageDataWithFormat(format, options, pdfData(), colourSpace, m_bounds, size, background, error);
}

pf::Ref<PWDrawing> PWXSlice::extractDrawing() const
{
    PWDrawing* drawing = this->drawing();
    return drawing ? drawing->drawingByExtractingFromRect(m_bounds, 0) : nullptr;
}

// Actions and menu --------------------------------------------------------------------------------

void PWXSlice::copy(const QVariant&)
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::general();
    // Only a slice held by a shared pointer can be written; otherwise the pasteboard is left
    // untouched, since it is cleared only after this check.
    pf::Ref<PWXSlice> self = selfRef();
    if (!self)
        return;
    pasteboard->clearContents();
    pasteboard->writeObjects({self});
}

void PWXSlice::deleteAction(const QVariant&)
{
    removeFromLayer();
}

void PWXSlice::zoomToSlice(const QVariant&)
{
    if (VNQLSlicesLayer* layer = slicesLayer())
        layer->zoomToRect(extent());
}

pf::Ref<pf::Menu> PWXSlice::menuForEvent(const QPointF&, QWidget*)
{
    pf::Ref<pf::Menu> menu = pf::Menu::make();
    // Each item targets this slice and names an action registered in the class description.
    const auto add = [&](const QString& title, const QString& action) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, action);
        item->setTarget(this);
        menu->addItem(item);
    };
    add(tr("Copy Slice"), QStringLiteral("copy:"));
    add(tr("Delete Slice"), QStringLiteral("delete:"));
    add(tr("Zoom To Slice"), QStringLiteral("zoomToSlice:"));
    return menu;
}

// Dimension guides -------------------------------------------------------------------------------

QPair<QPointF, QPointF> PWXSlice::dimensionPointsForMode(int, bool isVertical, const QVariant&) const
{
    // Mode and options are ignored: a vertical guide runs from the bottom-left to the top-left
    // corner, a horizontal one from top-left to top-right.
    if (isVertical)
        return {QPointF(m_bounds.left(), m_bounds.bottom()), QPointF(m_bounds.left(), m_bounds.top())};
    return {QPointF(m_bounds.left(), m_bounds.top()), QPointF(m_bounds.right(), m_bounds.top())};
}

QString PWXSlice::dimensionStringForLength(double length) const
{
    if (VNQLSlicesLayer* layer = slicesLayer())
        return layer->dimensionStringForLength(length);
    // Without a layer the length is shown in points, rounded: 12.6 reads "13 pt".
    return QString::asprintf("%.0f pt", length);
}

// Pasteboard ------------------------------------------------------------------------------------

QStringList PWXSlice::writableTypesForPasteboard(const pf::Pasteboard&) const
{
    QStringList types;
    // PDF is offered only when pdfData can produce something; the private type is always listed.
    if (drawing() && !m_bounds.isEmpty())
        types.append(pf::NSPasteboardTypePDF);
    types.append(privatePasteboardType());
    return types;
}

QVariant PWXSlice::pasteboardPropertyListForType(const QString& type) const
{
    if (type == pf::NSPasteboardTypePDF) {
        const QByteArray pdf = pdfData();
        // Empty data becomes an invalid QVariant rather than empty bytes.
        return pdf.isEmpty() ? QVariant() : QVariant(pdf);
    }
    if (type == privatePasteboardType()) {
        const QByteArray data = archivedData();
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    return {};
}

bool PWXSlice::initWithPasteboardPropertyList(const QVariant& propertyList, const QString& type)
{
    // Only the private slice type can initialize a slice.
    if (type != privatePasteboardType())
        return false;
    QByteArray data;
    // Raw bytes are used as they are; any other valid value is written back out as binary
    // property-list data; an invalid value leaves the data empty, and decoding then fails.
    if (propertyList.typeId() == QMetaType::QByteArray) {
        data = propertyList.toByteArray();
    } else if (propertyList.isValid()) {
        // The pasteboard hands property-list data over already parsed.
        pf::Error error;
        data = pf::PropertyList::data(propertyList, pf::PropertyListFormat::Binary, &error);
    }
    pf::Ref<PWXSlice> decoded = sliceFromArchivedData(data);
    if (!decoded)
        return false;
    // Only the visible state is copied; this slice keeps its own layer link.
    takeStateOf(*decoded);
    return true;
}

bool PWXSlice::canInitWithPasteboard(const pf::Pasteboard& pasteboard)
{
    // True as soon as any item offers the private type.
    for (int item = 0; item < pasteboard.itemCount(); ++item)
        if (pasteboard.typesOfItem(item).contains(privatePasteboardType()))
            return true;
    return false;
}

QList<pf::Ref<PWXSlice>> PWXSlice::slicesFromPasteboard(const pf::Pasteboard& pasteboard)
{
    // Decoded from the data rather than taken as the objects written: a paste must never hand
    // back a slice that is still in a layer.
    QList<pf::Ref<PWXSlice>> slices;
    for (int item = 0; item < pasteboard.itemCount(); ++item) {
        if (!pasteboard.typesOfItem(item).contains(privatePasteboardType()))
            continue;
        // Items whose data fails to decode are skipped without an error.
        if (pf::Ref<PWXSlice> slice = sliceFromArchivedData(pasteboard.dataForType(item, privatePasteboardType())))
            slices.append(slice);
    }
    return slices;
}

QByteArray PWXSlice::archivedData(pf::Error* error) const
{
    // The archiver needs a shared reference as its root object, so an unshared slice fails with an
    // error.
    pf::Ref<PWXSlice> self = selfRef();
    if (!self) {
        pf::fail(error,
                 pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                 tr("Only a shared slice can be archived.")));
        return {};
    }
    pf::KeyedArchiver archiver(pf::PropertyListFormat::Binary);
    archiver.encodeObject(self, kPasteboardRootKey);
    return archiver.encodedData(error);
}

pf::Ref<PWXSlice> PWXSlice::sliceFromArchivedData(const QByteArray& data, pf::Error* error)
{
    // Empty input fails with a read error before any unarchiver is made.
    if (data.isEmpty()) {
        pf::fail(error,
                 pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderRead, tr("There is no slice data.")));
        return nullptr;
    }
    pf::KeyedUnarchiver unarchiver(data, error);
    if (!unarchiver.isValid())
        return nullptr;
    pf::Ref<PWXSlice> slice = unarchiver.decodeObjectOfClass<PWXSlice>(kPasteboardRootKey);
    // Decoding is finished before the error is checked, so errors found while finishing also
    // reject the slice.
    unarchiver.finishDecoding();
    // A slice out of damaged data is not handed out, even when its own object survived.
    if (!slice || !unarchiver.error().isNull()) {
        const pf::Error& reason = unarchiver.error();
        pf::fail(error,
                 reason.isNull() ? pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderValueNotFound,
                                                   tr("The data holds no slice."))
                                 : reason);
        return nullptr;
    }
    return slice;
}

void PWXSlice::takeStateOf(const PWXSlice& other)
{
    // Layer and identifier are not copied.
    m_bounds = other.m_bounds;
    m_visible = other.m_visible;
    m_showsDimensions = other.m_showsDimensions;
    m_showsTitle = other.m_showsTitle;
    m_colour = other.m_colour;
    m_title = other.m_title;
}

// Archiving ------------------------------------------------------------------------------------------

void PWXSlice::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    VNQLSlicesLayer* layer = slicesLayer();
    // The layer goes in as a conditional object, the only value here written that way.
    coder.encodeConditionalObject(layer ? layer->ref<VNQLSlicesLayer>() : nullptr, kLayerKey);
    coder.encodeRect(bounds(), kBoundsKey);
    coder.encodeString(title(), kTitleKey);
    coder.encodeObject(std::make_shared<pf::Color>(colour()), kColourKey);
    coder.encodeBool(showsDimensions(), kShowsDimensionsKey);
    coder.encodeBool(showsTitle(), kShowsTitleKey);
    coder.encodeBool(isVisible(), kVisibleKey);
}

void PWXSlice::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // The layer's selection colour is taken first, so an archived colour read afterwards overrides
    // it.
    if (pf::Ref<VNQLSlicesLayer> layer = coder.decodeObjectOfClass<VNQLSlicesLayer>(kLayerKey)) {
        setSlicesLayer(layer.get());
        // Slices of an archive without a colour take the layer's.
        const QColor layerColour = layer->selectionColour();
        if (layerColour.isValid())
            m_colour = layerColour;
    }
    const QRectF bounds = coder.decodeRect(kBoundsKey);
    // A non-finite archived rectangle becomes an empty one.
    m_bounds = isFiniteRect(bounds) ? bounds : QRectF();
    if (coder.containsValueForKey(kTitleKey))
        m_title = coder.decodeString(kTitleKey);
    if (pf::Ref<pf::Color> colour = coder.decodeObjectOfClass<pf::Color>(kColourKey);
        colour && colour->qColor().isValid())
        m_colour = colour->qColor();
    // Missing flags default to true.
    m_showsDimensions = coder.containsValueForKey(kShowsDimensionsKey) ? coder.decodeBool(kShowsDimensionsKey) : true;
    m_showsTitle = coder.containsValueForKey(kShowsTitleKey) ? coder.decodeBool(kShowsTitleKey) : true;
    // A hidden slice stays hidden when read back.
    m_visible = coder.containsValueForKey(kVisibleKey) ? coder.decodeBool(kVisibleKey) : true;
}

QString PWXSlice::description() const
{
    // For instance "<PWXSlice 'Slice 1' (0, 0, 100 x 50)>".
    return QStringLiteral("<PWXSlice '%1' (%2, %3, %4 x %5)>")
        .arg(name())
        .arg(xLocation())
        .arg(yLocation())
        .arg(width())
        .arg(height());
}
