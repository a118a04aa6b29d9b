/*
 * Starts a drag of a style or symbol from a view. The object's data goes on the drag pasteboard,
 * its "image" value becomes the drag picture centred on the pointer, and a dragging session runs
 * with the given source or with the view. Each convenience overload forwards to the five-argument
 * dragStyleOrSymbol, passing slideBack as true when it is not given.
 */
#include "widgets/View+StyleDragging.h"

#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"

#include <QPixmap>

unsigned dragStyleOrSymbol(pf::View& view, const pf::Ref<pf::Object>& object, const pf::Event& event,
                           pf::DraggingSource* source, bool slideBack)
{
    // Checked before anything touches the object.
    PF_ASSERT(object != nullptr, "can't drag a nil style or symbol");
    // Qt's drags do not slide back: a refused drop simply ends.
    (void)slideBack;
    // The drag pasteboard gets data only from the two branches below; an object that fits neither
    // is dragged with nothing on it.
    const pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::drag();
    // A style is put there by the drawing framework; anything else that can puts itself there.
    if (const auto style = std::dynamic_pointer_cast<PWStyle>(object))
        PWStylePasteboard::copyToPasteboard(style, *pasteboard);
    else if (object->respondsTo(QStringLiteral("copyToPasteboard:")))
        object->perform(QStringLiteral("copyToPasteboard:"), {pf::toVariant(pasteboard)});

    // Stays empty when the object has no image, and the offset below is then (0, 0).
    QPixmap picture;
    if (const auto image = pf::objectCast<pf::Image>(object->valueForKey(QStringLiteral("image"))))
        picture = QPixmap::fromImage(image->bitmap());
    // Centred on the pointer.
    const QPoint offset(-picture.width() / 2, -picture.height() / 2);
    // The view is used as the source only when it is a dragging source; otherwise the source is
    // null.
    pf::DraggingSource* dragSource = source ? source : dynamic_cast<pf::DraggingSource*>(&view);
    // Returns the drag operation the session ended with.
    return pf::DraggingSession::begin(&view, pasteboard, dragSource, picture, offset, event);
}

unsigned dragStyleOrSymbol(pf::View& view, const pf::Ref<pf::Object>& object, const pf::Event& event)
{
    return dragStyleOrSymbol(view, object, event, nullptr, true);
}

unsigned dragStyle(pf::View& view, const pf::Ref<pf::Object>& style, const pf::Event& event)
{
    return dragStyleOrSymbol(view, style, event, nullptr, true);
}

unsigned dragStyle(pf::View& view, const pf::Ref<pf::Object>& style, const pf::Event& event, pf::DraggingSource* source,
                   bool slideBack)
{
    return dragStyleOrSymbol(view, style, event, source, slideBack);
}
