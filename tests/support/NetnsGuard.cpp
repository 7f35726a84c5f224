// Linked into every test that sends to a device: such a test refuses to run
// outside the private network namespace made by tools/scripts/netns-run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct NetnsGuard
{
    NetnsGuard()
    {
        const char* inside = std::getenv("LUCOR_IN_PRIVATE_NETNS");
        if (!inside || std::strcmp(inside, "1") != 0) {
            std::fprintf(stderr, "This test sends to devices and runs only inside tools/scripts/netns-run.\n");
            std::exit(97);
        }
    }
} g_netnsGuard;

} // namespace
