/*
 * Declares the data of the crowd system and the calls that drive it. A CrowdManager holds the load
 * state, the animation scene and a pointer to a DistanceMap. The map keeps markers, buckets and
 * anims in fixed arrays with separate counts, so its memory does not grow with the track. Both
 * classes also hold a Profile pointer, behind which timing is either a set of empty calls or up to
 * ten named nodes, so callers can use Start and End without testing which one is active.
 */
#pragma once
// Trackside crowds: the characters of one animation scene stand on the
// track's "CrowdCharacter" markers in front of the player-1 camera, the
// nearest with models of one of ten looks, the rest as billboards.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "World/Crowds.hpp"

#include <cstdint>

class IAnimEntity;
class CAnimScene;
struct TrackPositionMarker;

extern int Tweak_Crowds_Load, Tweak_Crowds_UpdateLOD, Tweak_Crowds_UseSceneryGroups, Tweak_CrowdAnimActivity;
extern float Tweak_Crowds_MinCloneDistance;
extern int Tweak_Crowds_HighLod, Tweak_Crowds_LowLod, Tweak_Crowds_MaxHighPoly, Tweak_Crowds_MaxLowPoly;
extern float Tweak_Crowds_ViewDistance;
extern int Tweak_Crowds_MaxCrossQuad;
extern float Tweak_Crowds_Frustrum, Tweak_Crowds_CenterBias;
extern int Tweak_Crowds_Red, Tweak_Crowds_Green, Tweak_Crowds_Blue, Tweak_Crowds_Alpha;
extern int Tweak_Crowds_DoDebugDraws, Tweak_Crowds_DoDebugDrawsLOD, Tweak_Crowds_DoDebugMeterStick,
    Tweak_Crowds_DoDebugHubMarker, Tweak_Crowds_DoDebugProfile;

// The ten looks of gCrowdLodHashes (World/Crowds.hpp).
constexpr int kCrowdLooks = 10;

namespace Crowd {

struct Marker {
    float x, y, z;
    uint16_t a;
    uint8_t b; // 1: taken this update
    uint8_t c; // look 0-9
};

struct Anim {
    float x, y;
    IAnimEntity *e;
    uint16_t assigned;
    // Look 7 at detail level 1 is stored as 15. Ten looks use 0 to 19, so 255 cannot clash with a
    // real value.
    uint8_t character; // look x 2 + detail level; 255: none
    uint8_t enabled;
};

// A timing profile that can be switched on and off.
class Profile {
public:
    // Virtual because DistanceMap deletes its profile through this base type.
    virtual ~Profile() {}
    // This profile, or its replacement when switched (the old one is then deleted).
    virtual Profile *Get(bool active) = 0;
    virtual void Start(const char *name) = 0;
    virtual void End() = 0;
    virtual void Render(int y) = 0;
};

class ProfileInactive : public Profile {
public:
    // The caller must keep the returned pointer in place of the one it called on, since a switch
    // deletes that object.
    Profile *Get(bool active) override;
    void Start(const char *) override {}
    void End() override {}
    void Render(int) override {}
};

class ProfileActive : public Profile {
public:
    static constexpr int kMaxNodes = 10;
    struct Node {
        // A pointer, not a copy: the text must stay alive for as long as the node is read.
        const char *Name;
        unsigned int StartTick, EndTick;
    };
    Profile *Get(bool active) override;
    void Start(const char *name) override;
    void End() override;
    void Render(int y) override;
    // The clock comes from the derived class, which must supply Tick and Diff in the same unit.
    virtual unsigned int Tick() = 0;
    virtual float Diff(unsigned int start, unsigned int end) = 0;

    Node mNodes[kMaxNodes] = {};
    int mNumNodes = 0;
};

class ProfileTicker : public ProfileActive {
public:
    unsigned int Tick() override;
    float Diff(unsigned int start, unsigned int end) override;
};

class DistanceMap {
public:
    static constexpr int kMaxMarkers = 4096;
    static constexpr int kMaxExtras = 1024;
    static constexpr int kMaxBillboards = 1024;
    static constexpr int kBuckets = 64;
    static constexpr int kBucketSize = 16;
    static constexpr int kMaxAnims = 80;

    DistanceMap();
    // The map owns its profile. Copying is deleted below because two maps with one mProfile would
    // delete it twice.
    ~DistanceMap() { delete mProfile; }
    DistanceMap(const DistanceMap &) = delete;
    DistanceMap &operator=(const DistanceMap &) = delete;

    void RefreshMarkers();
    void AddMarker(const TrackPositionMarker &m);
    int CheckMarker(const Marker &m) const;
    void FindBuckets(const bVector3 &position, const bVector3 &direction);
    void FindExisting();
    void PlaceRemaining();
    int BucketCount(int bucket) const;
    void AddAnim(IAnimEntity *entity, float x, float y);

    // At 16 bytes a marker, this array takes 64 KB and the four marker arrays 112 KB together, too
    // much for a small stack.
    Marker mMarkerArray[kMaxMarkers];
    Marker mMarkerExtras[kMaxExtras];
    Marker mMarkerBillboards[kMaxBillboards];
    Marker mMarkerBuckets[kBuckets][kBucketSize];
    uint64_t mBucketcounts[4];
    Anim mAnimArray[kMaxAnims];
    uint32_t mNumMarkers, mExtraCount, mBillboardCount, mNumAnims, mNumPlaced;
    uint32_t mRenderFlags;
    Profile *mProfile;

private:
    int DetailLevel(int bucket, int visited) const;
    void SetModel(Anim &anim, int look, int level);
};

} // namespace Crowd

class CrowdManager {
public:
    enum State {
        kStateInitial = 0,
        kStateLoading = 1,
        kStateReady = 2,
        kStateFailed = 3,
    };

    CrowdManager();
    void UpdateLoading();
    bool IsReady() const;
    void UpdateCamera(float dt);
    void UpdateAnimations(float dt);
    void UnloadAnimations();
    // Only sets a flag and does not nest: one Unpause undoes any number of Pause calls.
    void Pause() { mPaused = true; }
    void Unpause() { mPaused = false; }
    bool IsPaused() const { return mPaused; }
    void DoDebugGraphs();
    void DoLoading();
    void DoUnloading();
    void UpdateLODs();

    State mState;
    int mAnimHandle;
    CAnimScene *mAnimScene;
    Crowd::Profile *mProfile;
    Crowd::DistanceMap *mDistMap;
    bool mAreCrowdsActive;
    bool mIsSafeToLoad;
    bool mNeedsRefresh;
    bool mPaused;
};

extern CrowdManager TheCrowdManager;
