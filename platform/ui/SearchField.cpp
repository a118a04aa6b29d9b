/*
 * A text field with a magnifier button on its left that pops up a menu of recent searches and a
 * cancel button on its right that clears the text, all drawn inside the field's own rounded frame.
 * The text sits between the two buttons through cellFrame. Recent searches are kept newest first,
 * without duplicates, capped at m_maximumRecents, and a search joins them only when editing ends
 * by Return. Each click on the magnifier builds a fresh menu from a copy of the template, filling
 * the recents placeholder from the list. Clearing, picking a recent and the usual text edits all
 * send the field's action.
 */
#include "platform/ui/SearchField.h"

#include "platform/graphics/SystemColor.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QPainter>
#include <QPointer>

PF_DEFINE_CLASS_NAMED(pf::SearchField, pf::TextField, "pf::SearchField")
{
    b.property("recentSearches", &pf::SearchField::recentSearches, &pf::SearchField::setRecentSearches);
    b.method("cancel", &pf::SearchField::cancel);
}

namespace pf {

namespace {

// Width of each button; both button rects and the text area inset use it.
constexpr double kButtonWidth = 18;

} // namespace

SearchField::SearchField(QWidget* parent) : TextField(parent)
{
    // Continuous, so the action goes out while typing as well as when editing ends.
    setContinuous(true);
    setSendsActionOnEndEditing(true);
    // The field draws its own rounded frame around the buttons and the text.
    setBezeled(false);
}

void SearchField::setRecentSearches(const QStringList& searches)
{
    m_recents = searches.mid(0, m_maximumRecents);
}

void SearchField::noteRecentSearch(const QString& search)
{
    if (search.isEmpty() || m_maximumRecents == 0)
        return;
    // Dropping earlier copies keeps each search once. Example: recents [a,b,c], maximum 3; noting
    // b gives [b,a,c], then noting d gives [d,b,a].
    m_recents.removeAll(search);
    m_recents.prepend(search);
    m_recents = m_recents.mid(0, m_maximumRecents);
}

void SearchField::textDidEndEditing(FieldEditor& editor, TextMovement movement)
{
    // Ending editing may send the action, which could delete the field; the guard stops the
    // recents from being touched afterwards.
    QPointer<SearchField> self(this);
    TextField::textDidEndEditing(editor, movement);
    // Only searches given by Return count as recent; typing sends many partial ones.
    if (self && movement == TextMovement::Return)
        noteRecentSearch(stringValue());
}

QRectF SearchField::cellFrame() const
{
    // The text area is inset by one button width on each side.
    return bounds().adjusted(kButtonWidth, 0, -kButtonWidth, 0);
}

Ref<Menu> SearchField::searchMenu()
{
    // Without a template there is no menu, and a click on the magnifier does nothing.
    if (!m_template)
        return nullptr;
    Ref<Menu> menu = m_template->copyMenu();
    const bool hasRecents = !m_recents.isEmpty();
    // Walks backwards because the placeholder is replaced by several items; items not yet visited
    // sit at lower indexes and keep them.
    for (int i = menu->numberOfItems() - 1; i >= 0; --i) {
        MenuItem* item = menu->itemAtIndex(i);
        switch (item->tag()) {
        case NSSearchFieldRecentsTitleMenuItemTag:
        case NSSearchFieldClearRecentsMenuItemTag: item->setHidden(!hasRecents); break;
        case NSSearchFieldNoRecentsMenuItemTag: item->setHidden(hasRecents); break;
        case NSSearchFieldRecentsMenuItemTag: {
            menu->removeItemAtIndex(i);
            // Recents go in at the placeholder's place, newest first; the recents tag and
            // represented text let mouseDown recognise a chosen one.
            int at = i;
            for (const QString& search : m_recents) {
                Ref<MenuItem> recent = MenuItem::make(search);
                recent->setRepresentedObject(search);
                recent->setTag(NSSearchFieldRecentsMenuItemTag);
                menu->insertItem(recent, at++);
            }
            break;
        }
        default: break;
        }
    }
    return menu;
}

QRectF SearchField::searchButtonRect() const
{
    const QRectF b = bounds();
    return QRectF(b.x(), b.y(), kButtonWidth, b.height());
}

QRectF SearchField::cancelButtonRect() const
{
    const QRectF b = bounds();
    return QRectF(b.right() - kButtonWidth, b.y(), kButtonWidth, b.height());
}

void SearchField::cancel()
{
    // Any open edit is dropped before the value changes.
    abortEditing();
    setStringValue(QString());
    sendAction();
}

void SearchField::recentChosen(const QString& search)
{
    abortEditing();
    setStringValue(search);
    sendAction();
}

void SearchField::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    if (isEnabled() && searchButtonRect().contains(point)) {
        Ref<Menu> menu = searchMenu();
        if (!menu)
            return;
        QPointer<SearchField> self(this);
        const QRectF b = bounds();
        // Whichever way the field is flipped, this is its visual lower-left corner, so the menu
        // opens below the field.
        const QPointF corner = boundsToWidgetTransform().map(isFlipped() ? b.bottomLeft() : b.topLeft());
        MenuItem* chosen = menu->popUp(mapToGlobal(corner.toPoint()));
        // The field may be gone once the menu closes, hence the guard before acting on the choice.
        if (self && chosen && chosen->tag() == NSSearchFieldRecentsMenuItemTag)
            recentChosen(chosen->representedObject().toString());
        else if (self && chosen && chosen->tag() == NSSearchFieldClearRecentsMenuItemTag)
            m_recents.clear();
        return;
    }
    // The cancel button answers only while there is text.
    if (isEnabled() && !stringValue().isEmpty() && cancelButtonRect().contains(point)) {
        cancel();
        return;
    }
    TextField::mouseDown(event);
}

void SearchField::drawRect(const QRectF& dirtyRect)
{
    Cell::drawUpright(bounds(), [](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SystemColor::grid().qColor(), 1));
        painter.setBrush(SystemColor::textBackground().brush());
        // Radius half the height gives round ends; the 0.5 inset puts the 1-pixel pen on pixel
        // centres.
        const double radius = rect.height() / 2 - 0.5;
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    });
    TextField::drawRect(dirtyRect);
    const QColor glyph = SystemColor::disabledControlText().qColor();
    Cell::drawUpright(searchButtonRect(), [&](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(glyph, 1.5));
        // The lens is centred one unit up and left so the handle, running from 3 to 6 units
        // diagonally, fits in the button.
        const QPointF c = rect.center() - QPointF(1, 1);
        painter.drawEllipse(c, 4, 4);
        painter.drawLine(c + QPointF(3, 3), c + QPointF(6, 6));
    });
    // The cancel glyph shows while there is text or while the field is being edited.
    if (stringValue().isEmpty() && !currentEditor())
        return;
    Cell::drawUpright(cancelButtonRect(), [&](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glyph);
        painter.drawEllipse(rect.center(), 6, 6);
        painter.setPen(QPen(Qt::white, 1.5));
        const QPointF c = rect.center();
        painter.drawLine(c + QPointF(-2.5, -2.5), c + QPointF(2.5, 2.5));
        painter.drawLine(c + QPointF(-2.5, 2.5), c + QPointF(2.5, -2.5));
    });
}

} // namespace pf
