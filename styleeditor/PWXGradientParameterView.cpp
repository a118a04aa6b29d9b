/*
 * Edits a gradient fill's geometry with mini controls laid over a preview drawn from that same
 * fill, which is fetched from the controller on every call. Two clusters hold the controls: one
 * has the start and end rings for radial fills, the other the angle dial for linear fills, and the
 * fill's type picks which cluster draws and takes the mouse. updateFromController maps fill values
 * into control positions while m_disableUpdates is set, so the delegate callbacks ignore anything
 * those setters report. The callbacks map control values back into fill units and write them
 * straight to the fill. A mouse down opens an undo group that mouse up, hiding or destruction
 * closes, so one drag is one undo step.
 */
#include "styleeditor/PWXGradientParameterView.h"

#include "styleeditor/PWXGradientControl.h"

#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "widgets/RVMiniControlCluster.h"
#include "widgets/RVMiniRadialControl2.h"
#include "widgets/RVMiniSlider.h"

#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS(PWXGradientParameterView, pf::View)
{
}

PWXGradientParameterView::PWXGradientParameterView(QWidget* parent) : pf::View(parent)
{
    // The two rings belong to this cluster; the dial belongs to mLinearCluster below, so each
    // gradient type drags only its own controls.
    mCluster = std::make_shared<RVMiniControlCluster>(QRectF());
    mCluster->setDelegate(this);
    mCluster->setView(this);
    mStartRing = RVMiniControl::create<RVMiniRadialControl2>(QRectF(), mCluster.get());
    mEndRing = RVMiniControl::create<RVMiniRadialControl2>(QRectF(), mCluster.get());
    // Only the end ring gets this scale, so the two rings differ on screen.
    mEndRing->setRingRadiusScale(0.8f);
    mLinearCluster = std::make_shared<RVMiniControlCluster>(QRectF());
    mLinearCluster->setDelegate(this);
    mLinearCluster->setView(this);
    mAngleRing = RVMiniControl::create<RVMiniCircularSlider>(QRectF(), mLinearCluster.get());
    // This runs this class's setFrame, which lays out the controls; they exist by now, so
    // layOutControls does not return early.
    setFrame(QRectF(0, 0, 200, 120));
}

PWXGradientParameterView::~PWXGradientParameterView()
{
    // A view destroyed mid-drag would otherwise leave the undo group open; the delegates are
    // cleared so the clusters cannot call back into a destroyed view.
    endDragUndoGroup();
    mCluster->setDelegate(nullptr);
    mLinearCluster->setDelegate(nullptr);
}

pf::Color PWXGradientParameterView::chequerColour()
{
    // A function-local static, built on the first call and shared by all later calls.
    static const pf::Color colour = pf::Color::patternWithImage(PWXGradientControl::chequerImage());
    return colour;
}

PWGradientFill* PWXGradientParameterView::fill() const
{
    // Null when no controller is set; every caller here checks for it.
    return mController ? mController->gradientFill() : nullptr;
}

RVMiniControlCluster* PWXGradientParameterView::currentCluster() const
{
    PWGradientFill* gradientFill = fill();
    if (!gradientFill)
        return nullptr;
    switch (gradientFill->gradientType()) {
    case PWGradientFill::Linear: return mLinearCluster.get();
    case PWGradientFill::Radial: return mCluster.get();
    // Types other than linear and radial get no cluster, so nothing is drawn over the preview and
    // mouse events are ignored.
    default: return nullptr;
    }
}

void PWXGradientParameterView::setEnabled(bool enabled)
{
    mEnabled = enabled;
    setNeedsDisplay(true);
}

void PWXGradientParameterView::setFrame(const QRectF& frame)
{
    pf::View::setFrame(frame);
    layOutControls();
}

void PWXGradientParameterView::resizeEvent(QResizeEvent* event)
{
    pf::View::resizeEvent(event);
    layOutControls();
}

void PWXGradientParameterView::layOutControls()
{
    // Skips layout for any call that comes before the constructor has made the controls.
    if (!mStartRing)
        return;
    mStartRing->setBounds(bounds());
    mEndRing->setBounds(bounds());
    // The dial sits 8 points inside the view on every side.
    mAngleRing->setBounds(bounds().adjusted(8, 8, -8, -8));
    updateFromController();
}

// The dial shows and writes the gradient's angle negated, so that it points the way the
// gradient runs on the screen: the dial is drawn in this flipped (y-down) view, where its
// angles turn clockwise as seen, while gradient angles turn counter-clockwise as the fill
// draws them. Taking the angle straight would mirror the dial about the horizontal. The
// negated value is kept within the dial's range of a half turn either way.
double PWXGradientParameterView::dialValueForGradientAngle(double angle)
{
    // A NaN or infinite angle shows the dial at 0.
    if (!std::isfinite(angle))
        return 0.0;
    // The remainder lies in [-π, π]: an angle of 3π/2 is negated to -3π/2, and adding 2π gives a
    // dial value of π/2.
    return std::remainder(-angle, 2 * M_PI);
}

double PWXGradientParameterView::gradientAngleForDialValue(double value)
{
    // Plain negation: the round trip returns the original angle only up to a multiple of 2π.
    return -value;
}

void PWXGradientParameterView::updateFromController()
{
    PWGradientFill* gradientFill = fill();
    if (!gradientFill || !mStartRing)
        return;
    // Set so the change callbacks triggered by the setters below do not write back into the fill.
    m_disableUpdates = true;
    const QRectF b = bounds();
    // Radii are stored as fractions of the view's longer side.
    const double m = std::max(b.width(), b.height());
    const QPointF start = gradientFill->startingLocation();
    const QPointF end = gradientFill->endingLocation();
    // Locations are fractions of the view's size, with (0, 0) at its centre: start (0.25, 0) in a
    // 200×120 view is placed at (150, 60).
    mStartRing->setCentre(QPointF((start.x() + 0.5) * b.width(), (start.y() + 0.5) * b.height()));
    // A radius of 0.1 in a 200×120 view becomes 20 points.
    mStartRing->setRadius(float(gradientFill->startingRadius() * m));
    mEndRing->setCentre(QPointF((end.x() + 0.5) * b.width(), (end.y() + 0.5) * b.height()));
    mEndRing->setRadius(float(gradientFill->endingRadius() * m));
    // A fill without colours leaves the tabs in their own colours.
    const int colours = gradientFill->numberOfColours();
    // Tabs take the colours of the first and last stops.
    if (colours > 0) {
        mStartRing->setTabColor(gradientFill->colourAtStopIndex(0));
        mEndRing->setTabColor(gradientFill->colourAtStopIndex(colours - 1));
    }
    mAngleRing->setValue(dialValueForGradientAngle(gradientFill->gradientAngle()));
    m_disableUpdates = false;
    setNeedsDisplay(true);
}

void PWXGradientParameterView::miniControlDidChangeValue(RVMiniControl* control, const QVariant&)
{
    // The rings report through the radial callbacks, so this one acts only for the dial.
    if (m_disableUpdates || control != mAngleRing.get())
        return;
    if (PWGradientFill* gradientFill = fill())
        gradientFill->setGradientAngle(gradientAngleForDialValue(mAngleRing->value()));
    setNeedsDisplay(true);
}

void PWXGradientParameterView::radialControlDidChangeCentre(RVMiniControl* control, QPointF centre)
{
    if (m_disableUpdates)
        return;
    const QRectF b = bounds();
    PWGradientFill* gradientFill = fill();
    // An empty view has no place to map to: nothing is written.
    if (!gradientFill || !(b.width() > 0) || !(b.height() > 0))
        return;
    // The inverse of the mapping in updateFromController: a centre of (150, 60) in a 200×120 view
    // at the origin gives (0.25, 0).
    const QPointF location((centre.x() - b.x()) / b.width() - 0.5, (centre.y() - b.y()) / b.height() - 0.5);
    // A non-finite result is dropped rather than stored in the fill.
    if (!std::isfinite(location.x()) || !std::isfinite(location.y()))
        return;
    if (control == mStartRing.get())
        gradientFill->setStartingLocation(location);
    else if (control == mEndRing.get())
        gradientFill->setEndingLocation(location);
    setNeedsDisplay(true);
}

void PWXGradientParameterView::radialControlDidChangeRadius(RVMiniControl* control, float radius)
{
    if (m_disableUpdates)
        return;
    // The inverse of the radius mapping: 20 points over a longer side of 200 gives 0.1.
    const double m = std::max(bounds().width(), bounds().height());
    PWGradientFill* gradientFill = fill();
    // A zero-sized view or a non-finite radius writes nothing, which also avoids dividing by zero.
    if (!gradientFill || !(m > 0) || !std::isfinite(radius))
        return;
    if (control == mStartRing.get())
        gradientFill->setStartingRadius(radius / m);
    else if (control == mEndRing.get())
        gradientFill->setEndingRadius(radius / m);
    setNeedsDisplay(true);
}

void PWXGradientParameterView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    painter.save();
    // The chequer goes under the fill so that any transparency in it shows.
    painter.fillRect(dirtyRect, QBrush(PWXGradientControl::chequerImage()));
    painter.restore();
    PWGradientFill* gradientFill = fill();
    if (gradientFill) {
        painter.save();
        // The preview always covers the whole bounds, the same rectangle the control mapping uses.
        gradientFill->drawInRect(bounds(), 0);
        painter.restore();
    }
    // Controls and the cyan cross marking location (0, 0) are drawn only while the view is enabled
    // and has a fill.
    if (mEnabled && gradientFill) {
        if (RVMiniControlCluster* cluster = currentCluster()) {
            painter.save();
            cluster->draw();
            painter.restore();
        }
        painter.save();
        painter.setPen(QPen(Qt::cyan, 0.5));
        const QPointF c = bounds().center();
        painter.drawLine(c - QPointF(5, 0), c + QPointF(5, 0));
        painter.drawLine(c - QPointF(0, 5), c + QPointF(0, 5));
        painter.restore();
    }
    painter.save();
    painter.setPen(QPen(Qt::gray, 1));
    // Inset by half a point so that the one-point border falls on whole pixels.
    painter.drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void PWXGradientParameterView::mouseDown(const pf::Event& event)
{
    RVMiniControlCluster* cluster = currentCluster();
    if (!mEnabled || !cluster)
        return;
    // Drags and mouse ups are acted on only after a down accepted here.
    m_tracking = true;
    // The group opens before the cluster handles the down, so the first change is already inside
    // it.
    beginDragUndoGroup();
    cluster->mouseDownAt(convertPointFromView(event.locationInWindow, nullptr), RVMiniControl::kPartWhole,
                         event.modifierFlags);
    setNeedsDisplay(true);
}

void PWXGradientParameterView::mouseDragged(const pf::Event& event)
{
    RVMiniControlCluster* cluster = currentCluster();
    if (!mEnabled || !cluster || !m_tracking)
        return;
    cluster->mouseDraggedAt(convertPointFromView(event.locationInWindow, nullptr), RVMiniControl::kPartWhole,
                            event.modifierFlags);
    setNeedsDisplay(true);
}

void PWXGradientParameterView::mouseUp(const pf::Event& event)
{
    RVMiniControlCluster* cluster = currentCluster();
    // Tracking is cleared and the group is closed even when the view was disabled or lost its
    // cluster mid-drag.
    const bool wasTracking = m_tracking;
    m_tracking = false;
    if (mEnabled && cluster && wasTracking)
        cluster->mouseUpAt(convertPointFromView(event.locationInWindow, nullptr), RVMiniControl::kPartWhole,
                           event.modifierFlags);
    endDragUndoGroup();
    setNeedsDisplay(true);
}

void PWXGradientParameterView::flagsChanged(const pf::Event& event)
{
    // Both clusters receive the modifier flags, whichever of them is current.
    mCluster->flagsChanged(event.modifierFlags);
    mLinearCluster->flagsChanged(event.modifierFlags);
    setNeedsDisplay(true);
}

void PWXGradientParameterView::beginDragUndoGroup()
{
    // Any earlier group is closed first, so this view never holds more than one open group.
    endDragUndoGroup();
    // The source, when set and non-null, takes precedence over the view's own undo manager.
    pf::UndoManager* undo = m_undoSource ? m_undoSource() : nullptr;
    if (!undo)
        undo = undoManager();
    if (undo) {
        undo->beginUndoGrouping();
        // Only a weak reference is kept, so the group can be closed on the same manager later
        // without keeping it alive; shared_from_this needs the manager to be owned by a shared
        // pointer.
        m_dragUndoManager = undo->shared_from_this();
    }
}

void PWXGradientParameterView::endDragUndoGroup()
{
    // Ends the group only if the manager still exists and still has a group open.
    if (auto undo = std::static_pointer_cast<pf::UndoManager>(m_dragUndoManager.lock());
        undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
    m_dragUndoManager.reset();
}

void PWXGradientParameterView::hideEvent(QHideEvent* event)
{
    // A view hidden mid-drag may never get its mouse up, so the group is closed here.
    endDragUndoGroup();
    pf::View::hideEvent(event);
}
