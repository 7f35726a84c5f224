#include "api/CLucorAPI.h"

#include "api/CControllerFinder.h"

namespace lucor {

bool CLucorAPI::FindWorker(int connectionType, const QString& controllerModels)
{
    CControllerFinder finder(*this, connectionType, controllerModels);
    return finder.Run();
}

void CLucorAPI::DropController(size_t index)
{
    m_droppedControllers.push_back(m_controllers[index]);
    m_controllers.erase(m_controllers.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace lucor
