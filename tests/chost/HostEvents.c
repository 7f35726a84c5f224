/*
 * Collects the host callback's events in a fixed array guarded by one mutex. HostOnEvent copies
 * each record and its texts, because they live only during the call. HostTakeEvents hands out the
 * stored events and empties the store. Events that arrive after HOST_EVENTS_MAX are stored and
 * before the next take are dropped.
 */
#include "HostEvents.h"

#include <pthread.h>
#include <stdio.h>

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static HostEvent g_events[HOST_EVENTS_MAX];
static int g_count;

/* Cuts the text to HOST_TEXT_MAX - 1 characters and turns a null text into an empty string. */
static void Copy(char* to, const char* from)
{
    snprintf(to, HOST_TEXT_MAX, "%s", from ? from : "");
}

void LUCOR_CALL HostOnEvent(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                            const EventMessageData* record)
{
    HostEvent copy;
    copy.api = api;
    copy.controller = controller;
    copy.event = event;
    copy.type = record->type;
    copy.time = record->time;
    copy.priority = record->priority;
    copy.code = record->code;
    Copy(copy.message, record->message);
    Copy(copy.source, record->source);
    /* Makes a blocking library call from inside the callback; with no controller, true is stored. */
    copy.blockingCallResult = controller ? lucor_ILuController_IsConnected(controller) : true;

    pthread_mutex_lock(&g_mutex);
    if (g_count < HOST_EVENTS_MAX)
        g_events[g_count++] = copy;
    pthread_mutex_unlock(&g_mutex);
}

int HostTakeEvents(HostEvent* events, int capacity)
{
    pthread_mutex_lock(&g_mutex);
    /* Events beyond capacity are lost as well, because the store is emptied either way. */
    const int count = g_count < capacity ? g_count : capacity;
    for (int i = 0; i < count; ++i)
        events[i] = g_events[i];
    g_count = 0;
    pthread_mutex_unlock(&g_mutex);
    return count;
}
