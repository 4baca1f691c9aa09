// Speech bank headers and the sorted bank table.

#include "spch/source/library/cmn/spchi.hpp"

#include <cstdio>
#include <cstring>

namespace {

// Keeps a table of speech bank headers sorted by type and then subID, and answers questions about
// their samples straight from the header bytes. SPCH_InitBankMem supplies the table, then
// SPCH_AddBank checks each header and inserts it in order, which the two binary searches depend
// on. iSPCH_BankLayout works out where the variable tables behind the fixed header start, and the
// readers and writers of those tables go through it. An index is a position that shifts when a
// bank is inserted before it, while a handle stays with its bank.
inline uint32_t Pad4(uint32_t n) {
    return (n + 3) & ~3u;
}

// Returns null for an index outside the table, which the sample functions turn into a neutral
// answer such as false, 0 or no action.
VOXBANKHDR *Header(int index) {
    if (index < 0 || index >= gSpch.bankCount || !gSpch.banks)
        return nullptr;
    return gSpch.banks[index].header.get();
}

uint8_t *Bytes(VOXBANKHDR *h) {
    return reinterpret_cast<uint8_t *>(h);
}

// Each sample entry is two start bytes, high byte first, followed by one byte per parameter. Bytes
// 0x01 0x2C mean block 300.
uint32_t SampleStart(const VOXBANKHDR *h, int i, int numParms) {
    const uint8_t *e = reinterpret_cast<const uint8_t *>(h) + 16 + static_cast<uint32_t>(i) * (numParms + 2u);
    return static_cast<uint32_t>(e[0]) << 8 | e[1];
}

} // namespace

// The tables follow each other in a fixed order, and absent ones take no room. With 5 samples, 2
// parameters, cycle bits, a repeat ring of 3 and no sub-banks, the masks start at 36, the cycle at
// 44, the ring at 46, and the end is 50.
bool iSPCH_BankLayout(const VOXBANKHDR *h, BankLayout *out) {
    BankLayout l{};
    l.numParms = h->parmFlags & 0x7F;
    l.cycles = (h->parmFlags & 0x80) != 0;
    l.maskOffset = Pad4(16 + h->numSamples * (l.numParms + 2u));
    uint32_t p = l.maskOffset + 4u * l.numParms;
    l.cycleOffset = p;
    if (l.cycles)
        p += 1 + (h->numSamples + 7u) / 8u;
    l.repeatOffset = p;
    if (h->sampleRepeat)
        p += 1u + h->sampleRepeat;
    l.templateOffset = p;
    if (h->numSubBanks != 0xFFFF)
        p += (static_cast<uint32_t>(h->numSubBanks) * h->numSamples + 7u) / 8u;
    l.end = p;
    *out = l;
    return true;
}

int SPCH_CheckBank(const void *header, int size, char *problem, int problemSize) {
    auto fail = [&](const char *what, long a) {
        if (problem && problemSize > 0)
            std::snprintf(problem, static_cast<size_t>(problemSize), what, a);
        return 0;
    };
    if (problem && problemSize > 0)
        problem[0] = 0;
    if (!header || size < 16)
        return fail("the header of %ld bytes is shorter than 16", size);
    if (reinterpret_cast<uintptr_t>(header) & 3)
        return fail("the header is not 4-byte aligned (%ld)", 0);
    const auto *h = static_cast<const VOXBANKHDR *>(header);
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    // The later accessors index these tables without a size, so this is the place where their
    // extent is held against the image.
    if (l.end > static_cast<uint32_t>(size))
        return fail("its tables need %ld bytes, more than the header holds", l.end);
    // Offsets and sizes of requests are signed 32-bit.
    // One sub-bank's data is what a sample without a sub-bank is measured
    // in, so it counts even when the bank names no sub-banks.
    const uint64_t unit = (h->blockSize + 1u) * 256u;
    const uint64_t subBanks = h->numSubBanks != 0xFFFF && h->numSubBanks > 1 ? h->numSubBanks : 1u;
    const uint64_t data = unit * h->bankBlocks * subBanks;
    if (data > 0x7FFFFFFFu)
        return fail("its sample data of %ld bytes is too large", static_cast<long>(data));
    uint32_t prev = 0;
    for (int i = 0; i < h->numSamples; ++i) {
        const uint32_t s = SampleStart(h, i, l.numParms);
        // Starts may be equal but never fall, and none passes bankBlocks. iSPCH_SampleSize
        // subtracts neighbouring starts and would otherwise get a negative length.
        if (s < prev || s > h->bankBlocks)
            return fail("sample %ld starts outside the bank's data or before the one it follows", i);
        prev = s;
    }
    return 1;
}

VOXBANKHDR *iSPCH_BankHeader(int index) {
    return Header(index);
}

int SPCH_GetBankPtrMemSize(int numBanks) {
    return numBanks * static_cast<int>(sizeof(VoxBankInfo));
}

void SPCH_InitBankMem(int numBanks, void *memory) {
    gSpch.banks = static_cast<VoxBankInfo *>(memory);
    gSpch.bankCapacity = numBanks;
    if (memory && numBanks >= 1) {
        // The caller's memory must hold SPCH_GetBankPtrMemSize(numBanks) bytes and outlive the
        // table, which is used in place.
        std::memset(memory, 0, static_cast<size_t>(numBanks) * sizeof(VoxBankInfo));
        // The cleared entries hold no banks any more.
        gSpch.bankCount = 0;
    }
}

int SPCH_AddBank(void *header, int size) {
    char problem[128];
    if (!SPCH_CheckBank(header, size, problem, sizeof(problem))) {
        std::printf("SPCH: speech bank refused: %s\n", problem);
        return -1;
    }
    if (!gSpch.banks || gSpch.bankCount >= gSpch.bankCapacity)
        return -1;
    if (!bArenaContains(header)) {
        std::printf("SPCH: speech bank refused: the header does not lie in the arena\n");
        return -1;
    }
    auto *h = static_cast<VOXBANKHDR *>(header);
    // Stays at the end unless a larger entry turns up. Adding (2,3) to (2,0), (2,5), (4,0) gives
    // position 1; an equal pair is refused.
    int at = gSpch.bankCount;
    for (int i = 0; i < gSpch.bankCount; ++i) {
        const VOXBANKHDR *o = gSpch.banks[i].header.get();
        if (o->type == h->type && o->subID == h->subID)
            return -1;
        if (at == gSpch.bankCount && (o->type > h->type || (o->type == h->type && o->subID > h->subID)))
            at = i;
    }
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    if (l.cycles) {
        uint8_t *cycle = Bytes(h) + l.cycleOffset;
        const uint32_t L = cycle[0];
        if (L != 0) {
            // The samples are split into L nearly equal slices, the first r of them one longer,
            // and the game number picks one. With 10 samples, L = 3 and game 4, k is 1, q is 3 and
            // r is 1, so samples 4 to 6 are switched on. Bits already set stay set.
            const uint32_t n = h->numSamples, k = gSpch.gameNumber % L, q = n / L, r = n % L;
            const uint32_t from = q * k + (k < r ? k : r);
            const uint32_t to = q * (k + 1) + (k + 1 < r ? k + 1 : r);
            for (uint32_t i = from; i < to; ++i)
                cycle[1 + i / 8] = static_cast<uint8_t>(cycle[1 + i / 8] | (1u << (i % 8)));
        }
    }
    // Moving from the end down keeps each entry from being overwritten before it is copied.
    for (int i = gSpch.bankCount; i > at; --i)
        gSpch.banks[i] = gSpch.banks[i - 1];
    gSpch.banks[at].bankHandle = gSpch.nextHandle;
    gSpch.banks[at].header.set(h);
    gSpch.bankCount += 1;
    return gSpch.nextHandle++;
}

// Several banks can share a type, and the result is whichever one a probe meets first, not
// necessarily the lowest subID. With three banks all of the wanted type, that is index 1.
int iSPCH_FindBankByType(uint16_t type, int *handle) {
    if (!gSpch.banks || gSpch.bankCount <= 0)
        return -1;
    int low = 0, high = gSpch.bankCount - 1;
    while (low <= high) {
        const int probe = (low + high) / 2;
        const uint16_t t = gSpch.banks[probe].header.get()->type;
        if (t == type) {
            if (handle)
                *handle = gSpch.banks[probe].bankHandle;
            return probe;
        }
        if (t < type)
            low = probe + 1;
        else
            high = probe - 1;
    }
    return -1;
}

int iSPCH_FindBankByTypeAndSub(uint16_t type, uint32_t subID, int *handle) {
    if (!gSpch.banks || gSpch.bankCount <= 0)
        return -1;
    int low = 0, high = gSpch.bankCount - 1;
    while (low <= high) {
        const int probe = (low + high) / 2;
        const VOXBANKHDR *h = gSpch.banks[probe].header.get();
        if (h->type == type && h->subID == subID) {
            if (handle)
                *handle = gSpch.banks[probe].bankHandle;
            return probe;
        }
        // This must be the same ordering that SPCH_AddBank inserts by, or the search would turn
        // the wrong way.
        if (h->type < type || (h->type == type && h->subID < subID))
            low = probe + 1;
        else
            high = probe - 1;
    }
    return -1;
}

bool iSPCH_SubBankValid(int index, uint32_t subBank) {
    const VOXBANKHDR *h = Header(index);
    return h && h->numSubBanks != 0xFFFF && subBank < h->numSubBanks;
}

// The table is not ordered by handle, so this scans it.
int iSPCH_BankIndexOfHandle(int handle) {
    for (int i = 0; i < gSpch.bankCount && gSpch.banks; ++i)
        if (gSpch.banks[i].bankHandle == handle)
            return i;
    return -1;
}

const uint8_t *iSPCH_SampleParms(int index, int i) {
    VOXBANKHDR *h = Header(index);
    if (!h || i < 0 || i >= h->numSamples)
        return nullptr;
    return Bytes(h) + 16 + static_cast<uint32_t>(i) * ((h->parmFlags & 0x7Fu) + 2u) + 2;
}

// Turns block numbers into bytes. With blockSize 7 a block is 2048 bytes, so a sample from block 3
// to block 5 has offset 6144 and size 4096. Sub-bank 2 of a bank of 10 blocks adds 40960 to the
// offset.
bool iSPCH_SampleSize(int index, int i, uint32_t subBank, int32_t *offset, int32_t *bytes) {
    const VOXBANKHDR *h = Header(index);
    if (!h || i < 0 || i >= h->numSamples)
        return false;
    const int numParms = h->parmFlags & 0x7F;
    const uint32_t unit = (h->blockSize + 1u) * 256u;
    const uint32_t start = SampleStart(h, i, numParms) * unit;
    // The last sample has no following start, so it runs to the end of the bank's data.
    const uint32_t end = (i + 1 < h->numSamples ? SampleStart(h, i + 1, numParms) : h->bankBlocks) * unit;
    // Sub-banks of an array bank lie one after another.
    const uint32_t sub = subBank != 0xFFFFFFFFu ? subBank * h->bankBlocks * unit : 0;
    *offset = static_cast<int32_t>(start + sub);
    *bytes = static_cast<int32_t>(end - start);
    return true;
}

// Tests the bank as a whole before single samples are looked at: for each filter, the event's word
// must share at least one bit with the bank's mask for that parameter.
bool iSPCH_BankHasUsableSamples(const VoxPhrase *phrase, int index, const uint32_t *parms, int numWords) {
    VOXBANKHDR *h = Header(index);
    if (!h)
        return false;
    const int numParms = h->parmFlags & 0x7F;
    if (numParms == 0)
        return true;
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    const auto *filters = reinterpret_cast<const PhraseParmInfo *>(phrase + 1);
    for (int j = 0; j < phrase->numFilters && j < numParms; ++j) {
        const int k = filters[j].eventParmIndex;
        // Indexes outside 1..253 do not name an event word here, so such a filter cannot rule the
        // bank out.
        if (k < 1 || k > 253)
            continue;
        uint32_t mask;
        std::memcpy(&mask, Bytes(h) + l.maskOffset + 4u * j, 4);
        // A parameter index past the block has no value: nothing matches.
        const uint32_t word = k < numWords ? parms[k] : 0;
        if ((mask & word) == 0)
            return false;
    }
    return true;
}

void iSPCH_RepeatAdd(int index, int i) {
    VOXBANKHDR *h = Header(index);
    if (!h || h->sampleRepeat == 0)
        return;
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    uint8_t *q = Bytes(h) + l.repeatOffset;
    // Byte 0 is the slot to write next and the n sample numbers follow it. A position outside the
    // ring stores nothing and restarts at 0.
    const uint32_t n = h->sampleRepeat, p = q[0];
    if (p < n)
        q[1 + p] = static_cast<uint8_t>(i);
    q[0] = static_cast<uint8_t>(p + 1 < n ? p + 1 : 0);
}

// Returns 1 for the sample added last, up to n for the oldest, and 0 when it is not in the ring.
// With n = 3 and next slot 1, the slots are visited as 0, 2, 1.
int iSPCH_RepeatAge(int index, int i) {
    VOXBANKHDR *h = Header(index);
    if (!h || h->sampleRepeat == 0)
        return 0;
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    const uint8_t *q = Bytes(h) + l.repeatOffset;
    const int n = h->sampleRepeat;
    int at = q[0] < n ? q[0] : 0;
    for (int age = 1; age <= n; ++age) {
        at = at == 0 ? n - 1 : at - 1;
        if (q[1 + at] == i)
            return age;
    }
    return 0;
}

bool iSPCH_SampleExists(int index, int i, uint32_t subBank) {
    VOXBANKHDR *h = Header(index);
    if (!h || i < 0 || i >= h->numSamples)
        return false;
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    if (subBank != 0xFFFFFFFFu) {
        if (h->numSubBanks == 0xFFFF || subBank >= h->numSubBanks)
            return false;
        // The rows of the sub-bank bit table are packed without padding. With 10 samples, sub-bank
        // 2 and sample 3 give bit 23, which is bit 7 of byte 2.
        const uint32_t bit = subBank * h->numSamples + static_cast<uint32_t>(i);
        if (!(Bytes(h)[l.templateOffset + bit / 8] & (1u << (bit % 8))))
            return false;
    }
    if (l.cycles)
        return (Bytes(h)[l.cycleOffset + 1 + i / 8] & (1u << (i % 8))) != 0;
    return true;
}

// Takes a sample out of the running cycle, after which iSPCH_SampleExists reports it as absent.
// Banks without cycle bits are left alone.
void iSPCH_ClearCycleBit(int index, int i) {
    VOXBANKHDR *h = Header(index);
    if (!h || i < 0 || i >= h->numSamples || !(h->parmFlags & 0x80))
        return;
    BankLayout l;
    iSPCH_BankLayout(h, &l);
    Bytes(h)[l.cycleOffset + 1 + i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
}
