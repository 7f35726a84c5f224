// A blocking call through the worker against a bare cross-thread hand-off,
// in turns, with every thread on one CPU. On a virtual machine, waking a
// thread on another CPU costs little while that CPU still polls after going
// idle and much once it has halted; which of the two a side meets depends on
// how long its own round trip takes and where the scheduler put its thread,
// so with the threads free to move the ratio drifted from 1.5 to 4.9 within
// one run. On one CPU both sides pay the same switches, and the ratio shows
// what each does on the way.
#include "CBenchWorld.h"
#include "Interleave.h"
#include "OneCpu.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lucor::bench {

namespace {

// The least a blocking call can cost: wake a waiting thread, let it answer,
// wake the caller again.
class CHandOff
{
public:
    CHandOff() : m_thread([this] { Serve(); }) {}
    ~CHandOff()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_requestCondition.notify_one();
        m_thread.join();
    }

    int Call()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_request = true;
            m_answered = false;
        }
        m_requestCondition.notify_one();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_answerCondition.wait(lock, [this] { return m_answered; });
        return m_answer;
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_requestCondition.wait(lock, [this] { return m_request || m_stop; });
            if (m_stop)
                return;
            m_request = false;
            ++m_answer;
            m_answered = true;
            // Woken without the lock held, so that the caller need not wait
            // for it again.
            lock.unlock();
            m_answerCondition.notify_one();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_requestCondition;
    std::condition_variable m_answerCondition;
    bool m_request = false;
    bool m_answered = false;
    bool m_stop = false;
    int m_answer = 0;
    std::thread m_thread;
};

// One call a turn: each costs tens of microseconds, most of them waking the
// other thread, which a loaded machine makes dearer from one moment to the
// next; so both sides take their turns as close together as they can.
constexpr int CALLS = 1;

void BM_IsConnectedToHandOff(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_ILuController* controller = world->Controller(0);
    COneCpu oneCpu; // before the hand-off's thread, which inherits it
    if (!oneCpu.Holds()) {
        state.SkipWithError("the threads could not be put on one CPU");
        return;
    }
    CHandOff handOff;
    RunInTurns(
        state, [&](int count) { return TimeRuns(count, [&] { return lucor_ILuController_IsConnected(controller); }); },
        CALLS,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(handOff.Call());
                return true;
            });
        },
        CALLS);
}
BENCHMARK(BM_IsConnectedToHandOff)->UseManualTime();

} // namespace

} // namespace lucor::bench
