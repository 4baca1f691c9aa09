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
