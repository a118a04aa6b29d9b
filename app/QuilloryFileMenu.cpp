/*
 * Inserts the commands that only a document can answer into the File menu. New From Template goes
 * right after New. Export, Save as Template, Drawing Setup and Graph Paper go, in that order,
 * after Revert to Saved. Each item carries only an action name, so whichever responder answers
 * that name handles and validates it. Nothing is added when the main menu has no File menu.
 */
#include "app/QuilloryFileMenu.h"

#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QObject>

void QuilloryFileMenu::addDocumentItems(pf::MainMenu& menu)
{
    pf::Menu* file = menu.menuWithTitle(QObject::tr("File"));
    if (!file)
        return;
    // New From Template... right after New.
    const int newItem = file->indexOfItemWithTitle(QObject::tr("&New"));
    // When New is not found, indexOfItemWithTitle gives -1, and the item goes to the very top of
    // the menu instead.
    file->insertItem(
        pf::MenuItem::make(QObject::tr("New From &Template\u2026"), QString::fromLatin1(kNewFromTemplateAction)),
        newItem >= 0 ? newItem + 1 : 0);
    const int revert = file->indexOfItemWithTitle(QObject::tr("Re&vert to Saved"));
    // With no Revert item, the four items are appended at the end. at advances by one after each
    // insert, so the four keep their written order.
    int at = revert >= 0 ? revert + 1 : file->numberOfItems();
    pf::Ref<pf::MenuItem> exportItem =
        pf::MenuItem::make(QObject::tr("&Export\u2026"), QString::fromLatin1(kExportAction));
    exportItem->setKeyEquivalent(QKeySequence(QStringLiteral("Ctrl+E")));
    file->insertItem(exportItem, at++);
    file->insertItem(
        pf::MenuItem::make(QObject::tr("Save as &Template\u2026"), QString::fromLatin1(kSaveAsTemplateAction)), at++);
    file->insertItem(pf::MenuItem::make(QObject::tr("&Drawing Setup\u2026"), QString::fromLatin1(kDrawingSetupAction)),
                     at++);
    file->insertItem(pf::MenuItem::make(QObject::tr("&Graph Paper\u2026"), QString::fromLatin1(kGraphPaperAction)), at);
}
