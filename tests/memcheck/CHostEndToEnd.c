/* A host written in C that uses the library end to end through its exported
 * functions: search, connect, every transaction type, the object model,
 * parameter files, software trigger, callbacks, disconnect and exit. Run
 * beside lucor-sim (tools/scripts/run-with-simulator, which names the number
 * of controllers and the folder of their serial ports) inside the private
 * network namespace and under valgrind's memcheck. Exit status 0 when every
 * check held. */
#include <lucor/LucorSDK.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Number of failed checks in the whole run; main turns any nonzero count into exit status 1. */
static int g_failures = 0;
/* Number of log-message events that carried a record with both message and source text; main
   expects at least two per controller found. */
static int g_messages = 0;

/* A failed check is printed to stderr and counted, but the run goes on, so one run reports every
   failing check instead of stopping at the first. The last argument only labels the line; checks
   not tied to a controller pass "-". */
static void check(int ok, const char* what, const char* controller)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s (%s)\n", what, controller);
        ++g_failures;
    }
}

static void LUCOR_CALL on_event(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                const EventMessageData* record)
{
    (void)api;
    (void)controller;
    /* Any other event, or a log event whose record, message or source is NULL, is ignored and not
       counted. */
    if (event == LUCOR_EVENT_LOG_MESSAGE && record && record->message && record->source)
        ++g_messages;
}

static int transact(lucor_ILuController* c, int type)
{
    /* The && stops before waiting when the begin call fails, so the result is nonzero only when
       the transaction both started and finished. */
    return lucor_ILuController_BeginTransaction(c, type) && lucor_ILuController_WaitForTransaction(c);
}

/* Walks the object model filled by a read, calling each getter up to its reported count so
   memcheck sees every accessor run; some results are only fetched and never checked. */
static void read_model(lucor_ILuController* c, const char* name)
{
    lucor_ILuTiming* timing = lucor_ILuController_GetTiming(c);
    lucor_ILuPhysOutput* output = lucor_ILuController_GetPhysOutput(c);
    int i;
    check(strlen(lucor_ILuController_GetControllerModel(c)) > 0, "model text", name);
    check(lucor_ILuController_GetTemperature(c) > 0.0, "temperature", name);
    for (i = 0; i < lucor_ILuController_GetStatusInfoCount(c); ++i)
        check(lucor_ILuController_GetStatusInfoName(c, i)[0] != '\0', "status name", name);
    for (i = 0; i < lucor_ILuTiming_GetTriggerInputCount(timing); ++i) {
        lucor_IRangeValue* delay = lucor_ILuTiming_GetTriggerDelayTime(timing, i);
        /* Each trigger delay must not sit below its own minimum. */
        check(lucor_IRangeValue_GetMin(delay) <= lucor_IRangeValue_GetValue(delay), "delay range", name);
    }
    for (i = 0; i < lucor_ILuPhysOutput_GetCurrentOutputsCount(output); ++i) {
        int lighthead = -1, circuit = -1;
        lucor_ILuPhysOutput_GetCircuitIndex(output, i, &lighthead, &circuit);
        lucor_ILuPhysOutput_GetLoadCurrentMeasure(output, i);
    }
    /* The simulator is expected to report exactly one lighthead; its lighthead and signature
       objects are fetched only when that holds, so a wrong count cannot lead to reading index 0 of
       nothing. */
    check(lucor_ILuController_GetLightheadCount(c) == 1, "lighthead", name);
    if (lucor_ILuController_GetLightheadCount(c) == 1) {
        lucor_ILuLighthead* lighthead = lucor_ILuController_GetLighthead(c, 0);
        lucor_ILuSignature* signature = lucor_ILuController_GetSignature(c, 0);
        const unsigned char* bytes = NULL;
        unsigned size = 0;
        /* The ID text is expected to be 16 characters long. */
        check(strlen(lucor_ILuLighthead_GetSignatureIdString(lighthead)) == 16, "lighthead ID", name);
        for (i = 0; i < lucor_ILuLighthead_GetCircuitCount(lighthead); ++i) {
            lucor_ILuLightheadCircuit* circuit = lucor_ILuLighthead_GetCircuit(lighthead, i);
            const int* channels = NULL;
            unsigned count = 0;
            lucor_ILuLightheadCircuit_GetJoinedChannels(circuit, &channels, &count);
            check(count > 0 && channels != NULL, "joined channels", name);
            lucor_ILuLightheadCircuit_CalcMaxOnTime(circuit, 0.1, 0.01);
            lucor_ILuLightheadCircuit_GetDescription(circuit);
        }
        /* Page 0 of the signature must be a full 32-byte page that starts with the "LDID" mark. */
        lucor_ILuSignature_GetPage(signature, 0, &bytes, &size);
        check(size == 32 && bytes != NULL && memcmp(bytes, "LDID", 4) == 0, "signature page", name);
    }
}

/* Runs the whole sequence on one controller in a fixed order: connect, read everything before
   looking at the model, write and read back a parameter, the remaining transaction types, abort,
   trigger, parameter files, then disconnect. */
static void use_controller(lucor_ILucorAPI* api, lucor_ILuController* c, const char* folder)
{
    char name[64];
    char path[512];
    char reply[4096];
    const char command[] = "RT\r";
    lucor_ILuPhysOutput* output = lucor_ILuController_GetPhysOutput(c);
    lucor_IRangeValue* current;
    double written;
    /* The serial number names every check and the parameter file; snprintf cuts it to 63
       characters. */
    snprintf(name, sizeof name, "%s", lucor_ILuController_GetSerialNumber(c));

    check(lucor_ILuController_Connect(c), "connect", name);
    check(lucor_ILuController_IsConnected(c), "connected", name);
    check(transact(c, LUCOR_TRANSACTION_READ_ALL), "read all", name);
    read_model(c, name);

    /* The value the write sends is the one the check leaves. */
    current = lucor_ILuPhysOutput_GetCurrentOutputParams(output, 0);
    lucor_IRangeValue_SetValue(current, 0.25);
    /* CheckParams may change the 0.25 set above, so the value saved next is the one left after the
       check, and that is the value the write sends. */
    lucor_ILuController_CheckParams(c);
    written = lucor_IRangeValue_GetValue(current);
    check(transact(c, LUCOR_TRANSACTION_WRITE_PARAMS), "write", name);
    /* Zeroing the local value first means the comparison below can pass only if the read brought
       the written value back from the controller. */
    lucor_IRangeValue_SetValue(current, 0.0);
    check(transact(c, LUCOR_TRANSACTION_READ_PARAMS), "read parameters", name);
    /* The read value must be within 0.001 either side of the written one. */
    check(lucor_IRangeValue_GetValue(current) > written - 0.001 &&
              lucor_IRangeValue_GetValue(current) < written + 0.001,
          "written current", name);
    check(transact(c, LUCOR_TRANSACTION_READ_STATUS), "read status", name);
    check(transact(c, LUCOR_TRANSACTION_READ_LIGHTHEAD), "read lighthead", name);
    read_model(c, name);
    /* The trigger-active transactions run only on controllers whose timing reports them as
       available. */
    if (lucor_ILuTiming_IsTriggerActiveAvailable(lucor_ILuController_GetTiming(c))) {
        check(transact(c, LUCOR_TRANSACTION_READ_TRIGGER_ACTIVE), "read trigger active", name);
        check(transact(c, LUCOR_TRANSACTION_WRITE_TRIGGER_ACTIVE), "write trigger active", name);
    }
    /* The reply is zeroed and the library is given one byte less than the buffer, so the last byte
       stays zero and strstr always finds an end. */
    memset(reply, 0, sizeof reply);
    /* Sends the three bytes of "RT\r"; the check below expects the two-byte "T!" handed over here
       to turn up in the reply. */
    lucor_ILuController_SetBuffersForRawSend(c, command, 3, reply, (int)sizeof reply - 1, "T!", 2);
    check(transact(c, LUCOR_TRANSACTION_RAW_SEND), "raw send", name);
    check(strstr(reply, "T!") != NULL, "raw reply", name);

    /* An aborted transaction, then one that runs to its end again. */
    check(lucor_ILuController_BeginTransaction(c, LUCOR_TRANSACTION_READ_ALL), "begin to abort", name);
    /* After aborting a started READ_ALL, a second full READ_ALL must still succeed. */
    lucor_ILuController_AbortTransaction(c);
    check(transact(c, LUCOR_TRANSACTION_READ_ALL), "read after abort", name);
    check(lucor_ILuController_SendSoftwareTrigger(c, 0), "software trigger", name);

    /* The parameter file goes in the serial-port folder, named after the serial number, and is
       removed after loading so the run leaves nothing behind. */
    snprintf(path, sizeof path, "%s/%s.lucor_par", folder, name);
    check(lucor_ILuController_SaveParamsToFile(c, path), "save parameters", name);
    check(lucor_ILuController_LoadParamsFromFile(c, path), "load parameters", name);
    remove(path);
    check(lucor_ILuController_GetDescriptionFileName(c)[0] != '\0', "description file", name);

    lucor_ILuController_Disconnect(c);
    check(!lucor_ILuController_IsConnected(c), "disconnected", name);
    (void)api;
}

int main(void)
{
    /* Both devices and simulator are only reached inside the private network namespace; without
       the marker set to "1" the host exits with the distinct status 97 before touching the
       library. */
    const char* inside = getenv("LUCOR_IN_PRIVATE_NETNS");
    lucor_ILucorAPI* api;
    lucor_ILuController** list = NULL;
    unsigned count = 0, i;
    const char* controllers = getenv("LUCOR_SIM_CONTROLLERS");
    const char* ports = getenv("LUCOR_SERIAL_DIR");
    /* Expected controller count comes from the environment and defaults to 1; atoi gives 0 for
       text that is not a number. */
    int expected = controllers ? atoi(controllers) : 1;
    const char* folder = ports ? ports : ".";

    if (!inside || strcmp(inside, "1") != 0) {
        fprintf(stderr, "This host sends to devices and runs only inside tools/scripts/netns-run.\n");
        return 97;
    }
    lucor_InitLucorAPI();
    api = lucor_GetLucorAPI();
    check(api != NULL, "API handle", "-");
    /* Without an API handle no later call can run, so the host stops here with status 1. */
    if (!api)
        return 1;
    check(lucor_ILucorAPI_RegisterCallback(api, on_event), "register callback", "-");
    check(lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_SERIAL | LUCOR_CONNECTION_NETWORK, "*"), "search", "-");
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    check((int)count == expected, "controllers found", "-");
    for (i = 0; i < count; ++i)
        use_controller(api, list[i], folder);
    /* A second search keeps what it finds and refreshes the list. */
    check(lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_SERIAL | LUCOR_CONNECTION_NETWORK, "*"), "search again",
          "-");
    /* The list is fetched again because the second search refreshes it; the earlier pointer is not
       used after the search. */
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    check((int)count == expected, "controllers found again", "-");
    check(g_messages >= 2 * expected, "log messages", "-");
    check(lucor_ILucorAPI_UnregisterCallback(api, on_event), "unregister callback", "-");
    lucor_ExitLucorAPI();
    /* After exit the library must hand out no API handle. */
    check(lucor_GetLucorAPI() == NULL, "no handle after exit", "-");
    if (g_failures == 0)
        printf("C host: %u controllers, %d messages, all checks passed\n", count, g_messages);
    return g_failures == 0 ? 0 : 1;
}
