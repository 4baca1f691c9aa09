#pragma once
// The behaviour of a spike strip lying in the world. The strip is simulated
// only while something touches it: each tick it punctures the tyres of the
// cars on its body whose boxes meet its own, and the first tick without a
// touch puts its trigger back and ends its simulated object.

#include "Physics/Behavior.hpp"

class IRigidBody;
class ISimpleBody;
namespace Dynamics::Collision {
class Geometry;
}

class SpikeStrip : public Behavior {
public:
    // Flags of the light body: no light-body collisions, none of its own
    // motion, full bodies found by geometry into the collision map.
    static constexpr unsigned int kClearFlags = 0x20B;
    static constexpr unsigned int kSetFlags = 0x8001;

    explicit SpikeStrip(const BehaviorParams &bp);
    static Behavior *Construct(const BehaviorParams &bp) { return new SpikeStrip(bp); }

    void Reset() override {}
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    void SetupBody();
    // Tests the tyres of one touching body.
    void OnCollide(const Dynamics::Collision::Geometry &strip, IRigidBody *body, float dT);

private:
    ISimpleBody *mBody;
};
