/*
 * Appends a banner and the message with its line number to the report file, opening and closing
 * the file on each call.
 */
#include "api/LucorAssert.h"

#include <cstdio>

namespace lucor {

void ReportAssertion(const char* message, int line)
{
    FILE* file = std::fopen("SoftwareErrors.txt", "a");
    if (!file)
        return;
    std::fprintf(file, "********************* Assertion error! *********************\n");
    std::fprintf(file, "Message: %s: %d\n", message, line);
    std::fflush(file);
    std::fclose(file);
}

} // namespace lucor
