#pragma once
// The CARP resolver: walks a loaded tagged group tree, runs the resolver
// registered for each data record's type and turns tag references inside
// the data into pointers (arena offsets) to the referenced data.

#include <cstdint>

#include "Support/UGroup.hpp"
#include "UMath/UMath.hpp"

namespace CARP {

using ResolverFunc = void (*)(const UData *data, const UGroup *group);
using DiagnosticFunc = bool (*)(const char *text, bool isError);

struct TagResolverNode {
    uint32_t fTag;
    ResolverFunc fFunc;
};

// A tag of a data record of the enclosing group (0 none, 0xFFFFFFFF the
// group itself); once resolved, the arena offset of what it names.
struct TagReference {
    uint32_t fData;

    void Resolve(const UGroup *group);
    void *Get() const { return bPtr32<void>{fData}.get(); }
};
static_assert(sizeof(TagReference) == 4);

struct CollisionInstance {
    UMath::Vector4 fInvMatRow0Width;
    uint16_t fIterStamp;
    uint16_t fFlags;
    float fHeight;
    uint16_t fGroupNumber;
    uint16_t fRenderInstanceInd;
    TagReference fCollisionArticle;
    UMath::Vector4 fInvMatRow2Length;
    UMath::Vector4 fInvPosRadius;
};
static_assert(sizeof(CollisionInstance) == 64);

// The records of a collision pack as they lie on disc; the world's own
// records derive from them without adding fields.
struct CollisionObject {
    UMath::Vector4 fPosRadius;
    UMath::Vector4 fDimensions;
    uint8_t fType;
    uint8_t fShape;
    uint16_t fFlags;
    uint16_t fRenderInstanceInd;
    uint16_t fPAD;
    uint32_t fGridElem;
    uint32_t fSurface; // surface key on disc; the surface collection's arena offset once resolved
    UMath::Matrix4 fMat;
};
static_assert(sizeof(CollisionObject) == 112);

struct CollisionSurface {
    uint8_t fSurface; // index into the article's surface table
    uint8_t fFlags;
};
static_assert(sizeof(CollisionSurface) == 2);

// A world trigger as it lies in track data: rows 0 and 2 of its transform,
// its own fields in place of row 1, and its centre.
struct Trigger {
    UMath::Vector4 fMatRow0Width;
    uint32_t fType : 4;
    uint32_t fShape : 4;
    uint32_t fFlags : 24;
    float fHeight;
    uint32_t fEvent;
    uint16_t fIterStamp;
    uint16_t fFingerprint;
    UMath::Vector4 fMatRow2Length;
    UMath::Vector4 fPosRadius;
};
static_assert(sizeof(Trigger) == 64);

constexpr uint32_t kCollisionInstanceType = 0x63692020; // "ci  "
constexpr uint32_t kStringType = 0x73722020;            // "sr  "
constexpr uint32_t kSectTag = 0x53656374;               // "Sect"

extern DiagnosticFunc gDiagnosticFunc;
extern bool gResolving;
extern uint32_t gDeltaAddress;
extern int gResolveWarnings;

void AddUDataTagResolver(uint32_t type, ResolverFunc func);
void InitResolvers();
void ResolveData(const UGroup *group, const UData *data);
void CollisionInstanceResolver(const UData *data, const UGroup *group);
// Resolves the tree and returns the word at byte 124 of the root's "Sect"
// data, or 0 when there is none or it is too short to hold it.
uint32_t ResolveTagReferences(UGroup *root, uint32_t delta);

} // namespace CARP
