#pragma once
// Props a cinematic blows away.

#include "UMath/UMath.hpp"

class IModel;

// Scenery, placed scenery and the parts of scenery or of cars qualify.
bool IsValidModelToNuke(IModel *model);
// Hides and releases every such model within the radius of the point.
void NIS_NukeSmackablesWithinRange(const UMath::Vector3 &point, float radius);
