/*
 * Wraps one POSIX thread-specific key: the constructor creates it with the end handler, and
 * m_valid, false when creation failed, makes Get return null and Set do nothing.
 */
#include "platform/ThreadSlot.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(unsigned), "pthread key must fit the slot's key field");

namespace lucor {

CThreadSlot::CThreadSlot(void (*onThreadEnd)(void*))
{
    pthread_key_t key;
    m_valid = pthread_key_create(&key, onThreadEnd) == 0;
    if (m_valid)
        m_key = static_cast<unsigned>(key);
}

CThreadSlot::~CThreadSlot()
{
    // Deleting the key runs no end handler for values that threads still hold.
    if (m_valid)
        pthread_key_delete(static_cast<pthread_key_t>(m_key));
}

void* CThreadSlot::Get() const
{
    return m_valid ? pthread_getspecific(static_cast<pthread_key_t>(m_key)) : nullptr;
}

void CThreadSlot::Set(void* value)
{
    if (m_valid)
        pthread_setspecific(static_cast<pthread_key_t>(m_key), value);
}

} // namespace lucor
