#pragma once
// Collision bounds of models as they lie in the physics bounds data: a
// collection is a header followed by its bounds; a node's children are a
// range of the collection's bounds.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

namespace CollisionGeometry {

struct Collection;

struct Bounds {
    int16_t fOrientation[4]; // quaternion, each / 32767
    int16_t fPosition[3];    // millimetres, relative to the model
    uint16_t fFlags;
    int16_t fHalfDimensions[3];
    uint8_t fNumChildren;
    int8_t fPCloudIndex;
    int16_t fPivot[3];
    int16_t fChildIndex;
    uint32_t fAttributeName;
    uint32_t fSurface;
    uint32_t fNameHash;
    bPtr32<Collection> fCollection;

    UMath::Vector4 GetOrientation() const;
    // The position in metres.
    UMath::Vector3 GetPosition() const;
};
static_assert(sizeof(Bounds) == 48);

struct Collection {
    uint32_t fNameHash;
    uint16_t fNumBounds;
    uint16_t fPad[5];
    // fNumBounds Bounds follow.

    const Bounds *GetBounds() const { return reinterpret_cast<const Bounds *>(this + 1); }
    // The child of that name in the parent's child range; null when none
    // (or when the range lies outside the collection).
    static const Bounds *GetChild(const Collection *collection, const Bounds *parent, UCrc32 name);
};
static_assert(sizeof(Collection) == 16);

class IBoundable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IBoundable)

    explicit IBoundable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

// A joint between two bound objects at named nodes.
struct Joint : UTL::Listable<Joint, 32> {
    Joint(IBoundable *a, UCrc32 nameA, IBoundable *b, UCrc32 nameB, unsigned int kind)
        : mA(a), mNameA(nameA), mB(b), mNameB(nameB), mKind(kind) {}
    IBoundable *mA;
    UCrc32 mNameA;
    IBoundable *mB;
    UCrc32 mNameB;
    unsigned int mKind;
};

// Joins two bound objects at the named nodes; false when either is missing.
bool CreateJoint(IBoundable *a, UCrc32 nameA, IBoundable *b, UCrc32 nameB, UMath::Vector3 *pointA,
                 UMath::Vector3 *pointB, unsigned int kind);

} // namespace CollisionGeometry
