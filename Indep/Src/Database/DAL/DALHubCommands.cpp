#include "Database/DAL/DALHubCommands.hpp"

#include "Gameplay/Torqueway/GHub.hpp"

int DALHubCommands::GetRaceModeTypesFromHub(GHub *hub, int *types, int max) {
    if (!hub || !types || max <= 0)
        return 0;
    int n = hub->GetRaceModeTypes(types, max);
    return n < 0 ? 0 : (n > max ? max : n);
}
