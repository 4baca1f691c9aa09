#pragma once
// Something that moves the particles passing through it.

#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

class EmitterDataAttribWrapper;
class View;

class IAcidForceField {
public:
    virtual ~IAcidForceField() {}
    virtual bool IsWithInField(const bVector3 *box) const = 0;
    virtual void Apply(const EmitterDataAttribWrapper *data, bVector3 &position, bVector3 &velocity,
                       bVector3 &acceleration, float &life, int16_t &fieldData, float dt) = 0;
    virtual void Render(View *view) = 0;
};

// Catches small particles near a wheel arch, carries them round it and
// flings them off its end. The owner places the points and sets the force
// every frame.
class WheelWellForceField : public IAcidForceField {
public:
    static constexpr int kMaxPoints = 8;

    WheelWellForceField(int numPoints, float range);
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The owner empties the box before placing the points of a frame.
    void ResetBoundingBox();
    void SetPoint(int index, const bVector3 &point);
    void SetForce(float force) { mForce = force; }
    const bVector3 *GetBoundingBox() const { return mBoundingBox; }
    bool IsWithInField(const bVector3 *box) const override;
    void Apply(const EmitterDataAttribWrapper *data, bVector3 &position, bVector3 &velocity,
               bVector3 &acceleration, float &life, int16_t &fieldData, float dt) override;
    void Render(View *view) override;
    static float DistToLineSeg(const bVector3 &point, const bVector3 &a, const bVector3 &b);

    bVector3 mPoint[kMaxPoints]{};
    int mNumPoints;
    float mForce = 0.0f;
    float mRange;
    bVector3 mBoundingBox[2];
};
