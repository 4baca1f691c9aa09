/*
 * Puts a limited set of animated figures on the crowd markers that matter most to the camera and
 * lists others as billboards. CrowdManager loads the scene in steps tracked by mState, then gives
 * its entities to a DistanceMap. With the LOD switch on, each camera update runs FindBuckets,
 * FindExisting and PlaceRemaining in that order, as each works on what the one before left in the
 * buckets. The marker list is rebuilt only when mNeedsRefresh is set, and animation time arrives
 * separately through UpdateAnimations.
 */
#include "World/CrowdManager.hpp"

#include "Animation/AnimEntity.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTicker.hpp"
#include "Render/View.hpp"
#include "World/SpaceNode.hpp"
#include "World/TrackInfo.hpp"
#include "World/WorldModel.hpp"
#include "World/WorldScenery.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

int Tweak_Crowds_Load = 0;
int Tweak_Crowds_UpdateLOD = 0;
int Tweak_Crowds_UseSceneryGroups = 1;
int Tweak_CrowdAnimActivity = 0;
// This is held against a squared distance, so 20 keeps equal looks about 4.5 units apart.
float Tweak_Crowds_MinCloneDistance = 20.0f;
int Tweak_Crowds_HighLod = 0;
int Tweak_Crowds_LowLod = 1;
// Together with the low limit this also caps the figures taken from the scene: 20 + 60 = 80.
int Tweak_Crowds_MaxHighPoly = 20;
int Tweak_Crowds_MaxLowPoly = 60;
float Tweak_Crowds_ViewDistance = 200.0f;
int Tweak_Crowds_MaxCrossQuad = 2000;
// The least cosine between the view direction and a marker; 0.6 lets in markers up to about 53
// degrees off centre.
float Tweak_Crowds_Frustrum = 0.6f;
float Tweak_Crowds_CenterBias = 6.0f;
int Tweak_Crowds_Red = 0x89, Tweak_Crowds_Green = 0x9F, Tweak_Crowds_Blue = 0xAB, Tweak_Crowds_Alpha = 0xFF;
int Tweak_Crowds_DoDebugDraws = 0, Tweak_Crowds_DoDebugDrawsLOD = 0, Tweak_Crowds_DoDebugMeterStick = 0,
    Tweak_Crowds_DoDebugHubMarker = 0, Tweak_Crowds_DoDebugProfile = 0;

CrowdManager TheCrowdManager;

namespace {

constexpr int kFreeCharactersKept = 17;

float Squared(float x, float y, float z) {
    return x * x + y * y + z * z;
}

bool SplitScreen() {
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    return split != 0;
}

} // namespace

namespace Crowd {

// Get may delete the object it is called on, so the caller must store the result over its old
// pointer and not touch the old one again.
Profile *ProfileInactive::Get(bool active) {
    if (!active)
        return this;
    delete this;
    return new ProfileTicker;
}

Profile *ProfileActive::Get(bool active) {
    if (active)
        return this;
    delete this;
    return new ProfileInactive;
}

void ProfileActive::Start(const char *name) {
    if (mNumNodes >= kMaxNodes)
        return;
    mNodes[mNumNodes].Name = name;
    mNodes[mNumNodes].StartTick = mNodes[mNumNodes].EndTick = Tick();
    ++mNumNodes;
}

// End stamps the newest node, so a Start and End pair cannot enclose another pair.
void ProfileActive::End() {
    if (mNumNodes > 0)
        mNodes[mNumNodes - 1].EndTick = Tick();
}

void ProfileActive::Render(int y) {
    for (int i = 0; i < mNumNodes; ++i)
        bReleasePrintf("Crowds: %s %.3f ms (%d)\n", mNodes[i].Name,
                       Diff(mNodes[i].StartTick, mNodes[i].EndTick), y + i);
    // Emptying the list here makes room for new timings; without a Render the nodes fill up and
    // further Starts are ignored.
    mNumNodes = 0;
}

unsigned int ProfileTicker::Tick() {
    return bGetTicker();
}

float ProfileTicker::Diff(unsigned int start, unsigned int end) {
    return bGetTickerDifference(start, end);
}

DistanceMap::DistanceMap()
    : mMarkerArray(), mMarkerExtras(), mMarkerBillboards(), mMarkerBuckets(), mBucketcounts(), mAnimArray(),
      mNumMarkers(0), mExtraCount(0), mBillboardCount(0), mNumAnims(0), mNumPlaced(0), mRenderFlags(0x800804),
      mProfile(new ProfileInactive) {}

int DistanceMap::BucketCount(int bucket) const {
    // Each count takes 4 bits, 16 to a 64-bit word: bucket 18 sits in word 1 at shift 8. A bucket
    // therefore holds at most 15 markers.
    return static_cast<int>((mBucketcounts[bucket / 16] >> (4 * (bucket % 16))) & 0xF);
}

void DistanceMap::AddAnim(IAnimEntity *entity, float x, float y) {
    if (mNumAnims >= kMaxAnims)
        return;
    Anim &a = mAnimArray[mNumAnims++];
    a.x = x, a.y = y, a.e = entity;
    a.assigned = 0;
    // 255 stands for no model yet, so the first SetModel sets one up.
    a.character = 255;
    a.enabled = 0;
}

void DistanceMap::RefreshMarkers() {
    mNumMarkers = 0;
    const unsigned int crowd = bStringHash("CrowdCharacter");
    for (TrackPositionMarker *m : TrackPositionMarkerList) {
        if (mNumMarkers >= kMaxMarkers)
            break;
        if (m->NameHash != crowd)
            continue;
        // With scenery groups in use, one enabled group is enough to show a marker, and a marker
        // without groups stays hidden.
        bool shown = !Tweak_Crowds_UseSceneryGroups;
        for (int g = 0; g < m->NumSceneryGroups && g < 9 && !shown; ++g)
            shown = SceneryGroupEnabledTable[m->SceneryGroupNumber[g]] != 0;
        if (shown)
            AddMarker(*m);
    }
}

// Looks up the look a marker had in the last FindBuckets, so that a refresh does not change the
// person standing there. Exact comparison works because positions are copied unchanged. It returns
// -1 for a spot that was not in view.
int DistanceMap::CheckMarker(const Marker &m) const {
    for (int b = 0; b < kBuckets; ++b)
        for (int i = 0; i < BucketCount(b); ++i) {
            const Marker &o = mMarkerBuckets[b][i];
            if (o.x == m.x && o.y == m.y && o.z == m.z)
                return o.c;
        }
    for (uint32_t i = 0; i < mExtraCount && i < kMaxExtras; ++i) {
        const Marker &o = mMarkerExtras[i];
        if (o.x == m.x && o.y == m.y && o.z == m.z)
            return o.c;
    }
    return -1;
}

void DistanceMap::AddMarker(const TrackPositionMarker &tm) {
    if (mNumMarkers >= kMaxMarkers)
        return;
    const bVector3 &p = tm.Position;
    bool used[kCrowdLooks] = {};
    for (uint32_t i = 0; i < mNumMarkers; ++i) {
        const Marker &o = mMarkerArray[i];
        const float d2 = Squared(o.x - p.x, o.y - p.y, o.z - p.z);
        // Squared 0.25 is half a unit.
        if (d2 < 0.25f)
            return; // the same spot
        // The clone distance is compared with the squared distance as it stands.
        if (d2 < Tweak_Crowds_MinCloneDistance)
            used[o.c] = true;
    }
    int free = 0;
    for (bool u : used)
        free += !u;
    // When every look is already used close by, the spot stays empty rather than show a near twin.
    if (free == 0)
        return;
    Marker m{p.x, p.y, p.z, tm.Angle, 0, 0};
    int look = CheckMarker(m);
    if (look < 0 || look >= kCrowdLooks) {
        // r counts through the unused looks: with look 0 used and r 1, look 1 is passed over and
        // look 2 is taken.
        int r = bRandom(free);
        for (look = 0; look < kCrowdLooks; ++look)
            if (!used[look] && r-- == 0)
                break;
    }
    m.c = static_cast<uint8_t>(look);
    mMarkerArray[mNumMarkers++] = m;
}

void DistanceMap::FindBuckets(const bVector3 &position, const bVector3 &direction) {
    int counts[kBuckets] = {};
    uint32_t extras = 0;
    const float far2 = Tweak_Crowds_ViewDistance * Tweak_Crowds_ViewDistance;
    for (uint32_t i = 0; i < mNumMarkers; ++i) {
        const Marker &m = mMarkerArray[i];
        const float ox = m.x - position.x, oy = m.y - position.y, oz = m.z - position.z;
        const float d2 = Squared(ox, oy, oz);
        if (d2 > far2)
            continue;
        const float d = std::sqrt(d2);
        const float cosine = (ox * direction.x + oy * direction.y + oz * direction.z) / d;
        // The negated test also drops a marker exactly at the camera, where 0 / 0 makes the cosine
        // NaN.
        if (!(cosine >= Tweak_Crowds_Frustrum))
            continue;
        // Dividing by the cubed cosine makes markers off to the side count as farther away. At
        // distance 20, a cosine of 1 gives w 20 and bucket 15; a cosine of 0.8 gives about 39 and
        // bucket 29, if there are that many.
        const float w = d / (cosine * cosine * cosine);
        if (!(w > 0.0f))
            continue;
        const float fb = 0.75f * w;
        int b = fb < static_cast<float>(kBuckets) ? static_cast<int>(fb) : kBuckets;
        // A full bucket passes its marker on to the next one, since 15 is the most that the packed
        // count can hold; past the last bucket it goes to the extras.
        while (b < kBuckets && counts[b] >= 15)
            ++b;
        if (b < kBuckets) {
            Marker &slot = mMarkerBuckets[b][counts[b]++];
            slot = m;
            slot.b = 0;
        } else if (extras < kMaxExtras) {
            mMarkerExtras[extras] = m;
            mMarkerExtras[extras++].b = 0;
        }
    }
    // The words are cleared first because the counts are ORed in.
    for (uint64_t &w : mBucketcounts)
        w = 0;
    for (int b = 0; b < kBuckets; ++b)
        mBucketcounts[b / 16] |= uint64_t(counts[b]) << (4 * (b % 16));
    mExtraCount = extras;
}

int DistanceMap::DetailLevel(int bucket, int visited) const {
    // High detail needs both a near bucket, 0 to 10, and a place among the first
    // Tweak_Crowds_MaxHighPoly markers visited.
    const int level =
        bucket <= 10 && visited < Tweak_Crowds_MaxHighPoly ? Tweak_Crowds_HighLod : Tweak_Crowds_LowLod;
    return std::clamp(level, 0, 2);
}

void DistanceMap::SetModel(Anim &a, int look, int level) {
    // One number holds look and level, so look 3 at level 1 is 7. The model is set up again only
    // when this number changes.
    const int code = look * 2 + level;
    if (a.character != code) {
        if (a.e)
            a.e->SetupWorldModel(gCrowdLodHashes[look][std::min(level, 1)], mRenderFlags, false);
        a.character = static_cast<uint8_t>(code);
    }
    if (!a.enabled) {
        if (WorldModel *model = a.e ? a.e->GetWorldModel() : nullptr)
            model->SetEnabledFlag(true);
        a.enabled = 1;
    }
}

// Lets figures stay where they already stand, so that a small camera move does not shuffle the
// crowd. It visits no more markers than there are figures; a figure whose marker is not reached
// stays unassigned and is free for PlaceRemaining.
void DistanceMap::FindExisting() {
    for (uint32_t i = 0; i < mNumAnims; ++i)
        mAnimArray[i].assigned = 0;
    mNumPlaced = 0;
    int visited = 0;
    for (int b = 0; b < kBuckets && static_cast<uint32_t>(visited) < mNumAnims; ++b)
        for (int i = 0; i < BucketCount(b) && static_cast<uint32_t>(visited) < mNumAnims; ++i, ++visited) {
            Marker &m = mMarkerBuckets[b][i];
            int level = DetailLevel(b, visited);
            for (uint32_t k = 0; k < mNumAnims; ++k) {
                Anim &a = mAnimArray[k];
                // Matching on exact x and y works because PlaceRemaining stores the marker's own
                // values in the figure.
                if (a.assigned || a.x != m.x || a.y != m.y)
                    continue;
                a.assigned = 1;
                ++mNumPlaced;
                // A figure already in high detail keeps it up to bucket 14, though DetailLevel
                // grants it only up to 10. The gap stops models from flipping back and forth at
                // the border.
                if (b < 15 && a.character != 255 && (a.character & 1) == Tweak_Crowds_HighLod)
                    level = Tweak_Crowds_HighLod;
                SetModel(a, m.c, level);
                m.b = 1;
                break;
            }
        }
}

void DistanceMap::PlaceRemaining() {
    mBillboardCount = 0;
    const uint32_t limit =
        std::min<uint32_t>(kMaxBillboards, static_cast<uint32_t>(std::max(Tweak_Crowds_MaxCrossQuad, 0)));
    auto billboard = [&](const Marker &m) {
        if (mBillboardCount < limit)
            mMarkerBillboards[mBillboardCount++] = m;
    };
    // Markers from this place in the order onward get no newly placed figure: with 80 figures,
    // keep is 63.
    const int keep = std::max(static_cast<int>(mNumAnims) - kFreeCharactersKept, 0);
    uint32_t next = 0;
    int handled = 0;
    for (int b = 0; b < kBuckets; ++b)
        for (int i = 0; i < BucketCount(b); ++i, ++handled) {
            Marker &m = mMarkerBuckets[b][i];
            if (m.b)
                continue;
            // next only moves forward, since no figure is released during this walk.
            while (next < mNumAnims && mAnimArray[next].assigned)
                ++next;
            if (next >= mNumAnims || handled >= keep) {
                billboard(m);
                continue;
            }
            Anim &a = mAnimArray[next];
            a.assigned = 1;
            if (a.e)
                if (SpaceNode *node = a.e->GetSpaceNode()) {
                    // A full turn is 65536 steps, so 16384 becomes a quarter turn, about 1.571
                    // radians.
                    const float angle = static_cast<float>(m.a) * (6.2831853f / 65536.0f);
                    const float c = std::cos(angle), s = std::sin(angle);
                    bMatrix4 local;
                    local.v0 = bVector4(c, s, 0.0f, 0.0f);
                    local.v1 = bVector4(-s, c, 0.0f, 0.0f);
                    local.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
                    local.v3 = bVector4(m.x, m.y, m.z, 1.0f);
                    node->SetLocalMatrix(local);
                }
            a.x = m.x, a.y = m.y;
            SetModel(a, m.c, DetailLevel(b, handled));
        }
    // Figures left without a marker are hidden but keep their character code, so showing them
    // again with the same look and level needs no new model setup.
    for (uint32_t k = 0; k < mNumAnims; ++k) {
        Anim &a = mAnimArray[k];
        if (a.assigned || !a.enabled)
            continue;
        if (WorldModel *model = a.e ? a.e->GetWorldModel() : nullptr)
            model->SetEnabledFlag(false);
        a.enabled = 0;
    }
    // Extras come last, so they are the first to be left out once the billboard limit is reached.
    for (uint32_t i = 0; i < mExtraCount && i < kMaxExtras; ++i)
        billboard(mMarkerExtras[i]);
}

} // namespace Crowd

CrowdManager::CrowdManager()
    : mState(kStateInitial), mAnimHandle(0), mAnimScene(nullptr), mProfile(nullptr), mDistMap(nullptr),
      mAreCrowdsActive(true), mIsSafeToLoad(false), mNeedsRefresh(false), mPaused(false) {}

bool CrowdManager::IsReady() const {
    // Split screen and switched-off crowds count as ready because no crowd will be loaded and
    // there is nothing to wait for.
    return SplitScreen() || !Tweak_Crowds_Load || mState == kStateReady;
}

void CrowdManager::UpdateLoading() {
    mIsSafeToLoad = true;
    DoLoading();
}

void CrowdManager::DoLoading() {
    // A debug start past the front end has nothing to wait for.
    if (SkipFE)
        mIsSafeToLoad = true;
    if (mAnimScene || TheAnimPlayer.IsLoading() || !mIsSafeToLoad || !Tweak_Crowds_Load || SplitScreen())
        return;
    // Loading takes at least two calls: the first requests the scene, and a later one, once the
    // player is no longer loading, creates the instance and fills the map.
    if (mState == kStateInitial) {
        TheAnimPlayer.Load(gCrowdSceneHash, 0, CAnimPlayer::TRACK, false);
        mState = kStateLoading;
        return;
    }
    if (mState != kStateLoading)
        return;
    mAnimHandle = TheAnimPlayer.CreateAnimInstance(gCrowdSceneHash, 0);
    CAnimScene *scene = TheAnimPlayer.FindAnimScene(mAnimHandle);
    if (!scene) {
        mState = kStateFailed;
        bReleasePrintf("Crowds: the scene \"TracksideCharHD\" is not there; no crowd\n");
        return;
    }
    mAnimScene = scene;
    // The scene must not drive the race cars or take over the camera; it is wanted for its figures
    // alone.
    scene->SetPropertyEnabled(eAnimProp_ControlRaceCars, false);
    scene->mControllingCamera = false;
    scene->Play();
    mDistMap = new Crowd::DistanceMap;
    mProfile = new Crowd::ProfileInactive;
    const int most = Tweak_Crowds_MaxHighPoly + Tweak_Crowds_MaxLowPoly;
    for (int i = 0; i < scene->GetNumInstancedEntities() && static_cast<int>(mDistMap->mNumAnims) < most;
         ++i) {
        IAnimEntity *e = scene->GetInstancedEntity(i);
        if (!e)
            continue;
        // Figures start hidden, and SetModel enables each one when it gets a marker.
        if (WorldModel *model = e->GetWorldModel())
            model->SetEnabledFlag(false);
        if (e->GetTypeID() == 1)
            e->SetRandomTime();
        const SpaceNode *node = e->GetSpaceNode();
        const bMatrix4 *local = node ? &node->GetLocalMatrix() : nullptr;
        mDistMap->AddAnim(e, local ? local->v3.x : 0.0f, local ? local->v3.y : 0.0f);
    }
    mState = kStateReady;
    // This makes the first UpdateLODs collect the markers before it sorts them into buckets.
    mNeedsRefresh = true;
    mDistMap->mNumPlaced = 0;
}

void CrowdManager::DoUnloading() {
    if (mAnimScene) {
        mAnimScene = nullptr;
        TheAnimPlayer.Stop(mAnimHandle, true);
        TheAnimPlayer.Unload(gCrowdSceneHash);
    }
    delete mDistMap;
    mDistMap = nullptr;
    delete mProfile;
    mProfile = nullptr;
    // Back in the initial state, a later DoLoading can request the scene again, even after a
    // failed load.
    mState = kStateInitial;
}

void CrowdManager::UnloadAnimations() {
    // Withdrawing the permission first keeps the next camera update from loading the scene
    // straight back, unless SkipFE grants it again.
    mIsSafeToLoad = false;
    DoUnloading();
}

void CrowdManager::UpdateCamera(float) {
    if (Tweak_Crowds_Load)
        DoLoading();
    else if (mState != kStateInitial)
        DoUnloading();
    if (mState == kStateReady && Tweak_Crowds_UpdateLOD)
        UpdateLODs();
}

void CrowdManager::UpdateLODs() {
    if (!mDistMap)
        return;
    Crowd::Profile *p = mDistMap->mProfile;
    if (mNeedsRefresh) {
        mDistMap->RefreshMarkers();
        mNeedsRefresh = false;
        mDistMap->mNumPlaced = 0;
    }
    View *view = View::GetView(EVIEW_PLAYER1);
    const Camera *camera = view ? view->GetCamera() : nullptr;
    // Without a camera the figures and buckets stay as the last update left them.
    if (!camera)
        return;
    p->Start("Find buckets");
    mDistMap->FindBuckets(*camera->GetPosition(), *camera->GetDirection());
    p->End();
    p->Start("Find exisiting");
    mDistMap->FindExisting();
    p->End();
    p->Start("Place remaining");
    mDistMap->PlaceRemaining();
    p->End();
}

void CrowdManager::UpdateAnimations(float dt) {
    if (mState == kStateReady && Tweak_CrowdAnimActivity && mAnimScene && !mPaused) {
        if (Crowd::Profile *p = mDistMap ? mDistMap->mProfile : nullptr)
            p->Start("Update anims");
        mAnimScene->UpdateTime(dt);
        if (Crowd::Profile *p = mDistMap ? mDistMap->mProfile : nullptr)
            p->End();
    }
}

void CrowdManager::DoDebugGraphs() {
    if (!mDistMap)
        return;
    // The old profile may be gone after Get, so its result replaces the pointer before Render uses
    // it.
    mDistMap->mProfile = mDistMap->mProfile->Get(Tweak_Crowds_DoDebugProfile != 0);
    if (Tweak_Crowds_DoDebugProfile)
        mDistMap->mProfile->Render(0);
}
