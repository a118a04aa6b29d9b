/*
 * Connects a drawing's display, ruler and cursor requests to the drawing view it is given, and
 * publishes the "view" property and the two snapping actions through reflection. The view is held
 * through a guarded pointer, so once the widget is destroyed every forward below finds no view and
 * does nothing. The layer auto-activation setting is a class-wide value read from and written to
 * the standard user defaults.
 */
#include "frameworks/penwork/view/PWViewController.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include "platform/foundation/UserDefaults.h"

namespace {
const QString kLayerAutoActivationKey = QStringLiteral("PWViewControllerLayerAutoActivation");
}

PF_DEFINE_CLASS(PWViewController, pf::Object)
{
    b.property("view", &PWViewController::view);
    b.method("toggleSnapToGrid:", &PWViewController::toggleSnapToGrid);
    b.method("toggleSnapToGuides:", &PWViewController::toggleSnapToGuides);
}

PWViewController::PWViewController(PWDrawingView* view) : m_view(view)
{
}

PWViewController::~PWViewController() = default;

bool PWViewController::layerAutoActivationDefault()
{
    const pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // A missing key reads as on; only a stored false turns the setting off.
    return !defaults.objectForKey(kLayerAutoActivationKey).isValid() || defaults.boolForKey(kLayerAutoActivationKey);
}

void PWViewController::setLayerAutoActivationDefault(bool enabled)
{
    pf::UserDefaults::standard().setBool(enabled, kLayerAutoActivationKey);
}

PWDrawingView* PWViewController::drawingView() const
{
    // Null when the widget is gone or when the view set is not a PWDrawingView; each forwarding
    // method and action relies on this to become a no-op.
    return qobject_cast<PWDrawingView*>(m_view.data());
}

void PWViewController::setDrawingView(PWDrawingView* view)
{
    m_view = view;
}

void PWViewController::toggleSnapToGrid(const QVariant&)
{
    PWDrawingView* view = drawingView();
    // Reads the drawing's current setting and writes its negation; without a view or a drawing
    // nothing changes.
    if (pf::Ref<PWDrawing> drawing = view ? view->drawing() : nullptr)
        drawing->setSnapsToGrid(!drawing->snapsToGrid());
}

void PWViewController::toggleSnapToGuides(const QVariant&)
{
    PWDrawingView* view = drawingView();
    if (pf::Ref<PWDrawing> drawing = view ? view->drawing() : nullptr)
        drawing->setSnapsToGuides(!drawing->snapsToGuides());
}

QWidget* PWViewController::view() const
{
    return m_view.data();
}

void PWViewController::drawingNeedsDisplayInRect(const QRectF& rect)
{
    if (PWDrawingView* view = drawingView())
        view->drawingNeedsDisplayInRect(rect);
}

void PWViewController::updateRulerMarkersForRect(const QRectF& rect)
{
    if (PWDrawingView* view = drawingView())
        view->updateRulerMarkersForRect(rect);
}

void PWViewController::hideRulerMarkers()
{
    if (PWDrawingView* view = drawingView())
        view->hideRulerMarkers();
}

void PWViewController::invalidateCursors()
{
    if (PWDrawingView* view = drawingView())
        view->invalidateCursors();
}
