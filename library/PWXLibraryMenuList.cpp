/*
 * Keeps weak references to the menus one filler serves, pruning gone ones whenever a menu is added
 * or removed.
 */
#include "library/PWXLibraryMenuList.h"

PWXLibraryMenuList::~PWXLibraryMenuList()
{
    // Only menus whose delegate is still this list's filler are detached; a menu handed to another
    // delegate keeps it.
    for (const pf::Weak<pf::Menu>& weak : m_menus)
        if (pf::Ref<pf::Menu> menu = weak.lock(); menu && menu->delegate() == m_filler)
            menu->setDelegate(nullptr);
}

void PWXLibraryMenuList::add(const pf::Ref<pf::Menu>& menu)
{
    m_menus.removeIf([](const pf::Weak<pf::Menu>& weak) { return weak.expired(); });
    // Null menus and menus already listed are ignored, so each live menu appears once.
    if (menu && !menus().contains(menu))
        m_menus.append(menu);
}

void PWXLibraryMenuList::remove(const pf::Ref<pf::Menu>& menu)
{
    m_menus.removeIf([&](const pf::Weak<pf::Menu>& weak) { return weak.expired() || weak.lock() == menu; });
}

QList<pf::Ref<pf::Menu>> PWXLibraryMenuList::menus() const
{
    QList<pf::Ref<pf::Menu>> out;
    for (const pf::Weak<pf::Menu>& weak : m_menus)
        if (pf::Ref<pf::Menu> menu = weak.lock())
            out.append(menu);
    return out;
}
