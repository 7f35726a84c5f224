/* A plain C host: the public header compiles as C and the library links. */
#include <lucor/LucorSDK.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
/* On 64-bit targets the event record is fixed at 40 bytes, with message at 24 and source at 32, so
   a C host and the library agree on its layout. */
_Static_assert(sizeof(EventMessageData) == 40, "record size");
_Static_assert(offsetof(EventMessageData, message) == 24, "message offset");
_Static_assert(offsetof(EventMessageData, source) == 32, "source offset");
#endif

static int check(int ok, const char* what)
{
    if (!ok)
        fprintf(stderr, "FAILED: %s\n", what);
    return ok ? 0 : 1;
}

int main(void)
{
    int failures = 0;
    lucor_ILucorAPI* api;

    /* The handle is null until init and null again after exit. */
    failures += check(lucor_GetLucorAPI() == NULL, "no handle before init");
    lucor_InitLucorAPI();
    api = lucor_GetLucorAPI();
    failures += check(api != NULL, "handle after init");
    if (api) {
        failures += check(strcmp(lucor_ILucorAPI_GetAPIVersion(api), "1.3.0.0") == 0, "API version");
        failures += check(lucor_ILucorAPI_GetOperationTimeout(api) == 10.0, "default time-out");
    }
    lucor_ExitLucorAPI();
    failures += check(lucor_GetLucorAPI() == NULL, "no handle after exit");
    /* Exit status 1 when any check failed; each failed check has also been printed to stderr. */
    return failures == 0 ? 0 : 1;
}
