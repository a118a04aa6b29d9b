#pragma once

#include "platform/ui/Menu.h"

#include <QList>

// The menus one library object (a group, a collection, a category or the group menu handler)
// fills as they open, held weakly: a menu that goes is forgotten, and a menu that outlives its
// filler no longer asks it for its items.
class PWXLibraryMenuList {
public:
    explicit PWXLibraryMenuList(pf::MenuDelegate* filler) : m_filler(filler) { }
    ~PWXLibraryMenuList();
    PWXLibraryMenuList(const PWXLibraryMenuList&) = delete;
    PWXLibraryMenuList& operator=(const PWXLibraryMenuList&) = delete;

    void add(const pf::Ref<pf::Menu>& menu);
    void remove(const pf::Ref<pf::Menu>& menu);
    // Those still alive, in the order they came.
    QList<pf::Ref<pf::Menu>> menus() const;

private:
    pf::MenuDelegate* m_filler;
    QList<pf::Weak<pf::Menu>> m_menus;
};
