/*
 * Implements a toolbar item on top of a QAction. Each setter stores its value and then pushes it
 * to the item's QAction, if one has been made yet. qAction makes that action lazily: a
 * QWidgetAction holding the view, or a plain QAction whose trigger calls sendAction. Validation
 * goes to the view when it is a UserInterfaceItem, and otherwise to the item itself when it has an
 * action. The item deletes its QAction when it is destroyed and when the view changes, so the next
 * qAction call builds one for the new view.
 */
#include "platform/ui/ToolbarItem.h"

#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QWidgetAction>

// Exposes itemIdentifier as read-only, and label and tag through their setters, so label changes
// made by reflection still reach the QAction.
PF_DEFINE_CLASS_NAMED(pf::ToolbarItem, pf::Object, "pf::ToolbarItem")
{
    b.property("itemIdentifier", &pf::ToolbarItem::itemIdentifier);
    b.property("label", &pf::ToolbarItem::label, &pf::ToolbarItem::setLabel);
    b.property("tag", &pf::ToolbarItem::tag, &pf::ToolbarItem::setTag);
}

namespace pf {

ToolbarItem::ToolbarItem(QString identifier) : m_identifier(std::move(identifier))
{
}

ToolbarItem::~ToolbarItem()
{
    // The action is made with no parent, so the item owns it. QPointer turns this into deleting
    // null when Qt has already destroyed the action.
    delete m_qaction.data();
}

Ref<ToolbarItem> ToolbarItem::make(const QString& identifier)
{
    return std::make_shared<ToolbarItem>(identifier);
}

void ToolbarItem::setLabel(const QString& label)
{
    m_label = label;
    // updateAction does nothing until qAction has been called, so setters can run before the item
    // is shown.
    updateAction();
}

void ToolbarItem::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    updateAction();
}

void ToolbarItem::setImage(const QIcon& image)
{
    m_image = image;
    updateAction();
}

void ToolbarItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateAction();
}

void ToolbarItem::setView(QWidget* view)
{
    // Setting the same view again keeps the existing action and the widget it holds.
    if (view == m_view)
        return;
    if (m_qaction) {
        // A QWidgetAction keeps the widget it was given; the item's action is made anew.
        delete m_qaction.data();
    }
    // With the old action gone, the next qAction call wraps this view, or makes a plain button
    // when the view is null.
    m_view = view;
}

QVariant ToolbarItem::senderValue() const
{
    // The action's receiver gets the item itself, as a shared reference, as its sender.
    return toVariant(std::const_pointer_cast<ToolbarItem>(ref<ToolbarItem>()));
}

void ToolbarItem::validate()
{
    if (m_view) {
        // Only a view that is also a UserInterfaceItem is validated on its own; any other view
        // falls through to the item's action check.
        if (auto* control = dynamic_cast<UserInterfaceItem*>(m_view.data())) {
            pf::validateUserInterfaceItem(*control);
            return;
        }
    }
    // An item with no action and no such view is left as it is.
    if (!m_action.isEmpty())
        pf::validateUserInterfaceItem(*this);
}

bool ToolbarItem::sendAction()
{
    // Nothing is sent, and false is returned, when the item has no action or is disabled.
    if (m_action.isEmpty() || !m_enabled)
        return false;
    return Application::shared()->sendAction(m_action, m_target.get(), senderValue());
}

QAction* ToolbarItem::qAction()
{
    if (m_qaction)
        return m_qaction;
    if (m_view) {
        // A bar lays its widgets out by their size hints. A view sized by its frame has none,
        // and would be squeezed to nothing; it keeps the size it was given instead.
        if (qobject_cast<View*>(m_view.data()) && !m_view->sizeHint().isValid() && !m_view->size().isEmpty())
            m_view->setMinimumSize(m_view->size());
        // Made with no parent, like the plain action; the item's destructor deletes it.
        auto* action = new QWidgetAction(nullptr);
        action->setDefaultWidget(m_view);
        m_qaction = action;
    } else {
        m_qaction = new QAction(nullptr);
        // The action is the connection's context, so the connection ends when the item deletes the
        // action.
        QObject::connect(m_qaction.data(), &QAction::triggered, m_qaction.data(), [this] { sendAction(); });
    }
    updateAction();
    return m_qaction;
}

void ToolbarItem::updateAction()
{
    if (!m_qaction)
        return;
    m_qaction->setText(m_label);
    m_qaction->setIcon(m_image);
    // An item with no tool tip of its own shows its label instead.
    m_qaction->setToolTip(m_toolTip.isEmpty() ? m_label : m_toolTip);
    m_qaction->setEnabled(m_enabled);
}

} // namespace pf
