#pragma once
// Constant curves of the vehicle behaviours, pointed at their data by the
// physics behaviours' initialiser.

#include "Math/Table.hpp"

extern Graph JumpStabilization;
extern Graph SteeringErrorModelGraph;
extern Graph ClutchPlayTable;
// One mile per hour in metres per second, and the speed counter-steer starts at.
extern float kOneMPH;
extern float CounterSteerOn;
