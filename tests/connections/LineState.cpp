// The kernel's own view of a line (it cannot share a file with <termios.h>).
#include "PtyPair.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace lucor::test {

LineState ReadLineState(int fd)
{
    termios2 t{};
    ioctl(fd, TCGETS2, &t);
    return {t.c_ospeed, t.c_cflag, t.c_iflag, t.c_lflag};
}

} // namespace lucor::test
