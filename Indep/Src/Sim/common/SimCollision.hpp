#pragma once
// Collisions: the record that the rigid-body code fills for each contact,
// the listeners that hear the collisions of an object, and the collision map
// of the bodies an object touched.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

namespace Attrib {
class Collection;
}
namespace UCOM {
class IUnknown;
}
class IRigidBody;

namespace Sim {
namespace Collision {

enum CollisionType {
    NONE = 0,
    OBJECT = 1, // object against object
    WORLD = 2,  // object against world geometry
    GROUND = 3, // object against the ground
};

enum Shape : int32_t {
    SHAPE_UNKNOWN = 0,
    SHAPE_BOX = 1,
    SHAPE_SPHERE = 2,
    SHAPE_MAX = 3,
};

struct Info {
    struct Primitive {
        UMath::Vector3 pos; // centre
        HCOLPRIM handle;
        UMath::Vector4 orient; // quaternion
        UMath::Vector3 dim;
        Shape shape;

        bool IsValid() const { return shape > SHAPE_UNKNOWN && shape < SHAPE_MAX; }
    };

    UMath::Vector3 position;
    const Attrib::Collection *objAsurface;
    UMath::Vector3 normal;
    // Type and flags share one word, from the least significant bit.
    int32_t type : 3; // a CollisionType
    uint32_t objAImmobile : 1;
    uint32_t objADetached : 1;
    uint32_t objBImmobile : 1;
    uint32_t objBDetached : 1;
    uint32_t sliding : 1;
    UMath::Vector3 closingVel;
    float force;
    UMath::Vector3 armA; // contact point relative to A
    HSIMABLE objA;
    UMath::Vector3 armB;
    HSIMABLE objB; // object-to-object collisions only
    UMath::Vector3 objAVel;
    float impulseA;
    UMath::Vector3 objBVel;
    float impulseB;
    UMath::Vector3 slidingVel;
    const Attrib::Collection *objBsurface;
    Primitive primA;
    Primitive primB;

    CollisionType Type() const { return static_cast<CollisionType>(type); }
};

class IListener {
public:
    virtual void OnCollision(const Info &cinfo) = 0;

protected:
    ~IListener() {}
};

// Registration needs a running simulation (the dispatcher). A listener is
// heard once per participant; a null argument matches any.
void AddListener(IListener *listener, HSIMABLE participant, const char *who);
void AddListener(IListener *listener, const UCOM::IUnknown *participant, const char *who);
void RemoveListener(IListener *listener, HSIMABLE participant);
void RemoveListener(IListener *listener, const UCOM::IUnknown *participant);
void RemoveListener(IListener *listener);
void AddParticipant(HSIMABLE participant);
void RemoveParticipant(HSIMABLE participant);
// Calls the listeners of A and, for an object-to-object collision, of B.
void Respond(const Info &cinfo);

// Made and dropped with the simulation.
void CreateDispatcher();
void DestroyDispatcher();

} // namespace Collision
} // namespace Sim

// One bit per ordered body: full rigid bodies 0-63, then simple bodies 0-95.
struct SimCollisionMap {
    static constexpr int kNumRigidBodies = 64;
    static constexpr int kNumSimpleBodies = 96;

    uint64_t fBitMap[3];

    // The body of an index, or null for an empty slot or an index past the pool.
    static IRigidBody *GetRB(int i);
    static IRigidBody *GetSRB(int i);
    static IRigidBody *GetOrderedBody(int i);
};
static_assert(sizeof(SimCollisionMap) == 24);
