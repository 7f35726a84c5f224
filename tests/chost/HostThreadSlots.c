/*
 * Checks that the library's result texts are kept apart per thread. Two threads are released
 * together by a barrier, and each formats 20000 addresses through the same API while reading its
 * own controller's serial number. Each thread expects the address text at the same pointer in
 * every round. It also expects the version and parameter texts it took before the loop to keep
 * their values. Afterwards the main thread checks that the two threads, and it too, got distinct
 * version and address pointers.
 */
#include "HostThreadSlots.h"

#include "HostChecks.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

enum
{
    ROUNDS = 20000
};

typedef struct SlotRun
{
    lucor_ILucorAPI* api;
    lucor_ILuController* controller;
    unsigned firstAddress;
    char serialNumber[64];
    char firstParam[64];
    const char* version;
    const char* addressSlot;
} SlotRun;

/* Releases both threads at once, so their calls to the library really overlap. */
static pthread_barrier_t g_start;
/* Neither thread ends (and so frees its set, whose place a later set may
   take) before the other is done with its own. */
static pthread_barrier_t g_end;

static void* UseSlots(void* argument)
{
    SlotRun* run = argument;
    pthread_barrier_wait(&g_start);
    run->version = lucor_ILucorAPI_GetAPIVersion(run->api);
    /* Taken once, before the loop, and checked after it to show that the loop's calls did not
       overwrite it. */
    const char* param = lucor_ILuController_GetConnectionParam(run->controller, 0);
    for (unsigned i = 0; i < ROUNDS; ++i) {
        const unsigned address = run->firstAddress + i;
        char expected[16];
        /* Bytes run from most to least significant: address 0x0A000001 is expected as 10.0.0.1. */
        snprintf(expected, sizeof expected, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255u, (address >> 8) & 255u,
                 address & 255u);
        const char* text = lucor_ILucorAPI_IPAddressToString(run->api, address);
        if (!CHECK_TEXT(text, expected))
            break;
        /* The first pointer becomes this thread's slot, and every later round must return that
           same pointer. */
        if (i == 0)
            run->addressSlot = text;
        else if (!CHECK(text == run->addressSlot))
            break;
        if (!CHECK_TEXT(lucor_ILuController_GetSerialNumber(run->controller), run->serialNumber))
            break;
    }
    /* Texts of other functions stayed where and what they were. */
    CHECK_TEXT(run->version, "1.3.0.0");
    CHECK_TEXT(param, run->firstParam);
    pthread_barrier_wait(&g_end);
    return NULL;
}

void CheckSlotsOfTwoThreads(lucor_ILucorAPI* api, lucor_ILuController* first, lucor_ILuController* second)
{
    const char* mine = lucor_ILucorAPI_GetAPIVersion(api);
    /* The serial number and parameter are copied into the run, because the library's own texts can
       be replaced later. */
    SlotRun runs[2] = {{api, first, 0x0A000000u, "", "", NULL, NULL}, {api, second, 0xC0A80000u, "", "", NULL, NULL}};
    for (int k = 0; k < 2; ++k) {
        /* Read on the main thread before any worker starts, to serve as the workers' expected
           values. */
        snprintf(runs[k].serialNumber, sizeof runs[k].serialNumber, "%s",
                 lucor_ILuController_GetSerialNumber(runs[k].controller));
        snprintf(runs[k].firstParam, sizeof runs[k].firstParam, "%s",
                 lucor_ILuController_GetConnectionParam(runs[k].controller, 0));
    }
    pthread_barrier_init(&g_start, NULL, 2);
    pthread_barrier_init(&g_end, NULL, 2);
    pthread_t threads[2];
    for (int k = 0; k < 2; ++k)
        CHECK(pthread_create(&threads[k], NULL, UseSlots, &runs[k]) == 0);
    for (int k = 0; k < 2; ++k)
        pthread_join(threads[k], NULL);
    pthread_barrier_destroy(&g_start);
    pthread_barrier_destroy(&g_end);

    /* Distinct pointers across the threads show that each thread has its own slot, not just equal
       text. */
    CHECK(runs[0].version != runs[1].version);
    CHECK(runs[0].addressSlot != runs[1].addressSlot);
    /* The main thread's version text, taken before the threads ran, stays separate from theirs and
       keeps its value. */
    CHECK(mine != runs[0].version && mine != runs[1].version);
    CHECK_TEXT(mine, "1.3.0.0");
}
