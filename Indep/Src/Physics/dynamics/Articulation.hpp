#pragma once
// Articulation: joints that hold two bodies together at a pivot on each
// (a female and a male side), with angle limits between the two sides.
// Every joint is in one global list; a body has at most one joint.

#include <cstddef>
#include <cstdint>

#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Nokra/bList.hpp"
#include "UMath/UMath.hpp"

namespace Dynamics {
namespace Articulation {

// A joint's handle: a sequence number from 1, never null for a joint.
enum class HJOINT : uint32_t {};

enum eJointFlags : unsigned int {
    JF_NONE = 0,
    JF_IMMOBILE_MALE = 1,
    JF_IMMOBILE_FEMALE = 2,
};

enum eConstraint {
    PRISMATIC = 0,
    HYPERBOLIC = 1,
    CONICAL = 2,
};

// One side of a joint: a body and its pivot in the body frame.
struct Lever {
    Lever(IEntity *entity, const UMath::Vector3 &arm, bool immobile)
        : mArm(arm), mEntity(entity), mImmoblie(immobile) {}
    IEntity *GetEntity() const { return mEntity; }
    bool IsImmobile() const { return mImmoblie; }
    const UMath::Vector3 &GetArm() const { return mArm; }
    // Turns the body so that its arm points at f (when rotate), then moves
    // it so that its pivot lies on f.
    void SetFulcrum(const UMath::Vector3 &f, bool rotate) const;

    UMath::Vector3 mArm;
    IEntity *mEntity;
    bool mImmoblie;
};

// An angle limit between the sides of a joint, in the frame of the side it
// was given for (its female lever).
struct Constraint : public bTNode<Constraint> {
    Constraint(const UMath::Matrix4 &orient, float minTheta, float maxTheta, const Lever *female,
               const Lever *male, const UMath::Vector3 &post, eConstraint type);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Keeps the male post's swing about the frame's y axis within the limits.
    void Resolve(const UMath::Vector3 &fulcrum);

    UMath::Vector4 mOrientation; // quaternion, relative to the female side
    UMath::Vector3 mInnerN;      // limit planes in the constraint frame
    UMath::Vector3 mInnerR;
    UMath::Vector3 mOuterN;
    UMath::Vector3 mOuterR;
    const Lever *mFemale;
    const Lever *mMale;
    UMath::Vector3 mPost;
    float mInnerA; // turns
    float mOuterA; // turns
    bool mEnabled;
    eConstraint mType;

private:
    void React(const UMath::Vector3 &N, const UMath::Vector3 &Rp, const UMath::Vector3 &f, float delta,
               const UMath::Vector4 &J, const UMath::Vector4 &Jinv);
    static void Rotate(const Lever &lever, const UMath::Vector4 &J, const UMath::Vector4 &Jinv,
                       const UMath::Vector3 &f, float delta);
};

class Joint : public bTNode<Joint> {
public:
    Joint(IEntity *female, const UMath::Vector3 &femaleArm, IEntity *male, const UMath::Vector3 &maleArm,
          eJointFlags flags);
    ~Joint();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void AddConstraint(IEntity *female, const UMath::Matrix4 &orient, float minTheta, float maxTheta,
                       const UMath::Vector3 &post, eConstraint type);
    HJOINT GetHandle() const { return mHandle; }
    // Brings the pivots together, reacts the bodies there, then the limits.
    void Resolve();
    bool Owns(const IEntity *entity) const {
        return entity && (mFemale.GetEntity() == entity || mMale.GetEntity() == entity);
    }

    Lever mFemale;
    Lever mMale;
    HJOINT mHandle;
    bTList<Constraint> mConstraints;

    static uint32_t mNextHandle;
};

extern bTList<Joint> Joints;

// Releases any joint either body has, then joins them; the new joint's handle.
HJOINT Create(IEntity *female, const UMath::Vector3 &femaleArm, IEntity *male, const UMath::Vector3 &maleArm,
              eJointFlags flags);
// Adds an angle limit (degrees) to the joint of that handle; nothing for an unknown handle.
void Constrain(HJOINT joint, IEntity *female, const UMath::Matrix4 &orient, float minTheta, float maxTheta,
               const UMath::Vector3 &post, eConstraint type);
// Removes and destroys every joint that holds the body.
void Release(IEntity *entity);
// Every joint, in list order; the last step of the rigid-body pass.
void Resolve();
bool IsJoined(const IEntity *entity);
bool IsJoined(const IEntity *a, const IEntity *b);
// The joint of that handle, or null.
Joint *Find(HJOINT joint);

} // namespace Articulation
} // namespace Dynamics
