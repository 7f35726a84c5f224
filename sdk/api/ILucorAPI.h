/*
 * Declares the abstract interface through which a host searches for controllers, looks them up,
 * sets the operation timeout, registers event handlers, converts address texts and sends a group
 * broadcast. Deriving from IVirtual lets a host delete an instance through this pointer.
 */
#pragma once

#include "api/IVirtual.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lucor {

// Forward declarations suffice, since only pointers to these types appear here.
class ILuController;
class ICallbackEvent;

class ILucorAPI : public IVirtual
{
public:
    virtual std::string GetSupportedControllers() = 0;
    virtual bool FindControllers(int connectionType, const std::string& controllerModels) = 0;
    virtual ILuController* CreateDummyController(const std::string& a, const std::string& b) = 0;
    virtual const std::vector<ILuController*>& GetAllControllers() = 0;
    virtual ILuController* GetControllerByUnique(const std::string& unique) = 0;
    virtual std::vector<ILuController*> GetControllers(int connectionType, const std::string& firstParam) = 0;
    virtual void SetOperationTimeout(double seconds) = 0;
    virtual double GetOperationTimeout() = 0;
    virtual bool RegisterCallback(ICallbackEvent* handler) = 0;
    virtual bool UnregisterCallback(ICallbackEvent* handler) = 0;
    virtual std::string IPAddressToString(uint32_t address) = 0;
    virtual uint32_t StringToIPAddress(const std::string& text) = 0;
    virtual std::string MACAddressToString(uint64_t value) = 0;
    virtual std::string GetAPIVersion() = 0;
    // The params type is the same as GroupBroadcastParams, so a list made for
    // BuildGroupBroadcastDatagram passes unchanged.
    virtual bool GroupBroadcast(const std::vector<std::pair<std::string, std::string>>& params,
                                std::vector<std::string>& replies) = 0;
};

} // namespace lucor
