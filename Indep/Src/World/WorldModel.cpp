/*
 * Keeps drawable models in a fixed pool and one global list, and draws that list for one view at a
 * time. The constructors gather art or a hierarchy node, then share one last step that locks the
 * space node, measures a radius and joins the list; the destructor undoes this. Drawing drops
 * models by group, enabled state and camera position, then lets each one test its flags, pick a
 * detail level and cull itself. Matrices and light contexts passed to the view come from frame
 * memory, so nothing may hold them past the frame.
 */
#include "World/WorldModel.hpp"

#include <cmath>
#include <cstring>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"
#include "Render/View.hpp"
#include "World/Scenery.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldRender.hpp"

extern int eFrameCounter;

namespace {

SlotPool *WorldModelSlotPool = nullptr;
bTList<WorldModel> WorldModelList;

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// Missing art leaves the slot empty.
eModel *MakeModel(unsigned int hash) {
    if (hash == 0)
        return nullptr;
    eModel *m = new eModel;
    m->Init(hash);
    // Init alone does not prove that the art exists; a solid does. A failed model is uninitialised
    // and deleted here, so callers get either a drawable model they own or null.
    if (!m->GetSolid()) {
        m->UnInit();
        delete m;
        return nullptr;
    }
    return m;
}

bool IsPlayerOrMirror(int id) {
    return id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 || id == EVIEW_PLAYER1_RVM;
}

} // namespace

void InitWorldModels() {
    if (!WorldModelSlotPool)
        WorldModelSlotPool = bNewSlotPool(static_cast<int>(sizeof(WorldModel)), WorldModel::kMaxWorldModels,
                                          "WorldModelSlotPool", 0);
}

// Because this is noexcept, a null result makes the new expression skip the constructor and yield
// null. Code that creates a world model must check for that.
void *WorldModel::operator new(std::size_t) noexcept {
    InitWorldModels();
    void *slot = WorldModelSlotPool ? bMalloc(WorldModelSlotPool) : nullptr;
    if (!slot)
        bPrintf("WorldModel: refused: the pool holds %d world models\n", kMaxWorldModels);
    return slot;
}

void WorldModel::operator delete(void *p, std::size_t) {
    if (p && WorldModelSlotPool)
        bFree(WorldModelSlotPool, p);
}

WorldModel::WorldModel() : mMatrix(kIdentity) {
    Construct(nullptr, nullptr, nullptr, 0, false, false);
}

// A null m leaves the identity matrix and the model enabled, because Construct calls SetMatrix
// only for a matrix that is there.
WorldModel::WorldModel(unsigned int nameHash, bMatrix4 *m, bool addLighting, bool isCar)
    : mMatrix(kIdentity) {
    m_pModel[0] = MakeModel(nameHash);
    if (m_pModel[0]) {
        mDefaultLod = 0;
        mNumLods = 1;
    }
    Construct(nullptr, m, nullptr, 0, addLighting, isCar);
}

WorldModel::WorldModel(SpaceNode *node, unsigned int *hashes, bool addLighting, bool isCar)
    : mMatrix(kIdentity) {
    for (int i = 0; i < 4; ++i) {
        // Slots keep their index and are not packed: hashes {0, A, 0, B} with both found give
        // mNumLods 2 and mDefaultLod 1.
        m_pModel[i] = hashes ? MakeModel(hashes[i]) : nullptr;
        if (m_pModel[i]) {
            ++mNumLods;
            if (mDefaultLod < 0 && m_pModel[i]->GetSolid())
                mDefaultLod = i;
        }
    }
    Construct(node, nullptr, nullptr, 0, addLighting, isCar);
}

WorldModel::WorldModel(const ModelHeirarchy *h, unsigned int index, bool addLighting, bool isCar)
    : mMatrix(kIdentity) {
    Construct(nullptr, nullptr, h, index, addLighting, isCar);
}

void WorldModel::Construct(SpaceNode *node, const bMatrix4 *m, const ModelHeirarchy *h, unsigned int index,
                           bool addLighting, bool isCar) {
    // A node linked to itself counts as unlisted; the destructor tests for this before it calls
    // Remove.
    Next = Prev = this;
    // An index past the end leaves mHeirarchy null. The mask below shows the first 24 children of
    // the starting node.
    if (h && index < h->mNumNodes) {
        mHeirarchy = h;
        mHeirarchyIndex = index;
        mChildVisibility = 0xFFFFFFu;
    }
    // The destructor's Unlock pairs with this Lock. pSpaceNode must be set before SetMatrix, which
    // writes to the node when there is one.
    pSpaceNode = node;
    if (pSpaceNode)
        pSpaceNode->Lock();
    if (m)
        SetMatrix(m);
    mIsCar = isCar ? 1 : 0;
    // The radius of the measured model's box under the transform's rotation.
    const bMatrix4 *t = pSpaceNode ? &pSpaceNode->GetWorldMatrix() : GetMatrix();
    eModel *model = mDefaultLod >= 0 ? m_pModel[mDefaultLod] : HeirarchyModel();
    bVector3 lo, hi;
    if (model && t && model->GetSolid() && model->GetBoundingBox(&lo, &hi)) {
        // Half the length of the rotated box diagonal: a 2 by 3 by 6 box under identity has
        // diagonal 7 and radius 3.5. It is measured once, so later matrix changes do not alter it,
        // and it stays 0.001 when no box can be read.
        const bVector3 d(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
        bVector3 r;
        bRotateVector(&r, t, &d);
        mRadius = 0.5f * std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    }
    WorldModelList.AddTail(this);
    mAddLighting = addLighting ? 1 : 0;
}

WorldModel::~WorldModel() {
    for (eModel *&m : m_pModel) {
        if (m) {
            m->UnInit();
            delete m;
        }
        m = nullptr;
    }
    if (pSpaceNode)
        pSpaceNode->Unlock();
    pSpaceNode = nullptr;
    if (Next != this)
        Remove();
    Next = Prev = this;
}

eModel *WorldModel::HeirarchyModel() const {
    if (!mHeirarchy || mHeirarchyIndex >= mHeirarchy->mNumNodes)
        return nullptr;
    return mHeirarchy->GetNodes()[mHeirarchyIndex].mModel.get();
}

// With a space node this is its local matrix, while Transform gives the world one. GetPosition
// uses this matrix and drawing uses the other.
const bMatrix4 *WorldModel::GetMatrix() {
    return pSpaceNode ? &pSpaceNode->GetLocalMatrix() : &mMatrix;
}

const bVector4 *WorldModel::GetPosition() {
    return &GetMatrix()->v3;
}

bool WorldModel::IsCharacter() const {
    return pSpaceNode && pSpaceNode->BlendingMatrices;
}

eModel *WorldModel::GetModel() {
    return mNumLods > 0 && mDefaultLod >= 0 ? m_pModel[mDefaultLod] : HeirarchyModel();
}

const char *WorldModel::GetName() {
    eModel *m = GetModel();
    return m ? m->GetName() : nullptr;
}

unsigned int WorldModel::GetNameHash() {
    eModel *m = GetModel();
    return m ? m->GetNameHash() : 0;
}

// Null only clears the enabled flag and keeps the last transform. Any other matrix enables the
// model again, even after SetEnabledFlag(false).
void WorldModel::SetMatrix(const bMatrix4 *m) {
    if (!m) {
        mEnabled = 0;
        return;
    }
    mEnabled = 1;
    if (pSpaceNode)
        pSpaceNode->SetLocalMatrix(*m);
    else
        mMatrix = *m;
}

void WorldModel::GetLocalBoundingBox(bVector3 *min, bVector3 *max) {
    eModel *m = GetModel();
    if (!m || !m->GetSolid() || !m->GetBoundingBox(min, max))
        *min = *max = bVector3(0.0f, 0.0f, 0.0f);
}

void WorldModel::AttachReplacementTextureTable(eReplacementTextures *table) {
    for (eModel *m : m_pModel)
        if (m)
            m->AttachReplacementTextureTable(table);
}

// When section and instance are both set and their lookup fails, the GUID is not tried. Failure
// resets all four indices to -1, which FramePcaBlendData treats as no data. A missing index for
// level 0 borrows that of level 1, so {-1, 7, 2, 3} becomes {7, 7, 2, 3}.
bool WorldModel::RetrieveVertPcaIndicesFromInstance() {
    const SceneryInstance *instance = nullptr;
    if (mScenerySection != -1 && mSceneryInstance != -1)
        instance = FindSceneryInstance(mScenerySection, mSceneryInstance);
    else if (mSceneryGUID != 0)
        instance = FindSceneryInstanceGUID(mSceneryGUID);
    if (!instance) {
        for (int16_t &i : mPcaVertexColourIndex)
            i = -1;
        return false;
    }
    mPcaVertexColourIndex[0] = instance->PcaVertexColourIndexLOD0;
    mPcaVertexColourIndex[1] = instance->PcaVertexColourIndexLOD1;
    mPcaVertexColourIndex[2] = instance->PcaVertexColourIndexLOD2;
    mPcaVertexColourIndex[3] = instance->PcaVertexColourIndexLOD3;
    if (mPcaVertexColourIndex[0] == -1)
        mPcaVertexColourIndex[0] = mPcaVertexColourIndex[1];
    return true;
}

// Mirror, reflection and environment views take slot 2 whatever the distance, and an empty slot 2
// means nothing is drawn. Elsewhere, with far_clip_size_MAIN at 18 and a lower PixelMinSize, 1
// pixel draws nothing, 17 pixels draw slot 2 and 18 pixels draw the default level.
eModel *WorldModel::GetModel(View *view) {
    if (mNumLods == 0)
        return HeirarchyModel();
    if (mNumLods == 1 || IsCharacter())
        return mDefaultLod >= 0 ? m_pModel[mDefaultLod] : nullptr;
    const int id = view ? view->GetID() : EVIEW_NONE;
    if (id == EVIEW_PLAYER1_RVM || id == EVIEW_PLAYER1_REFLECTION || id == EVIEW_PLAYER2_REFLECTION ||
        (id >= EVIEW_ENVMAP0F && id <= EVIEW_ENVMAP0D))
        return m_pModel[2];
    if (!view)
        return nullptr;
    const bVector4 *p = GetPosition();
    const bVector3 at(p->x, p->y, p->z);
    const int pixels = view->GetPixelSize(&at, mRadius + SceneryCullingExtraRadius);
    if (pixels < 2)
        return nullptr;
    if (pixels < view->PixelMinSize || pixels < far_clip_size_MAIN)
        return m_pModel[2];
    return mDefaultLod >= 0 ? m_pModel[mDefaultLod] : nullptr;
}

const bMatrix4 *WorldModel::Transform() {
    return pSpaceNode ? &pSpaceNode->GetWorldMatrix() : GetMatrix();
}

// The exclusion test below builds a mask from the model's flags: bit 3 is dropped and bits 6 and 7
// are inverted. With mExcludeFlags 0 the mask is 0xC0, so a pass carrying 0x40 is refused; setting
// 0x40 makes the mask 0x80 and that bit no longer blocks the draw.
void WorldModel::Render(View *view, unsigned int flags) {
    if (!view)
        return;
    const int id = view->GetID();
    if ((id == EVIEW_SHADOWMAP1 || id == EVIEW_SHADOWMAP2) && !mCastsShadow)
        return;
    // The first call of a frame resets the distance and later calls can only lower it, so it ends
    // at the nearest player or mirror camera. A model culled further down still gets a distance.
    if (mLastRenderFrame != static_cast<uint32_t>(eFrameCounter)) {
        mDistanceToGameView = 1000000.0f;
        mLastRenderFrame = static_cast<uint32_t>(eFrameCounter);
    }
    const CameraMover *mover = view->GetFirstCameraMover();
    if (IsPlayerOrMirror(id) && mover && mover->GetCamera()) {
        const bVector3 &c = mover->GetCamera()->GetCurrentKey().Position;
        const bVector4 *p = GetPosition();
        const float dx = c.x - p->x, dy = c.y - p->y, dz = c.z - p->z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < mDistanceToGameView)
            mDistanceToGameView = d;
    }
    // Bits 6 and 7 of the exclusion flags admit rather than exclude.
    if (flags & ((mExcludeFlags & ~8u) ^ 0xC0u))
        return;
    // The 0x1000 pass reads slot 3 directly, so a model without art there, hierarchy models
    // included, is not drawn in it.
    eModel *model = (flags & 0x1000u) ? m_pModel[3] : GetModel(view);
    if (!model || !model->GetSolid())
        return;
    if ((flags & 0x200000u) && !mCastsShadow)
        return;
    bMatrix4 transform = *Transform();
    if (pSpaceNode && pSpaceNode->BlendingMatrices)
        bMulMatrix(&transform, &pSpaceNode->BlendingMatrices[1], &transform);
    const bVector3 at(transform.v3.x, transform.v3.y, transform.v3.z);
    if (view->GetPixelSize(&at, 35.0f) < view->PixelMinSize)
        return;
    if (view->GetVisibleState(model, &transform) == EVISIBLESTATE_NOT)
        return;
    if (mHeirarchy && mNumLods == 0) {
        uint8_t visited[256] = {};
        RenderNode(mHeirarchy, mHeirarchyIndex, view, flags, &transform, visited);
    } else {
        RenderModel(model, view, flags, pSpaceNode ? pSpaceNode->BlendingMatrices : nullptr, &transform);
    }
    mLastVisibleFrame = static_cast<uint32_t>(eFrameCounter);
}

// Draws a node and then its children depth first, all with the same world matrix. mChildVisibility
// applies only to children of the starting node: with mChildIndex 5, three children and mask
// 0b101, nodes 5 and 7 are considered and 6 is skipped. A child with flag 1 is skipped together
// with the nodes below it.
void WorldModel::RenderNode(const ModelHeirarchy *h, unsigned int index, View *view, unsigned int flags,
                            const bMatrix4 *world, uint8_t *visited) {
    // A damaged hierarchy that leads back to a node drawn already stops there.
    if (index >= h->mNumNodes || visited[index])
        return;
    visited[index] = 1;
    const ModelHeirarchy::Node &node = h->GetNodes()[index];
    if (eModel *m = node.mModel.get())
        if (m->GetSolid())
            RenderModel(m, view, flags, nullptr, world);
    for (unsigned int c = 0; c < node.mNumChildren; ++c) {
        if (index == mHeirarchyIndex && !(mChildVisibility >> c & 1u))
            continue;
        const unsigned int child = node.mChildIndex + c;
        if (child >= h->mNumNodes || (h->GetNodes()[child].mFlags & 1u))
            continue;
        RenderNode(h, child, view, flags, world, visited);
    }
}

void WorldModel::RenderModel(eModel *model, View *view, unsigned int flags, bMatrix4 *blend,
                             const bMatrix4 *world) {
    const unsigned int renderFlags = mRenderFlags | 0x80000u | (blend ? 0u : 0x200u);
    // world points at a local of Render, and the view reads the matrix when the frame is sent, so
    // a copy goes into frame memory. If that memory runs out the model is not drawn.
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    *m = *world;
    if (flags & 0x1000u)
        m->v2.z = -m->v2.z;
    eLightContext *context = nullptr;
    if (mAddLighting) {
        auto *ctx = static_cast<eDynamicLightContext *>(FrameMalloc(sizeof(eDynamicLightContext)));
        if (!ctx)
            return;
        const Camera *camera = view->GetCamera();
        const bVector3 eye = camera ? camera->GetCurrentKey().Position : bVector3(0.0f, 0.0f, 0.0f);
        bVector4 at(eye.x, eye.y, eye.z, 1.0f);
        elSetupLightContext(ctx, GetShaperLightsCars(), m,
                            camera ? const_cast<bMatrix4 *>(&camera->GetCurrentKey().Matrix) : nullptr, &at,
                            view, 0);
        context = ctx;
    }
    if (mLightMaterial)
        model->ReplaceLightMaterial(mLightMaterialSkinHash, mLightMaterial);
    ePcaBlendData *pca = mUCapPcaBlendData;
    // Finds the detail slot holding this model to pick its index. Data set in mUCapPcaBlendData
    // wins, and a hierarchy node matches no slot, so it gets none from here.
    for (int level = 0; !pca && level < 4; ++level)
        if (m_pModel[level] == model)
            pca = FramePcaBlendData(model, mPcaVertexColourIndex[level]);
    view->Render(model, m, context, renderFlags, blend, pca, nullptr);
}

bool DoesArtExist(unsigned int nameHash) {
    eModel m;
    m.Init(nameHash);
    const bool exists = m.GetSolid() != nullptr;
    m.UnInit();
    return exists;
}

WorldModel *FindWorldModel(unsigned int guid) {
    for (WorldModel *w : WorldModelList)
        if (w->mSceneryGUID == guid)
            return w;
    return nullptr;
}

// The loop ends because each destructor unlinks its model from the list.
void VerifyWorldModels() {
    while (!WorldModelList.IsEmpty())
        delete WorldModelList.GetHead();
}

int CountWorldModels() {
    return WorldModelList.CountElements();
}

void DrawWorldModels(View *view, int flags, bool cars, bool others) {
    if (!view)
        return;
    const bool split = ViewMode::GetCurrent() == EVIEWMODE_TWOH;
    const Camera *camera = view->GetCamera();
    // The list's head is no model: walk its nodes and cast only the models.
    for (bNode *n = WorldModelList.HeadNode.Next, *next; n != WorldModelList.EndOfList(); n = next) {
        next = n->Next;
        WorldModel *w = static_cast<WorldModel *>(n);
        const bool take = (cars && w->IsCar()) || (others && !w->IsCar());
        if (!take || !w->IsEnabled() || (split && !w->CanRenderInSplitScreen())) {
            continue;
        }
        // Moves the camera into the model's space and skips the model when the camera lies in the
        // local box, edges included. For an unrotated model at x 10 with a box from -1 to 1, a
        // camera at x 10.5 becomes 0.5 and hides it.
        if (w->InvisibleInside() && camera) {
            bMatrix4 local = *w->GetMatrix();
            const bVector4 *p = w->GetPosition();
            local.v3 = bVector4(p->x, p->y, p->z, 1.0f);
            bMatrix4 inverse;
            bInvertMatrix(&inverse, &local);
            bVector3 in;
            bMulMatrix(&in, &inverse, &camera->GetCurrentKey().Position);
            bVector3 lo, hi;
            w->GetLocalBoundingBox(&lo, &hi);
            if (in.x >= lo.x && in.x <= hi.x && in.y >= lo.y && in.y <= hi.y && in.z >= lo.z &&
                in.z <= hi.z) {
                continue;
            }
        }
        w->Render(view, static_cast<unsigned int>(flags));
    }
}
