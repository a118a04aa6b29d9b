/*
 * Keeps a set of menus filled from the group registry's flattened list of groups and libraries.
 * renewMenu attaches a PWXLibraryMenuHelper holding target, action and options to a menu, makes
 * this handler its delegate and records it. updateItem later reads that helper back to set up each
 * library item and build its category submenu. Menu index 0 is never touched, so every list index
 * is shifted by one. setBoldTitlingForMenuTrail marks the items whose dot-separated identifier is
 * a prefix of the chosen one.
 */
#include "library/PWXLibraryGroupMenuHandler.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryMenuHelper.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/Image.h"

#include <QFont>

PF_DEFINE_CLASS(PWXLibraryGroupMenuHandler, pf::Object)
{
}

pf::Ref<PWXLibraryGroupMenuHandler> PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()
{
    // Built on the first call only. The library registry is initialised before the handler exists,
    // so the first menu that asks for the flattened list finds it ready.
    static pf::Ref<PWXLibraryGroupMenuHandler> shared;
    if (!shared) {
        PWXLibrary::initializeRegistry();
        shared = std::make_shared<PWXLibraryGroupMenuHandler>();
    }
    return shared;
}

pf::MenuItemTitleAttributes PWXLibraryGroupMenuHandler::standardItemAttributes()
{
    pf::MenuItemTitleAttributes attributes;
    QFont font;
    font.setPointSizeF(11);
    attributes.font = font;
    return attributes;
}

pf::MenuItemTitleAttributes PWXLibraryGroupMenuHandler::boldItemAttributes()
{
    pf::MenuItemTitleAttributes attributes;
    QFont font;
    font.setPointSizeF(11);
    font.setBold(true);
    attributes.font = font;
    attributes.underline = true;
    return attributes;
}

void PWXLibraryGroupMenuHandler::renewMenu(const pf::Ref<pf::Menu>& menu, qint32 options, pf::Reflective* target,
                                           const QString& action)
{
    if (!menu)
        return;
    // Each renew replaces the menu's helper, so the options, target and action from the latest
    // call are the ones its items get.
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(target, action, options), menu.get());
    menu->setDelegate(this);
    addMenu(menu);
}

void PWXLibraryGroupMenuHandler::addMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.add(menu);
}

void PWXLibraryGroupMenuHandler::removeMenu(const pf::Ref<pf::Menu>& menu)
{
    // The delegate is cleared only when it is still this handler, so a menu that has since been
    // given another delegate keeps it.
    if (menu && menu->delegate() == this)
        menu->setDelegate(nullptr);
    m_menus.remove(menu);
}

QList<pf::Ref<pf::Menu>> PWXLibraryGroupMenuHandler::menus() const
{
    return m_menus.menus();
}

void PWXLibraryGroupMenuHandler::setBoldTitlingForMenuTrail(pf::MenuItem* item, const QString& identifier) const
{
    PF_ASSERT(item, "nil menu item");
    PF_ASSERT(!identifier.isNull(), "nil identifier");
    if (!item || identifier.isNull())
        return;
    // Items without an identifier string, such as group headers, keep whatever title attributes
    // they already have.
    const QString own = item->representedObject().toString();
    if (own.isEmpty())
        return;
    const QStringList ownParts = own.split(QLatin1Char('.'));
    const QStringList wanted = identifier.split(QLatin1Char('.'));
    // depth is the item's index in the path. Example: own "a.b" with wanted "a.b.c" gives depth 1,
    // which is less than 3, and ["a","b"] matches the first two parts, so the item is bold. Own
    // "a.x" does not match. Own "a.b.c.d" with wanted "a.b" has depth 3, which is not less than 2,
    // so it is not bold.
    const qsizetype depth = ownParts.size() - 1;
    // On the trail: every component of the item's identifier matches the chosen one's.
    const bool onTrail = depth < wanted.size() && ownParts == wanted.mid(0, ownParts.size());
    // Items off the trail get default attributes, which removes any bold set by an earlier call.
    item->setAttributedTitle(item->title(), onTrail ? boldItemAttributes() : pf::MenuItemTitleAttributes());
}

int PWXLibraryGroupMenuHandler::numberOfItemsInMenu(pf::Menu&)
{
    // One more than the list: for a flattened list of 8 entries the menu has 9 items, the first
    // left as the menu's owner made it.
    return int(PWXLibraryGroup::flattenedListOfGroupsAndLibraries().size()) + 1;
}

bool PWXLibraryGroupMenuHandler::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    // Item 0 is left alone. A cancel request returns false so the menu stops asking.
    if (index == 0 || shouldCancel)
        return !shouldCancel;
    // Converts the menu index to the list index: menu item 3 shows list entry 2.
    pf::Ref<PWXLibraryElement> entry = PWXLibraryGroup::libraryOrGroupWithUnifiedIndex(index - 1);
    if (auto group = std::dynamic_pointer_cast<PWXLibraryGroup>(entry)) {
        group->prepareGroupHeaderMenuItem(&item);
    } else if (auto library = std::dynamic_pointer_cast<PWXLibrary>(entry)) {
        item.setAttributedTitle(library->name(), {});
        if (pf::Ref<pf::Image> image = library->icon())
            item.setImage(image->icon());
        item.setToolTip(QString());
        item.setRepresentedObject(library->identifier());
        item.setIndentationLevel(1);
        item.setEnabled(true);
        // The replaced submenu's helper registration is dropped before the submenu itself is
        // discarded.
        if (pf::Menu* old = item.submenu())
            PWXLibraryMenuHelper::setMenuHelper(nullptr, old);
        item.setSubmenu(nullptr);
        // Comes from renewMenu. Without one, items get options 0, no target and an empty action.
        pf::Ref<PWXLibraryMenuHelper> helper = PWXLibraryMenuHelper::menuHelperForMenu(&menu);
        if (helper)
            helper->applyToItem(item);
        // The category submenu is built with the same target, action and options as the menu that
        // holds it.
        item.setSubmenu(library->categoriesMenuWithOptions(helper ? helper->options() : 0,
                                                           helper ? helper->target() : nullptr,
                                                           helper ? helper->action() : QString()));
    }
    return !shouldCancel;
}
