/*
 * Makes a set() cursor and a stack of pushed cursors share Qt's application override-cursor stack
 * through one process-wide record. The set cursor takes the bottom entry, and each push adds one
 * above it. A set() or clearSetCursor() made while pushes are outstanding is only recorded, and
 * the last pop() applies it. current() reads the top override while pushes exist, else the
 * recorded set cursor, else the arrow.
 */
#include "platform/ui/Cursor.h"

#include "platform/ui/Bundle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace pf {

namespace {
// pushes counts only the entries push() added, so pop() never restores an entry it did not place.
struct CursorState {
    bool setActive = false; // a set() cursor is on Qt's override stack, below any pushes
    // Set when clearSetCursor() comes while pushes are outstanding; the last pop() then removes
    // the set cursor's entry.
    bool clearPending = false;
    int pushes = 0;
    Cursor setCursor;
};

CursorState& state()
{
    static CursorState s;
    return s;
}
} // namespace

// Qt takes an integer hot spot, so coordinates round to nearest: a hot spot of (7.5, 7.5) becomes
// (8, 8).
Cursor::Cursor(const QImage& image, QPointF hotSpot)
    : m_cursor(QPixmap::fromImage(image), int(std::lround(hotSpot.x())), int(std::lround(hotSpot.y())))
{
}

const Cursor& Cursor::arrow()
{
    static const Cursor c{QCursor(Qt::ArrowCursor)};
    return c;
}

const Cursor& Cursor::crosshair()
{
    static const Cursor c{QCursor(Qt::CrossCursor)};
    return c;
}

const Cursor& Cursor::openHand()
{
    static const Cursor c{QCursor(Qt::OpenHandCursor)};
    return c;
}

const Cursor& Cursor::closedHand()
{
    static const Cursor c{QCursor(Qt::ClosedHandCursor)};
    return c;
}

const Cursor& Cursor::disappearingItem()
{
    static const Cursor c = [] {
        const QImage image = Bundle::main().imageForResource(QStringLiteral("DisappearingItem"));
        if (image.isNull())
            return Cursor(QCursor(Qt::ForbiddenCursor));
        return Cursor(image, QPointF(image.width() / 2.0, image.height() / 2.0));
    }();
    return c;
}

QPointF Cursor::hotSpot() const
{
    return QPointF(m_cursor.hotSpot());
}

QImage Cursor::image() const
{
    return m_cursor.pixmap().toImage();
}

void Cursor::set() const
{
    CursorState& s = state();
    s.setCursor = *this;
    s.clearPending = false;
    if (s.pushes > 0 && s.setActive)
        return; // shows once the pushed cursors are popped
    // With no pushes, the bottom entry is swapped in place rather than stacked, so repeated set()
    // calls never grow Qt's stack.
    if (s.setActive) {
        QGuiApplication::changeOverrideCursor(m_cursor);
    } else if (s.pushes == 0) {
        QGuiApplication::setOverrideCursor(m_cursor);
        s.setActive = true;
    }
}

void Cursor::clearSetCursor()
{
    CursorState& s = state();
    if (!s.setActive)
        return;
    if (s.pushes > 0) {
        s.clearPending = true;
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    s.setActive = false;
}

void Cursor::push() const
{
    QGuiApplication::setOverrideCursor(m_cursor);
    ++state().pushes;
}

void Cursor::pop()
{
    CursorState& s = state();
    if (s.pushes == 0)
        return; // an unbalanced pop must not remove a cursor someone else set
    QGuiApplication::restoreOverrideCursor();
    --s.pushes;
    if (s.pushes == 0 && s.setActive) {
        if (s.clearPending) {
            QGuiApplication::restoreOverrideCursor();
            s.setActive = false;
            s.clearPending = false;
        } else {
            // The bottom entry still holds the cursor set before the pushes; a set() made since
            // was only recorded, so it is applied here.
            QGuiApplication::changeOverrideCursor(s.setCursor.qCursor());
        }
    }
}

Cursor Cursor::current()
{
    const CursorState& s = state();
    if (s.pushes > 0 && QGuiApplication::overrideCursor())
        return Cursor(*QGuiApplication::overrideCursor());
    if (s.setActive)
        return s.setCursor;
    return arrow();
}

} // namespace pf
