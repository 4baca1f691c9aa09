/*
 * Copies the event's aerodynamics value to the global cinematic setting on construction.
 */
#include "generated/Events/ENISAeroDynamics.hpp"

#include "Physics/behaviors/ChassisSpline.hpp"

void ENISAeroDynamics::OnConstruct() {
    gNIS_AeroDynamics = fAerodynamics;
}
