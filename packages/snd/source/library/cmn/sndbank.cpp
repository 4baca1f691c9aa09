// Sample banks: the slot table, checking and adding a bank image, playing
// a patch's timbres as voice groups, and removal.

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/mix/timestretch.hpp"

#include "Host/spu/Adpcm.hpp"
#include "Host/kernel/Kernel.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Download moves a bank part in steps of this size, so a part of 10000 bytes goes as pieces of
// 4096, 4096 and 1808.
constexpr int kPiece = 4096;
// Transfers of a synchronous add finish long before this.
constexpr uint64_t kTransferWait = 5ull * KERNEL_BUS_CLOCK;
// SNDBANKI_check accepts 256 timbres and refuses a 257th, so the walks bounded by this count never
// cut a checked patch short. It also sizes the handle arrays in SNDBANKI_playpatch.
constexpr int kMaxTimbres = 256;

// The patch key handed out last. SNDBANKI_findfreekey goes on from here and skips 0, since 0 marks
// a voice that belongs to no group.
uint8_t lastkey = 0;

// Reads entry `n` of the offset table behind the 20-byte header. The value counts from the entry's
// own position and 0 means no patch: entry 2 holding 100 puts its patch at 20 + 8 + 100 = 128. The
// copy lets the image lie at any alignment. `n` is not tested, so callers keep it below
// numpatches.
int32_t Entry(const BANKVER5 *bank, int n) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(bank) + 20 + 4 * n, 4);
    return v;
}

// Returns false whether or not there is a buffer, so a walk can return it directly and
// SNDBANKI_check can put `, -7` behind it. A text longer than the buffer is cut.
bool Problem(char *problem, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
bool Problem(char *problem, int size, const char *format, ...) {
    if (problem && size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(problem, static_cast<size_t>(size), format, args);
        va_end(args);
    }
    return false;
}

// Walks one patch's tags within the header part: every value must lie
// inside it and the stream must end there. Each tag's first byte, its
// value's first byte and its length go to `visit`. A stream header's
// reader also stops at 0xFE, so its walk may end there.
template <class F>
bool WalkTags(const uint8_t *image, int64_t hdrsize, int64_t at, int patch, char *problem, int size, F visit,
              bool endAtFE = false) {
    for (;;) {
        // 0xFC bytes between tags are filler; `start` is taken behind them, so visitors see the
        // tag itself.
        while (at < hdrsize && image[at] == 0xFC)
            ++at;
        if (at >= hdrsize)
            return Problem(problem, size, "patch %d: its tags run past the header part without an end tag",
                           patch);
        const int64_t start = at;
        const int type = image[at++];
        // These three types have no size byte, so the next tag follows at once. They are visited
        // with length 0; 0xFF ends the walk, while 0xFD, and 0xFE unless `endAtFE` is set, let it
        // go on.
        if (type == 0xFF || type == 0xFD || type == 0xFE) {
            if (!visit(start, at, 0, type))
                return false;
            if (type == 0xFF || (endAtFE && type == 0xFE))
                return true;
            continue;
        }
        if (at >= hdrsize)
            return Problem(problem, size, "patch %d: tag 0x%02X has no size", patch, type);
        // A size byte below 0xFF is the length itself; 0xFF says that the next four bytes hold it.
        int64_t length = image[at++];
        if (length == 0xFF) {
            if (at + 4 > hdrsize)
                return Problem(problem, size, "patch %d: tag 0x%02X has no size", patch, type);
            // The cast keeps the length from being negative: one with its top bit set becomes a
            // huge positive number, which the range test below refuses.
            length = static_cast<uint32_t>(SNDI_getb(image + at, 4));
            at += 4;
        }
        if (at + length > hdrsize)
            return Problem(problem, size,
                           "patch %d: tag 0x%02X's value of %lld bytes runs past the header part", patch,
                           type, static_cast<long long>(length));
        // InSlot counts four bytes for each slot, so a slot of another length would break its
        // arithmetic.
        if (type == SNDTAG_PAUDIORAMADDR && length != 4)
            return Problem(problem, size, "patch %d: the sample address slot is %lld bytes, not 4", patch,
                           static_cast<long long>(length));
        // A visitor that returns false ends the walk as a failure and has written the problem text
        // itself.
        if (!visit(start, at, length, type))
            return false;
        at += length;
    }
}

// The sample address slots of the bank being checked, sorted: loading
// writes them, so nothing else the library reads may lie in one.
constexpr int kMaxSlots = 4096;
// Offsets from the start of the image, collected anew by each SNDBANKI_check. InSlot needs them
// sorted and free of overlaps.
int64_t slots[kMaxSlots];
int numslots = 0;

// Tells whether the bytes from `from` up to, but not including, `to` touch a slot. The binary
// search finds the first slot that ends behind `from`; it is touched if it also starts before
// `to`. With a slot at 100, the range 96 to 100 is clear, 103 to 110 is not, and one from 104 on
// is clear again.
bool InSlot(int64_t from, int64_t to) {
    int lo = 0, hi = numslots;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (slots[mid] + 4 <= from)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < numslots && slots[lo] < to;
}

// Bytes that `frames` samples of one channel take, or -1 when the
// representation's size is not known here.
int64_t SampleBytes(int rep, int32_t frames) {
    // Only a negative frame count gives -1, which SNDBANKI_check reports as such.
    if (frames < 0)
        return -1;
    if (rep == 5)
        return Host::Spu::AdpcmBytes(static_cast<uint32_t>(frames));
    if (rep == 8)
        return int64_t(frames) * 2;
    // Any other representation gives 0. SNDBANKI_check then asks only that the first byte lie
    // inside the part and leaves the compressed kinds to CompressedInside.
    return 0;
}

// Bytes `samples` QivXA samples take from `at` (15-byte blocks, 61 raw),
// or -1 when they run past `limit`.
int64_t XaBytes(const uint8_t *image, int64_t at, int64_t limit, int64_t samples) {
    const int64_t from = at;
    // A block holds 28 samples and a started block counts in full, so 29 samples take two blocks.
    for (int64_t left = samples; left > 0; left -= 28) {
        if (at >= limit)
            return -1;
        // The first byte tells a raw block from a packed one, so the size is known only by
        // stepping through the blocks. The test above keeps this read below `limit`.
        at += image[at] == 0xEE ? 61 : 15;
    }
    // The last block may begin before `limit` and still end behind it.
    return at <= limit ? at - from : -1;
}

// The decoders read a main-processor channel's compressed samples, and its
// loop, only from inside the image.
bool CompressedInside(const uint8_t *image, int64_t limit, const SNDIPATCHHEADER &h, int64_t off,
                      int64_t loop) {
    const int64_t frames = h.totalframes;
    // A loop counts only if its end is at least 1 and its start lies between 0 and that end;
    // otherwise the sound is taken as played once.
    const bool loops = h.sustainend >= 1 && h.sustainstart >= 0 && h.sustainstart <= h.sustainend;
    // Both ends belong to the loop: 100 to 127 is 28 samples.
    const int64_t span = loops ? int64_t(h.sustainend) - h.sustainstart + 1 : 0;
    if (h.samplerep == 10) {
        if (XaBytes(image, off, limit, frames) < 0)
            return false;
        if (!loops)
            return true;
        // From version 3 on the loop's samples have a place of their own, which the caller works
        // out from the loop offset.
        if (h.platformver >= 3)
            return XaBytes(image, loop, limit, span) >= 0;
        // Older data loops back into the main samples, and decoding can start only at a block. A
        // loop start of 100 goes back to sample 84, three blocks or 45 bytes in, and the samples
        // from 84 on are counted too.
        const int64_t start = h.sustainstart - h.sustainstart % 28;
        return XaBytes(image, off + start / 28 * 15, limit, int64_t(h.sustainend) - start + 1) >= 0;
    }
    if (h.samplerep == 4 || h.samplerep == 22) {
        // The MT decoder is bounded by the 4 bytes a sample its feeds declare.
        if (off + frames * 4 > limit)
            return false;
        return !loops || loop + span * 4 <= limit;
    }
    return true;
}

// Compares `bytes` with the room left behind `p` instead of adding it to `p`, so a huge size can't
// wrap around and pass.
bool Inside(const uint8_t *p, int64_t bytes, const uint8_t *start, int64_t size) {
    return p >= start && bytes >= 0 && p - start <= size && bytes <= size - (p - start);
}

// Only ever clears `*ok`, so the caller must set it to true beforehand. It returns when the
// transfer is done, was refused or has taken too long.
void WaitTransfers(CmnRequestHandle h, bool *ok) {
    // A negative handle without request details stands for a transfer that was not accepted, so
    // there is nothing to poll.
    if (static_cast<int32_t>(h.handle) < 0 && !h.requestDetails) {
        *ok = false;
        return;
    }
    const uint64_t until = KernelGetTimerSystemTime() + kTransferWait;
    while (!SNDPLATFORM_downloadcompleteNew(h)) {
        if (KernelGetTimerSystemTime() > until) {
            *ok = false;
            return;
        }
        // Gives other threads a turn between two polls.
        KernelRotateThreadReadyQueue(0);
    }
}

// Copies a bank part into device memory in pieces, waiting for each.
bool Download(int location, const uint8_t *from, uint32_t to, int bytes) {
    // The first failed piece ends the loop and what was already moved stays where it is;
    // SNDbankadd then frees the memory. Zero bytes count as success.
    bool ok = true;
    for (int at = 0; ok && at < bytes; at += kPiece) {
        const int n = bytes - at < kPiece ? bytes - at : kPiece;
        WaitTransfers(SNDPLATFORM_downloadNew(location, from + at, to + static_cast<uint32_t>(at), n, 0, 1),
                      &ok);
    }
    return ok;
}

// A slot's device memory goes, and the slot is free.
void FreeSlot(BANKLIST &slot) {
    // An address of 0 means nothing was allocated, so this also serves an add that failed halfway.
    if (slot.piopram)
        SNDPLATFORM_memfree(SNDMEMLOC_IOP, slot.piopram);
    if (slot.pspuram)
        SNDPLATFORM_memfree(SNDMEMLOC_SPU, slot.pspuram);
    // Clearing phdr is what makes SNDBANKI_alloc find the slot again. The bank image is the
    // caller's memory and is not freed.
    slot = BANKLIST{};
}

// Parses the timbres one after another, starting behind the patch's 4-byte header.
// SNDI_parsetimbre moves `p` on and returns 0 with the last timbre, which `fn` still gets. All
// rounds share one header, so `fn` must copy what it wants to keep.
template <class F> void ForEachTimbre(TAGGEDPATCH *patch, F fn) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(patch) + 4;
    SNDIPATCHHEADER hdr;
    for (int t = 0; t < kMaxTimbres; ++t) {
        const int more = SNDI_parsetimbre(&p, &hdr);
        fn(hdr);
        if (!more)
            break;
    }
}

} // namespace

// Returns 0 for a usable image, or -7 with the reason in `problem`. The order matters: part sizes
// come first, then all patches' tags and slots, and only then are timbres parsed, because the
// parser relies on well-formed tags. A `mainbytes` between 0 and the full size shortens the range
// in which main-processor samples may lie; a negative one leaves it whole.
int SNDBANKI_check(const BANKVER5 *bank, int bytes, char *problem, int problemSize, int mainbytes) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    if (!bank || bytes < 20)
        return Problem(problem, problemSize, "the image of %d bytes is shorter than its header", bytes), -7;
    const uint8_t *image = reinterpret_cast<const uint8_t *>(bank);
    // Widened to 64 bits so that the sums below can't overflow.
    const int64_t hdrsize = bank->hdrsize, spusize = bank->spusize, iopsize = bank->iopcpusize;
    if (bank->numpatches > SNDBANK_MAXPATCHES)
        return Problem(problem, problemSize, "%d patches, more than %d", bank->numpatches,
                       SNDBANK_MAXPATCHES),
               -7;
    // The header part must hold the 20 fixed bytes and 4 for each patch, 60 for ten patches. Once
    // this and the next test have passed, each table entry can be read.
    if (hdrsize < 20 + 4 * int64_t(bank->numpatches) || spusize < 0 || iopsize < 0)
        return Problem(problem, problemSize, "part sizes %lld, %lld and %lld do not fit %d patches",
                       static_cast<long long>(hdrsize), static_cast<long long>(iopsize),
                       static_cast<long long>(spusize), bank->numpatches),
               -7;
    // Bytes behind the three parts are allowed and ignored.
    if (hdrsize + spusize + iopsize > bytes)
        return Problem(problem, problemSize, "its parts need %lld bytes, the image has %d",
                       static_cast<long long>(hdrsize + spusize + iopsize), bytes),
               -7;
    const int64_t total = hdrsize + iopsize + spusize;
    const int64_t mainTotal = mainbytes >= 0 && mainbytes < total ? mainbytes : total;
    // A table read up to `bytes` long must not meet a slot.
    auto Slotted = [&](const void *table, int64_t bytes) {
        const int64_t at = static_cast<const uint8_t *>(table) - image;
        return InSlot(at, at + bytes);
    };
    int first[2] = {0, 0}; // the first resolved sample offset of each device part
    bool haveFirst[2] = {false, false};
    // Every patch's tags, and where its sample address slots are.
    numslots = 0;
    // The same sum as in SNDBANKI_getppatch, but as an offset, so that a wild entry can be judged
    // before a pointer is made from it.
    auto patchAt = [&](int n) { return 20 + 4 * int64_t(n) + Entry(bank, n); };
    // First pass: gathers the slots of all patches before any is tested against them, since one
    // patch's table could lie in another patch's slot.
    for (int n = 0; n < bank->numpatches; ++n) {
        if (Entry(bank, n) == 0)
            continue;
        const int64_t at = patchAt(n);
        if (at < 0 || at + 4 > hdrsize)
            return Problem(problem, problemSize,
                           "patch %d: its header at offset %lld lies outside the header part", n,
                           static_cast<long long>(at)),
                   -7;
        auto collect = [&](int64_t, int64_t value, int64_t, int type) {
            if (type != SNDTAG_PAUDIORAMADDR)
                return true;
            // Two table entries may name the same patch, whose slots then turn up twice and must
            // count once.
            for (int k = 0; k < numslots; ++k)
                if (slots[k] == value)
                    return true;
            if (numslots == kMaxSlots)
                return Problem(problem, problemSize, "patch %d: more than %d sample address slots", n,
                               kMaxSlots);
            slots[numslots++] = value;
            return true;
        };
        if (!WalkTags(image, hdrsize, at + 4, n, problem, problemSize, collect))
            return -7;
    }
    // Insertion sort; slots that were met in image order need no moves.
    for (int i = 1; i < numslots; ++i)
        for (int k = i; k > 0 && slots[k] < slots[k - 1]; --k) {
            const int64_t t = slots[k];
            slots[k] = slots[k - 1];
            slots[k - 1] = t;
        }
    // After a slot at 100 the next may start at 104 at the earliest.
    for (int i = 1; i < numslots; ++i)
        if (slots[i] < slots[i - 1] + 4)
            return Problem(problem, problemSize, "two sample address slots overlap"), -7;
    for (int n = 0; n < bank->numpatches; ++n) {
        if (Entry(bank, n) == 0)
            continue;
        const int64_t at = patchAt(n);
        // Nothing read of a patch may lie in a slot that loading writes.
        if (InSlot(at, at + 4))
            return Problem(problem, problemSize, "patch %d: its header lies in a sample address slot", n), -7;
        auto clear = [&](int64_t start, int64_t value, int64_t length, int type) {
            // A table's offset is its tag's integer value, which a value
            // longer than 4 bytes does not set: it would be the previous
            // tag's, maybe a sample address slot that loading fills later.
            if (length > 4 && (type == SNDTAG_PVOLTABLE || type == SNDTAG_PBENDTABLE || type == SNDTAG_PENVELOPE ||
                               type == SNDTAG_PLFOVOL || type == SNDTAG_PLFOPITCH))
                return Problem(problem, problemSize,
                               "patch %d: tag 0x%02X's table offset is %lld bytes long, not 1 to 4", n, type,
                               static_cast<long long>(length));
            // An address tag's value is the slot itself, so only the bytes before the value are
            // tested. For any other tag the value counts too.
            if (!InSlot(start, type == SNDTAG_PAUDIORAMADDR ? value : value + length))
                return true;
            return Problem(problem, problemSize, "patch %d: tag 0x%02X lies in a sample address slot", n,
                           type);
        };
        if (!WalkTags(image, hdrsize, at + 4, n, problem, problemSize, clear))
            return -7;
        // A "GSTR" stream header is read by its own branch, from byte 8.
        const uint8_t *id = image + at;
        // The first pass has made sure that these four bytes lie in the header part.
        if (!(id[0] == 'P' && id[1] == 'T') && std::memcmp(id, "GSTR", 4) == 0) {
            if (at + 8 > hdrsize)
                return Problem(problem, problemSize, "patch %d: its stream header is cut short", n), -7;
            if (!WalkTags(image, hdrsize, at + 8, n, problem, problemSize, clear, true))
                return -7;
        }
        // The walks have shown that the tags end inside the header part, so the parser can now run
        // over them.
        const uint8_t *p = image + at + 4;
        for (int t = 0;; ++t) {
            if (t == kMaxTimbres)
                return Problem(problem, problemSize, "patch %d: more than %d timbres", n, kMaxTimbres), -7;
            SNDIPATCHHEADER h;
            const int more = SNDI_parsetimbre(&p, &h);
            // Adds patch and timbre to the reason; Problem's own result is dropped in favour of
            // -7.
            auto refuse = [&](const char *what) {
                Problem(problem, problemSize, "patch %d, timbre %d: %s", n, t, what);
                return -7;
            };
            // The channel count is the bound for the per-channel arrays below, and
            // SNDBANKI_playtimbre uses it less one as a table row.
            if (h.numchan < 1 || h.numchan > 6)
                return refuse("its channel count is not 1 to 6");
            const SCALINGTABLE *tables[2] = {h.pvoltable, h.pbendtable};
            for (const SCALINGTABLE *table : tables)
                if (table && (!Inside(reinterpret_cast<const uint8_t *>(table), 128, image, hdrsize) ||
                              Slotted(table, 128)))
                    return refuse("a scaling table lies outside the header part or in a sample address slot");
            // The random range may not exceed the length, because SNDBANKI_playtimbre draws the
            // starting entry below that range. A table of length 0 must still have its first byte
            // inside.
            if (h.plfovol && (h.lfovollength > 128 || h.lfovolrand < 0 || h.lfovolrand > h.lfovollength ||
                              !Inside(reinterpret_cast<const uint8_t *>(h.plfovol),
                                      h.lfovollength ? h.lfovollength : 1, image, hdrsize) ||
                              Slotted(h.plfovol, 128)))
                return refuse("its volume modulation table does not fit the header part");
            if (h.plfopitch &&
                (h.lfopitchlength > 128 || !Inside(reinterpret_cast<const uint8_t *>(h.plfopitch),
                                                   h.lfopitchlength ? h.lfopitchlength : 1, image, hdrsize)))
                return refuse("its pitch modulation table does not fit the header part");
            // SNDBANKI_playtimbre reads the first segment of whatever timbre it starts.
            if (h.numenvelopes < 1)
                return refuse("it has no envelope segment");
            // The default envelope is the library's own object and lies outside the image, so the
            // range test below would refuse it.
            if (h.penvelope == &snddefaultenvelope) {
                if (h.numenvelopes != 1)
                    return refuse("it counts envelope segments but has no envelope");
            } else {
                const uint8_t *e = reinterpret_cast<const uint8_t *>(h.penvelope);
                // A segment takes 8 bytes, so three need 24. Alignment is judged by the address in
                // memory: the same image can pass at one address and fail at another.
                if (!Inside(e, int64_t(h.numenvelopes) * 8, image, hdrsize) ||
                    reinterpret_cast<uintptr_t>(e) % 4)
                    return refuse("its envelope lies outside the header part or is not aligned");
                for (int k = 0; k < h.numenvelopes; ++k)
                    if (h.penvelope[k].targetvol < 0 || h.penvelope[k].targetvol > 127)
                        return refuse("an envelope target is not 0 to 127");
            }
            const int64_t channelBytes = SampleBytes(h.samplerep, h.totalframes);
            if (channelBytes < 0)
                return refuse("its frame count is negative");
            // One round for each device memory; a timbre whose render mode has both bits is tested
            // against both parts.
            for (int part = 0; part < 2; ++part) {
                const int bit = part == 0 ? SNDMEMLOC_IOP : SNDMEMLOC_SPU;
                if (!(h.rendermode & bit))
                    continue;
                const int64_t partSize = part == 0 ? iopsize : spusize;
                if (!h.paudioramaddr)
                    return refuse("its samples lie in device memory but it has no sample address slot");
                // The first timbre found in a part sets the zero point for its offsets. If that
                // one is 5000, a later offset of 9000 means byte 4000 of the part, and an offset
                // below 5000 is refused.
                if (!haveFirst[part]) {
                    haveFirst[part] = true;
                    first[part] = h.sampleoffset[0];
                }
                for (int c = 0; c < h.numchan; ++c) {
                    const int64_t rel = int64_t(h.sampleoffset[c]) - first[part];
                    // With 8000 bytes in the part, 1000 samples of two bytes each may start at
                    // 6000 but not at 6001. When the size is 0 the start must lie strictly inside.
                    if (rel < 0 || rel + channelBytes > partSize || (channelBytes == 0 && rel >= partSize))
                        return refuse("a channel's samples lie outside its device part");
                }
            }
            // A render mode of 0 is treated like the main processor's. Offsets here count from the
            // start of the image, not from a part's first sample.
            if ((h.rendermode & SNDRENDER_MAINCPU) || h.rendermode == 0) {
                for (int c = 0; c < h.numchan; ++c) {
                    const int64_t off = h.sampleoffset[c];
                    // Each channel's loop offset counts from channel 0's samples, not from its
                    // own.
                    const int64_t loop = int64_t(h.sampleoffset[0]) + h.loopoffset[c];
                    if (off < 0 || off + channelBytes > mainTotal ||
                        (channelBytes == 0 && off >= mainTotal) || loop < 0 || loop > mainTotal)
                        return refuse("a channel's samples lie outside the image");
                    if (!CompressedInside(image, mainTotal, h, off, loop))
                        return refuse("a channel's compressed samples run past the image");
                }
            }
            for (int c = 0; c < h.numchan; ++c) {
                const auto *ts = static_cast<const uint8_t *>(h.ptimestretchdata[c]);
                if (!ts)
                    continue;
                const int size = h.timestretchsize[c];
                // The frame count stands in bytes 2 to 5, high byte first: 00 01 00 00 is 65536.
                // Data too short for its header is not read, and the size test below refuses it.
                const uint32_t frames =
                    size >= TIMESTRETCH_HEADER
                        ? uint32_t(ts[2]) << 24 | uint32_t(ts[3]) << 16 | uint32_t(ts[4]) << 8 | ts[5]
                        : 0;
                if (size < TIMESTRETCH_HEADER || frames > 0x7FFFFFFF ||
                    size < SFILTER_timestretchbytes(ts[1], frames))
                    return refuse("a channel's time-stretch data is shorter than the frames it covers");
            }
            if (!more)
                break;
        }
    }
    return 0;
}

// Returns the first slot without a header, or -9 if there is none. The slot is not marked as
// taken, so the caller must set phdr before it leaves the critical section.
int SNDBANKI_alloc() {
    for (int h = 0; sndgs.banklist && h < sndgs.sso.set.maxbanks; ++h)
        if (!sndgs.banklist[h].phdr)
            return h;
    return -9;
}

// Gives null for a number out of range or an empty entry. The offset itself is not tested, so the
// bank must have passed SNDBANKI_check.
TAGGEDPATCH *SNDBANKI_getppatch(BANKVER5 *bank, int n) {
    if (!bank || n < 0 || n >= bank->numpatches)
        return nullptr;
    const int32_t entry = Entry(bank, n);
    if (entry == 0)
        return nullptr;
    return reinterpret_cast<TAGGEDPATCH *>(reinterpret_cast<uint8_t *>(bank) + 20 + 4 * n + entry);
}

// Returns 0 for a bank ready to use, -8 for a number that names none, and -18 while the slot is
// locked.
int SNDBANKI_valid(int handle) {
    if (!sndgs.banklist || handle < 0 || handle >= sndgs.sso.set.maxbanks || !sndgs.banklist[handle].phdr)
        return -8;
    if (sndgs.banklist[handle].locked)
        return -18;
    return 0;
}

// Passes a timbre's user data, last entry first, to all registered clients. The type is 0 on
// adding, 1 on playing and 2 on removal; the handle is the sound's on playing and -1 otherwise.
// The info lives only for the round, so a client must copy what it keeps.
void SNDBANKI_userdatacallback(SNDIPATCHHEADER *hdr, int handle, int type) {
    for (int k = hdr->numuserdata - 1; k >= 0; --k) {
        SNDUSERDATACBINFO info{type, hdr->puserdata[k], hdr->userdatasize[k], handle, nullptr};
        for (int i = 0; i < sndgs.numuserdataclients; ++i)
            sndgs.userdataclient[i](&info);
    }
}

// Resolves the patch's timbres that render from `memtype` and skips the others. `scratch` carries
// over from patch to patch, so the caller clears it once for each device part, not for each patch.
int SNDBANKI_asyncresolvepatch(int memtype, TAGGEDPATCH *patch, uint32_t ram, int *scratch) {
    ForEachTimbre(patch, [&](SNDIPATCHHEADER &hdr) {
        if (!(hdr.rendermode & memtype))
            return;
        SNDPLATFORM_asyncresolvetimbre(&hdr, ram, scratch);
        SNDBANKI_userdatacallback(&hdr, -1, 0);
    });
    return 0;
}

int SNDBANKI_checkimage(const BANKVER5 *bank) {
    char problem[160];
    // The image is as large as its parts say: their sizes are checked first.
    const int64_t bytes = bank ? int64_t(bank->hdrsize) + bank->iopcpusize + bank->spusize : 0;
    // If the sizes make no sense, 0 is passed below and the check fails on the length without
    // reading the header.
    const bool sane =
        bank && bank->hdrsize >= 0 && bank->iopcpusize >= 0 && bank->spusize >= 0 && bytes <= 0x7FFFFFFF;
    if (!bank || SNDBANKI_check(bank, sane ? static_cast<int>(bytes) : 0, problem, sizeof(problem))) {
        // Without a bank the check is not run and `problem` is never filled, hence the fixed text.
        SNDI_message("bank refused: %s", bank ? problem : "no bank");
        return -7;
    }
    return 0;
}

// Adds a bank and returns once its samples are in place: 7 if it has a device part, 8 if not.
// Errors are -7 for a bad image, -9 for no free slot and -6 for failed memory or transfer. The
// slot keeps pointing at the caller's image, which must therefore stay until removal or until
// SNDbankheadercopy has moved the header.
int SNDbankadd(int *phandle, BANKVER5 *bank) {
    if (SNDBANKI_checkimage(bank) < 0)
        return -7;
    SNDSYS_entercritical();
    sndgs.bankremove = SNDbankremove;
    const int h = SNDBANKI_alloc();
    if (h < 0) {
        SNDSYS_leavecritical();
        return -9;
    }
    *phandle = h;
    BANKLIST &slot = sndgs.banklist[h];
    // Setting the header takes the slot, and the lock makes SNDBANKI_valid turn it down until
    // loading is done.
    slot = BANKLIST{bank, 0, 0, 1, {}};
    const uint8_t *image = reinterpret_cast<const uint8_t *>(bank);
    // Undoes the add from any later step: it frees what was allocated, gives the slot back and
    // leaves the critical section.
    auto fail = [&](const char *what) {
        SNDI_message("bank %d: %s", h, what);
        FreeSlot(slot);
        SNDSYS_leavecritical();
        return -6;
    };
    if (bank->iopcpusize > 0) {
        slot.piopram = SNDPLATFORM_memalloc(SNDMEMLOC_IOP, bank->iopcpusize + 64);
        if (!slot.piopram)
            return fail("no I/O-processor memory for its samples");
        // The I/O processor's part follows the header part directly.
        if (!Download(SNDMEMLOC_IOP, image + bank->hdrsize, slot.piopram, bank->iopcpusize))
            return fail("its samples could not be moved to I/O-processor memory");
        int scratch = 0;
        for (int n = 0; n < bank->numpatches; ++n)
            if (TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n))
                SNDBANKI_asyncresolvepatch(SNDMEMLOC_IOP, p, slot.piopram, &scratch);
    }
    if (bank->spusize > 0) {
        slot.pspuram = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, bank->spusize + 48);
        if (!slot.pspuram)
            return fail("no sound RAM for its samples");
        // The sound RAM part is the last one, behind the I/O processor's.
        if (!Download(SNDMEMLOC_SPU, image + bank->hdrsize + bank->iopcpusize, slot.pspuram, bank->spusize))
            return fail("its samples could not be moved to sound RAM");
        int scratch = 0;
        for (int n = 0; n < bank->numpatches; ++n)
            if (TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n))
                SNDBANKI_asyncresolvepatch(SNDMEMLOC_SPU, p, slot.pspuram, &scratch);
    }
    if (sndgs.numuserdataclients > 0)
        for (int n = 0; n < bank->numpatches; ++n)
            if (TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n))
                ForEachTimbre(p, [&](SNDIPATCHHEADER &hdr) { SNDBANKI_userdatacallback(&hdr, -1, 0); });
    // From here on SNDBANKI_valid accepts the bank.
    slot.locked = 0;
    // Worked out before the critical section ends, because another thread may remove the bank
    // after that.
    const bool device = bank->iopcpusize > 0 || bank->spusize > 0;
    SNDSYS_leavecritical();
    return device ? 7 : 8;
}

// A handle of -1 removes all banks by calling this function for each slot in use; a bank that is
// still locked is passed over, and the result is 0 all the same.
int SNDbankremove(int handle) {
    if (handle == -1) {
        for (int h = 0; sndgs.banklist && h < sndgs.sso.set.maxbanks; ++h)
            if (sndgs.banklist[h].phdr)
                SNDbankremove(h);
        return 0;
    }
    SNDSYS_entercritical();
    if (SNDBANKI_valid(handle) < 0) {
        SNDSYS_leavecritical();
        return -8;
    }
    // Sounds of this bank must stop before its memory goes, as they may still read its samples and
    // header tables.
    for (int v = 0; sndgs.chan && v < sndgs.voicestotal; ++v) {
        const CHANPUB &c = sndgs.chan[v];
        if (c.status != 0 && c.handle >= 0 && c.bhandle == handle)
            SNDstop(c.handle);
    }
    BANKLIST &slot = sndgs.banklist[handle];
    BANKVER5 *bank = slot.phdr;
    // The user data is read from the bank's header, so the clients are told before the slot is
    // cleared.
    for (int n = 0; n < bank->numpatches; ++n)
        if (TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n))
            ForEachTimbre(p, [&](SNDIPATCHHEADER &hdr) { SNDBANKI_userdatacallback(&hdr, -1, 2); });
    FreeSlot(slot);
    SNDSYS_leavecritical();
    return 0;
}

// The number of bytes SNDbankheadercopy needs at its destination; the sample parts are not
// included.
int SNDbankheadersize(int handle) {
    // A slot still loading holds no header yet (or one not resolved).
    if (!sndgs.banklist || handle < 0 || handle >= sndgs.sso.set.maxbanks || !sndgs.banklist[handle].phdr ||
        sndgs.banklist[handle].locked)
        return -8;
    return sndgs.banklist[handle].phdr->hdrsize;
}

// Makes the slot use a copy of the header part at `dest`, which must then stay until the bank is
// removed. Patches are still found there because table entries count from their own position. The
// samples are not copied.
int SNDbankheadercopy(void *dest, int handle) {
    const int size = SNDbankheadersize(handle);
    if (size < 0 || !dest)
        return -8;
    // The destination may overlap the present header.
    std::memmove(dest, sndgs.banklist[handle].phdr, static_cast<size_t>(size));
    sndgs.banklist[handle].phdr = static_cast<BANKVER5 *>(dest);
    return 0;
}

// Describes a patch without playing it. A locked bank, a patch number out of range and an empty
// entry all give -8.
int SNDBANK_patchinfo(int handle, int patch, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr, SNDSAMPLEDESC *desc) {
    SNDSYS_entercritical();
    TAGGEDPATCH *p =
        SNDBANKI_valid(handle) == 0 ? SNDBANKI_getppatch(sndgs.banklist[handle].phdr, patch) : nullptr;
    if (!p) {
        SNDSYS_leavecritical();
        return -8;
    }
    SNDI_patchtohdr(sndgs.banklist[handle].phdr, p, fmt, attr, desc, nullptr);
    // The caller gets only the description, so the time-stretch data is freed here and its
    // pointers and sizes are cleared, lest they be used afterwards.
    for (int c = 0; c < fmt->channels && c < 6; ++c) {
        SNDMEMI_free(attr->ptsdata[c]);
        attr->ptsdata[c] = nullptr;
        attr->tsdatasize[c] = 0;
    }
    SNDSYS_leavecritical();
    return 0;
}

// Hands out keys 1 to 255 in turn, so one just released is not reused at once. After 255 the byte
// wraps to 0, which is skipped.
int SNDBANKI_findfreekey() {
    for (int tries = 0; tries < 256; ++tries) {
        lastkey = static_cast<uint8_t>(lastkey + 1);
        if (lastkey == 0)
            lastkey = 1;
        bool used = false;
        // A finished voice may still hold its old key, so only voices with a status count.
        for (int v = 0; sndgs.chan && v < sndgs.voicestotal && !used; ++v)
            used = sndgs.chan[v].status != 0 && sndgs.chan[v].patchkey == lastkey;
        if (!used)
            return lastkey;
    }
    // With all keys in use, the one tried last is handed out again.
    return lastkey;
}

// Steps through the voices grouped with `voice`. The caller starts with `*iter` at -1 and repeats
// the call while it returns 1, finding the next voice in `*iter` each time.
int iSNDpatchkey(int voice, int *iter) {
    if (!sndgs.chan || voice < 0 || voice >= sndgs.voicestotal)
        return 0;
    const uint8_t key = sndgs.chan[voice].patchkey;
    if (key == 0) {
        // A voice without a key is a group of its own: it is given once, and then `*iter` is no
        // longer negative.
        if (*iter < 0) {
            *iter = voice;
            return 1;
        }
        return 0;
    }
    for (int v = *iter + 1; v < sndgs.voicestotal; ++v) {
        const CHANPUB &c = sndgs.chan[v];
        if (c.patchkey == key && c.status == 1 && c.handle >= 0) {
            *iter = v;
            return 1;
        }
    }
    *iter = sndgs.voicestotal;
    // `*iter` now stands behind the last voice, so a further call for the group finds nothing
    // either.
    return 0;
}

// Starts one timbre and returns its handle, or -9. It tries the timbre's render modes in turn
// until one has free voices and the platform accepts the sound.
int SNDBANKI_playtimbre(int bank, int patch, void *base, SNDPLAYOPTS *opts, SNDIPATCHHEADER *hdr, int key,
                        int velocity, int masterdetune) {
    int position = 0;
    int result = -9;
    const int numchan = hdr->numchan;
    const int row = numchan - 1;
    while (const int mode = SNDI_validrendermode(&position, hdr)) {
        int first = 0, last = 0;
        SNDPLATFORM_getvoicerange(mode, &first, &last);
        int handle = 0;
        const int master =
            SNDVOICEI_alloc(numchan, static_cast<uint8_t>(hdr->priority), &handle, first, last);
        // No voices in this mode's range; the next mode may have some.
        if (master < 0)
            continue;
        CHANPUB &m = sndgs.chan[master];
        int pan = hdr->pan;
        if (hdr->randpan != 0) {
            pan += randrange(hdr->randpan);
            pan = pan < 0 ? 0 : pan > 127 ? 127 : pan;
        }
        m.builtinazimuth = SNDI_pantoazimuth(pan);
        // Detune counts hundredths of a key: key 62 over a base key of 60 with a detune of 10
        // gives 210.
        int detune = hdr->detune + (key - hdr->basekey) * 100;
        // The master detune is the same for all timbres of the patch and shifts them together; the
        // random part below is drawn for each timbre.
        if (masterdetune != 0)
            detune += masterdetune;
        if (hdr->randdetune != 0)
            detune += randrange(hdr->randdetune);
        m.initialdetune = static_cast<int16_t>(detune);
        m.pbendtable = hdr->pbendtable;
        m.pitchbend = opts->bend;
        m.bendrange = static_cast<int16_t>(hdr->bendrange * 100);
        int vol = hdr->vol;
        if (hdr->randvol != 0) {
            vol += randrange(hdr->randvol);
            if (vol > 127)
                vol = 127;
        }
        if (vol < 0)
            vol = 0;
        // Velocity scales the volume: 100 at velocity 64 gives 6400 / 127, cut to 50.
        const int8_t builtin = static_cast<int8_t>(vol * velocity / 127);
        // The voices keep pointers to the envelope and tables, which may lie in the bank's header,
        // so it must stay while they play.
        m.paenvelope = hdr->penvelope;
        // The envelope volume has 16 fraction bits.
        m.envvol = hdr->initialenvvol * 65536;
        SNDI_envelopesegment(&m, &hdr->penvelope[0]);
        m.ppitchlfo = hdr->plfopitch;
        m.pitchlfolength = hdr->lfopitchlength;
        m.pitchlfodepth = hdr->lfopitchdepth;
        // Drawn once for the timbre, so that the volume modulation of its channels runs in step.
        const uint8_t volEntry =
            hdr->lfovolrand > 0 ? static_cast<uint8_t>(iSNDrandom() % static_cast<uint32_t>(hdr->lfovolrand))
                                : 0;
        // The length is tested first, as the remainder by 0 is undefined.
        m.curpitchlfoentry = hdr->lfopitchrand != 0 && hdr->lfopitchlength != 0
                                 ? static_cast<uint8_t>(iSNDrandom() % hdr->lfopitchlength)
                                 : 0;
        m.timemult = opts->timemult;
        m.detunepitch = 0;
        m.progpitch = opts->pitchmult;
        m.bhandle = static_cast<int16_t>(bank);
        m.patnum = static_cast<uint16_t>(patch);
        m.sustainend = hdr->sustainend;
        m.frames = static_cast<uint32_t>(hdr->totalframes);
        m.samplerate = hdr->samplerate;
        m.samplerep = hdr->samplerep;
        m.numchan = static_cast<uint8_t>(numchan);
        iSNDcalcpitch(master);
        for (int c = 0; c < numchan; ++c) {
            CHANPUB &v = sndgs.chan[m.voices[c]];
            m.azimuthOffsets[c] = static_cast<uint16_t>(hdr->azimuth[c] - sndgs.srcchancfg3d[row][c]);
            v.rendermode = static_cast<uint16_t>(mode);
            v.builtinvol = builtin;
            v.programmedVol = static_cast<float>(opts->vol) / 127.0f;
            v.drylevel = opts->drylevel;
            v.fadePer100Hz = 0.0f;
            v.pvoltable = hdr->pvoltable;
            v.numenvelopes = hdr->numenvelopes;
            v.curenvelope = 0;
            v.releaseenvelope = hdr->releaseenvelope;
            // The envelope state is copied from the master, so it must be set up before this loop.
            v.paenvelope = m.paenvelope;
            v.envvol = m.envvol;
            v.envduration = m.envduration;
            v.envpertick = m.envpertick;
            v.vollfolength = hdr->lfovollength;
            v.curvollfoentry = volEntry;
            v.pvollfo = hdr->plfovol;
            iSNDcalcvol(m.voices[c]);
            v.isLfe = c == 5 ? 1 : 0;
        }
        for (int c = 0; c < numchan; ++c) {
            CHANPUB &v = sndgs.chan[m.voices[c]];
            // A single channel is placed by its pan and the play options together. Several
            // channels take fixed places from the fold-down table, and the options' azimuth and
            // elevation have no effect on them. The sums wrap at 65536.
            if (numchan == 1) {
                v.azimuth = static_cast<uint16_t>(m.builtinazimuth + opts->azimuth + m.azimuthOffsets[0]);
                v.elevation = opts->elevation;
            } else {
                v.azimuth = static_cast<uint16_t>(
                    Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][row][c] * 256 + m.azimuthOffsets[c]);
                v.elevation = 0;
            }
            v.progfxlevel = opts->fxlevel0;
            for (int b = 0; b < Snd::gMaxFxBuses; ++b)
                v.pFxVolume[b] = static_cast<float>(opts->fxlevel0) / 127.0f;
        }
        if (SNDPLATFORM_playtimbre(hdr, base, master, opts->timemult, opts->lowpasscutoff,
                                   opts->highpasscutoff) >= 0)
            return handle;
        // The platform turned the sound down, so its voices go back before the next mode is tried.
        for (int c = numchan - 1; c >= 0; --c)
            SNDVOICEI_free(m.voices[c]);
        result = -9;
    }
    return result;
}

// Plays the timbres that match key and velocity, and joins them into a group if more than one is
// live. Returns the handle of the last one started, or -9 when none matches. It does not enter the
// critical section itself; SNDBANK_play does that around it.
int SNDBANKI_playpatch(int handle, int patch, SNDPLAYOPTS *opts) {
    SNDI_checkplayopts(opts);
    if (SNDBANKI_valid(handle) < 0)
        return -8;
    BANKVER5 *bank = sndgs.banklist[handle].phdr;
    if (patch < 0 || patch >= bank->numpatches)
        return -8;
    TAGGEDPATCH *p = SNDBANKI_getppatch(bank, patch);
    if (!p)
        return -8;
    void *base = bank;
    const int key = SNDBANKI_findfreekey();
    int result = -9;
    int handles[kMaxTimbres];
    int count = 0;
    int masterdetune = 0;
    const uint8_t *at = reinterpret_cast<const uint8_t *>(p) + 4;
    SNDIPATCHHEADER hdr;
    for (int t = 0; t < kMaxTimbres; ++t) {
        const int more = SNDI_parsetimbre(&at, &hdr);
        // Only the first timbre's value counts, even if that timbre is not played.
        if (t == 0 && hdr.masterranddetune != 0)
            masterdetune = randrange(hdr.masterranddetune);
        // Both ends of the ranges belong to them, and several timbres may match the same note.
        if (hdr.velmin <= opts->velocity && opts->velocity <= hdr.velmax && hdr.keymin <= opts->keynum &&
            opts->keynum <= hdr.keymax) {
            result = SNDBANKI_playtimbre(handle, patch, base, opts, &hdr, opts->keynum, opts->velocity,
                                         masterdetune);
            // The patch plays as a whole or not at all, so the timbres already started are
            // stopped.
            if (result < 0) {
                for (int i = 0; i < count; ++i)
                    SNDstop(handles[i]);
                return result;
            }
            handles[count++] = result;
            SNDBANKI_userdatacallback(&hdr, result, 1);
        }
        if (!more)
            break;
    }
    // Some sounds may be over by now, for instance when a later timbre took their voices, so only
    // live ones are grouped.
    int live[kMaxTimbres];
    int alive = 0;
    for (int i = 0; i < count; ++i)
        if (!SNDover(handles[i]))
            live[alive++] = handles[i];
    // A single sound needs no group; with key 0, iSNDpatchkey gives back just that voice.
    if (alive == 1) {
        const int v = SNDVOICEI_get(live[0]);
        sndgs.chan[v].ismaster = 0;
        sndgs.chan[v].patchkey = 0;
    } else {
        for (int i = 0; i < alive; ++i) {
            const int v = SNDVOICEI_get(live[i]);
            sndgs.chan[v].patchkey = static_cast<uint8_t>(key);
            // The last live sound becomes the master. Unless it has already ended, the last one
            // started is that sound, and its handle is the one returned.
            sndgs.chan[v].ismaster = i == alive - 1 ? 1 : 0;
        }
    }
    return result;
}

// Holds the critical section for the whole start, so that no bank is removed and no voice changes
// hands in between. Gives -14 when the library is not installed.
int SNDBANK_play(int handle, int patch, SNDPLAYOPTS *opts) {
    SNDSYS_entercritical();
    const int r = sndgs.installed ? SNDBANKI_playpatch(handle, patch, opts) : -14;
    SNDSYS_leavecritical();
    return r;
}
