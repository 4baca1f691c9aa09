#pragma once
// The body of a truck and the body of the trailer it tows. The tractor makes
// its trailer as a vehicle of its own, joins the two at their "5THWHEEL"
// connectors, hands its brakes on ten times a second and lets go when the
// rig tips, folds or loses its wheels for too long.

#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/behaviors/RBVehicle.hpp"

class IInput;

class RBTractor : public RBVehicle, public IArticulatedVehicle, public IVehicleCache {
public:
    // Null (with a message) as for "RigidBody".
    static Behavior *Construct(const BehaviorParams &bp);
    RBTractor(const BehaviorParams &bp, const RBComplexParams &params);
    ~RBTractor() override;

    // Behavior
    void OnOwnerDetached(IAttachable *attachable) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    bool OnTask(HSIMTASK task, float dT) override;

    // The rigid-body hooks.
    void ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
    using RBVehicle::ModifyCollision;
    bool CanCollideWith(const RigidBody &other) const override;

    // IRigidBody
    void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) override;
    // IRBVehicle
    void SetInvulnerability(eInvulnerablitiy state, float seconds) override;

    // IArticulatedVehicle
    IVehicle *GetTrailer() const override { return mTrailer; }
    void SetHitch(bool hitched) override;
    bool Pose() override;
    bool IsHitched() const override { return mHitched; }

    // IVehicleCache
    const char *GetCacheName() const override { return "RBTractor"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *cache) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override;

    HSIMTASK GetTrailerTask() const { return mTrailerTask; }
    float GetDetachTimer() const { return mDetachTimer; }

private:
    void UpdateTrailer(float dT);

    IVehicle *mTrailer;
    IInput *mIInput;
    HSIMTASK mTrailerTask;
    bool mHitched;
    UMath::Vector3 m5thWheel;
    UMath::Vector3 mTrailer5thWheel;
    float mDetachTimer;
};

class RBTrailer : public RBVehicle {
public:
    static Behavior *Construct(const BehaviorParams &bp);
    using RBVehicle::RBVehicle;

    void ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
    using RBVehicle::ModifyCollision;
};
