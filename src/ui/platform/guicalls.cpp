// Calls handed to the GUI thread from other threads (the keep-alive timer).
//
// A call travels in an event of this layer's own: the event and everything the
// call holds are complete before the event is posted, the GUI thread runs the
// call when the event arrives, and Qt deletes the event afterwards. A caller
// that waits is woken through a standard mutex and condition variable. Qt's
// own hand-over (its event queue lock and the semaphore behind a blocking
// queued call) are futexes inside an uninstrumented library, which
// ThreadSanitizer cannot follow; the two marks around the queue make up for
// exactly that step, and compile to nothing in other builds.
#include "ui/platform/qtbridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define DIZ_TSAN_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DIZ_TSAN_MARKS 1
#endif
#endif

#ifdef DIZ_TSAN_MARKS
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace uiplatform {
namespace {

// Posting to the GUI thread's queue and taking from it synchronise as Qt's
// queue lock does: everything a thread did before posting happens before
// the GUI thread runs what it takes from the queue after that.
[[maybe_unused]] char queueToken;

void markPosted() {
#ifdef DIZ_TSAN_MARKS
    __tsan_release(&queueToken);
#endif
}

void markTaken() {
#ifdef DIZ_TSAN_MARKS
    __tsan_acquire(&queueToken);
#endif
}

// A caller waiting for its call to end.
class Waiter {
public:
    void finish(bool ran) {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        ran_ = ran;
        done_.notify_one();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
        return ran_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool ran_ = false;
};

QEvent::Type callEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CallEvent : public QEvent {
public:
    CallEvent(std::function<void()> call, Waiter* waiter)
        : QEvent(callEventType()), call_(std::move(call)), waiter_(waiter) {}
    // An event dropped unrun (the application is going away) still lets
    // its caller go on.
    ~CallEvent() override {
        if (waiter_ != nullptr) {
            waiter_->finish(false);
        }
    }
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;

    void run() {
        call_();
        if (Waiter* waiter = std::exchange(waiter_, nullptr)) {
            waiter->finish(true);
        }
    }

private:
    std::function<void()> call_;
    Waiter* waiter_;
};

class CallReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != callEventType()) {
            return QObject::event(e);
        }
        markTaken();
        static_cast<CallEvent*>(e)->run();
        return true;
    }
};

// The object that receives the calls, living on the GUI thread.
QObject* receiver() {
    static CallReceiver* const object = [] {
        auto* r = new CallReceiver;
        r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return object;
}

bool post(std::function<void()> f, Waiter* waiter) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    auto* event = new CallEvent(std::move(f), waiter);
    QObject* target = receiver();
    markPosted();
    QCoreApplication::postEvent(target, event);
    return true;
}

} // namespace

bool queueOnGui(std::function<void()> f) {
    return post(std::move(f), nullptr);
}

bool runOnGuiAndWait(std::function<void()> f) {
    Waiter waiter;
    if (!post(std::move(f), &waiter)) {
        return false;
    }
    return waiter.wait();
}

} // namespace uiplatform
