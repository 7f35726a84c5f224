#include "main/FileSizeSignal.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// Writes past a small limit, after the mend; the exit code says whether the
// write failed with EFBIG.
[[noreturn]] void WritePastTheLimit()
{
    std::signal(SIGXFSZ, SIG_DFL);
    lucor::LetWritesPastTheFileSizeLimitFail();
    char path[] = "/tmp/lucor-file-size-XXXXXX";
    const int descriptor = ::mkstemp(path);
    ::unlink(path);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<char> bytes(8192, 'x');
    const ssize_t first = ::write(descriptor, bytes.data(), bytes.size());
    const ssize_t second = ::write(descriptor, bytes.data(), bytes.size());
    const bool failed = second < 0 && errno == EFBIG;
    std::_Exit(descriptor >= 0 && first == 4096 && failed ? 0 : 1);
}

// In a child of its own: the limit and the signal's disposition are the
// process's, and the write past the limit would end it without the mend.
TEST(FileSizeSignalDeathTest, AWritePastTheLimitFailsInsteadOfEndingTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(WritePastTheLimit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
