/*
 * Builds an animated character from its record, poses it each step and puts the result on a space
 * node that carries its world model. Init creates the node first, then the model and one
 * controller, and the other methods do little or nothing until it has succeeded. Each step
 * advances the clips and poses the bones; a skinned character then lends its bone matrices to the
 * node, while an unskinned one has its node moved by the root bone. Ground placement comes after
 * posing because it measures under a posed bone, and StartGroundPlacement has to run before it in
 * each frame so that groups measure afresh. Characters with a negative ground group ride in a car:
 * AttachVehicleCharacters links them to the car's render connection and SetCarMatrix moves them
 * with it.
 */
#include "Animation/BasicCharacterAnimEntity.hpp"

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimCtrlManager.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/NIS.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "World/SpaceNode.hpp"
#include "World/VehicleRenderConn.hpp"
#include "World/WorldModel.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "generated/Events/EProcessAreaStimulus.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

// Row mSkelMapType gives, in its first two columns, the bones at the two ends of the blob shadow.
// An all-zero row names bone 0 twice, which BuildShadow handles as a shadow of zero length.
const int BoneMap[kNumBoneMaps][5] = {
    {4, 8, 0, 0, 0}, {}, {4, 8, 0, 0, 0}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
int RenderCharacterShadows = 1;

namespace {

const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

// Ground heights shared by the characters of groups 1 to 49.
bool gNewFrame[kNumGroundGroups];
// An entry is used as it stands while its gNewFrame flag is false; a successful ground query
// writes the height first and then clears the flag.
float gGroupGroundHeight[kNumGroundGroups];

TextureInfo *gCharacterShadowTexture = nullptr;

bool HashIn(unsigned int hash, const char *const *names, int count) {
    for (int i = 0; i < count; ++i)
        if (bStringHash(names[i]) == hash)
            return true;
    return false;
}

// For these skeletons Init keeps the first of the record's four model hashes and drops the rest.
const char *const kFirstModelOnly[] = {"FGirl3Askl", "GenMaleSkel01", "FGirl3AsklSD", "MPhoneSkel01"};
// These skeletons mark the character as a passenger, whatever the constructor was told.
const char *const kPassengers[] = {"RaceOfficial01Skel", "FGirl1Bskl"};
// These share bone map 0, so their shadow runs between bones 4 and 8. The list is consulted just
// for records with an alternative translation animation.
const char *const kStarterGirls[] = {"FGirl3Askl",   "FGirl1Askl",         "FGirl1Bskl",   "FGirl2Askl",
                                     "FGirl2Bskl",   "RaceOfficial01Skel", "FGirl3AsklSD", "FGirl1AsklSD",
                                     "FGirl1BsklSD", "FGirl2AsklSD",       "FGirl2BsklSD", "RO01SkelSD"};

// The record's play flags as controller flags (0 when none are set).
uint32_t ControllerFlags(uint32_t play) {
    // Zero tells Init to use its own default, a forward loop.
    if (play == 0)
        return 0;
    // Forward and ping-pong exclude each other, and a loop range implies looping. Play flags 0x30
    // give ping-pong with loop; 0x80 alone gives forward without loop, since the delay bit is
    // handled in Init.
    uint32_t f = (play & CHARACTER_PLAY_PINGPONG) ? ANIMCTRL_PINGPONG : ANIMCTRL_FORWARD;
    if (play & (CHARACTER_PLAY_LOOP | CHARACTER_PLAY_LOOP_RANGE))
        f |= ANIMCTRL_LOOP;
    // These three bits have the same positions in both flag sets and pass through unchanged.
    return f | (play & 0x700);
}

// Applies first and then then; bMulMatrix takes them in the opposite order, so calls here read in
// the order of the transforms.
void Mult(bMatrix4 *out, const bMatrix4 &first, const bMatrix4 &then) {
    bMulMatrix(out, &then, &first);
}

} // namespace

// A model passed in stays the caller's: mOwnsModel remains false, so it is never deleted here.
CBasicCharacterAnimEntity::CBasicCharacterAnimEntity(WorldModel *model, bool passenger)
    : mWorldModel(model), mIsPassenger(passenger), mLocalMatrix(kIdentity) {
    mCharacterVehicle.mDriverMatrix = kIdentity;
}

CBasicCharacterAnimEntity::~CBasicCharacterAnimEntity() {
    Purge();
}

void CBasicCharacterAnimEntity::StartGroundPlacement() {
    for (bool &n : gNewFrame)
        n = true;
}

// True when the controller was set up for a named skeleton. It decides whether bones deform the
// model or the root bone moves the whole node.
bool CBasicCharacterAnimEntity::Skinned() const {
    const CAnimCtrl *ctrl = GetAnimCtrl();
    return ctrl && (ctrl->m_flags & CorrectCharacters);
}

CAnimCtrl *CBasicCharacterAnimEntity::GetAnimCtrl() const {
    return mAnimCtrls ? mAnimCtrls->GetAnimCtrl() : nullptr;
}

bool CBasicCharacterAnimEntity::Init(const CAnimEntityData *data, SpaceNode *parent) {
    // Lets the same object be initialised again without leaking its earlier node, model or
    // controllers.
    Purge();
    // The copy below reads a whole record, so a shorter payload is refused before anything is
    // created.
    if (!data || !data->mData || data->mSize < static_cast<int>(sizeof(CBasicCharacterRecord)))
        return false;
    CBasicCharacterRecord r;
    std::memcpy(&r, data->mData, sizeof(r));
    // A record without a skeleton name falls back to the root skeleton.
    CAnimSkeleton *skeleton = GetSkeletonFromList(r.mSkeletonNameHash ? r.mSkeletonNameHash : skel_ROOT_hash);
    if (!skeleton || !skeleton->m_pSkeleton)
        return false;

    mAnimCtrls = new CAnimCtrlManager;
    if (!mAnimCtrls)
        return false;
    mTypeID = static_cast<int>(r.mType);
    mThisInstanceNameHash = r.mInstanceNameHash;
    mSpaceNode = CreateSpaceNode(parent);
    if (!mSpaceNode) {
        Purge();
        return false;
    }
    mSpaceNode->NameHash = mThisInstanceNameHash;
    std::memcpy(&mLocalMatrix, r.mLocalMatrix, sizeof(mLocalMatrix));
    mSpaceNode->SetLocalMatrix(mLocalMatrix);

    const bool firstModelOnly = HashIn(r.mSkeletonNameHash, kFirstModelOnly, 4);
    if (HashIn(r.mSkeletonNameHash, kPassengers, 2))
        mIsPassenger = true;
    // Must follow the creation of the space node, which the model is built on.
    SetupWorldModel(r.mModelNameHashes, 0, firstModelOnly);

    // A full pool leaves the character in its still pose.
    if (CAnimCtrl *ctrl = new CAnimCtrl) {
        mAnimCtrls->AddAnimCtrl(ctrl);
        ctrl->m_NameHash = mSpaceNode->NameHash;
        ctrl->mCmdManager = mCmdManager;
        // A time scale of zero in the record means normal speed, not a frozen character.
        ctrl->m_timeScale = r.mTimeScale != 0.0f ? r.mTimeScale : 1.0f;
        const uint32_t f = ControllerFlags(r.mPlayFlags);
        const bool named = r.mSkeletonNameHash != 0;
        // Skinned() later tests for CorrectCharacters, so this choice sets the path taken in every
        // step.
        const uint32_t kind = named ? static_cast<uint32_t>(CorrectCharacters) : 2u;
        ctrl->m_flags = f ? (f | kind) : (ANIMCTRL_FORWARD | ANIMCTRL_LOOP | kind);
        ctrl->m_animPart.Init(skeleton);
        // The alternative translation replaces the normal one and halves the speed: a record scale
        // of 0 becomes 1.0 above and 0.5 here. Rotation and scale animations are the same in both
        // cases.
        if (named && r.mAltTranslationAnimHash) {
            ctrl->CreateFnAnimFromNamehash(r.mAltTranslationAnimHash, 0);
            ctrl->m_timeScale *= 0.5f;
        } else {
            ctrl->CreateFnAnimFromNamehash(r.mTranslationAnimHash, 0);
        }
        ctrl->CreateFnAnimFromNamehash(r.mRotationAnimHash, 1);
        ctrl->CreateFnAnimFromNamehash(r.mScaleAnimHash, 2);
        // Loop range and master delay are applied only once the controller has allocated its
        // animations.
        if (ctrl->m_isAllocated) {
            if (r.mPlayFlags & CHARACTER_PLAY_LOOP_RANGE)
                ctrl->SetLoopRange(r.mLoopRangeStart, r.mLoopRangeEnd);
            if (r.mPlayFlags & CHARACTER_PLAY_MASTER_DELAY) {
                ctrl->m_flags |= ANIMCTRL_MASTER_DELAY;
                ctrl->m_masterDelayTime = r.mMasterDelay;
            }
        }
    }

    if (r.mGroundGroup == kGroundGroupNone) {
        mGroundGroup = 0;
        mKeepOnGround = false;
    } else if (r.mGroundGroup < 0) {
        // The negated value is the car's number, so -3 rides in "car3". The character is hung
        // under a node of its own for the car, and ground placement is switched off because the
        // car determines its height.
        mGroundGroup = r.mGroundGroup;
        mCharacterVehicle.mCarSpaceNode = CreateSpaceNode(parent);
        if (mCharacterVehicle.mCarSpaceNode)
            mSpaceNode->SetParent(mCharacterVehicle.mCarSpaceNode);
        mCharacterVehicle.mDriverMatrix = kIdentity;
        ApplyCarRot();
        mKeepOnGround = false;
    } else {
        mGroundGroup = r.mGroundGroup;
    }

    // Without an alternative translation the type keeps its default of -1, and BuildShadow then
    // draws nothing.
    if (r.mAltTranslationAnimHash) {
        const unsigned int s = r.mSkeletonNameHash;
        if (HashIn(s, kStarterGirls, 12)) {
            mSkelMapType = 0;
        } else if (s == bStringHash("FlagMSkel01")) {
            // 12 lies one past the last row of BoneMap, so BuildShadow's range check rejects it
            // before the table is read.
            mSkelMapType = 12;
            mDrawShadow = false;
        } else if (s == bStringHash("TSSkel01")) {
            mSkelMapType = 1;
            mDrawShadow = false;
            mAnimCtrls->SetTransitionType(eClipTransition_RandomClips);
        } else if (s == bStringHash("HUBSkel01")) {
            mSkelMapType = 2;
        } else if (s == bStringHash("Bip28")) {
            mSkelMapType = 10;
            mDrawShadow = false;
        } else if (s == bStringHash("Bip38")) {
            mSkelMapType = 7;
            mDrawShadow = false;
        } else {
            mSkelMapType = -1;
        }
    }
    if (r.mSkeletonNameHash == bStringHash("TSSkel01"))
        mKeepOnGround = false;

    // The pose has to exist before bone 1 can be found. The position itself is not used; the call
    // just tests that the bone was posed, which fails when no controller could be made.
    if (mKeepOnGround) {
        mAnimCtrls->UpdateAnimPose();
        bVector3 p;
        if (FindWorldBonePosition(1, &p))
            UpdateGroundPlacement();
    }
    return true;
}

void CBasicCharacterAnimEntity::InitClips(const bTList<CAnimClipSegment> &clips) {
    if (!mAnimCtrls)
        return;
    // Counts first because the manager needs the number of clips before any is added. Init must
    // have run, as it sets the name hash that the segments are matched against.
    int n = 0;
    for (const CAnimClipSegment *s = clips.GetHead(); s != clips.EndOfList(); s = s->GetNext())
        if (s->mAnimEntityHashName == mThisInstanceNameHash)
            ++n;
    mAnimCtrls->AllocateClips(n);
    for (CAnimClipSegment *s = clips.GetHead(); s != clips.EndOfList(); s = s->GetNext())
        if (s->mAnimEntityHashName == mThisInstanceNameHash)
            mAnimCtrls->AddClipSegment(s);
    mAnimCtrls->Init();
}

void CBasicCharacterAnimEntity::SetupWorldModel(const unsigned int *modelHashes, unsigned int renderFlags,
                                                bool flag) {
    // An owned model is deleted before its replacement is made; one that belongs to the caller is
    // merely let go. Null hashes therefore just remove the model.
    if (mOwnsModel)
        delete mWorldModel;
    mWorldModel = nullptr;
    mOwnsModel = false;
    if (!modelHashes || !mSpaceNode)
        return;
    // With flag set, the last three model hashes are zeroed and only the first is passed on.
    unsigned int hashes[4] = {modelHashes[0], flag ? 0u : modelHashes[1], flag ? 0u : modelHashes[2],
                              flag ? 0u : modelHashes[3]};
    mWorldModel = new WorldModel(mSpaceNode, hashes, false, false);
    mOwnsModel = mWorldModel != nullptr;
    if (mWorldModel && renderFlags)
        mWorldModel->SetRenderFlags(renderFlags);
}

// Places a rider at its seat matrix followed by the car's matrix. It does nothing for groups of
// zero or more, so callers need not check.
void CBasicCharacterAnimEntity::ApplyCarRot() {
    if (mGroundGroup >= 0 || !mSpaceNode)
        return;
    bMatrix4 local;
    Mult(&local, mLocalMatrix, mCharacterVehicle.mDriverMatrix);
    mSpaceNode->SetLocalMatrix(local);
}

void CBasicCharacterAnimEntity::SetBlendingMatrices() {
    CAnimCtrl *ctrl = GetAnimCtrl();
    if (!mSpaceNode || !ctrl)
        return;
    // The node points at the controller's own array, not a copy, so the pointer must not be used
    // after the controller is gone; Purge clears it.
    mSpaceNode->BlendingMatrices = reinterpret_cast<bMatrix4 *>(ctrl->m_animPart.m_pGlobalMatrices);
}

void CBasicCharacterAnimEntity::UpdateTimeStep(float dt) {
    if (!mAnimCtrls)
        return;
    // Time advances before posing, so the matrices used below belong to the new time.
    mAnimCtrls->AdvanceAnimTime(dt);
    mAnimCtrls->UpdateAnimPose();
    ApplyCarRot();
    CAnimCtrl *ctrl = GetAnimCtrl();
    if (!mSpaceNode || !ctrl)
        return;
    if (Skinned()) {
        SetBlendingMatrices();
        return;
    }
    mSpaceNode->BlendingMatrices = nullptr;
    // Matrix 1 is read below, so at least two must exist.
    if (ctrl->m_animPart.m_numGlobalMatrices < 2)
        return;
    // The authored place under the animated root bone, so that steps do not
    // pile up on each other.
    bMatrix4 base = mLocalMatrix, bone, local;
    if (mGroundGroup < 0)
        Mult(&base, mLocalMatrix, mCharacterVehicle.mDriverMatrix);
    std::memcpy(&bone, &ctrl->m_animPart.m_pGlobalMatrices[1], sizeof(bone));
    Mult(&local, bone, base);
    mSpaceNode->SetLocalMatrix(local);
}

void CBasicCharacterAnimEntity::SetTime(float t) {
    // Evaluation restarts at zero and then advances by t, which makes t an absolute time rather
    // than a step.
    if (mAnimCtrls)
        mAnimCtrls->SetEvalTime(0.0f);
    UpdateTimeStep(t);
    UpdateGroundPlacement();
    ApplyCarRot();
}

bool CBasicCharacterAnimEntity::FindWorldBonePosition(int bone, bVector3 *position) {
    CAnimCtrl *ctrl = GetAnimCtrl();
    if (!ctrl || !mSpaceNode || bone < 0 || bone >= ctrl->m_animPart.m_numGlobalMatrices ||
        !ctrl->m_animPart.m_pGlobalMatrices)
        return false;
    const QivGL4::Transform &g = ctrl->m_animPart.m_pGlobalMatrices[bone];
    // The last row of the bone's matrix is its translation in the character's frame; the node's
    // world matrix then carries it into the world.
    const bVector3 local(g.m[3][0], g.m[3][1], g.m[3][2]);
    const bMatrix4 &world = mSpaceNode->GetWorldMatrix();
    bMulMatrix(position, &world, &local);
    return true;
}

void CBasicCharacterAnimEntity::UpdateGroundPlacement() {
    if (!Skinned())
        return;
    if (!mKeepOnGround) {
        SetBlendingMatrices();
        return;
    }
    SpaceNode *parent = mSpaceNode->GetParent();
    // The measured height is a world height while the node's is relative to its parent, so the
    // parent's is subtracted: ground at 12.5 under a parent at 10 gives a local z of 2.5.
    const float parentHeight = parent ? parent->GetLocalMatrix().v3.z : 0.0f;
    // Groups 1-49 share one height a frame; group 0 and any other group
    // (the cache has 50 entries) measure their own.
    const bool shared = mGroundGroup > 0 && mGroundGroup < kNumGroundGroups;
    bool have = false;
    float height = 0.0f;
    // The first member of a group to arrive measures for the others. If its query fails the flag
    // stays set, so the next member tries again.
    if (!shared || gNewFrame[mGroundGroup]) {
        bVector3 p;
        if (FindWorldBonePosition(1, &p)) {
            ++sGroundQueries;
            // The collision world has its height in the second component and other horizontal
            // axes, so a bone at (1, 2, 3) is queried at (-2, 5, 1). The added 2 starts the query
            // above the bone, which may itself be slightly below the ground.
            if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(UMath::Vector3(-p.y, p.z + 2.0f, p.x), height,
                                                               nullptr)) {
                have = true;
                mPreviousElevation = height;
                mHavePreviousElevation = true;
                if (shared) {
                    gGroupGroundHeight[mGroundGroup] = height;
                    gNewFrame[mGroundGroup] = false;
                }
            }
        }
    } else {
        height = gGroupGroundHeight[mGroundGroup];
        have = true;
    }
    // With no ground found the node keeps the height it had.
    if (have) {
        bMatrix4 local = mSpaceNode->GetLocalMatrix();
        local.v3.z = height - parentHeight;
        mSpaceNode->SetLocalMatrix(local);
    }
    SetBlendingMatrices();
}

bool CBasicCharacterAnimEntity::BuildShadow(ePoly &poly) {
    if (!RenderCharacterShadows || !mDrawShadow || mSkelMapType < 0 || mSkelMapType >= kNumBoneMaps ||
        !mSpaceNode)
        return false;
    bVector3 a, b;
    if (!FindWorldBonePosition(BoneMap[mSkelMapType][0], &a) ||
        !FindWorldBonePosition(BoneMap[mSkelMapType][1], &b))
        return false;
    // Only the horizontal direction counts, as the shadow lies flat however the bones differ in
    // height.
    float vx = a.x - b.x, vy = a.y - b.y;
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length > 0.0f) {
        vx /= length;
        vy /= length;
    } else {
        // When both bones coincide in plan, any direction will do; this one avoids a division by
        // zero and gives a quad of 0.5 by 0.7.
        vx = 1.0f;
        vy = 0.0f;
    }
    // The quad reaches 0.25 beyond each bone and 0.35 to either side. Bones at (2, 0) and (1, 0)
    // give x from 0.75 to 2.25 and y from -0.35 to 0.35.
    const float alongX = 0.25f * vx, alongY = 0.25f * vy;
    const float acrossX = -0.35f * vy, acrossY = 0.35f * vx;
    // Slightly above the character's origin, so the quad does not coincide with the ground plane
    // there.
    const float z = mSpaceNode->GetWorldMatrix().v3.z + 0.01f;
    poly.Vertices[0] = bVector3(a.x + alongX - acrossX, a.y + alongY - acrossY, z);
    poly.Vertices[1] = bVector3(a.x + alongX + acrossX, a.y + alongY + acrossY, z);
    poly.Vertices[2] = bVector3(b.x - alongX + acrossX, b.y - alongY + acrossY, z);
    poly.Vertices[3] = bVector3(b.x - alongX - acrossX, b.y - alongY - acrossY, z);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        poly.UVs[i][0] = uv[i][0];
        poly.UVs[i][1] = uv[i][1];
        for (int c = 0; c < 4; ++c)
            poly.Colours[i][c] = 0x80;
    }
    return true;
}

void CBasicCharacterAnimEntity::RenderEffects(eView *view, int flags) {
    if (flags != 0 || !view || !gCharacterShadowTexture)
        return;
    ePoly poly;
    if (!BuildShadow(poly))
        return;
    // The corners are already in world space, so no further transform is wanted.
    bMatrix4 identity = kIdentity;
    view->Render(&poly, gCharacterShadowTexture, &identity, 0, 1.0f);
}

void CBasicCharacterAnimEntity::SetCarMatrix(bMatrix4 *matrix) {
    if (!matrix)
        return;
    mCharacterVehicle.mDriverMatrix = *matrix;
    // With a node, the model follows it; without one, the matrix is set on the model directly.
    if (mSpaceNode) {
        ApplyCarRot();
        return;
    }
    if (!mWorldModel)
        return;
    bMatrix4 placed;
    Mult(&placed, mLocalMatrix, mCharacterVehicle.mDriverMatrix);
    // Read before and written back after SetMatrix, so that moving the model cannot change whether
    // it is drawn.
    const bool enabled = mWorldModel->IsEnabled();
    mWorldModel->SetMatrix(&placed);
    mWorldModel->SetEnabledFlag(enabled);
}

void CBasicCharacterAnimEntity::AttachVehicleCharacters(IAnimEntity *const *entities, int count) {
    for (int i = 0; i < count; ++i) {
        // The type ID check is what makes the cast below valid.
        if (!entities[i] || entities[i]->GetTypeID() != eAnimEntityType_BasicCharacter)
            continue;
        CBasicCharacterAnimEntity *c = static_cast<CBasicCharacterAnimEntity *>(entities[i]);
        if (c->mGroundGroup >= 0)
            continue;
        IVehicle *vehicle = nullptr;
        VehicleRenderConn *conn = CBC_GetVehicleRenderConn(-c->mGroundGroup, &vehicle);
        // A car that is missing or not yet loaded leaves its rider unattached and its model
        // enabled; a later call can still seat it.
        if (!conn)
            continue;
        c->mCharacterVehicle.mVRC = conn;
        c->mCharacterVehicle.mIVehicle = vehicle;
        CBasicCharacterAnimEntity *driver = conn->GetAnimatedDriver();
        // The first argument is the driver's slot, the second the passenger's. A character that
        // finds someone else driving goes to the second slot even if it is not marked as a
        // passenger; calling this again for the seated driver keeps it driving.
        if (driver && driver != c)
            conn->SetAnimatedDriver(driver, c);
        else if (c->mIsPassenger)
            conn->SetAnimatedDriver(nullptr, c);
        else
            conn->SetAnimatedDriver(c, nullptr);
        if (c->mWorldModel)
            c->mWorldModel->SetEnabledFlag(false);
    }
}

// Returns -1 when there is no controller manager to ask.
float CBasicCharacterAnimEntity::HandleSceneSkipped() {
    return mAnimCtrls ? mAnimCtrls->HandleSceneSkipped() : -1.0f;
}

void CBasicCharacterAnimEntity::SetLoop(int clip) {
    if (mAnimCtrls)
        mAnimCtrls->SetLoop(clip);
}

void CBasicCharacterAnimEntity::BreakLoop(int clip) {
    if (mAnimCtrls)
        mAnimCtrls->BreakLoop(clip);
}

bool CBasicCharacterAnimEntity::IsFinishedClips() const {
    return mAnimCtrls && mAnimCtrls->IsFinishedClips();
}

void CBasicCharacterAnimEntity::SetRandomTime() {
    if (mAnimCtrls)
        mAnimCtrls->SetRandomTime();
}

void CBasicCharacterAnimEntity::Purge() {
    // The connection holds a pointer to this character, so it is unseated before anything is
    // destroyed. A leaving driver empties both slots; a leaving passenger keeps the driver in
    // place.
    if (VehicleRenderConn *conn = mCharacterVehicle.mVRC) {
        if (conn->GetAnimatedDriver() == this)
            conn->SetAnimatedDriver(nullptr, nullptr);
        else
            conn->SetAnimatedDriver(conn->GetAnimatedDriver(), nullptr);
    }
    mCharacterVehicle.mVRC = nullptr;
    mCharacterVehicle.mIVehicle = nullptr;
    if (mAnimCtrls) {
        mAnimCtrls->Purge();
        delete mAnimCtrls;
        mAnimCtrls = nullptr;
    }
    if (mOwnsModel)
        delete mWorldModel;
    // A caller's model is forgotten only if a node had been made; without one the pointer
    // survives, so a character built around an outside model keeps it through Init's first Purge.
    if (mOwnsModel || mSpaceNode)
        mWorldModel = nullptr;
    mOwnsModel = false;
    if (mSpaceNode) {
        mSpaceNode->BlendingMatrices = nullptr;
        DeleteSpaceNode(mSpaceNode);
    }
    mSpaceNode = nullptr;
    // The car's node is the parent of the character's, so it goes after its child.
    if (mCharacterVehicle.mCarSpaceNode)
        DeleteSpaceNode(mCharacterVehicle.mCarSpaceNode);
    mCharacterVehicle.mCarSpaceNode = nullptr;
}

void CBasicCharacterAnimEntity::StartLightTree() {
    EProcessAreaStimulus::Create(EventSys::Hash32("StartLight"), EventSys::Hash32("StartBoth"),
                                 EventSys::Hash32("QUEUE_ALLOW"), 10000.0f, UMath::Vector4(0, 0, 0, 0));
}

// The vehicle is handed back even when its render connection is not loaded yet, so a null result
// does not imply a null vehicle.
VehicleRenderConn *CBC_GetVehicleRenderConn(int car, IVehicle **vehicle) {
    if (vehicle)
        *vehicle = nullptr;
    if (!INIS::mInstance)
        return nullptr;
    // Sixteen bytes hold "car", the longest 32-bit number with its sign, and the terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "car%d", car);
    ISimable *simable = INIS::mInstance->GetCar(UCrc32(stringhash32(name)));
    IVehicle *v = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    if (!v)
        return nullptr;
    if (vehicle)
        *vehicle = v;
    VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID());
    return conn && conn->GetState() >= VehicleRenderConn::S_Loaded ? conn : nullptr;
}

void InitCharacterEffects() {
    // Until this has run, RenderEffects draws no shadows.
    gCharacterShadowTexture = GetTextureInfo(bStringHash("CHARACTERSHADOW"), 0, 0);
}

void CloseCharacterEffects() {
    // Only the pointer is dropped here; the texture itself is not released.
    gCharacterShadowTexture = nullptr;
}
