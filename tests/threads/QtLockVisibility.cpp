// Built into the thread test only under the thread sanitizer. Qt's mutexes
// and wait conditions synchronise inside libQt5Core, which is not built
// with the sanitizer, so it would see none of the library's own locking and
// report everything those locks guard. These definitions take the place of
// Qt's exported lock, unlock and wait (the library calls them across the
// shared-object boundary), tell the sanitizer what they do, and pass on to
// Qt's own.
//
// A queued signal synchronises the same way: what the emitting thread wrote
// before the emit is seen by the slot, through the event queue's lock inside
// Qt. The emit (QMetaObject::activate, called by the library's signals) and
// the delivery of a queued call (QObject::event, which the library's objects
// do not override) stand for that here, keyed on the sending object: only a
// queued call of that sender orders what was written before its emits, so
// an emit that no one receives, or a call of another sender, orders nothing.
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

// Qt's own definition behind one of these, looked up on first use through a
// relaxed atomic: a guarded static would order every later caller after the
// first one, and so hide races of their own.
template <typename F> F Next(std::atomic<F>& found, const char* symbol)
{
    F next = found.load(std::memory_order_relaxed);
    if (!next) {
        next = reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
        found.store(next, std::memory_order_relaxed);
    }
    return next;
}

// The sender of a queued call, as Qt 5.15 lays out its meta-call event (a
// private class that no public header declares): after the QEvent part, the
// signal index and the sender.
#if QT_VERSION < QT_VERSION_CHECK(5, 14, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#error "the layout of a queued call's event is that of Qt 5.14 and 5.15"
#endif
struct QueuedCallEvent : QEvent
{
    int signalId;
    const QObject* sender;
};

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static std::atomic<void (*)(QMutex*)> found{nullptr};
    const auto next = Next(found, "_ZN6QMutex4lockEv");
    next(this);
    __tsan_acquire(this);
}

void QMutex::unlock() noexcept
{
    static std::atomic<void (*)(QMutex*)> found{nullptr};
    const auto next = Next(found, "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    next(this);
}

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static std::atomic<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)> found{nullptr};
    const auto next = Next(found, "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = next(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** arguments)
{
    static std::atomic<void (*)(QObject*, const QMetaObject*, int, void**)> found{nullptr};
    const auto next = Next(found, "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(sender);
    next(sender, meta, localSignalIndex, arguments);
}

bool QObject::event(QEvent* event)
{
    static std::atomic<bool (*)(QObject*, QEvent*)> found{nullptr};
    const auto next = Next(found, "_ZN7QObject5eventEP6QEvent");
    if (event->type() == QEvent::MetaCall) {
        if (const QObject* sender = static_cast<const QueuedCallEvent*>(event)->sender)
            __tsan_acquire(const_cast<QObject*>(sender));
    }
    return next(this, event);
}
