/*
 * Adds the document menus to the main menu bar. It puts an Undo History item into Edit and builds
 * Object, Arrange and View menus from title, action name, tag and shortcut items. Each new menu is
 * placed after the previous one by title, so the order of the insertAfter calls decides the bar's
 * layout. Items that share an action are told apart only by their tags.
 */
#include "app/QuilloryDocumentMenus.h"

#include "app/RVCartavelDocument.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"

#include <QObject>

namespace {

pf::Ref<pf::MenuItem> item(const QString& title, const char* action, int tag = 0, const QString& key = {})
{
    pf::Ref<pf::MenuItem> made = pf::MenuItem::make(title, QString::fromLatin1(action));
    made->setTag(tag);
    // An empty key string leaves the item with no shortcut.
    if (!key.isEmpty())
        made->setKeyEquivalent(QKeySequence(key));
    return made;
}

pf::Ref<pf::MenuItem> submenuItem(const QString& title, const pf::Ref<pf::Menu>& submenu)
{
    // A submenu holder has a title and a submenu but no action.
    pf::Ref<pf::MenuItem> made = pf::MenuItem::make(title);
    made->setSubmenu(submenu);
    return made;
}

// Inserts `menu` into the bar just after the menu titled `after` (at the end when missing).
void insertAfter(pf::MainMenu& main, const pf::Ref<pf::Menu>& menu, const QString& after)
{
    // Looks up the menu by title, then finds the root item that holds it. The index is one past
    // that item, or -1 when no menu has that title.
    pf::Menu* previous = main.menuWithTitle(after);
    int index = -1;
    if (previous) {
        for (int i = 0; i < main.root().numberOfItems(); ++i)
            if (main.root().itemAtIndex(i)->submenu() == previous)
                index = i + 1;
    }
    main.insertMenu(menu, index);
}

} // namespace

void QuilloryDocumentMenus::addDocumentMenus(pf::MainMenu& main)
{
    if (pf::Menu* edit = main.menuWithTitle(QObject::tr("Edit"))) {
        // The item goes just after Redo; for example, Redo at index 3 gives index 4. Without a
        // Redo item, it is appended at the end.
        const int redo = edit->indexOfItemWithTitle(QObject::tr("&Redo"));
        const int at = redo >= 0 ? redo + 1 : edit->numberOfItems();
        edit->insertItem(
            item(QObject::tr("Undo &History\u2026"), "showUndoHistoryAction:", 0, QStringLiteral("Ctrl+Alt+Z")), at);
    }

    pf::Ref<pf::Menu> object = pf::Menu::make(QObject::tr("&Object"));
    object->addItem(item(QObject::tr("&Linear Duplicate\u2026"), "linearDuplicate:"));
    object->addItem(item(QObject::tr("&Polar Duplicate\u2026"), "polarDuplicate:"));
    object->addItem(item(QObject::tr("&Offset Copies\u2026"), "parallelDuplicate:"));
    object->addItem(pf::MenuItem::separator());
    // The titles name the undo actions.
    object->addItem(item(QObject::tr("Group"), "group:", 0, QStringLiteral("Ctrl+G")));
    object->addItem(item(QObject::tr("Ungroup"), "ungroup:", 0, QStringLiteral("Ctrl+Shift+G")));
    object->addItem(pf::MenuItem::separator());
    object->addItem(item(QObject::tr("Add Clip Art To Library"), "createSymbol:"));
    object->addItem(item(QObject::tr("&Trace Image\u2026"), "vectorizeImageSelection:"));
    // Arrange and View below look up the menus inserted just before them, so this call must come
    // first.
    insertAfter(main, object, QObject::tr("Edit"));

    pf::Ref<pf::Menu> arrange = pf::Menu::make(QObject::tr("&Arrange"));
    arrange->addItem(item(QObject::tr("New &Layer"), "newDrawingLayer:"));
    arrange->addItem(item(QObject::tr("New Layer &Group"), "addLayerGroupAction:"));
    arrange->addItem(item(QObject::tr("&Duplicate Layer"), "duplicateLayer:"));
    arrange->addItem(item(QObject::tr("Delete La&yer"), "deleteLayerAction:"));
    arrange->addItem(item(QObject::tr("&Clip Layer to Margins"), "toggleLayerClipping:"));
    arrange->addItem(pf::MenuItem::separator());
    // The activate submenu is added empty here.
    pf::Ref<pf::Menu> activate = pf::Menu::make(kActivateLayerMenuTitle);
    arrange->addItem(submenuItem(activate->title(), activate));
    pf::Ref<pf::Menu> moveTo = pf::Menu::make(kMoveToLayerMenuTitle);
    // The application delegate lists the layers below these two.
    moveTo->addItem(item(QObject::tr("New Layer"), "moveSelectionToNewLayer:"));
    moveTo->addItem(pf::MenuItem::separator());
    arrange->addItem(submenuItem(moveTo->title(), moveTo));
    insertAfter(main, arrange, QObject::tr("&Object"));

    pf::Ref<pf::Menu> view = pf::Menu::make(QObject::tr("&View"));
    view->addItem(item(QObject::tr("&Anti-aliasing"), "toggleDisplayAntiAliasing:"));
    view->addItem(item(QObject::tr("&Shadows"), "toggleDisplayShadows:"));
    view->addItem(item(QObject::tr("Style S&ubstitution"), "toggleDisplayStyleSubstitution:"));
    view->addItem(item(QObject::tr("Show Paper Margins"), "togglePaperMarginsVisible:"));
    view->addItem(pf::MenuItem::separator());
    pf::Ref<pf::MenuItem> zoomIn = item(QObject::tr("Zoom &In"), "zoomIn:", 0, QStringLiteral("Ctrl++"));
    // Ctrl+= is the same key without Shift on most layouts.
    zoomIn->setAlternateKeyEquivalents({QKeySequence(QStringLiteral("Ctrl+="))});
    view->addItem(zoomIn);
    view->addItem(item(QObject::tr("Zoom &Out"), "zoomOut:", 0, QStringLiteral("Ctrl+-")));
    view->addItem(item(QObject::tr("Actual &Size"), "zoomToActualSize:", 0, QStringLiteral("Ctrl+0")));
    view->addItem(item(QObject::tr("Zoom to &Fit"), "zoomFitInWindow:", 0, QStringLiteral("Ctrl+9")));
    view->addItem(pf::MenuItem::separator());
    pf::Ref<pf::Menu> units = pf::Menu::make(QObject::tr("Units"));
    // All three items share one action; the tags 0, 1 and 2 are the only thing that tells the
    // handler which unit was chosen.
    units->addItem(item(QObject::tr("Drawing Units"), "setUnitsOptionsWithTagOfSender:", 0));
    units->addItem(item(QObject::tr("Points"), "setUnitsOptionsWithTagOfSender:", 1));
    units->addItem(item(QObject::tr("Map Units"), "setUnitsOptionsWithTagOfSender:", 2));
    view->addItem(submenuItem(QObject::tr("&Units"), units));
    view->addItem(pf::MenuItem::separator());
    // As with Units, the three snapping items differ only by tags 0 to 2.
    view->addItem(item(QObject::tr("Snap to &Grid"), "snappingOptionsAction:", 0));
    view->addItem(item(QObject::tr("Snap to G&uides"), "snappingOptionsAction:", 1));
    view->addItem(item(QObject::tr("Snap to &Objects"), "snappingOptionsAction:", 2));
    // The lookup finds Arrange only because it was inserted by the earlier call.
    insertAfter(main, view, QObject::tr("&Arrange"));
}
