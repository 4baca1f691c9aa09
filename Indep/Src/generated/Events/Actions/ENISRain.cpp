/*
 * Enables precipitation and overrides the rain intensity with the event's value.
 */
#include "generated/Events/ENISRain.hpp"

#include "World/WorldScenery.hpp"

void ENISRain::OnConstruct() {
    PrecipitationEnable = 1;
    SetOverRideRainIntensity(fRainIntensity);
}
