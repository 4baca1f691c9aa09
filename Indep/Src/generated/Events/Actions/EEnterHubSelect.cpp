#include "generated/Events/EEnterHubSelect.hpp"

#include "Gameplay/Torqueway/GHub.hpp"

void EEnterHubSelect::OnProcess() {
    if (GHub::sCurrentHub)
        GHub::sCurrentHub->OnEnterHubSelect();
}
