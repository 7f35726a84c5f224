#include "api/CThreadResults.h"

#include "platform/LibraryEntry.h"
#include "platform/ThreadSlot.h"

#include <memory>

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

CThreadResults::CThreadResults() : m_slot(new CThreadSlot(&CThreadResults::ReleaseThreadSet))
{
}

// Once the slot is gone no thread end calls back any more.
CThreadResults::~CThreadResults()
{
    delete m_slot;
    for (CResultSet* set : m_sets)
        delete set;
}

CThreadResults& CThreadResults::Instance()
{
    return *g_results;
}

size_t CThreadResults::SetCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets.size();
}

CResultSet& CThreadResults::FindThreadSet()
{
    if (!m_slot->IsValid())
        return SharedFallbackSet();
    if (void* own = m_slot->Get()) {
        t_threadSet = static_cast<CResultSet*>(own);
        return *t_threadSet;
    }
    auto set = std::make_unique<CResultSet>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets.insert(set.get());
    }
    t_threadSet = set.release();
    m_slot->Set(t_threadSet);
    return *t_threadSet;
}

// A call made later on the ending thread (from another thread-end handler)
// must not find the freed set through the fast path: it gets a new one,
// which this releases again.
void CThreadResults::ReleaseThreadSet(void* set)
{
    t_threadSet = nullptr;
    auto* own = static_cast<CResultSet*>(set);
    if (g_results) {
        std::lock_guard<std::mutex> lock(g_results->m_mutex);
        g_results->m_sets.erase(own);
    }
    delete own;
}

} // namespace lucor
