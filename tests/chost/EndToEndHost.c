/*
 * A host written in C drives the library against the simulator that
 * RunHost.sh starts: search, list, connect, read, inspect every kind of
 * handle, change and write values, read them back, save and load a
 * parameter file, disconnect, and check the log events that arrived.
 *
 * Arguments: network MAC (12 hex digits), network address, serial MAC,
 * serial port name, parameter file to write.
 */
#include <lucor/LucorSDK.h>

#include "HostChecks.h"
#include "HostEvents.h"
#include "HostThreadSlots.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The simulator's options in RunHost.sh; the rest are its defaults. */
#define SIM_FIRMWARE "1.4.2"
#define SIM_HARDWARE "2.1"
#define SIM_GROUP "26"
#define SIM_CONTINUOUS_A 4.0
#define SIM_PULSE_A 15.0
#define SIM_MIN_V 5.5
#define SIM_MAX_V 36.0
#define SIM_ANALOG_ID "17"
/* Channel, input and supply counts serve as loop bounds, and each one is also the first
   out-of-range index that the checks probe. */
#define SIM_CHANNELS 4
#define SIM_INPUTS 4
#define SIM_SUPPLIES 1

/* This tolerance is for values the simulator reports exactly as written. Values computed from
   limit formulas are checked with looser tolerances. */
#define EXACT 1e-12
#define ALL_RUNNING_MODES 95 /* off, external trigger, continuous, software trigger, external switch, internal */
#define ALL_TRANSACTIONS 255

/* Holds the five command-line arguments in argv order. Its pointers point into argv and stay valid
   for the whole run. */
typedef struct Args
{
    const char* networkMac;
    const char* networkAddress;
    const char* serialMac;
    const char* serialPort;
    const char* paramsFile;
} Args;

/* Begins a transaction of the given type and checks that it is reported as current. It then polls
   IsTransactionDone every 10 ms, at most 1000 times (about 10 s), and waits for the result.
   Afterwards no transaction may be current. Returns whether the wait succeeded, or 0 when the
   begin was refused. */
static int Transact(lucor_ILuController* c, int type)
{
    if (!CHECK(lucor_ILuController_BeginTransaction(c, type)))
        return 0;
    CHECK(lucor_ILuController_GetTransaction(c) == type);
    /* The polling only exercises IsTransactionDone. If it never reports done, WaitForTransaction
       still decides the result. */
    for (int polls = 0; polls < 1000 && !lucor_ILuController_IsTransactionDone(c); ++polls)
        usleep(10000);
    const int done = CHECK(lucor_ILuController_WaitForTransaction(c));
    CHECK(lucor_ILuController_GetTransaction(c) == 0);
    return done;
}

/* strtoull parses the MAC's 12 hex digits into a number, and the library formats that number as
   its unique-id text. The text is copied into a local buffer, cut at 31 characters, before it is
   handed back to GetControllerByUnique. Returns NULL when no listed controller has that id. */
static lucor_ILuController* ByMac(lucor_ILucorAPI* api, const char* mac)
{
    char unique[32];
    snprintf(unique, sizeof unique, "%s", lucor_ILucorAPI_MACAddressToString(api, strtoull(mac, NULL, 16)));
    return lucor_ILucorAPI_GetControllerByUnique(api, unique);
}

/* Same as ByMac, but a controller that is not listed counts as a failed check. */
static lucor_ILuController* Listed(lucor_ILucorAPI* api, const char* mac)
{
    lucor_ILuController* c = ByMac(api, mac);
    CHECK(c != NULL);
    return c;
}

/* Linear scan of the first count entries. Returns 1 if c is among them. */
static int IsListed(lucor_ILuController** list, unsigned count, lucor_ILuController* c)
{
    for (unsigned i = 0; i < count; ++i) {
        if (list[i] == c)
            return 1;
    }
    return 0;
}

/* On a busy machine an answer can come after the search stopped listening
 * for it: the search is made again, a bounded number of times, until both
 * controllers are listed. Whether every search ran. */
static int SearchUntilBothListed(lucor_ILucorAPI* api, const Args* args)
{
    enum
    {
        SEARCH_TRIES = 5
    };
    for (int tries = 0; tries < SEARCH_TRIES; ++tries) {
        if (!CHECK(lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_SERIAL | LUCOR_CONNECTION_NETWORK,
                                                   "LU1, NWLUX")))
            return 0;
        if (ByMac(api, args->networkMac) && ByMac(api, args->serialMac))
            return 1;
    }
    /* Also returns 1 when five searches ran and a controller is still missing. Search then fails
       through the checks in Listed, so 0 means only that a search call itself failed. */
    return 1;
}

/* The search through both networks and the pseudo-terminal, and the lists. */
static int Search(lucor_ILucorAPI* api, const Args* args, lucor_ILuController** network, lucor_ILuController** serial)
{
    if (!SearchUntilBothListed(api, args))
        return 0;
    lucor_ILuController** list = NULL;
    unsigned count = 0;
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    /* Exactly three controllers must be listed after the search, the two from the arguments among
       them. */
    CHECK(count == 3);
    *network = Listed(api, args->networkMac);
    *serial = Listed(api, args->serialMac);
    /* Both must be found before their handles are compared against the list and used by the
       drives. */
    if (!*network || !*serial)
        return 0;
    CHECK(IsListed(list, count, *network) && IsListed(list, count, *serial));

    lucor_ILuController** selected = NULL;
    unsigned selectedCount = 0;
    /* Selecting network controllers by the network address picks only the network controller. */
    lucor_ILucorAPI_GetControllers(api, LUCOR_CONNECTION_NETWORK, args->networkAddress, &selected, &selectedCount);
    CHECK(selectedCount == 1 && selected[0] == *network);
    /* The serial selection with an empty filter yields the serial controller alone. */
    lucor_ILucorAPI_GetControllers(api, LUCOR_CONNECTION_SERIAL, "", &selected, &selectedCount);
    CHECK(selectedCount == 1 && selected[0] == *serial);
    /* The network mask with an empty filter selects two of the three listed controllers. */
    lucor_ILucorAPI_GetControllers(api, LUCOR_CONNECTION_NETWORK_MASK, "", &selected, &selectedCount);
    CHECK(selectedCount == 2);
    return 1;
}

/* Identity and connection as the identification reported them. */
static void CheckIdentity(lucor_ILuController* c, const Args* args)
{
    CHECK(!lucor_ILuController_IsDummy(c));
    CHECK(lucor_ILuController_IsConnectable(c));
    CHECK(lucor_ILuController_GetConnectionType(c) == LUCOR_CONNECTION_NETWORK);
    /* The four connection parameters are address, mask, "PERSISTENT" and an empty fourth, as
       identification reported them. */
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 0), args->networkAddress);
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 1), "255.255.255.0");
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 2), "PERSISTENT");
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 3), "");
    CHECK_TEXT(lucor_ILuController_GetControllerModel(c), "VANT-NWLU4");
    CHECK_TEXT(lucor_ILuController_GetControllerVendor(c), "Vantrel");
    /* The serial number is the MAC text exactly as given on the command line. */
    CHECK_TEXT(lucor_ILuController_GetSerialNumber(c), args->networkMac);
    CHECK_TEXT(lucor_ILuController_GetFirmwareVersion(c), SIM_FIRMWARE);
    CHECK_TEXT(lucor_ILuController_GetHardwareVersion(c), SIM_HARDWARE);
    CHECK_TEXT(lucor_ILuController_GetUserDefinedName(c), "Line 1");
    CHECK_TEXT(lucor_ILuController_GetUserDefinedGroup(c), SIM_GROUP);
    CHECK_TEXT(lucor_ILuController_GetFaultText(c), "");
    CHECK_TEXT(lucor_ILuController_GetDescriptionFileName(c), "vantrel/VANT-NWLU4.htm");
    CHECK(lucor_ILuController_GetAvailableRunningModes(c) == ALL_RUNNING_MODES);
    CHECK(lucor_ILuController_GetAvailableTransactionTypes(c) == ALL_TRANSACTIONS);
    CHECK(lucor_ILuController_IsLightheadAutoDetectable(c));
    /* No lighthead is known and only one status entry exists before a read. The read-all adds
       more, which CheckStatus relies on. */
    CHECK(lucor_ILuController_GetLightheadCount(c) == 0);
    CHECK(lucor_ILuController_GetStatusInfoCount(c) == 1);
    CHECK_TEXT(lucor_ILuController_GetStatusInfoName(c, 0), "ID Check Mode");
    CHECK_TEXT(lucor_ILuController_GetStatusInfoValue(c, 0), "Auto");
}

static void CheckSerialIdentity(lucor_ILuController* c, const Args* args)
{
    CHECK(lucor_ILuController_GetConnectionType(c) == LUCOR_CONNECTION_SERIAL);
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 0), args->serialPort);
    CHECK_TEXT(lucor_ILuController_GetConnectionParam(c, 1), "");
    CHECK_TEXT(lucor_ILuController_GetSerialNumber(c), args->serialMac);
    CHECK_TEXT(lucor_ILuController_GetUserDefinedName(c), "Bench 1");
    CHECK_TEXT(lucor_ILuController_GetUserDefinedGroup(c), SIM_GROUP);
    CHECK(lucor_ILuController_IsConnectable(c));
}

/* Status values, which only a finished read brings. */
static void CheckStatus(lucor_ILuController* c)
{
    CHECK_NEAR(lucor_ILuController_GetTemperature(c), 32.5, EXACT);
    CHECK_NEAR(lucor_ILuController_GetInputVoltage(c), 24.0, EXACT);
    CHECK_NEAR(lucor_ILuController_GetMaxInputPower(c), 60.0, EXACT);
    CHECK(lucor_ILuController_GetFaultCode(c) == 0);
    const int count = lucor_ILuController_GetStatusInfoCount(c);
    int analog = -1;
    for (int i = 0; i < count; ++i) {
        /* The position of "Analog ID" is not fixed, so the list is searched by name. */
        if (strcmp(lucor_ILuController_GetStatusInfoName(c, i), "Analog ID") == 0)
            analog = i;
    }
    CHECK(analog >= 0);
    CHECK_TEXT(lucor_ILuController_GetStatusInfoValue(c, analog), SIM_ANALOG_ID);
    /* A name one past the last entry gives empty text, not a failure. */
    CHECK_TEXT(lucor_ILuController_GetStatusInfoName(c, count), "");
}

/* Checks the bounds and the current value. Then LimitRange must clamp one above max down to max
   and one below min up to min. A null handle is recorded as a failure and nothing else is checked. */
static void CheckRange(lucor_IRangeValue* r, double min, double max, double value)
{
    if (!CHECK(r != NULL))
        return;
    CHECK_NEAR(lucor_IRangeValue_GetMin(r), min, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetMax(r), max, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetValue(r), value, EXACT);
    CHECK_NEAR(lucor_IRangeValue_LimitRange(r, max + 1.0), max, EXACT);
    CHECK_NEAR(lucor_IRangeValue_LimitRange(r, min - 1.0), min, EXACT);
}

/* Trigger inputs and outputs in seconds, amperes and volts, as the device
 * holds them after a read-all. */
static void CheckRanges(lucor_ILuController* c)
{
    lucor_ILuTiming* t = lucor_ILuController_GetTiming(c);
    lucor_ILuPhysOutput* p = lucor_ILuController_GetPhysOutput(c);
    CHECK(lucor_ILuTiming_GetTriggerEdge(t) == 1);
    CHECK(lucor_ILuTiming_GetTriggerInputCount(t) == SIM_INPUTS);
    CHECK(lucor_ILuTiming_IsTriggerActiveAvailable(t));
    for (int i = 0; i < SIM_INPUTS; ++i) {
        CHECK(lucor_ILuTiming_GetTriggerMode(t, i) == 1);
        CHECK(lucor_ILuTiming_GetTriggerActive(t, i) == 1);
        CHECK(lucor_ILuTiming_GetTriggerEventCount(t, i) == 0);
        CheckRange(lucor_ILuTiming_GetTriggerDelayTime(t, i), 2e-6, 1.0, 2e-6);
        CheckRange(lucor_ILuTiming_GetTriggerOnTime(t, i), 1e-6, 1.0, 1e-6);
        CheckRange(lucor_ILuTiming_GetTriggerOffTime(t, i), 200e-6, 1.0, 200e-6);
    }
    /* Index SIM_INPUTS is one past the last input, so it yields NULL. A negative input yields
       trigger mode 0. */
    CHECK(lucor_ILuTiming_GetTriggerDelayTime(t, SIM_INPUTS) == NULL);
    CHECK(lucor_ILuTiming_GetTriggerMode(t, -1) == 0);

    CHECK(lucor_ILuPhysOutput_GetVoltageOutputsCount(p) == SIM_SUPPLIES);
    /* The one supply ranges from 5.5 to 36 V and holds 6 V after the read. */
    CheckRange(lucor_ILuPhysOutput_GetVoltageOutputParams(p, 0), SIM_MIN_V, SIM_MAX_V, 6.0);
    CHECK(!lucor_ILuPhysOutput_GetVoltageOutputAutosense(p, 0));
    CHECK_NEAR(lucor_ILuPhysOutput_GetVoltageOutputOptimal(p, 0), 6.0, EXACT);
    CHECK_NEAR(lucor_ILuPhysOutput_GetVoltageOutputMeasure(p, 0), 6.0, EXACT);
    /* Out-of-range supply and channel indices give NULL and -1 rather than failing. */
    CHECK(lucor_ILuPhysOutput_GetVoltageOutputParams(p, SIM_SUPPLIES) == NULL);
    CHECK(lucor_ILuPhysOutput_GetCurrentOutputsCount(p) == SIM_CHANNELS);
    for (int k = 0; k < SIM_CHANNELS; ++k) {
        CheckRange(lucor_ILuPhysOutput_GetCurrentOutputParams(p, k), 0.0, SIM_PULSE_A, 0.0);
        /* After the read, each channel is driven by the trigger input with its own index. */
        CHECK(lucor_ILuPhysOutput_GetTriggerIndex(p, k) == k);
        CHECK_NEAR(lucor_ILuPhysOutput_GetLoadCurrentMeasure(p, k), 0.0, EXACT);
        CHECK_NEAR(lucor_ILuPhysOutput_GetLoadVoltageMeasure(p, k), 0.0, EXACT);
    }
    CHECK(lucor_ILuPhysOutput_GetTriggerIndex(p, SIM_CHANNELS) == -1);
}

static void CheckCircuit(lucor_ILuLightheadCircuit* k, int channel)
{
    CHECK_TEXT(lucor_ILuLightheadCircuit_GetDescription(k), "RED");
    const int* channels = NULL;
    unsigned count = 0;
    lucor_ILuLightheadCircuit_GetJoinedChannels(k, &channels, &count);
    CHECK(count == 1 && channels[0] == channel);
    lucor_IRangeValue* pulse = lucor_ILuLightheadCircuit_GetPulseCurrentRange(k);
    lucor_IRangeValue* dc = lucor_ILuLightheadCircuit_GetDCCurrentRange(k);
    lucor_IRangeValue* voltage = lucor_ILuLightheadCircuit_GetVoltageRange(k);
    lucor_IRangeValue* onTime = lucor_ILuLightheadCircuit_GetOnTimeRange(k);
    lucor_IRangeValue* offTime = lucor_ILuLightheadCircuit_GetOffTimeRange(k);
    CHECK(pulse && dc && voltage && onTime && offTime);
    /* Asking twice returns the same handle, so the circuit keeps its range objects. */
    CHECK(pulse == lucor_ILuLightheadCircuit_GetPulseCurrentRange(k));
    /* Stops before any range is read through a null handle. */
    if (!pulse || !dc || !voltage || !onTime || !offTime)
        return;
    /* Two LEDs in parallel of 0.7 A each; 0.1 s on at most; a rest of 3 tau. */
    CHECK_NEAR(lucor_IRangeValue_GetMax(dc), 1.4, 1e-3);
    CHECK_NEAR(lucor_IRangeValue_GetMax(onTime), 0.1, 1e-3);
    CHECK_NEAR(lucor_IRangeValue_GetMax(offTime), 3 * 0.0364, 1e-3);
    CHECK(lucor_IRangeValue_GetMax(pulse) > lucor_IRangeValue_GetMax(dc));

    /* The limit formulas: a longer pulse allows less current, a stronger
     * one needs a longer rest, voltage and current invert each other. */
    const double shortPulse = lucor_ILuLightheadCircuit_CalcMaxPulseCurrent(k, 100e-6, 0.01);
    const double longPulse = lucor_ILuLightheadCircuit_CalcMaxPulseCurrent(k, 0.01, 0.01);
    /* With the second argument at 0.01 in both calls, only the pulse length differs between the
       two. */
    CHECK(shortPulse > longPulse && longPulse > 0.0);
    CHECK(shortPulse <= lucor_IRangeValue_GetMax(pulse));
    CHECK(lucor_ILuLightheadCircuit_CalcMinOffTime(k, 3.0, 100e-6) >
          lucor_ILuLightheadCircuit_CalcMinOffTime(k, 2.0, 100e-6));
    const double onTimeAtLongPulse = lucor_ILuLightheadCircuit_CalcMaxOnTime(k, longPulse, 0.01);
    /* Feeding back the current found for a 0.01 s pulse yields an on-time near 0.01 s, so the two
       formulas are inverses. */
    CHECK_NEAR(onTimeAtLongPulse, 0.01, 1e-4);
    const double volts = lucor_ILuLightheadCircuit_CalcVoltage(k, 0.5);
    CHECK(volts > 0.0);
    /* The round trip from 0.5 A to volts and back must give 0.5 A again, within 1e-9. */
    CHECK_NEAR(lucor_ILuLightheadCircuit_CalcCurrent(k, volts), 0.5, 1e-9);
}

static void CheckSignature(lucor_ILuSignature* s, const char* idText)
{
    const unsigned char* id = NULL;
    unsigned size = 0;
    lucor_ILuSignature_GetId(s, &id, &size);
    /* Later reads index id[0..7], so they only run on an 8-byte id. */
    if (!CHECK(size == 8 && id != NULL))
        return;
    CHECK(lucor_ILuSignature_GetFamily(s) == 0x23);
    CHECK(id[0] == 0x23);
    /* Sixteen hex digits plus the terminator. Each snprintf writes two digits and a NUL, and the
       next pair overwrites that NUL. */
    char hex[17];
    for (unsigned i = 0; i < 8; ++i)
        snprintf(hex + 2 * i, 3, "%02X", id[i]);
    /* The lighthead's signature id string must be the id bytes as uppercase hex. */
    CHECK_TEXT(idText, hex);
    const int pages = lucor_ILuSignature_GetPagesCount(s);
    CHECK(pages > 0);
    CHECK(lucor_ILuSignature_ArePagesFull(s));
    const unsigned char* page = NULL;
    lucor_ILuSignature_GetPage(s, 0, &page, &size);
    CHECK(size == 32 && page != NULL);
    /* A page index equal to the page count yields size 0 and a null pointer. */
    lucor_ILuSignature_GetPage(s, pages, &page, &size);
    CHECK(size == 0 && page == NULL);
}

/* The lighthead the simulator describes for this MAC, its circuits and the
 * signature it came from. */
static void CheckLighthead(lucor_ILuController* c, const char* mac)
{
    /* Indexing lighthead 0 and signature 0 only makes sense when exactly one of each exists. */
    if (!CHECK(lucor_ILuController_GetLightheadCount(c) == 1 && lucor_ILuController_GetSignatureCount(c) == 1))
        return;
    CHECK(lucor_ILuController_GetLighthead(c, 1) == NULL);
    CHECK(lucor_ILuController_GetSignature(c, 1) == NULL);
    lucor_ILuLighthead* l = lucor_ILuController_GetLighthead(c, 0);
    CHECK_TEXT(lucor_ILuLighthead_GetVendor(l), "Norvake");
    CHECK_TEXT(lucor_ILuLighthead_GetModel(l), "RL-630-4");
    char serial[16];
    /* The expected serial is "RL" followed by the MAC's low 24 bits as 8 decimal digits. Low bits
       of 0x000102 give RL00000258, and the largest, 0xFFFFFF, still fits 8 digits, 16777215. */
    snprintf(serial, sizeof serial, "RL%08llu", strtoull(mac, NULL, 16) & 0xFFFFFFull);
    CHECK_TEXT(lucor_ILuLighthead_GetSerialNumber(l), serial);
    CHECK(lucor_ILuLighthead_GetSignatureIndex(l) == 0);
    if (lucor_ILuLighthead_IsTemperatureSupported(l))
        CHECK(lucor_ILuLighthead_GetTemperature(l) > -100.0);
    CHECK(lucor_ILuLighthead_GetCircuitCount(l) == SIM_CHANNELS);
    CHECK(lucor_ILuLighthead_GetCircuit(l, SIM_CHANNELS) == NULL);
    for (int k = 0; k < lucor_ILuLighthead_GetCircuitCount(l); ++k)
        CheckCircuit(lucor_ILuLighthead_GetCircuit(l, k), k);
    /* Circuits 0 and 1 return different range handles, so each circuit owns its own. */
    CHECK(lucor_ILuLightheadCircuit_GetPulseCurrentRange(lucor_ILuLighthead_GetCircuit(l, 0)) !=
          lucor_ILuLightheadCircuit_GetPulseCurrentRange(lucor_ILuLighthead_GetCircuit(l, 1)));

    lucor_ILuPhysOutput* p = lucor_ILuController_GetPhysOutput(c);
    /* The -2 starting values show that the call writes both outputs. */
    int lighthead = -2;
    int circuit = -2;
    CHECK(lucor_ILuPhysOutput_GetCircuitIndex(p, 2, &lighthead, &circuit));
    CHECK(lighthead == 0 && circuit == 2);
    /* An out-of-range channel returns false and writes -1 to both outputs. */
    CHECK(!lucor_ILuPhysOutput_GetCircuitIndex(p, SIM_CHANNELS, &lighthead, &circuit));
    CHECK(lighthead == -1 && circuit == -1);

    CheckSignature(lucor_ILuController_GetSignature(c, 0), lucor_ILuLighthead_GetSignatureIdString(l));
}

/* New values through the setters; the write sends them. The voltage goes
 * out truncated to 5 V, below the device's 6 V, which it reports. */
static void ChangeValues(lucor_ILuController* c)
{
    lucor_ILuTiming* t = lucor_ILuController_GetTiming(c);
    lucor_ILuPhysOutput* p = lucor_ILuController_GetPhysOutput(c);
    lucor_ILuController_SetRunningMode(c, LUCOR_RUNNING_MODE_EXTERNAL_TRIGGER);
    lucor_ILuTiming_SetTriggerEdge(t, 2);
    lucor_IRangeValue_SetValue(lucor_ILuTiming_GetTriggerDelayTime(t, 0), 10e-6);
    lucor_IRangeValue_SetValue(lucor_ILuTiming_GetTriggerOnTime(t, 0), 100e-6);
    lucor_IRangeValue_SetValue(lucor_ILuTiming_GetTriggerOffTime(t, 0), 1000e-6);
    /* Trigger input 1 is switched to mode 0. Input 2 is left alone so CheckChangedValues can see
       it keep mode 1. */
    lucor_ILuTiming_SetTriggerMode(t, 1, 0);
    lucor_IRangeValue_SetValue(lucor_ILuPhysOutput_GetVoltageOutputParams(p, 0), SIM_MIN_V);
    lucor_IRangeValue_SetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(p, 0), 0.35);
    /* A current of -1 is below the range minimum of 0, and the next check shows the setter stored
       0. */
    lucor_IRangeValue_SetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(p, 1), -1.0);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(p, 1)), 0.0, EXACT);
    /* Channel 3 is given trigger index -1, which the device must report back after the write. */
    lucor_ILuPhysOutput_SetTriggerIndex(p, 3, -1);
}

/* What ChangeValues set, as the device took it. */
static void CheckChangedValues(lucor_ILuController* c)
{
    lucor_ILuTiming* t = lucor_ILuController_GetTiming(c);
    lucor_ILuPhysOutput* p = lucor_ILuController_GetPhysOutput(c);
    CHECK(lucor_ILuController_GetRunningMode(c) == LUCOR_RUNNING_MODE_EXTERNAL_TRIGGER);
    CHECK(lucor_ILuTiming_GetTriggerEdge(t) == 2);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuTiming_GetTriggerDelayTime(t, 0)), 10e-6, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuTiming_GetTriggerOnTime(t, 0)), 100e-6, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuTiming_GetTriggerOffTime(t, 0)), 1000e-6, EXACT);
    CHECK(lucor_ILuTiming_GetTriggerMode(t, 1) == 0);
    CHECK(lucor_ILuTiming_GetTriggerMode(t, 2) == 1);
    /* The device answers the 5.5 V request with 6.0 V. CheckEvents expects the matching warning
       1009. */
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuPhysOutput_GetVoltageOutputParams(p, 0)), 6.0, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(p, 0)), 0.35, EXACT);
    CHECK_NEAR(lucor_IRangeValue_GetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(p, 1)), 0.0, EXACT);
    CHECK(lucor_ILuPhysOutput_GetTriggerIndex(p, 3) == -1);
}

static void CheckParamFiles(lucor_ILuController* c, const char* path)
{
    CHECK(lucor_ILuController_SaveParamsToFile(c, path));
    /* The defaults differ from the saved values in mode, trigger mode and autosense, so the load
       that follows is really tested. */
    lucor_ILuController_ResetParamsToDefault(c);
    lucor_ILuTiming* t = lucor_ILuController_GetTiming(c);
    CHECK(lucor_ILuController_GetRunningMode(c) == LUCOR_RUNNING_MODE_OFF);
    CHECK(lucor_ILuTiming_GetTriggerMode(t, 0) == 0);
    CHECK(lucor_ILuPhysOutput_GetVoltageOutputAutosense(lucor_ILuController_GetPhysOutput(c), 0));
    CHECK(lucor_ILuController_LoadParamsFromFile(c, path));
    CheckChangedValues(c);
    /* A path in a folder that does not exist makes the load fail. */
    CHECK(!lucor_ILuController_LoadParamsFromFile(c, "/nonexistent/folder/none.lucor_par"));
    /* It identifies its lighthead itself: no file is even opened. */
    CHECK(!lucor_ILuController_LoadLightheadDefFromFile(c, path));
}

/* Every log event of both drives, in order, as the callback saw it. */
static void CheckEvents(lucor_ILucorAPI* api, lucor_ILuController* network, lucor_ILuController* serial, time_t started)
{
    static const struct
    {
        int network;
        const char* source;
        uint32_t priority;
        uint32_t code;
        const char* message;
    } expected[] = {
        {0, "LucorAPI", LUCOR_PRIORITY_INFO, 0, "Connected to device."},
        {0, "LucorAPI", LUCOR_PRIORITY_INFO, 0, "Disconnected from device."},
        {1, "LucorAPI", LUCOR_PRIORITY_INFO, 0, "Connected to device."},
        {1, "Controller", LUCOR_PRIORITY_WARNING, 1009,
         "Output voltage limited because it exceeds minimum output voltage."},
        {1, "LucorAPI", LUCOR_PRIORITY_INFO, 0, "Disconnected from device."},
    };
    /* The serial controller's connect and disconnect come first because DriveSerial runs before
       DriveNetwork. The network's Disconnect under the -1 time-out left the connection open and
       logged nothing, so there is one connect and one disconnect per controller. */
    const int expectedCount = (int)(sizeof expected / sizeof expected[0]);
    HostEvent events[HOST_EVENTS_MAX];
    /* HostTakeEvents fills at most HOST_EVENTS_MAX entries and returns how many it took. */
    const int count = HostTakeEvents(events, HOST_EVENTS_MAX);
    CHECK(count == expectedCount);
    const time_t now = time(NULL);
    /* The loop is bounded by both counts, so a wrong event count cannot read past either array. */
    for (int i = 0; i < count && i < expectedCount; ++i) {
        const HostEvent* e = &events[i];
        CHECK(e->api == api);
        CHECK(e->controller == (expected[i].network ? network : serial));
        CHECK(e->event == LUCOR_EVENT_LOG_MESSAGE);
        CHECK(e->type == 1);
        /* Event times are whole seconds and must fall between the start of main and now. */
        CHECK(e->time >= (int64_t)started && e->time <= (int64_t)now);
        CHECK_TEXT(e->source, expected[i].source);
        CHECK(e->priority == expected[i].priority);
        CHECK(e->code == expected[i].code);
        CHECK_TEXT(e->message, expected[i].message);
        CHECK(!e->blockingCallResult);
    }
}

/* The serial controller over its pseudo-terminal: connect, read, disconnect. */
static void DriveSerial(lucor_ILuController* c)
{
    if (!CHECK(lucor_ILuController_Connect(c)))
        return;
    CHECK(lucor_ILuController_IsConnected(c));
    if (Transact(c, LUCOR_TRANSACTION_READ_ALL))
        CHECK(lucor_ILuController_GetLightheadCount(c) == 1);
    lucor_ILuController_Disconnect(c);
    CHECK(!lucor_ILuController_IsConnected(c));
}

/* The network controller through every kind of handle. */
static void DriveNetwork(lucor_ILuController* c, const Args* args)
{
    /* Before a connection exists, a read-all cannot begin. */
    CHECK(!lucor_ILuController_BeginTransaction(c, LUCOR_TRANSACTION_READ_ALL));
    if (!CHECK(lucor_ILuController_Connect(c)))
        return;
    CHECK(lucor_ILuController_IsConnected(c));
    /* Every later check needs the read's values, so a failed read ends the drive. */
    if (!Transact(c, LUCOR_TRANSACTION_READ_ALL))
        return;
    CheckStatus(c);
    CheckRanges(c);
    CheckLighthead(c, args->networkMac);

    ChangeValues(c);
    /* After the write, the local values are reset and read back from the device.
       CheckChangedValues therefore sees what the device kept, not what the setters left behind. */
    Transact(c, LUCOR_TRANSACTION_WRITE_PARAMS);
    lucor_ILuController_ResetParamsToDefault(c);
    Transact(c, LUCOR_TRANSACTION_READ_PARAMS);
    CheckChangedValues(c);
    CheckParamFiles(c, args->paramsFile);

    /* The trigger goes out before the read's handshake on the same stream. */
    CHECK(lucor_ILuController_SendSoftwareTrigger(c, 0));
    /* The event count of input 0 must be 1 after the one software trigger. */
    if (Transact(c, LUCOR_TRANSACTION_READ_STATUS))
        CHECK(lucor_ILuTiming_GetTriggerEventCount(lucor_ILuController_GetTiming(c), 0) == 1);

    /* No time at all: only IsConnected still acts; Disconnect leaves it open. */
    lucor_ILucorAPI* api = lucor_GetLucorAPI();
    /* With a negative time-out the begin is refused, and Disconnect leaves the connection open. */
    lucor_ILucorAPI_SetOperationTimeout(api, -1.0);
    CHECK(!lucor_ILuController_BeginTransaction(c, LUCOR_TRANSACTION_READ_STATUS));
    lucor_ILuController_Disconnect(c);
    CHECK(lucor_ILuController_IsConnected(c));
    /* A time-out of 0 gives calls their full time again, so this Disconnect closes the connection. */
    lucor_ILucorAPI_SetOperationTimeout(api, 0.0);

    lucor_ILuController_Disconnect(c);
    CHECK(!lucor_ILuController_IsConnected(c));
}

int main(int argc, char** argv)
{
    /* The search broadcasts to every local network: only inside the namespace. */
    const char* inside = getenv("LUCOR_IN_PRIVATE_NETNS");
    /* Exits with 97 when run outside the private namespace, before any search can broadcast. */
    if (!inside || strcmp(inside, "1") != 0) {
        fprintf(stderr, "This host sends to devices and runs only inside tools/scripts/netns-run.\n");
        return 97;
    }
    /* Expects exactly five arguments after the program name, in the order of Args. */
    if (argc != 6) {
        fprintf(stderr, "usage: %s NETWORK-MAC NETWORK-ADDRESS SERIAL-MAC SERIAL-PORT PARAMS-FILE\n", argv[0]);
        return 2;
    }
    const Args args = {argv[1], argv[2], argv[3], argv[4], argv[5]};
    /* This start time is the lower bound for every log event's time. */
    const time_t started = time(NULL);

    /* Before InitLucorAPI there is no API instance, and after ExitLucorAPI there is none again. */
    CHECK(lucor_GetLucorAPI() == NULL);
    lucor_InitLucorAPI();
    lucor_ILucorAPI* api = lucor_GetLucorAPI();
    if (!CHECK(api != NULL))
        return 1;
    CHECK_TEXT(lucor_ILucorAPI_GetAPIVersion(api), "1.3.0.0");
    /* The callback records each event so that CheckEvents can compare them at the end. */
    CHECK(lucor_ILucorAPI_RegisterCallback(api, HostOnEvent));

    lucor_ILuController* network = NULL;
    lucor_ILuController* serial = NULL;
    /* The identity checks and both drives run only when the search listed both controllers. */
    if (Search(api, &args, &network, &serial)) {
        CheckIdentity(network, &args);
        CheckSerialIdentity(serial, &args);
        CheckSlotsOfTwoThreads(api, network, serial);
        DriveSerial(serial);
        DriveNetwork(network, &args);
        CheckEvents(api, network, serial, started);
    }

    /* The callback is removed before shutdown, and the result of the removal is checked as well. */
    CHECK(lucor_ILucorAPI_UnregisterCallback(api, HostOnEvent));
    lucor_ExitLucorAPI();
    CHECK(lucor_GetLucorAPI() == NULL);
    const int failures = HostFailures();
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    /* Exits with 1 if any check failed, otherwise 0. */
    return failures == 0 ? 0 : 1;
}
