#include "api/CThreadResults.h"

#include "platform/LibraryEntry.h"
#include "platform/ThreadSlot.h"

namespace lucor {

namespace {

CThreadResults* g_results = nullptr;

LUCOR_ON_LIBRARY_LOAD(BuildResultStore)
{
    g_results = new CThreadResults;
}

LUCOR_ON_LIBRARY_UNLOAD(FreeResultStore)
{
    delete g_results;
    g_results = nullptr;
}

// Used only when the thread key could not be made: one shared set, so the
// library keeps working, though without per-thread separation.
CResultSet& SharedFallbackSet()
{
    static CResultSet set;
    return set;
}

} // namespace

CThreadResults::CThreadResults() : m_slot(new CThreadSlot)
{
}

CThreadResults::~CThreadResults()
{
    delete m_slot;
}

CThreadResults& CThreadResults::Instance()
{
    return *g_results;
}

CResultSet& CThreadResults::FindThreadSet()
{
    if (!m_slot->IsValid())
        return SharedFallbackSet();
    if (void* own = m_slot->Get()) {
        t_threadSet = static_cast<CResultSet*>(own);
        return *t_threadSet;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sets.emplace_back(); // a deque never moves its elements on growth
    t_threadSet = &m_sets.back();
    m_slot->Set(t_threadSet);
    return *t_threadSet;
}

} // namespace lucor
