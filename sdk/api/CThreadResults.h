#pragma once

#include "api/TResultArray.h"

#include <lucor/LucorSDK.h>

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace lucor {

class CThreadSlot;

// Slots of the exported functions that return texts.
enum StringSlot
{
    SLOT_CONNECTION_PARAM = 0,
    SLOT_UNIQUE_ADDRESS = 1,
    SLOT_CONTROLLER_MODEL = 2,
    SLOT_CONTROLLER_VENDOR = 3,
    SLOT_SERIAL_NUMBER = 4,
    SLOT_FIRMWARE_VERSION = 5,
    SLOT_HARDWARE_VERSION = 6,
    SLOT_USER_DEFINED_NAME = 7,
    SLOT_FAULT_TEXT = 8,
    SLOT_STATUS_INFO_NAME = 9,
    SLOT_STATUS_INFO_VALUE = 10,
    SLOT_DESCRIPTION_FILE_NAME = 11,
    SLOT_SUPPORTED_CONTROLLERS = 12,
    SLOT_IP_ADDRESS_TO_STRING = 13,
    SLOT_MAC_ADDRESS_TO_STRING = 14,
    SLOT_API_VERSION = 15,
    SLOT_LIGHTHEAD_VENDOR = 16,
    SLOT_LIGHTHEAD_MODEL = 17,
    SLOT_LIGHTHEAD_SERIAL_NUMBER = 18,
    SLOT_LIGHTHEAD_SIGNATURE_ID = 19,
    SLOT_CIRCUIT_DESCRIPTION = 20,
    SLOT_USER_DEFINED_GROUP = 21,
    STRING_SLOT_COUNT = 22
};

enum HandleArraySlot
{
    SLOT_ALL_CONTROLLERS = 0,
    SLOT_CONTROLLERS = 1
};

enum ByteArraySlot
{
    SLOT_SIGNATURE_ID = 0,
    SLOT_SIGNATURE_PAGE = 1
};

// Event records by callback event number minus one.
enum EventRecordSlot
{
    SLOT_EVENT_CONNECT = 0,
    SLOT_EVENT_DISCONNECT = 1,
    SLOT_EVENT_LOG_MESSAGE = 2
};

struct CResultSet
{
    std::string strings[STRING_SLOT_COUNT];
    std::vector<std::string> params;
    TResultArray<lucor_ILuController*> handles[2];
    EventMessageData events[3] = {};
    TResultArray<int> ints[1];
    TResultArray<unsigned char> bytes[2];
};

// Per-thread result storage of the exported functions. A thread gets its set
// on its first call that needs one; a set never moves and lives until its
// thread ends (the sets of threads still running, until the library is
// unloaded).
class CThreadResults
{
public:
    CThreadResults();
    ~CThreadResults();

    // The set of the calling thread. Every getter that returns a text or an
    // array runs this: once a thread knows its set, no slot lookup.
    CResultSet& ThreadSet()
    {
        CResultSet* set = t_threadSet;
        return set ? *set : FindThreadSet();
    }

    // Copies text into a string slot of the calling thread and returns it.
    const char* Text(StringSlot slot, const std::string& text)
    {
        std::string& stored = ThreadSet().strings[slot];
        // Hosts poll the same texts again and again: mostly they are in place.
        if (stored != text)
            stored = text;
        return stored.c_str();
    }

    // The library's store, made when the library loads (inline: every getter
    // that returns a text or an array asks for it).
    static CThreadResults& Instance() { return *s_instance; }
    // For the library's load and unload only.
    static void BuildInstance();
    static void FreeInstance();

    // Result sets that exist now, one per thread that has one.
    size_t SetCount();

private:
    CResultSet& FindThreadSet();
    // Called on a thread that ends with a set.
    static void ReleaseThreadSet(void* set);

    inline static CThreadResults* s_instance = nullptr;
    inline static thread_local CResultSet* t_threadSet = nullptr;
    CThreadSlot* m_slot;
    std::unordered_set<CResultSet*> m_sets;
};

// A text result of an exported function, in the calling thread's slot.
inline const char* ResultText(StringSlot slot, const std::string& text)
{
    return CThreadResults::Instance().Text(slot, text);
}

} // namespace lucor
