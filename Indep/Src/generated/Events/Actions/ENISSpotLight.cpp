/*
 * Stores the event's radius and colour in the global floodlight settings.
 */
#include "generated/Events/ENISSpotLight.hpp"

#include "Animation/NIS.hpp"

void ENISSpotLight::OnConstruct() {
    gFloodLightSize = fRadius;
    gFloodLightColour = fSpotColour;
}
