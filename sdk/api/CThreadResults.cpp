#include "api/CThreadResults.h"

#include "platform/LibraryEntry.h"
#include "platform/ThreadSlot.h"

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace lucor {

namespace {

// Guards the store and its list of sets. A thread's end handler may still
// run after the host saw the thread finish (its finished signal comes first),
// even while the library unloads: so the lock must outlive the store, and
// taking it must stay valid during unload.
std::mutex g_storeMutex;
static_assert(std::is_trivially_destructible_v<std::mutex>, "the store's lock must outlive unloading");

LUCOR_ON_LIBRARY_LOAD(BuildResultStore)
{
    CThreadResults::BuildInstance();
}

LUCOR_ON_LIBRARY_UNLOAD(FreeResultStore)
{
    CThreadResults::FreeInstance();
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

// Once the slot is gone no thread end calls back any more; one that is
// already running finds the store gone and leaves its set to this.
CThreadResults::~CThreadResults()
{
    delete m_slot;
    for (CResultSet* set : m_sets)
        delete set;
}

void CThreadResults::BuildInstance()
{
    auto* results = new CThreadResults;
    std::lock_guard<std::mutex> lock(g_storeMutex);
    s_instance = results;
}

void CThreadResults::FreeInstance()
{
    CThreadResults* results = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_storeMutex);
        std::swap(results, s_instance);
    }
    delete results;
}

size_t CThreadResults::SetCount()
{
    std::lock_guard<std::mutex> lock(g_storeMutex);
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
        std::lock_guard<std::mutex> lock(g_storeMutex);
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
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (s_instance && s_instance->m_sets.erase(own) > 0)
        delete own;
}

} // namespace lucor
