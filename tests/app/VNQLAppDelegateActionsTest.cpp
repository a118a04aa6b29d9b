/*
 * Tests the drawing program's application delegate from outside, through its menus, actions and
 * shared windows. AppDelegateMenusTest installs a freshly loaded main menu and delegate in SetUp
 * and puts back whatever was installed before in TearDown. Some tests also show a document,
 * because the layer menus, the library tick and layer clipping all read the current document or
 * the main window. Tests that open shared controllers, change defaults, template folders or the
 * style registry release or restore them before they end. ImageDocumentTest records the documents
 * open when it is built and closes only those that a test added.
 */
#include "DocumentTestSupport.h"

#include "app/CVLPrefsController.h"
#include "app/PWXAboutBox.h"
#include "app/QLRYVideoSplashController.h"
#include "app/QuilloryDocumentMenus.h"
#include "app/VNQLAppDelegate.h"
#include "app/VNQLTemplateDocumentOpener.h"
#include "app/VNQLWebViewWindowController.h"
#include "frameworks/feedback/DMFeedbackController.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/registries/PWDefaultStyleRegistry.h"
#include "frameworks/penwork/registries/PWStyleRegistry.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ColorList.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using namespace quillory::test;

// Finds the top-level menu titled bar, then returns the first of its items whose submenu is titled
// title. A missing bar gives an empty list, so the loop never runs and the result is null, as it
// is when no submenu matches.
pf::Ref<pf::Menu> submenu(pf::MainMenu& main, const QString& bar, const QString& title)
{
    pf::Menu* menu = main.menuWithTitle(bar);
    for (const auto& item : menu ? menu->items() : QList<pf::Ref<pf::MenuItem>>()) {
        if (item->submenu() && item->submenu()->title() == title)
            return item->submenu()->ref<pf::Menu>();
    }
    return nullptr;
}

// Runs a menu's delegate the way the menu does before it shows.
void update(pf::Menu& menu, VNQLAppDelegate& delegate)
{
    // Trims items from the end, or appends blank ones, until the menu holds exactly what the
    // delegate asks for, then lets the delegate fill each one; a menu of 5 items with a count of 2
    // loses its last three.
    const int count = delegate.numberOfItemsInMenu(menu);
    while (menu.numberOfItems() > count)
        menu.removeItem(menu.itemAtIndex(menu.numberOfItems() - 1));
    while (menu.numberOfItems() < count)
        menu.addItem(pf::MenuItem::make(QString()));
    for (int i = 0; i < count; ++i)
        delegate.updateItem(menu, *menu.itemAtIndex(i), i, false);
}

// The program's menus and delegate, and a document shown in the active window.
class AppDelegateMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documentController();
        // The delegate and main menu already installed are kept, possibly null, because
        // loadMainMenu replaces both and TearDown must put them back.
        previous = pf::Application::shared()->delegate()
            ? pf::Application::shared()->delegate()->ref<pf::ApplicationDelegate>()
            : nullptr;
        previousMenu = pf::Application::shared()->mainMenu()
            ? pf::Application::shared()->mainMenu()->ref<pf::MainMenu>()
            : nullptr;
        VNQLAppDelegate::loadMainMenu(*pf::Application::shared());
        // The cast gives null if the installed delegate is of another class, and the ASSERT then
        // ends the test.
        delegate = std::dynamic_pointer_cast<VNQLAppDelegate>(
            pf::Application::shared()->delegate()->ref<pf::ApplicationDelegate>());
        ASSERT_TRUE(delegate);
    }

    void TearDown() override
    {
        closeDocument(document);
        pf::Application::shared()->setDelegate(previous);
        pf::Application::shared()->setMainMenu(previousMenu);
    }

    // Registers, shows and activates a new document, then waits until the controller reports it as
    // current. The delegate's menus read the current document, and window activation is not
    // immediate.
    void showDocument()
    {
        document = newDocument();
        documentController().addDocument(document);
        document->makeWindowControllers();
        document->showWindows();
        QWidget* window = document->windowControllers().first()->window();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return pf::DocumentController::shared()->currentDocument() == document.get(); }));
    }

    pf::Ref<pf::ApplicationDelegate> previous;
    pf::Ref<pf::MainMenu> previousMenu;
    pf::Ref<VNQLAppDelegate> delegate;
    pf::Ref<RVCartavelDocument> document;
};

TEST_F(AppDelegateMenusTest, TheLayerMenusFollowTheCurrentDocument)
{
    pf::Ref<pf::Menu> activate = delegate->layersListMenu();
    pf::Ref<pf::Menu> moveTo = delegate->layersListForMoveToMenu();
    ASSERT_TRUE(activate && moveTo);
    EXPECT_EQ(activate,
              submenu(*pf::Application::shared()->mainMenu(), QStringLiteral("Arrange"),
                      QuilloryDocumentMenus::kActivateLayerMenuTitle));

    // No document: no layers, and the two fixed items of the move-to menu stay.
    const QString fixedTitle = moveTo->itemAtIndex(0)->title();
    // With no document shown, the activate menu is empty and the move-to menu keeps only its first
    // item and a separator.
    update(*activate, *delegate);
    update(*moveTo, *delegate);
    EXPECT_EQ(activate->numberOfItems(), 0);
    EXPECT_EQ(moveTo->numberOfItems(), 2);

    showDocument();
    pf::Ref<PWDrawing> drawing = document->drawing();
    // A group "Water" holding "Lakes", plus a locked "Rivers" at the top, so the menu must show
    // nesting, a lock image and a group heading.
    auto rivers = std::make_shared<PWObjectDrawingLayer>();
    rivers->setLayerName(QStringLiteral("Rivers"));
    rivers->setLocked(true);
    auto group = std::make_shared<PWLayerGroup>();
    group->setLayerName(QStringLiteral("Water"));
    auto lakes = std::make_shared<PWObjectDrawingLayer>();
    lakes->setLayerName(QStringLiteral("Lakes"));
    ASSERT_TRUE(drawing->addLayer(group));
    ASSERT_TRUE(group->addLayer(lakes));
    ASSERT_TRUE(drawing->addLayer(rivers));

    update(*moveTo, *delegate);
    const QList<pf::Ref<PWLayer>> drawingLayers = document->flattenedListOfDrawingLayersAndGroups();
    // One item per layer or group, in flattened order, after the two fixed items; each item
    // carries its layer as represented object, its name as title and its level as indentation.
    ASSERT_EQ(moveTo->numberOfItems(), drawingLayers.size() + 2);
    EXPECT_EQ(moveTo->itemAtIndex(0)->title(), fixedTitle);
    EXPECT_TRUE(moveTo->itemAtIndex(1)->isSeparatorItem());
    for (int i = 0; i < drawingLayers.size(); ++i) {
        pf::MenuItem* item = moveTo->itemAtIndex(i + 2);
        EXPECT_EQ(pf::objectFromVariant(item->representedObject()), drawingLayers.at(i));
        EXPECT_EQ(item->title(), drawingLayers.at(i)->layerName());
        EXPECT_EQ(item->indentationLevel(), drawingLayers.at(i)->level());
    }
    auto itemFor = [&](pf::Menu& menu, const QString& title) -> pf::MenuItem* {
        const int index = menu.indexOfItemWithTitle(title);
        return index >= 0 ? menu.itemAtIndex(index) : nullptr;
    };
    pf::MenuItem* riversItem = itemFor(*moveTo, QStringLiteral("Rivers"));
    ASSERT_TRUE(riversItem);
    EXPECT_EQ(riversItem->action(), QStringLiteral("moveSelectionToLayerByName:"));
    EXPECT_FALSE(riversItem->image().isNull()); // the padlock
    // The item has no fixed target.
    EXPECT_EQ(riversItem->target(), nullptr);
    pf::MenuItem* lakesItem = itemFor(*moveTo, QStringLiteral("Lakes"));
    ASSERT_TRUE(lakesItem);
    EXPECT_TRUE(lakesItem->image().isNull());
    EXPECT_EQ(lakesItem->indentationLevel(), lakes->level());
    // A group heads its layers and cannot be chosen.
    pf::MenuItem* groupItem = itemFor(*moveTo, QStringLiteral("Water"));
    ASSERT_TRUE(groupItem);
    // A group's row has no action and is disabled, but gets an image and an attributed title.
    EXPECT_TRUE(groupItem->action().isEmpty());
    EXPECT_FALSE(groupItem->isEnabled());
    EXPECT_FALSE(groupItem->image().isNull());
    EXPECT_TRUE(groupItem->hasAttributedTitle());

    update(*activate, *delegate);
    // The activate menu has no fixed items: one item per activateable layer or group.
    EXPECT_EQ(activate->numberOfItems(), document->flattenedListOfActivateableLayersAndGroups().size());
    ASSERT_TRUE(itemFor(*activate, QStringLiteral("Lakes")));
    EXPECT_EQ(itemFor(*activate, QStringLiteral("Lakes"))->action(), QStringLiteral("activateLayerByName:"));

    // A group row turned back into a layer row loses the group's look.
    group->setLayerName(QStringLiteral("Zzz"));
    // Removing the group shortens the list, so a row that showed the group is refilled for a layer
    // and must drop its attributed title.
    drawing->removeLayer(group);
    update(*moveTo, *delegate);
    for (const auto& item : moveTo->items())
        EXPECT_FALSE(item->hasAttributedTitle()) << qPrintable(item->title());

    // The menus keep no reference to the layers of a document that goes.
    delegate->currentDocumentWillBeDeallocated();
    for (const auto& item : moveTo->items())
        EXPECT_FALSE(item->representedObject().isValid());
    for (const auto& item : activate->items())
        EXPECT_FALSE(item->representedObject().isValid());
}

TEST_F(AppDelegateMenusTest, ValidationAndTheApplicationItems)
{
    // Builds a bare item titled "item" with the given action and tag, enough for validateMenuItem
    // to judge.
    auto item = [](const char* action, int tag = 0) {
        pf::Ref<pf::MenuItem> made = pf::MenuItem::make(QStringLiteral("item"), QString::fromLatin1(action));
        made->setTag(tag);
        return made;
    };
    // The template item is enabled exactly when templates are available.
    EXPECT_EQ(delegate->validateMenuItem(*item("newDocumentFromTemplate:")),
              RVCartavelDocument::hasTemplatesAvailable());
    pf::Ref<pf::MenuItem> library = item("showLibraryManager:");
    // The state is set On first, so validation has to actively turn it Off.
    library->setState(pf::ControlState::On);
    EXPECT_TRUE(delegate->validateMenuItem(*library));
    EXPECT_EQ(library->state(), pf::ControlState::Off); // the library window is not in front
    for (const char* action :
         {"cartavelAboutBox:", "resetPreferences:", "openURLItemWithTagOfSender:", "showHelpItemWithTitleOfSender:",
          "showStyleManagerDialog:", "openPreferences:", "showHelp:", "showWelcomeToQuillory:"})
        EXPECT_TRUE(delegate->validateMenuItem(*item(action))) << action;
    // Nothing answers these yet: their items are disabled rather than doing nothing.
    EXPECT_TRUE(delegate->validateMenuItem(*item("showToolPalette:")));
    EXPECT_TRUE(delegate->validateMenuItem(*item("showMediaBrowser:")));
    EXPECT_TRUE(delegate->validateMenuItem(*item("showUserFeedbackDialog:")));
    EXPECT_TRUE(delegate->validateMenuItem(*item("showToolOptionsPalette:"))); // the library picker
    // An action nobody answers must fail validation.
    EXPECT_FALSE(delegate->validateMenuItem(*item("noSuchAction:")));

    // Every item of the application's menus has someone to answer it or is disabled.
    pf::MainMenu* main = pf::Application::shared()->mainMenu();
    EXPECT_EQ(main->menuWithTitle(VNQLAppDelegate::kDebugMenuTitle), nullptr); // not in debug mode
    QStringList actions;
    // Recurses into submenus and collects the action of each leaf item; an item with a submenu
    // contributes only its children's actions.
    std::function<void(pf::Menu&)> collect = [&](pf::Menu& menu) {
        for (const auto& entry : menu.items()) {
            if (entry->submenu())
                collect(*entry->submenu());
            else if (!entry->action().isEmpty())
                actions << entry->action();
        }
    };
    collect(main->root());
    // Each listed action must appear somewhere in the whole menu tree.
    for (const char* action : {"cartavelAboutBox:", "resetPreferences:", "openPreferences:", "showToolPalette:",
                               "showMediaBrowser:", "showLibraryManager:", "showToolOptionsPalette:",
                               "openURLItemWithTagOfSender:", "showHelp:", "showWelcomeToQuillory:"})
        EXPECT_TRUE(actions.contains(QString::fromLatin1(action))) << action;
}

// The help, preferences and welcome commands of the Help and Edit menus and of the help buttons
// that ask the application for a page.
TEST_F(AppDelegateMenusTest, HelpPreferencesAndWelcomeCommandsOpenTheirWindows)
{
    // Both shared controllers are released first, so the availability checks below show windows
    // opened by this test.
    VNQLWebViewWindowController::releaseSharedWebWindowController();
    QLRYVideoSplashController::releaseSharedVideoSplashController();
    // Asking for the help item "export" opens export.html in the shared web window.
    EXPECT_TRUE(pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("export")));
    ASSERT_TRUE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
    const pf::Ref<VNQLWebViewWindowController> help = VNQLWebViewWindowController::sharedWebWindowController();
    EXPECT_EQ(help->URL().fileName(), QStringLiteral("export.html"));
    // With no sender, showHelp: goes back to the index page in the same shared window.
    delegate->perform(QStringLiteral("showHelp:"), {QVariant()});
    EXPECT_EQ(help->URL().fileName(), QStringLiteral("index.html"));
    const pf::Ref<pf::MenuItem> titled =
        pf::MenuItem::make(QStringLiteral("graph-paper"), QStringLiteral("showHelpItemWithTitleOfSender:"));
    // The sender's title becomes the URL fragment: an item titled "graph-paper" gives
    // "#graph-paper".
    delegate->perform(QStringLiteral("showHelpItemWithTitleOfSender:"), {titled->senderValue()});
    EXPECT_EQ(help->URL().fragment(), QStringLiteral("graph-paper"));

    delegate->perform(QStringLiteral("openPreferences:"), {QVariant()});
    EXPECT_TRUE(CVLPrefsController::sharedPrefsController()->window()->isVisible());
    delegate->perform(QStringLiteral("showWelcomeToQuillory:"), {QVariant()});
    ASSERT_TRUE(QLRYVideoSplashController::sharedVideoSplashControllerAvailable());
    EXPECT_TRUE(QLRYVideoSplashController::sharedVideoSplashController()->window()->isVisible());
    // The delegate base has none of them: they are the program's own.
    for (const char* action : {"showHelp:", "openPreferences:", "showWelcomeToQuillory:", "showHelpItemNamed:"})
        EXPECT_FALSE(pf::ApplicationDelegate::staticClass().instancesRespondTo(QString::fromLatin1(action))) << action;

    // Released so later tests start without these windows.
    QLRYVideoSplashController::releaseSharedVideoSplashController();
    CVLPrefsController::releaseSharedPrefsController();
    VNQLWebViewWindowController::releaseSharedWebWindowController();
}

// The item of `bar` whose action is `action`, checked as its menu does when it opens.
pf::Ref<pf::MenuItem> openedItem(const QString& bar, const char* action)
{
    // Null when the bar does not exist.
    pf::Menu* menu = pf::Application::shared()->mainMenu()->menuWithTitle(bar);
    if (!menu)
        return nullptr;
    // Runs the menu's validation as opening it would, so enabled and state reflect the application
    // at this moment.
    menu->update();
    for (const auto& item : menu->items())
        if (item->action() == QLatin1String(action))
            return item;
    return nullptr;
}

// "New From Template..." waits for a template: in the program's collection or the user's own.
TEST_F(AppDelegateMenusTest, NewFromTemplateNeedsATemplate)
{
    // The factory templates folder is pointed at an empty temporary folder, and the user's folder
    // is moved aside, so no template exists to start with.
    QTemporaryDir factory;
    RVCartavelDocument::setDocumentTemplatesURLForTesting(QUrl::fromLocalFile(factory.path()));
    const QString user = RVCartavelDocument::userTemplatesURL().toLocalFile();
    const QString aside = user + QStringLiteral(" (set aside)");
    ASSERT_TRUE(QDir().rename(user, aside));
    RVCartavelDocument::userTemplatesURL(); // made again, empty

    pf::Ref<pf::MenuItem> item = openedItem(QObject::tr("File"), "newDocumentFromTemplate:");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled());

    // A template is a package folder, so creating the folder is enough for it to count.
    ASSERT_TRUE(QDir().mkpath(QDir(user).filePath(QStringLiteral("Mine.qlry"))));
    EXPECT_TRUE(openedItem(QObject::tr("File"), "newDocumentFromTemplate:")->isEnabled());
    // Removed so that the next check depends on the factory folder alone.
    QDir(user).removeRecursively();

    ASSERT_TRUE(QDir().mkpath(QDir(factory.path()).filePath(QStringLiteral("Stationery/Plain.qlry"))));
    EXPECT_TRUE(openedItem(QObject::tr("File"), "newDocumentFromTemplate:")->isEnabled());

    // An empty URL restores the default factory location; the user's folder is then moved back.
    RVCartavelDocument::setDocumentTemplatesURLForTesting({});
    ASSERT_TRUE(QDir().rename(aside, user));
}

// The Library item is ticked while the library window is the main window, and only then.
TEST_F(AppDelegateMenusTest, TheLibraryItemIsTickedWhileItsWindowIsMain)
{
    showDocument();
    pf::Ref<pf::MenuItem> item = openedItem(QObject::tr("Window"), "showLibraryManager:");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->state(), pf::ControlState::Off);

    QWidget* library = PWXLibraryManagerWindowController::sharedLibraryManager()->window();
    library->show();
    library->activateWindow();
    // Activation is not immediate: waits until the application reports the library window as main.
    ASSERT_TRUE(waitUntil([&] { return pf::Application::shared()->mainWindow() == library; }));
    EXPECT_EQ(openedItem(QObject::tr("Window"), "showLibraryManager:")->state(), pf::ControlState::On);

    // Shown but behind the drawing: no tick.
    QWidget* drawingWindow = document->windowControllers().first()->window();
    drawingWindow->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return pf::Application::shared()->mainWindow() == drawingWindow; }));
    ASSERT_TRUE(library->isVisible());
    EXPECT_EQ(openedItem(QObject::tr("Window"), "showLibraryManager:")->state(), pf::ControlState::Off);
    library->hide();
}

// The drawing in black and white, a pixel a point.
QImage rendered(PWDrawing& drawing)
{
    // One pixel per point of the drawing's size, on a white background so that dark pixels can
    // only be ink.
    QImage image(drawing.drawingSize().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pf::GraphicsContext context(painter, true);
    drawing.drawInContext(context, QRectF(QPointF(), drawing.drawingSize()), false);
    return image;
}

bool inked(const QImage& image, int x, int y)
{
    // Lightness runs from 0 to 255, so a black pixel (0) counts as ink and white (255) does not.
    return QColor(image.pixel(x, y)).lightness() < 128;
}

// The layer clipping command shows in the Arrange menu only while the preference is on; it
// cuts the active layer off at the page's margins as one undo step, and the document keeps it.
TEST_F(AppDelegateMenusTest, LayerClippingIsOfferedWhenEnabledAndClipsTheActiveLayer)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // With the key removed, the menu is reloaded and built under the default, where the clipping
    // item is hidden.
    defaults.removeObjectForKey(VNQLAppDelegate::kLayerClippingMenuEnabledKey);
    VNQLAppDelegate::loadMainMenu(*pf::Application::shared());
    delegate = std::dynamic_pointer_cast<VNQLAppDelegate>(
        pf::Application::shared()->delegate()->ref<pf::ApplicationDelegate>());
    pf::Ref<pf::MenuItem> item = delegate->layerClippingMenuItem();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isHidden());
    EXPECT_FALSE(delegate->layerClippingMenuEnabled());

    // The preferences window offers the switch and it shows the item.
    CVLPrefsController::releaseSharedPrefsController();
    pf::Ref<CVLPrefsController> prefs = CVLPrefsController::sharedPrefsController();
    prefs->showWindow({});
    // The checkbox is found by its action name.
    QCheckBox* box = prefs->checkbox(QStringLiteral("layerClippingEnableAction:"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());
    // Clicking shows the menu item at once and stores the setting in the defaults.
    box->click();
    EXPECT_FALSE(item->isHidden());
    EXPECT_TRUE(delegate->layerClippingMenuEnabled());
    EXPECT_TRUE(defaults.boolForKey(VNQLAppDelegate::kLayerClippingMenuEnabledKey));
    CVLPrefsController::releaseSharedPrefsController();

    showDocument();
    pf::Ref<PWDrawing> drawing = document->drawing();
    {
        // The page as it stands: only the clipping is to be undone.
        pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
        // Margins of 50 points on every side and a black square covering the whole page: pixel
        // (20,20) lies in the margin, (60,60) inside it.
        drawing->setMargins(50, 50, 50, 50);
        auto square = PWDrawableShape::drawableShapeWithRect(QRectF(QPointF(), drawing->drawingSize()));
        square->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(Qt::black)), pf::Color()));
        document->activeObjectLayer()->addObject(square);
    }
    EXPECT_TRUE(inked(rendered(*drawing), 20, 20));

    item = openedItem(QObject::tr("&Arrange"), "toggleLayerClipping:");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->state(), pf::ControlState::Off);
    // Triggering the item's QAction runs the command the way a menu choice does.
    item->qAction()->trigger();
    EXPECT_TRUE(document->activeObjectLayer()->clipsDrawingToInterior());
    EXPECT_EQ(openedItem(QObject::tr("&Arrange"), "toggleLayerClipping:")->state(), pf::ControlState::On);
    QImage image = rendered(*drawing);
    EXPECT_FALSE(inked(image, 20, 20)) << "in the margin";
    EXPECT_TRUE(inked(image, 60, 60)) << "inside the margins";

    // Undo removes only the clipping; the setup above was made with undo registration off.
    drawing->undoManager()->undo();
    EXPECT_FALSE(document->activeObjectLayer()->clipsDrawingToInterior());
    EXPECT_TRUE(inked(rendered(*drawing), 20, 20));
    // Redone so the saved document carries the clipping.
    drawing->undoManager()->redo();

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Clipped.qlry"));
    ASSERT_TRUE(saveDocument(*document, path));
    pf::Ref<RVCartavelDocument> reopened = openDocument(path);
    ASSERT_TRUE(reopened);
    // The clipping survives a save and reopen.
    EXPECT_TRUE(reopened->activeObjectLayer()->clipsDrawingToInterior());
    closeDocument(reopened);

    delegate->enableLayerClippingMenu(false);
    EXPECT_TRUE(delegate->layerClippingMenuItem()->isHidden());

    // Resetting the preferences takes the item away again.
    delegate->enableLayerClippingMenu(true);
    // The hook receives the dialog about to be presented and clicks its "Reset Preferences" button
    // instead of waiting for a user.
    pf::PresentationHook::set([](QWidget* dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Reset Preferences")) {
                button->click();
                return;
            }
    });
    // Returns true once the reset is confirmed.
    EXPECT_TRUE(delegate->confirmAndDiscardApplicationPreferences());
    // Cleared so later dialogs are presented normally.
    pf::PresentationHook::clear();
    EXPECT_TRUE(delegate->layerClippingMenuItem()->isHidden());
    // The reset registered the shipped defaults, which the other tests do not run under.
    pf::UserDefaults::resetStandardUserDefaults();
}

// Two menu items with one key answer neither (Qt calls the shortcut ambiguous).
TEST_F(AppDelegateMenusTest, NoTwoMenuItemsShareAKey)
{
    // Maps each key sequence to the title of the first item that used it.
    QHash<QKeySequence, QString> seen;
    std::function<void(pf::Menu&)> walk = [&](pf::Menu& menu) {
        for (const auto& entry : menu.items()) {
            if (entry->submenu())
                walk(*entry->submenu());
            // Items holding a submenu are walked first; those without a QAction have no shortcuts
            // to check.
            if (!entry->qAction())
                continue;
            for (const QKeySequence& key : entry->qAction()->shortcuts()) {
                if (key.isEmpty())
                    continue;
                // A repeated key fails and names both items that hold it.
                EXPECT_FALSE(seen.contains(key)) << key.toString().toStdString() << ": " << entry->title().toStdString()
                                                 << " and " << seen.value(key).toStdString();
                seen.insert(key, entry->title());
            }
        }
    };
    walk(pf::Application::shared()->mainMenu()->root());
    // More than 20 distinct keys shows the walk actually reached the menus.
    EXPECT_GT(seen.size(), 20);
}

TEST(AppDelegate, WebPagesByTag)
{
    // Known tags map to their own paths; 0, 99 and -4 are unknown and all fall back to the same
    // main page path.
    const std::pair<int, const char*> pages[] = {{1, "/forums/forum/quillory/"},
                                                 {21, "/quillory/learn-quillory/"},
                                                 {22, "/quillory/quillory-gallery/"},
                                                 {23, "/quillory/qlry-user-guide/"},
                                                 {27, "/subscribe-to-newsletter"},
                                                 {0, "/quillory"},
                                                 {99, "/quillory"},
                                                 {-4, "/quillory"}};
    for (const auto& [tag, path] : pages) {
        const QUrl url = VNQLAppDelegate::urlForItemWithIdentifier(tag);
        EXPECT_EQ(url.path(), QString::fromLatin1(path)) << tag;
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << tag;
    }
    EXPECT_EQ(VNQLAppDelegate::cartographyAbbreviations().value(QStringLiteral("boulevard")), QStringLiteral("Bvd."));
    // The abbreviation table holds exactly 15 entries.
    EXPECT_EQ(VNQLAppDelegate::cartographyAbbreviations().size(), 15);
}

TEST(AppDelegate, SpecialStylesAreTheCrayonsAsFillsAndStrokes)
{
    pf::Ref<pf::ColorList> crayons = pf::ColorList::named(QStringLiteral("Crayons"));
    ASSERT_TRUE(crayons);
    // A registry of the framework's own kind, empty, whatever a launch earlier in the process
    // installed or registered.
    struct Reinstall {
        // Member initializers run before the constructor body, so the installed registry is
        // captured before an empty default one replaces it; the destructor puts it back when the
        // test ends, also after a failed ASSERT.
        pf::Ref<PWStyleRegistry> installed = PWStyleRegistry::sharedRegistry();
        Reinstall() { PWStyleRegistry::setSharedRegistry(std::make_shared<PWDefaultStyleRegistry>()); }
        ~Reinstall() { PWStyleRegistry::setSharedRegistry(installed); }
    } reinstall;
    const int registered = VNQLAppDelegate::createSpecialStyles();
    // Two styles per crayon colour, a fill and a stroke: a list of n colours registers 2n styles.
    EXPECT_EQ(registered, 2 * crayons->allKeys().size());
    EXPECT_TRUE(PWStyleRegistry::sharedRegistry()->styleNames().contains(crayons->allKeys().first()));
    // Only fonts the system has: nothing is made of a missing one.
    const int fontStyles = VNQLAppDelegate::createDefaultFontStyles();
    // Font styles come in whole sets of 11.
    EXPECT_EQ(fontStyles % 11, 0);
}

// Feedback goes to the user's mail program, which shows it before anything is sent.
TEST(AppDelegate, FeedbackBecomesAMailToTheMaker)
{
    const QUrl url = DMFeedbackController::mailURLForMessage(
        QStringLiteral(" ann@example.org "), QStringLiteral("Stars & arcs?\nGreat = yes"), QStringLiteral("Quillory"));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("feedback@quillory.org"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Quillory Feedback"));
    // The body is the message, a blank line, and a reply line holding the trimmed address.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Stars & arcs?\nGreat = yes\n\nReply to: ann@example.org"));
    EXPECT_EQ(query.queryItems().size(), 2); // the "&" and "=" of the message stay inside the body

    // An empty message sends nothing.
    pf::Ref<DMFeedbackController> feedback = DMFeedbackController::sharedController();
    // The dialog opens with an empty message.
    feedback->showFeedbackDialog({}, 0);
    ASSERT_TRUE(feedback->window());
    EXPECT_TRUE(feedback->window()->isVisible());
    // Sending an empty message returns false.
    EXPECT_FALSE(feedback->send());
    feedback->window()->hide();
}

TEST(AppDelegate, AboutBoxShowsTheVersion)
{
    PWXAboutBox box;
    EXPECT_EQ(box.versionTextField()->text(), QStringLiteral("0.1.0 (1)"));
    // The framework version text is filled in even though its field is hidden.
    EXPECT_TRUE(box.penworkVersionTextField()->isHidden());
    EXPECT_TRUE(box.penworkVersionTextField()->text().startsWith(QStringLiteral("PW ")));
}

class ImageDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { documentController(); }
    void TearDown() override
    {
        for (const auto& document : documentController().documents())
            if (std::find(before.begin(), before.end(), document) == before.end())
                document->close();
    }
    QTemporaryDir folder;
    // Initialized when the fixture is built, before SetUp, so it lists the documents open before
    // the test; TearDown closes only the others.
    QList<pf::Ref<pf::Document>> before = documentController().documents();
    VNQLAppDelegate delegate;
};

TEST_F(ImageDocumentTest, AnImageBecomesADrawingOfItsSize)
{
    // A 300 by 200 image saved as PNG; the file name without its extension becomes the layer's
    // name.
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Harbour Map.png"));
    ASSERT_TRUE(image.save(path));

    pf::Ref<RVCartavelDocument> document = delegate.createDocumentWithImageAtURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(document);
    pf::Ref<PWDrawing> drawing = document->drawing();
    EXPECT_EQ(drawing->drawingSize(), QSizeF(300, 200));
    // The image goes into the last layer of the drawing's list, which is locked.
    const pf::Ref<PWLayer> bottom = drawing->layers().back();
    EXPECT_EQ(bottom->layerName(), QStringLiteral("Harbour Map"));
    EXPECT_TRUE(bottom->locked());
    auto owner = std::dynamic_pointer_cast<PWObjectOwnerLayer>(bottom);
    ASSERT_TRUE(owner);
    ASSERT_EQ(owner->objects().size(), 1);
    auto shape = std::dynamic_pointer_cast<PWImageShape>(owner->objects().front());
    ASSERT_TRUE(shape);
    // The shape's location is the image's centre: (300/2, 200/2) = (150, 100).
    EXPECT_EQ(shape->location(), QPointF(150, 100));
    EXPECT_EQ(shape->size(), QSizeF(300, 200));
    // Opening it is no step the user could undo, and later edits are recorded again.
    ASSERT_TRUE(document->ownUndoManager());
    // Making the document leaves nothing to undo, yet undo registration is on again afterwards.
    EXPECT_FALSE(document->ownUndoManager()->canUndo());
    EXPECT_TRUE(document->ownUndoManager()->isUndoRegistrationEnabled());

    // The media browser asks for it by name.
    const qsizetype count = documentController().documents().size();
    ASSERT_TRUE(delegate.respondsTo(QStringLiteral("createDocumentWithImageAtURL:")));
    // Called by action name, the delegate must add exactly one document to the controller.
    delegate.perform(QStringLiteral("createDocumentWithImageAtURL:"), {QUrl::fromLocalFile(path)});
    EXPECT_EQ(documentController().documents().size(), count + 1);
}

TEST_F(ImageDocumentTest, WhatIsNoImageOpensNoDocument)
{
    // An empty file, plain text, and a truncated PNG must each be rejected.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty.png", QByteArray()},
        {"text.png", QByteArray("not a picture at all")},
        {"truncated.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\0\0\0\0\0", 24)}, // 0 x 0
    };
    for (const auto& [name, data] : files) {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const qsizetype count = documentController().documents().size();
        // No document is returned and the controller's count is unchanged.
        EXPECT_FALSE(delegate.createDocumentWithImageAtURL(QUrl::fromLocalFile(path))) << name;
        EXPECT_EQ(documentController().documents().size(), count) << name;
    }
    // A file that does not exist is refused as well.
    EXPECT_FALSE(
        delegate.createDocumentWithImageAtURL(QUrl::fromLocalFile(QDir(folder.path()).filePath("missing.png"))));
}

// Choosing a template that is open already still gives a new untitled drawing made from it.
TEST_F(ImageDocumentTest, AnOpenTemplateStillGivesAnUntitledCopy)
{
    pf::Ref<RVCartavelDocument> original = newDocument();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Plan.qlry"));
    // Saved and then opened, so the template chosen below is already open as a document.
    ASSERT_TRUE(saveDocument(*original, path));
    pf::Ref<RVCartavelDocument> open = openDocument(path);
    ASSERT_TRUE(open);

    pf::Ref<RVCartavelDocument> copy;
    bool done = false;
    // The opener reports through a callback; the test waits until it has run.
    VNQLTemplateDocumentOpener::openTemplateAsUntitledDocument(
        QUrl::fromLocalFile(path), false, [&](const pf::Ref<RVCartavelDocument>& made, const pf::Error&) {
            copy = made;
            done = true;
        });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    ASSERT_TRUE(copy);
    // The result is a new document, untitled, registered with the controller, while the open one
    // keeps its file.
    EXPECT_NE(copy, open);
    EXPECT_TRUE(copy->fileURL().isEmpty());
    EXPECT_EQ(open->fileURL(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(documentController().documents().contains(copy));
}

} // namespace
