#pragma once
// The world's collision assets: the collision packs of the loaded track
// sections in a table of section slots, the objects made at run time
// (track boxes, prop primitives) and the set of dynamic triggers that the
// trigger manager walks.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <map>
#include <vector>

#include "UMath/UMath.hpp"
#include "UTL/UTLVector.hpp"
#include "World/common/WCollision.hpp"

class WTrigger;
struct UGroup;
struct UData;
struct bChunk;

// The registered triggers by arena offset, kept in one sorted block: the
// trigger pass looks every grid tag up here.
class WTriggerSet {
public:
    struct Entry {
        uint32_t first;
        WTrigger *second;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }
    std::size_t size() const { return mEntries.size(); }
    const_iterator find(uint32_t tag) const {
        const auto it = LowerBound(tag);
        return it != mEntries.end() && it->first == tag ? it : mEntries.end();
    }
    // False when the tag is held already.
    bool insert(uint32_t tag, WTrigger *trigger) {
        const auto it = LowerBound(tag);
        if (it != mEntries.end() && it->first == tag)
            return false;
        mEntries.insert(it, Entry{tag, trigger});
        return true;
    }
    void erase(const_iterator it) { mEntries.erase(it); }

private:
    std::vector<Entry>::const_iterator LowerBound(uint32_t tag) const {
        return std::lower_bound(mEntries.begin(), mEntries.end(), tag,
                                [](const Entry &e, uint32_t t) { return e.first < t; });
    }
    std::vector<Entry> mEntries;
};

class WCollisionAssets {
public:
    using PackLoadCallback = void (*)(int section, bool loaded);

    // The trigger set lives beside the singleton, so props may use it before a world opens.
    static WCollisionAssets &Get();

    // Enters the trigger in the set, and in the grid when it is ready.
    bool AddTrigger(WTrigger *trigger);
    // Takes the trigger out of the grid and the set; a managed one is deleted.
    void RemoveTrigger(WTrigger *trigger);
    // Out of the grid and the set without deleting it; false when not held.
    bool DropTrigger(const WTrigger *trigger);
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
    // The trigger of the set whose arena offset is the tag, or null.
    WTrigger *Trigger(uint32_t tag) const {
        const auto it = mTriggers.find(tag);
        return it != mTriggers.end() ? it->second : nullptr;
    }
    template <typename Fn> void ForEachTrigger(Fn fn) const {
        for (const auto &entry : mTriggers)
            fn(*entry.second);
    }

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
    // By arena offset, which is also the trigger's tag in the grid.
    WTriggerSet mTriggers;
};

// The chunk loaders of the collision packs.
int LoaderWCollisionPack(bChunk *chunk);
int UnloaderWCollisionPack(bChunk *chunk);
