/*
 * Asks the HUD resource manager to load the minimap resources when processed.
 */
#include "generated/Events/ELoadMinimapResources.hpp"

#include "Frontend/Hud/HudResourceManager.hpp"

void ELoadMinimapResources::OnProcess() {
    TheHudResourceManager.LoadMinimapResources();
}
