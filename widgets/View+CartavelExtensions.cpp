/*
 * Finds the smallest rectangle covering the frames of a view's direct subviews, in the view's own
 * coordinates; a view with no subviews gives a null rectangle.
 */
#include "widgets/View+CartavelExtensions.h"

#include "platform/ui/View.h"

#include <algorithm>

QRectF extentOfSubviews(const pf::View& view)
{
    QRectF extent;
    bool first = true;
    for (const pf::View* subview : view.subviews()) {
        // united() skips empty rectangles; a zero-size subview still counts where it stands.
        const QRectF frame = subview->frame();
        // Example: frames (0, 0, 0×0) and (10, 10, 5×5) give the extent (0, 0)–(15, 15).
        extent = first
            ? frame
            : QRectF(QPointF(std::min(extent.left(), frame.left()), std::min(extent.top(), frame.top())),
                     QPointF(std::max(extent.right(), frame.right()), std::max(extent.bottom(), frame.bottom())));
        first = false;
    }
    return extent;
}
