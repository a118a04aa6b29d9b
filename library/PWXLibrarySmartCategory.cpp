/*
 * Filters a container's items through a predicate into a cached member list, keeps that cache
 * current as items change, and posts notifications when members join or leave. allElements fills
 * the cache lazily from filteredContent; elements and hasMember read through it. Removals and item
 * updates all go to refilter, which first tries refilterItem (one item only) and otherwise filters
 * the whole container again. The file-wide g_filtering flag stops a filtering from re-entering any
 * smart category. readInfo and elementInfo store the predicate, the limit and the editable flag,
 * but never the items.
 */
#include "library/PWXLibrarySmartCategory.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "platform/graphics/Image.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibrary", text);
}

} // namespace

PF_DEFINE_CLASS(PWXLibrarySmartCategory, PWXLibraryCategory)
{
}

PWXLibrarySmartCategory::PWXLibrarySmartCategory() : PWXLibrarySmartCategory(QString())
{
}

PWXLibrarySmartCategory::PWXLibrarySmartCategory(const QString& name)
    : PWXLibraryCategory(name),
      m_predicate(PWXLibraryPredicate::comparison(QStringLiteral("name"), PWXLibraryPredicate::Operator::Contains,
                                                  QStringLiteral("Cartavel")))
{
}

pf::Ref<PWXLibrarySmartCategory> PWXLibrarySmartCategory::allStylesSmartCategory()
{
    auto category = std::make_shared<PWXLibrarySmartCategory>(tr("All Styles"));
    category->m_predicate =
        PWXLibraryPredicate::comparison(QStringLiteral("classCode"), PWXLibraryPredicate::Operator::Equal, 1);
    // With the flag cleared, setPredicate ignores every later predicate for this category.
    category->m_editablePredicate = false;
    return category;
}

pf::Ref<PWXLibrarySmartCategory> PWXLibrarySmartCategory::allSymbolsSmartCategory()
{
    auto category = std::make_shared<PWXLibrarySmartCategory>(tr("All Clip Art"));
    category->m_predicate =
        PWXLibraryPredicate::comparison(QStringLiteral("classCode"), PWXLibraryPredicate::Operator::Equal, 2);
    category->m_editablePredicate = false;
    return category;
}

void PWXLibrarySmartCategory::setPredicate(const pf::Ref<PWXLibraryPredicate>& predicate)
{
    // A null predicate, a category that is not editable, or a predicate equal to the present one
    // changes nothing and posts nothing.
    if (!m_editablePredicate || !predicate || (m_predicate && m_predicate->isEqualToPredicate(*predicate)))
        return;
    m_predicate = predicate;
    emptyCache();
    tellLibraryCategoryDidChange();
}

void PWXLibrarySmartCategory::setCountLimit(unsigned limit)
{
    if (limit == m_countLimit)
        return;
    m_countLimit = limit;
    emptyCache();
    tellLibraryCategoryDidChange();
}

// Clearing m_cacheKnown sends refilterItem down the full path until the content has been worked
// out again.
void PWXLibrarySmartCategory::emptyCache()
{
    m_cache.clear();
    m_cacheSet.clear();
    m_cacheKnown = false;
    invalidateElementsCache();
}

namespace {

// One for every smart category: while one filters, a nested filtering answers nothing.
bool g_filtering = false;

} // namespace

std::optional<QList<pf::Ref<PWXLibraryItem>>> PWXLibrarySmartCategory::filteredContent() const
{
    if (!m_predicate || g_filtering)
        return std::nullopt;
    // A category placed in a container filters that container; only one without a container falls
    // back to the whole library.
    const PWXLibraryElementContainer* source = container();
    if (!source)
        source = library();
    QList<pf::Ref<PWXLibraryItem>> out;
    // With no source the answer is an empty list rather than nullopt, so the cache treats the
    // category as known to be empty.
    if (!source)
        return out;
    // The flag is set only while the source lists its elements. Any smart category reached during
    // that listing answers nullopt instead of recursing, and the catch clears the flag again if
    // the listing throws.
    g_filtering = true;
    QList<pf::Ref<PWXLibraryItem>> candidates;
    try {
        candidates = source->allElements();
    } catch (...) {
        g_filtering = false;
        throw;
    }
    g_filtering = false;
    for (const pf::Ref<PWXLibraryItem>& item : candidates)
        if (m_predicate->evaluateWithItem(*item))
            out.append(item);
    // Any members beyond the limit go; which ones is not defined.
    while (m_countLimit != 0 && out.size() > qsizetype(m_countLimit))
        out.removeLast();
    return out;
}

QList<pf::Ref<PWXLibraryItem>> PWXLibrarySmartCategory::allElements() const
{
    // An empty cache is filled again on every request: nothing found may only mean that the
    // library had not loaded its items yet.
    if (m_cache.isEmpty()) {
        // The content counts as known only when a predicate exists and no other filtering is
        // running; otherwise the empty result is only a placeholder.
        const bool known = m_predicate && !g_filtering;
        m_cache = filteredContent().value_or(QList<pf::Ref<PWXLibraryItem>>());
        m_cacheSet.clear();
        for (const pf::Ref<PWXLibraryItem>& item : m_cache)
            m_cacheSet.insert(item.get());
        m_cacheKnown = known;
    }
    return m_cache;
}

QList<pf::Ref<PWXLibraryElement>> PWXLibrarySmartCategory::elements() const
{
    const QList<pf::Ref<PWXLibraryItem>> items = allElements();
    return QList<pf::Ref<PWXLibraryElement>>(items.begin(), items.end());
}

bool PWXLibrarySmartCategory::hasMember(const PWXLibraryElement* element) const
{
    // Fills the cache first if needed, so the pointer set matches the content.
    allElements();
    return m_cacheSet.contains(element);
}

void PWXLibrarySmartCategory::removeItem(const pf::Ref<PWXLibraryItem>& item)
{
    refilter(item);
}

void PWXLibrarySmartCategory::removeItems(const QList<pf::Ref<PWXLibraryItem>>&)
{
    // The given items are not looked at: the whole content is worked out again.
    refilter(nullptr);
}

void PWXLibrarySmartCategory::itemUpdateCouldAffectCategories(const PWXLibraryItem* item)
{
    // The update passes a const pointer; a shared reference to the same item is made so it can go
    // through refilter.
    refilter(item ? std::const_pointer_cast<PWXLibraryItem>(item->ref<PWXLibraryItem>()) : nullptr);
}

void PWXLibrarySmartCategory::refilter(const pf::Ref<PWXLibraryItem>& item)
{
    if (!item) {
        // Many items at once (a document's styles joining its library): the content is worked
        // out again when next asked for, not filtered here item by item for every change.
        emptyCache();
        post(kPWXLibraryCategoryContentDidChange);
        return;
    }
    if (refilterItem(item))
        return;
    const bool known = m_predicate && !g_filtering;
    const QList<pf::Ref<PWXLibraryItem>> now = filteredContent().value_or(QList<pf::Ref<PWXLibraryItem>>());
    QSet<const PWXLibraryElement*> nowSet;
    for (const pf::Ref<PWXLibraryItem>& found : now)
        nowSet.insert(found.get());
    // Sizes are compared as well as sets because the set drops duplicates. Unchanged membership
    // posts nothing.
    if (nowSet == m_cacheSet && now.size() == m_cache.size()) {
        m_cacheKnown = known;
        return;
    }
    const qsizetype before = m_cache.size();
    m_cache = now;
    m_cacheSet = nowSet;
    m_cacheKnown = known;
    // The item is named in the notification only when the count went down or up. For example,
    // going from 4 members to 3 posts DidRemoveItem. An equal count with different members posts a
    // general content change.
    if (item && now.size() < before)
        post(kPWXLibraryCategoryDidRemoveItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    else if (item && now.size() > before)
        post(kPWXLibraryCategoryDidAddItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    else
        post(kPWXLibraryCategoryContentDidChange);
    invalidateElementsCache();
}

bool PWXLibrarySmartCategory::refilterItem(const pf::Ref<PWXLibraryItem>& item)
{
    // One item changed in a library's own smart category whose content is known: only that
    // item can have joined or left, so only it is filtered. A limit on the count, a nested
    // category or content not yet worked out go through the whole filtering.
    PWXLibrary* owner = library();
    if (!m_cacheKnown || m_countLimit != 0 || !m_predicate || g_filtering || !owner || container() != owner)
        return false;
    // The item counts only if the library still holds this very object under its key, so a removed
    // or replaced item leaves even when the predicate accepts it.
    const bool held = owner->itemWithUniqueID(item->uniqueKey()).get() == item.get();
    const bool member = held && m_predicate->evaluateWithItem(*item);
    // Membership unchanged: the single-item path is done, and nothing is posted.
    if (member == m_cacheSet.contains(item.get()))
        return true;
    if (member) {
        m_cache.append(item);
        m_cacheSet.insert(item.get());
        post(kPWXLibraryCategoryDidAddItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    } else {
        m_cache.removeAll(item);
        m_cacheSet.remove(item.get());
        post(kPWXLibraryCategoryDidRemoveItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    }
    invalidateElementsCache();
    return true;
}

void PWXLibrarySmartCategory::wasAddedToContainer(PWXLibraryElementContainer*)
{
    // A new container is a new source, so the old members are dropped.
    emptyCache();
    post(kPWXLibraryCategoryContentDidChange);
}

pf::Ref<pf::Image> PWXLibrarySmartCategory::icon() const
{
    pf::Ref<pf::Image> image = pf::Image::imageNamed(QStringLiteral("VN_Smart_Category"));
    if (!image)
        return nullptr;
    // The resize is made on a copy, which leaves the image returned by imageNamed as it was.
    image = image->copyImage();
    image->setSize(QSizeF(16, 16));
    return image;
}

void PWXLibrarySmartCategory::readInfo(const QVariantMap& info, PWXLibrary* library)
{
    // The base reader does not see the items key: the predicate decides the content.
    QVariantMap withoutItems = info;
    withoutItems.remove(kItemsKey);
    PWXLibraryCategory::readInfo(withoutItems, library);
    // Missing or unreadable predicate data keeps the present predicate.
    if (pf::Ref<PWXLibraryPredicate> predicate =
            PWXLibraryPredicate::predicateWithArchivedData(info.value(kPredicateKey).toByteArray()))
        m_predicate = predicate;
    // The limit is clamped into the range of unsigned. A missing key reads as 0 (no limit), and a
    // stored -5 also becomes 0.
    m_countLimit = unsigned(qBound<qlonglong>(0, info.value(kLimitKey).toLongLong(), UINT_MAX));
    // Without the key, the editable flag stays as it was.
    if (info.contains(kPredicateEditableKey))
        m_editablePredicate = info.value(kPredicateEditableKey).toBool();
    emptyCache();
}

QVariantMap PWXLibrarySmartCategory::elementInfo() const
{
    // The content is the predicate's: no items are listed.
    QVariantMap info = PWXLibraryElement::elementInfo();
    info.insert(kReadOnlyKey, PWXLibraryCategory::isReadOnlyFlag());
    info.insert(kDeletableKey, isDeletable());
    info.insert(kNoRenameKey, !renameable());
    if (m_predicate)
        info.insert(kPredicateKey, m_predicate->archivedData());
    info.insert(kLimitKey, qulonglong(m_countLimit));
    info.insert(kPredicateEditableKey, m_editablePredicate);
    return info;
}
