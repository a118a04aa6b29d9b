#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pf {

// Keeps a key window while the program is active. When the key window goes away (closed or
// hidden), the window that was key before takes the keyboard back, as on the platform. Without a window manager nothing
// else would: the program would count as inactive and hide its palettes, and the next click
// would only bring it back. Panels take the keyboard only when needed, so they are passed over.
class KeyWindowKeeper : public QObject {
public:
    // Starts following the application's windows; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyWindowKeeper();
    void keyWindowChanged();
    void keyWindowWent();
    void handKeyBack();

    // Windows in the order they were last key, most recent first.
    QList<QPointer<QWidget>> m_order;
    bool m_quitting = false;
    bool m_handBackPending = false;
};

} // namespace pf
