/*
 * Finds where a time falls in a take's channels, sizes stored takes and manages the takes of a
 * group. Interval boundaries are 16-bit fractions with the ends 0 and 65535 implied, so just the
 * interior ones are stored. SetParameter remembers the interval it finds in nCurrentInterval, and
 * the other queries take an interval index. Groups link take records in place without copying
 * them.
 */
#include "ICE/runtime/common/ICEData.hpp"

#include "ICE/runtime/common/ICEElements.hpp"
#include "ICE/runtime/common/ICEMath.hpp"
#include "Nokra/FastMem.hpp"

// Filled by position, so indexing by channel ID needs the table rows in ID order from 0.
const char *const ICEChannelNames[eICE_NUM_CHANNELS] = {
#define ICE_CHANNEL(id, name, text) text,
#include "ICE/runtime/common/ICEChannelTable.inc"
#undef ICE_CHANNEL
};

uint32_t ICETakeDataSize(const ICETakeData *take) {
    uint64_t size = kICETakeHeaderSize;
    // A channel with n intervals stores n - 2 key indices and n - 1 boundaries, two bytes each.
    // Four intervals need 4 + 6 = 10 bytes, so with the header 102, padded to 104 before the
    // element data. The guards keep small counts from wrapping.
    for (const ICEElementCount &c : take->ElementCounts)
        size += 2u * (c.nIntervals > 2 ? c.nIntervals - 2u : 0u) +
                2u * (c.nIntervals > 1 ? c.nIntervals - 1u : 0u);
    size = (size + 3) & ~uint64_t{3};
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
        if (!d)
            continue;
        const ICEElementCount &c = take->ElementCounts[d->nChannelNumber];
        if (c.nIntervals == 0)
            continue;
        size += d->GetDataSize(d->nElementType == eICE_KEY ? c.nKeys : c.nIntervals);
    }
    // The 64-bit sum cannot wrap before this test; 0 reports a take that is too large.
    return size > 0x7FFFFFFFu ? 0u : static_cast<uint32_t>(size);
}

// Clamping first keeps the cast in range: 0.25 becomes 16384, and anything above 1 becomes 65535.
uint16_t ICEParameter::Pack(float v) {
    return static_cast<uint16_t>(ICE::RoundHalfUp(ICE::Clamp(v, 0.0f, 1.0f) * 65535.0f));
}

void ICEChannel::Init() {
    nKeys = 0;
    nIntervals = 0;
    nCurrentInterval = kNone;
    pKeyIndices = nullptr;
    pParameters = nullptr;
}

// Gives the first key of an interval, which runs from that key to the next. The first and last
// intervals are implied: with 5 keys the last one starts at key 3. Only those between are read
// from pKeyIndices.
int ICEChannel::GetKeyIndex(int i) const {
    if (i <= 0)
        return 0;
    if (i >= nIntervals - 1)
        return nKeys - 2;
    return pKeyIndices[i - 1];
}

uint16_t ICEChannel::GetPackedParameter(int i) const {
    if (i <= 0)
        return 0;
    if (i >= nIntervals)
        return 65535;
    return pParameters[i - 1].Value;
}

float ICEChannel::GetIntervalParameter(int i) const {
    return static_cast<float>(GetPackedParameter(i)) / 65535.0f;
}

float ICEChannel::GetIntervalSize(int i) const {
    if (i == kNone)
        return 1.0f;
    return GetIntervalParameter(i + 1) - GetIntervalParameter(i);
}

void ICEChannel::GetIntervalBracket(int i, float *start, float *end) const {
    if (i == kNone) {
        *start = 0.0f;
        *end = 1.0f;
        return;
    }
    *start = GetIntervalParameter(i);
    *end = GetIntervalParameter(i + 1);
}

// Neighbouring intervals are continuous when they share a key. With two intervals and 3 keys they
// start at keys 0 and 1 and share key 1, so there is no cut; with 4 keys the second starts at 2,
// which is a cut. The outer ends of the channel count as cuts.
bool ICEChannel::IsHardCut(int i, int dir) const {
    if (i == kNone || i >= nIntervals)
        return true;
    const int j = dir ? i + 1 : i - 1;
    if (j < 0 || j >= nIntervals)
        return true;
    return dir ? GetKeyIndex(j) != GetKeyIndex(i) + 1 : GetKeyIndex(j) + 1 != GetKeyIndex(i);
}

bool ICEChannel::SetParameter(float t, float *start, float *end) {
    const uint16_t old = nCurrentInterval;
    if (nIntervals == 0) {
        nCurrentInterval = kNone;
        *start = 0.0f;
        *end = 1.0f;
        return old != kNone;
    }
    const uint16_t packed = ICEParameter::Pack(t);
    const int i = nCurrentInterval;
    // Tries the remembered interval first, as time usually moves little between calls. The range
    // check rejects an index left from a channel with more intervals.
    if (i != kNone && i < nIntervals) {
        const uint16_t lo = GetPackedParameter(i), hi = GetPackedParameter(i + 1);
        // Intervals exclude their end, except the last, which must include 65535 so that t = 1
        // still lands in one.
        const bool last = i == nIntervals - 1;
        if (lo <= packed && (packed < hi || (last && packed <= hi))) {
            *start = static_cast<float>(lo) / 65535.0f;
            *end = static_cast<float>(hi) / 65535.0f;
            return false;
        }
    }
    int lo = 0, hi = nIntervals - 1;
    uint16_t s = GetPackedParameter(0), e = GetPackedParameter(nIntervals);
    // Binary search on interval starts, with s and e following the bounds. For boundaries 16384,
    // 32768 and 49152, a packed 40000 passes 32768, stays below 49152 and ends in interval 2. A
    // value equal to a boundary goes to the later interval.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint16_t m = GetPackedParameter(mid + 1);
        if (packed >= m) {
            s = m;
            lo = mid + 1;
        } else {
            e = m;
            hi = mid;
        }
    }
    nCurrentInterval = static_cast<uint16_t>(lo);
    *start = static_cast<float>(s) / 65535.0f;
    *end = static_cast<float>(e) / 65535.0f;
    return old != nCurrentInterval;
}

ICEGroup::~ICEGroup() {
    FlushTakes();
    FlushAssemblyTakes();
}

// Null for a negative index or one past the end.
ICETakeData *ICEGroup::GetTake(int i) const {
    if (i < 0)
        return nullptr;
    ICETakeData *t = TakeList.GetHead();
    for (; t && i > 0; --i)
        t = t->GetNext();
    return t;
}

ICETakeData *ICEGroup::GetAssembly(int i) const {
    if (i < 0)
        return nullptr;
    ICETakeData *t = AssemblyList.GetHead();
    for (; t && i > 0; --i)
        t = t->GetNext();
    return t;
}

// Compares addresses and searches plain takes only, so an assembly gives -1.
int ICEGroup::GetTakeNumber(const ICETakeData *take) const {
    int n = 0;
    for (const ICETakeData *t = TakeList.GetHead(); t; t = t->GetNext(), ++n)
        if (t == take)
            return n;
    return -1;
}

// Links the caller's record itself, so its memory must stay valid until the group is flushed.
void ICEGroup::AddTake(ICETakeData *take) {
    TakeList.AddTail(take);
    take->Group.set(this);
    ++NumTakes;
}

void ICEGroup::AddAssembly(ICETakeData *take) {
    AssemblyList.AddTail(take);
    take->Group.set(this);
    ++NumAssemblyTakes;
}

namespace {
// Writes to each record, so a chunk holding stored takes must still be loaded. Owned buffers are
// freed at the full take size whatever their counts, so they must have been allocated at that
// size.
void Flush(bTList32<ICETakeData> &list) {
    while (ICETakeData *t = list.RemoveHead()) {
        t->Group.set(nullptr);
        // A take buffer the group owns; stored takes stay in their chunk.
        if (t->Allocated)
            gFastMem.Free(t, TheICEElementManager.AddDataSize(kICEFullTakeBase), "ICETakeData");
    }
}
} // namespace

void ICEGroup::FlushTakes() {
    Flush(TakeList);
    NumTakes = 0;
}

void ICEGroup::FlushAssemblyTakes() {
    Flush(AssemblyList);
    NumAssemblyTakes = 0;
}

void *ICEGroup::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ICEGroup");
}
void ICEGroup::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICEGroup");
}
