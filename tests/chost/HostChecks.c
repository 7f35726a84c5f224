/*
 * Counts failed test checks in one process-wide atomic counter, so checks made on any thread add
 * to the total that HostFailures reads. Each check returns 1 when it holds. On failure, Fail
 * counts it and prints the file:line prefix, and the check ends that line with what differed and
 * returns 0, so a caller can stop a loop.
 */
#include "HostChecks.h"

#include <math.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>

static atomic_int g_failures;

/* Prints only the location, with no line end; each caller finishes the same stderr line with its
   own detail. */
static int Fail(const char* file, int line)
{
    atomic_fetch_add(&g_failures, 1);
    fprintf(stderr, "%s:%d: ", file, line);
    return 0;
}

int HostCheck(int ok, const char* what, const char* file, int line)
{
    if (ok)
        return 1;
    Fail(file, line);
    fprintf(stderr, "failed: %s\n", what);
    return 0;
}

int HostCheckText(const char* actual, const char* expected, const char* what, const char* file, int line)
{
    /* A null actual always fails and is printed as (null); expected must not be null, since strcmp
       reads it. */
    if (actual && strcmp(actual, expected) == 0)
        return 1;
    Fail(file, line);
    fprintf(stderr, "%s is \"%s\", not \"%s\"\n", what, actual ? actual : "(null)", expected);
    return 0;
}

int HostCheckNear(double actual, double expected, double tolerance, const char* what, const char* file, int line)
{
    /* The bound is inclusive: with expected 1.0 and tolerance 0.001, 1.0005 passes. A NaN actual
       makes the comparison false, so the check fails. */
    if (fabs(actual - expected) <= tolerance)
        return 1;
    Fail(file, line);
    fprintf(stderr, "%s is %.9g, not %.9g\n", what, actual, expected);
    return 0;
}

int HostFailures(void)
{
    return atomic_load(&g_failures);
}
