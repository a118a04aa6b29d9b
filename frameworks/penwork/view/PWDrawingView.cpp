/*
 * Shows one drawing in a zooming view. The view registers its view controller with the drawing,
 * observes the drawing's notifications, and paints the page, the pasteboard around it and the
 * tools' feedback. Mouse and key events go first to the tool controller. Edit actions go to the
 * in-place text editor while one exists, and otherwise to the active layer. The view also handles
 * drops and draws crop marks when printing. Changing the drawing has to finish text editing and
 * stop observing the old drawing before the new one is stored, because both steps use the current
 * drawing.
 */
#include "frameworks/penwork/view/PWDrawingView.h"

#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/layers/PWBandedDrawing.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingScrollArea.h"
#include "frameworks/penwork/view/PWTextEditor.h"
#include "frameworks/penwork/view/PWViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// This is a class-wide switch read by init. Changing it affects only views constructed afterwards,
// each of which then starts with the default drawing.
bool s_createsAutomaticDrawing = true;

// The actions the active layer performs (PWLayer::handlesAction / performAction).
const QStringList& layerEditActions()
{
    // The list is built once, on first use. validateMenuItem uses it to tell layer actions from
    // the view's other actions.
    static const QStringList actions{
        QStringLiteral("cut:"),
        QStringLiteral("copy:"),
        QStringLiteral("paste:"),
        QStringLiteral("delete:"),
        QStringLiteral("selectAll:"),
        QStringLiteral("duplicate:"),
        QStringLiteral("group:"),
        QStringLiteral("ungroup:"),
        QStringLiteral("toggleHorizontalFlip:"),
        QStringLiteral("toggleVerticalFlip:"),
        QStringLiteral("convertToPath:"),
        QStringLiteral("convertToShape:"),
        QStringLiteral("convertToShapeGroup:"),
        QStringLiteral("convertToTextShape:"),
        QStringLiteral("convertToTextPath:"),
    };
    return actions;
}

// The types a drawing view takes dropped.
QStringList droppableTypes()
{
    // These types are registered for dragging in init. Whether a particular drag is accepted is
    // decided separately in draggingUpdated.
    return {kPWDrawableObjectPasteboardType, kPWStylePasteboardType,      kPWStyleKeyPasteboardType,
            pf::NSPasteboardTypeColor,       pf::NSPasteboardTypeFileURL, pf::NSFilenamesPboardType,
            pf::NSPasteboardTypePNG,         pf::NSPasteboardTypeTIFF};
}

// Crop mark geometry in points: the gap between a mark and the page content, and its length.
constexpr double kCropMarkGap = 6.0;
// Each mark starts kCropMarkGap beyond the content edge and runs kCropMarkLength further out. For
// a content corner at x=100 on the left, the mark runs from x=94 to x=76.
constexpr double kCropMarkLength = 18.0;

} // namespace

// Properties and actions are registered by name so that they can be looked up reflectively.
// "delete:" maps to deleteSelection, and isEditingText is registered with a getter only.
PF_DEFINE_CLASS(PWDrawingView, RVZoomView)
{
    b.property("drawing", &PWDrawingView::drawing, &PWDrawingView::setDrawing);
    b.property("scale", &PWDrawingView::scale, &PWDrawingView::setScale);
    b.property("printCropMarkKind", &PWDrawingView::printCropMarkKind, &PWDrawingView::setPrintCropMarkKind);
    b.property("rulersVisible", &PWDrawingView::rulersVisible, &PWDrawingView::setRulersVisible);
    b.property("isEditingText", &PWDrawingView::isEditingText);
    b.method("cut:", &PWDrawingView::cut);
    b.method("copy:", &PWDrawingView::copy);
    b.method("paste:", &PWDrawingView::paste);
    b.method("duplicate:", &PWDrawingView::duplicate);
    b.method("delete:", &PWDrawingView::deleteSelection);
    b.method("selectAll:", &PWDrawingView::selectAll);
    b.method("group:", &PWDrawingView::group);
    b.method("ungroup:", &PWDrawingView::ungroup);
    b.method("toggleHorizontalFlip:", &PWDrawingView::toggleHorizontalFlip);
    b.method("toggleVerticalFlip:", &PWDrawingView::toggleVerticalFlip);
    b.method("convertToPath:", &PWDrawingView::convertToPath);
    b.method("convertToShape:", &PWDrawingView::convertToShape);
    b.method("convertToShapeGroup:", &PWDrawingView::convertToShapeGroup);
    b.method("convertToTextShape:", &PWDrawingView::convertToTextShape);
    b.method("convertToTextPath:", &PWDrawingView::convertToTextPath);
    b.method("zoomFitInWindow:", &PWDrawingView::zoomFitInWindow);
    b.method("zoomViewToRect:", &PWDrawingView::zoomViewToRect);
    b.method("endTextEditing", &PWDrawingView::endTextEditing);
}

PWDrawingView::PWDrawingView(QWidget* parent) : RVZoomView(parent)
{
    // Both constructors share init, so each kind of view starts with its controllers, drag types
    // and drawing.
    init();
}

PWDrawingView::PWDrawingView(const QRectF& frame, QWidget* parent) : RVZoomView(frame, parent)
{
    init();
}

// Both controllers must exist before setDrawing at the end of init. setDrawing adds
// m_viewController to the drawing and sets the cursor from m_toolController.
void PWDrawingView::init()
{
    m_viewController = std::make_shared<PWViewController>(this);
    m_toolController = std::make_unique<PWToolController>(*this);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptsMouseMovedEvents(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    registerForDraggedTypes(droppableTypes());
    // Dimension guides come and go while the tools drag; redraw where they were and are.
    pf::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const pf::Notification& note) {
            // The labels keep their size on screen: measure them at this view's scale.
            QRectF rect =
                PWDimensionGuide::displayRectOfStates(note.userInfo.value(QStringLiteral("guides")).toList(), scale());
            // A null rectangle from the guide states means the notification gave no guides. In
            // that case the plain "rect" entry is used, and if neither is valid nothing is
            // redrawn.
            if (rect.isNull())
                rect = note.userInfo.value(QStringLiteral("rect")).toRectF();
            if (m_drawing && rect.isValid())
                setNeedsDisplayInDrawingRect(rect);
        },
        kPWDimensionGuidesDidChangeNotification, nullptr);
    if (s_createsAutomaticDrawing)
        setDrawing(PWDrawing::defaultDrawing());
}

// Text editing is finished first, while m_drawing is still set, because committing writes into the
// edited object.
PWDrawingView::~PWDrawingView()
{
    // Typed text is kept: the drawing outlives its views.
    finishTextEditing(true);
    pf::NotificationCenter::defaultCenter().removeObserver(this, kPWDimensionGuidesDidChangeNotification);
    // Observations are removed before the drawing is released, because observeDrawing(false)
    // identifies them by the current drawing as sender.
    observeDrawing(false);
    if (m_drawing)
        m_drawing->removeController(m_viewController.get());
    // The view controller is shared, so its pointer back to this view is cleared before the view
    // goes away.
    m_viewController->setDrawingView(nullptr);
    m_toolController.reset();
}

// Class settings ---------------------------------------------------------------------------------

bool PWDrawingView::shouldCreateAutomaticDrawing()
{
    return s_createsAutomaticDrawing;
}

void PWDrawingView::setShouldCreateAutomaticDrawing(bool create)
{
    s_createsAutomaticDrawing = create;
}

bool PWDrawingView::scrollwheelZoomEnabled()
{
    // The stored flag is the negation. Enabling zoom stores false under the disable key, and
    // disabling stores true.
    return !pf::UserDefaults::standard().boolForKey(kPWDrawingDisableScrollwheelZoomPrefsKey);
}

void PWDrawingView::setScrollwheelZoomEnabled(bool enabled)
{
    pf::UserDefaults::standard().setBool(!enabled, kPWDrawingDisableScrollwheelZoomPrefsKey);
}

bool PWDrawingView::scrollwheelInverted()
{
    return pf::UserDefaults::standard().boolForKey(kPWDrawingScrollwheelSensePrefsKey);
}

void PWDrawingView::setScrollwheelInverted(bool inverted)
{
    pf::UserDefaults::standard().setBool(inverted, kPWDrawingScrollwheelSensePrefsKey);
}

// The drawing ----------------------------------------------------------------------------------

void PWDrawingView::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Setting the same drawing again is a no-op, which also leaves any text being edited
    // untouched.
    if (drawing == m_drawing)
        return;
    // The edited object belongs to the old drawing, so its text is committed before the drawing is
    // swapped.
    finishTextEditing(true);
    // This must run while m_drawing still holds the old drawing, because the observations are
    // removed by that sender.
    observeDrawing(false);
    if (m_drawing)
        m_drawing->removeController(m_viewController.get());
    m_drawing = drawing;
    if (m_drawing)
        m_drawing->addController(m_viewController.get());
    observeDrawing(true);
    // The new page size sets the content size, then the whole view, the cursors and the rulers are
    // refreshed.
    updateContentSize();
    setNeedsDisplay(true);
    invalidateCursors();
    updateRulers();
}

void PWDrawingView::observeDrawing(bool observe)
{
    pf::NotificationCenter& centre = pf::NotificationCenter::defaultCenter();
    // With no drawing there is nothing to observe or stop observing.
    if (!m_drawing)
        return;
    if (!observe) {
        // The empty name removes this view's observations whose sender is the drawing, covering
        // both of the observers added below.
        centre.removeObserver(this, {}, m_drawing.get());
        return;
    }
    centre.addObserver(
        this, [this](const pf::Notification&) { invalidateCursors(); }, kPWDrawingActiveLayerDidChange,
        m_drawing.get());
    centre.addObserver(
        this, [this](const pf::Notification&) { updateRulers(); }, kPWDrawingUnitsDidChangeNotification,
        m_drawing.get());
}

void PWDrawingView::updateContentSize()
{
    if (!m_drawing)
        return;
    const QSizeF page = m_drawing->drawingSize();
    setContentSize(page);
    // With the pasteboard shown, the margin around the page is half its larger side. For example,
    // an 800×600 page gets a margin of 400.
    setContentMargin(m_showsPasteboard ? std::max(page.width(), page.height()) / 2.0 : 0.0);
}

void PWDrawingView::setShowsPasteboard(bool shows)
{
    if (shows == m_showsPasteboard)
        return;
    m_showsPasteboard = shows;
    // Growing or removing the margin moves the page within the content, so drawRect scrolls back
    // to the page once.
    m_pageNeedsShowing = shows;
    updateContentSize();
    setNeedsDisplay(true);
}

pf::Ref<PWLayer> PWDrawingView::activeLayer() const
{
    return m_drawing ? m_drawing->activeLayer() : nullptr;
}

QList<pf::Ref<PWDrawableObject>> PWDrawingView::selectedObjects() const
{
    // A layer that does not own objects has no selection, so the result is an empty list.
    auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(activeLayer());
    return layer ? layer->selection() : QList<pf::Ref<PWDrawableObject>>();
}

// Coordinates ------------------------------------------------------------------------------------

QPointF PWDrawingView::convertToDrawing(QPointF viewPoint) const
{
    // Qt's inverted() returns the identity when the transform cannot be inverted, so the point is
    // then returned unchanged.
    return boundsToWidgetTransform().inverted().map(viewPoint);
}

QPointF PWDrawingView::convertFromDrawing(QPointF drawingPoint) const
{
    return boundsToWidgetTransform().map(drawingPoint);
}

QRectF PWDrawingView::convertRectFromDrawing(const QRectF& drawingRect) const
{
    return boundsToWidgetTransform().mapRect(drawingRect);
}

void PWDrawingView::setNeedsDisplayInDrawingRect(const QRectF& rect)
{
    // A null rectangle stands for the whole view.
    if (rect.isNull()) {
        setNeedsDisplay(true);
        return;
    }
    // Handles and selection outlines keep their size on screen: grow the area by them.
    const double pad = (PWKnob::controlKnobSize().width() + 4.0) / scale();
    setNeedsDisplayInRect(rect.adjusted(-pad, -pad, pad, pad));
}

// Zoom and scrolling ---------------------------------------------------------------------------

void PWDrawingView::zoomViewToRect(const QRectF& rect)
{
    // The rectangle is normalised so that negative widths or heights still zoom. Empty or
    // non-finite sizes are ignored.
    const QRectF target = rect.normalized();
    if (target.width() <= 0 || target.height() <= 0 || !std::isfinite(target.width())
        || !std::isfinite(target.height()))
        return;
    // A new scale can bring up a scroll bar (the room round the page grows with it) that takes
    // its height or width from the view: the fit is worked out again in what it leaves, until
    // the rectangle fits.
    for (int pass = 0; pass < 3; ++pass) {
        const QSizeF available = availableViewSize();
        // With no room left in the view no scale can fit, so neither the zoom nor the scrolling
        // happens.
        if (available.isEmpty())
            return;
        // The smaller ratio makes both sides fit. For a 1000×500 target in 800×600, the ratios are
        // 0.8 and 1.2, so the scale becomes 0.8.
        const double fitting = std::min(available.width() / target.width(), available.height() / target.height());
        // The first pass always sets the scale. Later passes continue only while the fit keeps
        // shrinking, for example to 0.785 when a scroll bar takes 15 pixels of width, so the scale
        // is set at most three times.
        if (pass > 0 && fitting >= scale() - 1e-9)
            break;
        setScale(fitting);
    }
    scrollToDrawingRect(target);
}

void PWDrawingView::zoomFitInWindow(const QVariant&)
{
    // The whole page is the rectangle to fit. With no drawing the action does nothing.
    if (m_drawing)
        zoomViewToRect(QRectF(QPointF(0, 0), m_drawing->drawingSize()));
}

void PWDrawingView::scrollToDrawingRect(const QRectF& rect)
{
    scrollToContentRect(rect);
}

QRectF PWDrawingView::visibleDrawingRect() const
{
    return visibleContentRect();
}

void PWDrawingView::scaleDidChange(double oldScale)
{
    // The shared knobs are told the scale so that handles keep their size on screen.
    PWKnob::defaultKnobs()->setViewScale(scale());
    // The editor sits over its object in view coordinates, so it has to move when the scale
    // changes.
    if (m_textEditor)
        m_textEditor->updatePlacement();
    invalidateCursorRects();
    updateRulers();
    pf::NotificationCenter::defaultCenter().post(kPWDrawingViewDidChangeScale, this);
}

// Rulers -------------------------------------------------------------------------------------------

void PWDrawingView::setRulersVisible(bool visible)
{
    // Unchanged values post nothing. The enclosing scroll area listens for this notification to
    // show or hide its rulers.
    if (visible == m_rulersVisible)
        return;
    m_rulersVisible = visible;
    pf::NotificationCenter::defaultCenter().post(kPWDrawingViewRulersChanged, this);
}

double PWDrawingView::horizontalRulerHeight() const
{
    // The ruler's thickness counts only while rulers are visible.
    return m_rulersVisible ? PWDrawingScrollArea::kRulerThickness : 0.0;
}

double PWDrawingView::verticalRulerWidth() const
{
    return m_rulersVisible ? PWDrawingScrollArea::kRulerThickness : 0.0;
}

void PWDrawingView::updateRulers()
{
    // Inside any other kind of scroll view, or none, there are no rulers to refresh.
    if (auto* area = qobject_cast<PWDrawingScrollArea*>(enclosingScrollView()))
        area->updateRulers();
}

void PWDrawingView::drawingNeedsDisplayInRect(const QRectF& rect)
{
    // A null rectangle means the page itself may have changed, so the content size is worked out
    // again before the full redraw.
    if (rect.isNull()) {
        // The page itself may have changed.
        updateContentSize();
        setNeedsDisplay(true);
    } else {
        setNeedsDisplayInDrawingRect(rect);
    }
    // The edited object may have moved or resized, so the editor is repositioned.
    if (m_textEditor)
        m_textEditor->updatePlacement();
}

void PWDrawingView::updateRulerMarkersForRect(const QRectF& rect)
{
    // The rulers are asked to redraw each time the stored marker rectangle changes. An empty
    // rectangle, as set by hideRulerMarkers, clears it.
    m_rulerMarkers = rect;
    updateRulers();
}

void PWDrawingView::hideRulerMarkers()
{
    m_rulerMarkers = QRectF();
    updateRulers();
}

void PWDrawingView::invalidateCursors()
{
    // The cursor rectangles are invalidated, then the cursor is reset from the tool controller,
    // which may not exist yet during construction.
    invalidateCursorRects();
    if (m_toolController)
        setCursorForView(m_toolController->cursor());
}

void PWDrawingView::focusOutEvent(QFocusEvent* event)
{
    RVZoomView::focusOutEvent(event);
    // A key let go elsewhere (Command of Command-E, released in the export sheet) is never heard
    // here: the tool's own pointer shows until the view hears the keys again.
    if (m_toolController)
        setCursorForView(m_toolController->cursorForModifiers(Qt::NoModifier));
}

void PWDrawingView::enterEvent(QEnterEvent* event)
{
    RVZoomView::enterEvent(event);
    if (m_toolController)
        setCursorForView(m_toolController->cursor());
}

void PWDrawingView::setCursorForView(const QCursor& cursor)
{
    // The cursor is also kept in m_cursor, so the last cursor this view chose is recorded
    // alongside the widget's own.
    m_cursor = cursor;
    setCursor(cursor);
}

// Printing -------------------------------------------------------------------------------------

void PWDrawingView::setPrintCropMarkKind(int kind)
{
    // Only 1 (corner marks) and 2 (edge marks) are kept. Any other value, such as 5, becomes 0,
    // which draws no marks.
    m_cropMarkKind = (kind == 1 || kind == 2) ? kind : 0;
}

void PWDrawingView::setPrintInfo(const pf::Ref<pf::PrintInfo>& info)
{
    m_printInfo = info;
}

void PWDrawingView::beginPageInRect(const QRectF& rect, const QPointF& placement)
{
    // This stores the page rectangle and its placement on the paper for drawPageBorderWithSize.
    m_pageRect = rect;
    m_pagePlacement = placement;
}

void PWDrawingView::drawPageBorderWithSize(const QSizeF& borderSize)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a current context, with marks turned off, or before a page
    // rectangle has been set.
    if (!context || m_cropMarkKind == 0 || m_pageRect.isEmpty())
        return;
    // The page's content on the paper: the view rectangle at the print scale, placed.
    // The scale the job prints at (fitting to the page shrinks it below the print info's own).
    const pf::PrintOperation* operation = pf::PrintOperation::currentOperation();
    // The current print operation's scale is used first, then the print info's scaling factor,
    // then 1.
    const double printScale = operation ? operation->printScale() : m_printInfo ? m_printInfo->scalingFactor() : 1.0;
    // Mapping to widget coordinates and dividing by the view scale undoes the zoom before applying
    // the print scale. A 200×100 rectangle at view scale 2 maps to 400×200, returns to 200×100,
    // and prints at 100×50 with print scale 0.5.
    const QSizeF drawn = convertRectFromDrawing(m_pageRect).size() / scale() * printScale;
    const QRectF content(m_pagePlacement, drawn);
    QPainter& painter = context->painter();
    // The saver restores the pen and other painter state when the function returns.
    pf::GraphicsStateSaver saver(context);
    QPen pen(Qt::black);
    pen.setWidthF(0.25);
    painter.setPen(pen);
    const double g = kCropMarkGap, l = kCropMarkLength;
    if (m_cropMarkKind == 1) {
        // Corners: each corner's two edges continued outwards, clear of the content.
        for (const QPointF corner :
             {content.topLeft(), content.topRight(), content.bottomLeft(), content.bottomRight()}) {
            // The signs point away from the content. Left and top corners get -1, and right and
            // bottom corners get +1.
            const double sx = corner.x() == content.left() ? -1 : 1;
            const double sy = corner.y() == content.top() ? -1 : 1;
            // For a top-left corner at (100,100), this draws from (94,100) to (76,100), and the
            // next line draws from (100,94) to (100,76).
            painter.drawLine(QPointF(corner.x() + sx * g, corner.y()), QPointF(corner.x() + sx * (g + l), corner.y()));
            painter.drawLine(QPointF(corner.x(), corner.y() + sy * g), QPointF(corner.x(), corner.y() + sy * (g + l)));
        }
    } else {
        // Edges: a mark outside the middle of every edge, across it.
        const QPointF c = content.center();
        // Each edge gets a line running outwards from its middle, from gap to gap+length. The four
        // lines after these cross each of them at gap+length/2, with length l. At a top edge
        // y=100, the cross bar sits at y=85.
        painter.drawLine(QPointF(c.x(), content.top() - g), QPointF(c.x(), content.top() - g - l));
        painter.drawLine(QPointF(c.x(), content.bottom() + g), QPointF(c.x(), content.bottom() + g + l));
        painter.drawLine(QPointF(content.left() - g, c.y()), QPointF(content.left() - g - l, c.y()));
        painter.drawLine(QPointF(content.right() + g, c.y()), QPointF(content.right() + g + l, c.y()));
        painter.drawLine(QPointF(c.x() - l / 2, content.top() - g - l / 2),
                         QPointF(c.x() + l / 2, content.top() - g - l / 2));
        painter.drawLine(QPointF(c.x() - l / 2, content.bottom() + g + l / 2),
                         QPointF(c.x() + l / 2, content.bottom() + g + l / 2));
        painter.drawLine(QPointF(content.left() - g - l / 2, c.y() - l / 2),
                         QPointF(content.left() - g - l / 2, c.y() + l / 2));
        painter.drawLine(QPointF(content.right() + g + l / 2, c.y() - l / 2),
                         QPointF(content.right() + g + l / 2, c.y() + l / 2));
    }
    Q_UNUSED(borderSize);
}

// Drawing ----------------------------------------------------------------------------------------

void PWDrawingView::drawRect(const QRectF& dirtyRect)
{
    if (m_pageNeedsShowing && m_drawing && enclosingClipView()) {
        // Scrolled to the page once the window has its size, not from inside the painting.
        m_pageNeedsShowing = false;
        QPointer<PWDrawingView> self = this;
        // The QPointer lets the queued call check that the view still exists and still has a
        // drawing when it runs.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_drawing)
                self->scrollToDrawingRect(QRectF(QPointF(0, 0), self->m_drawing->drawingSize()));
        });
    }
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Without a current graphics context nothing is painted.
    if (context)
        drawDrawingRect(*context, dirtyRect);
}

void PWDrawingView::drawDrawingRect(pf::GraphicsContext& context, const QRectF& rect)
{
    QPainter& painter = context.painter();
    // The background, the interior outline and the tool feedback are drawn only on screen.
    // Printing gets the drawing's contents alone.
    const bool onScreen = context.isDrawingToScreen();
    const QRectF page = m_drawing ? QRectF(QPointF(0, 0), m_drawing->drawingSize()) : QRectF();
    if (onScreen) {
        // Round the page, the pasteboard; on it, white where the drawing has no paper colour.
        if (m_showsPasteboard) {
            painter.fillRect(rect, QColor(230, 230, 230));
            // The paper's edge, just outside it: objects reaching past it cover it.
            pf::GraphicsStateSaver saver(&context);
            QPen pen(QColor(150, 150, 150));
            // A cosmetic pen stays one device pixel wide at every scale.
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Half a screen pixel in drawing units puts the frame line just outside the page. At
            // scale 4, that is 0.125.
            const double half = 0.5 / scale();
            painter.drawRect(page.adjusted(-half, -half, half, half));
        }
        // With the pasteboard shown, only the part of the dirty area on the page is painted white.
        painter.fillRect(m_showsPasteboard ? rect.intersected(page) : rect, Qt::white);
    }
    // Without a drawing, only the background is painted.
    if (!m_drawing)
        return;
    // A large area draws in bands on several threads; the rest below stays on this one.
    PWBandedDrawing::drawInContext(*m_drawing, context, rect, onScreen);
    if (!onScreen)
        return;
    const QRectF interior = m_drawing->interior();
    // The interior is outlined with a dashed line only when it differs from the page and is not
    // empty.
    if (interior != page && !interior.isEmpty()) {
        pf::GraphicsStateSaver saver(&context);
        QPen pen(QColor(160, 160, 160));
        pen.setCosmetic(true);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(interior);
    }
    if (m_toolController) {
        pf::GraphicsStateSaver saver(&context);
        // Tool feedback is drawn last so that it appears above the drawing.
        m_toolController->drawToolFeedback(painter, rect, scale());
    }
}

void PWDrawingView::refuseWithBeep()
{
    pf::Application::beep();
}

// Mouse and keys ---------------------------------------------------------------------------------

void PWDrawingView::mouseDown(const pf::Event& event)
{
    // The view takes the keyboard focus on every click before anything else handles it.
    setFocus(Qt::MouseFocusReason);
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // A click outside the editor ends editing (clicks inside it never reach the view).
    finishTextEditing(true);
    // A double click on an editable object starts text editing, and the tool controller never
    // hears about the click.
    if (event.clickCount >= 2 && beginTextEditingAtPoint(point))
        return;
    // The knobs get the current scale before the tool hit-tests any handles.
    PWKnob::defaultKnobs()->setViewScale(scale());
    m_toolController->mouseDown(*this, point, pf::qtModifiersFromFlags(event.modifierFlags), event.clickCount);
}

void PWDrawingView::mouseDragged(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // Drags go to the tool only while it is tracking. The location is still recorded and posted
    // either way.
    if (m_toolController->isTracking()) {
        // Keep the pointer in sight while dragging past the visible edge.
        if (!visibleDrawingRect().contains(point))
            autoscroll(event);
        m_toolController->mouseDragged(*this, point, pf::qtModifiersFromFlags(event.modifierFlags));
    }
    m_mouseLocation = point;
    postMouseLocation(kPWDrawingMouseDraggedLocation, point);
}

void PWDrawingView::mouseUp(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    if (m_toolController->isTracking())
        m_toolController->mouseUp(*this, point, pf::qtModifiersFromFlags(event.modifierFlags));
    // The cursor is recomputed for the modifiers held when the button is released.
    setCursorForView(m_toolController->cursorForModifiers(pf::qtModifiersFromFlags(event.modifierFlags)));
}

void PWDrawingView::mouseMoved(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    m_mouseLocation = point;
    m_toolController->mouseMoved(*this, point, pf::qtModifiersFromFlags(event.modifierFlags));
    postMouseLocation(kPWDrawingMouseMovedLocation, point);
    // The rulers are redrawn on every move.
    updateRulers();
}

void PWDrawingView::flagsChanged(const pf::Event& event)
{
    const Qt::KeyboardModifiers modifiers = pf::qtModifiersFromFlags(event.modifierFlags);
    m_toolController->flagsChanged(*this, modifiers);
    setCursorForView(m_toolController->cursorForModifiers(modifiers));
}

void PWDrawingView::keyDown(const pf::Event& event)
{
    const Qt::KeyboardModifiers modifiers = pf::qtModifiersFromFlags(event.modifierFlags);
    // The tool gets the first chance at each key. Delete and Backspace then delete the selection,
    // and everything else goes to the base class.
    if (m_toolController->keyDown(*this, event.qtKey, modifiers))
        return;
    if (event.qtKey == Qt::Key_Delete || event.qtKey == Qt::Key_Backspace) {
        deleteSelection(QVariant());
        return;
    }
    RVZoomView::keyDown(event);
}

void PWDrawingView::scrollWheel(const pf::Event& event)
{
    const Qt::KeyboardModifiers modifiers = pf::qtModifiersFromFlags(event.modifierFlags);
    // Without Control held, or with wheel zoom turned off, the wheel scrolls as usual.
    if (!(modifiers & Qt::ControlModifier) || !scrollwheelZoomEnabled()) {
        RVZoomView::scrollWheel(event); // the scroll area scrolls
        return;
    }
    // Precise deltas from trackpads are divided by 10 to give notches, while a wheel's deltaY
    // counts directly.
    double notches = event.hasPreciseScrollingDeltas ? event.scrollingDeltaY / 10.0 : event.deltaY;
    if (scrollwheelInverted())
        notches = -notches;
    // A zero or non-finite delta leaves the scale alone.
    if (notches == 0 || !std::isfinite(notches))
        return;
    notches = std::clamp(notches, -10.0, 10.0);
    // Each notch scales by 1.2. Two notches give 1.44×, and the clamp caps one event at about
    // 6.19× either way, zooming around the point under the pointer.
    setScaleAroundPoint(scale() * std::pow(1.2, notches), convertPointFromView(event.locationInWindow, nullptr));
}

void PWDrawingView::cursorUpdate(const pf::Event& event)
{
    setCursorForView(m_toolController->cursorForModifiers(pf::qtModifiersFromFlags(event.modifierFlags)));
}

void PWDrawingView::postMouseLocation(const QString& name, QPointF drawingPoint)
{
    if (!m_drawing)
        return;
    // Both coordinates are converted into the drawing's units and posted with the units'
    // abbreviation. With no drawing, nothing is posted.
    const QPointF inUnits(m_drawing->convertLength(drawingPoint.x()), m_drawing->convertLength(drawingPoint.y()));
    pf::NotificationCenter::defaultCenter().post(
        name, this,
        {{kPWDrawingMouseLocationInDrawingUnits, inUnits},
         {kPWDrawingMouseLocationAbbreviatedUnits, m_drawing->abbreviatedDrawingUnits()}});
}

// Edit actions ---------------------------------------------------------------------------------

QString PWDrawingView::titleOfSender(const QVariant& sender)
{
    // The title is looked for in this order: a plain string, then a pf object's item title or
    // reflective "title", then a QObject's reflective "title", its "title" property and its "text"
    // property. Mnemonics are removed from every form except the plain string.
    if (sender.typeId() == QMetaType::QString)
        return sender.toString();
    if (pf::Ref<pf::Object> object = pf::objectFromVariant(sender)) {
        if (auto* item = dynamic_cast<pf::UserInterfaceItem*>(object.get()))
            return item->plainTitle();
        if (object->respondsTo(QStringLiteral("title")))
            return pf::UserInterfaceItem::withoutMnemonic(object->valueForKey(QStringLiteral("title")).toString());
        // A pf object without a title gives an empty title without the QObject checks being tried.
        return {};
    }
    if (sender.canConvert<QObject*>()) {
        if (QObject* object = sender.value<QObject*>()) {
            if (auto* reflective = dynamic_cast<pf::Reflective*>(object);
                reflective && reflective->respondsTo(QStringLiteral("title")))
                return pf::UserInterfaceItem::withoutMnemonic(
                    reflective->valueForKey(QStringLiteral("title")).toString());
            const QVariant title = object->property("title");
            if (title.isValid())
                return pf::UserInterfaceItem::withoutMnemonic(title.toString());
            const QVariant text = object->property("text");
            if (text.isValid())
                return pf::UserInterfaceItem::withoutMnemonic(text.toString());
        }
    }
    return {};
}

void PWDrawingView::performEditAction(const QString& selector, const QVariant& sender)
{
    pf::Ref<PWLayer> layer = activeLayer();
    // With no active layer, or one that does not handle the action, nothing happens and no beep is
    // given.
    if (!layer || !layer->handlesAction(selector))
        return;
    // The sender's title is passed along with the action to the layer.
    layer->performAction(selector, titleOfSender(sender));
}

void PWDrawingView::cut(const QVariant& sender)
{
    // While text is edited, cut, copy, paste, delete and select all act on the editor's text
    // instead of on objects.
    if (m_textEditor) {
        m_textEditor->cut();
        return;
    }
    performEditAction(QStringLiteral("cut:"), sender);
}

void PWDrawingView::copy(const QVariant& sender)
{
    if (m_textEditor) {
        m_textEditor->copy();
        return;
    }
    performEditAction(QStringLiteral("copy:"), sender);
}

void PWDrawingView::paste(const QVariant& sender)
{
    if (m_textEditor) {
        m_textEditor->paste();
        return;
    }
    // What the active layer pastes itself (the slices layer its slices) stays its own.
    const QString selector = QStringLiteral("paste:");
    pf::Ref<PWLayer> active = activeLayer();
    auto probe = pf::MenuItem::make(QString(), selector);
    // The probe item is created only to ask the layer's validateMenuItem. A layer that is not an
    // object drawing layer and accepts the paste handles it itself.
    if (active && !std::dynamic_pointer_cast<PWObjectDrawingLayer>(active) && active->handlesAction(selector)
        && active->validateMenuItem(*probe)) {
        active->performAction(selector, titleOfSender(sender));
        return;
    }
    // Drawn objects go where they can be seen.
    if (!m_drawing || !pf::Pasteboard::general()->types().contains(kPWDrawableObjectPasteboardType))
        return;
    // Drawn objects are pasted into the layer the drawing chooses for new objects. When there is
    // none, the user is told why.
    if (pf::Ref<PWObjectDrawingLayer> layer = m_drawing->layerTakingNewObjects())
        layer->performAction(selector, titleOfSender(sender));
    else
        refuseForWantOfALayer();
}

void PWDrawingView::refuseForWantOfALayer()
{
    reportRefusal(tr("There is no layer to put the objects in."),
                  tr("Every drawing layer is hidden or locked. Show or unlock a layer, or add one, and try again."));
}

void PWDrawingView::reportRefusal(const QString& message, const QString& information)
{
    // The beep comes first, then a sheet on the view's window. Its completion handler ignores the
    // button that was pressed.
    refuseWithBeep();
    auto alert = std::make_shared<pf::Alert>();
    alert->setMessageText(message);
    alert->setInformativeText(information);
    alert->beginSheetModal(window(), [](int) {});
}

void PWDrawingView::deleteSelection(const QVariant& sender)
{
    if (m_textEditor) {
        // textCursor returns a copy that edits the same document, so removing the selected text
        // through it changes the editor's text.
        m_textEditor->textCursor().removeSelectedText();
        return;
    }
    performEditAction(QStringLiteral("delete:"), sender);
}

void PWDrawingView::selectAll(const QVariant& sender)
{
    if (m_textEditor) {
        m_textEditor->selectAll();
        return;
    }
    performEditAction(QStringLiteral("selectAll:"), sender);
}

void PWDrawingView::duplicate(const QVariant& sender)
{
    performEditAction(QStringLiteral("duplicate:"), sender);
}
void PWDrawingView::group(const QVariant& sender)
{
    performEditAction(QStringLiteral("group:"), sender);
}
void PWDrawingView::ungroup(const QVariant& sender)
{
    performEditAction(QStringLiteral("ungroup:"), sender);
}
void PWDrawingView::toggleHorizontalFlip(const QVariant& sender)
{
    performEditAction(QStringLiteral("toggleHorizontalFlip:"), sender);
}
void PWDrawingView::toggleVerticalFlip(const QVariant& sender)
{
    performEditAction(QStringLiteral("toggleVerticalFlip:"), sender);
}
void PWDrawingView::convertToPath(const QVariant& sender)
{
    performEditAction(QStringLiteral("convertToPath:"), sender);
}
void PWDrawingView::convertToShape(const QVariant& sender)
{
    performEditAction(QStringLiteral("convertToShape:"), sender);
}
void PWDrawingView::convertToShapeGroup(const QVariant& sender)
{
    performEditAction(QStringLiteral("convertToShapeGroup:"), sender);
}
void PWDrawingView::convertToTextShape(const QVariant& sender)
{
    performEditAction(QStringLiteral("convertToTextShape:"), sender);
}
void PWDrawingView::convertToTextPath(const QVariant& sender)
{
    performEditAction(QStringLiteral("convertToTextPath:"), sender);
}

QMenu* PWDrawingView::menuForEvent(const pf::Event& event)
{
    pf::Ref<PWLayer> layer = activeLayer();
    // No context menu is shown while text is edited or when there is no active layer.
    if (!layer || m_textEditor)
        return nullptr;
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    if (auto owner = std::dynamic_pointer_cast<PWObjectOwnerLayer>(layer)) {
        pf::Ref<PWDrawableObject> hit = owner->hitObject(point);
        // Right-clicking an unselected object makes it the only selection. Clicking one that is
        // already selected keeps the whole selection.
        if (hit && !owner->isSelectedObject(hit.get()))
            owner->replaceSelectionWithObject(hit);
    }
    // Items without a target start their walk along the responder chain here.
    if (QWidget* top = window())
        pf::makeFirstResponder(top, this);
    // The layer's menu is kept in a member while its QMenu is handed back to the caller.
    m_contextMenu = layer->menuForEvent(point, this);
    return m_contextMenu ? m_contextMenu->qMenu() : nullptr;
}

pf::Reflective* PWDrawingView::forwardingTarget(const QString& selector) const
{
    // Only the objects' own actions: validation and property setters stay the view's.
    if (!selector.endsWith(QLatin1Char(':')) || selector.startsWith(QLatin1String("validate"))
        || selector.startsWith(QLatin1String("set")) || m_textEditor)
        return nullptr;
    auto owner = std::dynamic_pointer_cast<PWObjectOwnerLayer>(activeLayer());
    if (!owner)
        return nullptr;
    const PWObjectOwnerLayer::ObjectList answering = owner->selectedObjectsRespondingToSelector(selector);
    // An action goes to a selected object only when exactly one of them responds to it. With two
    // or more responders, or none, it is not forwarded.
    return answering.size() == 1 ? answering.first().get() : nullptr;
}

bool PWDrawingView::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    // Actions this class does not implement are validated by the single selected object that would
    // receive them. Otherwise validation falls through to the checks below.
    if (!objClass().instancesRespondTo(action)) {
        if (auto* object = dynamic_cast<PWDrawableObject*>(forwardingTarget(action)))
            return object->validateMenuItem(item);
    }
    // While text is edited, cut, copy and delete need a text selection, paste needs pastable
    // content, select all needs text, and other layer actions are disabled.
    if (m_textEditor) {
        const bool hasSelection = m_textEditor->textCursor().hasSelection();
        if (action == QLatin1String("cut:") || action == QLatin1String("copy:") || action == QLatin1String("delete:"))
            return hasSelection;
        if (action == QLatin1String("paste:"))
            return m_textEditor->canPaste();
        if (action == QLatin1String("selectAll:"))
            return !m_textEditor->document()->isEmpty();
        if (layerEditActions().contains(action))
            return false;
    }
    if (layerEditActions().contains(action)) {
        pf::Ref<PWLayer> layer = activeLayer();
        // When the layer refuses paste, it stays enabled if the pasteboard holds drawn objects,
        // because paste then looks for another layer.
        if (layer && layer->handlesAction(action) && layer->validateMenuItem(item))
            return true;
        // Pasted objects find a layer that can take them (or the user is told why not).
        return action == QLatin1String("paste:") && m_drawing
            && pf::Pasteboard::general()->types().contains(kPWDrawableObjectPasteboardType);
    }
    if (action == QLatin1String("zoomIn:"))
        return scale() < kMaximumScale;
    if (action == QLatin1String("zoomOut:"))
        return scale() > kMinimumScale;
    if (action == QLatin1String("zoomFitInWindow:"))
        return bool(m_drawing);
    // Actions not handled above are validated by the base class.
    return RVZoomView::validateMenuItem(item);
}

// Drops ------------------------------------------------------------------------------------------

namespace {

// This classifies a pasteboard's contents for a drop that no object under the pointer accepts.
enum class DropKind { None, Style, Colour, Drawables, Files };

DropKind dropKindOf(const pf::Pasteboard& pasteboard)
{
    const QStringList types = pasteboard.types();
    // Styles are checked first, then drawn objects, colours and files. A pasteboard holding both a
    // colour and drawn objects counts as Drawables.
    if (types.contains(kPWStylePasteboardType) || types.contains(kPWStyleKeyPasteboardType))
        return DropKind::Style;
    if (types.contains(kPWDrawableObjectPasteboardType))
        return DropKind::Drawables;
    if (types.contains(pf::NSPasteboardTypeColor))
        return DropKind::Colour;
    if (types.contains(pf::NSPasteboardTypeFileURL) || types.contains(pf::NSFilenamesPboardType)
        || types.contains(pf::NSPasteboardTypePNG) || types.contains(pf::NSPasteboardTypeTIFF))
        return DropKind::Files;
    return DropKind::None;
}

// The topmost visible, unlocked object under the point in any visible, unlocked object layer.
pf::Ref<PWDrawableObject> objectUnderPoint(const PWDrawing& drawing, QPointF point)
{
    for (const pf::Ref<PWLayer>& layer : drawing.flattenedLayers()) {
        auto owner = std::dynamic_pointer_cast<PWObjectOwnerLayer>(layer);
        // Hidden or locked layers are skipped. If the hit object is locked, the search goes on in
        // the next layer.
        if (!owner || !owner->visible() || owner->locked())
            continue;
        if (pf::Ref<PWDrawableObject> hit = owner->hitObject(point); hit && !hit->locked())
            return hit;
    }
    return nullptr;
}

// The object under the point when its class accepts one of the pasteboard's types for a copy.
pf::Ref<PWDrawableObject> objectAcceptingDrop(const PWDrawing& drawing, const pf::Pasteboard& pasteboard, QPointF point)
{
    pf::Ref<PWDrawableObject> target = objectUnderPoint(drawing, point);
    if (!target)
        return nullptr;
    const QStringList accepted = PWDrawableObject::pasteboardTypesForOperation(target->objClass(), Qt::CopyAction);
    // The object is kept only when the pasteboard offers a type its class takes for a copy.
    return pasteboard.availableTypeFromArray(accepted).isEmpty() ? nullptr : target;
}

} // namespace

unsigned PWDrawingView::draggingEntered(const pf::DraggingInfo& info)
{
    // Entering a view is judged exactly like moving within it.
    return draggingUpdated(info);
}

unsigned PWDrawingView::draggingUpdated(const pf::DraggingInfo& info)
{
    pf::Ref<pf::Pasteboard> pasteboard = info.draggingPasteboard();
    if (!pasteboard || !m_drawing)
        return pf::DragOperationNone;
    const QPointF point = convertPointFromView(info.draggingLocation(), nullptr);
    // An object that accepts the contents decides first, whatever kind they are.
    if (objectAcceptingDrop(*m_drawing, *pasteboard, point))
        return pf::DragOperationCopy;
    switch (dropKindOf(*pasteboard)) {
    case DropKind::Style:
    // Styles and colours are refused unless an object under the pointer takes them.
    case DropKind::Colour: return pf::DragOperationNone;
    case DropKind::Drawables:
    case DropKind::Files:
        // Taken by a layer that can show it, or refused with the reason when dropped.
        return pf::DragOperationCopy;
    case DropKind::None: break;
    }
    return pf::DragOperationNone;
}

bool PWDrawingView::performDragOperation(const pf::DraggingInfo& info)
{
    pf::Ref<pf::Pasteboard> pasteboard = info.draggingPasteboard();
    bool done = false;
    if (pasteboard && m_drawing) {
        const QPointF point = convertPointFromView(info.draggingLocation(), nullptr);
        // The object under the point handles the types its class accepts (styles, colours, and
        // whatever a subclass takes); the rest are drops on a layer that can show them.
        pf::Ref<PWDrawableObject> target = objectAcceptingDrop(*m_drawing, *pasteboard, point);
        // A target object takes the drop itself, so the kind is set to None and the layer path is
        // skipped.
        const DropKind kind = target ? DropKind::None : dropKindOf(*pasteboard);
        pf::Ref<PWObjectDrawingLayer> layer;
        if (kind == DropKind::Drawables || kind == DropKind::Files) {
            layer = m_drawing->layerTakingNewObjects();
            // Drawn objects and files need a layer for new objects. Without one, the refusal
            // alert, which also beeps, ends the drop.
            if (!layer) {
                refuseForWantOfALayer();
                return false;
            }
        }
        switch (kind) {
        case DropKind::Style:
        case DropKind::Colour: break;
        // The pasted objects go into the layer at the drop point, recorded under the name "Drop".
        case DropKind::Drawables: done = PWLayerEditing::paste(*layer, tr("Drop"), point, pasteboard.get()); break;
        case DropKind::Files: done = layer->performFileDrop(info, point); break;
        case DropKind::None: break;
        }
        if (target)
            done = target->performDragOperation(*pasteboard, point);
    }
    // Any drop that did nothing beeps. This includes styles or colours with no target object, and
    // drops with no pasteboard or no drawing.
    if (!done)
        refuseWithBeep();
    return done;
}
