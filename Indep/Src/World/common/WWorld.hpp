#pragma once
// The world object: the single holder of the loaded track's world map data.
// It is made once and lives for the whole run; it takes the map data and
// grid island chunks and opens and closes the collision world.

#include <cstddef>

#include "Generated/AttribSys/world.hpp"
#include "UMath/UMath.hpp"

struct UGroup;
struct bChunk;

constexpr unsigned int BCHUNK_WORLD_MAP_DATA = 0x0003B800;
constexpr unsigned int BCHUNK_WORLD_GRID_ISLAND = 0x0003B802;

class WWorld {
public:
    static WWorld *fgWorld;

    // Makes the world object the first time (which also sets up the driving
    // surfaces); later calls, at each region load, do nothing.
    static void Init();
    // Shuts the collision world down; the world object stays.
    static void Close();

    int Loader(bChunk *chunk);
    int Unloader(bChunk *chunk);
    bool Open(const UGroup *group);
    bool IsValid() const { return fRootWorldGroup != nullptr; }
    const UGroup *GetMapGroup() const { return fRootWorldGroup; }
    const Attrib::Gen::world &GetAttributes() const { return fAttributes; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    Attrib::Gen::world fAttributes;
    const UGroup *fRootWorldGroup = nullptr;
    void *fMap = nullptr;

private:
    WWorld();
};

int LoaderCarpWGrid(bChunk *chunk);
int UnloaderCarpWGrid(bChunk *chunk);
// Registers the two world data loaders; start-up calls it once.
void RegisterWorldLoaders();

// The start location and heading of a race started without the front end.
void World_DEBUGStartLocation(UMath::Vector3 &position, UMath::Vector3 &direction);
