#pragma once
// Props a cinematic blows away.

#include "UMath/UMath.hpp"

// Destroys every smackable prop model within the radius of the point.
void NIS_NukeSmackablesWithinRange(const UMath::Vector3 &point, float radius);
