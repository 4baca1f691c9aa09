#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRuntimeInstance.hpp"

int GTorquewayGame::GetCurrentHubDifficulty() const {
    GRuntimeInstance *hub = GetCurrentHub();
    if (!hub)
        return 0;
    const void *p = hub->GetAttributePointer(Attrib::StringToKey("DifficultyLevel"), 0);
    return p ? *static_cast<const int *>(p) : 0;
}
