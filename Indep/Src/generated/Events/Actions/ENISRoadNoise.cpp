/*
 * Copies the event's setting to the global that disables road noise.
 */
#include "generated/Events/ENISRoadNoise.hpp"

#include "Render/ShaperLights.hpp"

void ENISRoadNoise::OnConstruct() {
    Tweak_DisableRoadNoise = fDisableRoadNoise;
}
