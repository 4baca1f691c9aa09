#pragma once
// Where the racer with a grid index starts, and which way it faces.

#include "UMath/UMath.hpp"

class GMarker;

class GStartGrid {
public:
    // Forced, then along the road, then the default grid; false when none can place it.
    static bool GetGrid(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                        const GMarker *marker);
    // The collection the racer's character names by ForceStartPosition.
    static bool GetForced(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                          const GMarker *marker);
    // Staggered back along the road from the marker.
    static bool GetNav(int index, UMath::Vector3 &position, UMath::Vector3 &direction, const GMarker *marker);
    // Two abreast behind the marker, the race's start or the start-up race's.
    static bool GetDefault(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                           const GMarker *marker);
};
