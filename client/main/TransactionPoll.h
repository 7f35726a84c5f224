#pragma once

// Following a controller's transaction from the GUI thread. Both looks are
// direct reads of the library's object model.

#include "main/LucorHandles.h"

#include <QtGlobal>

namespace lucor {

enum class TransactionProgress
{
    Running,
    Done, // complete it with WaitForTransaction
    Gone  // nothing left to complete: the library let it go (a connection
          // the device closed), or it was completed or aborted elsewhere
};

TransactionProgress PollTransaction(const ILuController& controller);

// Polls until the transaction is done or gone, pausing between looks so that
// the waiting thread does not spin; after limitMs it aborts the transaction.
// True when it is done and waits for WaitForTransaction.
bool AwaitTransaction(const ILuController& controller, qint64 limitMs);

} // namespace lucor
