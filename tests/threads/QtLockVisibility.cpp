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
// the delivery (QObject::event, which the library's objects do not override)
// stand for that here, on one address for every queue: more order than Qt
// gives, never less.
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

template <typename F> F Next(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// The address that stands for every event queue.
char g_eventQueues;

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto next = Next<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    next(this);
    __tsan_acquire(this);
}

void QMutex::unlock() noexcept
{
    static const auto next = Next<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    next(this);
}

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static const auto next =
        Next<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = next(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** arguments)
{
    static const auto next = Next<void (*)(QObject*, const QMetaObject*, int, void**)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&g_eventQueues);
    next(sender, meta, localSignalIndex, arguments);
}

bool QObject::event(QEvent* event)
{
    static const auto next = Next<bool (*)(QObject*, QEvent*)>("_ZN7QObject5eventEP6QEvent");
    __tsan_acquire(&g_eventQueues);
    return next(this, event);
}
