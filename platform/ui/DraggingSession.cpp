/*
 * Runs one drag at a time from a source in this process over QDrag, converting between the
 * platform's operation bits and Qt drop actions. begin checks the parts, asks the source for its
 * two masks, and hands over to run. run marks itself as the current session, builds a QDrag from
 * the pasteboard and polls the pointer while exec's nested loop runs. It then works out the final
 * operation from a drop recorded by an in-process destination, from Qt's result when another
 * program took it, or as delete for a drop outside every window. The source hears will-begin,
 * moved and ended in that order.
 */
#include "platform/ui/DraggingSession.h"

#include "platform/foundation/Log.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace pf {

namespace {
// The session whose run is under way; begin refuses while it is set, and run's Reset clears it on
// every way out.
DraggingSession* g_current = nullptr;
// Raised for each drag that passes begin's part check, so the first drag is 1; a drag then refused
// for empty masks still uses up a number.
int g_nextSequence = 0;

DraggingSession::ExecHook& execHook()
{
    static DraggingSession::ExecHook hook;
    return hook;
}
} // namespace

DraggingInfo::DraggingInfo(Ref<Pasteboard> pasteboard, DraggingSource* source, unsigned sourceOperationMask,
                           QPointF locationInWindow, QWidget* destinationWindow, int sequenceNumber)
    : m_pasteboard(std::move(pasteboard)), m_source(source), m_mask(sourceOperationMask), m_location(locationInWindow),
      m_window(destinationWindow), m_sequence(sequenceNumber)
{
}

DraggingSession::DraggingSession(QWidget* sourceWidget, Ref<Pasteboard> pasteboard, DraggingSource* source)
    : m_sourceWidget(sourceWidget), m_pasteboard(std::move(pasteboard)), m_source(source)
{
}

DraggingSession::~DraggingSession() = default;

DraggingSession* DraggingSession::current()
{
    return g_current;
}

unsigned DraggingSession::operationMask(DraggingContext context) const
{
    return context == DraggingContext::WithinApplication ? m_localMask : m_outsideMask;
}

void DraggingSession::recordDrop(unsigned operation)
{
    m_dropRecorded = true;
    m_droppedOperation = operation;
}

// Move, Generic and Private all fold into MoveAction, and Delete has no Qt action, so it drops
// out; Copy|Private (9) gives Copy|Move.
Qt::DropActions DraggingSession::qtActionsForMask(unsigned mask)
{
    Qt::DropActions actions;
    if (mask & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    if (mask & (DragOperationMove | DragOperationGeneric | DragOperationPrivate))
        actions |= Qt::MoveAction;
    return actions;
}

Qt::DropAction DraggingSession::qtActionForOperation(unsigned operation)
{
    // The destination's answer may name several operations; the platform's preference order.
    if (operation & (DragOperationMove | DragOperationGeneric | DragOperationPrivate))
        return Qt::MoveAction;
    if (operation & DragOperationCopy)
        return Qt::CopyAction;
    if (operation & DragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// MoveAction comes back as Move|Generic, so Private offered to Qt returns as Move|Generic rather
// than Private.
unsigned DraggingSession::maskForQtActions(Qt::DropActions actions)
{
    unsigned mask = DragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= DragOperationCopy;
    if (actions & Qt::LinkAction)
        mask |= DragOperationLink;
    if (actions & Qt::MoveAction)
        mask |= DragOperationMove | DragOperationGeneric;
    return mask;
}

void DraggingSession::setExecHookForTesting(ExecHook hook)
{
    execHook() = std::move(hook);
}

QPixmap DraggingSession::dragImageFromWidget(QWidget* widget, const QRect& rect)
{
    if (!widget)
        return {};
    return widget->grab(rect.isNull() ? QRect(QPoint(0, 0), QPoint(-1, -1)) : rect);
}

// Uses frame geometry, so the title bar counts as inside; hidden windows are skipped.
bool DraggingSession::pointerOverApplicationWindow(QPoint global)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->frameGeometry().contains(global))
            return true;
    }
    return false;
}

unsigned DraggingSession::begin(QWidget* sourceWidget, const Ref<Pasteboard>& pasteboard, DraggingSource* source,
                                const QPixmap& image, QPoint imageOffset, const Event& event)
{
    (void)event;
    // The event argument is unused; a missing widget, pasteboard or source, or a drag already
    // running, ends it here without calling the source.
    if (!sourceWidget || !pasteboard || !source || g_current)
        return DragOperationNone; // one drag at a time, and only with all its parts
    // The session lives on this stack frame for the whole nested loop, which is why current() is
    // only valid during run.
    DraggingSession session(sourceWidget, pasteboard, source);
    session.m_sequence = ++g_nextSequence;
    session.m_localMask = source->draggingSourceOperationMask(DraggingContext::WithinApplication);
    session.m_outsideMask = source->draggingSourceOperationMask(DraggingContext::OutsideApplication);
    if (session.m_localMask == DragOperationNone && session.m_outsideMask == DragOperationNone)
        return DragOperationNone;
    return session.run(image, imageOffset);
}

// Reports only when the pointer has moved since the last tick or since the drag began, converted
// to screen coordinates.
void DraggingSession::tick()
{
    const QPoint global = QCursor::pos();
    if (global == m_lastGlobal)
        return;
    m_lastGlobal = global;
    if (m_source)
        m_source->draggingSessionMovedTo(*this, Event::screenPointFromGlobal(QPointF(global)));
}

unsigned DraggingSession::run(const QPixmap& image, QPoint imageOffset)
{
    g_current = this;
    // Clears the current session on every return path of run.
    struct Reset {
        ~Reset() { g_current = nullptr; }
    } reset;

    m_lastGlobal = QCursor::pos();
    m_source->draggingSessionWillBegin(*this, Event::screenPointFromGlobal(QPointF(m_lastGlobal)));

    auto* drag = new QDrag(m_sourceWidget);
    drag->setMimeData(m_pasteboard->makeMimeData());
    if (!image.isNull()) {
        drag->setPixmap(image);
        // The image's top-left sits at imageOffset from the pointer, so the pointer is at minus
        // that offset inside the image: an offset of (-10, -5) gives a hot spot of (10, 5).
        drag->setHotSpot(-imageOffset);
    }
    // Copy is always offered to Qt, so a source offering only Delete still gets a Qt drag.
    const Qt::DropActions supported = qtActionsForMask(m_localMask | m_outsideMask) | Qt::CopyAction;
    // When neither mask has a bit Qt can carry, this is IgnoreAction and exec is given Copy
    // instead.
    const Qt::DropAction preferred = qtActionForOperation(m_localMask | m_outsideMask);

    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start();
    Qt::DropAction result;
    // A test hook, when set, replaces exec entirely; the timer still runs around it.
    if (execHook())
        result = execHook()(*drag, supported);
    else
        result = drag->exec(supported, preferred == Qt::IgnoreAction ? Qt::CopyAction : preferred);
    timer.stop();
    drag->deleteLater();

    const QPoint endGlobal = QCursor::pos();
    unsigned operation = DragOperationNone;
    // An in-process drop is limited to the local mask, or kept whole when the local mask is empty;
    // if that leaves nothing, the destination's answer stands. Dropped Copy|Move (17) with local
    // Move (16) gives Move.
    if (m_dropRecorded) {
        operation = m_droppedOperation & (m_localMask ? m_localMask : DragOperationEvery);
        if (operation == DragOperationNone)
            operation = m_droppedOperation;
    } else if (result != Qt::IgnoreAction) {
        // Another program took it: report what it chose, within what was offered outside.
        operation = maskForQtActions(result) & m_outsideMask;
        // Narrowed to one operation, preferring Move, then Copy, then Link. With an outside mask
        // of Generic only, Qt's Move gives Move|Generic & Generic = Generic, which none of these
        // branches narrows, so Generic is reported.
        if (operation & DragOperationMove)
            operation = DragOperationMove;
        else if (operation & DragOperationCopy)
            operation = DragOperationCopy;
        else if (operation & DragOperationLink)
            operation = DragOperationLink;
    } else if ((m_outsideMask & DragOperationDelete) && !pointerOverApplicationWindow(endGlobal)) {
        // Nobody took the drop and the pointer ended outside all of the application's windows.
        operation = DragOperationDelete;
    }
    // The source gets the pointer position where the drag ended and the same operation begin
    // returns.
    if (m_source)
        m_source->draggingSessionEnded(*this, Event::screenPointFromGlobal(QPointF(endGlobal)), operation);
    return operation;
}

} // namespace pf
