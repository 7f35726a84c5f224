/* The log events the library hands to the host's callback, copied as they
 * arrive (the record and its texts live only during the call). */
#ifndef LUCOR_TESTS_HOSTEVENTS_H
#define LUCOR_TESTS_HOSTEVENTS_H

#include <lucor/LucorSDK.h>

enum
{
    HOST_EVENTS_MAX = 64,
    HOST_TEXT_MAX = 160
};

typedef struct HostEvent
{
    lucor_ILucorAPI* api;
    lucor_ILuController* controller;
    int event;
    uint32_t type;
    int64_t time;
    uint32_t priority;
    uint32_t code;
    char message[HOST_TEXT_MAX];
    char source[HOST_TEXT_MAX];
    /* What a blocking call made from inside the callback returned. */
    bool blockingCallResult;
} HostEvent;

void LUCOR_CALL HostOnEvent(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                            const EventMessageData* record);

/* The events that arrived since the last call, in order; returns their number. */
int HostTakeEvents(HostEvent* events, int capacity);

#endif
