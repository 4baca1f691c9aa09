#pragma once
// The world object: the single holder of the loaded track's world data. It
// is made once, at start-up, and lives for the whole run.

#include <cstddef>

#include "UMath/UMath.hpp"

class WWorld {
public:
    static WWorld *fgWorld;

    // Makes the world object the first time (which also sets up the driving
    // surfaces); later calls, at each region load, do nothing.
    static void Init();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

private:
    WWorld() = default;
};

// The start location and heading of a race started without the front end.
void World_DEBUGStartLocation(UMath::Vector3 &position, UMath::Vector3 &direction);

// Lays out the start grid of a race; the grid comes with the race starts.
class WGridMaker {
public:
    static void SetStartPos(const UMath::Vector3 &position) { (void)position; }
};
