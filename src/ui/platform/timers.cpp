// Asynchronous timers: each runs its callback on a thread of its own, once per
// interval while enabled; ticks of one timer never overlap.
#include "ui/platform/handletable.h"
#include "ui/platform/qtbridge.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace uiplatform {

namespace {

using Clock = std::chrono::steady_clock;

// One flag for every timer: while it is set, due ticks are dropped rather than queued, and they
// still count down.
std::atomic<bool> callbacksSuspended{false};

class AsyncTimer {
public:
    AsyncTimer(int id, double interval, int count, bool enabled, CtrlCallback callback, void* data)
        : id_(id), interval_(interval), count_(count), enabled_(enabled),
          callback_(std::move(callback)), data_(data) {
        // due_ is set before the thread starts, since run() reads it at once. The first tick comes
        // one period after creation.
        due_ = Clock::now() + period();
        thread_ = std::thread([this]() { run(); });
    }

    // Dropping the last shared_ptr stops and joins the thread, on whichever thread drops it.
    ~AsyncTimer() { stop(); }

    void setInterval(double seconds) {
        const std::lock_guard lock(mutex_);
        interval_ = seconds;
        // Restarts the period from now. For example, changing from 10 s to 0.5 s brings a tick 0.5
        // s later, not at the old due time.
        due_ = Clock::now() + period();
        changed_.notify_all();
    }

    void setEnabled(bool enabled) {
        const std::lock_guard lock(mutex_);
        // Only a change from disabled to enabled restarts the period; enabling a timer that is
        // already enabled keeps its schedule.
        if (enabled && !enabled_) {
            due_ = Clock::now() + period();
        }
        enabled_ = enabled;
        changed_.notify_all();
    }

    double interval() const {
        const std::lock_guard lock(mutex_);
        return interval_;
    }

    bool enabled() const {
        const std::lock_guard lock(mutex_);
        return enabled_;
    }

    // Stops the thread and waits for it. On the GUI thread the wait keeps
    // serving queued work, since a tick in progress may be waiting for it.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (!thread_.joinable()) {
            return;
        }
        // A callback that discards its own timer reaches this point on the timer's own thread. A
        // thread cannot join itself, so it is detached instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
        // Polls every 2 ms. run() sets finished_ as it leaves its loop.
        while (!finished_.load()) {
            ProcessSystemEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        thread_.join();
    }

private:
    Clock::duration period() const {
        // Intervals below 1 ms are clamped. For example, 0.0002 s ticks every 1 ms, while
        // interval() still returns 0.0002.
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(interval_ > 0.001 ? interval_ : 0.001));
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!enabled_) {
                // While disabled, the thread sleeps until a setter or stop notifies it.
                changed_.wait(lock);
                continue;
            }
            // A notification or a spurious wake before due_ loops back, so a moved due_ or a stop
            // request is checked again.
            if (changed_.wait_until(lock, due_) != std::cv_status::timeout) {
                continue;
            }
            // These are checked again after the timeout because a setter may have run between the
            // timeout and relocking.
            if (stopping_ || !enabled_ || Clock::now() < due_) {
                continue;
            }
            // Adding the period to the old due time keeps a steady cadence without drift. For
            // example, with a 1 s interval, a tick at 10 s that takes 2.5 s sets due to 11 s. The
            // next tick then fires at once at 12.5 s, and due is reset to 13.5 s rather than 12 s.
            due_ += period();
            if (due_ < Clock::now()) {
                due_ = Clock::now() + period(); // a long tick skips the ticks it overran
            }
            // A positive count counts down and disables the timer when it reaches 0; a negative
            // count never ends.
            if (count_ > 0 && --count_ == 0) {
                enabled_ = false;
            }
            if (callbacksSuspended.load()) {
                continue;
            }
            // The lock is released around the callback so that setters and stop do not wait for a
            // long tick. The callback's result is ignored.
            CtrlCallback cb = callback_;
            lock.unlock();
            cb(0, id_, EVENT_TIMER_TICK, data_, 0, 0);
            lock.lock();
        }
        finished_ = true;
    }

    int id_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double interval_;
    int count_;
    bool enabled_;
    bool stopping_ = false;
    Clock::time_point due_;
    CtrlCallback callback_;
    void* data_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// timersMutex guards only the table; each timer's state has its own mutex.
std::mutex timersMutex;
HandleTable<std::shared_ptr<AsyncTimer>> timers;

std::shared_ptr<AsyncTimer> findTimer(int id) {
    const std::lock_guard lock(timersMutex);
    const auto* timer = timers.find(id);
    return timer == nullptr ? nullptr : *timer;
}

} // namespace

void stopAllTimers() {
    std::map<int, std::shared_ptr<AsyncTimer>> all;
    {
        const std::lock_guard lock(timersMutex);
        // Timers are taken out under the lock and stopped outside it, so a tick that calls a timer
        // function needing timersMutex can finish while stop waits for it.
        all = timers.takeAll();
    }
    for (auto& [id, timer] : all) {
        timer->stop();
    }
}

} // namespace uiplatform

using namespace uiplatform;

int NewAsyncTimer(double interval, int count, int initialState, CtrlCallback callback, void* data) {
    // A count of 0 is refused; a negative count ticks without end.
    if (!callback || interval <= 0 || count == 0) {
        return UIE_BAD_TIMER;
    }
    const std::lock_guard lock(timersMutex);
    // The id is reserved first because the timer needs it, and the constructor starts the timer's
    // thread at once.
    const int id = timers.reserve();
    timers.put(id, std::make_shared<AsyncTimer>(id, interval, count, initialState != 0,
                                                std::move(callback), data));
    return id;
}

int DiscardAsyncTimer(int timer) {
    std::shared_ptr<AsyncTimer> t;
    {
        const std::lock_guard lock(timersMutex);
        const auto* found = timers.find(timer);
        if (found == nullptr) {
            return UIE_BAD_TIMER;
        }
        t = *found;
        timers.erase(timer);
    }
    // The timer is stopped outside timersMutex, for the same reason as in stopAllTimers.
    t->stop();
    return 0;
}

int SetAsyncTimerAttribute(int timer, TimerAttr attr, double value) {
    // findTimer returns a shared_ptr, so a concurrent DiscardAsyncTimer cannot destroy the timer
    // while it is in use here.
    auto t = findTimer(timer);
    if (t == nullptr) {
        return UIE_BAD_TIMER;
    }
    if (attr == TimerAttr::Interval) {
        if (value <= 0) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        t->setInterval(value);
    } else {
        // Every attribute other than Interval is treated as Enabled, and any nonzero value enables
        // the timer.
        t->setEnabled(value != 0);
    }
    return 0;
}

int GetAsyncTimerAttribute(int timer, TimerAttr attr, double& value) {
    auto t = findTimer(timer);
    if (t == nullptr) {
        return UIE_BAD_TIMER;
    }
    value = attr == TimerAttr::Interval ? t->interval() : (t->enabled() ? 1.0 : 0.0);
    return 0;
}

int SuspendTimerCallbacks() {
    // Affects all timers at once and leaves each timer's enabled state unchanged.
    callbacksSuspended = true;
    return 0;
}

int ResumeTimerCallbacks() {
    callbacksSuspended = false;
    return 0;
}
