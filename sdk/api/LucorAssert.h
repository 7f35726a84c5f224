#pragma once

#include <QtGlobal>

// Internal invariants of the library; the program's copies of the shared
// classes are built with LUCOR_NO_ASSERT and carry none.
#if defined(LUCOR_NO_ASSERT)
#define LUCOR_ASSERT(condition) static_cast<void>(0)
#else
#define LUCOR_ASSERT(condition) ((condition) ? static_cast<void>(0) : qt_assert(#condition, __FILE__, __LINE__))
#endif

namespace lucor {

// Appends an assertion report to "SoftwareErrors.txt" in the working folder.
void ReportAssertion(const char* message, int line);

} // namespace lucor
