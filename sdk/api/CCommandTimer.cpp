/*
 * A parentless QTimer that re-emits each timeout with itself as the argument, so receivers can
 * read its user data.
 */
#include "api/CCommandTimer.h"

namespace lucor {

CCommandTimer::CCommandTimer(void* userData) : QTimer(nullptr), m_userData(userData)
{
    m_connection = connect(this, &QTimer::timeout, this, &CCommandTimer::OnTimeout);
}

CCommandTimer::~CCommandTimer()
{
    disconnect(m_connection);
}

void CCommandTimer::OnTimeout()
{
    emit signalCommandTimeout(this);
}

} // namespace lucor
