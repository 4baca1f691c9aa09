#pragma once
// An animated character: a driver, starter girl, official or crowd member.
// Seated in a car, its world model is left to the car's renderer, which
// hands it the car's matrix each time it draws the driver slot and then
// draws the model itself.

#include "Animation/AnimEntity.hpp"
#include "Nokra/bMatrix.hpp"

class CBasicCharacterAnimEntity : public IAnimEntity {
public:
    explicit CBasicCharacterAnimEntity(WorldModel *model = nullptr, bool passenger = false);
    bool Init(const CAnimEntityData *, SpaceNode *) override { return false; }
    void Purge() override {}
    unsigned int GetInstanceNameHash() const override { return 0; }
    SpaceNode *GetSpaceNode() const override { return nullptr; }
    void SetTime(float) override {}
    void UpdateTimeStep(float) override {}
    WorldModel *GetWorldModel() const override { return mWorldModel; }
    int GetTypeID() const override { return eAnimEntityType_BasicCharacter; }
    // Keeps the car's matrix and places the rider at its local matrix
    // followed by it; the model's enabled flag stays as it is.
    void SetCarMatrix(bMatrix4 *matrix);
    const bMatrix4 &GetDriverMatrix() const { return mDriverMatrix; }
    bool IsPassenger() const { return mIsPassenger; }
    // The rider's place in the car's frame (its record's matrix).
    void SetLocalMatrix(const bMatrix4 &m) { mLocalMatrix = m; }
    // Every "StartLight" object in range gets the stimulus "StartBoth".
    static void StartLightTree();

private:
    WorldModel *mWorldModel;
    bool mIsPassenger;
    bMatrix4 mLocalMatrix;
    bMatrix4 mDriverMatrix;
};
