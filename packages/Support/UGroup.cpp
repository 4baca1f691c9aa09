/*
 * Brings a tree of 16-byte group and data records to life in place, and offers lookup, sorting and
 * traversal over it. Relocator first walks the tree to check the links and collect the byte ranges
 * in use; only if that succeeds and writing is wanted does a second walk replace the links with
 * arena offsets. The Deserialize and Check functions choose the kind of link expected and whether
 * to write. Lookups and traversal read either kind of link through GetArray, while sorting needs
 * resolved ones.
 */
#include "Support/UGroup.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Span {
    const uint8_t *lo, *hi;
};

// Finds where each stored link lands, refusing anything that leaves the
// parts, overlaps another record or payload, or nests too deeply. The same
// walk then writes the pointers, so a refused tree is left as it was.
class Relocator {
public:
    Relocator(uint32_t numParts, const uint32_t *sizes, void *const *pointers, uint32_t delta, char *error,
              size_t errorSize, bool resolved = false)
        : mNumParts(numParts), mSizes(sizes), mPointers(pointers), mDelta(delta), mError(error),
          mErrorSize(errorSize), mMoved(delta != 0 || resolved) {}

    UGroup *Run(bool write = true, UGroup::ContentCheck check = nullptr) {
        if (mNumParts == 0 || !mSizes || !mPointers || !mPointers[0])
            return Fail(nullptr, "no image"), nullptr;
        if (mSizes[0] < sizeof(UGroup))
            return Fail(nullptr, "image of %u bytes is smaller than its root group", mSizes[0]), nullptr;
        UGroup *root = static_cast<UGroup *>(mPointers[0]);
        if (reinterpret_cast<uintptr_t>(root) % 4 != 0)
            return Fail(nullptr, "root group is not aligned"), nullptr;
        mStarts.resize(mNumParts);
        uint64_t start = 0;
        for (uint32_t i = 0; i < mNumParts; ++i) {
            // Parts count as one continuous run of bytes here: sizes 4096 and 1024 give starts 0
            // and 4096, whatever their real addresses.
            mStarts[i] = start;
            start += mSizes[i];
        }
        mImageBytes = start;
        const uint8_t *r = reinterpret_cast<const uint8_t *>(root);
        AddSpan(r, r + sizeof(UGroup));
        if (!Group(root, 0, 0, false))
            return nullptr;
        std::sort(mSpans.begin(), mSpans.end(), [](const Span &a, const Span &b) { return a.lo < b.lo; });
        for (size_t i = 1; i < mSpans.size(); ++i) {
            // After sorting by start, comparing neighbours is enough: no span is empty, and an
            // overlap of any two makes some neighbouring pair overlap. With overlaps let through,
            // the write pass could change a link twice or write over payload bytes.
            if (mSpans[i].lo < mSpans[i - 1].hi)
                return Fail(nullptr, "records or payloads overlap at image byte %lld",
                            static_cast<long long>(mSpans[i].lo - r)),
                       nullptr;
        }
        // The content is checked while the links are still as stored.
        if (check && !check(root, mError, mErrorSize))
            return nullptr;
        // The walk reads each link before replacing it, so this pass finds the same targets as the
        // first and its result needs no test.
        if (write)
            Group(root, 0, 0, true);
        return root;
    }

private:
    uint32_t mNumParts;
    const uint32_t *mSizes;
    void *const *mPointers;
    uint32_t mDelta;
    char *mError;
    size_t mErrorSize;
    // Links are pointers (moved by mDelta), not offsets.
    bool mMoved;
    std::vector<uint64_t> mStarts;
    std::vector<Span> mSpans;
    uint64_t mImageBytes = 0;
    uint64_t mSpanBytes = 0;

    // Spans that do not overlap fit in the image; more bytes than that can
    // only come from links shared between records, which could otherwise
    // make the walk revisit one array exponentially often.
    bool AddSpan(const uint8_t *lo, const uint8_t *hi) {
        mSpanBytes += static_cast<uint64_t>(hi - lo);
        if (mSpanBytes > mImageBytes)
            return Fail(nullptr, "records or payloads overlap: they cover more than the image's %llu bytes",
                        static_cast<unsigned long long>(mImageBytes));
        mSpans.push_back({lo, hi});
        return true;
    }

    bool Fail(const uint32_t *tag, const char *format, ...) {
        if (mError && mErrorSize) {
            char text[160];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof(text), format, args);
            va_end(args);
            if (tag) {
                char name[16];
                UDataGroupEncodeTag(*tag, false, name);
                std::snprintf(mError, mErrorSize, "record %s: %s", name, text);
            } else {
                std::snprintf(mError, mErrorSize, "%s", text);
            }
        }
        return false;
    }

    // Where the link of a record (at virtual position vp) points, for `len`
    // bytes; null for an empty target.
    bool Target(const uint32_t *tag, bool embedded, uint32_t field, uint64_t unit, uint64_t vp, uint64_t len,
                uint8_t **out, uint64_t *outVp) {
        *out = nullptr;
        *outVp = 0;
        if (len == 0)
            return true;
        uint8_t *at = nullptr;
        if (!mMoved) {
            if (!embedded)
                return Fail(tag, "holds a pointer in an image that was never resolved");
            // Example with parts of 4096 and 1024 bytes: a group at position 0 with field 260 and
            // unit 16 gives 4160, which the loop turns into byte 64 of the second part. The target
            // must end in the part it starts in.
            uint64_t pos = vp + uint64_t(field) * unit;
            uint32_t i = 0;
            while (i + 1 < mNumParts && pos >= mSizes[i]) {
                pos -= mSizes[i];
                ++i;
            }
            if (pos > mSizes[i] || len > mSizes[i] - pos)
                return Fail(tag, "offset %u and %llu bytes run past the image", field,
                            static_cast<unsigned long long>(len));
            at = static_cast<uint8_t *>(mPointers[i]) + pos;
            *outVp = mStarts[i] + pos;
        } else {
            if (embedded)
                return Fail(tag, "is still embedded in a moved image");
            if (field == 0)
                return Fail(tag, "has no pointer to its %llu bytes", static_cast<unsigned long long>(len));
            uint8_t *p = bGetArenaBase() + uint32_t(field + mDelta);
            uint32_t i = 0;
            for (; i < mNumParts; ++i) {
                uint8_t *lo = static_cast<uint8_t *>(mPointers[i]);
                // len is at least 1 here, so a pointer just past a part fails the length test and
                // the next part is tried, which matters when parts lie back to back.
                if (p >= lo && p <= lo + mSizes[i] && len <= uint64_t(lo + mSizes[i] - p))
                    break;
            }
            if (i == mNumParts)
                return Fail(tag, "moved pointer lies outside the image");
            at = p;
            *outVp = mStarts[i] + uint64_t(p - static_cast<uint8_t *>(mPointers[i]));
        }
        if (reinterpret_cast<uintptr_t>(at) % 4 != 0)
            return Fail(tag, "target is not aligned");
        // Resolved links are 32-bit arena offsets, so both the first and the last byte must be in
        // the arena.
        if (!bArenaContains(at) || !bArenaContains(at + len - 1))
            return Fail(tag, "target is not in the memory arena");
        *out = at;
        return true;
    }

    // Handles one group, its child groups and its data. vp is the group's position counted through
    // the parts, which stored offsets build on; real addresses would mislead where parts lie
    // apart.
    bool Group(UGroup *g, uint64_t vp, int depth, bool write) {
        if (depth > UGroup::kMaxDepth)
            return Fail(&g->fTag, "groups nest deeper than %d", UGroup::kMaxDepth);
        // Kept in 64 bits: up to 2^27 - 1 groups and 2^32 - 1 data records, times 16, would not
        // fit in 32.
        uint64_t groups = g->GetGroupCount(), n = groups + g->fDataCount;
        uint8_t *array;
        uint64_t arrayVp;
        if (!Target(&g->fTag, g->IsEmbedded(), g->fPointer, 16, vp, n * 16, &array, &arrayVp))
            return false;
        if (!write && array) {
            // A group's array must lie after it, so the walk always ends.
            if (!mMoved && arrayVp <= vp)
                return Fail(&g->fTag, "array does not follow its group");
            if (!AddSpan(array, array + n * 16))
                return false;
        }
        if (write) {
            g->fPointer = bArenaOffset(array);
            g->fBits &= ~UGroup::kEmbedded;
        }
        UGroup *children = reinterpret_cast<UGroup *>(array);
        for (uint64_t k = 0; k < groups; ++k) {
            if (!Group(children + k, arrayVp + k * 16, depth + 1, write))
                return false;
        }
        UData *data = reinterpret_cast<UData *>(array + groups * 16);
        for (uint64_t k = 0; k < g->fDataCount; ++k) {
            UData *d = data + k;
            uint8_t *payload;
            uint64_t payloadVp;
            if (!Target(&d->fTag, d->IsEmbedded(), d->fPointer, 1, arrayVp + (groups + k) * 16, d->GetBytes(),
                        &payload, &payloadVp))
                return false;
            if (write) {
                d->fPointer = bArenaOffset(payload);
                d->fBits &= ~2u;
            } else if (payload && !AddSpan(payload, payload + d->GetBytes())) {
                return false;
            }
        }
        return true;
    }
};

template <class R> R *Search(R *array, uint32_t count, uint32_t tag) {
    const void *p = array;
    SearchTagArray(&p, count, tag);
    return static_cast<R *>(const_cast<void *>(p));
}

// The record with exactly this tag, or the end.
template <class R> R *SearchExact(R *array, uint32_t count, uint32_t tag) {
    R *p = Search(array, count, tag);
    return p != array + count && p->fTag == tag ? p : array + count;
}

// Stable, so records with equal tags keep their order and a lookup by tag finds the same one
// before and after the sort.
template <class R> void SortRecords(R *array, uint32_t count) {
    std::stable_sort(array, array + count, [](const R &a, const R &b) { return a.fTag < b.fTag; });
}

} // namespace

void *UData::GetData() const {
    if (IsEmbedded())
        return const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(this)) + fPointer;
    return bPtr32<void>{fPointer}.get();
}

UGroup *UGroup::GetArray() const {
    if (IsEmbedded())
        return const_cast<UGroup *>(this) + fPointer;
    return bPtr32<UGroup>{fPointer}.get();
}

UData *UGroup::GetDataArray() const {
    UGroup *a = GetArray();
    // Child groups come first in the shared array: with 2 groups and 3 data records, the data
    // start 32 bytes in.
    return a ? reinterpret_cast<UData *>(a + GetGroupCount()) : nullptr;
}

UGroup *UGroup::GroupEnd() const {
    UGroup *a = GetArray();
    return a ? a + GetGroupCount() : nullptr;
}

UData *UGroup::DataEnd() const {
    UData *d = GetDataArray();
    return d ? d + fDataCount : nullptr;
}

UGroup *UGroup::Deserialize(uint32_t numParts, const uint32_t *sizes, void *const *pointers, uint32_t delta,
                            char *error, size_t errorSize) {
    if (error && errorSize)
        error[0] = 0;
    // A non-zero delta means the links are already arena offsets from before a move; with 0 they
    // must be stored offsets.
    Relocator r(numParts, sizes, pointers, delta, error, errorSize);
    return r.Run();
}

UGroup *UGroup::Deserialize(void *image, uint32_t size, uint32_t delta, char *error, size_t errorSize) {
    void *pointers[1] = {image};
    uint32_t sizes[1] = {size};
    return Deserialize(1, sizes, pointers, delta, error, errorSize);
}

UGroup *UGroup::DeserializeChecked(void *image, uint32_t size, ContentCheck check, char *error,
                                   size_t errorSize) {
    if (error && errorSize)
        error[0] = 0;
    void *pointers[1] = {image};
    uint32_t sizes[1] = {size};
    Relocator r(1, sizes, pointers, 0, error, errorSize);
    return r.Run(true, check);
}

bool UGroup::Check(const void *image, uint32_t size, uint32_t delta, char *error, size_t errorSize) {
    if (error && errorSize)
        error[0] = 0;
    // The const_cast only suits Relocator's pointer type; Run(false) writes nothing to the image.
    void *pointers[1] = {const_cast<void *>(image)};
    uint32_t sizes[1] = {size};
    Relocator r(1, sizes, pointers, delta, error, errorSize);
    return r.Run(false) != nullptr;
}

bool UGroup::CheckResolved(const void *image, uint32_t size, char *error, size_t errorSize) {
    if (error && errorSize)
        error[0] = 0;
    void *pointers[1] = {const_cast<void *>(image)};
    uint32_t sizes[1] = {size};
    // With delta 0 it is the last argument that makes the links read as arena offsets; a record
    // still embedded is then refused unless it is empty.
    Relocator r(1, sizes, pointers, 0, error, errorSize, true);
    return r.Run(false) != nullptr;
}

uint32_t UGroup::GroupCountType(uint32_t type) const {
    UGroup *g = GetArray();
    uint32_t n = 0;
    for (uint32_t i = 0; g && i < GetGroupCount(); ++i)
        n += g[i].GetType() == type;
    return n;
}

uint32_t UGroup::DataCountType(uint32_t type) const {
    UData *d = GetDataArray();
    uint32_t n = 0;
    for (uint32_t i = 0; d && i < fDataCount; ++i)
        n += d[i].GetType() == type;
    return n;
}

// Null when there is no array, the end of the groups when the tag is absent. GroupEnd is null
// without an array too, so one comparison with it covers both misses.
UGroup *UGroup::GroupLocateTag(uint32_t tag) const {
    UGroup *g = GetArray();
    if (!g)
        return nullptr;
    uint32_t n = GetGroupCount();
    if (IsGroupSorted())
        return SearchExact(g, n, tag);
    for (uint32_t i = 0; i < n; ++i) {
        if (g[i].fTag == tag)
            return g + i;
    }
    return g + n;
}

UData *UGroup::DataLocateTag(uint32_t tag) const {
    UData *d = GetDataArray();
    if (!d)
        return nullptr;
    if (IsDataSorted())
        return SearchExact(d, fDataCount, tag);
    for (uint32_t i = 0; i < fDataCount; ++i) {
        if (d[i].fTag == tag)
            return d + i;
    }
    return d + fDataCount;
}

namespace {
// Needs the array in ascending tag order and does not test the sorted flags. For type 0x61622020,
// low 3 and high 7 the search starts at tag 0x61620003: an indexed record 0x61620005 found there
// is returned, while 0x61620009 gives the end.
template <class R> R *LocateFirst(R *array, uint32_t count, uint32_t type, uint32_t low, uint32_t high) {
    if (!array)
        return nullptr;
    R *end = array + count;
    if (low == 0xFFFFFFFFu) {
        R *p = Search(array, count, type);
        return p != end && p->fTag == type ? p : end;
    }
    R *p = Search(array, count, (type & 0xFFFF0000u) | (low & 0xFFFFu));
    if (p != end && p->GetType() == type && (p->fTag & 0xFFFFu) <= high)
        return p;
    return end;
}
} // namespace

UGroup *UGroup::GroupLocateFirst(uint32_t type, uint32_t low, uint32_t high) const {
    return LocateFirst(GetArray(), GetGroupCount(), type, low, high);
}

UData *UGroup::DataLocateFirst(uint32_t type, uint32_t low, uint32_t high) const {
    return LocateFirst(GetDataArray(), fDataCount, type, low, high);
}

void UGroup::GroupSort() {
    // Sorting moves records, which only resolved (absolute) links survive.
    if (IsGroupSorted() || IsEmbedded())
        return;
    if (UGroup *g = GetArray())
        SortRecords(g, GetGroupCount());
    fBits |= kGroupSorted;
}

void UGroup::DataSort() {
    if (IsDataSorted() || IsEmbedded())
        return;
    if (UData *d = GetDataArray())
        SortRecords(d, fDataCount);
    fBits |= kDataSorted;
}

// Despite the name, each child's whole subtree is finished before the next child, after the
// group's own data. EndGroup is called even when StartGroup refuses the group. A refusal, or false
// from ProcessData, leaves out the group's children but does not by itself stop its siblings.
void UGroup::ProcessBreadthFirst(Processor *processor) {
    if (!processor->StartGroup(this)) {
        processor->EndGroup(this);
        return;
    }
    UData *d = GetDataArray();
    if (processor->mSkipData) {
        // The flag is cleared as it is used, so the skip covers this group's data and does not
        // carry over to its children.
        processor->mSkipData = false;
    } else {
        for (uint32_t i = 0; d && i < fDataCount; ++i) {
            if (!processor->ProcessData(this, d + i)) {
                processor->EndGroup(this);
                return;
            }
            if (processor->mSkipData) {
                processor->mSkipData = false;
                break;
            }
        }
    }
    UGroup *g = GetArray();
    if (processor->mSkipGroups) {
        processor->mSkipGroups = false;
    } else {
        for (uint32_t i = 0; g && i < GetGroupCount(); ++i) {
            g[i].ProcessBreadthFirst(processor);
            // A request made in the child's EndGroup arrives here and drops the remaining
            // siblings; one made while the child's data were being read applies to the child's own
            // groups.
            if (processor->mSkipGroups) {
                processor->mSkipGroups = false;
                break;
            }
        }
    }
    processor->EndGroup(this);
}

bool UGroupRecursiveSort::StartGroup(UGroup *group) {
    // Groups without the allocated bit keep their order, but returning true still takes the walk
    // to their children. The walk reads the arrays only after this call, so it sees the sorted
    // order.
    if (UGroup *g = group->ConstCast()) {
        g->GroupSort();
        g->DataSort();
    }
    return true;
}

uint32_t SearchTagArray(const void **p, uint32_t count, uint32_t tag) {
    const uint8_t *base = static_cast<const uint8_t *>(*p);
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        // Tags 10, 20, 20, 30 searched for 20: lo and hi go 0-4, 0-2, 0-1, 1-1, so the first of
        // the equal tags is found.
        uint32_t mid = lo + (hi - lo) / 2;
        uint32_t t;
        std::memcpy(&t, base + size_t(mid) * 16, 4);
        if (t < tag)
            lo = mid + 1;
        else
            hi = mid;
    }
    *p = base + size_t(lo) * 16;
    if (lo == count)
        return 0;
    uint32_t t;
    std::memcpy(&t, base + size_t(lo) * 16, 4);
    return t;
}

void UDataGroupEncodeTag(uint32_t tag, bool indexed, char *text) {
    int n = 0;
    text[n++] = '{';
    int chars = indexed ? 2 : 4;
    for (int i = 0; i < chars; ++i)
        text[n++] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    // The limit of 5 is four hex digits and a closing zero, which the brace below then overwrites.
    if (indexed)
        n += std::snprintf(text + n, 5, "%04x", tag & 0xFFFFu);
    text[n++] = '}';
    text[n] = 0;
}
