/*
 * A menu item keeps its title, action, state, keys and look in plain fields and copies them into a
 * QAction only after qAction has made one. Each setter that changes the look calls sync, which
 * does nothing until that QAction exists. The QAction is either the item's own parentless
 * QWidgetAction, whose triggered signal calls performAction through a weak reference, or the
 * submenu's menu action when the item has a submenu. sync also decides whether the title needs a
 * MenuItemRow widget in place of the plain row. Choosing the item runs performAction, which
 * validates the item and sends its action through the application.
 */
#include "platform/ui/MenuItem.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

// Exposes the item's settings as named properties. state is passed as an int inside a QVariant and
// cast back to ControlState when it is set.
PF_DEFINE_CLASS_NAMED(pf::MenuItem, pf::Object, "pf::MenuItem")
{
    b.property("title", &pf::MenuItem::title, &pf::MenuItem::setTitle);
    b.property("tag", &pf::MenuItem::tag, &pf::MenuItem::setTag);
    b.property("representedObject", &pf::MenuItem::representedObject, &pf::MenuItem::setRepresentedObject);
    b.property("enabled", &pf::MenuItem::isEnabled, &pf::MenuItem::setEnabled);
    b.property("hidden", &pf::MenuItem::isHidden, &pf::MenuItem::setHidden);
    b.property("indentationLevel", &pf::MenuItem::indentationLevel, &pf::MenuItem::setIndentationLevel);
    b.property("toolTip", &pf::MenuItem::toolTip, &pf::MenuItem::setToolTip);
    b.property("action", &pf::MenuItem::action, &pf::MenuItem::setAction);
    b.property(
        "state", [](const pf::MenuItem& item) { return QVariant(int(item.state())); },
        [](pf::MenuItem& item, const QVariant& value) { item.setState(pf::ControlState(value.toInt())); }, true);
}

namespace pf {

namespace {

// Left margin added per indentation level. The clamp in setIndentationLevel caps this at 15
// levels, which is 180 points on top of the row's fixed 24.
constexpr int kIndentationStep = 12;

// The row an item shows when its title has a colour or an underline or it is indented,
// which a plain menu row cannot draw. Clicking it chooses the item.
class MenuItemRow : public QLabel {
public:
    // The action is held in a QPointer, so a deleted action reads as null instead of dangling.
    // setIndent(0) sets the starting margins.
    explicit MenuItemRow(QAction* action) : m_action(action)
    {
        // Without auto-fill, the background role that setHighlighted switches to would not be
        // painted.
        setAutoFillBackground(true);
        setMouseTracking(true);
        setIndent(0);
    }

    // The left margin is 24 plus the indent, the right margin is 24, and top and bottom are 3
    // each. For example, indentation level 2 gives 24 + 2 * 12 = 48 points on the left.
    void setIndent(int indent) { setContentsMargins(indent + 24, 3, 24, 3); }

protected:
    void enterEvent(QEnterEvent*) override { setHighlighted(true); }
    void leaveEvent(QEvent*) override { setHighlighted(false); }
    // Only a left-button release on an enabled action chooses the item. Every open popup is closed
    // until none is active, then the action is triggered.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_action || !m_action->isEnabled())
            return;
        // Closing the popups can destroy this row or the action, so a local guard is kept and
        // checked, rather than the member being read afterwards.
        QPointer<QAction> action(m_action);
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (action)
            action->trigger();
    }

private:
    // The background turns to the highlight colour only for an enabled action. The text colour
    // follows the hover state either way.
    void setHighlighted(bool on)
    {
        setBackgroundRole(on && m_action && m_action->isEnabled() ? QPalette::Highlight : QPalette::Window);
        setForegroundRole(on ? QPalette::HighlightedText : QPalette::WindowText);
    }

    QPointer<QAction> m_action;
};

// Draws a 2-pixel horizontal dash in the palette's text colour on a transparent 16×16 pixmap. It
// serves as the Mixed-state icon when the item has no image.
QIcon mixedStateIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 2));
    painter.drawLine(4, 8, 12, 8);
    return QIcon(pixmap);
}

} // namespace

MenuItem::MenuItem() = default;

// Clears the submenu's back link only if it still names this item's menu. Deletes the QAction only
// when it is the item's own, because a submenu's menu action belongs to that submenu's QMenu.
MenuItem::~MenuItem()
{
    if (m_submenu && m_submenu->m_supermenu == m_menu)
        m_submenu->m_supermenu = nullptr;
    if (m_qaction && !m_submenu)
        delete m_qaction.data();
}

// No sync is needed here, since no QAction exists yet.
Ref<MenuItem> MenuItem::make(const QString& title, const QString& action, const QKeySequence& keyEquivalent)
{
    auto item = std::make_shared<MenuItem>();
    item->m_title = title;
    item->m_action = action;
    item->m_keyEquivalent = keyEquivalent;
    return item;
}

Ref<MenuItem> MenuItem::separator()
{
    auto item = std::make_shared<MenuItem>();
    item->m_separator = true;
    // sync also forces separators disabled, whatever m_enabled says.
    item->m_enabled = false;
    return item;
}

void MenuItem::setTitle(const QString& title)
{
    m_title = title;
    sync();
}

// Replaces the attributes as a whole. setTitle leaves them as they are.
void MenuItem::setAttributedTitle(const QString& title, const MenuItemTitleAttributes& attributes)
{
    m_title = title;
    m_attributes = attributes;
    sync();
}

// A title counts as attributed when any one of the font, a valid colour or the underline is set.
bool MenuItem::hasAttributedTitle() const
{
    return m_attributes.font || m_attributes.color.isValid() || m_attributes.underline;
}

// No sync here: the QAction does not show the action name, and performAction reads it when the
// item is chosen.
void MenuItem::setAction(const QString& action)
{
    m_action = action;
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    sync();
}

void MenuItem::setHidden(bool hidden)
{
    m_hidden = hidden;
    sync();
}

void MenuItem::setState(ControlState state)
{
    m_state = state;
    sync();
}

void MenuItem::setImage(const QIcon& image)
{
    m_image = image;
    sync();
}

void MenuItem::setIndentationLevel(int level)
{
    // Out-of-range levels are pinned, not rejected. For example, -3 becomes 0 and 20 becomes 15.
    m_indentation = std::clamp(level, 0, 15);
    sync();
}

void MenuItem::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    sync();
}

void MenuItem::setKeyEquivalent(const QKeySequence& key)
{
    m_keyEquivalent = key;
    sync();
}

void MenuItem::setAlternateKeyEquivalents(const QList<QKeySequence>& keys)
{
    m_alternateKeys = keys;
    sync();
}

// Re-attaching a submenu to the same menu passes the assertion. A menu that already belongs to a
// different menu does not.
void MenuItem::setSubmenu(const Ref<Menu>& submenu)
{
    PF_ASSERT(!submenu || !submenu->m_supermenu || submenu->m_supermenu == m_menu,
              "the menu is already a submenu of another menu");
    // Order matters here. The old submenu's back link is released, the item's own QAction is
    // deleted (never the old submenu's), and the pointer is cleared in both cases. This way the
    // next qAction call builds the right kind of action, after which the menu is told to rebuild.
    if (m_submenu)
        m_submenu->m_supermenu = nullptr;
    // The item's own QAction gives way to the submenu's.
    if (m_qaction && !m_submenu)
        delete m_qaction.data();
    m_qaction = nullptr;
    m_submenu = submenu;
    if (m_submenu)
        m_submenu->m_supermenu = m_menu;
    if (m_menu)
        m_menu->itemChanged(this);
}

QVariant MenuItem::senderValue() const
{
    // The cast is needed because the method is const but the variant carries a non-const pointer
    // to the item.
    return toVariant(std::const_pointer_cast<MenuItem>(ref<MenuItem>()));
}

// Builds the QAction lazily. A submenu lends its QMenu's menu action; otherwise a new
// QWidgetAction is made so that sync can attach a custom row later.
QAction* MenuItem::qAction()
{
    if (!m_qaction) {
        if (m_submenu) {
            m_qaction = m_submenu->qMenu()->menuAction();
        } else {
            auto* action = new QWidgetAction(nullptr);
            // The lambda captures only a weak reference, so the action never keeps the item alive.
            // A trigger that arrives after the item is gone does nothing.
            Weak<MenuItem> weakSelf = weak<MenuItem>();
            QObject::connect(action, &QAction::triggered, action, [weakSelf] {
                if (Ref<MenuItem> self = weakSelf.lock())
                    self->performAction();
            });
            m_qaction = action;
        }
        // Pushes all the state set before the action existed.
        sync();
    }
    return m_qaction;
}

void MenuItem::sync()
{
    QAction* action = m_qaction;
    if (!action)
        return;
    action->setSeparator(m_separator);
    action->setText(m_title);
    action->setToolTip(m_toolTip);
    action->setVisible(!m_hidden);
    // The key equivalent always goes first. For example, Ctrl++ with alternates [Ctrl+=] becomes
    // the shortcut list [Ctrl++, Ctrl+=], and the menu displays Ctrl++.
    if (m_alternateKeys.isEmpty()) {
        action->setShortcut(m_keyEquivalent);
    } else {
        // The first shortcut is the one the menu shows.
        QList<QKeySequence> keys{m_keyEquivalent};
        keys += m_alternateKeys;
        action->setShortcuts(keys);
    }
    // Closed menus keep their items live for shortcuts; validation happens on use.
    const bool open = m_menu && m_menu->isOpen();
    // While the menu is closed the action stays enabled, so shortcuts still reach performAction,
    // which decides there. While the menu is open, m_enabled shows. Separators are always
    // disabled.
    action->setEnabled(m_separator ? false : (m_enabled || !open));
    // An attribute font wins over the menu's font. If neither is set, the action's font is left as
    // it was.
    if (m_attributes.font)
        action->setFont(*m_attributes.font);
    else if (m_menu && m_menu->m_font)
        action->setFont(*m_menu->m_font);

    // Only On makes the action checkable, so Off and Mixed draw no check mark. Mixed gets the dash
    // icon instead, unless an image is set.
    const bool on = m_state == ControlState::On;
    action->setCheckable(on);
    action->setChecked(on);
    if (!m_image.isNull())
        action->setIcon(m_image);
    else if (m_state == ControlState::Mixed)
        action->setIcon(mixedStateIcon());
    else
        action->setIcon(QIcon());

    // Only the item's own QWidgetAction can host a row. A submenu's menu action stops here.
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    if (!widgetAction)
        return;
    auto* row = dynamic_cast<MenuItemRow*>(widgetAction->defaultWidget());
    // For example, a title with a colour, an underline or indentation level 1 needs a row. A bold
    // font alone does not, since the action's own font shows it.
    const bool needsRow = !m_separator && (m_attributes.color.isValid() || m_attributes.underline || m_indentation > 0);
    if (!needsRow) {
        // Ignored by Qt while a menu shows the row; the menu syncs again once it lets go.
        if (row)
            widgetAction->setDefaultWidget(nullptr);
        return;
    }
    // The row is made once and reused by later syncs.
    if (!row) {
        row = new MenuItemRow(action);
        widgetAction->setDefaultWidget(row);
    }
    row->setIndent(m_indentation * kIndentationStep);
    // The font is the attribute font, else the menu's font, else the application's QMenu font. The
    // underline is applied to that copy.
    QFont font = m_attributes.font.value_or(m_menu && m_menu->m_font ? *m_menu->m_font : QApplication::font("QMenu"));
    font.setUnderline(m_attributes.underline);
    row->setFont(font);
    // The row replaces the plain menu row, so the check mark or dash is written into the text.
    const QString prefix = on            ? QStringLiteral("\u2713 ")
        : m_state == ControlState::Mixed ? QStringLiteral("\u2013 ")
                                         : QString();
    row->setText(prefix + m_title);
    row->setToolTip(m_toolTip);
    // Uses the same enable rule as the action above.
    row->setEnabled(m_enabled || !open);
    // Starts from the QMenu palette. A colour attribute overrides WindowText, the role
    // setHighlighted uses for unhighlighted text.
    QPalette palette = QApplication::palette("QMenu");
    if (m_attributes.color.isValid())
        palette.setColor(QPalette::WindowText, m_attributes.color);
    row->setPalette(palette);
}

bool MenuItem::performAction()
{
    // Separators and items without an action name answer false without beeping.
    if (m_separator || m_action.isEmpty())
        return false;
    bool enabled = m_enabled;
    // The validator decides when there is no menu or the menu enables its items itself. Otherwise
    // m_enabled decides.
    if (!m_menu || m_menu->autoenablesItems())
        enabled = validateUserInterfaceItem(*this);
    if (!enabled) {
        Application::beep();
        return false;
    }
    // The item may be removed by its own action; keep it alive until the send returns.
    Ref<MenuItem> keep = ref<MenuItem>();
    // target() may be null; the action is then sent without an explicit target.
    return Application::shared()->sendAction(m_action, target(), senderValue());
}

} // namespace pf
