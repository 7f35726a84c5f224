/* A plug-in host: it loads the library, uses it and unloads it again, cycle
 * after cycle. Each cycle registers a callback, searches, connects (the
 * worker fills its own result slot with the message it reports) and
 * disconnects, exits and unloads. Once exit has returned no thread of the
 * library may be left: one that still ran would run unloaded code.
 *   chost_unload LIBRARY CYCLES
 * Runs beside the simulator inside the private network namespace
 * (tools/scripts/run-with-simulator). Exit status 0 when every cycle held. */
#include <lucor/LucorSDK.h>

#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FUNCTION(name) __typeof__(&name) name
#define SEARCH_TRIES 5

struct Library
{
    void* handle;
    FUNCTION(lucor_InitLucorAPI);
    FUNCTION(lucor_GetLucorAPI);
    FUNCTION(lucor_ExitLucorAPI);
    FUNCTION(lucor_ILucorAPI_RegisterCallback);
    FUNCTION(lucor_ILucorAPI_FindControllers);
    FUNCTION(lucor_ILucorAPI_GetAllControllers);
    FUNCTION(lucor_ILuController_Connect);
    FUNCTION(lucor_ILuController_Disconnect);
};

static int g_messages = 0;

static void LUCOR_CALL on_event(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                const EventMessageData* record)
{
    (void)api;
    (void)controller;
    if (event == LUCOR_EVENT_LOG_MESSAGE && record && record->message && record->message[0] != '\0')
        ++g_messages;
}

static int load(struct Library* library, const char* path)
{
    memset(library, 0, sizeof *library);
    library->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 0;
    }
#define LOOK_UP(name)                                                                                                  \
    do {                                                                                                               \
        library->name = (__typeof__(library->name))dlsym(library->handle, #name);                                      \
        if (!library->name) {                                                                                          \
            fprintf(stderr, "no %s\n", #name);                                                                         \
            return 0;                                                                                                  \
        }                                                                                                              \
    } while (0)
    LOOK_UP(lucor_InitLucorAPI);
    LOOK_UP(lucor_GetLucorAPI);
    LOOK_UP(lucor_ExitLucorAPI);
    LOOK_UP(lucor_ILucorAPI_RegisterCallback);
    LOOK_UP(lucor_ILucorAPI_FindControllers);
    LOOK_UP(lucor_ILucorAPI_GetAllControllers);
    LOOK_UP(lucor_ILuController_Connect);
    LOOK_UP(lucor_ILuController_Disconnect);
#undef LOOK_UP
    return 1;
}

/* The first line of a /proc file, without its line end. */
static void read_name(const char* path, char* name, size_t size)
{
    FILE* file = fopen(path, "r");
    name[0] = '\0';
    if (file) {
        if (!fgets(name, (int)size, file))
            name[0] = '\0';
        fclose(file);
    }
    name[strcspn(name, "\n")] = '\0';
}

/* The threads of this process that the library started, their names in
 * names. Qt names a thread after its class; the host's own thread, and one
 * a sanitizer's runtime starts, carry the program's name. */
static int library_threads(char* names, size_t size)
{
    int count = 0;
    char own[64];
    DIR* tasks = opendir("/proc/self/task");
    struct dirent* entry;
    names[0] = '\0';
    if (!tasks)
        return -1;
    read_name("/proc/self/comm", own, sizeof own);
    while ((entry = readdir(tasks)) != NULL) {
        char path[300], name[64];
        if (entry->d_name[0] == '.')
            continue;
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        read_name(path, name, sizeof name);
        if (strcmp(name, own) == 0)
            continue;
        ++count;
        if (strlen(names) + strlen(name) + 2 < size) {
            strcat(names, " ");
            strcat(names, name);
        }
    }
    closedir(tasks);
    return count;
}

/* One cycle; 0 when something failed (said on stderr). */
static int cycle(const char* path, int n)
{
    struct Library library;
    lucor_ILucorAPI* api;
    lucor_ILuController** list = NULL;
    unsigned count = 0, i;
    int ok = 1, left, tries;
    char names[512];

    if (!load(&library, path))
        return 0;
    library.lucor_InitLucorAPI();
    api = library.lucor_GetLucorAPI();
    if (!api || !library.lucor_ILucorAPI_RegisterCallback(api, on_event)) {
        fprintf(stderr, "cycle %d: no API or registration\n", n);
        ok = 0;
    }
    /* On a busy machine an answer can come after the search stopped
     * listening: searched again, a bounded number of times. */
    for (tries = 0; ok && count == 0 && tries < SEARCH_TRIES; ++tries) {
        if (!library.lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "*")) {
            fprintf(stderr, "cycle %d: the search failed\n", n);
            ok = 0;
        } else {
            library.lucor_ILucorAPI_GetAllControllers(api, &list, &count);
        }
    }
    if (ok && count == 0) {
        fprintf(stderr, "cycle %d: no controller found\n", n);
        ok = 0;
    }
    for (i = 0; ok && i < count; ++i) {
        if (!library.lucor_ILuController_Connect(list[i])) {
            fprintf(stderr, "cycle %d: no connection\n", n);
            ok = 0;
        }
        library.lucor_ILuController_Disconnect(list[i]);
    }
    library.lucor_ExitLucorAPI();
    left = library_threads(names, sizeof names);
    if (left != 0) {
        fprintf(stderr, "cycle %d: %d threads left once exit returned (of:%s)\n", n, left, names);
        ok = 0;
    }
    if (dlclose(library.handle) != 0) {
        fprintf(stderr, "cycle %d: dlclose: %s\n", n, dlerror());
        ok = 0;
    }
    return ok;
}

int main(int argc, char** argv)
{
    const char* inside = getenv("LUCOR_IN_PRIVATE_NETNS");
    int cycles, n, failures = 0;
    if (!inside || strcmp(inside, "1") != 0) {
        fprintf(stderr, "This host sends to devices and runs only inside tools/scripts/netns-run.\n");
        return 97;
    }
    if (argc != 3 || (cycles = atoi(argv[2])) <= 0) {
        fprintf(stderr, "usage: %s LIBRARY CYCLES\n", argv[0]);
        return 2;
    }
    for (n = 1; n <= cycles && failures == 0; ++n)
        failures += cycle(argv[1], n) ? 0 : 1;
    /* Connected and disconnected, each reported, in every cycle. */
    if (failures == 0 && g_messages < 2 * cycles) {
        fprintf(stderr, "%d messages in %d cycles\n", g_messages, cycles);
        failures = 1;
    }
    if (failures == 0)
        printf("unload host: %d cycles, %d messages, all checks passed\n", cycles, g_messages);
    return failures == 0 ? 0 : 1;
}
