/*
 * Declares the ownership chain from manager to maps to regions, where each region points back to
 * its map and to its attribute record.
 */
#pragma once
// The career map: one runtime map per map collection, each with its regions.

#include <cstdint>
#include <vector>

#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/gameplay.hpp"

class GCareerZone;
class GMap;

class GMapRegion {
public:
    GMap *mMap;
    uint32_t mRegionIndex;
    GCareerZone *mZone;
    const GMapRegionInfo *mInfo;
};

class GMap : public Attrib::Gen::gameplay {
public:
    explicit GMap(uint32_t collectionKey);
    virtual ~GMap();
    // The destructor frees mRegions, so a copied map would free the same regions twice.
    GMap(const GMap &) = delete;
    GMap &operator=(const GMap &) = delete;

    // Maps live in the attribute database's memory.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    uint32_t GetNumRegions() const { return mNumRegions; }
    // An index at or past the count gives null, so callers must test the result.
    GMapRegion *GetRegion(uint32_t i) const { return i < mNumRegions ? mRegions[i] : nullptr; }

    GMapRegion **mRegions;
    uint32_t mNumRegions;
};

class GMapManager {
public:
    static GMapManager *mObj;
    static void Init();
    static void Shutdown();

    GMapManager();
    ~GMapManager();

    // Owned here: the manager's destructor deletes each map.
    std::vector<GMap *> mMaps;
};
