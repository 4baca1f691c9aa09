/*
 * Builds a rigid prop from a raw scene record. Init copies the record, hangs a space node under
 * the given parent, shifts it to the road's height if asked and then puts a model on it.
 * SetupWorldModel can later swap the model on the same node, and Purge frees both, so Init may be
 * called again on a used entity.
 */
#include "Animation/PropAnimEntity.hpp"

#include "Animation/AnimSceneData.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cstring>

bool CPropAnimEntity::Init(const CAnimEntityData *data, SpaceNode *parent) {
    Purge();
    if (!data || !data->mData || data->mSize < static_cast<int>(sizeof(CPropRecord)))
        return false;
    CPropRecord record;
    // Copied out, so the source bytes need no particular alignment.
    std::memcpy(&record, data->mData, sizeof(record));
    mTypeID = static_cast<int>(record.mType);
    mThisInstanceNameHash = record.mInstanceNameHash;
    mSpaceNode = CreateSpaceNode(parent);
    if (!mSpaceNode)
        return false;
    mSpaceNode->NameHash = mThisInstanceNameHash;
    bMatrix4 local;
    std::memcpy(&local, record.mLocalMatrix, sizeof(local));
    mSpaceNode->SetLocalMatrix(local);
    if (mKeepOnGround) {
        const bMatrix4 &world = mSpaceNode->GetWorldMatrix();
        float height = 0.0f;
        // The road under the prop, from 2 m above it.
        if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(
                UMath::Vector3(-world.v3.y, world.v3.z + 2.0f, world.v3.x), height, nullptr)) {
            // The query takes (-y, z, x), with height in the middle. A prop at world z 10 over
            // road at 9.5 has its local z lowered by 0.5.
            local.v3.z += height - world.v3.z;
            mSpaceNode->SetLocalMatrix(local);
        }
    }
    SetupWorldModel(record.mModelNameHashes, 0, false);
    return true;
}

void CPropAnimEntity::SetupWorldModel(const unsigned int *modelHashes, unsigned int renderFlags, bool flag) {
    // The old model goes first, so a call with null hashes just removes it.
    delete mWorldModel;
    mWorldModel = nullptr;
    if (!modelHashes || !mSpaceNode)
        return;
    unsigned int hashes[4] = {modelHashes[0], flag ? 0u : modelHashes[1], flag ? 0u : modelHashes[2],
                              flag ? 0u : modelHashes[3]};
    mWorldModel = new WorldModel(mSpaceNode, hashes, false, false);
    if (mWorldModel && renderFlags)
        mWorldModel->SetRenderFlags(renderFlags);
}

void CPropAnimEntity::Purge() {
    // The model is built on the space node, so it is deleted before the node.
    delete mWorldModel;
    mWorldModel = nullptr;
    if (mSpaceNode)
        DeleteSpaceNode(mSpaceNode);
    mSpaceNode = nullptr;
}
