/*
 * LucorSDK - host interface of the strobe-controller library.
 *
 * Plain C. Every function takes the handle of the interface it belongs to
 * first. Handles are opaque; the library owns every object behind them and
 * no function frees one.
 *
 * Life cycle: call lucor_InitLucorAPI once before anything else and
 * lucor_ExitLucorAPI once at the end, from a thread other than the
 * library's worker. lucor_GetLucorAPI returns NULL outside that span.
 *
 * Returned texts and arrays live in the calling thread's result slot of
 * the function that returned them: valid until the same function is called
 * again on the same thread. Copy them if you need them longer.
 *
 * Units: seconds, amperes, volts and watts, as doubles.
 */
#ifndef LUCOR_LUCORSDK_H
#define LUCOR_LUCORSDK_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Calling convention of every export and of the callback. */
#if defined(_WIN32) && !defined(_WIN64)
#define LUCOR_CALL __stdcall
#else
#define LUCOR_CALL
#endif

#if defined(_WIN32)
#define LUCOR_EXPORT __declspec(dllexport)
#else
#define LUCOR_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. */
typedef struct lucor_ILucorAPI lucor_ILucorAPI;
typedef struct lucor_ILuController lucor_ILuController;

/* Result codes of the worker (blocking calls return true only for 0). */
#define LUCOR_RESULT_OK 0
#define LUCOR_RESULT_FAILED 1
#define LUCOR_RESULT_TIMEOUT 2

/* Callback events. */
#define LUCOR_EVENT_CONNECT 1
#define LUCOR_EVENT_DISCONNECT 2
#define LUCOR_EVENT_LOG_MESSAGE 3

/* Log message priorities. */
#define LUCOR_PRIORITY_INFO 0
#define LUCOR_PRIORITY_WARNING 1
#define LUCOR_PRIORITY_ERROR 2
#define LUCOR_PRIORITY_CRITICAL_ERROR 3

/* Record handed to the callback; valid only during the call. */
typedef struct EventMessageData {
    uint32_t type;       /* 1 for every message */
    int64_t time;        /* seconds since 1970-01-01 00:00 UTC */
    uint32_t priority;   /* LUCOR_PRIORITY_* */
    uint32_t code;       /* 0 for API messages, device code for reports */
    const char* message;
    const char* source;  /* "LucorAPI" or "Controller" */
} EventMessageData;

/*
 * Called on the library's worker thread. It must return without calling
 * any function that goes through the worker (marked "blocking" below);
 * such a call returns false at once when made from here.
 */
typedef void(LUCOR_CALL* EventCallback)(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                         const EventMessageData* record);

/* ---- Life cycle ---- */
LUCOR_EXPORT void LUCOR_CALL lucor_InitLucorAPI(void);
LUCOR_EXPORT lucor_ILucorAPI* LUCOR_CALL lucor_GetLucorAPI(void);
LUCOR_EXPORT void LUCOR_CALL lucor_ExitLucorAPI(void);

/* ---- ILucorAPI ---- */

/* "LU1,LU6,NWLUX,PWLUX"; text. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_GetSupportedControllers(lucor_ILucorAPI* api);
/* "1.3.0.0"; text. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_GetAPIVersion(lucor_ILucorAPI* api);

/* Operation time-out of blocking calls in seconds (default 10; 0 means 3;
 * a negative value makes every blocking call fail at once). */
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_SetOperationTimeout(lucor_ILucorAPI* api, double seconds);
LUCOR_EXPORT double LUCOR_CALL lucor_ILucorAPI_GetOperationTimeout(lucor_ILucorAPI* api);

/* Blocking. connectionType: bit 0 serial, bits 2..4 network. Returns true
 * once the search ran, whether or not anything was found. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_FindControllers(lucor_ILucorAPI* api, int connectionType,
                                                             const char* controllerModels);
/* Always NULL. */
LUCOR_EXPORT lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_CreateDummyController(lucor_ILucorAPI* api,
                                                                                   const char* a, const char* b);
/* Arrays: *list and *count written; NULL and 0 when empty. */
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_GetAllControllers(lucor_ILucorAPI* api, lucor_ILuController*** list,
                                                               unsigned* count);
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_GetControllers(lucor_ILucorAPI* api, int connectionType,
                                                            const char* firstParam, lucor_ILuController*** list,
                                                            unsigned* count);
LUCOR_EXPORT lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_GetControllerByUnique(lucor_ILucorAPI* api,
                                                                                   const char* uniqueAddress);

/* One callback at a time; a second registration returns false. Both wait
 * for the worker. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_RegisterCallback(lucor_ILucorAPI* api, EventCallback function);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_UnregisterCallback(lucor_ILucorAPI* api, EventCallback function);

/* Address texts: "a.b.c.d" with a the most significant byte; MAC as
 * "XX:XX:XX:XX:XX:XX" from the low 48 bits. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_IPAddressToString(lucor_ILucorAPI* api, unsigned address);
LUCOR_EXPORT unsigned LUCOR_CALL lucor_ILucorAPI_StringToIPAddress(lucor_ILucorAPI* api, const char* text);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_MACAddressToString(lucor_ILucorAPI* api, uint64_t value);

#ifdef __cplusplus
} /* extern "C" */

#include <string>
#include <utility>
#include <vector>

/*
 * Group broadcast (C++ only): the containers belong to the library's own
 * runtime, so only a host built with the same toolchain may call it. Runs
 * on the calling thread for exactly the operation time-out.
 */
extern "C" LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_GroupBroadcast(
    lucor_ILucorAPI* api, const std::vector<std::pair<std::string, std::string>>* params,
    std::vector<std::string>* replies);
#endif

#endif /* LUCOR_LUCORSDK_H */
