/*
 * Puts a drawing view inside a scroll view with autohiding scrollers and a ruler on each axis,
 * both rulers tied to the same drawing view. The rulers' visibility follows the view's own
 * setting. The constructor copies that setting once, then observes the view's rulers-changed
 * notification until the destructor removes the observation. updateRulers asks only the rulers
 * that are present and shown to redraw.
 */
#include "frameworks/penwork/view/PWDrawingScrollArea.h"

#include "frameworks/penwork/view/PWDrawingView.h"
#include "frameworks/penwork/view/PWRulerView.h"

#include "platform/foundation/NotificationCenter.h"

PF_DEFINE_CLASS(PWDrawingScrollArea, pf::ScrollView)
{
}

PWDrawingScrollArea::PWDrawingScrollArea(PWDrawingView* view, QWidget* parent) : pf::ScrollView(parent)
{
    setHasHorizontalScroller(true);
    setHasVerticalScroller(true);
    setAutohidesScrollers(true);
    auto* horizontal = new PWRulerView(Qt::Horizontal);
    auto* vertical = new PWRulerView(Qt::Vertical);
    horizontal->setDrawingView(view);
    vertical->setDrawingView(view);
    setHorizontalRulerView(horizontal);
    setVerticalRulerView(vertical);
    setHasHorizontalRuler(true);
    setHasVerticalRuler(true);
    setDocumentView(view);
    if (view) {
        setRulersVisible(view->rulersVisible());
        // The token is kept so that the destructor can remove exactly this observation.
        m_rulersObservation = pf::NotificationCenter::defaultCenter().addObserver(
            kPWDrawingViewRulersChanged, view, [this](const pf::Notification&) {
                // The document view is looked up when the notification arrives, not taken from the
                // captured constructor argument, so a view that has since been replaced is not
                // consulted.
                if (PWDrawingView* shown = drawingView())
                    setRulersVisible(shown->rulersVisible());
            });
    }
}

PWDrawingScrollArea::~PWDrawingScrollArea()
{
    pf::NotificationCenter::defaultCenter().removeObserver(m_rulersObservation);
}

PWDrawingView* PWDrawingScrollArea::drawingView() const
{
    return qobject_cast<PWDrawingView*>(documentView());
}

PWRulerView* PWDrawingScrollArea::horizontalRuler() const
{
    return qobject_cast<PWRulerView*>(horizontalRulerView());
}

PWRulerView* PWDrawingScrollArea::verticalRuler() const
{
    return qobject_cast<PWRulerView*>(verticalRulerView());
}

void PWDrawingScrollArea::updateRulers()
{
    // Either ruler view may be null. Hidden rulers are skipped because they would not show the
    // redraw anyway.
    for (pf::RulerView* ruler : {horizontalRulerView(), verticalRulerView()}) {
        if (ruler && !ruler->isHidden())
            ruler->setNeedsDisplay(true);
    }
}
