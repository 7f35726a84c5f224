/*
 * Ignores SIGXFSZ for the whole process, so oversized writes return errors.
 */
#include "main/FileSizeSignal.h"

#include <csignal>

namespace lucor {

void LetWritesPastTheFileSizeLimitFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace lucor
