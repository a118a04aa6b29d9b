#include "platform/ui/KeyWindowKeeper.h"

#include "platform/ui/Panel.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace pf {

namespace {

// A window that may take the keyboard back.
bool takesKeyBack(QWidget* window)
{
    return window && window->isVisible() && !qobject_cast<Panel*>(window)
        && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

bool hiddenByDeactivation(QWidget* window)
{
    auto* pfWindow = qobject_cast<Window*>(window);
    return pfWindow && pfWindow->isHiddenByDeactivation();
}

} // namespace

void KeyWindowKeeper::install()
{
    static KeyWindowKeeper* keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new KeyWindowKeeper;
}

KeyWindowKeeper::KeyWindowKeeper() : QObject(qApp)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { keyWindowChanged(); });
    qApp->installEventFilter(this);
    // Windows closing as the program quits hand nothing on.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
    if (QWidget* active = QApplication::activeWindow())
        m_order.prepend(active);
}

void KeyWindowKeeper::keyWindowChanged()
{
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible())
        return;
    m_order.removeAll(QPointer<QWidget>(active));
    m_order.removeAll(QPointer<QWidget>());
    m_order.prepend(active);
}

bool KeyWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    if (event->type() == QEvent::Show) {
        // A window shown now is about to be made key: it goes first.
        if (takesKeyBack(widget))
            m_handBackPending = false;
        return false;
    }
    // The key window hides (closes); a window hidden because the program became inactive, or
    // the user turning to another program, leaves the keyboard where it is.
    if (!m_order.isEmpty() && widget == m_order.first().data() && !hiddenByDeactivation(widget))
        keyWindowWent();
    return false;
}

void KeyWindowKeeper::keyWindowWent()
{
    m_order.removeFirst();
    if (m_quitting || QGuiApplication::applicationState() != Qt::ApplicationActive || m_handBackPending)
        return;
    // Once the going window is done with: a closing dialog hands the keyboard to its parent as
    // it goes, even a hidden one.
    m_handBackPending = true;
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(m_handBackPending, false))
            handKeyBack();
    });
}

void KeyWindowKeeper::handKeyBack()
{
    QWidget* active = QApplication::activeWindow();
    if ((active && active->isVisible()) || QApplication::activeModalWidget())
        return;
    QList<QPointer<QWidget>> candidates = m_order;
    // A window shown before any other was key (the first document) has never been key.
    for (QWidget* widget : QApplication::topLevelWidgets())
        candidates.append(widget);
    for (const QPointer<QWidget>& window : candidates) {
        if (takesKeyBack(window)) {
            window->activateWindow();
            return;
        }
    }
}

} // namespace pf
