/*
 * Keeps a table from menus to helpers so a menu of library categories can carry a target, an
 * action and options that its items and their submenus take on. A helper is set and looked up by
 * menu. The table holds the helper strongly and the menu weakly, and every access first purges
 * entries whose menus are gone. updateContainerMenuItem fills one item from the indexed, sorted
 * subcategory. It drops the helper of any submenu it replaces, applies the parent menu's helper,
 * and passes that helper's settings on to any new submenu.
 */
#include "library/PWXLibraryMenuHelper.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QFont>
#include <QHash>

namespace {

// The menu is held weakly so the table never keeps a menu alive; the helper is held strongly and
// lives until its menu's entry is reset or purged.
struct Entry {
    pf::Weak<pf::Menu> menu;
    pf::Ref<PWXLibraryMenuHelper> helper;
};

QHash<const pf::Menu*, Entry>& helpers()
{
    static QHash<const pf::Menu*, Entry> table;
    return table;
}

// Entries of menus that have gone are dropped, so their helpers go with them.
void purge()
{
    helpers().removeIf([](const QHash<const pf::Menu*, Entry>::iterator& it) { return it->menu.expired(); });
}

} // namespace

PF_DEFINE_CLASS(PWXLibraryMenuHelper, pf::Object)
{
}

PWXLibraryMenuHelper::PWXLibraryMenuHelper(pf::Reflective* target, const QString& action, qint32 options)
    : m_target(target), m_action(action), m_options(options)
{
}

pf::Ref<PWXLibraryMenuHelper> PWXLibraryMenuHelper::menuHelperForMenu(const pf::Menu* menu)
{
    if (!menu)
        return nullptr;
    purge();
    auto found = helpers().constFind(menu);
    // The stored weak reference must still resolve to this very menu, so a pointer whose menu has
    // gone finds nothing.
    if (found == helpers().constEnd() || found->menu.lock().get() != menu)
        return nullptr;
    return found->helper;
}

void PWXLibraryMenuHelper::setMenuHelper(const pf::Ref<PWXLibraryMenuHelper>& helper, const pf::Menu* menu)
{
    if (!menu)
        return;
    purge();
    // A null helper unregisters the menu; inserting a helper replaces any earlier one for the same
    // menu.
    if (!helper) {
        helpers().remove(menu);
        return;
    }
    // ref needs a non-const menu, but the entry keeps only a weak reference to it.
    auto* mutableMenu = const_cast<pf::Menu*>(menu);
    helpers().insert(menu, Entry{mutableMenu->ref<pf::Menu>(), helper});
}

int PWXLibraryMenuHelper::liveHelperCount()
{
    purge();
    return int(helpers().size());
}

void PWXLibraryMenuHelper::applyToItem(pf::MenuItem& item) const
{
    item.setTarget(m_target.get());
    item.setAction(m_action);
}

bool PWXLibraryMenuHelper::updateContainerMenuItem(PWXLibraryElementContainer& container, pf::Menu& menu,
                                                   pf::MenuItem& item, int index, bool obliqueReadOnly)
{
    const QList<pf::Ref<PWXLibraryElementContainer>> subs =
        container.sortedSubContainersUsingSortDescriptors(PWXLibrary::menuSortDescriptors(), 0);
    // Out-of-range indexes and subcontainers that are not categories leave the item untouched but
    // still report success.
    if (index < 0 || index >= subs.size())
        return true;
    auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(subs[index]);
    if (!category)
        return true;
    item.setRepresentedObject(category->identifier());
    if (pf::Ref<pf::Image> icon = category->icon())
        item.setImage(icon->icon());
    item.setEnabled(true);
    item.setToolTip(category->toolTipString());
    // Read-only categories get a smaller italic title at 0.85 of the default point size, so 12
    // points become 10.2.
    if (obliqueReadOnly && category->isReadOnly()) {
        pf::MenuItemTitleAttributes oblique;
        QFont font(QStringLiteral("Helvetica"));
        font.setItalic(true);
        font.setPointSizeF(QFont().pointSizeF() * 0.85);
        oblique.font = font;
        item.setAttributedTitle(category->name(), oblique);
    } else {
        item.setAttributedTitle(category->name(), {}); // plain: any attributes cleared
    }
    // The old submenu's helper is dropped before the submenu is replaced, so the table holds
    // nothing for a menu no longer shown.
    if (pf::Menu* old = item.submenu())
        setMenuHelper(nullptr, old);
    item.setSubmenu(nullptr);
    pf::Ref<PWXLibraryMenuHelper> helper = menuHelperForMenu(&menu);
    if (helper)
        helper->applyToItem(item);
    // Only a category with subcategories gets a submenu. It is built with the parent helper's
    // settings, or with 0, no target and no action when there is no helper. The tooltip is cleared
    // because the submenu stands for the category.
    if (category->countOfSubContainers() > 0) {
        item.setSubmenu(category->subcategoriesMenuWithOptions(helper ? helper->options() : 0,
                                                               helper ? helper->target() : nullptr,
                                                               helper ? helper->action() : QString()));
        item.setToolTip(QString());
    }
    return true;
}
