/*
 * Keeps a breakable prop's world model in step with its physics body. The factory prototype leads
 * to Construct, which accepts the matching open packet and makes a connection that joins mList.
 * UpdateAll then walks that list each frame, and Update places the matrix, exchanges a service
 * packet with the prop and creates, refreshes or drops the model according to the answer.
 */
#include "World/SmackableRenderConn.hpp"

#include "Lumivex/eModel.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "World/WorldModel.hpp"

namespace {

Sim::ConnectionFactory::Prototype gSmackableRenderConn(RenderConn::Pkt_Smackable_Open::SConnectionClass(),
                                                       &SmackableRenderConn::Construct);

bTList<SmackableRenderConn> mList;

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

} // namespace

// The type test comes before the static_cast, which checks nothing itself. A missing or foreign
// packet gives nullptr.
Sim::Connection *SmackableRenderConn::Construct(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != RenderConn::Pkt_Smackable_Open::SType())
        return nullptr;
    return new SmackableRenderConn(data, *static_cast<const RenderConn::Pkt_Smackable_Open *>(data.pkt));
}

SmackableRenderConn::SmackableRenderConn(const Sim::ConnectionData &data,
                                         const RenderConn::Pkt_Smackable_Open &open)
    : Sim::Connection(data), mModelHash(open.mModelHash), mHeirarchy(open.mHeirarchy),
      mTarget(open.mObjectWUID), mRenderNode(open.mRenderNode), mExcludeFlags(open.mExcludeFlags),
      mScenerySection(open.mScenerySection), mSceneryInstance(open.mSceneryInstance),
      mRenderMatrix(kIdentity) {
    // A node linked to itself counts as unlisted, which is what the destructor tests before
    // Remove.
    Next = Prev = this;
    mList.AddTail(this);
    // Reorders the pivot's axes, flips two signs and divides by 1000: a pivot of (100, 200, 300)
    // gives an offset of (-0.3, 0.1, -0.2). Without bounds the offset stays zero.
    if (const CollisionGeometry::Bounds *b = open.mCollisionNode)
        mModelOffset =
            bVector4(-b->fPivot[2] / 1000.0f, b->fPivot[0] / 1000.0f, -b->fPivot[1] / 1000.0f, 0.0f);
}

SmackableRenderConn::~SmackableRenderConn() {
    if (Next != this)
        Remove();
    delete mModel;
    mModel = nullptr;
    mTarget.Unlock();
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so Construct returns nullptr.
void *SmackableRenderConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SmackableRenderConn");
}

void SmackableRenderConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "SmackableRenderConn");
}

const bTList<SmackableRenderConn> &SmackableRenderConn::GetList() {
    return mList;
}

void SmackableRenderConn::Update(float) {
    // Without a body matrix nothing is served this frame, and an existing model stays as it was
    // last placed.
    const bMatrix4 *body = mTarget.GetMatrix();
    if (!body)
        return;
    mRenderMatrix = *body;
    bVector3 offset;
    const bVector3 local(mModelOffset.x, mModelOffset.y, mModelOffset.z);
    // The offset is in the body's own axes, so it is turned by the body before being added to its
    // position. For an unrotated body at (10, 0, 5), the offset (-0.3, 0.1, -0.2) gives (9.7, 0.1,
    // 4.8).
    bRotateVector(&offset, body, &local);
    mRenderMatrix.v3 = bVector4(body->v3.x + offset.x, body->v3.y + offset.y, body->v3.z + offset.z, 1.0f);

    RenderConn::Pkt_Smackable_Service packet;
    const bool live = mModel && mModel->IsEnabled();
    // Visible means seen no earlier than the last render: frames 50 and 50 pass, 49 and 50 do not.
    // The zero test keeps a model that was never rendered from passing as 0 >= 0.
    packet.mVisible =
        live && mModel->mLastVisibleFrame >= mModel->mLastRenderFrame && mModel->mLastRenderFrame != 0;
    packet.mDistanceToView = live ? mModel->mDistanceToGameView : 0.0f;
    // Set before Service, so a prop that leaves the mask alone gets the low 24 bits set.
    packet.mChildVisibility = 0x00FFFFFFu;
    if (!Service(&packet)) {
        delete mModel;
        mModel = nullptr;
        return;
    }
    if (!mModel) {
        // The hierarchy is used when both it and a render node are given; otherwise the model hash
        // picks the model.
        mModel = mHeirarchy && mRenderNode ? new WorldModel(mHeirarchy, mRenderNode, true, false)
                                           : new WorldModel(mModelHash, nullptr, true, false);
        if (!mModel)
            return;
        eModel *model = mModel->GetModel();
        mModel->SetAddLighting(model && model->GetSolid() && model->IsLit());
        // Clears bit 3 and keeps the rest, so 0x0C becomes 0x04.
        mModel->SetExcludeFlags(mExcludeFlags & ~8u);
        if (mScenerySection != -1 && mSceneryInstance != -1) {
            mModel->SetScenerySection(mScenerySection);
            mModel->SetSceneryInstance(mSceneryInstance);
            mModel->RetrieveVertPcaIndicesFromInstance();
        }
    }
    mModel->SetChildVisibility(packet.mChildVisibility);
    mModel->SetMatrix(&mRenderMatrix);
}

void SmackableRenderConn::UpdateAll(float dT) {
    // A prop may close its service while it is served: step before updating.
    for (bNode *n = mList.HeadNode.Next, *next; n != mList.EndOfList(); n = next) {
        next = n->Next;
        static_cast<SmackableRenderConn *>(n)->Update(dT);
    }
}

void SmackableRender_Init() {}
void SmackableRender_Shutdown() {}
void SmackableRender_Service(float dT) {
    SmackableRenderConn::UpdateAll(dT);
}
