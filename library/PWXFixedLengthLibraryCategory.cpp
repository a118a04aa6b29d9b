/*
 * Keeps an ordered list of items beside the base category's membership, oldest first, so that
 * going past the limit drops items from the front. addElement and renewItem put items at the
 * newest end, trimToLength drops from the oldest end through removeElement so the list and the
 * base category lose the item together, and orderedItems reverses the list for newest-first
 * display.
 */
#include "library/PWXFixedLengthLibraryCategory.h"

#include "library/PWXLibraryItem.h"

#include <algorithm>

PF_DEFINE_CLASS(PWXFixedLengthLibraryCategory, PWXLibraryCategory)
{
}

void PWXFixedLengthLibraryCategory::setMaximumLength(unsigned length)
{
    m_length = length;
    trimToLength();
}

QList<pf::Ref<PWXLibraryItem>> PWXFixedLengthLibraryCategory::orderedItems() const
{
    QList<pf::Ref<PWXLibraryItem>> out = m_orderedItems;
    std::reverse(out.begin(), out.end());
    return out;
}

QList<pf::Ref<PWXLibraryElement>> PWXFixedLengthLibraryCategory::elements() const
{
    return QList<pf::Ref<PWXLibraryElement>>(m_orderedItems.begin(), m_orderedItems.end());
}

void PWXFixedLengthLibraryCategory::renewItem(const pf::Ref<PWXLibraryItem>& item)
{
    if (!item)
        return;
    const qsizetype index = m_orderedItems.indexOf(item);
    if (index < 0) {
        addItem(item);
        return;
    }
    // Moving to the last index makes the item newest: with [A, B, C], renewing A gives [B, C, A].
    m_orderedItems.move(index, m_orderedItems.size() - 1);
    invalidateElementsCache();
    post(kPWXLibraryCategoryContentDidChange);
}

void PWXFixedLengthLibraryCategory::trimToLength()
{
    // A length of 0 means no limit, so nothing is trimmed.
    if (m_length == 0)
        return;
    // Removing through removeElement keeps the list and the base category in step: with a length
    // of 2 and [A, B, C], A goes and [B, C] stays.
    while (m_orderedItems.size() > qsizetype(m_length))
        removeElement(m_orderedItems.first());
}

void PWXFixedLengthLibraryCategory::addElement(const pf::Ref<PWXLibraryElement>& element)
{
    auto item = std::dynamic_pointer_cast<PWXLibraryItem>(element);
    if (!item)
        return; // a list of items: it holds no categories
    if (!hasMember(item.get()))
        m_orderedItems.append(item);
    PWXLibraryCategory::addElement(element);
    trimToLength();
}

void PWXFixedLengthLibraryCategory::removeElement(const pf::Ref<PWXLibraryElement>& element)
{
    if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(element))
        m_orderedItems.removeAll(item);
    PWXLibraryCategory::removeElement(element);
}
