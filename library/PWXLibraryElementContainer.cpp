/*
 * Keeps a container's members in an ordered list plus a pointer-to-position hash, so membership
 * tests and additions take constant time while the list keeps insertion order. Adding or removing
 * a member updates its container link, runs its added or removed hook and keeps three sorted
 * caches (direct members, items at all depths, sub-containers) in step: additions drop them,
 * removals edit them. Dropping the all-items cache climbs through every container above, because
 * each of them counts this one's items. Sorting, recursion and the info dictionary all read the
 * virtual elements(), so a subclass answering other members changes them too.
 */
#include "library/PWXLibraryElementContainer.h"

#include "library/PWXLibraryItem.h"

#include <QSet>

#include <algorithm>

PF_DEFINE_CLASS(PWXLibraryElementContainer, PWXLibraryElement)
{
}

PWXLibraryElementContainer::~PWXLibraryElementContainer()
{
    // Only members this container last added are unlinked; a member since added elsewhere keeps
    // its newer container.
    for (const pf::Ref<PWXLibraryElement>& member : m_elements)
        if (member->container() == this)
            member->setContainer(nullptr);
}

void PWXLibraryElementContainer::addElement(const pf::Ref<PWXLibraryElement>& element)
{
    if (!element)
        return;
    // Adding a member twice keeps its single slot and position; the container link, cache drops
    // and added hook still run again.
    if (!m_index.contains(element.get())) {
        // The hash stores the position the element takes in m_elements, which removeElement needs
        // to cut it out.
        m_index.insert(element.get(), m_elements.size());
        m_elements.append(element);
    }
    element->setContainer(this);
    invalidateElementsCache();
    invalidateAllElementsCache();
    // Only a member that is itself a container can change the sub-container list, so that cache
    // survives adding items.
    if (std::dynamic_pointer_cast<PWXLibraryElementContainer>(element))
        invalidateSubContainersCache();
    element->wasAddedToContainer(this);
}

void PWXLibraryElementContainer::removeElement(const pf::Ref<PWXLibraryElement>& element)
{
    if (!element)
        return;
    // The local reference keeps the element alive until its removed hook has run, even when the
    // reference passed in is the list's own entry.
    const pf::Ref<PWXLibraryElement> keep = element;
    keep->setContainer(nullptr);
    if (auto found = m_index.constFind(keep.get()); found != m_index.constEnd()) {
        const qsizetype at = *found;
        m_elements.removeAt(at);
        m_index.erase(found);
        // Every member after the removed one moves down a slot, so its hash position is rewritten:
        // removing the first of 1000 members renumbers 999.
        for (qsizetype i = at; i < m_elements.size(); ++i)
            m_index[m_elements[i].get()] = i;
    }
    // The caches are edited rather than dropped: a long sorted list stays sorted without
    // the element.
    if (m_sortedElements)
        m_sortedElements->removeAll(keep);
    if (m_sortedAllElements)
        if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(keep))
            m_sortedAllElements->removeAll(item);
    // The items above this container included the removed element, so the all-elements caches of
    // the enclosing containers are dropped.
    if (PWXLibraryElementContainer* owner = container())
        owner->invalidateAllElementsCache();
    if (auto sub = std::dynamic_pointer_cast<PWXLibraryElementContainer>(keep); sub && m_sortedSubContainers)
        m_sortedSubContainers->removeAll(sub);
    keep->wasRemovedFromContainer(this);
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryElementContainer::allElements() const
{
    QList<pf::Ref<PWXLibraryItem>> all;
    QSet<const PWXLibraryItem*> seen;
    // Items are compared by pointer, so an item reached through two sub-categories appears once,
    // at its first place: a category with item A and a sub-category holding A and B gives A, B.
    auto add = [&](const pf::Ref<PWXLibraryItem>& item) {
        if (item && !seen.contains(item.get())) {
            seen.insert(item.get());
            all.append(item);
        }
    };
    const pf::Class& own = objClass();
    for (const pf::Ref<PWXLibraryElement>& member : elements()) {
        // Only containers of this one's own kind are looked into: a group's libraries or a
        // library's categories are members in their own right.
        if (member->isKindOf(own)) {
            for (const pf::Ref<PWXLibraryItem>& inner :
                 std::static_pointer_cast<PWXLibraryElementContainer>(member)->allElements())
                add(inner);
        } else if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(member)) {
            add(item);
        }
    }
    return all;
}

QList<pf::Ref<PWXLibraryElementContainer>> PWXLibraryElementContainer::subContainers() const
{
    QList<pf::Ref<PWXLibraryElementContainer>> subs;
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        if (auto sub = std::dynamic_pointer_cast<PWXLibraryElementContainer>(member))
            subs.append(sub);
    return subs;
}

template <class T>
void PWXLibraryElementContainer::sortList(QList<pf::Ref<T>>& list, const QList<pf::SortDescriptor>& descriptors)
{
    // With no descriptors, or fewer than two elements, the list keeps its current order.
    if (descriptors.isEmpty() || list.size() < 2)
        return;
    // The list passes through variant-wrapped objects because pf::sort works on a variant list;
    // each object is cast back to T afterwards.
    QVariantList objects;
    objects.reserve(list.size());
    for (const pf::Ref<T>& element : list)
        objects.append(pf::toVariant(std::static_pointer_cast<pf::Object>(element)));
    pf::sort(objects, descriptors);
    list.clear();
    for (const QVariant& object : objects)
        list.append(std::dynamic_pointer_cast<T>(pf::objectCast<pf::Object>(object)));
}

QList<pf::Ref<PWXLibraryElement>>
PWXLibraryElementContainer::sortedElementsUsingSortDescriptors(const QList<pf::SortDescriptor>& descriptors,
                                                               quint64 cookie)
{
    // The cookie, not the descriptors, decides a cache hit: new descriptors with the old cookie
    // answer the old order. Another cookie re-sorts the cached list in place rather than
    // rebuilding it.
    if (m_sortedElements && cookie == m_sortedElementsCookie)
        return *m_sortedElements;
    m_sortedElementsCookie = cookie;
    if (!m_sortedElements)
        m_sortedElements = elements();
    sortList(*m_sortedElements, descriptors);
    return *m_sortedElements;
}

QList<pf::Ref<PWXLibraryItem>>
PWXLibraryElementContainer::sortedAllElementsUsingSortDescriptors(const QList<pf::SortDescriptor>& descriptors,
                                                                  quint64 cookie)
{
    if (m_sortedAllElements && cookie == m_sortedAllElementsCookie)
        return *m_sortedAllElements;
    m_sortedAllElementsCookie = cookie;
    if (!m_sortedAllElements)
        m_sortedAllElements = allElements();
    sortList(*m_sortedAllElements, descriptors);
    return *m_sortedAllElements;
}

QList<pf::Ref<PWXLibraryElementContainer>>
PWXLibraryElementContainer::sortedSubContainersUsingSortDescriptors(const QList<pf::SortDescriptor>& descriptors,
                                                                    quint64 cookie)
{
    if (m_sortedSubContainers && cookie == m_sortedSubContainersCookie)
        return *m_sortedSubContainers;
    m_sortedSubContainersCookie = cookie;
    if (!m_sortedSubContainers)
        m_sortedSubContainers = subContainers();
    sortList(*m_sortedSubContainers, descriptors);
    return *m_sortedSubContainers;
}

void PWXLibraryElementContainer::invalidateAllElementsCache()
{
    m_sortedAllElements.reset();
    // The check against this stops a container that names itself as its container from recursing
    // without end.
    if (PWXLibraryElementContainer* owner = container(); owner && owner != this)
        owner->invalidateAllElementsCache();
}

pf::Ref<PWXLibraryElementContainer> PWXLibraryElementContainer::subContainerWithName(const QString& name) const
{
    for (const pf::Ref<PWXLibraryElementContainer>& sub : subContainers())
        if (sub->cleanName() == name)
            return sub;
    return nullptr;
}

QString PWXLibraryElementContainer::uniqueNameForSubContainer(const QString& name) const
{
    if (!subContainerWithName(name))
        return name;
    // Candidates are "name-1", "name-2" and so on; with "Shapes" and "Shapes-1" taken the answer
    // is "Shapes-2". Matching is against clean names, so a name containing a dot is answered
    // unchanged.
    for (qint64 n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2").arg(name).arg(n);
        if (!subContainerWithName(candidate))
            return candidate;
    }
}

bool PWXLibraryElementContainer::containsElement(const PWXLibraryElement* element) const
{
    // Searches depth-first: direct members first, then each sub-container in member order.
    if (hasMember(element))
        return true;
    for (const pf::Ref<PWXLibraryElementContainer>& sub : subContainers())
        if (sub->containsElement(element))
            return true;
    return false;
}

void PWXLibraryElementContainer::setLibrary(PWXLibrary* library)
{
    PWXLibraryElement::setLibrary(library);
    // Members that are containers pass the library on to their own members through this same
    // override, so the whole tree below gets it.
    for (const pf::Ref<PWXLibraryElement>& member : m_elements)
        member->setLibrary(library);
}

QVariantMap PWXLibraryElementContainer::elementInfo() const
{
    QVariantMap info = PWXLibraryElement::elementInfo();
    QVariantList items;
    // Each member contributes its own dictionary, so sub-containers nest their "items"
    // recursively.
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        items.append(member->elementInfo());
    info.insert(kItemsKey, items);
    return info;
}
