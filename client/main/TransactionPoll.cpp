#include "main/TransactionPoll.h"

#include "platform/Sleep.h"

#include <QElapsedTimer>

namespace lucor {

namespace {

// Far below the library's own 50 ms steps, so a wait ends at most a few
// milliseconds after the transaction.
constexpr long kPollPauseMs = 5;

} // namespace

TransactionProgress PollTransaction(const ILuController& controller)
{
    if (controller.IsTransactionDone())
        return TransactionProgress::Done;
    return controller.GetTransaction() == 0 ? TransactionProgress::Gone : TransactionProgress::Running;
}

bool AwaitTransaction(const ILuController& controller, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        switch (PollTransaction(controller)) {
        case TransactionProgress::Done:
            return true;
        case TransactionProgress::Gone:
            return false;
        case TransactionProgress::Running:
            break;
        }
        if (clock.elapsed() >= limitMs) {
            controller.AbortTransaction();
            return false;
        }
        SleepMilliseconds(kPollPauseMs);
    }
}

} // namespace lucor
