#pragma once
// The world's collision assets: the collision packs of the loaded track
// sections in a table of section slots, the objects made at run time
// (track boxes, prop primitives) and the set of dynamic triggers that the
// trigger manager walks.

#include <cstddef>
#include <cstdint>
#include <map>

#include "UMath/UMath.hpp"
#include "UTL/UTLVector.hpp"
#include "World/common/WCollision.hpp"

class WTrigger;
struct UGroup;
struct UData;
struct bChunk;

class WCollisionAssets {
public:
    static constexpr std::size_t kMaxDynamicTriggers = 160;
    using PackLoadCallback = void (*)(int section, bool loaded);

    // The trigger set lives beside the singleton, so props may use it before a world opens.
    static WCollisionAssets &Get();

    // False, with a message, when the set is full.
    bool AddTrigger(WTrigger *trigger);
    void RemoveTrigger(WTrigger *trigger);
    bool HasTrigger(const WTrigger *trigger) const;
    std::size_t NumTriggers() const { return mTriggers.size(); }
    // Places every trigger of the set in the grid once it is ready.
    static void AddWaitingTriggers();

    static void Init(const UGroup *mapGroup, const UData *triggerData);
    static void Shutdown();
    static void SetMapData(const UGroup *map);
    static void SetIslandData(const UGroup *island, int section);
    // Resolves a CARP chunk (header, then a tagged data tree) in place and
    // returns its root; null, with a message naming the chunk, when refused.
    static const UGroup *GetUGroupFromChunk(bChunk *chunk);

    void LoadCollisionPack(bChunk *chunk);
    void UnLoadCollisionPack(bChunk *chunk);

    const WCollisionInstance *Instance(uint32_t id) const;
    const WCollisionObject *Object(uint32_t id) const;
    WCollisionObject *CreateObject(const UMath::Vector3 &dim, const UMath::Matrix4 &mat, bool dynamicFlag,
                                   const Attrib::Collection *surface);
    uint32_t AddObject(WCollisionObject *object);
    void DestroyObject(WCollisionObject *object);
    void SetExclusionFlags();
    static void SetExclusionFlags(WCollisionPack *pack);
    WTrigger *Trigger(uint32_t tag) const;

    static WCollisionPack *Pack(int section) {
        return section >= 0 && section < WCollisionPackFormat::kMaxSections ? mCollisionPackList[section]
                                                                            : nullptr;
    }
    std::size_t NumManagedObjects() const { return fManagedCollisionObjects.size(); }

    static inline WCollisionAssets *sWCollisionAssets = nullptr;
    static inline WCollisionPack *mCollisionPackList[WCollisionPackFormat::kMaxSections] = {};

    uint32_t fManagedCollisionInstancesInd = 0x8000;
    std::map<uint32_t, WCollisionObject *> fManagedCollisionObjects;
    uint32_t fManagedCollisionObjectsInd = 0x8000;
    uint32_t fNumPackLoadCallbacks = 0;
    PackLoadCallback fPackLoadCallback[4] = {};

private:
    UTL::FixedVector<WTrigger *, kMaxDynamicTriggers> mTriggers;
};

// The chunk loaders of the collision packs.
int LoaderWCollisionPack(bChunk *chunk);
int UnloaderWCollisionPack(bChunk *chunk);
