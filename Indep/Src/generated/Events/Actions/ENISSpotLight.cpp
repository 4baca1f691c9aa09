#include "generated/Events/ENISSpotLight.hpp"

#include "Animation/AnimScene.hpp"

void ENISSpotLight::OnConstruct() {
    gFloodLightSize = fRadius;
    gFloodLightColour = fSpotColour;
}
