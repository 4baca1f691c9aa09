/*
 * Builds one GMap for each instance key gathered under the map template, and each map builds its
 * regions from its collection's attribute records. The manager owns the maps and each map owns its
 * regions, so deleting the manager frees them all. GManagerBase must exist before Init for any
 * maps to be found.
 */
#include "Gameplay/GMapManager.hpp"

#include "AttribSys/AttribAlloc.hpp"
#include "Gameplay/Core/GManagerBase.hpp"

namespace {
const uint32_t kMapRegionKey = Attrib::StringToKey("MapRegion");
const uint32_t kMapRegionType = Attrib::StringToKey("GMapRegionInfo");
} // namespace

GMapManager *GMapManager::mObj = nullptr;

void GMapManager::Init() {
    if (!mObj)
        mObj = new GMapManager;
}

void GMapManager::Shutdown() {
    delete mObj;
    mObj = nullptr;
}

GMapManager::GMapManager() {
    std::vector<uint32_t> keys;
    if (GManagerBase::mObj)
        GManagerBase::mObj->GatherInstanceKeysGlobal(keys, GameplayKeys::kMapTemplate);
    for (uint32_t key : keys)
        if (GMap *map = new GMap(key))
            mMaps.push_back(map);
}

GMapManager::~GMapManager() {
    for (GMap *map : mMaps)
        delete map;
    mMaps.clear();
}

void *GMap::operator new(std::size_t size) noexcept {
    return Attrib::AttribNew(size, "GMap");
}

void GMap::operator delete(void *p, std::size_t size) {
    Attrib::AttribDelete(p, size, "GMap");
}

GMap::GMap(uint32_t collectionKey) : Attrib::Gen::gameplay(collectionKey), mRegions(nullptr), mNumRegions(0) {
    const Attrib::Attribute regions = Get(kMapRegionKey);
    // Records of another type are not read as regions.
    const uint32_t n = regions.GetType() == kMapRegionType ? regions.GetLength() : 0;
    // The early return leaves a null array and a count of 0, which the destructor and GetRegion
    // both accept.
    if (n == 0)
        return;
    mRegions = new GMapRegion *[n];
    for (uint32_t i = 0; i < n; ++i) {
        const void *record = regions.GetInternalPointer(i);
        // The region points at the attribute record without copying it, so it relies on the
        // collection's data staying in place.
        mRegions[i] = new GMapRegion{this, i, nullptr, static_cast<const GMapRegionInfo *>(record)};
    }
    mNumRegions = n;
}

GMap::~GMap() {
    for (uint32_t i = 0; i < mNumRegions; ++i)
        delete mRegions[i];
    delete[] mRegions;
}
