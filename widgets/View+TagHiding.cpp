/*
 * Hides or shows a view and all views below it by tag. The tree is walked depth first, and every
 * view whose tag matches gets the same hidden flag. The "doesn't equal" variants skip untagged
 * views (tag 0 or -1), so they change only views that carry some other tag.
 */
#include "widgets/View+TagHiding.h"

#include "platform/ui/View.h"

#include <functional>

namespace {

// Views here start with tag 0, where the platform's start with -1: either means no tag.
bool isTagged(int tag)
{
    return tag != -1 && tag != 0;
}

void apply(pf::View& view, const std::function<bool(int)>& matches, bool hidden)
{
    // The view itself is tested before its subviews; the recursion has no depth limit.
    if (matches(view.tag()))
        view.setHidden(hidden);
    for (pf::View* subview : view.subviews())
        apply(*subview, matches, hidden);
}

} // namespace

void setHiddenIfTagEquals(pf::View& view, int tag)
{
    apply(
        view, [tag](int t) { return t == tag; }, true);
}

void setShownIfTagEquals(pf::View& view, int tag)
{
    apply(
        view, [tag](int t) { return t == tag; }, false);
}

void setHiddenIfTagDoesntEqual(pf::View& view, int tag)
{
    // Example with tag 5: views tagged 3 are hidden, while views tagged 0, -1 or 5 are left as
    // they were.
    apply(
        view, [tag](int t) { return t != tag && isTagged(t); }, true);
}

void setShownIfTagDoesntEqual(pf::View& view, int tag)
{
    apply(
        view, [tag](int t) { return t != tag && isTagged(t); }, false);
}
