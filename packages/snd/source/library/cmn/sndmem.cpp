// The main heap: a first-fit allocator over the block the game hands over,
// whose block records live at the top of the block itself, and the memory
// maps and utilities.

#include "snd/source/library/cmn/sndi.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The records are read and written as bytes: a heap's end need not be
// aligned for them.
SNDMEMREC Rec(const SNDMEMSTATE *st, int k) {
    // k is 0 or negative. Record 0 fills the last 8 bytes of the heap block and record -1 lies 8
    // bytes below it.
    SNDMEMREC r;
    std::memcpy(&r, bGetArenaBase() + st->r + 8 * k, sizeof(r));
    return r;
}

void SetRec(const SNDMEMSTATE *st, int k, const SNDMEMREC &r) {
    std::memcpy(bGetArenaBase() + st->r + 8 * k, &r, sizeof(r));
}

uint8_t *HeapBase(const SNDMEMSTATE *st) {
    return bGetArenaBase() + st->pheap;
}

// The index of the last live record (records run 0, -1, -2, ...).
int Last(const SNDMEMSTATE *st) {
    // nummallocs counts downwards: three live blocks make it -3 and the last index -2. With none
    // live this returns 1, which is no record at all.
    return st->nummallocs + 1;
}

// The usable length of a gap [start, end), cut at the end of the area.
int64_t Fit(uint32_t start, int64_t length) {
    int size = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    uint32_t at = start;
    SNDMEMI_constrain(&at, &size);
    return size;
}

} // namespace

void SNDMEMI_init(void *heap, int size) {
    SNDMEMSTATE *st = static_cast<SNDMEMSTATE *>(heap);
    uint8_t *start = static_cast<uint8_t *>(heap);
    // Blocks start at the first 16-byte boundary at least 24 bytes in, behind the state kept at
    // the front. A heap at 0x1000 has its first block at 0x1020.
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + 24 + 15) & ~uintptr_t(15);
    st->pheap = bArenaOffset(reinterpret_cast<void *>(first));
    st->r = bArenaOffset(start + size - 8);
    st->heapsize = size;
    // Offsets count from pheap, which lies up to 39 bytes in. Taking off 47 therefore also leaves
    // 8 bytes for the first record.
    st->endaddr = static_cast<uint32_t>(size - 47);
    // Starts above any free figure an allocation can produce, so the first allocation replaces it.
    st->lowmark = size - 15;
    st->nummallocs = 0;
    sndgs.mm = st;
}

// Cuts *size to what lies between the offset and the end of the area, or to 0 if the offset is
// past it. *offset is left alone, and a negative room comes back wrapped to unsigned.
uint32_t SNDMEMI_constrain(uint32_t *offset, int *size) {
    const SNDMEMSTATE *st = sndgs.mm;
    const int64_t room = int64_t(st->endaddr) - int64_t(*offset);
    if (int64_t(*size) > room)
        *size = room < 0 ? 0 : static_cast<int>(room);
    return static_cast<uint32_t>(room);
}

// Records are kept in address order, index 0 lowest, so free space is simply the gaps between
// neighbours. The search tries the gap before each record, then the space after the last. Returned
// memory is not cleared, so callers that need zeros must write them.
void *SNDMEMI_allocz(int bytes) {
    SNDMEMSTATE *st = sndgs.mm;
    if (!st || bytes < 0 || bytes > 0x7FFFFFF0)
        return nullptr;
    // Sizes are rounded up to 16, so 20 bytes take 32. The upper limit tested above keeps the
    // rounded size within int.
    const int64_t want = (int64_t(bytes) + 15) & ~int64_t(15);
    int at = 0; // the new record's index
    uint32_t offset = 0;
    bool found = false;
    if (st->nummallocs == 0) {
        found = Fit(0, st->endaddr) >= want;
    } else {
        // With records {0, 32} and {64, 16}, a request for 32 bytes finds no room before record 0.
        // It then fits the gap from 32 to 64 before record -1, so at is -1 and offset is 32.
        for (int k = 0; k >= Last(st); --k) {
            const SNDMEMREC r = Rec(st, k);
            const uint32_t start =
                k == 0 ? 0 : Rec(st, k + 1).addr + static_cast<uint32_t>(Rec(st, k + 1).size);
            if (Fit(start, int64_t(r.addr) - int64_t(start)) >= want) {
                at = k;
                offset = start;
                found = true;
                break;
            }
        }
        if (!found) {
            const SNDMEMREC r = Rec(st, Last(st));
            const uint32_t start = r.addr + static_cast<uint32_t>(r.size);
            if (Fit(start, int64_t(st->endaddr) - int64_t(start)) >= want) {
                at = Last(st) - 1;
                offset = start;
                found = true;
            }
        }
    }
    if (!found)
        return nullptr;
    // The winning place's record and those below it move one place down.
    for (int k = Last(st); k <= at && st->nummallocs != 0; ++k)
        SetRec(st, k - 1, Rec(st, k));
    // The shift began at the lowest record, so none was overwritten before it was copied, and slot
    // at is now free to take.
    SetRec(st, at, SNDMEMREC{offset, static_cast<int>(want)});
    st->nummallocs -= 1;
    // The area gives up 8 bytes per live record. The fit test could use the old end because that
    // end already left room for one more record.
    st->endaddr -= 8;
    // This is the space between the new block's end and the area's end, not the total free.
    // lowmark therefore tracks how far up the blocks have reached.
    const int64_t free = int64_t(st->endaddr) - (int64_t(offset) + want);
    if (free < st->lowmark)
        st->lowmark = static_cast<int>(free);
    return HeapBase(st) + offset;
}

// Finds the block by its exact start offset. Null, a pointer outside the heap and one into the
// middle of a block change nothing.
void SNDMEMI_free(void *block) {
    SNDMEMSTATE *st = sndgs.mm;
    if (!st || !block || st->nummallocs == 0)
        return;
    const intptr_t offset = static_cast<uint8_t *>(block) - HeapBase(st);
    if (offset < 0 || offset > st->heapsize)
        return;
    for (int k = 0; k >= Last(st); --k) {
        if (Rec(st, k).addr != static_cast<uint32_t>(offset))
            continue;
        // Records further down move up one place, which keeps the address order. Neighbouring gaps
        // need no joining, since gaps are worked out from the records.
        for (int j = k; j > Last(st); --j)
            SetRec(st, j, Rec(st, j - 1));
        st->nummallocs += 1;
        st->endaddr += 8;
        return;
    }
}

// Peak use in percent: a heap of 1000 with a lowmark of 250 gives 75. Freeing does not bring it
// down, because lowmark is not raised again.
int SNDMEM_gethighwater() {
    const SNDMEMSTATE *st = sndgs.mm;
    if (!st || st->heapsize <= 0)
        return 0;
    return static_cast<int>((int64_t(st->heapsize) - st->lowmark) * 100 / st->heapsize);
}

int SNDMEMI_restore() {
    return SNDMEM_gethighwater();
}

// Without a buffer the text goes to standard output. With one, *buffer and *size move past the
// text, so calls can be chained. A refused line returns -6 and leaves both as they were.
int SNDMEMI_printf(char **buffer, int *size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = 0;
    if (!buffer || !*buffer) {
        n = std::vprintf(format, args);
    } else {
        // Formatted within what is left: a line that does not fit is refused.
        n = std::vsnprintf(*buffer, static_cast<size_t>(*size > 0 ? *size : 0), format, args);
        // n equal to the size is refused too, as the terminator needs a byte. With 10 bytes left,
        // 9 characters fit, and the next line overwrites the terminator.
        if (n < 0 || n >= *size) {
            va_end(args);
            return -6;
        }
        *buffer += n;
        *size -= n;
    }
    va_end(args);
    return n < 0 ? -6 : 0;
}

int SNDMEMI_format(char **buffer, int *size) {
    const bool toBuffer = buffer && *buffer;
    auto room = [&](int need) { return !toBuffer || *size >= need; };
    if (!room(64))
        return -6;
    // Writing to a buffer holds the lock for the whole walk, so the map shows one moment. Printing
    // takes it per record and prints outside it, so the heap may change between two lines.
    if (toBuffer)
        SNDSYS_entercritical();
    int r = SNDMEMI_printf(buffer, size, "\n");
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "SND library main RAM heap map.\n");
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "------------------------------\n");
    int total = 0;
    for (int k = 0; r == 0; --k) {
        if (!toBuffer)
            SNDSYS_entercritical();
        const SNDMEMSTATE *st = sndgs.mm;
        const bool live = st && k >= Last(st) && st->nummallocs != 0;
        const SNDMEMREC rec = live ? Rec(st, k) : SNDMEMREC{0, 0};
        if (!toBuffer)
            SNDSYS_leavecritical();
        if (!live)
            break;
        if (!room(30)) {
            r = -6;
            break;
        }
        r = SNDMEMI_printf(buffer, size, "addr: %-6i size: %i\n", static_cast<int>(rec.addr), rec.size);
        total += rec.size;
    }
    if (r == 0 && !room(32))
        r = -6;
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "   Total main RAM in use: %i\n\n", total);
    // Failures inside the walk leave through here as well, so the lock taken at the start is
    // released.
    if (toBuffer)
        SNDSYS_leavecritical();
    return r;
}

int SNDMEM_report(char *buffer, int size) {
    if (!sndgs.installed)
        return -6;
    // Leaves an empty string if the report is refused before its first line.
    if (buffer && size > 0)
        buffer[0] = 0;
    char *at = buffer;
    int left = size;
    int r = SNDMEMI_format(&at, &left);
    if (r == 0)
        r = SNDPLATFORM_memdisplay(&at, &left);
    return r < 0 ? -6 : 0;
}

int SNDmemlimits(int low, int high) {
    SNDSYS_entercritical();
    int r = SNDPLATFORM_memlimits(low, high);
    SNDSYS_leavecritical();
    return r;
}

int SNDmemlargestunused(int *address) {
    SNDSYS_entercritical();
    int r = SNDPLATFORM_memlargestunused(address);
    SNDSYS_leavecritical();
    return r;
}

// Grows by doubling: 8 elements with 20 needed become 32, while an empty buffer gets exactly what
// is needed. Elements past the old count are not set.
int Snd::Util::ReallocBuf(void **buffer, int *count, int needed, int elementSize) {
    if (*count >= needed)
        return 0;
    int64_t grown = *count == 0 ? needed : *count;
    while (grown < needed)
        grown *= 2;
    // Worked out in 64 bits so that an oversized request is refused. On failure the old buffer and
    // count stay as they were.
    const int64_t bytes = grown * elementSize;
    void *block = bytes <= 0x7FFFFFF0 ? SNDMEMI_allocz(static_cast<int>(bytes)) : nullptr;
    if (!block)
        return -6;
    if (*buffer) {
        std::memcpy(block, *buffer, static_cast<size_t>(*count) * static_cast<size_t>(elementSize));
        SNDMEMI_free(*buffer);
    }
    *buffer = block;
    *count = static_cast<int>(grown);
    return 0;
}

// Returns null, unlike std::memcpy, so the result cannot be used as the destination.
void *Snd::Util::MemCpy(void *to, const void *from, uint32_t bytes) {
    std::memcpy(to, from, bytes);
    return nullptr;
}

Snd::Zodu::System::MemCpyFn Snd::Zodu::gpMemCpy = nullptr;

int Snd::Zodu::System::SetMemCpy(MemCpyFn fn) {
    gpMemCpy = fn;
    return 0;
}
