/*
 * Translates Qt input events into the platform's Event values and converts points between Qt,
 * window and screen coordinates. fromQt first hands back an event set with setReplayed. Otherwise
 * it builds mouse, wheel, key, modifier-change and enter/exit events from the Qt event and its
 * receiver. A process-wide TranslatorState counts clicks and measures pointer deltas between
 * calls, so events must be translated in the order they arrive. Window points have y growing up
 * from the top-level's bottom edge, and screen points go through Screen. A single current event is
 * held for Event::current, and keyBindingSelector turns key downs into action names or typed text.
 */
#include "platform/ui/Event.h"

#include "platform/ui/Screen.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace pf {

namespace {

// Made and started on the first call; Event::now reads its elapsed nanoseconds as seconds.
QElapsedTimer& clock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// Starts the clock when the library loads, so timestamps count from the program's start.
[[maybe_unused]] const bool clockStarted = (clock(), true);

// What the translator remembers between events: clicks for click counts, the last pointer
// position for drag deltas.
struct TranslatorState {
    // With -1 and -1e9, the first press can never continue an earlier click, so it counts 1.
    int lastButton = -1;
    double lastPressTime = -1e9;
    QPointF lastPressGlobal;
    int clickCount = 0;
    // The press last counted, to know it again when Qt hands it on to the parent of a view
    // that left it unhandled: the same press, not another click.
    quint64 lastPressQtTimestamp = 0;
    // True from a release until the next press; a press seen again before any release may be Qt's
    // passed-on copy.
    bool releasedSincePress = true;
    // Global position of the previous translated mouse event, for deltaX and deltaY.
    QPointF lastGlobal;
    bool haveLastGlobal = false;
    // Raised by fillCommon for every translated event, so the first is 1.
    int eventNumber = 0;
};

TranslatorState& state()
{
    static TranslatorState s;
    return s;
}

// Holds the copy set by setCurrent; empty until then, and current() answers null.
std::optional<Event>& currentEvent()
{
    static std::optional<Event> event;
    return event;
}

// Other buttons get their bit position: BackButton (0x08) shifts 8→4→2→1, so it is 3.
int buttonIndex(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: {
        int n = 0;
        for (unsigned b = unsigned(button); b > 1; b >>= 1)
            ++n;
        return n;
    }
    }
}

int mouseType(int button, int leftType, int rightType, int otherType)
{
    return button == 0 ? leftType : button == 1 ? rightType : otherType;
}

// The button a drag follows: the left one first, as the platform reports drags.
int draggedButton(Qt::MouseButtons buttons)
{
    if (buttons & Qt::LeftButton)
        return 0;
    if (buttons & Qt::RightButton)
        return 1;
    return 2;
}

struct KeyInfo {
    char16_t character;
    unsigned short code;
};

// Navigation and editing keys get the platform's character and virtual key code. F1–F35 get
// consecutive function-key characters with an unknown code, so F3 is F1FunctionKey + 2. Any other
// key is nullopt and takes its text from Qt.
std::optional<KeyInfo> specialKey(int key)
{
    switch (key) {
    case Qt::Key_Up: return KeyInfo{UpArrowFunctionKey, kVK_UpArrow};
    case Qt::Key_Down: return KeyInfo{DownArrowFunctionKey, kVK_DownArrow};
    case Qt::Key_Left: return KeyInfo{LeftArrowFunctionKey, kVK_LeftArrow};
    case Qt::Key_Right: return KeyInfo{RightArrowFunctionKey, kVK_RightArrow};
    case Qt::Key_PageUp: return KeyInfo{PageUpFunctionKey, kVK_PageUp};
    case Qt::Key_PageDown: return KeyInfo{PageDownFunctionKey, kVK_PageDown};
    case Qt::Key_Home: return KeyInfo{HomeFunctionKey, kVK_Home};
    case Qt::Key_End: return KeyInfo{EndFunctionKey, kVK_End};
    case Qt::Key_Delete: return KeyInfo{DeleteFunctionKey, kVK_ForwardDelete};
    case Qt::Key_Backspace: return KeyInfo{DeleteCharacter, kVK_Delete};
    case Qt::Key_Escape: return KeyInfo{EscapeCharacter, kVK_Escape};
    case Qt::Key_Return: return KeyInfo{CarriageReturnCharacter, kVK_Return};
    case Qt::Key_Enter: return KeyInfo{EnterCharacter, kVK_ANSI_KeypadEnter};
    case Qt::Key_Tab: return KeyInfo{TabCharacter, kVK_Tab};
    case Qt::Key_Backtab: return KeyInfo{BackTabCharacter, kVK_Tab};
    case Qt::Key_Space: return KeyInfo{u' ', kVK_Space};
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return KeyInfo{char16_t(F1FunctionKey + (key - Qt::Key_F1)), kVK_Unknown};
    return std::nullopt;
}

// These keys become FlagsChanged events, not key down or up.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return true;
    default: return false;
    }
}

QWidget* topLevelOf(QWidget* widget)
{
    return widget ? widget->window() : nullptr;
}

// Maps a receiver-local Qt point into its top-level, then flips y; with no receiver the point
// comes back unchanged.
QPointF windowLocation(QWidget* receiver, QPointF localQt)
{
    QWidget* top = topLevelOf(receiver);
    if (!top)
        return localQt;
    return Event::windowPointFromQt(top, receiver->mapTo(top, localQt));
}

// For key and leave events, which carry no position of their own; an empty point with no receiver.
QPointF windowLocationOfCursor(QWidget* receiver)
{
    QWidget* top = topLevelOf(receiver);
    if (!top)
        return {};
    return Event::windowPointFromQt(top, top->mapFromGlobal(QPointF(QCursor::pos())));
}

// Fills modifiers, window, window number, timestamp and event number; the caller sets type and
// location.
void fillCommon(Event& e, QWidget* receiver, unsigned flags)
{
    e.modifierFlags = flags;
    e.window = topLevelOf(receiver);
    e.windowNumber = Event::windowNumberFor(receiver);
    e.timestamp = Event::now();
    e.eventNumber = ++state().eventNumber;
}

} // namespace

// Qt's Control becomes the Command mask and Meta the Control mask; Shift, Alt and keypad map
// directly.
unsigned modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

// The reverse of modifierFlagsFromQt; bits with no Qt counterpart, such as AlphaShiftKeyMask, are
// dropped.
Qt::KeyboardModifiers qtModifiersFromFlags(unsigned flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & ShiftKeyMask)
        modifiers |= Qt::ShiftModifier;
    if (flags & CommandKeyMask)
        modifiers |= Qt::ControlModifier;
    if (flags & ControlKeyMask)
        modifiers |= Qt::MetaModifier;
    if (flags & AlternateKeyMask)
        modifiers |= Qt::AltModifier;
    if (flags & NumericPadKeyMask)
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

// MouseMoved, entered, exited and scroll-wheel events are not counted as mouse events here.
bool Event::isMouseEventType(int type)
{
    switch (type) {
    case LeftMouseDown:
    case LeftMouseUp:
    case RightMouseDown:
    case RightMouseUp:
    case LeftMouseDragged:
    case RightMouseDragged:
    case OtherMouseDown:
    case OtherMouseUp:
    case OtherMouseDragged: return true;
    default: return false;
    }
}

bool Event::isMouseEventType() const
{
    return isMouseEventType(type);
}

namespace {

// The fields every kind of event carries.
Event baseEvent(int type, QPointF location, unsigned flags, double timestamp, int windowNumber)
{
    Event e;
    e.type = type;
    e.locationInWindow = location;
    e.modifierFlags = flags;
    e.timestamp = timestamp;
    e.windowNumber = windowNumber;
    return e;
}

} // namespace

Event Event::mouseEvent(int type, QPointF location, unsigned flags, double timestamp, int windowNumber, int eventNumber,
                        int clickCount, double pressure)
{
    Event e = baseEvent(type, location, flags, timestamp, windowNumber);
    e.eventNumber = eventNumber;
    e.clickCount = clickCount;
    e.pressure = pressure;
    // Button number follows the type alone: right types 1, other types 2, everything else 0.
    e.buttonNumber = (type == RightMouseDown || type == RightMouseUp || type == RightMouseDragged) ? 1
        : (type == OtherMouseDown || type == OtherMouseUp || type == OtherMouseDragged)            ? 2
                                                                                                   : 0;
    return e;
}

Event Event::keyEvent(int type, QPointF location, unsigned flags, double timestamp, int windowNumber,
                      const QString& characters, const QString& charactersIgnoringModifiers, bool isARepeat,
                      unsigned short keyCode)
{
    Event e = baseEvent(type, location, flags, timestamp, windowNumber);
    e.characters = characters;
    e.charactersIgnoringModifiers = charactersIgnoringModifiers;
    e.isARepeat = isARepeat;
    e.keyCode = keyCode;
    return e;
}

Event Event::otherEvent(int type, QPointF location, unsigned flags, double timestamp, int windowNumber, short subtype)
{
    Event e = baseEvent(type, location, flags, timestamp, windowNumber);
    e.subtype = subtype;
    return e;
}

namespace {

struct Replay {
    const QEvent* qtEvent = nullptr;
    const Event* event = nullptr;
};

Replay& replay()
{
    static Replay r;
    return r;
}

} // namespace

void Event::setReplayed(const QEvent* qtEvent, const Event* event)
{
    // Stores only when both pointers are set; either null clears. fromQt copies *event, so the
    // event must outlive the setting.
    replay() = qtEvent && event ? Replay{qtEvent, event} : Replay{};
}

std::optional<Event> Event::fromQt(const QEvent* event, QWidget* receiver)
{
    if (!event)
        return std::nullopt;
    // Matched by address, so only that very Qt object is replayed.
    if (replay().qtEvent == event) {
        Event replayed = *replay().event;
        // As the receiver sees it: its own window, the queue's copies left out.
        replayed.qtEvent.reset();
        replayed.qtReceiver = nullptr;
        return replayed;
    }
    TranslatorState& s = state();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* me = static_cast<const QMouseEvent*>(event);
        Event e;
        fillCommon(e, receiver, modifierFlagsFromQt(me->modifiers()));
        e.locationInWindow = windowLocation(receiver, me->position());
        const QPointF global = me->globalPosition();
        // Delta from the previous mouse event of any kind, in any window, in Qt global coordinates
        // (y down): from (100,50) to (103,48) gives 3 and -2. The first mouse event leaves the
        // deltas at their defaults.
        if (s.haveLastGlobal) {
            e.deltaX = global.x() - s.lastGlobal.x();
            e.deltaY = global.y() - s.lastGlobal.y();
        }
        s.lastGlobal = global;
        s.haveLastGlobal = true;
        if (event->type() == QEvent::MouseMove) {
            if (me->buttons() == Qt::NoButton) {
                e.type = MouseMoved;
            } else {
                e.buttonNumber = draggedButton(me->buttons());
                e.type = mouseType(e.buttonNumber, LeftMouseDragged, RightMouseDragged, OtherMouseDragged);
                e.pressure = 1.0;
            }
            // Moves report 0, while drags carry the count of the press that began them, so a drag
            // after a double click reports 2.
            e.clickCount = 0;
            if (e.type != MouseMoved)
                e.clickCount = s.clickCount;
            return e;
        }
        e.buttonNumber = buttonIndex(me->button());
        if (event->type() == QEvent::MouseButtonRelease) {
            s.releasedSincePress = true;
            e.type = mouseType(e.buttonNumber, LeftMouseUp, RightMouseUp, OtherMouseUp);
            // A release of the button last pressed reports that press's count; any other button
            // reports 1.
            e.clickCount = e.buttonNumber == s.lastButton ? s.clickCount : 1;
            return e;
        }
        e.type = mouseType(e.buttonNumber, LeftMouseDown, RightMouseDown, OtherMouseDown);
        // The interval is in milliseconds, so 400 becomes 0.4 seconds; the distance is in pixels.
        const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
        const double distance = QGuiApplication::styleHints()->startDragDistance();
        const QPointF moved = global - s.lastPressGlobal;
        // A press continues the series when it uses the same button, comes within the interval and
        // stays within the distance on each axis: a second left press after 0.3 s and 2 px, with
        // 0.4 s and 10 px, counts 2.
        const bool continues = e.buttonNumber == s.lastButton && e.timestamp - s.lastPressTime <= interval
            && std::abs(moved.x()) <= distance && std::abs(moved.y()) <= distance;
        // Qt hands a press on as a copy (its own time and place kept) with no release between.
        const bool passedOn = !s.releasedSincePress && me->timestamp() == s.lastPressQtTimestamp
            && e.buttonNumber == s.lastButton && global == s.lastPressGlobal;
        // A passed-on copy keeps the count it already had instead of counting as another click.
        if (!passedOn)
            s.clickCount = continues ? s.clickCount + 1 : 1;
        s.lastPressQtTimestamp = me->timestamp();
        s.releasedSincePress = false;
        s.lastButton = e.buttonNumber;
        s.lastPressTime = e.timestamp;
        s.lastPressGlobal = global;
        e.clickCount = s.clickCount;
        e.pressure = 1.0;
        return e;
    }
    case QEvent::Wheel: {
        const auto* we = static_cast<const QWheelEvent*>(event);
        Event e;
        fillCommon(e, receiver, modifierFlagsFromQt(we->modifiers()));
        e.type = ScrollWheel;
        e.locationInWindow = windowLocation(receiver, we->position());
        // Qt and the platform agree: positive is away from the user (or to the left).
        e.deltaX = we->angleDelta().x() / 120.0;
        e.deltaY = we->angleDelta().y() / 120.0;
        // Devices that report pixels give precise scrolling deltas; the rest fall back to the
        // notch values.
        if (!we->pixelDelta().isNull()) {
            e.hasPreciseScrollingDeltas = true;
            e.scrollingDeltaX = we->pixelDelta().x();
            e.scrollingDeltaY = we->pixelDelta().y();
        } else {
            e.scrollingDeltaX = e.deltaX;
            e.scrollingDeltaY = e.deltaY;
        }
        return e;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* ke = static_cast<const QKeyEvent*>(event);
        Event e;
        fillCommon(e, receiver, modifierFlagsFromQt(ke->modifiers()));
        // Key events carry the pointer's current window location.
        e.locationInWindow = windowLocationOfCursor(receiver);
        e.qtKey = ke->key();
        if (isModifierKey(ke->key())) {
            // Qt reports the modifiers held before a modifier key changed; the platform
            // reports the state after it.
            unsigned bit = 0;
            switch (ke->key()) {
            case Qt::Key_Shift: bit = ShiftKeyMask; break;
            case Qt::Key_Control: bit = CommandKeyMask; break;
            case Qt::Key_Meta: bit = ControlKeyMask; break;
            case Qt::Key_Alt: bit = AlternateKeyMask; break;
            case Qt::Key_CapsLock: bit = AlphaShiftKeyMask; break;
            default: break;
            }
            // Pressing Shift adds ShiftKeyMask, and releasing it removes the bit. AltGr and the
            // Super keys map to no bit, so their events leave the flags as Qt gave them.
            if (event->type() == QEvent::KeyPress)
                e.modifierFlags |= bit;
            else
                e.modifierFlags &= ~bit;
            e.type = FlagsChanged;
            return e;
        }
        e.type = event->type() == QEvent::KeyPress ? KeyDown : KeyUp;
        e.isARepeat = ke->isAutoRepeat();
        if (auto special = specialKey(ke->key())) {
            e.characters = QString(QChar(special->character));
            e.charactersIgnoringModifiers = e.characters;
            e.keyCode = special->code;
        } else {
            e.characters = ke->text();
            // Without modifiers: the key's own character, lower case unless Shift is held.
            const int key = ke->key();
            // Keeps only key values that are printable Unicode code points: Qt::Key_A (0x41) gives
            // "a", or "A" with Shift.
            if (key > 0 && key < 0x110000 && QChar::isPrint(char32_t(key))) {
                QString base = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
                e.charactersIgnoringModifiers = (ke->modifiers() & Qt::ShiftModifier) ? base : base.toLower();
            } else {
                // Keys outside that range fall back to Qt's text, modifiers included.
                e.charactersIgnoringModifiers = ke->text();
            }
            e.keyCode = kVK_Unknown;
        }
        return e;
    }
    case QEvent::Enter:
    case QEvent::Leave: {
        Event e;
        // Enter and leave events carry no modifiers, so the keyboard is queried.
        fillCommon(e, receiver, modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers()));
        e.type = event->type() == QEvent::Enter ? MouseEntered : MouseExited;
        if (event->type() == QEvent::Enter)
            e.locationInWindow = windowLocation(receiver, static_cast<const QEnterEvent*>(event)->position());
        else
            e.locationInWindow = windowLocationOfCursor(receiver);
        return e;
    }
    // Every other Qt event type has no translation.
    default: return std::nullopt;
    }
}

const Event* Event::current()
{
    const auto& event = currentEvent();
    return event ? &*event : nullptr;
}

void Event::setCurrent(const std::optional<Event>& event)
{
    currentEvent() = event;
}

unsigned Event::currentModifierFlags()
{
    return modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers());
}

QPointF Event::mouseLocation()
{
    return screenPointFromGlobal(QPointF(QCursor::pos()));
}

// Left, right and middle are bits 1, 2 and 4, so left with middle gives 5; other buttons are not
// reported.
unsigned Event::pressedMouseButtons()
{
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    unsigned result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

double Event::now()
{
    return clock().nsecsElapsed() / 1e9;
}

// Numbers are kept as a property on the top-level, so a window keeps its number for its lifetime;
// the first window asked gets 1, and null gives 0.
int Event::windowNumberFor(const QWidget* widget)
{
    if (!widget)
        return 0;
    QWidget* top = widget->window();
    static int next = 0;
    const QVariant number = top->property("pfWindowNumber");
    if (number.isValid())
        return number.toInt();
    const int assigned = ++next;
    top->setProperty("pfWindowNumber", assigned);
    return assigned;
}

QPointF Event::windowPointFromQt(const QWidget* topLevel, QPointF qtPoint)
{
    if (!topLevel)
        return qtPoint;
    // Flips y against the top-level's height: height 300 and Qt y 20 give 280. The same formula
    // undoes itself in qtPointFromWindow.
    return {qtPoint.x(), topLevel->height() - qtPoint.y()};
}

QPointF Event::qtPointFromWindow(const QWidget* topLevel, QPointF windowPoint)
{
    if (!topLevel)
        return windowPoint;
    return {windowPoint.x(), topLevel->height() - windowPoint.y()};
}

// The y-flip between Qt's global coordinates and screen coordinates lives in Screen alone.
QPointF Event::screenPointFromGlobal(QPointF global)
{
    return Screen::fromQt(global);
}

QPointF Event::globalPointFromScreen(QPointF screen)
{
    return Screen::toQt(screen);
}

QString keyBindingSelector(const Event& event, QString* text)
{
    // Text is cleared first, so callers see it empty unless this key typed something.
    if (text)
        text->clear();
    // Only key downs with characters map; key ups, modifier changes and empty text give nothing.
    if (event.type != KeyDown || event.characters.isEmpty())
        return {};
    const char16_t c = event.characters.at(0).unicode();
    const bool shift = event.modifierFlags & ShiftKeyMask;
    switch (c) {
    case LeftArrowFunctionKey: return QStringLiteral("moveLeft:");
    case RightArrowFunctionKey: return QStringLiteral("moveRight:");
    case UpArrowFunctionKey: return QStringLiteral("moveUp:");
    case DownArrowFunctionKey: return QStringLiteral("moveDown:");
    case PageUpFunctionKey: return QStringLiteral("pageUp:");
    case PageDownFunctionKey: return QStringLiteral("pageDown:");
    // Shift+Tab gives insertBacktab, the same as the back-tab character.
    case TabCharacter: return shift ? QStringLiteral("insertBacktab:") : QStringLiteral("insertTab:");
    case BackTabCharacter: return QStringLiteral("insertBacktab:");
    case CarriageReturnCharacter:
    case EnterCharacter: return QStringLiteral("insertNewline:");
    case EscapeCharacter: return QStringLiteral("cancelOperation:");
    case DeleteCharacter: return QStringLiteral("deleteBackward:");
    case DeleteFunctionKey: return QStringLiteral("deleteForward:");
    default: break;
    }
    if (c >= 0xF700 && c <= 0xF8FF)
        return {}; // other function keys type nothing
    // Command or Control chords are shortcuts, not text.
    if (event.modifierFlags & (CommandKeyMask | ControlKeyMask))
        return {};
    bool printable = false;
    // One printable character is enough for all of the characters to be handed over as text, any
    // unprintable ones included.
    for (QChar ch : event.characters)
        printable = printable || ch.isPrint();
    if (printable && text)
        *text = event.characters;
    // Typed text answers no selector; callers tell it apart by the text.
    return {};
}

} // namespace pf
