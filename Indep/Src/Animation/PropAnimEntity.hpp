/*
 * Lays out the fixed record a prop is read from and the entity that owns the node and model made
 * from it. The time methods are empty, since a prop has no motion of its own.
 */
#pragma once
// A rigid prop of a scene: a model on a space node, standing on the road.

#include <cstdint>

#include "Animation/AnimEntity.hpp"

struct CPropRecord {
    uint32_t mType;
    uint32_t mInstanceNameHash;
    uint32_t mPad[2];
    float mLocalMatrix[4][4];
    uint32_t mModelNameHashes[4];
};
// 4 + 4 + 8 + 64 + 16 bytes. Init copies the record straight over this layout, so a changed field
// would shift those after it.
static_assert(sizeof(CPropRecord) == 96);

class CPropAnimEntity : public IAnimEntity {
public:
    ~CPropAnimEntity() override { Purge(); }
    bool Init(const CAnimEntityData *data, SpaceNode *parent) override;
    void Purge() override;
    unsigned int GetInstanceNameHash() const override { return mThisInstanceNameHash; }
    SpaceNode *GetSpaceNode() const override { return mSpaceNode; }
    void SetTime(float) override {}
    void UpdateTimeStep(float) override {}
    void SetupWorldModel(const unsigned int *modelHashes, unsigned int renderFlags, bool flag) override;
    WorldModel *GetWorldModel() const override { return mWorldModel; }
    int GetTypeID() const override { return mTypeID; }

    int mTypeID = 0;
    unsigned int mThisInstanceNameHash = 0;
    SpaceNode *mSpaceNode = nullptr;
    WorldModel *mWorldModel = nullptr;
    // Read during Init, so a change has to be made before that call.
    bool mKeepOnGround = true;
};
