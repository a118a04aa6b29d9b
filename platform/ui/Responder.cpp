/*
 * Implements the responder mix-in: actions, validation and undo lookup go through the Reflective
 * the object also is, and next-responder links are held weakly through liveness tokens. Free
 * functions keep a process-wide table linking widgets to their controllers, store a window's
 * default responder as a property, and move first-responder status by asking the current responder
 * to resign before the new one becomes first responder and only then moving Qt focus. Item
 * validation finds the receiving object through ResponderChain, asks it, and writes the answer
 * back onto the item.
 */
#include "platform/ui/Responder.h"

#include "platform/foundation/Reflective.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ResponderChain.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace pf {

namespace {

// Calls a validation operation of the class; a result that is not a boolean enables.
bool performValidation(Reflective& validator, const QString& selector, const QVariant& item)
{
    const QVariant answer = validator.perform(selector, {item});
    // An invalid variant, as from an operation that returns nothing, enables the item; any valid
    // answer goes through toBool, so an integer 0 disables.
    return answer.isValid() ? answer.toBool() : true;
}

// A controller that is not Reflective has no token, so only the widget pointer and the null check
// decide whether it still counts.
struct ControllerLink {
    QPointer<QWidget> widget;
    Responder* controller = nullptr;
    std::weak_ptr<void> liveness;
    bool reflective = false;

    Responder* get() const
    {
        // Null once the widget is destroyed, or once a Reflective controller's liveness token has
        // expired.
        if (!widget || !controller || (reflective && liveness.expired()))
            return nullptr;
        return controller;
    }
};

QHash<const QWidget*, ControllerLink>& controllerLinks()
{
    // Created on first use and keyed by widget address; setWidgetController, widgetController and
    // the destroyed handlers all share it.
    static QHash<const QWidget*, ControllerLink> links;
    return links;
}

} // namespace

Responder::~Responder() = default;

Reflective* Responder::reflective()
{
    // Cross-cast between sibling bases, because Responder is a mix-in; null when the most-derived
    // class is not a Reflective.
    return dynamic_cast<Reflective*>(this);
}

const Reflective* Responder::reflective() const
{
    return dynamic_cast<const Reflective*>(this);
}

Responder* Responder::nextResponder() const
{
    // Only a Reflective next responder has a token, so only such a one can read as gone.
    if (!m_next || (m_nextIsReflective && m_nextLiveness.expired()))
        return nullptr;
    return m_next;
}

void Responder::setNextResponder(Responder* next)
{
    m_next = next;
    // Cleared first so that a previous next responder's token does not stay attached to a new one
    // that is not Reflective.
    m_nextLiveness.reset();
    m_nextIsReflective = false;
    if (next) {
        if (Reflective* r = next->reflective()) {
            m_nextLiveness = r->livenessToken();
            m_nextIsReflective = true;
        }
    }
}

bool Responder::respondsToAction(const QString& action) const
{
    const Reflective* self = reflective();
    return self && self->respondsTo(action);
}

bool Responder::tryToPerform(const QString& action, const QVariant& sender)
{
    // Walk the explicit links; a cycle ends the walk instead of looping forever.
    QList<Responder*> seen;
    // For links A→B→A the walk visits A and B, stops when A comes round again, and answers false.
    for (Responder* r = this; r && !seen.contains(r); r = r->nextResponder()) {
        seen.append(r);
        if (r->respondsToAction(action)) {
            // The first link that answers performs the action, and no later link is tried.
            r->performAction(action, sender);
            return true;
        }
    }
    return false;
}

void Responder::performAction(const QString& action, const QVariant& sender)
{
    // A responder that is not Reflective performs nothing.
    if (Reflective* self = reflective())
        self->perform(action, {sender});
}

bool Responder::validateMenuItem(MenuItem& item)
{
    Reflective* self = reflective();
    // The class's own validateMenuItem: operation takes precedence; otherwise the virtual general
    // form runs, which a subclass may override.
    if (self && self->respondsTo(QStringLiteral("validateMenuItem:")))
        return performValidation(*self, QStringLiteral("validateMenuItem:"), item.senderValue());
    return validateUserInterfaceItem(item);
}

bool Responder::validateUserInterfaceItem(UserInterfaceItem& item)
{
    Reflective* self = reflective();
    if (self && self->respondsTo(QStringLiteral("validateUserInterfaceItem:")))
        return performValidation(*self, QStringLiteral("validateUserInterfaceItem:"), item.senderValue());
    return true;
}

UndoManager* Responder::undoManager() const
{
    if (UndoManager* own = ownUndoManager())
        return own;
    // Seeded with this object, so a link leading back here ends the walk.
    QList<const Responder*> seen{this};
    for (Responder* r = nextResponder(); r && !seen.contains(r); r = r->nextResponder()) {
        seen.append(r);
        // Ask each link for its own manager only; the base answer would walk again.
        if (UndoManager* manager = r->ownUndoManager())
            return manager;
    }
    return nullptr;
}

Responder* responderForWidget(QWidget* widget)
{
    // Only widgets that are Responders themselves; a controller set through setWidgetController is
    // not returned here.
    return dynamic_cast<Responder*>(widget);
}

void setWidgetController(QWidget* widget, Responder* controller)
{
    if (!widget)
        return;
    auto& links = controllerLinks();
    if (!controller) {
        // A null controller removes the entry at once.
        links.remove(widget);
        return;
    }
    ControllerLink link;
    link.widget = widget;
    link.controller = controller;
    if (Reflective* r = controller->reflective()) {
        link.liveness = r->livenessToken();
        link.reflective = true;
    }
    // Connecting only for a new entry keeps repeated calls for the same widget from stacking
    // destroyed handlers.
    const bool isNew = !links.contains(widget);
    links.insert(widget, link);
    if (isNew)
        QObject::connect(widget, &QObject::destroyed, [widget] { controllerLinks().remove(widget); });
}

Responder* widgetController(const QWidget* widget)
{
    auto& links = controllerLinks();
    auto it = links.find(widget);
    return it == links.end() ? nullptr : it->get();
}

namespace {
const char* const kDefaultResponderProperty = "pfDefaultResponder";
} // namespace

void setDefaultResponder(QWidget* window, QWidget* responder)
{
    if (!window)
        return;
    // Stored on the top-level window, so any widget inside it may be passed.
    window = window->window();
    // Wrapped in a QPointer so a deleted responder later reads as null.
    window->setProperty(kDefaultResponderProperty,
                        responder ? QVariant::fromValue(QPointer<QWidget>(responder)) : QVariant());
}

QWidget* defaultResponder(const QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    QWidget* responder = window->property(kDefaultResponderProperty).value<QPointer<QWidget>>();
    // A responder that has since moved to another window is ignored.
    return responder && responder->window() == window ? responder : nullptr;
}

QWidget* firstResponder(QWidget* window)
{
    if (!window)
        return nullptr;
    QWidget* focus = window->focusWidget();
    // Focus on the window itself, or on a widget outside it, falls back to the window.
    if (focus && focus != window && window->isAncestorOf(focus))
        return focus;
    return window;
}

namespace {

bool accepts(QWidget* widget)
{
    if (Responder* r = responderForWidget(widget))
        return r->acceptsFirstResponder();
    return widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

bool makeFirstResponder(QWidget* window, QWidget* responder)
{
    if (!window)
        return false;
    window = window->window();
    QWidget* current = firstResponder(window);
    // Choosing the current one again answers true without calling resign or become.
    if (responder == current)
        return true;
    if (responder && responder != window) {
        // Acceptance is checked before the current responder is asked to resign, so this refusal
        // leaves everything as it was.
        if (!window->isAncestorOf(responder) || !accepts(responder))
            return false;
    }
    if (current != window) {
        // When the current responder refuses to resign, the function answers false and focus is
        // untouched.
        if (Responder* r = responderForWidget(current); r && !r->resignFirstResponder())
            return false;
    }
    if (!responder || responder == window) {
        // The window itself: the field being edited loses focus and commits.
        if (current != window)
            current->clearFocus();
        return true;
    }
    if (Responder* r = responderForWidget(responder); r && !r->becomeFirstResponder()) {
        // The current responder has already resigned at this point, so its focus is cleared and
        // the window ends up as first responder.
        if (current != window)
            current->clearFocus();
        return false;
    }
    // Qt focus moves only after both sides have agreed.
    responder->setFocus(Qt::OtherFocusReason);
    return true;
}

bool validateUserInterfaceItem(UserInterfaceItem& item)
{
    // Null for an empty action, or for an explicit target that does not answer the action.
    Reflective* target = ResponderChain::targetForAction(item.action(), item.target());
    bool enabled = false;
    if (target) {
        auto* menuItem = dynamic_cast<MenuItem*>(&item);
        // Responder targets go through their virtuals; plain Reflective objects are asked by
        // selector.
        if (Responder* responder = dynamic_cast<Responder*>(target)) {
            enabled = menuItem ? responder->validateMenuItem(*menuItem) : responder->validateUserInterfaceItem(item);
        } else if (menuItem && target->respondsTo(QStringLiteral("validateMenuItem:"))) {
            enabled = performValidation(*target, QStringLiteral("validateMenuItem:"), item.senderValue());
        } else if (target->respondsTo(QStringLiteral("validateUserInterfaceItem:"))) {
            enabled = performValidation(*target, QStringLiteral("validateUserInterfaceItem:"), item.senderValue());
        } else {
            // A target that has neither validation operation enables the item.
            enabled = true;
        }
    }
    // Written back in every case, including no target at all, which disables the item.
    item.setEnabled(enabled);
    return enabled;
}

} // namespace pf
