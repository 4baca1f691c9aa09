/*
 * Has the HUD resource manager load the minimap resources when the event is processed.
 */
#include "Generated/Events/ELoadMinimapResources.hpp"

#include "Frontend/HUD/HudResourceManager.hpp"

void ELoadMinimapResources::OnProcess() {
    TheHudResourceManager.LoadMinimapResources();
}
