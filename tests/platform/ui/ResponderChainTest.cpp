// Where actions land along the responder chain, and how items are validated by the
// responder that would receive them.
#include "platform/ui/ResponderChain.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/WindowController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// One log shared by all the reflective methods below, held in a function static so it outlives
// each test; tests clear it before reading.
QStringList& received()
{
    static QStringList log;
    return log;
}

// A view that takes actions.
class ChainView
    : public QWidget
    , public pf::Reflective
    , public pf::Responder {
    PF_CLASS(ChainView)
public:
    using QWidget::QWidget;
    // Switches for tests: clearing accepts makes the view refuse to become first responder, and
    // clearing resigns makes it refuse to give the role up.
    bool accepts = true;
    bool resigns = true;
    bool acceptsFirstResponder() const override { return accepts; }
    bool resignFirstResponder() override { return resigns; }
};

// A controller attached to the view's parent.
class ChainViewController
    : public pf::Object
    , public pf::Responder {
    PF_CLASS(ChainViewController)
};

class ChainDocument : public pf::Document {
    PF_CLASS(ChainDocument)
public:
    // For documentAction: it marks the item mixed, retitles it and enables it unless its tag is 7.
    // Every other action falls to Document's own validation, which the undo and revert test relies
    // on.
    bool validateMenuItem(pf::MenuItem& item) override
    {
        if (item.action() == QStringLiteral("documentAction:")) {
            item.setState(pf::ControlState::Mixed);
            item.setTitle(QStringLiteral("Validated"));
            return item.tag() != 7;
        }
        return Document::validateMenuItem(item);
    }
};

class ChainDelegate : public pf::ApplicationDelegate {
    PF_CLASS(ChainDelegate)
};

void record(const QString& who, const QString& action)
{
    received().append(who + QLatin1Char(' ') + action);
}

} // namespace

// Each selector is copied into sel and captured by value, because the local ends with each
// iteration. Every registered method only logs 'view' and its selector.
PF_DEFINE_CLASS(ChainView, pf::Reflective)
{
    for (const char* selector : {"viewAction:", "shared:"}) {
        const QString sel = QString::fromLatin1(selector);
        b.method(sel, std::function<QVariant(ChainView&, const QVariantList&)>([sel](ChainView&, const QVariantList&) {
                     record(QStringLiteral("view"), sel);
                     return QVariant();
                 }));
    }
}

PF_DEFINE_CLASS(ChainViewController, pf::Object)
{
    for (const char* selector : {"controllerAction:", "shared:"}) {
        const QString sel = QString::fromLatin1(selector);
        b.method(sel,
                 std::function<QVariant(ChainViewController&, const QVariantList&)>(
                     [sel](ChainViewController&, const QVariantList&) {
                         record(QStringLiteral("controller"), sel);
                         return QVariant();
                     }));
    }
}

// Logs the document's display name, keyDoc or mainDoc, so a test can tell which document took the
// action; mainOnly: is answered by both.
PF_DEFINE_CLASS(ChainDocument, pf::Document)
{
    for (const char* selector : {"documentAction:", "shared:", "mainOnly:"}) {
        const QString sel = QString::fromLatin1(selector);
        b.method(
            sel,
            std::function<QVariant(ChainDocument&, const QVariantList&)>([sel](ChainDocument& d, const QVariantList&) {
                record(d.displayName(), sel);
                return QVariant();
            }));
    }
}

PF_DEFINE_CLASS(ChainDelegate, pf::ApplicationDelegate)
{
    b.method("delegateAction:",
             std::function<QVariant(ChainDelegate&, const QVariantList&)>([](ChainDelegate&, const QVariantList&) {
                 record(QStringLiteral("delegate"), QStringLiteral("delegateAction:"));
                 return QVariant();
             }));
}

namespace {

// Two document windows: the key one with a view inside a controlled panel, and another
// document's window as the main window.
class ResponderChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first because the static log survives from the previous test.
        received().clear();
        documents = std::make_shared<pf::DocumentController>();
        // Making a DocumentController is expected to make it the shared one, which ends the chain.
        ASSERT_EQ(pf::DocumentController::sharedIfMade(), documents.get());
        delegate = std::make_shared<ChainDelegate>();
        pf::Application::shared()->setDelegate(delegate);

        keyDocument = std::make_shared<ChainDocument>();
        keyDocument->setDisplayName(QStringLiteral("keyDoc"));
        mainDocument = std::make_shared<ChainDocument>();
        mainDocument->setDisplayName(QStringLiteral("mainDoc"));

        auto* keyWindow = new QMainWindow;
        auto* panel = new QWidget;
        view = new ChainView(panel);
        auto* layout = new QVBoxLayout(panel);
        layout->addWidget(view);
        keyWindow->setCentralWidget(panel);
        viewController = std::make_shared<ChainViewController>();
        // Attaches the controller to the panel that holds the view, so the controller follows the
        // view in the chain.
        pf::setWidgetController(panel, viewController.get());
        keyController = std::make_shared<pf::WindowController>(keyWindow);
        keyDocument->addWindowController(keyController);

        // The main window has a controller and a document but no content; its document is reached
        // after the key window's.
        mainController = std::make_shared<pf::WindowController>(new QMainWindow);
        mainDocument->addWindowController(mainController);
        view->setFocusPolicy(Qt::StrongFocus);
        ASSERT_TRUE(pf::makeFirstResponder(keyWindow, view));
    }

    // Unsets the delegate on the shared application, so this test's delegate doesn't stay set
    // afterwards.
    void TearDown() override { pf::Application::shared()->setDelegate(nullptr); }

    // Walks the chain for the key and main windows in order and performs the action on the first
    // responder that answers it. Returns what that responder logged, or 'nobody' if none answers.
    QString landing(const QString& action)
    {
        received().clear();
        for (pf::Reflective* r : pf::ResponderChain::forWindows(keyController->window(), mainController->window())) {
            if (pf::ResponderChain::responds(*r, action)) {
                pf::ResponderChain::perform(*r, action, {});
                return received().value(0, QStringLiteral("(performed without record)"));
            }
        }
        return QStringLiteral("nobody");
    }

    pf::Ref<pf::DocumentController> documents;
    pf::Ref<ChainDelegate> delegate;
    pf::Ref<ChainDocument> keyDocument, mainDocument;
    pf::Ref<ChainViewController> viewController;
    pf::Ref<pf::WindowController> keyController, mainController;
    ChainView* view = nullptr;
};

TEST_F(ResponderChainTest, ActionsLandOnTheFirstResponderThatAnswers)
{
    // Each action is paired with the log line expected from the responder that takes it. mainOnly:
    // is answered by both documents, yet it lands on the key window's document.
    const struct {
        const char* action;
        const char* expected;
    } cases[] = {
        {"viewAction:", "view viewAction:"},
        {"shared:", "view shared:"}, // the view comes before everything
        {"controllerAction:", "controller controllerAction:"},
        {"documentAction:", "keyDoc documentAction:"}, // key window's document before the main one's
        {"mainOnly:", "keyDoc mainOnly:"},
        {"delegateAction:", "delegate delegateAction:"},
        {"noSuchAction:", "nobody"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(landing(QString::fromLatin1(c.action)), QString::fromLatin1(c.expected)) << c.action;
}

TEST_F(ResponderChainTest, OrderRunsFromViewToDocumentController)
{
    const QList<pf::Reflective*> chain =
        pf::ResponderChain::forWindows(keyController->window(), mainController->window());
    // indexOf gives -1 for a missing responder, so the view's presence is asserted before the
    // comparisons.
    auto position = [&](pf::Reflective* r) { return chain.indexOf(r); };
    ASSERT_GE(position(view), 0);
    EXPECT_LT(position(view), position(viewController.get()));
    EXPECT_LT(position(viewController.get()), position(keyController.get()));
    EXPECT_LT(position(keyController.get()), position(keyDocument.get()));
    EXPECT_LT(position(keyDocument.get()), position(mainController.get()));
    EXPECT_LT(position(mainDocument.get()), position(pf::Application::shared()));
    EXPECT_LT(position(pf::Application::shared()), position(delegate.get()));
    // The delegate comes right before the document controller, which ends the chain.
    EXPECT_EQ(position(delegate.get()) + 1, position(documents.get()));
    // Nothing appears twice, even though window controllers link to their documents.
    EXPECT_EQ(QSet<pf::Reflective*>(chain.begin(), chain.end()).size(), chain.size());
}

TEST_F(ResponderChainTest, ExplicitTargetsAreUsedOnlyWhenTheyAnswer)
{
    // targetForAction returns an explicit target only if it answers the action. The document
    // doesn't answer viewAction:, so the result is null, and sendAction fails rather than reaching
    // the view through the chain.
    EXPECT_EQ(pf::ResponderChain::targetForAction(QStringLiteral("documentAction:"), mainDocument.get()),
              mainDocument.get());
    EXPECT_EQ(pf::ResponderChain::targetForAction(QStringLiteral("viewAction:"), mainDocument.get()), nullptr);
    EXPECT_FALSE(pf::Application::shared()->sendAction(QStringLiteral("viewAction:"), mainDocument.get(), {}));
    EXPECT_TRUE(pf::Application::shared()->sendAction(QStringLiteral("documentAction:"), mainDocument.get(), {}));
    EXPECT_EQ(received().value(0), QStringLiteral("mainDoc documentAction:"));
}

TEST_F(ResponderChainTest, ExplicitTargetThatIsGoneIsNull)
{
    auto item = pf::MenuItem::make(QStringLiteral("x"), QStringLiteral("documentAction:"));
    {
        auto doomed = std::make_shared<ChainDocument>();
        item->setTarget(doomed.get());
        EXPECT_EQ(item->target(), doomed.get());
    }
    // The item's target doesn't keep the document alive and reads null once the document is
    // destroyed.
    EXPECT_EQ(item->target(), nullptr);
}

TEST_F(ResponderChainTest, ValidationAsksTheReceivingResponder)
{
    auto item = pf::MenuItem::make(QStringLiteral("Doc"), QStringLiteral("documentAction:"));
    item->setTarget(keyDocument.get());
    // Validation asks the target's validateMenuItem, which retitles the item and sets it mixed.
    EXPECT_TRUE(pf::validateUserInterfaceItem(*item));
    EXPECT_EQ(item->title(), QStringLiteral("Validated"));
    EXPECT_EQ(item->state(), pf::ControlState::Mixed);

    item->setTag(7); // the document refuses this one
    EXPECT_FALSE(pf::validateUserInterfaceItem(*item));
    // Tag 7 is refused, and the item is left disabled.
    EXPECT_FALSE(item->isEnabled());

    auto unanswered = pf::MenuItem::make(QStringLiteral("None"), QStringLiteral("viewAction:"));
    unanswered->setTarget(keyDocument.get());
    // A target that doesn't answer the action can't enable the item.
    EXPECT_FALSE(pf::validateUserInterfaceItem(*unanswered));

    // A target without a validator enables what it answers.
    auto plain = pf::MenuItem::make(QStringLiteral("Plain"), QStringLiteral("controllerAction:"));
    plain->setTarget(viewController.get());
    plain->setEnabled(false);
    // The controller has no validator, so an action it answers is enabled even though the item was
    // disabled beforehand.
    EXPECT_TRUE(pf::validateUserInterfaceItem(*plain));
}

TEST_F(ResponderChainTest, UndoAndRevertValidateFromTheDocument)
{
    auto undo = pf::MenuItem::make(QStringLiteral("Undo"), QStringLiteral("undo:"));
    undo->setTarget(keyDocument.get());
    // There is nothing to undo yet, so undo: is disabled.
    EXPECT_FALSE(pf::validateUserInterfaceItem(*undo));

    pf::UndoManager* manager = keyDocument->undoManager();
    ASSERT_NE(manager, nullptr);
    manager->beginUndoGrouping();
    manager->registerUndo(keyDocument.get(), [] {});
    manager->setActionName(QStringLiteral("Typing"));
    manager->endUndoGrouping();
    EXPECT_TRUE(pf::validateUserInterfaceItem(*undo));
    // After one named undo group, the item is enabled and titled with the action name.
    EXPECT_EQ(undo->title(), QStringLiteral("Undo Typing"));

    auto revert = pf::MenuItem::make(QStringLiteral("Revert"), QStringLiteral("revertDocumentToSaved:"));
    revert->setTarget(keyDocument.get());
    EXPECT_FALSE(pf::validateUserInterfaceItem(*revert)) << "an untitled document has nothing to revert to";
}

TEST_F(ResponderChainTest, UndoManagerIsFoundThroughTheChain)
{
    // The window controller is expected to report the same undo manager as its document.
    EXPECT_EQ(keyController->undoManager(), keyDocument->undoManager());
}

TEST_F(ResponderChainTest, FirstResponderRefusals)
{
    QWidget* window = keyController->window();
    // A second view inside the window's central panel, the target of each first-responder request.
    auto* other = new ChainView(window->findChild<QWidget*>());
    other->accepts = false;
    // other refuses to accept, so the view stays first responder.
    EXPECT_FALSE(pf::makeFirstResponder(window, other));
    EXPECT_EQ(pf::firstResponder(window), view);

    view->resigns = false;
    other->accepts = true;
    // Now other accepts, but the view won't resign, so nothing changes.
    EXPECT_FALSE(pf::makeFirstResponder(window, other));
    EXPECT_EQ(pf::firstResponder(window), view);

    view->resigns = true;
    EXPECT_TRUE(pf::makeFirstResponder(window, other));
    // With the view willing to resign, the request succeeds.
    EXPECT_EQ(pf::firstResponder(window), other);
    // The window itself: nothing inside keeps the focus.
    EXPECT_TRUE(pf::makeFirstResponder(window, nullptr));
    EXPECT_EQ(pf::firstResponder(window), window);
}

// A window's commands reach the widget they act on whatever had the keyboard last: a button
// of its sidebar, nothing (a dialog just closed), a field, or another window (a palette).
TEST_F(ResponderChainTest, TheDefaultResponderTakesTheWindowsCommandsAfterAnyClick)
{
    QWidget* window = keyController->window();
    QWidget* panel = qobject_cast<QMainWindow*>(window)->centralWidget();
    auto* sidebar = new QWidget(panel);
    auto* button = new QPushButton(QStringLiteral("Apply"), sidebar);
    auto* field = new QLineEdit(sidebar);
    panel->layout()->addWidget(sidebar);
    auto* palette = new QWidget(nullptr, Qt::Tool);
    // The palette has no parent, so the guard deletes it when the test ends.
    const auto cleanUp = qScopeGuard([palette] { delete palette; });
    // The default responder is stored on the window and found from any widget inside it, such as
    // the sidebar button.
    pf::setDefaultResponder(window, view);
    EXPECT_EQ(pf::defaultResponder(window), view);
    EXPECT_EQ(pf::defaultResponder(button), view);

    const struct {
        const char* click;
        QWidget* focus; // in the document window; null for the window itself
        bool fromPalette;
        bool reachesView;
    } cases[] = {
        {"on the drawing", view, false, true},
        {"on a sidebar button", button, false, true},
        {"nowhere in the window", nullptr, false, true},
        {"on a palette", view, true, true},
        {"on a palette after a sidebar button", button, true, true},
        // Typing: the field keeps the text commands and their keys.
        {"in a sidebar field", field, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        if (c.focus)
            c.focus->setFocus();
        else
            pf::makeFirstResponder(window, nullptr);
        // A palette case makes the tool window key while the document window stays main.
        QWidget* key = c.fromPalette ? palette : window;
        // The chain is built with the palette or the document window as key and the document
        // window as main.
        const QList<pf::Reflective*> chain = pf::ResponderChain::forWindows(key, window);
        pf::Reflective* receiver = nullptr;
        for (pf::Reflective* r : chain)
            if (pf::ResponderChain::responds(*r, QStringLiteral("viewAction:"))) {
                receiver = r;
                break;
            }
        // With the field focused, the view is expected to be absent from the chain altogether.
        if (!c.reachesView) {
            EXPECT_FALSE(chain.contains(view));
            continue;
        }
        EXPECT_EQ(receiver, static_cast<pf::Reflective*>(view));
        // The view comes before the window's controller and document, once.
        EXPECT_LT(chain.indexOf(view), chain.indexOf(keyController.get()));
        // Appearing once matters when the view is both focused and the default responder.
        EXPECT_EQ(chain.count(view), 1);
    }
    // Gone, it is forgotten.
    delete view;
    // Cleared so the pointer isn't used after the delete; the window then reports no default
    // responder.
    view = nullptr;
    EXPECT_EQ(pf::defaultResponder(window), nullptr);
}

TEST_F(ResponderChainTest, CurrentChainFollowsTheActiveWindow)
{
    QWidget* window = keyController->window();
    window->show();
    window->activateWindow();
    // Activation may not take effect at once, so the test waits until the window is active before
    // checking the key and main windows.
    ASSERT_TRUE(quillory::test::waitUntil([&] { return QApplication::activeWindow() == window; }));
    EXPECT_EQ(pf::Application::shared()->keyWindow(), window);
    EXPECT_EQ(pf::Application::shared()->mainWindow(), window);
    // With one window both key and main, the application's target for viewAction: is the focused
    // view.
    EXPECT_EQ(pf::Application::shared()->targetForAction(QStringLiteral("viewAction:")), view);
    EXPECT_EQ(documents->currentDocument(), keyDocument.get());

    auto item = pf::MenuItem::make(QStringLiteral("View"), QStringLiteral("viewAction:"));
    // The item has no target, so performAction goes through the current chain and reaches the
    // view.
    EXPECT_TRUE(item->performAction());
    EXPECT_EQ(received().value(0), QStringLiteral("view viewAction:"));
    window->hide();
}

} // namespace
