#pragma once
// Behaviours: the components of a physics object. Each fills one mechanic
// of its owner (its body, engine, chassis, drawing, sound, driver, ...), is
// made by name through the behaviour factory, and runs every tick in the
// order of the owner's BEHAVIOR_ORDER attribute.

#include <cstddef>

#include "AttribSys/AttribStringKey.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimObject.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"
#include "UTL/UTLVector.hpp"

class IAttachable;
class ISimable;
class IVehicle;
class PhysicsObject;

// The mechanics a behaviour may fill, keyed by the hash of their own names.
extern const Attrib::StringKey BEHAVIOR_MECHANIC_AI;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_RIGIDBODY;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_INPUT;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_SUSPENSION;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_ENGINE;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_DAMAGE;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_DRAW;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_AUDIO;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_EFFECTS;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_RESET;
extern const Attrib::StringKey BEHAVIOR_MECHANIC_DAMAGEPHYSICS;

// What every behaviour constructor receives: the typed block of its class,
// the owner, and the signature and mechanic it is made for.
struct BehaviorParams {
    const Sim::Param &fparams;
    PhysicsObject *fowner;
    const UCrc32 &fSig;
    const UCrc32 &fMechanic;
};

class Behavior : public Sim::Object, public UCOM::Factory<const BehaviorParams &, Behavior, UCrc32> {
public:
    // The key of the owner's attribute that lists the mechanics in run order.
    static constexpr unsigned int kBehaviorOrderKey = 0x104E9D16u; // "BEHAVIOR_ORDER"

    // The behaviours an owner made and has not released, in creation order.
    class Container {
    public:
        static constexpr std::size_t kMaxBehaviors = 16;

        Container() {}
        Container(const Container &) = delete;
        Container &operator=(const Container &) = delete;
        // Deletes what it still holds.
        ~Container();

        bool HasRoom() const { return !mList.full(); }
        bool Add(Behavior *behavior) { return mList.push_back(behavior); }
        void Remove(Behavior *behavior) { mList.erase_value(behavior); }
        std::size_t Count() const { return mList.size(); }

    private:
        UTL::FixedVector<Behavior *, kMaxBehaviors> mList;
    };

    Behavior(const BehaviorParams &params, unsigned int numInterfaces);
    ~Behavior() override;

    // Back to the starting state.
    virtual void Reset() = 0;
    virtual int GetPriority() const { return mPriority; }
    virtual void OnOwnerAttached(IAttachable *) {}
    virtual void OnOwnerDetached(IAttachable *) {}
    virtual void OnTaskSimulate(float) {}
    // A mechanic of the owner was loaded or released.
    virtual void OnBehaviorChange(const UCrc32 &) {}
    virtual void OnPause() {}
    virtual void OnUnPause() {}

    // Only a change of state is passed on.
    void Pause(bool pause);
    bool IsPaused() const { return mPaused; }
    static void Destroy(Behavior *behavior);

    PhysicsObject *GetOwner() const { return mOwner; }
    ISimable *GetIOwner() const { return mIOwner; }
    const UCrc32 &GetMechanic() const { return mMechanic; }
    const UCrc32 &GetSignature() const { return mSignature; }
    HSIMPROFILE GetProfile() const { return mProfile; }

protected:
    bool mPaused;
    PhysicsObject *mOwner;
    ISimable *mIOwner;
    UCrc32 mMechanic;
    UCrc32 mSignature;
    int mPriority;
    HSIMPROFILE mProfile;

private:
    int ComputePriority() const;
};

class VehicleBehavior : public Behavior {
public:
    VehicleBehavior(const BehaviorParams &params, unsigned int numInterfaces);

    // The owner's vehicle interface; null on an owner that is no vehicle.
    IVehicle *GetVehicle() const { return mVehicle; }

protected:
    IVehicle *mVehicle;
};
