#pragma once
// Prop spawners: the placements of knockable props in a scenery section,
// loaded in place from the section's spawner pack. A spawner makes its
// prop model, shows or hides the scenery instance that draws the prop at
// rest, and may be driven by an animator. The props knocked over in a
// section that leaves memory are remembered for three minutes, and whole
// classes of props can be switched off by exclusion bits.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLCountable.hpp"

struct bChunk;
struct ModelHeirarchy;
struct SceneryOverrideInfo;
namespace Attrib {
class Collection;
class Class;
} // namespace Attrib

namespace Props {

class Scenery;
class Spawner;

constexpr unsigned int BCHUNK_SMACKABLE_SPAWNER_PACK = 0x34027;
constexpr int kMaxSpawners = 2048;
// Spawners past this index are never remembered as knocked over.
constexpr int kRememberedSpawners = 256;
constexpr float kSectionMemoryTime = 180.0f;
constexpr uint32_t kDefaultRenderMesh = 0x0C7395A8u;

// The animation system's side of an animated prop.
class IAnimator {
public:
    enum State { STATE_VISIBLE = 0, STATE_PAUSED = 1 };
    virtual bool GetPropPose(UMath::Matrix4 *transform, UMath::Vector3 *linearVelocity,
                             UMath::Vector3 *angularVelocity) = 0;
    virtual void SetPropState(State state, bool on) = 0;
    virtual bool GetPropState(State state) = 0;
    virtual ~IAnimator() {}
};

// The prop's side, as its animator sees it.
class IAnimationTarget {
public:
    virtual void ReleaseAnimator() = 0;
    virtual void FireEventTags(const uint32_t *tags, uint32_t count) = 0;
    virtual ~IAnimationTarget() {}
};

// Joins an animator and a spawner by the spawner's unique ID; whichever
// side lets go last destroys it. At most 64 exist.
class AnimHandle : public IAnimationTarget, public UTL::Countable<AnimHandle> {
public:
    static constexpr uint32_t kMaxHandles = 64;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Null for ID 0 or when 64 handles exist.
    static AnimHandle *Lock(uint32_t id, Spawner *spawner, IAnimator *animator);
    static AnimHandle *Find(uint32_t id);

    void ReleaseAnimator() override;
    void FireEventTags(const uint32_t *tags, uint32_t count) override;

    IAnimator *mAnimator;
    Spawner *mSpawner;
    uint32_t mID;

private:
    explicit AnimHandle(uint32_t id);
    ~AnimHandle() override;
    // The spawner side lets go.
    friend class Spawner;
    void Destroy();
};

class Spawner {
public:
    enum SpawnFlags : uint16_t { SF_ANIMATED = 1 };

    bool CreateModel();
    void ReleaseModel();
    void ShowInstance();
    void HideInstance();
    bool IsInstanceVisible() const;
    bool IsSceneryGroupDisabled() const;
    bool IsPersistent() const;
    bool Pose(UMath::Vector3 *linearVelocity, UMath::Vector3 *angularVelocity);
    void BindAnim();
    void ReleaseAnim();
    void OnMoved();
    uint32_t GetRenderMesh() const;
    const ModelHeirarchy *GetRenderHeirarchy() const;
    // The override record, or null when the number is outside the loaded table.
    SceneryOverrideInfo *GetOverride() const;

    Scenery *GetModel() const { return mSimModel.get(); }
    AnimHandle *GetAnimHandle() const { return mAnimHandle.get(); }
    // The run-time words of a fresh load.
    void ClearRunTime() {
        mSimModel.Offset = 0;
        mAnimHandle.Offset = 0;
    }

    float mOrientation[4];
    float mPosition[3];
    uint32_t mModel;
    uint32_t mCollisionName;
    uint32_t mAttributes;
    uint16_t mSceneryOverrideInfoNumber;
    uint16_t mSpawnFlags;
    uint32_t mUniqueID;
    uint32_t mExcludeFlags;
    bPtr32<Scenery> mSimModel;
    bPtr32<AnimHandle> mAnimHandle;
    int16_t mScenerySection;
    int16_t mSceneryInstance;
};
static_assert(sizeof(Spawner) == 64);

class SpawnerPack {
public:
    static int Loader(bChunk *chunk);
    static int Unloader(bChunk *chunk);
    // Registers the pack's loader once; called by the unit's initialiser.
    static void RegisterLoader();

    // The pack of a chunk, after its checks; null (with a message) when the
    // chunk cannot hold the pack it claims.
    static SpawnerPack *FromChunk(bChunk *chunk, bool report);

    void OnLoad();
    void OnUnload();
    void OnMoved();
    void EndianSwap();

    Spawner *GetSpawners() { return reinterpret_cast<Spawner *>(this + 1); }
    Spawner &GetSpawner(int i) { return GetSpawners()[i]; }
    SpawnerPack *GetNext() const { return mNext.get(); }

    bPtr32<SpawnerPack> mNext;
    bPtr32<SpawnerPack> mPrev;
    int16_t ScenerySectionNumber;
    int16_t NumSpawners;
    int16_t EndianSwapped;
    int16_t Pad;
};
static_assert(sizeof(SpawnerPack) == 16);

// What is remembered of a section that left memory.
struct PropSection {
    float LastLoadTime;
    int32_t SectionID;
    uint32_t Rebuilds[kRememberedSpawners / 32];

    bool Test(int n) const { return (Rebuilds[n / 32] >> (n % 32)) & 1u; }
    void Set(int n, bool on) {
        const uint32_t bit = 1u << (n % 32);
        Rebuilds[n / 32] = on ? Rebuilds[n / 32] | bit : Rebuilds[n / 32] & ~bit;
    }
    bool Any() const;
    void ClearAll();
};

class PropSectionQ {
public:
    static constexpr int kMaxSize = 96;

    PropSectionQ() { Reset(); }
    void Reset();
    PropSection *Find(int id);
    PropSection *FindOrAdd(int id);
    void Push(const PropSection &record);
    void Pop();
    PropSection &Slot(int i) { return mSlots[i]; }

    int Size;
    int Head;
    int Tail;
    int MaxSize;

private:
    int Newer(int i) const { return i + 1 == MaxSize ? 0 : i + 1; }
    int Older(int i) const { return i == 0 ? MaxSize - 1 : i - 1; }
    PropSection mSlots[kMaxSize];
};

extern uint32_t ThePropExclusions;
extern PropSectionQ ThePropSections;
extern const Attrib::Class *TheSmackableClass;

// The loaded packs, in loading order.
SpawnerPack *FirstSpawnerPack();

void Init();
const Attrib::Collection *FindAttributes(UCrc32 key);
AnimHandle *SetAnimator(uint32_t id, IAnimator *animator);
void AddExclusions(uint32_t flags);
void RemoveExclusions(uint32_t flags);
void RestoreScenery();
void SyncSceneryGroupOverrides();
void ResetTimers();
void ResetScenery();
// Poses every animated prop.
void Pose();

} // namespace Props
