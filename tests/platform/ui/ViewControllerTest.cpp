/*
 * Checks that view and window controllers build their interface from named nib builders. A builder
 * adds objects to a NibLoader, may set outlets on the owner, and supplies a top-level widget.
 * Every wake-up call appends to a shared log that SetUp clears, so each test compares one ordered
 * list: the parts wake first, then the owner, then viewDidLoad or windowDidLoad. The fixture
 * registers "TestPane" around each test and counts its builds, which shows the view is loaded only
 * once.
 */
#include "platform/ui/ViewController.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibLoader.h"
#include "platform/ui/WindowController.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

namespace {

// A function-local static, so every class here appends to the same list. It lives for the whole
// program and is emptied only in SetUp.
QStringList& wakeLog()
{
    static QStringList log;
    return log;
}

} // namespace

// An object a nib makes; it notes when it wakes.
class NibPart : public pf::Object {
    PF_CLASS(NibPart)
public:
    explicit NibPart(QString name = {}) : name(std::move(name)) { }
    void awakeFromNib() { wakeLog() << name; }
    QString name;
};

PF_DEFINE_CLASS(NibPart, pf::Object)
{
    // Registering awakeFromNib as a method is what lets the "first", "second" and "palette part"
    // entries appear in the log.
    b.method("awakeFromNib", &NibPart::awakeFromNib);
}

// The owner: notes its own wake and the load, and whether its outlet was set by then.
class PaneController : public pf::ViewController {
    PF_CLASS(PaneController)
public:
    using pf::ViewController::ViewController;
    void awakeFromNib() override
    {
        // Logs "owner" only if both view() and the part outlet are already set, so the expected
        // log also proves outlets are connected before the owner wakes.
        wakeLog() << (view() && part ? QStringLiteral("owner") : QStringLiteral("owner without outlets"));
    }
    void viewDidLoad() override { wakeLog() << QStringLiteral("viewDidLoad"); }
    NibPart* part = nullptr;
};

PF_DEFINE_CLASS(PaneController, pf::ViewController)
{
}

class PaletteController : public pf::WindowController {
    PF_CLASS(PaletteController)
public:
    using pf::WindowController::WindowController;
    void awakeFromNib() override { wakeLog() << QStringLiteral("window owner"); }
    void windowDidLoad() override { wakeLog() << QStringLiteral("windowDidLoad"); }
};

PF_DEFINE_CLASS(PaletteController, pf::WindowController)
{
}

namespace {

struct ViewControllerTest : ::testing::Test {
    int builds = 0;
    void SetUp() override
    {
        wakeLog().clear();
        // The builder captures this to count builds. ownerAs returns nothing usable for an owner
        // that is not a PaneController, in which case the outlet is simply not set.
        pf::Nib::registerNib(QStringLiteral("TestPane"), [this](pf::NibLoader& loader) {
            ++builds;
            auto first = std::make_shared<NibPart>(QStringLiteral("first"));
            auto second = std::make_shared<NibPart>(QStringLiteral("second"));
            loader.add(first);
            loader.add(second);
            if (auto* owner = loader.ownerAs<PaneController>())
                owner->part = second.get();
            loader.setTopLevelWidget(new QWidget);
        });
    }
    // Clears the builder so no lambda capturing this fixture stays registered after the test ends.
    void TearDown() override { pf::Nib::registerNib(QStringLiteral("TestPane"), nullptr); }
};

TEST_F(ViewControllerTest, LoadsItsViewOnceAndWakesInOrder)
{
    auto controller = std::make_shared<PaneController>(QStringLiteral("TestPane"));
    EXPECT_FALSE(controller->isViewLoaded());
    // The first view() call runs the builder. The second call returns the same widget, and builds
    // stays at 1.
    QWidget* view = controller->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(wakeLog(),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("owner"),
                           QStringLiteral("viewDidLoad")}));
    // The nib's objects live as long as the controller keeps them.
    ASSERT_EQ(controller->topLevelObjects().size(), 2);
    // The top-level objects are the two parts in the order the builder added them, and the outlet
    // points at the second one.
    EXPECT_EQ(controller->topLevelObjects()[1].get(), controller->part);
    EXPECT_EQ(pf::widgetController(view), controller.get());

    QPointer<QWidget> watched = view;
    controller.reset();
    EXPECT_TRUE(watched.isNull()); // a view with no parent goes with its controller
}

TEST_F(ViewControllerTest, MissingNibsRaiseAndNamedBuildersAreListed)
{
    EXPECT_TRUE(pf::Nib::exists(QStringLiteral("TestPane")));
    EXPECT_FALSE(pf::Nib::exists(QStringLiteral("NoSuchPane")));
    auto controller = std::make_shared<pf::ViewController>(QStringLiteral("NoSuchPane"));
    // A missing nib throws from view(), and the view still counts as not loaded afterwards.
    EXPECT_THROW(controller->view(), pf::Exception);
    EXPECT_FALSE(controller->isViewLoaded());

    controller->setTitle(QStringLiteral("Arrange"));
    controller->setRepresentedObject(7);
    // valueForKey reads title and representedObject by their key names.
    EXPECT_EQ(controller->valueForKey(QStringLiteral("title")), QStringLiteral("Arrange"));
    EXPECT_EQ(controller->valueForKey(QStringLiteral("representedObject")), 7);
}

TEST_F(ViewControllerTest, WindowNibsWakeBeforeWindowDidLoad)
{
    pf::Nib::registerNib(QStringLiteral("TestPalette"), [](pf::NibLoader& loader) {
        loader.add(std::make_shared<NibPart>(QStringLiteral("palette part")));
        loader.setTopLevelWidget(new QWidget);
    });
    // Creating the window controller and asking for window() runs the builder. The part wakes,
    // then the owner, then windowDidLoad.
    auto controller = std::make_shared<PaletteController>(QStringLiteral("TestPalette"));
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_EQ(
        wakeLog(),
        (QStringList{QStringLiteral("palette part"), QStringLiteral("window owner"), QStringLiteral("windowDidLoad")}));
    EXPECT_TRUE(pf::WindowController::hasWindowNib(QStringLiteral("TestPalette")));
    // Unregisters this test's own nib, since TearDown clears only "TestPane".
    pf::Nib::registerNib(QStringLiteral("TestPalette"), nullptr);
}

} // namespace
