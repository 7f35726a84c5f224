/*
 * LucorSDK - host interface of the strobe-controller library (plain C).
 *
 * LIFE CYCLE
 *   lucor_InitLucorAPI() once before any other call, lucor_ExitLucorAPI()
 *   once at the end, both from a host thread. lucor_GetLucorAPI() returns
 *   NULL before the first and after the second. Exit ends every handle.
 *   It first waits for what the worker has in hand (a running callback
 *   returns first, so a callback must not wait for the exiting thread),
 *   and returns only once the worker thread has ended entirely, its
 *   thread-end handlers included: no library thread is left, and a host
 *   may unload the library right after it.
 *   While an API lives, a further lucor_InitLucorAPI() does nothing: the
 *   living handle stays, and one exit ends it. Called from inside the
 *   callback (on the worker thread),
 *   lucor_ExitLucorAPI() does nothing and returns at once; the API goes on
 *   working, and the host's own exit later ends it.
 *
 * THREADS
 *   The library owns one worker thread that does all device I/O but the
 *   group broadcast's, runs the 50 ms transaction timer and calls the
 *   callback. Functions marked BLOCKING hand their work to the worker and
 *   wait for it (one blocking call at a time, across all threads); they
 *   return true only when the worker reports success, false on failure or
 *   time-out. Every other function runs directly on the calling thread
 *   without a lock: make those calls between blocking calls and not while
 *   a transaction runs (IsTransactionDone and GetTransaction may be
 *   polled); threads calling at once may only read (getters).
 *
 * TIME-OUT
 *   Each blocking call gets the operation time-out, counted from its turn
 *   (default 10 s; 0 selects 3 s). It does not bound how long a call waits
 *   for its turn: behind another thread's blocking call or group broadcast
 *   a call waits as long as that one takes (a search about 0.65 to 2 s, an
 *   address change up to three times the time-out or 10 s after its
 *   answer, a group broadcast the whole time-out). With a negative or NaN
 *   time-out, IsConnected and AbortTransaction still act and Connect on an
 *   open connection still succeeds; every other blocking call fails at
 *   once (Disconnect leaves the connection open; WaitForTransaction forgets
 *   the transaction). An infinite time-out never runs out: a call whose
 *   device stays silent (Connect, BeginTransaction, WaitForTransaction, an
 *   address change) waits practically without end, and every other
 *   blocking call with it; a group broadcast never returns. A search runs
 *   its own fixed schedule once begun, whatever the time-out (see
 *   FindControllers).
 *
 * HANDLES
 *   Opaque; the library owns every object and no function frees one.
 *   Nothing is checked: a NULL handle, a handle no longer valid (below) or
 *   of another kind, any handle before lucor_InitLucorAPI or after exit,
 *   and a NULL text or out-pointer where a function does not allow one,
 *   are undefined behaviour (as a rule a crash).
 *   - controller, timing and physical-output handles, and the range values
 *     of trigger inputs and outputs: valid until lucor_ExitLucorAPI, also
 *     after a search has dropped the controller from the list (a dropped
 *     controller whose handle the host was never given, by a list, by
 *     GetControllerByUnique or in a callback, is freed). A search
 *     first drops every listed controller that is not connected and every
 *     connected one that does not answer a short probe (it is
 *     disconnected); connected ones keep their values, and one with a
 *     running transaction is not touched. Take the list afresh after each
 *     search.
 *   - a controller handle kept across searches: when a search finds the
 *     device of a dropped controller again (same unique address, connection
 *     kind, model and channel counts, and for a serial device the same
 *     port; a serial device without a "VI" line reports no unique address,
 *     and is so matched by its port, model and counts alone), the same
 *     object is listed again, described as the device reports itself now
 *     (connection parameters, name, group, versions, limits, status texts)
 *     with its parameter and status values reset as a new controller's and
 *     no transaction; its timing, physical-output and range handles stay
 *     the same, and its lighthead stays until a read finds another or none.
 *     A device that changed its model or a count, a serial one now on
 *     another port, or one whose dropped controller the host has connected
 *     again, is listed as a new object; the old handle stays valid,
 *     unlisted, with its last values.
 *   - lighthead, circuit and signature handles, and circuit ranges: valid
 *     until the controller's next finished read transaction or definition
 *     file load, which may rebuild or delete them. Take them afresh.
 *
 * TEXTS AND ARRAYS
 *   Returned in the calling thread's slot of the returning function: valid
 *   until the same function is called again on the same thread; other
 *   functions and other threads never move them. Empty arrays are NULL
 *   with a count of 0. Texts are 8-bit (Latin-1). A thread's slots are
 *   released when the thread ends.
 *
 * UNITS
 *   Seconds, amperes, volts and watts, as doubles (the group broadcast
 *   alone takes decimal texts in microseconds, milliamperes and volts).
 *
 * FILE NAMES
 *   The functions that take a file name (LoadLightheadDefFromFile,
 *   SaveParamsToFile, LoadParamsFromFile) take it as UTF-8, whatever the
 *   other texts are, and use it byte for byte: a name that is not valid
 *   UTF-8 is refused (false; nothing is written or read). They read and
 *   replace regular files only: a name that holds a folder, pipe, socket
 *   or device is refused at once (false, that name left as it is), and
 *   none waits in an open for another program.
 *
 * CALLBACK
 *   See EventCallback.
 */
#ifndef LUCOR_LUCORSDK_H
#define LUCOR_LUCORSDK_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Calling convention of every export and of the callback: the platform's
 * default C convention. */
#define LUCOR_CALL

#define LUCOR_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. */
typedef struct lucor_ILucorAPI lucor_ILucorAPI;
typedef struct lucor_ILuController lucor_ILuController;
typedef struct lucor_ILuTiming lucor_ILuTiming;
typedef struct lucor_ILuPhysOutput lucor_ILuPhysOutput;
typedef struct lucor_ILuLighthead lucor_ILuLighthead;
typedef struct lucor_ILuLightheadCircuit lucor_ILuLightheadCircuit;
typedef struct lucor_ILuSignature lucor_ILuSignature;
typedef struct lucor_IRangeValue lucor_IRangeValue;

/* Result codes of the worker (blocking calls return true only for 0). */
#define LUCOR_RESULT_OK 0
#define LUCOR_RESULT_FAILED 1
#define LUCOR_RESULT_TIMEOUT 2

/* Connection kinds (bit set of the search and controller lists). */
#define LUCOR_CONNECTION_SERIAL 1
#define LUCOR_CONNECTION_NETWORK 4
#define LUCOR_CONNECTION_NETWORK_MASK 0x1C

/* Running modes (bit values). */
#define LUCOR_RUNNING_MODE_OFF 1
#define LUCOR_RUNNING_MODE_EXTERNAL_TRIGGER 2
#define LUCOR_RUNNING_MODE_CONTINUOUS 4
#define LUCOR_RUNNING_MODE_SOFTWARE_TRIGGER 8
#define LUCOR_RUNNING_MODE_EXTERNAL_SWITCH 16
#define LUCOR_RUNNING_MODE_INTERNAL_TRIGGER 64

/* Transaction types (bit values). */
#define LUCOR_TRANSACTION_READ_ALL 1
#define LUCOR_TRANSACTION_READ_PARAMS 2
#define LUCOR_TRANSACTION_READ_STATUS 4
#define LUCOR_TRANSACTION_READ_LIGHTHEAD 8
#define LUCOR_TRANSACTION_WRITE_PARAMS 16
#define LUCOR_TRANSACTION_RAW_SEND 32
#define LUCOR_TRANSACTION_READ_TRIGGER_ACTIVE 64
#define LUCOR_TRANSACTION_WRITE_TRIGGER_ACTIVE 128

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
 * The host's callback: called on the library's worker thread, one event at
 * a time, with the controller concerned. The library raises only
 * LUCOR_EVENT_LOG_MESSAGE (events 1 and 2 never come):
 * - "Connected to device." (info) after every Connect that succeeds, also
 *   on a connection already open; "Could not connect to device." (error;
 *   "Could not connect to device. Operation timeout..." when no time was
 *   left) after one that fails on its way through the worker; source
 *   "LucorAPI", code 0. A Connect refused at once because the controller
 *   is not connectable raises no message;
 * - "Disconnected from device." (info) after every Disconnect, also of a
 *   connection already closed, but not after one that found the connection
 *   open and no time left;
 * - the device's own reports (source "Controller", code and priority as
 *   the device sent them, "Empty message." for an unknown code) while a
 *   transaction takes the device's reply.
 * A device that closes the connection raises no message: the controller
 * then shows as not connected (see IsConnected and the transactions).
 * The record and its texts are valid only during the call. It must return
 * without calling a BLOCKING function, the callback registration, the
 * group broadcast or lucor_ExitLucorAPI: from here they do nothing and
 * return at once (false where they return a value), and
 * lucor_InitLucorAPI does nothing while the API lives. Direct calls are
 * allowed but see THREADS.
 */
typedef void(LUCOR_CALL* EventCallback)(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                         const EventMessageData* record);

/* ---- Life cycle ---- */
LUCOR_EXPORT void LUCOR_CALL lucor_InitLucorAPI(void);
LUCOR_EXPORT lucor_ILucorAPI* LUCOR_CALL lucor_GetLucorAPI(void);
LUCOR_EXPORT void LUCOR_CALL lucor_ExitLucorAPI(void);

/* ---- ILucorAPI ---- */

/* "LU1,LU6,NWLUX,PWLUX"; text. Of these the library finds and drives
 * only NWLUX controllers: every listed controller is one, whatever model
 * text its device reports, and a search for LU1, LU6 or PWLUX finds
 * nothing. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_GetSupportedControllers(lucor_ILucorAPI* api);
/* "1.3.0.0"; text. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_GetAPIVersion(lucor_ILucorAPI* api);

/* Operation time-out of blocking calls and the group broadcast's
 * collection, in seconds, stored unchanged (default 10; 0 means 3; for a
 * negative value see TIME-OUT). */
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_SetOperationTimeout(lucor_ILucorAPI* api, double seconds);
LUCOR_EXPORT double LUCOR_CALL lucor_ILucorAPI_GetOperationTimeout(lucor_ILucorAPI* api);

/* BLOCKING. connectionType: bit 0 serial ports, bits 2..4 every local IPv4
 * network (broadcast). controllerModels: comma-separated, blanks (space,
 * tab, CR, LF) ignored; "*" stands for all only as the whole text ("LU1,*"
 * searches nothing); only an item "NWLUX" (case matters) or "*" searches
 * anything (on the serial ports too), and a search without it still drops
 * listed controllers as HANDLES says. A search takes about 0.65 s on the
 * networks alone and up to about 1.1 s with serial ports that stay
 * silent; a serial device that answers the probe but is slow to identify
 * itself can add up to about 4 s. The probe of the listed connected
 * controllers comes first: about 1 s more when one of them has gone
 * silent (so about 2 s in all), and 0.1 s for each further silent one.
 * Returns true once the search ran, whether or not anything was found;
 * the found controllers are appended to the list (see HANDLES for the
 * listed ones), at most 1,024 network controllers per search. A network controller is listed with the connection type
 * 4, whichever of the bit values 4, 8 and 16 asked for it: after a search
 * with 8 or 16, GetControllers(8, "") and GetControllers(16, "") are
 * empty; 4 or LUCOR_CONNECTION_NETWORK_MASK selects the network
 * controllers. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_FindControllers(lucor_ILucorAPI* api, int connectionType,
                                                             const char* controllerModels);
/* Always NULL. */
LUCOR_EXPORT lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_CreateDummyController(lucor_ILucorAPI* api,
                                                                                   const char* a, const char* b);
/* Arrays: *list and *count written; NULL and 0 when empty. GetControllers
 * selects those whose connection type has a bit of connectionType and,
 * unless firstParam is "", whose first connection parameter equals it.
 * GetControllerByUnique: the first listed controller whose unique address
 * equals the text exactly, byte for byte: the library writes MAC addresses
 * as upper-case "XX:XX:XX:XX:XX:XX", so a lower-case or colon-less text
 * finds nothing, and "" finds a serial controller that reported no unique
 * address; NULL when none. */
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_GetAllControllers(lucor_ILucorAPI* api, lucor_ILuController*** list,
                                                               unsigned* count);
LUCOR_EXPORT void LUCOR_CALL lucor_ILucorAPI_GetControllers(lucor_ILucorAPI* api, int connectionType,
                                                            const char* firstParam, lucor_ILuController*** list,
                                                            unsigned* count);
LUCOR_EXPORT lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_GetControllerByUnique(lucor_ILucorAPI* api,
                                                                                   const char* uniqueAddress);

/* BLOCKING, but without a time-out and outside the turn of the other
 * blocking calls: each waits until the worker has taken the change, that
 * is behind whatever the worker does meanwhile (another thread's blocking
 * call, a running callback).
 * One callback at a time; a second registration returns false. Registering
 * NULL succeeds, delivers nothing and leaves a later registration open.
 * Unregister ignores its argument: it removes whichever function is
 * registered, and returns false when none is. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_RegisterCallback(lucor_ILucorAPI* api, EventCallback function);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_UnregisterCallback(lucor_ILucorAPI* api, EventCallback function);

/* Address texts: "a.b.c.d" with a the most significant byte (0 for a text
 * without four numbers); MAC as "XX:XX:XX:XX:XX:XX" from the low 48 bits. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_IPAddressToString(lucor_ILucorAPI* api, unsigned address);
LUCOR_EXPORT unsigned LUCOR_CALL lucor_ILucorAPI_StringToIPAddress(lucor_ILucorAPI* api, const char* text);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILucorAPI_MACAddressToString(lucor_ILucorAPI* api, uint64_t value);

/* ---- IRangeValue: a value with its interval ----
 * SetValue clamps to [min, max], but stores NaN as it is: GetValue then
 * returns NaN, LimitRange(NaN) is NaN, and a write transaction sends 0 for
 * it. */
LUCOR_EXPORT double LUCOR_CALL lucor_IRangeValue_GetMin(lucor_IRangeValue* range);
LUCOR_EXPORT double LUCOR_CALL lucor_IRangeValue_GetMax(lucor_IRangeValue* range);
LUCOR_EXPORT double LUCOR_CALL lucor_IRangeValue_GetValue(lucor_IRangeValue* range);
LUCOR_EXPORT void LUCOR_CALL lucor_IRangeValue_SetValue(lucor_IRangeValue* range, double value);
LUCOR_EXPORT double LUCOR_CALL lucor_IRangeValue_LimitRange(lucor_IRangeValue* range, double value);

/* ---- ILuController: one controller ----
 * Identity and status texts are those of the last search or finished read;
 * status values (temperature, input voltage, fault code...) change only
 * when a read transaction finishes. */
/* IsDummy: false for every controller the library lists (only one without
 * any connection would be a dummy, and the library makes none).
 * IsConnectable: a serial controller always; a network one when its IP
 * address (not 0.0.0.0) lies in the network of one of this computer's
 * addresses under that address's mask, as they stood at the search that
 * listed it. An address of the computer that is not IPv4 (IPv6, such as
 * ::1) counts as address and mask 0 and so matches every controller: on a
 * computer with any IPv6 address, as most have, every listed network
 * controller is connectable, also one on no local network. Connect to
 * that one then fails, at once where no route leads to its address, else
 * after a wait of up to the time-out. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_IsDummy(lucor_ILuController* c);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_IsConnectable(lucor_ILuController* c);
/* BLOCKING. Opens the connection (TCP 30313 or the serial line). When the
 * controller is not connectable it returns false at once, without going
 * through the worker and without any log message. Otherwise reported as a
 * log message "Connected to device." / "Could not connect to device." that
 * may arrive after the call returned. On an open connection it returns
 * true, reports "Connected to device." again and leaves the transaction as
 * it is (a finished read not yet collected stays collectable by
 * WaitForTransaction). Connect and Disconnect forget the transaction only
 * where the connection was closed or is being closed. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_Connect(lucor_ILuController* c);
/* BLOCKING. Closes the connection; reported as "Disconnected from device."
 * (may arrive after the call returned). */
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_Disconnect(lucor_ILuController* c);
/* BLOCKING. Whether the library's connection to the device is open now;
 * the device is not asked: one that is silent but keeps the connection
 * counts as connected, one that closed it as not connected once the
 * worker has seen the close. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_IsConnected(lucor_ILuController* c);
/* LUCOR_CONNECTION_SERIAL or _NETWORK. Parameters: serial [port name];
 * network [IP address, network mask, "DHCP" or "PERSISTENT"]; "" out of
 * range. Port names COM1-32, COM33-64, COM65-96 are /dev/ttyS0-31,
 * ttyUSB0-31, ttyACM0-31 (the folder LUCOR_SERIAL_DIR instead of /dev when
 * set). */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetConnectionType(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetConnectionParam(lucor_ILuController* c, int index);
/* The MAC address text ("02:A0:B1:C2:00:00"), serial controllers too; the
 * serial number is its 12 digits as the device reports them. Both are ""
 * for a serial device that sent no "VI" line. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetUniqueAddress(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetControllerModel(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetControllerVendor(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetSerialNumber(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetFirmwareVersion(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetHardwareVersion(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetUserDefinedName(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetUserDefinedGroup(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetFaultText(lucor_ILuController* c);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetFaultCode(lucor_ILuController* c);
/* As reported by the device; input voltage in V, maximum input power in W. */
LUCOR_EXPORT double LUCOR_CALL lucor_ILuController_GetTemperature(lucor_ILuController* c);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuController_GetInputVoltage(lucor_ILuController* c);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuController_GetMaxInputPower(lucor_ILuController* c);
/* Free-form (name, value) pairs such as "Analog ID"; "" out of range. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetStatusInfoCount(lucor_ILuController* c);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetStatusInfoName(lucor_ILuController* c, int index);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetStatusInfoValue(lucor_ILuController* c, int index);

/* Parameters held in the library until a write transaction sends them.
 * ResetParamsToDefault sets them to: mode off, edge positive, inputs
 * disabled, times, currents and voltages at their minima, every channel's
 * trigger index 0 (input 0 fires every channel), autosense on; the
 * trigger-active states stay as they are. */
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_ResetParamsToDefault(lucor_ILuController* c);
/* One LUCOR_RUNNING_MODE_* bit; the available ones as a bit set (31, or 95
 * with trigger-active support). SetRunningMode stores any value as it is
 * and GetRunningMode returns it; a write sends a value other than 2, 4, 8,
 * 16 and 64 as off, and CheckParams, which leaves the mode as it is,
 * limits the currents for such a value as for continuous operation. A
 * finished read gives one of the six bits. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetRunningMode(lucor_ILuController* c);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_SetRunningMode(lucor_ILuController* c, int mode);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetAvailableRunningModes(lucor_ILuController* c);
LUCOR_EXPORT lucor_ILuTiming* LUCOR_CALL lucor_ILuController_GetTiming(lucor_ILuController* c);
LUCOR_EXPORT lucor_ILuPhysOutput* LUCOR_CALL lucor_ILuController_GetPhysOutput(lucor_ILuController* c);

/* Lightheads. A controller that identifies its lightheads itself refuses
 * definition files (*.lucor_did). Handles: see HANDLES; NULL out of range. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_IsLightheadAutoDetectable(lucor_ILuController* c);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_LoadLightheadDefFromFile(lucor_ILuController* c,
                                                                          const char* fileName);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetSignatureCount(lucor_ILuController* c);
LUCOR_EXPORT lucor_ILuSignature* LUCOR_CALL lucor_ILuController_GetSignature(lucor_ILuController* c, int index);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetLightheadCount(lucor_ILuController* c);
LUCOR_EXPORT lucor_ILuLighthead* LUCOR_CALL lucor_ILuController_GetLighthead(lucor_ILuController* c, int index);
/* Clamps the held parameters to the controller's and the lighthead's
 * limits (a write does this itself before sending): currents, output
 * voltages, on and off times, and with a lighthead the trigger indices of
 * its circuits' channels (see ILuPhysOutput); never the running mode, the
 * edge, the trigger modes or the active states. With a lighthead and a
 * mode other than off, a channel that drives no circuit gets 0 A. */
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_CheckParams(lucor_ILuController* c);

/* Transactions: one at a time per controller. The available types are
 * known from the search, before any connect: 63 (1 to 32), or 255 with
 * trigger-active support (see ILuTiming).
 * Begin (BLOCKING) starts one. It refuses (false, nothing recorded or
 * sent) a type that is not exactly one of the eight bits (several bits
 * such as 3, 20 or 48, -1, an unused bit) or not available here, and
 * fails when not connected or one runs already. It waits itself for the
 * device's opening handshake, up to the whole time-out (a silent device
 * keeps it that long, and it then fails); only the rest of the exchange
 * is left to the worker. The worker advances it every 50 ms; poll
 * IsTransactionDone, then finish with WaitForTransaction (BLOCKING; drives
 * it to its end itself if need be and applies what was read to the held
 * values; false when it failed or ran out of time, and false at once,
 * without waiting for its turn, with no transaction: GetTransaction 0,
 * none begun or the last one already collected, aborted or forgotten), or
 * cancel with AbortTransaction (BLOCKING). A read whose reply holds a line
 * it takes but cannot read (fewer fields than its tag carries, a NUL byte
 * anywhere, a field not of its form such as a number that is none or a
 * lighthead ID that is not 16 hexadecimal digits) fails, and says why in
 * one error message (source "Controller"): nothing is applied, the held
 * values and the lighthead stay as they were, and the next read starts
 * afresh; lines of tags it does not know are skipped, and a line the
 * device leaves out changes nothing. A read ends only at the end line of
 * what it asked for, and after a transaction given up (aborted, timed
 * out) the next one first drops what still comes of it (up to its end
 * line, or a quiet moment of 0.5 s). Either way the transaction is
 * then forgotten; the device is never told. A write (16) clamps the held
 * parameters (CheckParams) and sends them all; read back afterwards.
 * Polling: watch GetTransaction beside IsTransactionDone. A transaction
 * forgotten meanwhile (by a disconnect, a failed or timed-out wait, an
 * abort, a connection the device closed while it ran) never becomes done;
 * GetTransaction then reads 0. A connection the device closed fails the
 * next step at once, and the controller then reports itself not
 * connected. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetAvailableTransactionTypes(lucor_ILuController* c);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_BeginTransaction(lucor_ILuController* c, int type);
/* The running transaction's type, 0 when none. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuController_GetTransaction(lucor_ILuController* c);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_IsTransactionDone(lucor_ILuController* c);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_WaitForTransaction(lucor_ILuController* c);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_AbortTransaction(lucor_ILuController* c);
/* Parameter files (*.lucor_par) of the held parameters, without the
 * trigger-active states: a save writes none and a load leaves them as
 * they are. A load is all or nothing for a file that does not read
 * (cannot be opened, is not whole well-formed XML, has another root or
 * version, declares entities): false, nothing changed. A file that
 * reads applies as written: the held parameters are reset to the defaults
 * (ResetParamsToDefault), then each element is set, values clamped to
 * their ranges. Text that is not a number reads as 0 (an element without
 * its index counts as index 0), an unknown running-mode text as off, an
 * edge text other than positive as negative; an element whose index is
 * out of range is dropped, leaving its input or output at the default.
 * Trigger indices are stored unchecked (see ILuPhysOutput). Nothing is
 * sent. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_SaveParamsToFile(lucor_ILuController* c, const char* fileName);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_LoadParamsFromFile(lucor_ILuController* c, const char* fileName);
/* BLOCKING. Fires trigger input triggerIndex once; refused (false, nothing
 * sent) for an index outside 0 to GetTriggerInputCount() - 1, while a
 * transaction runs or when not connected; true once sent. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_SendSoftwareTrigger(lucor_ILuController* c, int triggerIndex);
/* Relative path of the controller's description page, e.g. "vantrel/VANT-NWLU4.htm". */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuController_GetDescriptionFileName(lucor_ILuController* c);
/* Buffers of the next raw-send transaction (32): the bytes to send, the
 * reply buffer (filled by WaitForTransaction with the reply's first bytes,
 * up to its size; no count, no NUL) and the end marker that ends the
 * reply. They must stay valid until that transaction has finished; any
 * finished or aborted transaction forgets them. */
LUCOR_EXPORT void LUCOR_CALL lucor_ILuController_SetBuffersForRawSend(lucor_ILuController* c, const char* command,
                                                                      int commandSize, char* replyBuffer,
                                                                      int replyBufferSize, const char* endMarker,
                                                                      int endMarkerSize);
/* BLOCKING. Network address change, broadcast to every local network and
 * addressed by serial number: values = [IP address, network mask, "DHCP"
 * or "PERSISTENT", user-defined name, optional decimal group]; *count
 * values are read. False, nothing sent, while connected, with fewer than 4
 * values, addresses that are not dotted IPv4 or a name with '#', CR or LF.
 * Nothing else is checked: a mode other than "DHCP" goes as persistent,
 * the group as its leading decimal digits (0 without any, as for "-1")
 * in lower-case hexadecimal of two digits or more ("300" goes as 12c),
 * values after the fifth are ignored, and the name goes whole, whatever
 * its length (a datagram too large for UDP, some 64 KB, does not go out,
 * and the call then waits all three tries and fails).
 * The datagram is sent up to three times, each try waiting up to the time
 * left at the start for any controller's answer: unanswered, the call
 * fails after three times that (30 s with the default time-out); answered,
 * it returns true after a further 10 s pause while the device restarts its
 * network. The worker serves nothing else meanwhile. The listed values
 * change at the next search. */
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuController_ChangeConnectionParams(lucor_ILuController* c,
                                                                        const char** values, unsigned* count);

/* ---- ILuTiming: trigger inputs ----
 * Edge 0 none, 1 positive, 2 negative; SetTriggerEdge ignores 0 and does
 * nothing while the edge is 0 (a listed controller has an edge). Other
 * values are stored and read back as they are; a write sends every value
 * but 2 as positive, and a finished read gives 1 or 2.
 * Mode 1 enabled, 0 disabled; any value is stored, a write sends every
 * value but 1 as disabled, a finished read gives 0 or 1.
 * Active (IsTriggerActiveAvailable: the firmware version text, read from
 * its start, after any blanks, as one decimal number, is 1.3 or more:
 * "1.3", "1.3.2" and "2.0" have it; "1.10", which reads as 1.1, and
 * "1.2.9" do not, nor a text that does not start with a number, such as
 * "Rev 1.4" or ""): 1 while the device has the input listening for
 * triggers, a state it keeps for the current session only (external or
 * internal trigger mode), else 0. It
 * has its own transactions: 64 reads the device's states, 128 writes the
 * held ones (1 for a value of 1, else 0; CheckParams first). A parameter
 * write (16) and parameter files leave it out. A finished read sets it to
 * what the last reply that carried it said: a trigger-active line the
 * device's state, a parameter line the input's mode.
 * Event count: the device's count of the input's triggers as of the last
 * reply that carried it (read-all, read status); it changes only when a
 * read finishes.
 * Times are range values in seconds. Out of range: 0, or NULL for a
 * range. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuTiming_GetTriggerEdge(lucor_ILuTiming* t);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuTiming_SetTriggerEdge(lucor_ILuTiming* t, int edge);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuTiming_GetTriggerInputCount(lucor_ILuTiming* t);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuTiming_GetTriggerMode(lucor_ILuTiming* t, int input);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuTiming_SetTriggerMode(lucor_ILuTiming* t, int input, int mode);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuTiming_IsTriggerActiveAvailable(lucor_ILuTiming* t);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuTiming_GetTriggerActive(lucor_ILuTiming* t, int input);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuTiming_SetTriggerActive(lucor_ILuTiming* t, int input, int active);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerDelayTime(lucor_ILuTiming* t, int input);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerOnTime(lucor_ILuTiming* t, int input);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuTiming_GetTriggerOffTime(lucor_ILuTiming* t, int input);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuTiming_GetTriggerEventCount(lucor_ILuTiming* t, int input);

/* ---- ILuPhysOutput: voltage outputs and current outputs (channels) ----
 * Ranges in volts and amperes. A channel's trigger index is the input
 * that fires it (-1 none). SetTriggerIndex stores any value; a write sends
 * one outside 0 to GetTriggerInputCount() - 1 as none, and a finished read
 * gives -1 for it. CheckParams, with a lighthead and a mode other than
 * off, gives every channel of a circuit the index of the circuit's first
 * channel, -1 when that lies past the last input (a negative one stays).
 * GetCircuitIndex finds the lighthead circuit a channel drives (false and
 * -1, -1 when none; either pointer may be NULL). Out of range: 0, false,
 * -1, or NULL for a range. */
LUCOR_EXPORT int LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputsCount(lucor_ILuPhysOutput* p);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputParams(lucor_ILuPhysOutput* p,
                                                                                     int output);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuPhysOutput_SetVoltageOutputAutosense(lucor_ILuPhysOutput* p, int output,
                                                                           bool on);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputAutosense(lucor_ILuPhysOutput* p, int output);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputOptimal(lucor_ILuPhysOutput* p, int output);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuPhysOutput_GetVoltageOutputMeasure(lucor_ILuPhysOutput* p, int output);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuPhysOutput_GetCurrentOutputsCount(lucor_ILuPhysOutput* p);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuPhysOutput_GetCurrentOutputParams(lucor_ILuPhysOutput* p,
                                                                                     int channel);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuPhysOutput_GetLoadCurrentMeasure(lucor_ILuPhysOutput* p, int channel);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuPhysOutput_GetLoadVoltageMeasure(lucor_ILuPhysOutput* p, int channel);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuPhysOutput_GetTriggerIndex(lucor_ILuPhysOutput* p, int channel);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuPhysOutput_SetTriggerIndex(lucor_ILuPhysOutput* p, int channel,
                                                                 int triggerIndex);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuPhysOutput_GetCircuitIndex(lucor_ILuPhysOutput* p, int channel,
                                                                 int* lightheadIndex, int* circuitIndex);

/* ---- ILuLighthead: one lighthead (see HANDLES) ---- */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuLighthead_GetVendor(lucor_ILuLighthead* l);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuLighthead_GetModel(lucor_ILuLighthead* l);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuLighthead_GetSerialNumber(lucor_ILuLighthead* l);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuLighthead_GetSignatureIndex(lucor_ILuLighthead* l);
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuLighthead_GetSignatureIdString(lucor_ILuLighthead* l);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuLighthead_IsTemperatureSupported(lucor_ILuLighthead* l);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLighthead_GetTemperature(lucor_ILuLighthead* l);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuLighthead_GetCircuitCount(lucor_ILuLighthead* l);
LUCOR_EXPORT lucor_ILuLightheadCircuit* LUCOR_CALL lucor_ILuLighthead_GetCircuit(lucor_ILuLighthead* l, int index);

/* ---- ILuLightheadCircuit: one LED circuit and its limits ----
 * Ranges in amperes, volts and seconds. The Calc functions evaluate the
 * circuit's thermal and electrical model: maximum pulse current for an
 * on/off time, maximum on time and minimum off time for a current, and the
 * voltage/current relation. The first three clamp their results to the
 * circuit's ranges, whose minimum is 0 (the time formulas clamp their
 * arguments too). CalcMaxPulseCurrent is 0 for an on time not above 0 or
 * above the on-time range, and for a circuit whose LED power, thermal time
 * constant or resistance is not above 0. Its off time is not clamped: a
 * negative one lowers the result, to 0 once it outweighs the on time, and
 * farther below gives NaN (the square root of the current formula then
 * has a negative argument). CalcMaxOnTime is 0 for a circuit
 * without LED power, CalcMinOffTime also without time constant; both are NaN
 * where their logarithm's argument is negative (for CalcMinOffTime: a
 * current too high for the on time after any pause). Otherwise a NaN
 * argument gives NaN (a NaN on time gives CalcMaxPulseCurrent 0).
 * CalcVoltage and CalcCurrent are not clamped; CalcCurrent is 0 for a
 * circuit without resistance and negative below the forward voltage. */
LUCOR_EXPORT const char* LUCOR_CALL lucor_ILuLightheadCircuit_GetDescription(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuLightheadCircuit_GetJoinedChannels(lucor_ILuLightheadCircuit* k,
                                                                         const int** channels, unsigned* count);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetPulseCurrentRange(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetDCCurrentRange(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetVoltageRange(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetOnTimeRange(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT lucor_IRangeValue* LUCOR_CALL lucor_ILuLightheadCircuit_GetOffTimeRange(lucor_ILuLightheadCircuit* k);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMaxPulseCurrent(lucor_ILuLightheadCircuit* k,
                                                                             double onTime, double offTime);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMaxOnTime(lucor_ILuLightheadCircuit* k,
                                                                       double current, double offTime);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLightheadCircuit_CalcMinOffTime(lucor_ILuLightheadCircuit* k,
                                                                        double current, double onTime);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLightheadCircuit_CalcVoltage(lucor_ILuLightheadCircuit* k, double current);
LUCOR_EXPORT double LUCOR_CALL lucor_ILuLightheadCircuit_CalcCurrent(lucor_ILuLightheadCircuit* k, double voltage);

/* ---- ILuSignature: a lighthead EEPROM image ----
 * 8-byte 1-Wire ID (family code first) and pages of 32 bytes; a page that
 * was not read, or an index out of range, gives NULL and 0. GetFamily
 * returns the family code as a plain char, which is signed here: a code
 * from 0x80 up comes out negative, so read it as unsigned char. */
LUCOR_EXPORT char LUCOR_CALL lucor_ILuSignature_GetFamily(lucor_ILuSignature* s);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuSignature_GetId(lucor_ILuSignature* s, const unsigned char** id,
                                                      unsigned* size);
LUCOR_EXPORT int LUCOR_CALL lucor_ILuSignature_GetPagesCount(lucor_ILuSignature* s);
LUCOR_EXPORT void LUCOR_CALL lucor_ILuSignature_GetPage(lucor_ILuSignature* s, int page, const unsigned char** data,
                                                        unsigned* size);
LUCOR_EXPORT bool LUCOR_CALL lucor_ILuSignature_ArePagesFull(lucor_ILuSignature* s);

#ifdef __cplusplus
} /* extern "C" */

#include <string>
#include <utility>
#include <vector>

/*
 * Group broadcast (C++ only): the containers belong to the library's own
 * runtime, so only a host built with the same toolchain may call it.
 *
 * Sends one parameter set in one UDP datagram, broadcast to port 30311
 * through every local IPv4 address, to every network controller of one
 * group; no search is needed, and the listed controllers are neither read
 * nor changed. params: (key, value) pairs, every value a decimal text:
 *   "Model": the model text, "VANT-NWLU4"; required.
 *   "GroupID": the group number, 0 or more; required.
 *   "RunMode": 1 to 64; required. The bit values 2, 4, 8, 16 and 64 select
 *     that LUCOR_RUNNING_MODE_*; 1 and every other value mean off.
 *   "TriggerEdge": 1 positive, 2 negative; required.
 *   "OutputVoltage": voltage output 0 in volts, 5 to 200; required.
 *   "OutputVoltageMode": the mode of voltage output 0, 0 or 1; required.
 *   "TriggerDelayTime#i": delay of trigger input i in microseconds, 2 to
 *     1000000.
 *   "TriggerOnTime#i": its on time in microseconds, 1 to 1000000.
 *   "TriggerOffTime#i": its off time in microseconds, 200 to 1000000.
 *   "TriggerMode#i": 1 enabled, 0 disabled.
 *   "ChannelCurrent#c": current of channel c in milliamperes, 0 to 10000.
 *   "ChannelTriggerIndex#c": the input that fires channel c, -1 (none) to 3.
 * Input 0 and channel 0 are required: every input from 0 to the highest i
 * named needs all four trigger keys, every channel from 0 to the highest c
 * named both channel keys. An index is the one character after '#', 0 to 3
 * ("#12" reads as 1, a letter as 0); an indexed key without it is refused.
 * Other keys are ignored. A value is read as its leading decimal digits
 * after an optional sign (text without digits is 0); an empty value is
 * refused for GroupID, RunMode, TriggerEdge, TriggerMode,
 * ChannelTriggerIndex and OutputVoltageMode. The group travels as two
 * hexadecimal digits: of a group above 255 only the first two are sent
 * ("300", hexadecimal 12C, goes as 12).
 *
 * It waits for its turn like a blocking call. A refused list (a required
 * key missing, a value outside its range or too large to read, an index
 * out of range) then returns false: nothing is sent and no row appended.
 * Otherwise it sends, collects answers on the calling thread for the whole
 * operation time-out (0 means 3 s; a negative one polls once), holding off
 * every blocking call meanwhile, and returns true.
 * replies: rows are appended, never cleared: one for every datagram that
 * arrived and did not confirm the set, as MAC, 3 spaces, IPv4 address
 * padded to 16, 3 spaces, model padded to 11, 3 spaces, name (longer texts
 * are not cut); a datagram that is not a controller's answer gives empty
 * texts and 0.0.0.0. So no new row means that every controller that
 * answered took the set; a controller that did not answer at all is not
 * listed. False, with nothing sent, when UDP port
 * 30310 is held by another program or no local address can send.
 * Not from the callback: there it returns false at once and sends nothing.
 */
extern "C" LUCOR_EXPORT bool LUCOR_CALL lucor_ILucorAPI_GroupBroadcast(
    lucor_ILucorAPI* api, const std::vector<std::pair<std::string, std::string>>* params,
    std::vector<std::string>* replies);
#endif

#endif /* LUCOR_LUCORSDK_H */
