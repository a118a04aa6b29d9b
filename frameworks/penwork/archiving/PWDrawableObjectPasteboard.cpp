/*
 * Puts drawables on a pasteboard as one archive under the drawable pasteboard type, and reads them
 * back, through the drawing archiving.
 */
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Pasteboard.h"

#include <algorithm>

bool PWDrawableObjectPasteboard::writeObjects(const QList<pf::Ref<PWDrawableObject>>& objects,
                                              pf::Pasteboard& pasteboard)
{
    // Cleared before any check, so a failed write leaves no earlier contents behind.
    pasteboard.clearContents();
    // An empty list, or one of only null entries, writes nothing and answers false.
    if (std::none_of(objects.cbegin(), objects.cend(), [](const auto& object) { return bool(object); }))
        return false;
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithObjects(objects, pf::PropertyListFormat::Binary, &error);
    if (data.isEmpty()) {
        PF_WARN("drawables could not be written to the pasteboard: %s", qPrintable(error.description()));
        return false;
    }
    pasteboard.declareTypes({kPWDrawableObjectPasteboardType});
    return pasteboard.setData(data, kPWDrawableObjectPasteboardType);
}

QList<pf::Ref<PWDrawableObject>>
PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(const pf::Pasteboard& pasteboard)
{
    const QByteArray data = pasteboard.dataForType(kPWDrawableObjectPasteboardType);
    if (data.isEmpty())
        return {};
    QList<pf::Ref<PWDrawableObject>> objects;
    // objectsWithData keeps only objects of PWDrawableObject's class, so the static cast only
    // meets drawables; a read error gives an empty list.
    for (const auto& object : PWDrawingArchiving::objectsWithData(data, PWDrawableObject::staticClass()))
        objects.append(std::static_pointer_cast<PWDrawableObject>(object));
    return objects;
}
