/* A host that only knows the installed header and library. */
#include <lucor/LucorSDK.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    lucor_ILucorAPI* api;
    int ok;

    lucor_InitLucorAPI();
    api = lucor_GetLucorAPI();
    ok = api != NULL && strcmp(lucor_ILucorAPI_GetAPIVersion(api), "1.3.0.0") == 0;
    lucor_ExitLucorAPI();
    puts(ok ? "consumer: ok" : "consumer: FAILED");
    return ok ? 0 : 1;
}
