#include "platform/ui/KeyWindowKeeper.h"

#include "platform/ui/Panel.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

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
    // The key window hides (closes); a window hidden because the program became inactive, or
    // the user turning to another program, leaves the keyboard where it is.
    if (event->type() == QEvent::Hide && !m_order.isEmpty() && watched == m_order.first().data()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !hiddenByDeactivation(widget))
            keyWindowWent();
    }
    return false;
}

void KeyWindowKeeper::keyWindowWent()
{
    m_order.removeFirst();
    if (m_handingBack)
        return;
    m_handingBack = true;
    // A window manager gets a moment to choose a window first.
    QTimer::singleShot(50, this, [this] { handKeyBack(); });
}

void KeyWindowKeeper::handKeyBack()
{
    m_handingBack = false;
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
