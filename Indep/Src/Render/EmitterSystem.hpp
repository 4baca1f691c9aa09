#pragma once
// The particle system: every live effect, the limits on effects and
// emitters, the effect libraries placed in the track and their proximity
// triggers.

#include <cstdint>
#include <vector>

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Nokra/bPtr32.hpp"
#include "Render/AcidParticleCloud.hpp"

namespace Attrib {
class Collection;
}
class AcidEffect;
class EmitterDataAttribWrapper;
class IAcidForceField;
class eModel;
struct bChunk;

// What an effect is made for, given when it is created (the high half of
// an effect's flags).
enum CreationContextFlags : unsigned int {
#include "Render/CreationContextFlags.inc"
};

// An effect placed in the track, made from one emitter group.
struct EmitterLibrary {
    uint32_t GroupKey;
    uint32_t Padding;
    uint16_t SectionNumber; // 0: no effect of its own; 2600: front end
    uint16_t mNumTriggers;  // trigger records that follow this one
    bPtr32<AcidEffect> mGroup;
    bMatrix4 LocalWorld;
};
static_assert(sizeof(EmitterLibrary) == 80);

// Fires its library's effect when a player comes within its radius.
struct WorldFXTrigger {
    bPtr32<WorldFXTrigger> mNext;
    bPtr32<WorldFXTrigger> mPrev;
    bPtr32<EmitterLibrary> mLib;
    float mTriggerRadius;
    float mWorldPos[4];
    float mResetTime;
    uint16_t mProbability; // 65535 always
    uint8_t mState;        // 1 armed, 2 fired, 3 resetting
    uint8_t mFlags;        // 1 inside, 2 last roll won
    float mLastEnd;
    uint32_t pad;
};
static_assert(sizeof(WorldFXTrigger) == 48);

struct EmitterLibraryPack {
    int32_t EndianSwapped;
    int32_t Version;
    int32_t NumEmitterLibraries;
    int32_t SectionNumber;
};
static_assert(sizeof(EmitterLibraryPack) == 16);

struct EmitterPackHeader {
    int32_t SectionNumber;
    int32_t EndianSwapped;
    int32_t Version;
    int32_t NumAcidEffects;
};
static_assert(sizeof(EmitterPackHeader) == 16);
inline constexpr int kAcidEffectRecordSize = 144;

enum : unsigned int {
    BCHUNK_EMITTER_PACK = 0x3BB00,
    BCHUNK_EMITTER_LIBRARY = 0x3BC00,
};

class EmitterSystem {
public:
    static constexpr unsigned int kMaxAcidEffects = 200;
    static constexpr unsigned int kMaxEmitters = 500;
    static constexpr int kMaxEmittersPerGroup = 6;
    static constexpr int kFrontEndSection = 2600;
    static constexpr int kMaxTriggersPerUpdate = 64;
    static constexpr int kNumClouds = 25;
    static constexpr unsigned int kMaxParticles = 1024;
    static constexpr int kMaxForceFields = 32;
    static constexpr int kNumGeometryModels = 13;
    static constexpr int kMaxEmitterData = 512;

    struct LibEntry {
        uint32_t Key;
        EmitterLibrary *Lib;
    };

    EmitterSystem();
    // A system of its own (not the game's, whose wrappers live to the end)
    // gives its wrappers and models back.
    virtual ~EmitterSystem();
    void Init();

    // A particle effect of an emitter group collection; null when the
    // particle system is off, the group is "default" or unusable, or the
    // limits refuse it.
    virtual AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags);
    AcidEffect *CreateAcidEffect(uint32_t groupKey, unsigned int flags);
    void AddAcidEffect(AcidEffect *effect);
    void RemoveAcidEffect(AcidEffect *effect);
    virtual void KillEverything();
    // The world's ambient effects are created anew.
    virtual void RefreshWorldEffects();
    void Update(float dt);

    // The particle emitters and clouds of the view (effect: 0 none, 1 smoke).
    void Render(class View *view, int effect);

    // The wrapper of an emitterdata collection, made on first use; null when
    // the collection is null or the cache is full.
    EmitterDataAttribWrapper *GetEmitterData(const Attrib::Collection *data);
    // A free cloud lent for the data (a geometry cloud may be shared), null
    // when none is free.
    AcidParticleCloud *RequestUnusedParticleCloud(EmitterDataAttribWrapper *data);
    AcidParticleCloud *RequestUnusedLinkedParticleCloud(EmitterDataAttribWrapper *data);
    AcidParticleCloud *RequestUnusedGeometryCloud(EmitterDataAttribWrapper *data);
    // The cloud's particles live on; it is taken back once they have died.
    void ReleaseParticleCloud(AcidParticleCloud *cloud);
    unsigned int GetNumParticles() const;
    int NumFreeClouds() const;
    void AddAcidForceField(IAcidForceField *field);
    void RemoveAcidForceField(IAcidForceField *field);
    eModel *GetGeometry(unsigned int index, unsigned int nameHash);
    void KillParticlesFromThisEmitter(class AcidEmitter *) {}
    AcidParticleCloud *InUseClouds() const { return mInUseClouds; }
    AcidParticleCloud *InUseLinkedClouds() const { return mInUseLinkedClouds; }
    AcidParticleCloud *InUseGeometryClouds() const { return mInUseGeometryClouds; }

    bool IsCloseEnough(const bVector3 *position, float farClip, int useDirection, float cosine) const;
    bool IsCloseEnough(const AcidEffect *effect, int useDirection, float cosine) const;

    EmitterLibrary *FindLibrary(uint32_t key) const;
    int LoadLibraries(bChunk *chunk);
    int UnloadLibraries(bChunk *chunk);
    static void NotifyLibOfDeletion(void *library, AcidEffect *effect);
    // The triggers a player's predicted point reaches fire; the states
    // of fired and resetting triggers move on with the world time.
    void FireTriggersAt(const bVector3 &point);
    void AdvanceTriggers(float now);
    static int Loader(bChunk *chunk);
    static int Unloader(bChunk *chunk);

    // Emitters an effect of this group would hold; -1 when one of its
    // references names no collection.
    static int CountEmitters(const Attrib::Collection *group);

    AcidEffect *FirstEffect() const { return mAcidEffects; }
    unsigned int NumTriggers() const { return mNumTriggers; }
    const std::vector<LibEntry> &Libs() const { return mLibs; }

    bVector4 mInterestPoints[2]{};
    bVector4 mInterestVectors[2]{};
    unsigned int mNumAcidEffects = 0;
    unsigned int mNumEmitters = 0;
    int mKills = 0;
    int mRefreshes = 0;
    bool mWarnedRefusal = false;

private:
    void Destroy(AcidEffect *effect);
    void Link(AcidEffect *effect);
    void Unlink(AcidEffect *effect);
    bool OverLimit(unsigned int emitters) const;
    void MakeRoom(unsigned int emitters);
    void StartLibraryEffect(EmitterLibrary *lib, unsigned int flags, bool moveTo);
    void ServiceWorldEffects();
    void UpdateTriggers();
    void SortEffects();
    void RefreshInterestPoints();
    AcidParticleCloud *LendCloud(EmitterDataAttribWrapper *data, AcidParticleCloud **list);
    void UpdateClouds(AcidParticleCloud **list, float dt, bool withFields);
    void ReturnAllClouds();

    AcidEffect *mAcidEffects = nullptr;
    WorldFXTrigger *mWorldTriggers = nullptr;
    unsigned int mNumTriggers = 0;
    std::vector<LibEntry> mLibs;
    // Fixed room: a loading section's allocations belong to its own pool.
    static constexpr int kMaxLoadedPacks = 256;
    EmitterLibraryPack *mLoadedPacks[kMaxLoadedPacks] = {};
    int mNumLoadedPacks = 0;

    AcidParticleCloud mClouds[kNumClouds];
    AcidParticleCloud *mInUseClouds = nullptr;
    AcidParticleCloud *mInUseLinkedClouds = nullptr;
    AcidParticleCloud *mInUseGeometryClouds = nullptr;
    AcidParticleCloud *mAvailableClouds = nullptr;
    IAcidForceField *mAcidForceFields[kMaxForceFields] = {};
    int mNumForceFields = 0;
    struct EmitterDataEntry {
        uint32_t Key;
        EmitterDataAttribWrapper *Wrapper;
    };
    EmitterDataEntry mEmitterDataMap[kMaxEmitterData] = {};
    int mNumEmitterData = 0;
    eModel *mModelList[kNumGeometryModels] = {};
};

// Drawing of particles is off while the garage screens show a car.
extern int CarGuysCamera;

extern EmitterSystem TheEmitterSystem;
// The single particle system, null before the renderer starts.
inline EmitterSystem *gEmitterSystem = nullptr;

// True while an in-game cinematic runs: the limits are then not checked.
extern int IsInNIS;
// The seed of the trigger rolls.
extern uint32_t EmitterTriggerSeed;
void EmitterSystem_OnStartNIS();
void EmitterSystem_OnEndNis();

// Particles and skid marks are cleared when a race restarts.
inline int gParticleRestartCleans = 0;
inline void CleanParticlesOnRaceRestart() {
    ++gParticleRestartCleans;
    if (gEmitterSystem)
        gEmitterSystem->KillEverything();
}
inline int gSkidRestartKills = 0;
// Every skid and scrape mark goes (the tyres' makers have stopped theirs).
void KillSkidsOnRaceRestart();
