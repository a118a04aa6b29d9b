/*
 * Edits gradient stops held in mStops, from which two caches are derived. The gradient is rebuilt
 * lazily by gradient() after a reset, and the swatch boxes are rebuilt by allSwatchBoxes() after
 * invalidate(). Each edit changes the stops, clears the caches it affects, repaints and calls
 * sendAction so the target reads the new gradient. Mouse down picks a stop and opens an undo
 * group. Drags move the stop, or mark it for deletion outside safeArea, and mouse up selects,
 * deletes or finishes, then closes the group. Selection ties the shared colour panel to this
 * control, and colours come back through changeColor.
 */
#include "styleeditor/PWXGradientControl.h"

#include "frameworks/penwork/support/RVInfoFloater.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PoofAnimation.h"
#include "platform/ui/UserInterfaceItem.h"

#include "platform/foundation/Variant.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(PWXGradientControl, pf::View)
{
    using C = PWXGradientControl;
    // Registers the command selectors by name, so that menu items and the colour panel can reach
    // them through the action mechanism. The deactivate entry ignores its argument list.
    b.method("changeColor:", &C::changeColor);
    b.method("newStop:", &C::newStop);
    b.method("removeStop:", &C::removeStop);
    b.method("flip:", &C::flip);
    b.method("deactivate", std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList&) {
                 self.deactivate();
                 return QVariant();
             }));
}

namespace {
// The width of each stop's swatch box. Each box is centred on its stop's position along the
// interior.
constexpr double kSwatchWidth = 17.0;
} // namespace

PWXGradientControl::PWXGradientControl(QWidget* parent) : pf::View(parent)
{
    // The proxy well is the control's claim on the shared colour panel. This control answers the
    // well's delegate calls, such as deactivate.
    mProxyColourWell = new PWXProxyColourWell(this);
    mProxyColourWell->setDelegate(this);
    // Accepts colour drags; drops arrive through performDragOperation.
    registerForDraggedTypes({pf::NSPasteboardTypeColor});
    setFrame(QRectF(0, 0, 220, 32));
}

PWXGradientControl::~PWXGradientControl()
{
    // Destruction closes any open drag undo group and releases the colour panel if it still
    // targets this control. It also pops a deletion cursor that is still pushed, and detaches the
    // proxy well so it cannot call back into this control.
    endDragUndoGroup();
    if (pf::ColorPanel::sharedExists() && pf::ColorPanel::shared()->target() == this)
        pf::ColorPanel::shared()->setTarget(nullptr);
    if (m_cursorPushed)
        pf::Cursor::pop();
    if (mProxyColourWell) {
        mProxyColourWell->setDelegate(nullptr);
        mProxyColourWell->deactivate();
    }
    // mInfoWin is a QPointer, so it reads null if the floater was already destroyed elsewhere, and
    // the delete then does nothing.
    delete mInfoWin;
}

const QImage& PWXGradientControl::chequerImage()
{
    // Built once on first use by a function-local static, and shared by every control.
    static const QImage image = [] {
        QImage loaded = pf::Bundle::main().imageForResource(QStringLiteral("chequered"));
        if (!loaded.isNull())
            return loaded;
        // Without the resource: the same 8-point squares drawn here.
        QImage drawn(16, 16, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        // Two grey quarters on white make a 2×2 chequer that repeats when the image is used as a
        // brush.
        painter.fillRect(8, 0, 8, 8, QColor(204, 204, 204));
        painter.fillRect(0, 8, 8, 8, QColor(204, 204, 204));
        return drawn;
    }();
    return image;
}

// --- Gradient and action ----------------------------------------------------------------------

pf::Ref<pf::Gradient> PWXGradientControl::gradient()
{
    // Rebuilt only after a reset, and every edit path clears mGradient. Stops go in list order,
    // not sorted by position, and stops with an invalid colour become white.
    if (!mGradient) {
        QList<pf::ColorStop> stops;
        for (const pf::Ref<PWXColourStop>& stop : std::as_const(mStops))
            stops.append({stop->colour().isValid() ? stop->colour() : pf::Color::white(), stop->position()});
        mGradient = std::make_shared<pf::Gradient>(stops);
    }
    return mGradient;
}

void PWXGradientControl::setGradient(const pf::Ref<pf::Gradient>& gradient)
{
    // The comparison is by pointer, so a different gradient object with equal stops is still
    // rebuilt. The mSendingAction guard stops a target that answers the action with setGradient
    // from replacing the stops in the middle of an edit.
    if (gradient == mGradient || mSendingAction)
        return;
    mGradient = gradient;
    mStops.clear();
    if (gradient) {
        for (const pf::ColorStop& colourStop : gradient->colorStops()) {
            auto stop = PWXColourStop::colourStopWithColour(colourStop.color);
            stop->setPosition(float(colourStop.location));
            mStops.append(stop);
        }
    }
    // Every old stop is gone: nothing may point at one any more.
    mSelectedStop = nullptr;
    mDragStop = nullptr;
    mDeletionCandidate = nullptr;
    m_cursorStop = nullptr;
    // The swatch boxes follow the new stops, so the box cache is cleared too.
    invalidate();
    setNeedsDisplay(true);
}

void PWXGradientControl::sendAction()
{
    // Clearing mGradient before the send means the target's call to gradient() builds from the
    // current stops. The flag stays set for the whole send.
    mSendingAction = true;
    mGradient.reset();
    if (!mAction.isEmpty())
        pf::Application::shared()->sendAction(mAction, mTarget, QVariant::fromValue<QObject*>(this));
    mSendingAction = false;
}

void PWXGradientControl::setEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    setNeedsDisplay(true);
}

void PWXGradientControl::invalidate()
{
    // Only the box cache is cleared; geometry does not affect the gradient's colours.
    mSwatchBoxes.reset();
}

void PWXGradientControl::setFrame(const QRectF& frame)
{
    pf::View::setFrame(frame);
    invalidate();
}

void PWXGradientControl::resizeEvent(QResizeEvent* event)
{
    pf::View::resizeEvent(event);
    invalidate();
}

// --- Geometry ---------------------------------------------------------------------------------

QRectF PWXGradientControl::interior() const
{
    // The interior is the bounds less 9 points on each side and 1 at the top and bottom, and
    // positions 0 and 1 map to its edges. For a 220-wide frame, the interior runs from x 9 to 211,
    // and gradientRect, 8 wider on each side, runs from 1 to 219.
    return bounds().adjusted(9, 1, -9, -1);
}

QRectF PWXGradientControl::gradientRect() const
{
    return interior().adjusted(-8, 0, 8, 0);
}

QRectF PWXGradientControl::safeArea() const
{
    // The safe area extends 32 points past the bounds on each side and 7 above and below. A
    // dragged stop outside it is marked for deletion.
    return bounds().adjusted(-32, -7, 32, 7);
}

QRectF PWXGradientControl::swatchBoxForPosition(double position) const
{
    const QRectF r = interior().adjusted(0, -1, 0, 1);
    // For example, with the default 220×32 frame, the interior is at x 9 with width 202, and after
    // the adjustment the box spans y 0 with height 32. Position 0.5 gives x = 9 + 101 − 8.5 =
    // 101.5, for a 17×32 box.
    return QRectF(r.x() + position * r.width() - kSwatchWidth / 2, r.y(), kSwatchWidth, r.height());
}

double PWXGradientControl::relativePositionOfPoint(QPointF point) const
{
    const QRectF inner = interior();
    // Guards against a zero or negative width, which would otherwise be divided by.
    if (!(inner.width() > 0))
        return 0.0;
    const double position = (point.x() - inner.x()) / inner.width();
    // Points beyond either end clamp to 0 or 1, and NaN becomes 0.
    return std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
}

const QList<QRectF>& PWXGradientControl::allSwatchBoxes()
{
    if (mSwatchBoxes)
        return *mSwatchBoxes;
    ++m_swatchComputations;
    QList<QRectF> boxes;
    for (const pf::Ref<PWXColourStop>& stop : std::as_const(mStops))
        boxes.append(swatchBoxForPosition(stop->position()));
    const QRectF first = swatchBoxForPosition(0);
    const double y0 = first.y();
    const double height = first.height();
    // For each box, a chain is gathered in one scan: a box joins when it meets the box that joined
    // just before it. The chain's members then split the full height into equal bands. For
    // example, three overlapping boxes 32 high get bands of about 10.67 at y 0, 10.67 and 21.33.
    // Later passes see boxes already banded by earlier ones, and the last pass to touch a box sets
    // its band.
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        QList<qsizetype> members{i};
        QRectF reference = boxes[i];
        for (qsizetype j = 0; j < boxes.size(); ++j) {
            if (j != i && boxes[j].intersects(reference)) {
                members.append(j);
                reference = boxes[j];
            }
        }
        // A box that meets no other keeps the full height.
        if (members.size() < 2)
            continue;
        // Sorting puts the bands in list order, so the stop earlier in mStops gets the upper band.
        std::sort(members.begin(), members.end());
        const double band = height / members.size();
        for (qsizetype k = 0; k < members.size(); ++k) {
            QRectF& box = boxes[members[k]];
            box.setY(y0 + k * band);
            box.setHeight(band);
        }
    }
    mSwatchBoxes = boxes;
    return *mSwatchBoxes;
}

QRectF PWXGradientControl::swatchRectForStop(const PWXColourStop* stop)
{
    for (qsizetype i = 0; i < mStops.size(); ++i)
        if (mStops[i].get() == stop)
            return allSwatchBoxes().value(i);
    // An unknown or null stop gets an empty rect, which repaints nothing.
    return {};
}

PWXColourStop* PWXGradientControl::stopAtPoint(QPointF point)
{
    const QList<QRectF>& boxes = allSwatchBoxes();
    // The first match in list order wins wherever boxes overlap.
    for (qsizetype i = 0; i < mStops.size() && i < boxes.size(); ++i)
        if (boxes[i].contains(point))
            return mStops[i].get();
    return nullptr;
}

pf::Color PWXGradientControl::colorAtPoint(QPointF point)
{
    return gradient()->interpolatedColorAtLocation(relativePositionOfPoint(point));
}

// --- Stops ------------------------------------------------------------------------------------

PWXColourStop* PWXGradientControl::addColorStop(const std::optional<pf::Color>& colour, QPointF point)
{
    // Without a colour the call always makes a new stop. With a colour, a stop under the point is
    // recoloured instead.
    return addColorStop(colour, point, !colour.has_value());
}

PWXColourStop* PWXGradientControl::addColorStop(const std::optional<pf::Color>& colour, QPointF point, bool forceNew)
{
    if (!mEnabled)
        return nullptr;
    if (!forceNew) {
        // Dropping onto an existing stop recolours it, rather than adding a second stop in the
        // same place.
        if (PWXColourStop* existing = stopAtPoint(point)) {
            if (colour && colour->isValid())
                existing->setColour(*colour);
            mGradient.reset();
            setNeedsDisplay(true);
            sendAction();
            return existing;
        }
    }
    const double position = relativePositionOfPoint(point);
    pf::Color chosen = colour && colour->isValid() ? *colour : pf::Color();
    // With no colour given, the new stop takes the gradient's colour at that position, so the
    // bar's look there stays the same. With no stops there is nothing to sample, so the stop
    // becomes white.
    if (!chosen.isValid() && !mStops.isEmpty())
        chosen = gradient()->interpolatedColorAtLocation(position);
    if (!chosen.isValid())
        chosen = pf::Color::white();
    auto stop = PWXColourStop::colourStopWithColour(chosen);
    stop->setPosition(float(position));
    // The stop is appended at the end whatever its position, so list order is not position order.
    mStops.append(stop);
    mGradient.reset();
    invalidate();
    setNeedsDisplay(true);
    sendAction();
    return stop.get();
}

void PWXGradientControl::removeStopObject(PWXColourStop* stop)
{
    // Keep the stop alive until every reference to it is cleared.
    pf::Ref<PWXColourStop> keep;
    for (qsizetype i = 0; i < mStops.size(); ++i) {
        if (mStops[i].get() == stop) {
            keep = mStops.takeAt(i);
            break;
        }
    }
    // A null stop, or one not in the list, changes nothing.
    if (!keep)
        return;
    // Every raw pointer to the stop is cleared here, before keep releases it. This function sends
    // no action; its callers do.
    if (mSelectedStop == stop)
        mSelectedStop = nullptr;
    if (mDragStop == stop)
        mDragStop = nullptr;
    if (mDeletionCandidate == stop)
        mDeletionCandidate = nullptr;
    if (m_cursorStop == stop)
        m_cursorStop = nullptr;
    mGradient.reset();
    invalidate();
    setNeedsDisplay(true);
}

void PWXGradientControl::removeColorStopAtPoint(QPointF point)
{
    // Two stops is the minimum: with two or fewer, nothing is removed.
    if (!mEnabled || mStops.size() <= 2)
        return;
    PWXColourStop* stop = stopAtPoint(point);
    if (!stop)
        return;
    removeStopObject(stop);
    sendAction();
}

void PWXGradientControl::setSelectedStop(PWXColourStop* stop)
{
    if (stop == mSelectedStop)
        return;
    if (mSelectedStop)
        setNeedsDisplayInRect(swatchRectForStop(mSelectedStop));
    mSelectedStop = stop;
    // Setting null only repaints the old swatch; the panel stays tied to this control until
    // deactivate.
    if (!stop)
        return;
    pf::ColorPanel* panel = pf::ColorPanel::shared();
    // The target is cleared before setColor, so setting the panel's colour cannot reach whatever
    // target it had. Only after that is this control made the target.
    panel->setTarget(nullptr);
    mProxyColourWell->setColor(stop->colour());
    panel->setColor(stop->colour());
    panel->setTarget(this);
    panel->setAction(QStringLiteral("changeColor:"));
    // Other wells let go of the panel: its colours now belong to this stop.
    mProxyColourWell->activate(true);
    setNeedsDisplayInRect(swatchRectForStop(stop));
}

void PWXGradientControl::setColorOfSelectedStop(const pf::Color& colour)
{
    // Ignored when nothing is selected, when the control is disabled, or when the colour is
    // invalid.
    if (!mSelectedStop || !mEnabled || !colour.isValid())
        return;
    mSelectedStop->setColour(colour);
    mGradient.reset();
    sendAction();
    setNeedsDisplay(true);
}

void PWXGradientControl::changeColor(const QVariant& sender)
{
    // The sender may arrive as a QObject, a QWidget or a colour value. The colour is read from a
    // panel, then a well, then the value, in that order.
    QObject* object = sender.value<QObject*>();
    if (!object)
        object = sender.value<QWidget*>();
    pf::Color colour;
    if (auto* panel = dynamic_cast<pf::ColorPanel*>(object))
        colour = panel->color();
    else if (auto* well = dynamic_cast<pf::ColorWell*>(object))
        colour = well->color();
    else if (auto value = pf::fromVariant<pf::Ref<pf::Color>>(sender))
        colour = *value;
    if (!colour.isValid())
        return;
    setColorOfSelectedStop(colour);
    // A colour from anywhere other than the panel is copied into the panel, so the panel shows the
    // stop's new colour.
    if (!dynamic_cast<pf::ColorPanel*>(object))
        pf::ColorPanel::shared()->setColor(colour);
}

void PWXGradientControl::deactivate()
{
    // Clears the selection, and releases the panel only if this control is still its target,
    // leaving another control's claim alone.
    if (mSelectedStop)
        setNeedsDisplayInRect(swatchRectForStop(mSelectedStop));
    mSelectedStop = nullptr;
    if (pf::ColorPanel::sharedExists() && pf::ColorPanel::shared()->target() == this)
        pf::ColorPanel::shared()->setTarget(nullptr);
}

void PWXGradientControl::bringColourPanelForward()
{
    pf::ColorPanel::shared()->orderFront();
}

// --- Commands ---------------------------------------------------------------------------------

void PWXGradientControl::newStop(const QVariant&)
{
    if (!mEnabled)
        return;
    // New stops go to the insert hint, which no one sets: the centre of the bar.
    const QPointF at = mStopInsertHint.isNull() ? bounds().center() : mStopInsertHint;
    // Called with no colour, so a stop already at the centre is never recoloured instead of a new
    // one being made.
    setSelectedStop(addColorStop(std::nullopt, at, true));
    bringColourPanelForward();
}

void PWXGradientControl::removeStop(const QVariant&)
{
    // At least three stops are needed, so that two remain after the removal.
    if (!mEnabled || mStops.size() < 3 || !mSelectedStop)
        return;
    removeStopObject(mSelectedStop);
    sendAction();
    // removeStopObject has already cleared mSelectedStop, so this call only releases the panel.
    deactivate();
    setNeedsDisplay(true);
}

void PWXGradientControl::flip(const QVariant&)
{
    if (!mEnabled)
        return;
    for (const pf::Ref<PWXColourStop>& stop : std::as_const(mStops))
        stop->setPosition(1.0f - stop->position());
    mGradient.reset();
    invalidate();
    setNeedsDisplay(true);
    sendAction();
}

bool PWXGradientControl::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    const QString action = item.action();
    if (action == QLatin1String("newStop:"))
        return mEnabled;
    if (action == QLatin1String("removeStop:"))
        return mEnabled && mStops.size() >= 3 && mSelectedStop;
    if (action == QLatin1String("flip:"))
        return mEnabled;
    // Any other action is enabled whenever the control responds to it.
    return respondsTo(action);
}

// --- Drawing ----------------------------------------------------------------------------------

void PWXGradientControl::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    if (mDragHilite) {
        painter.setPen(QPen(QApplication::palette().color(QPalette::Highlight), 3));
        painter.drawRect(bounds().adjusted(1.5, 1.5, -1.5, -1.5));
    }
    painter.setPen(QPen(mEnabled ? QColor(128, 128, 128) : QColor(170, 170, 170), 1));
    painter.drawRect(frame);
    const QRectF bar = gradientRect();
    // The chequer shows through transparent gradient colours.
    painter.fillRect(bar, QBrush(chequerImage()));
    gradient()->drawInRect(painter, bar, 0);
    if (mEnabled)
        drawStopsInRect(painter, bar.adjusted(0, -1, 0, 1));
    painter.restore();
}

void PWXGradientControl::drawStopsInRect(QPainter& painter, const QRectF&)
{
    const QList<QRectF> boxes = allSwatchBoxes();
    for (qsizetype i = 0; i < mStops.size() && i < boxes.size(); ++i) {
        PWXColourStop* stop = mStops[i].get();
        // The stop being dragged off for deletion is hidden, so only the cursor shows it.
        if (stop == mDeletionCandidate)
            continue;
        int state = 0;
        if (stop == mSelectedStop || stop == mDragStop)
            state = mMouseDownInStop ? 1 : 2;
        drawStop(painter, stop, boxes[i], state);
    }
}

void PWXGradientControl::drawStop(QPainter& painter, PWXColourStop* stop, const QRectF& rect, int state)
{
    // The inset is a tenth of the box width, but at least 2: a 17-wide box gives int(1.7) = 1,
    // raised to 2. Rounding puts the box on whole pixels, so banded heights such as 10.67 become
    // 11.
    const int inset = std::max(int(rect.width() / 10), 2);
    const QRectF box =
        QRectF(std::round(rect.x()), std::round(rect.y()), std::round(rect.width()), std::round(rect.height()));
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    const pf::Ref<pf::Gradient> face = state == 1 ? pf::Gradient::unifiedDarkGradient()
        : state == 2                              ? pf::Gradient::sourceListSelectedGradient()
                                                  : pf::Gradient::unifiedNormalGradient();
    face->drawInRect(painter, box, 90);
    // The chequer is drawn only under translucent colours, so their transparency shows against it.
    if (stop->colour().alphaComponent() < 1.0)
        painter.fillRect(inner, QBrush(chequerImage()));
    painter.fillRect(inner, stop->colour().qColor());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(85, 85, 85), 0.5));
    painter.drawRect(box);
    painter.setPen(QPen(QColor(85, 85, 85), 0.25));
    painter.drawRect(inner);
}

QImage PWXGradientControl::dragImageForStop(PWXColourStop* stop)
{
    const QRectF box = swatchRectForStop(stop);
    // The image is at least 1×1, so the empty rect of an unknown stop still gives a valid image.
    QImage image(std::max(1, int(std::ceil(box.width()))), std::max(1, int(std::ceil(box.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (stop) {
        QPainter painter(&image);
        drawStop(painter, stop, QRectF(QPointF(0, 0), box.size()), 0);
    }
    return image;
}

pf::Cursor PWXGradientControl::makeCursorForDeletingStop(PWXColourStop* stop)
{
    // One cursor is cached for the last stop. Clearing m_cursorStop, as setGradient and removal
    // do, forces a rebuild.
    if (stop && stop == m_cursorStop)
        return m_deletionCursor;
    const QImage stopImage = dragImageForStop(stop);
    const pf::Cursor& poof = pf::Cursor::disappearingItem();
    const QImage poofImage = poof.image();
    const QPointF poofHot = poof.hotSpot();
    // The stop centred on the poof cursor's hot spot, faded, with the poof cursor over it.
    const QRectF stopRect(poofHot - QPointF(stopImage.width() / 2.0, stopImage.height() / 2.0), stopImage.size());
    const QRectF poofRect(QPointF(0, 0), poofImage.size());
    // The canvas covers both images, since the stop may reach past the poof image's edges around
    // the hot spot.
    const QRectF all = stopRect.united(poofRect);
    QImage composed(int(std::ceil(all.width())), int(std::ceil(all.height())), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    {
        QPainter painter(&composed);
        painter.translate(-all.topLeft());
        painter.setOpacity(0.5);
        painter.drawImage(stopRect.topLeft(), stopImage);
        painter.setOpacity(1.0);
        painter.drawImage(QPointF(0, 0), poofImage);
    }
    // The hot spot is the stop's centre, which is the poof cursor's hot spot, shifted into the
    // canvas.
    m_deletionCursor = pf::Cursor(composed, stopRect.center() - all.topLeft());
    m_cursorStop = stop;
    return m_deletionCursor;
}

// --- Position read-out --------------------------------------------------------------------------

RVInfoFloater* PWXGradientControl::infoFloater()
{
    if (!mInfoWin) {
        mInfoWin = new RVInfoFloater(window());
        mInfoWin->setFormat(QStringLiteral("0.0%"));
    }
    return mInfoWin;
}

void PWXGradientControl::updateInfoWithPosition(double position)
{
    if (!mShowsInfo)
        return;
    RVInfoFloater* floater = infoFloater();
    // The value is passed in percent, so position 0.375 becomes 37.5.
    floater->setFloatValue(float(position * 100.0));
    const QPointF corner = swatchBoxForPosition(position).topLeft();
    // The floater is placed by the swatch's top-left corner, converted into window coordinates.
    floater->positionNearPoint(mapTo(window(), corner.toPoint()), window());
    floater->show();
}

void PWXGradientControl::hideInfo()
{
    if (mInfoWin)
        mInfoWin->hide();
}

// --- Mouse --------------------------------------------------------------------------------------

void PWXGradientControl::mouseDown(const pf::Event& event)
{
    mouseDownAt(convertPointFromView(event.locationInWindow, nullptr));
}

pf::Ref<pf::Menu> PWXGradientControl::stopsMenu()
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(QCoreApplication::translate("PWXGradientControl", "Colour Stops"));
    for (const auto& [title, action] : {std::pair{"New Stop", "newStop:"}, std::pair{"Remove Stop", "removeStop:"},
                                        std::pair{"Flip Gradient", "flip:"}}) {
        pf::Ref<pf::MenuItem> item =
            pf::MenuItem::make(QCoreApplication::translate("PWXGradientControl", title), QString::fromLatin1(action));
        item->setTarget(this);
        menu->addItem(item);
    }
    return menu;
}

QMenu* PWXGradientControl::menuForEvent(const pf::Event&)
{
    // Kept in a member so that the menu outlives this call while its QMenu is shown.
    m_shownMenu = stopsMenu();
    m_shownMenu->update();
    return m_shownMenu->qMenu();
}

void PWXGradientControl::mouseDragged(const pf::Event& event)
{
    mouseDraggedAt(convertPointFromView(event.locationInWindow, nullptr), event.modifierFlags);
}

void PWXGradientControl::mouseUp(const pf::Event& event)
{
    mouseUpAt(convertPointFromView(event.locationInWindow, nullptr));
}

void PWXGradientControl::mouseDownAt(QPointF point)
{
    if (!mEnabled)
        return;
    // Repaints the old selection, because its swatch state may change.
    if (mSelectedStop)
        setNeedsDisplayInRect(swatchRectForStop(mSelectedStop));
    mDragStop = nullptr;
    mStopWasDragged = false;
    if (PWXColourStop* stop = stopAtPoint(point)) {
        // The undo group opens only when a stop is hit, and mouseUpAt closes it.
        beginDragUndoGroup();
        mDragStop = stop;
        mMouseDownInStop = true;
        if (mShowsInfo)
            updateInfoWithPosition(stop->position());
        setNeedsDisplayInRect(swatchRectForStop(stop));
    }
}

void PWXGradientControl::mouseDraggedAt(QPointF point, unsigned modifierFlags)
{
    if (!mEnabled || !mDragStop)
        return;
    double position = relativePositionOfPoint(point);
    if (modifierFlags & pf::ShiftKeyMask)
        position = std::round(position * 100.0) / 100.0;
    // Inside the safe area, or with only two stops, the drag moves the stop. Outside it, the stop
    // is marked for deletion and the deletion cursor is pushed once per excursion.
    if (safeArea().contains(point) || mStops.size() <= 2) {
        if (m_cursorPushed) {
            pf::Cursor::pop();
            m_cursorPushed = false;
        }
        mDeletionCandidate = nullptr;
        updateInfoWithPosition(position);
        mDragStop->setPosition(float(position));
        invalidate();
        // Each movement sends the action, and the drag's undo group gathers these into one step.
        sendAction();
        mStopWasDragged = true;
    } else {
        if (!m_cursorPushed) {
            makeCursorForDeletingStop(mDragStop).push();
            m_cursorPushed = true;
        }
        mDeletionCandidate = mDragStop;
        hideInfo();
    }
    setNeedsDisplay(true);
}

void PWXGradientControl::mouseUpAt(QPointF point)
{
    mMouseDownInStop = false;
    hideInfo();
    if (!mEnabled) {
        mDragStop = nullptr;
        endDragUndoGroup();
        return;
    }
    if (mDragStop) {
        // A click without a drag on the stop that is already selected deselects it, without
        // releasing the panel. Any other click or drag selects the stop, and a plain click also
        // brings the colour panel forward.
        if (!mStopWasDragged && mDragStop == mSelectedStop) {
            mSelectedStop = nullptr;
        } else {
            setSelectedStop(mDragStop);
            if (!mStopWasDragged)
                bringColourPanelForward();
        }
        // Releasing outside the safe area deletes the stop if more than two remain. If the stop
        // was selected, its tie to the panel is dropped first.
        if (!safeArea().contains(point) && mStops.size() > 2) {
            PWXColourStop* doomed = mDragStop;
            if (doomed == mSelectedStop)
                deactivate();
            removeStopObject(doomed);
            sendAction();
            pf::showPoofAnimation(mapToGlobal(point.toPoint()));
        }
        if (m_cursorPushed) {
            pf::Cursor::pop();
            m_cursorPushed = false;
        }
        invalidate();
    }
    // Cleared in every case, so that no stop stays hidden after the drag.
    mDeletionCandidate = nullptr;
    mDragStop = nullptr;
    endDragUndoGroup();
    setNeedsDisplay(true);
}

// --- Colour drops -------------------------------------------------------------------------------

unsigned PWXGradientControl::draggingEntered(const pf::DraggingInfo&)
{
    if (!mEnabled)
        return pf::DragOperationNone;
    mDragHilite = true;
    setNeedsDisplay(true);
    return pf::DragOperationGeneric;
}

void PWXGradientControl::draggingExited(const pf::DraggingInfo*)
{
    mDragHilite = false;
    setNeedsDisplay(true);
}

bool PWXGradientControl::performDragOperation(const pf::DraggingInfo& info)
{
    mDragHilite = false;
    setNeedsDisplay(true);
    std::optional<pf::Color> colour;
    if (pf::Ref<pf::Pasteboard> board = info.draggingPasteboard()) {
        const QColor read = board->color();
        if (read.isValid())
            colour = pf::Color(read);
    }
    return dropColour(colour, convertPointFromView(info.draggingLocation(), nullptr));
}

bool PWXGradientControl::dropColour(const std::optional<pf::Color>& colour, QPointF point)
{
    mDragHilite = false;
    if (!mEnabled || !colour || !colour->isValid())
        return false;
    // A drop onto a stop recolours it, and a drop elsewhere adds a stop; either way the stop
    // becomes selected.
    setSelectedStop(addColorStop(colour, point));
    return true;
}

void PWXGradientControl::beginDragUndoGroup()
{
    // Closes any group still open, so that one drag's group never wraps the next.
    endDragUndoGroup();
    // The source set by setUndoManagerSource takes precedence; otherwise the view's own undo
    // manager is used.
    pf::UndoManager* undo = m_undoSource ? m_undoSource() : nullptr;
    if (!undo)
        undo = undoManager();
    if (undo) {
        undo->beginUndoGrouping();
        // Held weakly, so if the manager is destroyed during the drag, endDragUndoGroup finds
        // nothing to close.
        m_dragUndoManager = undo->shared_from_this();
    }
}

void PWXGradientControl::endDragUndoGroup()
{
    // Ends the group only while that manager still has one open.
    if (auto undo = std::static_pointer_cast<pf::UndoManager>(m_dragUndoManager.lock());
        undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
    m_dragUndoManager.reset();
}

void PWXGradientControl::hideEvent(QHideEvent* event)
{
    // Hiding the control closes the group, so it is not left open until the next drag.
    endDragUndoGroup();
    pf::View::hideEvent(event);
}
