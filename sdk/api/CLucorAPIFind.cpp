#include "api/CLucorAPI.h"

#include "api/CControllerFinder.h"
#include "controllers/CLuControllerBase.h"

namespace lucor {

bool CLucorAPI::FindWorker(int connectionType, const QString& controllerModels)
{
    CControllerFinder finder(*this, connectionType, controllerModels);
    return finder.Run();
}

// Only a controller a host may hold is kept: the others would pile up with
// every search that devices (or a peer forging their replies) answer under
// new MACs.
void CLucorAPI::DropController(size_t index)
{
    ILuController* controller = m_controllers[index];
    m_controllers.erase(m_controllers.begin() + static_cast<std::ptrdiff_t>(index));
    const auto* ctrl = dynamic_cast<CLuControllerBase*>(controller);
    if (ctrl && !ctrl->WasHandedOut())
        delete controller;
    else
        m_droppedControllers.push_back(controller);
}

} // namespace lucor
