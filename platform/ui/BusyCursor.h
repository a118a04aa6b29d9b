#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pf {

// Shows that the program is working when the main thread has not come back to its event loop
// for more than half a second (a long edit of thousands of objects, a large file): a watch
// thread notices the wait and puts a busy pointer on the program's windows; the main thread
// takes it away as soon as it is free again. The main thread does nothing extra while it works.
//
// The pointer is changed through the X server directly (the watch thread cannot use Qt's
// widgets), on the xcb platform only; elsewhere the watch still runs and tells its hook.
class BusyCursor : public QObject {
public:
    // busy == true from the watch thread when the wait passes the threshold; false from the
    // main thread when it is free again.
    using Hook = std::function<void(bool busy)>;

    static constexpr std::chrono::milliseconds kDefaultThreshold{500};

    // Starts watching the main thread's event loop (call on the main thread, once).
    static void install(std::chrono::milliseconds threshold = kDefaultThreshold);
    static void uninstall();
    static BusyCursor* instance();

    // For tests: told of each change, besides the pointer itself.
    void setHook(Hook hook);
    bool isShowing() const { return m_showing.load(); }

    ~BusyCursor() override;

    // The main thread's loop is about to wait for events: the wait under way, if any, is over.
    // Main thread only.
    void mainThreadRests();

private:
    explicit BusyCursor(std::chrono::milliseconds threshold);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watch();
    void show();
    void putBusyPointer();
    void hide();
    void rememberWindows();

    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds m_threshold;
    // When the main thread last woke with work, as clock ticks; 0 while it waits for events.
    std::atomic<Clock::rep> m_busySince{0};
    std::atomic<bool> m_showing{false};
    std::atomic<bool> m_stopping{false};
    // A window was shown or hidden since the windows were last remembered (main thread only).
    bool m_windowsChanged = true;
    // The main context's poll tells of the loop's rests (Qt's GLib loop), rather than the
    // dispatcher's aboutToBlock.
    bool m_watchesPoll = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Hook m_hook;
    struct Native;
    Native* m_native = nullptr;
    std::thread m_thread;
};

} // namespace pf
