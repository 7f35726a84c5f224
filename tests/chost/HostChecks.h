/* Checks of the C host: each failed one is printed with its line and counted. */
#ifndef LUCOR_TESTS_HOSTCHECKS_H
#define LUCOR_TESTS_HOSTCHECKS_H

int HostCheck(int ok, const char* what, const char* file, int line);
int HostCheckText(const char* actual, const char* expected, const char* what, const char* file, int line);
int HostCheckNear(double actual, double expected, double tolerance, const char* what, const char* file, int line);
/* How many checks failed so far, on every thread. */
int HostFailures(void);

#define CHECK(cond) HostCheck((cond) ? 1 : 0, #cond, __FILE__, __LINE__)
#define CHECK_TEXT(actual, expected) HostCheckText((actual), (expected), #actual, __FILE__, __LINE__)
#define CHECK_NEAR(actual, expected, tolerance)                                                                        \
    HostCheckNear((actual), (expected), (tolerance), #actual, __FILE__, __LINE__)

#endif
