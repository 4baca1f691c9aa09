/*
 * Turns the tag references inside a loaded group tree's data into arena offsets.
 * ResolveTagReferences registers the built-in resolver and walks the tree; for each group,
 * CarpResolver hands the data records to ResolveData, which picks a resolver by record type from a
 * table sorted on demand. That resolver calls TagReference::Resolve on its fields. Resolve takes
 * the delta from gDeltaAddress, so the walk sets this global before resolvers run: with 0
 * references are tags to look up, otherwise offsets to shift.
 */
#include "Support/CARP.hpp"

#include <algorithm>
#include <cstring>

#include "Nokra/bPrintf.hpp"

namespace CARP {

DiagnosticFunc gDiagnosticFunc = nullptr;
bool gResolving = false;
// Keeps its last value after a walk, so a direct call of ResolveData works with the delta of the
// walk before it.
uint32_t gDeltaAddress = 0;
int gResolveWarnings = 0;

namespace {

constexpr int kMaxResolvers = 16;
TagResolverNode gDataResolverMap[kMaxResolvers];
int gNumResolvers = 0;
bool gHaveInitialized = false;
bool gResolversSorted = false;

void SortResolvers() {
    std::sort(gDataResolverMap, gDataResolverMap + gNumResolvers,
              [](const TagResolverNode &a, const TagResolverNode &b) { return a.fTag < b.fTag; });
    gResolversSorted = true;
}

class CarpResolver : public UGroup::Processor {
public:
    uint32_t fDeltaAddress = 0;
    bool StartGroup(UGroup *group) override {
        gDeltaAddress = fDeltaAddress;
        gResolving = true;
        UData *d = group->GetDataArray();
        for (uint32_t i = 0; d && i < group->fDataCount; ++i)
            ResolveData(group, d + i);
        gResolving = false;
        // The loop above has handled the records; without this the walk would offer each one to
        // ProcessData as well.
        SkipData();
        return true;
    }
};

// Text of a record for diagnostics: its tag, or the text an "sr" record holds.
void RecordText(const UData *d, char *text, size_t size) {
    if (d->GetType() == kStringType) {
        const char *s = static_cast<const char *>(d->GetData());
        uint64_t n = d->GetBytes();
        size_t len = s ? static_cast<size_t>(std::min<uint64_t>(n, size - 1)) : 0;
        len = s ? strnlen(s, len) : 0;
        std::memcpy(text, s, len);
        text[len] = 0;
        return;
    }
    UDataGroupEncodeTag(d->fTag, d->IsIndexed(), text);
}

} // namespace

void AddUDataTagResolver(uint32_t type, ResolverFunc func) {
    if (gNumResolvers >= kMaxResolvers) {
        bReleasePrintf("CARP: no room for the resolver of type %08x\n", type);
        return;
    }
    // Two resolvers for one type can both be stored, but ResolveData runs one of them, and
    // std::sort does not settle which.
    gDataResolverMap[gNumResolvers++] = TagResolverNode{type, func};
    gResolversSorted = false;
}

void InitResolvers() {
    if (gHaveInitialized)
        return;
    // Without this flag each ResolveTagReferences call would use up another of the 16 slots.
    gHaveInitialized = true;
    AddUDataTagResolver(kCollisionInstanceType, CollisionInstanceResolver);
    SortResolvers();
}

void ResolveData(const UGroup *group, const UData *data) {
    if (!gResolversSorted)
        SortResolvers();
    uint32_t type = data->GetType();
    const TagResolverNode *end = gDataResolverMap + gNumResolvers;
    const TagResolverNode *n =
        std::lower_bound(static_cast<const TagResolverNode *>(gDataResolverMap), end, type,
                         [](const TagResolverNode &a, uint32_t t) { return a.fTag < t; });
    if (n != end && n->fTag == type)
        n->fFunc(data, group);
}

void TagReference::Resolve(const UGroup *group) {
    // References are tags only while the delta is 0, so only then can they be looked up for a
    // report. The callback returns true to leave the reference untouched.
    if (gDiagnosticFunc && gDeltaAddress == 0) {
        bool leave;
        if (fData == 0) {
            leave = gDiagnosticFunc("Null Reference", false);
        } else if (fData == 0xFFFFFFFFu) {
            leave = gDiagnosticFunc("Container Reference", true);
        } else {
            UData *d = group->DataLocateTag(fData);
            if (!d || d == group->DataEnd()) {
                leave = gDiagnosticFunc("Invalid TagReference", true);
            } else {
                char text[64];
                RecordText(d, text, sizeof(text));
                leave = gDiagnosticFunc(text, false);
            }
        }
        if (leave)
            return;
    }
    if (fData == 0)
        return;
    if (gDeltaAddress != 0) {
        // Already an offset from an earlier run. The sum wraps at 32 bits, so a move down works
        // too.
        fData += gDeltaAddress;
        return;
    }
    if (fData == 0xFFFFFFFFu) {
        fData = bArenaOffset(group);
        return;
    }
    UData *d = group->DataLocateTag(fData);
    // Not repeatable: fData now holds an offset, which a second run with delta 0 would take for a
    // tag. A tag the group lacks becomes 0.
    fData = d && d != group->DataEnd() ? bArenaOffset(d->GetData()) : 0;
}

void CollisionInstanceResolver(const UData *data, const UGroup *group) {
    // Each element must hold a whole instance.
    if (data->GetSize() != sizeof(CollisionInstance)) {
        ++gResolveWarnings;
        bReleasePrintf("CARP: collision instances of %u bytes instead of %u left unresolved\n",
                       data->GetSize(), static_cast<unsigned>(sizeof(CollisionInstance)));
        return;
    }
    uint8_t *p = static_cast<uint8_t *>(data->GetData());
    // The records hold 16-byte vectors: data off that boundary is refused,
    // as the world's loader refuses it.
    if (p && data->fCount && reinterpret_cast<uintptr_t>(p) % alignof(CollisionInstance) != 0) {
        ++gResolveWarnings;
        bReleasePrintf("CARP: collision instances not on a %u-byte boundary left unresolved\n",
                       static_cast<unsigned>(alignof(CollisionInstance)));
        return;
    }
    for (uint32_t i = 0; p && i < data->fCount; ++i) {
        CollisionInstance *ci =
            reinterpret_cast<CollisionInstance *>(p + size_t(i) * sizeof(CollisionInstance));
        // fCollisionArticle lies 28 bytes into each 64-byte instance, so three instances have the
        // words at 28, 92 and 156 resolved. Tags are looked up in the group that holds this
        // record.
        ci->fCollisionArticle.Resolve(group);
    }
}

uint32_t ResolveTagReferences(UGroup *root, uint32_t delta) {
    if (!root)
        return 0;
    InitResolvers();
    CarpResolver r;
    r.fDeltaAddress = delta;
    root->ProcessBreadthFirst(&r);
    UData *sect = root->DataLocateTag(kSectTag);
    if (!sect || sect == root->DataEnd())
        return 0;
    const uint8_t *p = static_cast<const uint8_t *>(sect->GetData());
    if (!p || sect->GetBytes() < 128) {
        bReleasePrintf("CARP: \"Sect\" data of %llu bytes has no word at byte 124\n",
                       static_cast<unsigned long long>(sect->GetBytes()));
        return 0;
    }
    uint32_t v;
    std::memcpy(&v, p + 124, 4);
    return v;
}

} // namespace CARP
