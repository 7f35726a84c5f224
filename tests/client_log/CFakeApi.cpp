#include "CFakeApi.h"

#include "api/ILucorAPI.h"
#include "controllers/ILuController.h"

namespace lucor::test {

class CFakeApi::CImpl : public ILucorAPI
{
public:
    FakeApiState state;

    std::string GetSupportedControllers() override { return "NWLUX"; }
    // Each search rebuilds the list from state.controllers, so a controller added between searches
    // appears only after the next search; GetAllControllers returns that list until then.
    bool FindControllers(int, const std::string&) override
    {
        ++state.searches;
        m_found.clear();
        for (void* handle : state.controllers)
            m_found.push_back(static_cast<ILuController*>(handle));
        return true;
    }
    ILuController* CreateDummyController(const std::string&, const std::string&) override { return nullptr; }
    const std::vector<ILuController*>& GetAllControllers() override { return m_found; }
    ILuController* GetControllerByUnique(const std::string&) override { return nullptr; }
    std::vector<ILuController*> GetControllers(int, const std::string&) override { return {}; }
    void SetOperationTimeout(double seconds) override
    {
        state.timeout = seconds;
        state.timeoutsSet.push_back(seconds);
    }
    double GetOperationTimeout() override { return state.timeout; }
    bool RegisterCallback(ICallbackEvent*) override { return false; }
    bool UnregisterCallback(ICallbackEvent*) override { return false; }
    std::string IPAddressToString(uint32_t) override { return {}; }
    uint32_t StringToIPAddress(const std::string&) override { return 0; }
    std::string MACAddressToString(uint64_t) override { return {}; }
    std::string GetAPIVersion() override { return "1.3.0.0"; }
    bool GroupBroadcast(const std::vector<std::pair<std::string, std::string>>& params,
                        std::vector<std::string>& replies) override
    {
        state.broadcasts.push_back(params);
        // These records are made before the accept check, so a refused broadcast still leaves its
        // pairs and the time-out in force during the call.
        state.broadcastTimeouts.push_back(state.timeout);
        if (!state.broadcastAccepted)
            return false;
        replies.insert(replies.end(), state.replyRows.begin(), state.replyRows.end());
        return true;
    }

private:
    std::vector<ILuController*> m_found;
};

CFakeApi::CFakeApi() : m_impl(std::make_unique<CImpl>())
{
}

CFakeApi::~CFakeApi() = default;

FakeApiState& CFakeApi::State()
{
    return m_impl->state;
}

void* CFakeApi::Handle() const
{
    // The cast to ILucorAPI comes before the type is lost, so the handle points at the interface
    // base, and that is the type to convert it back to.
    return static_cast<ILucorAPI*>(m_impl.get());
}

} // namespace lucor::test
