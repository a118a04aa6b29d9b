/*
 * Moves library items to and from a pasteboard, and clones them. encodeWithCoder and initWithCoder
 * turn one item into a keyed archive and back. writeLibraryItems archives each item into a list,
 * stores it with the last item's library and the item count, and also writes the last item's own
 * clip-art or style form. libraryItemsFromPasteboard unarchives each entry and substitutes the
 * owning library's existing item when its unique key matches. copyItem clones the represented
 * object under a new name into a fresh item.
 */
#include "library/PWXLibraryItem.h"

#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/ui/Pasteboard.h"

// Items on the pasteboard: each item as a keyed archive, gathered in one archive with the
// library they came from.

void PWXLibraryItem::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The library is written only when the item has one; decoding an archive without it leaves the
    // item unowned.
    if (pf::Ref<PWXLibrary> owner = libraryRef())
        coder.encodeObject(owner, kArchiveLibraryKey);
    coder.encodeString(PWXLibraryElement::name(), kArchiveNameKey);
    coder.encodeString(m_key, kArchiveUniqueIDKey);
    // Written as 64 bits and narrowed back to int when decoded.
    coder.encodeInt64(m_classCode, kArchiveClassCodeKey);
    // An item made for an object reads its information from it when first asked.
    if (m_infoValid || m_object)
        coder.encodePropertyListValue(info(), kArchiveInfoKey);
    // The object travels only when it is loaded. An item that lives only in its package is
    // archived without it and later reads it through its library's path.
    if (m_object)
        coder.encodeObject(m_object, kArchiveObjectKey);
}

void PWXLibraryItem::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // Decoding builds the item in memory only: its package, when it has one, stays as it is.
    m_decoding = true;
    // The name is set directly, with no cleaning or renaming on disk, since m_decoding is set and
    // nothing should touch a package.
    setNameInternal(coder.decodeString(kArchiveNameKey));
    if (pf::Ref<PWXLibrary> owner = coder.decodeObjectOfClass<PWXLibrary>(kArchiveLibraryKey))
        setLibrary(owner.get());
    m_key = coder.decodeString(kArchiveUniqueIDKey);
    m_classCode = int(coder.decodeInt64(kArchiveClassCodeKey));
    // An object that does not conform is dropped rather than passed on, because
    // setRepresentedObject throws for such objects.
    if (pf::Ref<pf::Object> object = coder.decodeObjectForKey(kArchiveObjectKey);
        object && PWXLibraryObjectProtocol::conforms(object)) {
        setRepresentedObject(object);
    }
    // Info is taken only when it decodes as a map. Otherwise m_infoValid stays as it was, and
    // info() later derives the data from the object or the package.
    const QVariant info = coder.decodePropertyListValue(kArchiveInfoKey);
    if (info.typeId() == QMetaType::QVariantMap) {
        m_info = info.toMap();
        m_infoValid = true;
    }
    // Cleared only after every setter has run, so any later setRepresentedObject call writes the
    // package again.
    m_decoding = false;
}

QByteArray PWXLibraryItem::pasteboardData() const
{
    // The archiver takes a non-const reference, hence the const cast of this item's shared
    // pointer.
    return pf::KeyedArchiver::archivedData(std::const_pointer_cast<PWXLibraryItem>(ref<PWXLibraryItem>()));
}

pf::Ref<PWXLibraryItem> PWXLibraryItem::itemWithPasteboardData(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    pf::Ref<PWXLibraryItem> item = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXLibraryItem>(data);
    // An item without a unique key is refused, since it could not be matched to any library's
    // item.
    if (!item || item->uniqueKey().isEmpty())
        return nullptr;
    return item;
}

bool PWXLibraryItem::writeLibraryItems(const QList<pf::Ref<PWXLibraryItem>>& items, pf::Pasteboard* pasteboard,
                                       double /*symbolPrescale*/)
{
    PF_ASSERT(pasteboard, "nil pasteboard");
    // With no pasteboard or no items, false is returned and the pasteboard is left untouched.
    if (!pasteboard || items.isEmpty())
        return false;
    const pf::Ref<PWXLibraryItem>& last = items.last();
    QVariantList archived;
    // A null item or an item that fails to archive aborts the whole write before the pasteboard is
    // cleared.
    for (const pf::Ref<PWXLibraryItem>& item : items) {
        const QByteArray data = item ? item->pasteboardData() : QByteArray();
        if (data.isEmpty())
            return false;
        archived.append(data);
    }
    pf::KeyedArchiver archiver;
    // Only the last item's library is recorded, even when the items come from several libraries.
    if (pf::Ref<PWXLibrary> source = last->libraryRef())
        archiver.encodeObject(source, kPasteboardSourceLibKey);
    archiver.encodeInt64(items.size(), kPasteboardCountKey);
    archiver.encodePropertyListValue(archived, kPasteboardItemsKey);
    pf::Error error;
    const QByteArray data = archiver.encodedData(&error);
    // An archiving failure is logged and returns false; nothing has been cleared yet.
    if (data.isEmpty()) {
        RVLog(kFileEvent, QStringLiteral("library items could not be archived: %1").arg(error.localizedDescription()));
        return false;
    }
    // The last item also goes as itself: a style for the object it is dropped on, clip art as
    // its master (for an instance it is dropped on) and as the drawn objects a drawing places.
    // Those forms are written first, as writing them starts the pasteboard afresh.
    pasteboard->clearContents();
    // symbolMaster() is non-null only for clip-art items and style() only for style items, so at
    // most one branch writes.
    if (auto master = std::dynamic_pointer_cast<PWXSymbolMaster>(last->symbolMaster())) {
        if (pf::Ref<PWDrawableObject> drawn = master->object())
            PWDrawableObjectPasteboard::writeObjects({drawn}, *pasteboard);
        master->copyToPasteboard(pasteboard);
    } else if (auto style = std::dynamic_pointer_cast<PWStyle>(last->style())) {
        PWStylePasteboard::copyToPasteboard(style, *pasteboard);
    }
    // The library type is added after the clip-art or style forms, so it joins their content
    // rather than replacing it. The result is whether its data was set.
    pasteboard->addTypes({kPWXLibraryItemPasteboardType});
    return pasteboard->setData(data, kPWXLibraryItemPasteboardType);
}

std::optional<QList<pf::Ref<PWXLibraryItem>>>
PWXLibraryItem::libraryItemsFromPasteboard(const pf::Pasteboard* pasteboard)
{
    if (!pasteboard)
        return std::nullopt;
    const QByteArray data = pasteboard->dataForType(kPWXLibraryItemPasteboardType);
    if (data.isEmpty())
        return std::nullopt;
    pf::KeyedUnarchiver unarchiver(data);
    // A missing or empty list gives nullopt. A list whose entries all fail gives an empty list
    // instead.
    const QVariantList archived = unarchiver.decodePropertyListValue(kPasteboardItemsKey).toList();
    if (archived.isEmpty())
        return std::nullopt;
    QList<pf::Ref<PWXLibraryItem>> items;
    for (const QVariant& entry : archived) {
        pf::Ref<PWXLibraryItem> item = itemWithPasteboardData(entry.toByteArray());
        // Unreadable entries are skipped and the rest are still returned.
        if (!item)
            continue;
        // An item of a library that holds it comes back as the library's own.
        if (pf::Ref<PWXLibrary> owner = item->libraryRef())
            if (pf::Ref<PWXLibraryItem> held = owner->itemWithUniqueID(item->uniqueKey()))
                item = held;
        // When no held item matches, the decoded copy is returned as it is.
        items.append(item);
    }
    return items;
}

pf::Ref<PWXLibrary> PWXLibraryItem::sourceLibraryOnPasteboard(const pf::Pasteboard* pasteboard)
{
    if (!pasteboard)
        return nullptr;
    const QByteArray data = pasteboard->dataForType(kPWXLibraryItemPasteboardType);
    if (data.isEmpty())
        return nullptr;
    pf::KeyedUnarchiver unarchiver(data);
    // Null when the writer had no source library to record.
    return unarchiver.decodeObjectOfClass<PWXLibrary>(kPasteboardSourceLibKey);
}

pf::Ref<PWXLibraryItem> PWXLibraryItem::copyItem()
{
    pf::Ref<pf::Object> object = representedObject();
    // No object (for example, an unreadable package) means nothing can be cloned, so the result is
    // null.
    if (!object)
        return nullptr;
    pf::Ref<pf::Object> clone = PWXLibraryObjectProtocol::clone(object);
    if (!clone)
        return nullptr;
    PWXLibrary* owner = library();
    // An item "Arrow" in library "Shapes" gives a clone named "Arrow (cloned from Shapes)". The
    // new item has no library of its own.
    PWXLibraryObjectProtocol::setName(clone,
                                      owner ? QStringLiteral("%1 (cloned from %2)").arg(name(), owner->name())
                                            : QStringLiteral("%1 (cloned)").arg(name()));
    return itemWithLibraryObject(clone);
}
