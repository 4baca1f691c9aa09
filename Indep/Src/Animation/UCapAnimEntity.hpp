#pragma once
// A captured-performance record: it never joins the scene (its Init fails).

#include "Animation/AnimEntity.hpp"

class CUCapAnimEntity : public IAnimEntity {
public:
    ~CUCapAnimEntity() override { Purge(); }
    bool Init(const CAnimEntityData *, SpaceNode *) override { return false; }
    // Waits for the frame in flight, which may still draw from it.
    void Purge() override;
    unsigned int GetInstanceNameHash() const override { return 0; }
    SpaceNode *GetSpaceNode() const override { return nullptr; }
    void SetTime(float) override {}
    void UpdateTimeStep(float) override {}

    int mPurges = 0;
};
