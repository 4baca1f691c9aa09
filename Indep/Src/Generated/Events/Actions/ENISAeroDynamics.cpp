/*
 * Copies the event's value into the global gNIS_AeroDynamics, already on construction.
 */
#include "Generated/Events/ENISAeroDynamics.hpp"

#include "Physics/ChassisSpline.hpp"

void ENISAeroDynamics::OnConstruct() {
    gNIS_AeroDynamics = fAerodynamics;
}
