#pragma once
// Tagged data groups: a tree of 16-byte group and data records written by
// the tools and brought to life in place. Stored links are offsets (an array
// offset in 16-byte units for groups, a byte offset for data); once resolved
// they are 32-bit arena offsets, like every pointer field of loaded data.

#include <cstddef>
#include <cstdint>

#include "Nokra/bPtr32.hpp"

constexpr uint32_t UTag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// The type of an indexed tag: its index replaced by two blanks.
constexpr uint32_t UTagType(uint32_t tag) {
    return (tag & 0xFFFF0000u) | 0x2020u;
}

struct UData {
    uint32_t fTag;
    uint32_t fBits; // fIndexed, fEmbedded, fAllocated, fSection (5), fSize (24)
    uint32_t fCount;
    uint32_t fPointer; // fOffset (bytes from this record) while embedded

    bool IsIndexed() const { return fBits & 1u; }
    bool IsEmbedded() const { return fBits & 2u; }
    bool IsAllocated() const { return fBits & 4u; }
    uint32_t GetSection() const { return (fBits >> 3) & 31u; }
    uint32_t GetSize() const { return fBits >> 8; }
    uint32_t GetType() const { return IsIndexed() ? UTagType(fTag) : fTag; }
    // Payload bytes: fSize times fCount.
    uint64_t GetBytes() const { return uint64_t(GetSize()) * fCount; }

    void *GetData() const;
};
static_assert(sizeof(UData) == 16);

struct UGroupResolverData {
    uint32_t fNumParts;
    const uint32_t *fSizes;
    void *const *fPointers;
    uint32_t fDeltaAddress;
};

struct UGroup {
    uint32_t fTag;
    uint32_t fBits; // fIndexed, fEmbedded, fAllocated, fDataSorted, fGroupSorted, fGroupCount (27)
    uint32_t fDataCount;
    uint32_t fPointer; // fOffset (16-byte units from this group) while embedded

    enum : uint32_t {
        kIndexed = 1u << 0,
        kEmbedded = 1u << 1,
        kAllocated = 1u << 2,
        kDataSorted = 1u << 3,
        kGroupSorted = 1u << 4,
    };
    static constexpr unsigned kGroupCountShift = 5;
    // Deepest nesting a loaded tree may have.
    static constexpr int kMaxDepth = 64;

    class Processor {
    public:
        bool mSkipData = false;
        bool mSkipGroups = false;
        virtual ~Processor() {}
        virtual bool StartGroup(UGroup *group) = 0;
        virtual bool ProcessData(UGroup *, UData *) { return true; }
        virtual void EndGroup(UGroup *) {}
        void SkipData() { mSkipData = true; }
        void SkipGroups() { mSkipGroups = true; }
    };

    bool IsIndexed() const { return fBits & kIndexed; }
    bool IsEmbedded() const { return fBits & kEmbedded; }
    bool IsAllocated() const { return fBits & kAllocated; }
    bool IsDataSorted() const { return fBits & kDataSorted; }
    bool IsGroupSorted() const { return fBits & kGroupSorted; }
    uint32_t GetGroupCount() const { return fBits >> kGroupCountShift; }
    uint32_t GetType() const { return IsIndexed() ? UTagType(fTag) : fTag; }

    UGroup *GetArray() const;
    UGroup *GetGroups() const { return GetArray(); }
    UData *GetDataArray() const;
    UGroup *GroupEnd() const;
    UData *DataEnd() const;

    // Checks the whole tree against the parts before changing anything, then
    // turns every offset into a pointer. Null (with `error` filled) when the
    // tree does not fit its parts. The root lies at pointers[0].
    static UGroup *Deserialize(uint32_t numParts, const uint32_t *sizes, void *const *pointers,
                               uint32_t delta, char *error = nullptr, size_t errorSize = 0);
    // One part of `size` bytes.
    static UGroup *Deserialize(void *image, uint32_t size, uint32_t delta, char *error = nullptr,
                               size_t errorSize = 0);
    // Deserialize of a stored image (delta 0) that also runs `check` on the
    // tree, links still stored, before anything is written; a refusal by
    // either leaves the image unchanged.
    using ContentCheck = bool (*)(const UGroup *root, char *error, size_t errorSize);
    static UGroup *DeserializeChecked(void *image, uint32_t size, ContentCheck check, char *error = nullptr,
                                      size_t errorSize = 0);
    // The checks of Deserialize alone: the image is not changed.
    static bool Check(const void *image, uint32_t size, uint32_t delta, char *error = nullptr,
                      size_t errorSize = 0);
    // Checks an image resolved in place (links are pointers into it).
    static bool CheckResolved(const void *image, uint32_t size, char *error = nullptr, size_t errorSize = 0);

    UGroup *ConstCast() { return IsAllocated() ? this : nullptr; }

    uint32_t GroupCountType(uint32_t type) const;
    uint32_t DataCountType(uint32_t type) const;
    UGroup *GroupLocateTag(uint32_t tag) const;
    UData *DataLocateTag(uint32_t tag) const;
    // As the two above, but null where they answer the end.
    UGroup *GroupFindTag(uint32_t tag) const {
        UGroup *g = GroupLocateTag(tag);
        return g && g != GroupEnd() ? g : nullptr;
    }
    UData *DataFindTag(uint32_t tag) const {
        UData *d = DataLocateTag(tag);
        return d && d != DataEnd() ? d : nullptr;
    }
    // First indexed child group of `type` whose index lies in [low, high];
    // low 0xFFFFFFFF looks for the type itself.
    UGroup *GroupLocateFirst(uint32_t type, uint32_t low, uint32_t high) const;
    UData *DataLocateFirst(uint32_t type, uint32_t low, uint32_t high) const;
    void GroupSort();
    void DataSort();

    void ProcessBreadthFirst(Processor *processor);
};
static_assert(sizeof(UGroup) == 16);

class UGroupRecursiveSort : public UGroup::Processor {
public:
    bool StartGroup(UGroup *group) override;
};

// Binary search over `count` 16-byte records in ascending tag order. `p` ends
// at the first record with `tag`, or at the insertion point; the tag found
// there is returned (0 at the end).
uint32_t SearchTagArray(const void **p, uint32_t count, uint32_t tag);

// "{Sect}", or "{ab001f}" for an indexed tag; `text` takes at least 11 bytes.
void UDataGroupEncodeTag(uint32_t tag, bool indexed, char *text);
