// Life cycle and the ILucorAPI family of the exported functions.
#include <lucor/LucorSDK.h>

#include "api/CCallbackEventHandler.h"
#include "api/CLucorAPI.h"
#include "api/CThreadResults.h"
#include "api/Handles.h"
#include "controllers/ILuController.h"

using namespace lucor;

namespace {

// This is the one API object behind every handle of this family. It is null before
// lucor_InitLucorAPI and again once lucor_ExitLucorAPI has run, and lucor_GetLucorAPI returns null
// while it is.
CLucorAPI* g_api = nullptr;

// Every function of the ILucorAPI family turns the host's handle back into the interface here. The
// handle is used as given, without comparing it to g_api.
ILucorAPI* Api(lucor_ILucorAPI* handle)
{
    return HandleCast<ILucorAPI>(handle);
}

// The list lives in the calling thread's result set, so the pointer written to *list stays
// readable until the same thread fills the same slot again. The two slots keep a GetAllControllers
// list and a GetControllers list apart on one thread.
void FillControllers(HandleArraySlot slot, const std::vector<ILuController*>& controllers,
                     lucor_ILuController*** list, unsigned* count)
{
    TResultArray<lucor_ILuController*>& array = CThreadResults::Instance().ThreadSet().handles[slot];
    array.Fill(controllers, [](ILuController* controller) { return HandleCast<lucor_ILuController>(controller); });
    *list = array.Data();
    *count = static_cast<unsigned>(array.Count());
}

} // namespace

extern "C" {

// A second API would leave the first one's worker and connections out of
// reach for good: while one lives, init does nothing.
void LUCOR_CALL lucor_InitLucorAPI(void)
{
    if (g_api)
        return;
    // The object is stored in g_api before Start runs.
    g_api = new CLucorAPI;
    g_api->Start();
}

lucor_ILucorAPI* LUCOR_CALL lucor_GetLucorAPI(void)
{
    // The cast to ILucorAPI comes first, so the handle carries the same interface pointer that
    // Api() casts back.
    return g_api ? HandleCast<lucor_ILucorAPI>(static_cast<ILucorAPI*>(g_api)) : nullptr;
}

// From the callback, on the worker itself, the worker would wait for its own
// end: there exit does nothing, like the blocking calls.
void LUCOR_CALL lucor_ExitLucorAPI(void)
{
    if (!g_api || g_api->IsWorkerThread())
        return;
    // Shutdown runs in order: stop, ask the worker to quit, then wait for a bounded time. Only if
    // the worker has not ended by then is it terminated and waited for once more; the object is
    // deleted either way.
    g_api->Stop();
    g_api->quit();
    if (!g_api->WaitForEnd(3000)) {
        g_api->terminate();
        g_api->WaitForEnd(2000);
    }
    delete g_api;
    // A later lucor_InitLucorAPI then sees g_api null and builds a new API.
    g_api = nullptr;
    g_callbackAdapter.Reset();
}

const char* LUCOR_CALL lucor_ILucorAPI_GetSupportedControllers(lucor_ILucorAPI* api)
{
    // Text getters return a pointer into the calling thread's string slot, which stays valid until
    // that thread calls a getter of the same slot again.
    return ResultText(SLOT_SUPPORTED_CONTROLLERS, Api(api)->GetSupportedControllers());
}

const char* LUCOR_CALL lucor_ILucorAPI_GetAPIVersion(lucor_ILucorAPI* api)
{
    return ResultText(SLOT_API_VERSION, Api(api)->GetAPIVersion());
}

void LUCOR_CALL lucor_ILucorAPI_SetOperationTimeout(lucor_ILucorAPI* api, double seconds)
{
    Api(api)->SetOperationTimeout(seconds);
}

double LUCOR_CALL lucor_ILucorAPI_GetOperationTimeout(lucor_ILucorAPI* api)
{
    return Api(api)->GetOperationTimeout();
}

bool LUCOR_CALL lucor_ILucorAPI_FindControllers(lucor_ILucorAPI* api, int connectionType,
                                                const char* controllerModels)
{
    return Api(api)->FindControllers(connectionType, controllerModels);
}

lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_CreateDummyController(lucor_ILucorAPI* api, const char* a,
                                                                      const char* b)
{
    // The two texts are passed on unchanged, and the returned controller is cast to a
    // controller-family handle.
    return HandleCast<lucor_ILuController>(Api(api)->CreateDummyController(a, b));
}

void LUCOR_CALL lucor_ILucorAPI_GetAllControllers(lucor_ILucorAPI* api, lucor_ILuController*** list,
                                                  unsigned* count)
{
    FillControllers(SLOT_ALL_CONTROLLERS, Api(api)->GetAllControllers(), list, count);
}

void LUCOR_CALL lucor_ILucorAPI_GetControllers(lucor_ILucorAPI* api, int connectionType, const char* firstParam,
                                               lucor_ILuController*** list, unsigned* count)
{
    FillControllers(SLOT_CONTROLLERS, Api(api)->GetControllers(connectionType, firstParam), list, count);
}

lucor_ILuController* LUCOR_CALL lucor_ILucorAPI_GetControllerByUnique(lucor_ILucorAPI* api,
                                                                      const char* uniqueAddress)
{
    return HandleCast<lucor_ILuController>(Api(api)->GetControllerByUnique(uniqueAddress));
}

// From the callback the adapter's lock may be held by a host thread that
// waits for this very worker.
bool LUCOR_CALL lucor_ILucorAPI_RegisterCallback(lucor_ILucorAPI* api, EventCallback function)
{
    if (g_api && g_api->IsWorkerThread())
        return false;
    // Off the worker, the adapter gets both the interface and the host's own handle for this API.
    return g_callbackAdapter.Register(Api(api), api, function);
}

bool LUCOR_CALL lucor_ILucorAPI_UnregisterCallback(lucor_ILucorAPI* api, EventCallback)
{
    if (g_api && g_api->IsWorkerThread())
        return false;
    // The callback argument is not used; unregistering goes by the API alone.
    return g_callbackAdapter.Unregister(Api(api));
}

const char* LUCOR_CALL lucor_ILucorAPI_IPAddressToString(lucor_ILucorAPI* api, unsigned address)
{
    return ResultText(SLOT_IP_ADDRESS_TO_STRING, Api(api)->IPAddressToString(address));
}

unsigned LUCOR_CALL lucor_ILucorAPI_StringToIPAddress(lucor_ILucorAPI* api, const char* text)
{
    return Api(api)->StringToIPAddress(text);
}

const char* LUCOR_CALL lucor_ILucorAPI_MACAddressToString(lucor_ILucorAPI* api, uint64_t value)
{
    return ResultText(SLOT_MAC_ADDRESS_TO_STRING, Api(api)->MACAddressToString(value));
}

bool LUCOR_CALL lucor_ILucorAPI_GroupBroadcast(lucor_ILucorAPI* api,
                                               const std::vector<std::pair<std::string, std::string>>* params,
                                               std::vector<std::string>* replies)
{
    // Both pointers are dereferenced as they come, so the host must pass live objects of exactly
    // these standard-library types.
    return Api(api)->GroupBroadcast(*params, *replies);
}

} // extern "C"
