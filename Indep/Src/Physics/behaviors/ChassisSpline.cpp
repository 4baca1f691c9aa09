#include "Physics/behaviors/ChassisSpline.hpp"

float gNIS_AeroDynamics = 0.0f;
