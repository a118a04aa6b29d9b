/*
 * Attaches top-level widgets to windows as window-modal sheets, showing one per window and
 * queueing the rest in the process-wide SheetTracker. beginSheet builds a SheetRecord, appends it
 * to the window's queue and calls showNext, which reparents the front record's widget as a
 * frameless child dialog and positions it. An end comes through finish (endSheet, or a QDialog's
 * finished signal), which undoes the reparenting, runs the completion and then shows the next
 * queued record. Destroyed signals on windows and sheets lead to windowDestroyed and
 * sheetDestroyed, which complete the affected records with kModalResponseAbort. The tracker's
 * event filter keeps a shown sheet placed as its window moves or resizes, or as the sheet itself
 * resizes.
 */
#include "platform/ui/Sheet.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Reflective.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>

namespace pf {

namespace {

// One begun sheet: the pair it ties, the completion still owed, what show() changed so that
// restore can undo it, and the two connections to drop when it ends. It is shared so that the
// QDialog::finished lambda can hold it weakly.
struct SheetRecord {
    QPointer<QWidget> sheet;
    QWidget* sheetAddress = nullptr; // the key while the widget may already be gone
    QPointer<QWidget> window;
    // Each ending path moves this out before calling it, so a record completes at most once even
    // if a second path reaches it later.
    Sheet::Completion completion;
    QPointer<QWidget> oldParent;
    Qt::WindowFlags oldFlags;
    Qt::WindowModality oldModality = Qt::NonModal;
    // Set only by show(); restore and windowDestroyed undo the reparenting only when it is true,
    // and attached() reports a front record only when it is true.
    bool shown = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection sheetDestroyed;
};
using RecordRef = std::shared_ptr<SheetRecord>;

// Keeps the sheets of every window in order (the front one is shown) and follows the windows
// and sheets it knows to keep sheets in place and to end them when either goes away.
class SheetTracker : public QObject {
public:
    static SheetTracker& shared()
    {
        static auto* tracker = new SheetTracker; // lives as long as the process
        return *tracker;
    }

    // Keyed by top-level window address; the front record is either the shown sheet or the next to
    // be shown.
    std::map<const QWidget*, std::deque<RecordRef>> queues;
    // One destroyed connection per window, made together with the event filter for the window's
    // first sheet and dropped by forgetWindowIfIdle once its queue is empty.
    std::map<const QWidget*, QMetaObject::Connection> windowConnections;

    // Searches every queue by the stored address rather than the QPointer, so a record is still
    // found while its widget is being destroyed; beginSheet also uses this to reject a sheet that
    // is already queued anywhere.
    RecordRef find(const QWidget* sheet) const
    {
        for (const auto& [window, queue] : queues)
            for (const auto& record : queue)
                if (record->sheetAddress == sheet)
                    return record;
        return nullptr;
    }

    // A front record that is still waiting gives null, so a window with only queued sheets reports
    // none attached.
    RecordRef attached(const QWidget* window) const
    {
        auto it = queues.find(window);
        if (it == queues.end() || it->second.empty() || !it->second.front()->shown)
            return nullptr;
        return it->second.front();
    }

    // Erases the first matching record; an unknown window or record does nothing.
    void remove(const RecordRef& record, const QWidget* window)
    {
        auto it = queues.find(window);
        if (it == queues.end())
            return;
        auto& queue = it->second;
        for (auto r = queue.begin(); r != queue.end(); ++r) {
            if (*r == record) {
                queue.erase(r);
                break;
            }
        }
    }

    void forgetWindowIfIdle(const QWidget* window)
    {
        auto it = queues.find(window);
        if (it != queues.end() && it->second.empty()) {
            queues.erase(it);
            auto c = windowConnections.find(window);
            if (c != windowConnections.end()) {
                QObject::disconnect(c->second);
                windowConnections.erase(c);
            }
            if (auto* w = const_cast<QWidget*>(window))
                w->removeEventFilter(this);
        }
    }

    void place(const RecordRef& record)
    {
        if (record->sheet && record->window && record->shown)
            record->sheet->move(Sheet::placement(record->window, record->sheet->size()));
    }

    // Installed on windows and on shown sheets. A sheet reacts only to its own Resize, because the
    // Move events caused by place() itself need no answer. Returns false so the widgets still get
    // every event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (auto record = attached(widget))
                place(record); // the window moved
            else if (auto own = find(widget); own && own->shown && event->type() == QEvent::Resize)
                place(own); // the sheet changed size
            break;
        }
        default: break;
        }
        return false;
    }
};

// Both signals are disconnected first, so the record gets no further callbacks. A record that was
// never shown has only this to undo.
void restore(SheetRecord& record)
{
    QObject::disconnect(record.finished);
    QObject::disconnect(record.sheetDestroyed);
    QWidget* sheet = record.sheet;
    if (!sheet)
        return;
    sheet->removeEventFilter(&SheetTracker::shared());
    if (!record.shown)
        return;
    sheet->hide();
    sheet->setWindowModality(record.oldModality);
    sheet->setParent(record.oldParent, record.oldFlags);
}

void showNext(QWidget* window);

// The record leaves its queue before anything else, so an endSheet made from inside the completion
// finds nothing and does nothing, and a sheet begun there queues behind the correct front.
void finish(const RecordRef& record, int returnCode)
{
    SheetTracker& tracker = SheetTracker::shared();
    QWidget* window = record->window;
    const QWidget* windowKey = window;
    tracker.remove(record, windowKey);
    QWidget* sheet = record->sheet;
    // The sheet is treated as having been the key window when it is active or when no window is
    // active.
    const bool sheetWasKey = sheet && (QApplication::activeWindow() == sheet || !QApplication::activeWindow());
    restore(*record);
    // The window the sheet was on is the key window again, so that its commands (Close among
    // them) apply to it at once; without a window manager nothing else gives it the focus back.
    if (window && sheetWasKey && window->isVisible())
        window->activateWindow();
    Sheet::Completion completion = std::move(record->completion);
    record->completion = nullptr;
    auto next = [&] {
        if (window) {
            showNext(window);
            tracker.forgetWindowIfIdle(windowKey);
        }
    };
    // The completion runs before the next queued sheet is shown. If it throws, the queue still
    // advances and the exception goes on to the caller.
    try {
        if (completion)
            completion(returnCode);
    } catch (...) {
        next();
        throw;
    }
    next();
}

// Saves the old parent, flags and modality before changing any of them; restore and
// windowDestroyed put them back from these fields.
void show(const RecordRef& record)
{
    QWidget* sheet = record->sheet;
    QWidget* window = record->window;
    record->oldParent = sheet->parentWidget();
    record->oldFlags = sheet->windowFlags();
    record->oldModality = sheet->windowModality();
    record->shown = true;

    sheet->hide();
    sheet->setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setWindowModality(Qt::WindowModal);
    // A widget that was never resized explicitly takes its size hint; one the caller sized keeps
    // that size.
    if (!sheet->testAttribute(Qt::WA_Resized))
        sheet->adjustSize();
    sheet->installEventFilter(&SheetTracker::shared());
    sheet->move(Sheet::placement(window, sheet->size()));

    // Only QDialogs end on their own. The lambda holds the record weakly and checks shown, so a
    // record that has already ended or been dropped is ignored.
    if (auto* dialog = qobject_cast<QDialog*>(sheet)) {
        std::weak_ptr<SheetRecord> weak = record;
        record->finished = QObject::connect(dialog, &QDialog::finished, &SheetTracker::shared(), [weak](int result) {
            if (auto r = weak.lock(); r && r->shown)
                finish(r, result == QDialog::Accepted ? kModalResponseOK : kModalResponseCancel);
        });
    }
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    PresentationHook::presented(sheet);
}

// Called after every push and every end. It returns at once when the front is already shown, which
// is what keeps later sheets waiting.
void showNext(QWidget* window)
{
    SheetTracker& tracker = SheetTracker::shared();
    auto it = tracker.queues.find(window);
    if (it == tracker.queues.end() || it->second.empty())
        return;
    RecordRef front = it->second.front();
    if (front->shown)
        return;
    if (!front->sheet) {
        // Destroyed while it waited; its destroyed handler completes it.
        return;
    }
    show(front);
}

// The queue is copied and its entry erased before any completion runs, so a completion that calls
// back into the tracker sees no entry for the dying window.
void windowDestroyed(const QWidget* window)
{
    SheetTracker& tracker = SheetTracker::shared();
    auto it = tracker.queues.find(window);
    if (it == tracker.queues.end())
        return;
    std::deque<RecordRef> records = it->second;
    tracker.queues.erase(it);
    tracker.windowConnections.erase(window);
    for (const auto& record : records) {
        // The window is going away, so the record must not be placed or shown on it again.
        record->window = nullptr;
        QObject::disconnect(record->finished);
        QObject::disconnect(record->sheetDestroyed);
        if (record->sheet) {
            record->sheet->removeEventFilter(&tracker);
            if (record->shown) {
                record->sheet->hide();
                record->sheet->setWindowModality(record->oldModality);
                if (record->oldParent.data() != window)
                    record->sheet->setParent(record->oldParent, record->oldFlags);
            }
        }
        Sheet::Completion completion = std::move(record->completion);
        if (completion)
            completion(kModalResponseAbort);
    }
}

// Only the record's queue entry and its completion are handled here; there is nothing to restore
// on a widget that is going away. Removing a shown front lets the next queued sheet appear.
void sheetDestroyed(QWidget* sheet)
{
    SheetTracker& tracker = SheetTracker::shared();
    RecordRef record = tracker.find(sheet);
    if (!record)
        return;
    QWidget* window = record->window;
    tracker.remove(record, window);
    QObject::disconnect(record->finished);
    QObject::disconnect(record->sheetDestroyed);
    Sheet::Completion completion = std::move(record->completion);
    if (completion)
        completion(kModalResponseAbort);
    if (window) {
        showNext(window);
        tracker.forgetWindowIfIdle(window);
    }
}

} // namespace

// The window is first reduced to its top-level window, so a sheet begun on a child widget queues
// on the window that contains it.
void Sheet::beginSheet(QWidget* sheet, QWidget* window, Completion completion)
{
    if (!sheet || !window)
        raise(NSInvalidArgumentException, QStringLiteral("beginSheet needs a sheet and a window"));
    window = window->window();
    if (sheet == window)
        raise(NSInvalidArgumentException, QStringLiteral("A window cannot be its own sheet"));
    SheetTracker& tracker = SheetTracker::shared();
    if (tracker.find(sheet))
        raise(NSInvalidArgumentException, QStringLiteral("The sheet is already attached to a window"));

    auto record = std::make_shared<SheetRecord>();
    record->sheet = sheet;
    record->sheetAddress = sheet;
    record->window = window;
    record->completion = std::move(completion);
    record->sheetDestroyed = QObject::connect(sheet, &QObject::destroyed, &tracker, [sheet] { sheetDestroyed(sheet); });

    auto& queue = tracker.queues[window];
    // The first sheet on a window sets up its destroyed connection and event filter; later sheets
    // reuse them until forgetWindowIfIdle drops them.
    if (!tracker.windowConnections.count(window)) {
        const QWidget* key = window;
        tracker.windowConnections[window] =
            QObject::connect(window, &QObject::destroyed, &tracker, [key] { windowDestroyed(key); });
        window->installEventFilter(&tracker);
    }
    queue.push_back(record);
    showNext(window);
}

// Wraps the delegate call in a Completion. The liveness token is held weakly so that a destroyed
// delegate is skipped, and the sheet is held in a QPointer so that a destroyed sheet is passed on
// as null.
void Sheet::beginSheet(QWidget* sheet, QWidget* window, Reflective* delegate, const QString& didEndSelector,
                       const QVariant& contextInfo)
{
    Completion completion;
    if (delegate && !didEndSelector.isEmpty()) {
        std::weak_ptr<void> alive = delegate->livenessToken();
        QPointer<QWidget> guarded(sheet);
        completion = [alive, delegate, didEndSelector, contextInfo, guarded](int returnCode) {
            if (alive.expired())
                return;
            delegate->perform(didEndSelector, {QVariant::fromValue<QWidget*>(guarded.data()), returnCode, contextInfo});
        };
    }
    beginSheet(sheet, window, std::move(completion));
}

// A record that is queued but not shown still goes through finish: restore stops after
// disconnecting, the completion runs, and the shown front is left as it is.
void Sheet::endSheet(QWidget* sheet, int returnCode)
{
    if (!sheet)
        return;
    if (RecordRef record = SheetTracker::shared().find(sheet))
        finish(record, returnCode);
}

QWidget* Sheet::attachedSheet(const QWidget* window)
{
    if (!window)
        return nullptr;
    // Reduced to the top-level window, because queues are keyed that way.
    auto record = SheetTracker::shared().attached(window->window());
    return record ? record->sheet.data() : nullptr;
}

QWidget* Sheet::sheetParent(const QWidget* sheet)
{
    auto record = sheet ? SheetTracker::shared().find(sheet) : nullptr;
    return record ? record->window.data() : nullptr;
}

// Centres horizontally on the top-level window's content, top edge on the content's top. For
// example, content at global (100, 50) that is 800 wide and a 300×200 sheet give (100 + 500 / 2,
// 50) = (350, 50); a wider sheet gives a negative offset. The result then goes through
// WindowPlacement::placedFrame with the screen's available geometry.
QPoint Sheet::placement(const QWidget* window, const QSize& sheetSize)
{
    const QWidget* top = window->window();
    const QPoint origin = top->mapToGlobal(QPoint(0, 0));
    const QRect wanted(QPoint(origin.x() + (top->width() - sheetSize.width()) / 2, origin.y()), sheetSize);
    // A sheet wider than its window, or on a window near the edge, stays whole on screen.
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted.topLeft();
    return WindowPlacement::placedFrame(wanted, screen->availableGeometry(), {}, sheetSize, false).topLeft();
}

} // namespace pf
