/*
 * Tests how VNQLApplication routes Undo and Redo actions and how its modal event pump filters
 * input. Three small classes register selector-named methods through PF_DEFINE_CLASS and record
 * which selectors reach them: a window delegate that answers willRedirectUndo with true, a
 * delegate with no such method, and a plain action target. The key-window fixture shows and
 * activates a real window first, because the routing tests go through that window's delegate.
 * RecordingApplication overrides sendEvent and beepForRefusedClick so the pump's choices are
 * counted instead of acted on.
 */
#include "app/VNQLApplication.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using quillory::test::waitUntil;

// A window delegate that takes Undo and Redo over, or one that does not.
class UndoRedirectingDelegate
    : public pf::Object
    , public pf::WindowDelegate {
    PF_CLASS(UndoRedirectingDelegate)
public:
    QStringList received;
};

class UndoKeepingDelegate
    : public pf::Object
    , public pf::WindowDelegate {
    PF_CLASS(UndoKeepingDelegate)
public:
    QStringList received;
};

// The target the action names.
class UndoActionTarget : public pf::Object {
    PF_CLASS(UndoActionTarget)
public:
    QStringList received;
};

// Records what the modal pump hands on instead of delivering or beeping.
class RecordingApplication : public VNQLApplication {
public:
    QList<int> sent;
    int beeps = 0;
    // Records only the event type and delivers nothing, so the counts show exactly what the pump
    // passed on.
    void sendEvent(const pf::Event& event) override { sent << event.type; }

protected:
    void beepForRefusedClick() override { ++beeps; }
};

} // namespace

PF_DEFINE_CLASS(UndoRedirectingDelegate, pf::Object)
{
    // Answering true here is what makes undo: and redo: go to this delegate. copy: is defined too,
    // yet the test shows it still reaches the action target.
    b.method("willRedirectUndo", [](UndoRedirectingDelegate&, const QVariantList&) { return QVariant(true); });
    b.method("undo:", [](UndoRedirectingDelegate& self, const QVariantList&) {
        self.received << "undo";
        return QVariant();
    });
    b.method("redo:", [](UndoRedirectingDelegate& self, const QVariantList&) {
        self.received << "redo";
        return QVariant();
    });
    b.method("copy:", [](UndoRedirectingDelegate& self, const QVariantList&) {
        self.received << "copy";
        return QVariant();
    });
}
PF_DEFINE_CLASS(UndoKeepingDelegate, pf::Object)
{
    // Has undo: but no willRedirectUndo, so the test expects undo: to pass this delegate by and
    // reach the target.
    b.method("undo:", [](UndoKeepingDelegate& self, const QVariantList&) {
        self.received << "undo";
        return QVariant();
    });
}
PF_DEFINE_CLASS(UndoActionTarget, pf::Object)
{
    b.method("undo:", [](UndoActionTarget& self, const QVariantList&) {
        self.received << "undo";
        return QVariant();
    });
    b.method("redo:", [](UndoActionTarget& self, const QVariantList&) {
        self.received << "redo";
        return QVariant();
    });
    b.method("copy:", [](UndoActionTarget& self, const QVariantList&) {
        self.received << "copy";
        return QVariant();
    });
}

namespace {

class KeyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        // Waits until the platform reports this window as active; the tests below depend on it
        // being the key window.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
    pf::Window window;
    VNQLApplication application;
};

TEST_F(KeyWindowTest, UndoAndRedoGoToAKeyWindowDelegateThatTakesThemOver)
{
    auto taker = std::make_shared<UndoRedirectingDelegate>();
    auto target = std::make_shared<UndoActionTarget>();
    // setDelegate takes a raw pointer, and the fixture's window outlives taker, so the delegate is
    // cleared again at the end of the test.
    window.setDelegate(taker.get());
    EXPECT_TRUE(application.sendAction(QStringLiteral("undo:"), target.get(), {}));
    EXPECT_TRUE(application.sendAction(QStringLiteral("redo:"), target.get(), {}));
    EXPECT_TRUE(application.sendAction(QStringLiteral("copy:"), target.get(), {}));
    EXPECT_EQ(taker->received, (QStringList{"undo", "redo"}));
    EXPECT_EQ(target->received, QStringList{"copy"});
    window.setDelegate(nullptr);
}

TEST_F(KeyWindowTest, UndoGoesItsOwnWayWhenTheDelegateDoesNotTakeItOver)
{
    auto plain = std::make_shared<UndoKeepingDelegate>();
    auto target = std::make_shared<UndoActionTarget>();
    window.setDelegate(plain.get());
    EXPECT_TRUE(application.sendAction(QStringLiteral("undo:"), target.get(), {}));
    EXPECT_EQ(target->received, QStringList{"undo"});
    EXPECT_TRUE(plain->received.isEmpty());
    window.setDelegate(nullptr);
}

TEST(VNQLApplication, ModalPumpDeliversOnlyTheModalWindowsInputAndBeepsAtClicksElsewhere)
{
    QWidget modal;
    QWidget other;
    modal.show();
    other.show();
    RecordingApplication application;
    // Builds a mouse event at (5,5), replaced by a key event for KeyDown, and sets the event's
    // window field to the widget as well as its number.
    auto made = [](int type, QWidget* window) {
        pf::Event event = pf::Event::mouseEvent(type, QPointF(5, 5), 0, pf::Event::now(),
                                                pf::Event::windowNumberFor(window), 0, 1, 1.0);
        if (type == pf::KeyDown)
            event = pf::Event::keyEvent(type, QPointF(), 0, pf::Event::now(), pf::Event::windowNumberFor(window),
                                        QStringLiteral("a"), QStringLiteral("a"), false, 0);
        event.window = window;
        return event;
    };
    // Clicks with either button outside the modal window beep once. A key press or a mouse-up
    // there is dropped silently. Both kinds of input in the modal window are handed to sendEvent.
    const std::tuple<int, QWidget*, int, int> cases[] = {
        // event, its window, delivered, beeps
        {pf::KeyDown, &other, 0, 0},     {pf::LeftMouseDown, &other, 0, 1}, {pf::RightMouseDown, &other, 0, 1},
        {pf::LeftMouseUp, &other, 0, 0}, {pf::KeyDown, &modal, 1, 0},       {pf::LeftMouseDown, &modal, 1, 0},
    };
    for (const auto& [type, window, delivered, beeps] : cases) {
        // Counters are reset for each case, and each event is posted and then drained by one pump
        // call, so the counts belong to that event alone.
        application.sent.clear();
        application.beeps = 0;
        application.postEvent(made(type, window), false);
        application.fetchAndDispatchEventsModalForWindow(&modal);
        EXPECT_EQ(application.sent.size(), delivered) << type;
        EXPECT_EQ(application.beeps, beeps) << type;
    }

    // Timers still run while the pump takes events.
    bool fired = false;
    // A zero-delay timer has to fire during the pump call, which shows that the pump also runs
    // ordinary queued work.
    QTimer::singleShot(0, [&] { fired = true; });
    application.fetchAndDispatchEventsModalForWindow(&modal);
    EXPECT_TRUE(fired);
}

} // namespace
