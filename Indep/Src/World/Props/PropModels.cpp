#include "World/Props/PropModels.hpp"

#include <cmath>

#include "Camera/CameraAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Explosion.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UMath/UMathRotate.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"
#include "World/RenderConn.hpp"
#include "World/SmackableRenderConn.hpp"
#include "World/common/WCollision.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WCollisionMgr.hpp"

namespace Props {

namespace {

constexpr uint16_t kSceneBoxFlags = CollisionGeometry::kBounds_PrimVsObjects | CollisionGeometry::kBounds_Box;

UMath::Vector3 HalfExtents(const CollisionGeometry::Bounds *b) {
    return b ? b->GetHalfDimensions() : UMath::Vector3(0.0f, 0.0f, 0.0f);
}

UMath::Vector3 Row(const UMath::Matrix4 &m, int i) {
    const UMath::Vector4 &r = i == 0 ? m.v0 : i == 1 ? m.v1 : m.v2;
    return UMath::Vector3(r.x, r.y, r.z);
}

} // namespace

// The list is built on the first call, so it exists before any Animation links itself in.
bTList<Animation> &ThePropAnims() {
    static bTList<Animation> list;
    return list;
}

// ---- collision scene ----

void *BaseModel::CollisionScene::operator new(std::size_t size) noexcept {
    // The operator is noexcept, so a null returned here makes the new expression yield null
    // without running the constructor; SetEnvironment tests for that.
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Props::CollisionScene");
}

void BaseModel::CollisionScene::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Props::CollisionScene");
}

BaseModel::CollisionScene::CollisionScene(const UMath::Matrix4 &transform,
                                          const CollisionGeometry::Bounds *bounds)
    : UCOM::Object(1), CollisionGeometry::IBoundable(this), mBounds(bounds), mEnabled(true) {
    // The position and orientation must be set before boxes are added, because
    // AddCollisionPrimitive places each new object from them.
    SetContext(transform);
    if (!bounds)
        return;
    mNodes.reserve(static_cast<std::size_t>(bounds->fNumChildren) + 1);
    const CollisionGeometry::Collection *collection = bounds->fCollection.get();
    if (collection)
        collection->AddTo(this, bounds, SimSurface::kNull, true);
    // When the collection gave no usable box, one box with the root's half dimensions stands for
    // the whole prop, unrotated and centred on its origin. It is passed exactly the flags
    // AddCollisionPrimitive asks for.
    if (mNodes.empty()) {
        const UMath::Vector3 half = bounds->GetHalfDimensions();
        const float radius = std::fmax(half.x, std::fmax(half.y, half.z));
        AddCollisionPrimitive(UCrc32(), half, radius, UMath::Vector3(0.0f, 0.0f, 0.0f), SimSurface::kNull,
                              UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f),
                              static_cast<CollisionGeometry::BoundFlags>(kSceneBoxFlags));
    }
}

// The scene owns the collision objects its nodes point to, so they are destroyed with it.
BaseModel::CollisionScene::~CollisionScene() {
    for (Node &n : mNodes)
        if (n.mObject)
            WCollisionAssets::Get().DestroyObject(n.mObject);
}

void BaseModel::CollisionScene::SetContext(const UMath::Matrix4 &transform) {
    UMath::Matrix4ToQuaternion(transform, mOrientation);
    mPosition = UMath::Vector3(transform.v3.x, transform.v3.y, transform.v3.z);
}

// Combines the prop's orientation with the box's own, turns the box's offset by the prop's
// orientation, then shifts the origin down the box's own up axis by height. With no rotation,
// position y 5, offset y 1 and height 2, the result has y 4. Given the half height, the origin is
// at the centre of the bottom face.
void BaseModel::CollisionScene::Node::Transform(const UMath::Vector4 &orient, const UMath::Vector3 &position,
                                                float height, UMath::Matrix4 &out) const {
    const UMath::Vector4 q = UMath::QuaternionMult(orient, mLocalOrient);
    UMath::QuaternionToMatrix4(q, out);
    UMath::Vector3 offset;
    UMath::Rotate(mLocalOffset, orient, offset);
    out.v3 =
        UMath::Vector4(position.x + offset.x - out.v1.x * height, position.y + offset.y - out.v1.y * height,
                       position.z + offset.z - out.v1.z * height, 1.0f);
}

// Returns the number of boxes added, 0 or 1. One masked compare checks that both scene flags are
// set and the disabled flag is clear.
int BaseModel::CollisionScene::AddCollisionPrimitive(UCrc32, const UMath::Vector3 &half, float,
                                                     const UMath::Vector3 &offset, const SimSurface &surface,
                                                     const UMath::Vector4 &orientation,
                                                     CollisionGeometry::BoundFlags flags) {
    // Only enabled boxes that collide with objects stand for the prop.
    if ((flags & (kSceneBoxFlags | CollisionGeometry::kBounds_Disabled)) != kSceneBoxFlags)
        return 0;
    Node node{orientation, offset, nullptr};
    UMath::Matrix4 m;
    node.Transform(mOrientation, mPosition, half.y, m);
    node.mObject = WCollisionAssets::Get().CreateObject(half, m, true, surface.GetConstCollection());
    if (!node.mObject)
        return 0;
    if (!mNodes.push_back(node)) {
        // An object that didn't get into mNodes would be missed by the destructor, so it is
        // destroyed here.
        WCollisionAssets::Get().DestroyObject(node.mObject);
        return 0;
    }
    return 1;
}

// Rewrites the matrices of the existing objects in place, so their flags, and with them the
// enabled state, survive a move.
void BaseModel::CollisionScene::Move(const UMath::Matrix4 &transform) {
    SetContext(transform);
    for (Node &n : mNodes)
        if (n.mObject)
            n.Transform(mOrientation, mPosition, n.mObject->fDimensions.y, n.mObject->fMat);
}

// Switches the boxes by a flag on each object and keeps them allocated. A new scene counts as
// enabled, so enabling it at once does nothing.
void BaseModel::CollisionScene::Enable(bool on) {
    if (on == mEnabled)
        return;
    for (Node &n : mNodes) {
        if (!n.mObject)
            continue;
        if (on)
            n.mObject->fFlags = static_cast<uint16_t>(n.mObject->fFlags & ~kCollisionObjectFlag_Disabled);
        else
            n.mObject->fFlags = static_cast<uint16_t>(n.mObject->fFlags | kCollisionObjectFlag_Disabled);
    }
    mEnabled = on;
}

void BaseModel::CollisionScene::GetTransform(UMath::Matrix4 &out) const {
    UMath::QuaternionToMatrix4(mOrientation, out);
    out.v3 = UMath::Vector4(mPosition.x, mPosition.y, mPosition.z, 1.0f);
}

FASTMEM_CLASS_OPERATORS(BaseModel::Avoidable)

// ---- base model ----

BaseModel::BaseModel(uint32_t rendermesh, const CollisionGeometry::Bounds *geometry, UCrc32 rendernode,
                     BaseModel *parent, const Attrib::Collection *attribs, const ModelHeirarchy *heirarchy,
                     uint32_t heirarchynode, bool visible, unsigned int extra)
    : Sim::Model(parent ? static_cast<IModel *>(parent) : nullptr, geometry, rendernode, 3 + extra),
      ITriggerableModel(this), AI::IAvoidable(this), Attrib::Gen::smackable(attribs), mBody(this),
      mHeirarchy(heirarchy), mRenderMesh(rendermesh), mTrigger(nullptr), mOffScreenTimer(0.0f),
      mHeirarchyNode(static_cast<uint16_t>(heirarchynode)), mFlags(0), mChildVisibility(0xFFFFFFFFu),
      mAvoidable(nullptr), mCollisionScene(nullptr) {
    // Children from SpawnModel are visible from the start and belong to no scenery instance, hence
    // the -1 pair. Scenery and Placeable pass false and get their connection from
    // OnBeginSimulation.
    if (visible)
        OpenRenderConnection(0, -1, -1);
    if (AI_AVOIDABLE())
        MakeAIAvoidable(true);
    if (CAMERA_AVOIDABLE())
        SetCameraAvoidable(true);
}

BaseModel::~BaseModel() {
    EndSimulation();
    DestroyEnvironment();
    ReleaseChildModels();
    delete mAvoidable;
    mAvoidable = nullptr;
    // The camera code was given a pointer to mBody, a member of this object, so it must be
    // withdrawn before the object goes.
    SetCameraAvoidable(false);
}

void BaseModel::OpenRenderConnection(uint32_t excludeFlags, int16_t section, int16_t instance) {
    RenderConn::Pkt_Smackable_Open open;
    open.mModelHash = mRenderMesh;
    open.mObjectWUID = GetWorldID();
    open.mCollisionNode = GetCollisionGeometry();
    open.mHeirarchy = mHeirarchy;
    open.mRenderNode = mHeirarchyNode;
    open.mExcludeFlags = excludeFlags;
    open.mScenerySection = section;
    open.mSceneryInstance = instance;
    BeginDraw(UCrc32(RenderConn::kRenderServer), &open);
}

void BaseModel::DestroyEnvironment() {
    delete mTrigger;
    mTrigger = nullptr;
    delete mCollisionScene;
    mCollisionScene = nullptr;
}

void BaseModel::GetDimension(UMath::Vector3 &dimension) const {
    dimension = HalfExtents(GetCollisionGeometry());
}

void BaseModel::SetEnvironment(eEnvironmentMode mode, bool enabled, const UMath::Matrix4 &transform) {
    switch (mode) {
    case ENV_NONE:
        DestroyEnvironment();
        break;
    case ENV_TRIGGER: {
        delete mCollisionScene;
        mCollisionScene = nullptr;
        UMath::Vector3 half;
        GetDimension(half);
        if (!mTrigger)
            mTrigger = new SmackableTrigger(GetInstanceHandle(), transform, half, 0);
        else
            mTrigger->Move(transform, half);
        if (mTrigger) {
            if (enabled)
                mTrigger->Enable();
            else
                mTrigger->Disable();
        }
        break;
    }
    case ENV_COLLISION:
        delete mTrigger;
        mTrigger = nullptr;
        if (!mCollisionScene)
            mCollisionScene = new CollisionScene(transform, GetCollisionGeometry());
        else
            mCollisionScene->Move(transform);
        if (mCollisionScene)
            mCollisionScene->Enable(enabled);
        break;
    }
}

void BaseModel::UpdateEnvironment() {
    if (!mTrigger && !mCollisionScene)
        return;
    UMath::Matrix4 m;
    static_cast<const IModel *>(this)->GetTransform(m);
    if (mTrigger) {
        UMath::Vector3 half;
        GetDimension(half);
        mTrigger->Move(m, half);
    }
    if (mCollisionScene)
        mCollisionScene->Move(m);
}

// Has an effect with a trigger only; a collision scene has nothing to fire.
void BaseModel::SpawnEnvironment() {
    if (mTrigger)
        mTrigger->Fire();
}

void BaseModel::DisableEnvironment() {
    if (mTrigger)
        mTrigger->Disable();
    if (mCollisionScene)
        mCollisionScene->Enable(false);
}

void BaseModel::PlaceTrigger(const UMath::Matrix4 &transform, bool enable) {
    SetEnvironment(ENV_TRIGGER, enable, transform);
}

void BaseModel::SetCameraAvoidable(bool on) {
    // The flag records whether mBody is registered with the camera, so repeated calls can't add or
    // remove it twice. Adding also needs the prop's attribute; removing doesn't.
    if (on == ((mFlags & F_CAMERA_AVOIDABLE) != 0))
        return;
    if (on) {
        if (!CAMERA_AVOIDABLE())
            return;
        CameraAI::AddAvoidable(&mBody);
        mFlags = static_cast<uint16_t>(mFlags | F_CAMERA_AVOIDABLE);
    } else {
        CameraAI::RemoveAvoidable(&mBody);
        mFlags = static_cast<uint16_t>(mFlags & ~F_CAMERA_AVOIDABLE);
    }
}

void BaseModel::MakeAIAvoidable(bool on) {
    if (on && !mAvoidable) {
        mAvoidable = new Avoidable(this, static_cast<IModel *>(this));
        // The avoidable stands for the simulated body if there is one, otherwise for mBody.
        // OnBeginSimulation and OnEndSimulation switch it between the two.
        if (mAvoidable)
            mAvoidable->SetAvoidableObject(GetSimable() ? static_cast<UCOM::IUnknown *>(GetSimable())
                                                        : &mBody);
    } else if (!on) {
        delete mAvoidable;
        mAvoidable = nullptr;
    }
}

bool BaseModel::IsAIAvoidable() const {
    return mAvoidable && !IsHidden();
}

bool BaseModel::OnUpdateAvoidable(UMath::Vector3 &position, float &sweep) {
    if (!IsAIAvoidable())
        return false;
    UMath::Vector3 h;
    GetDimension(h);
    UMath::Matrix4 m;
    static_cast<const IModel *>(this)->GetTransform(m);
    position = UMath::Vector3(m.v3.x, m.v3.y, m.v3.z);
    // The sweep is the horizontal length of the half dimensions turned by the prop's axes. An
    // unrotated prop with half dimensions 3, 1, 4 gives x 3 and z 4, so a sweep of 5; the height
    // matters only once the prop is tilted.
    const float x = h.x * m.v0.x + h.y * m.v1.x + h.z * m.v2.x;
    const float z = h.x * m.v0.z + h.y * m.v1.z + h.z * m.v2.z;
    sweep = std::sqrt(x * x + z * z);
    return true;
}

void BaseModel::GetTransform(UMath::Matrix4 &out) const {
    if (ISimable *simable = GetSimable()) {
        simable->GetTransform(out);
    } else if (mTrigger) {
        mTrigger->GetObjectMatrix(out);
    } else if (mCollisionScene) {
        mCollisionScene->GetTransform(out);
    } else {
        out = UMath::Matrix4::kIdentity;
    }
}

void BaseModel::OnBeginSimulation() {
    DisableEnvironment();
    if (mAvoidable)
        mAvoidable->SetAvoidableObject(GetSimable());
    OpenRenderConnection(GetExcludeFlags(), GetScenerySection(), GetSceneryInstance());
}

void BaseModel::OnEndSimulation() {
    if (mAvoidable)
        mAvoidable->SetAvoidableObject(&mBody);
}

void BaseModel::OnBeginDraw() {
    StartSequencer(UCrc32(EventSequencer().GetHash32()));
    mOffScreenTimer = KILL_OFF_SCREEN();
    // A KILL_OFF_SCREEN of zero or less means the prop is not removed for being out of view.
    mOffScreenCounting = mOffScreenTimer > 0.0f;
}

// The packet works both ways: the part mask goes out to the renderer, and visibility and distance
// come back for InView and the off-screen timer. Another packet type is refused with false.
bool BaseModel::OnDraw(Sim::Packet *packet) {
    auto *service = dynamic_cast<RenderConn::Pkt_Smackable_Service *>(packet);
    if (!service)
        return false;
    service->mChildVisibility = mChildVisibility;
    SetViewState(service->mVisible, service->mDistanceToView);
    return true;
}

void BaseModel::OnEndDraw() {
    DisableEnvironment();
    mOffScreenTimer = 0.0f;
    mOffScreenCounting = false;
    // Ending the drawing also drops camera avoidance, so a caller that wants it kept, like
    // Scenery::InitScene, must turn it on again afterwards.
    if (mFlags & F_CAMERA_AVOIDABLE) {
        CameraAI::RemoveAvoidable(&mBody);
        mFlags = static_cast<uint16_t>(mFlags & ~F_CAMERA_AVOIDABLE);
    }
}

bool BaseModel::OnRemoveOffScreen(float dT) {
    // Counting goes on through 0: with frames of dT, a prop is released on
    // the frame after the one where its time ran out.
    if (!mOffScreenCounting)
        return false;
    // Being seen restores the full time, so one unbroken stretch out of view is needed for
    // removal.
    if (InView()) {
        mOffScreenTimer = KILL_OFF_SCREEN();
        return false;
    }
    mOffScreenTimer -= dT;
    // With a time of 1.0 and frames of 0.5 the timer runs 0.5, 0.0, -0.5, and the third frame
    // returns true. Counting is then switched off, so the release is asked for once.
    if (mOffScreenTimer < 0.0f) {
        mOffScreenTimer = 0.0f;
        mOffScreenCounting = false;
        return true;
    }
    return false;
}

void BaseModel::OnProcessFrame(float dT) {
    if (OnRemoveOffScreen(dT))
        ReleaseModel();
}

// Searches the direct children of this prop's own node, which lie side by side in the node array:
// a mChildIndex of 5 with three children checks 5, 6 and 7. The result is an index into the whole
// array, or -1, and the visibility mask uses that same index.
int BaseModel::FindHeirarchyChild(const UCrc32 &name) const {
    if (!mHeirarchy || mHeirarchyNode >= mHeirarchy->mNumNodes)
        return -1;
    const ModelHeirarchy::Node *nodes = mHeirarchy->GetNodes();
    const ModelHeirarchy::Node &node = nodes[mHeirarchyNode];
    for (int i = 0; i < node.mNumChildren; ++i) {
        const int index = node.mChildIndex + i;
        if (index >= mHeirarchy->mNumNodes)
            break;
        if (nodes[index].mNodeName == name)
            return index;
    }
    return -1;
}

// The mask has one bit per node of the first 32: later nodes are never hidden.
void BaseModel::HidePart(const UCrc32 &name) {
    const int index = FindHeirarchyChild(name);
    // Hiding node 3 clears bit 3, turning a full mask into 0xFFFFFFF7. An unknown name changes
    // nothing.
    if (index >= 0 && index < 32)
        mChildVisibility &= ~(1u << index);
}

void BaseModel::ShowPart(const UCrc32 &name) {
    const int index = FindHeirarchyChild(name);
    if (index >= 0 && index < 32)
        mChildVisibility |= 1u << index;
}

bool BaseModel::IsPartVisible(const UCrc32 &name) const {
    const int index = FindHeirarchyChild(name);
    if (index < 0)
        return false;
    return index >= 32 || (mChildVisibility >> index) & 1u;
}

// Makes a child model from a part of this one. It needs a matching child node with a mesh, a
// matching child of the collision bounds and attributes; if one is lacking, or the model limit is
// reached, the result is null and nothing has been created.
IModel *BaseModel::SpawnModel(UCrc32 rendernode, UCrc32 collisionnode, UCrc32 attributes) {
    if (!mHeirarchy || IsDirty())
        return nullptr;
    if (IModel::InstanceCount() >= Sim::Model::kMaxModels)
        return nullptr;
    const int index = FindHeirarchyChild(rendernode);
    if (index < 0)
        return nullptr;
    const CollisionGeometry::Bounds *geometry = GetCollisionGeometry();
    const CollisionGeometry::Collection *collection = geometry ? geometry->fCollection.get() : nullptr;
    const CollisionGeometry::Bounds *bounds =
        collection ? collection->GetChild(geometry, collisionnode) : nullptr;
    if (!bounds)
        return nullptr;
    // With no attributes named by the caller, the name stored in the collision bounds is used.
    if (attributes == UCrc32::kNull)
        attributes = UCrc32(bounds->fAttributeName);
    const Attrib::Collection *attribs = FindAttributes(attributes);
    if (!attribs)
        return nullptr;
    const uint32_t mesh = mHeirarchy->GetNodes()[index].mModelHash;
    if (!mesh)
        return nullptr;
    // The child shares this prop's hierarchy but starts at its own node, so its parts are looked
    // up below that node.
    BaseModel *child = new BaseModel(mesh, bounds, rendernode, this, attribs, mHeirarchy,
                                     static_cast<uint32_t>(index), true);
    return child ? static_cast<IModel *>(child) : nullptr;
}

// ---- scenery ----

Scenery *Scenery::CreateInstance(Spawner *spawner, const Attrib::Collection *attributes) {
    if (!spawner || UTL::Countable<Scenery>::Count() >= kMaxScenery)
        return nullptr;
    const CollisionGeometry::Collection *collection =
        CollisionGeometry::Lookup(UCrc32(spawner->mCollisionName));
    const CollisionGeometry::Bounds *root = collection ? collection->GetRoot() : nullptr;
    if (!root || !attributes)
        return nullptr;
    const UMath::Vector3 h = root->GetHalfDimensions();
    // Written as a negated test so that a NaN size is refused along with a zero one.
    if (!(h.x * h.x + h.y * h.y + h.z * h.z > 0.0f))
        return nullptr;
    if (spawner->GetAnimHandle())
        return new Animation(spawner, root, attributes);
    return new Scenery(spawner, root, attributes);
}

void Scenery::DestroyInstance(Scenery *model) {
    delete model;
}

Scenery::Scenery(Spawner *spawner, const CollisionGeometry::Bounds *geometry,
                 const Attrib::Collection *attributes)
    : BaseModel(spawner->GetRenderMesh(), geometry, UCrc32(kRootNode), nullptr, attributes,
                spawner->GetRenderHeirarchy(), 0, false, 1),
      ISceneryModel(this), mSpawner(spawner), mWakeCount(0) {
    // Runs during construction, so virtual calls made from it reach Scenery's versions even when
    // an Animation is being built.
    InitScene();
}

Scenery::~Scenery() {
    if (mSpawner) {
        // The spawner's link is cleared only if it still names this model, so a newer model's link
        // is left alone. The scenery instance is then shown again in its place.
        if (mSpawner->GetModel() == this)
            mSpawner->mSimModel.set(nullptr);
        ShowInstance(true);
    }
}

void Scenery::InitScene() {
    ReleaseChildModels();
    StopEffects();
    EndDraw();
    EndSimulation();
    ReleaseSequencer();
    ShowInstance(true);
    SetCausality(HCAUSE{}, 0.0f);
    mWakeCount = 0;
    eEnvironmentMode mode = ENV_TRIGGER;
    bool sequence = start_sequencer();
    // A prop without a trigger can't be started by a touch, so its sequencer starts at once.
    if (no_trigger()) {
        mode = ENV_NONE;
        sequence = true;
    }
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    if (!GetSceneryTransform(m))
        mode = ENV_NONE;
    SetEnvironment(mode, true, m);
    if (sequence)
        StartSequencer(UCrc32(EventSequencer().GetHash32()));
    SetCameraAvoidable(true);
    MakeAIAvoidable(AI_AVOIDABLE());
}

void Scenery::ShowInstance(bool show) {
    if (!mSpawner)
        return;
    if (show)
        mSpawner->ShowInstance();
    else
        mSpawner->HideInstance();
}

bool Scenery::GetSceneryTransform(UMath::Matrix4 &out) const {
    const CollisionGeometry::Bounds *geometry = GetCollisionGeometry();
    if (!geometry || !mSpawner)
        return false;
    const UMath::Vector4 q(mSpawner->mOrientation[0], mSpawner->mOrientation[1], mSpawner->mOrientation[2],
                           mSpawner->mOrientation[3]);
    UMath::QuaternionToMatrix4(q, out);
    const UMath::Vector3 p = geometry->GetPivot();
    const UMath::Vector3 r0 = Row(out, 0), r1 = Row(out, 1), r2 = Row(out, 2);
    // Turns the pivot by the spawner's orientation and adds the spawner's position: unrotated, a
    // pivot of (0, 2, 0) with the spawner at (10, 0, 5) gives (10, 2, 5).
    out.v3 = UMath::Vector4(p.x * r0.x + p.y * r1.x + p.z * r2.x + mSpawner->mPosition[0],
                            p.x * r0.y + p.y * r1.y + p.z * r2.y + mSpawner->mPosition[1],
                            p.x * r0.z + p.y * r1.z + p.z * r2.z + mSpawner->mPosition[2], 1.0f);
    return true;
}

uint32_t Scenery::GetSpawnerID() const {
    return mSpawner ? mSpawner->mUniqueID : 0xFFFFFFFFu;
}

void Scenery::WakeUp() {
    // Goes on only for a prop at rest: its own model hidden, no simulated body, and the scenery
    // instance still showing.
    if (!Sim::Model::IsHidden() || GetSimable() || IsHidden())
        return;
    UMath::Matrix4 m;
    GetTransform(m);
    // Firing needs a trigger, so one is made here even for a prop that rests without one. It is
    // disabled right after it has fired.
    SetEnvironment(ENV_TRIGGER, true, m);
    SpawnEnvironment();
    DisableEnvironment();
}

bool Scenery::IsHidden() const {
    // The prop counts as hidden when neither the scenery instance nor its own model can be seen.
    return !(mSpawner && mSpawner->IsInstanceVisible()) && Sim::Model::IsHidden();
}

void Scenery::HideModel() {
    Sim::Model::HideModel();
    ShowInstance(false);
    DisableEnvironment();
}

void Scenery::GetTransform(UMath::Matrix4 &out) const {
    if (mSpawner && mSpawner->IsInstanceVisible()) {
        if (!GetSceneryTransform(out))
            out = UMath::Matrix4::kIdentity;
        return;
    }
    BaseModel::GetTransform(out);
}

// Takes the prop out of sight and out of the simulation but doesn't delete it; InitScene can set
// it up again.
void Scenery::ReleaseModel() {
    EndDraw();
    EndSimulation();
    StopEffects();
    DisableEnvironment();
    ShowInstance(false);
}

uint32_t Scenery::GetExcludeFlags() const {
    return mSpawner ? mSpawner->mExcludeFlags : 0;
}

int16_t Scenery::GetScenerySection() const {
    return mSpawner ? mSpawner->mScenerySection : -1;
}

int16_t Scenery::GetSceneryInstance() const {
    return mSpawner ? mSpawner->mSceneryInstance : -1;
}

void Scenery::OnBeginSimulation() {
    BaseModel::OnBeginSimulation();
    // Counts the simulation starts since the last InitScene.
    ++mWakeCount;
}

void Scenery::OnBeginDraw() {
    BaseModel::OnBeginDraw();
    // The model draws itself from here on, so the scenery instance is hidden to keep the prop from
    // being drawn twice.
    ShowInstance(false);
}

// ---- animated props ----

Animation::Animation(Spawner *spawner, const CollisionGeometry::Bounds *geometry,
                     const Attrib::Collection *attributes)
    : Scenery(spawner, geometry, attributes), mAngularVel(0.0f, 0.0f, 0.0f), mLinearVel(0.0f, 0.0f, 0.0f) {
    spawner->Pose(&mLinearVel, &mAngularVel);
    ThePropAnims().AddTail(this);
}

Animation::~Animation() {
    // Unlinks the node so that the list isn't left pointing at a destroyed prop.
    Remove();
}

bool Animation::RestsAsScenery() const {
    // Not hidden as a whole but hidden as a model leaves one case: the spawner's scenery instance
    // is what shows.
    return GetSpawner() && !IsHidden() && Sim::Model::IsHidden();
}

void Animation::Pose() {
    if (RestsAsScenery() && GetSpawner()->Pose(&mLinearVel, &mAngularVel))
        UpdateEnvironment();
}

void Animation::GetLinearVelocity(UMath::Vector3 &v) const {
    // At rest there is no body to ask, so the velocity of the last pose is given.
    if (RestsAsScenery())
        v = mLinearVel;
    else
        Sim::Model::GetLinearVelocity(v);
}

void Animation::GetAngularVelocity(UMath::Vector3 &v) const {
    if (RestsAsScenery())
        v = mAngularVel;
    else
        Sim::Model::GetAngularVelocity(v);
}

void Pose() {
    bTList<Animation> &list = ThePropAnims();
    for (bNode *n = list.HeadNode.Next; n != &list.HeadNode;) {
        // The next node is read before the call, so the walk can go on even if the current one is
        // unlinked.
        bNode *next = n->Next;
        static_cast<Animation *>(n)->Pose();
        n = next;
    }
}

// ---- placeable props ----

Placeable::Placeable(uint32_t rendermesh, const CollisionGeometry::Bounds *geometry,
                     const Attrib::Collection *attributes, const ModelHeirarchy *heirarchy)
    : BaseModel(rendermesh, geometry, UCrc32(kRootNode), nullptr, attributes, heirarchy, 0, false, 1),
      IPlaceableScenery(this) {}

// Ends all activity but keeps a disabled trigger, so GetTransform still gives the last place.
void Placeable::PickUp() {
    ReleaseChildModels();
    StopEffects();
    EndDraw();
    EndSimulation();
    ReleaseSequencer();
    DisableEnvironment();
}

bool Placeable::Place(const UMath::Matrix4 &transform, bool snap_to_ground) {
    // Picking up comes first, so a failed placement leaves the prop picked up, not standing at its
    // old place.
    PickUp();
    UMath::Matrix4 m = transform;
    if (snap_to_ground) {
        WCollisionMgr mgr(0);
        float height = 0.0f;
        if (!mgr.GetWorldHeightAtPointRigorous(UMath::Vector3(m.v3.x, m.v3.y, m.v3.z), height, nullptr))
            return false;
        UMath::Vector3 half;
        GetDimension(half);
        // The transform marks the box's centre, so it is raised by the half height: ground at 12
        // and a half height of 0.5 give 12.5.
        m.v3.y = height + half.y;
    }
    // The trigger is placed disabled: it holds the transform for GetTransform while the simulated
    // body does the colliding.
    PlaceTrigger(m, false);
    SmackableParams params(m, true, static_cast<IModel *>(this), false, false);
    ISimable *live = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
        UCrc32(stringhash32("Smackable")), params);
    if (live)
        return true;
    // Without a body the prop is put back into its picked-up state before false is returned.
    PickUp();
    return false;
}

void Placeable::Destroy() {
    // The qualified name calls the base class's release directly, past any override.
    Sim::Model::ReleaseModel();
}

} // namespace Props
