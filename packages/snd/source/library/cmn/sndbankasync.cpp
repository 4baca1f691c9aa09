// Sample banks entering a slot in the background: from an image already in
// main memory (its device parts moved by a 100 Hz client), or streamed from
// a file through four load buffers in the caller's memory.

#include "snd/source/library/cmn/sndbankasync.hpp"

#include "ovurcore/filesys/filesys.hpp"

#include <cstdio>
#include <cstring>

// Loads run as state machines that advance a step per callback, with one shared state record for
// file loads and one for memory loads. A file load opens, reads and checks the header from a
// server client, then hands over to a 100 Hz client that moves buffers through reading, header
// copying and device transfer. Errors set a flag, and the abort routine is called again on later
// callbacks until nothing is in flight. A bank slot stays locked from the start of a background
// load until its patches are resolved. Completion is polled through the two done functions.
SNDBANKASYNCSTATE sndbas = {nullptr, 100, 0, {}};
SNDBANKASYNCMEMSTATE sndbams = {};

namespace {

constexpr int kMemIopPiece = 0x18000;
constexpr int kMemSpuPiece = 65536;
constexpr int kMaxHeader = 16 * 1024 * 1024;
// A non-null value with no bank behind it. It sits in the slot's phdr during a file load and must
// not be dereferenced; SNDBANKI_asyncresolve replaces it with the real header, or an abort clears
// the slot.
BANKVER5 *const kPlaceholder = reinterpret_cast<BANKVER5 *>(uintptr_t(1));

// Makes one pass over the patches for each kind of device memory, handing each patch the base
// address its samples were loaded at. Device addresses must therefore be final before this runs. A
// part with size zero or less is skipped, and so are patch numbers that give a null patch.
void ResolveAll(BANKVER5 *bank, const BANKLIST &slot) {
    for (int pass = 0; pass < 2; ++pass) {
        const int type = pass == 0 ? SNDMEMLOC_IOP : SNDMEMLOC_SPU;
        const int size = pass == 0 ? bank->iopcpusize : bank->spusize;
        if (size <= 0)
            continue;
        int scratch = 0;
        for (int n = 0; n < bank->numpatches; ++n)
            if (TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n))
                SNDBANKI_asyncresolvepatch(type, p, pass == 0 ? slot.piopram : slot.pspuram, &scratch);
    }
}

uint8_t *Buffer(const SNDASYNCLOADBUFFER &b) {
    return b.ploadbuf.get();
}

// The handle is read as signed, so zero and negative values count as nothing to wait for. That is
// why buffers can start out with a handle of -1.
bool Outstanding(const CmnRequestHandle &h) {
    return static_cast<int32_t>(h.handle) > 0 && !SNDPLATFORM_downloadcompleteNew(h);
}

// Marks the load as failed without releasing anything, since reads or transfers may still be using
// the buffers. The first message and the first error win: later failures met while the load winds
// down are silent and leave lasterror alone.
void Fail(SNDBANKASYNCINSTANCE *pi, int error, const char *what) {
    if (!pi->aborting)
        SNDI_message("bank file %s: %s", sndbas.filename, what);
    pi->aborting = 1;
    if (sndbas.lasterror == 0)
        sndbas.lasterror = error;
}

} // namespace

// Memory load.

int SNDBANK_asyncloadmem(int *phandle, BANKVER5 *bank) {
    // Returns -7 for a refused image, -9 when no slot is free and -6 when device memory runs out.
    // On success 7 means the transfer goes on in the background and 8 means there were no device
    // parts to move. The image must stay in place, because the slot points straight at it and the
    // client reads from it on later ticks.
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
    slot = BANKLIST{bank, 0, 0, 0, {}};
    if (bank->iopcpusize > 0)
        slot.piopram = SNDPLATFORM_memalloc(SNDMEMLOC_IOP, bank->iopcpusize + 48);
    if (bank->spusize > 0)
        slot.pspuram = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, bank->spusize + 48);
    // A part counts as failed only if it has a size, because a zero address is normal for an
    // absent part. Whichever allocation did succeed is given back before the slot is cleared.
    if ((bank->iopcpusize > 0 && !slot.piopram) || (bank->spusize > 0 && !slot.pspuram)) {
        if (slot.piopram)
            SNDPLATFORM_memfree(SNDMEMLOC_IOP, slot.piopram);
        if (slot.pspuram)
            SNDPLATFORM_memfree(SNDMEMLOC_SPU, slot.pspuram);
        slot = BANKLIST{};
        SNDSYS_leavecritical();
        return -6;
    }
    if (bank->iopcpusize > 0 || bank->spusize > 0) {
        // The lock and the transfer state are set before the client is added, since the client
        // finds its slot through sndbams.bhandle from its first tick.
        slot.locked = 1;
        sndbams = SNDBANKASYNCMEMSTATE{1, 0, static_cast<uint16_t>(h), -1, {0, nullptr}, 0, 0};
        SNDSYS_add100hzclient(SNDBANKI_asyncloadmem100hz);
        SNDSYS_leavecritical();
        return 7;
    }
    ResolveAll(bank, slot);
    SNDSYS_leavecritical();
    return 8;
}

int SNDBANK_asyncloadmemdone() {
    return sndbams.loading ? 0 : 1;
}

// Starts at most one piece per tick, and none while the previous one is in flight. An
// I/O-processor part of 200000 bytes goes as 98304, 98304 and 3392 bytes over at least three
// ticks, then the sound RAM part follows. Resolving happens on a later tick than the last piece,
// once the check at the top has seen that piece finish.
void SNDBANKI_asyncloadmem100hz() {
    if (static_cast<int32_t>(sndbams.cmnRequestHandle.handle) > 0 &&
        !SNDPLATFORM_downloadcompleteNew(sndbams.cmnRequestHandle))
        return;
    BANKLIST &slot = sndgs.banklist[sndbams.bhandle];
    const BANKVER5 *bank = slot.phdr;
    const uint8_t *image = reinterpret_cast<const uint8_t *>(bank);
    auto start = [&](int type, const uint8_t *from, uint32_t to, int n) {
        sndbams.cmnRequestHandle = SNDPLATFORM_downloadNew(type, from, to, n, 0, 0);
        if (static_cast<int32_t>(sndbams.cmnRequestHandle.handle) < 0) {
            // No record came free: the same piece goes again at the next tick.
            sndbams.cmnRequestHandle = CmnRequestHandle{0, nullptr};
            return false;
        }
        return true;
    };
    if (sndbams.iopcpudownloaded < bank->iopcpusize) {
        const int left = bank->iopcpusize - sndbams.iopcpudownloaded;
        const int n = left < kMemIopPiece ? left : kMemIopPiece;
        // The progress count moves only when the request was accepted, so a refused piece is sent
        // again from the same offset.
        if (start(SNDMEMLOC_IOP, image + bank->hdrsize + sndbams.iopcpudownloaded,
                  slot.piopram + static_cast<uint32_t>(sndbams.iopcpudownloaded), n))
            sndbams.iopcpudownloaded += n;
        return;
    }
    if (sndbams.spudownloaded < bank->spusize) {
        const int left = bank->spusize - sndbams.spudownloaded;
        const int n = left < kMemSpuPiece ? left : kMemSpuPiece;
        // In the image the sound RAM samples follow the header part and the I/O-processor part,
        // hence both sizes in the source offset.
        if (start(SNDMEMLOC_SPU, image + bank->hdrsize + bank->iopcpusize + sndbams.spudownloaded,
                  slot.pspuram + static_cast<uint32_t>(sndbams.spudownloaded), n))
            sndbams.spudownloaded += n;
        return;
    }
    SNDBANKI_asyncloadmemresolve();
}

void SNDBANKI_asyncloadmemresolve() {
    BANKLIST &slot = sndgs.banklist[sndbams.bhandle];
    ResolveAll(slot.phdr, slot);
    // Unlocking comes after the patches are resolved, and loading drops after that, so a caller
    // that sees the load done finds a usable slot.
    slot.locked = 0;
    sndbams.loading = 0;
    SNDSYS_remove100hzclient(SNDBANKI_asyncloadmem100hz);
}

// File load.

int SNDBANK_asyncload(char *filename, int fileoffset, void *instancemem, int memsize,
                      void *(*mallocfn)(int)) {
    return SNDBANK_asyncloadi(filename, fileoffset, instancemem, memsize, mallocfn, false);
}

// Returns the bank handle, or a negative error if the load fails before this call ends. A handle
// means only that the load has begun; SNDBANK_asyncdone gives the outcome. The caller's memory
// holds the instance record and all four buffers, so it must stay untouched until then.
int SNDBANK_asyncloadi(const char *filename, int fileoffset, void *instancemem, int memsize,
                       void *(*mallocfn)(int), bool failgracefully) {
    // The buffers are sent to device memory by their arena offsets.
    if (!instancemem || !filename || !mallocfn || memsize < SNDBANKASYNC_MINMEM ||
        !bArenaContains(instancemem) || !bArenaContains(static_cast<uint8_t *>(instancemem) + memsize - 1)) {
        SNDI_message("bank file %s: no room for its load buffers", filename ? filename : "(none)");
        return -6;
    }
    SNDSYS_entercritical();
    const int h = SNDBANKI_alloc();
    if (h < 0) {
        SNDSYS_leavecritical();
        return -9;
    }
    sndgs.bankremove = SNDbankremove;
    // The slot is taken and locked at once, before anything is known about the bank.
    sndgs.banklist[h] = BANKLIST{kPlaceholder, 0, 0, 1, {}};
    auto *pi = static_cast<SNDBANKASYNCINSTANCE *>(instancemem);
    std::memset(pi, 0, sizeof(*pi));
    sndbas.pi = pi;
    sndbas.lasterror = 0;
    std::snprintf(sndbas.filename, sizeof(sndbas.filename), "%s", filename);
    pi->bhandle = static_cast<uint16_t>(h);
    pi->failgracefully = failgracefully;
    pi->mallocfn = mallocfn;
    pi->fileoffset = fileoffset;
    pi->loadbufsize = static_cast<uint16_t>(SNDBANKI_loadbufsize(memsize));
    for (int i = 0; i < 4; ++i) {
        SNDASYNCLOADBUFFER &b = pi->salb[i];
        // The buffers lie loadbufsize + 64 bytes apart and each start is rounded down to 64. With
        // the memory at address 4096 and buffers of 24576 bytes, the first starts at 4352 and the
        // second at 28992, leaving a 64-byte gap between them.
        const uintptr_t at = reinterpret_cast<uintptr_t>(instancemem) + 312 +
                             static_cast<uintptr_t>(i) * (pi->loadbufsize + 64u);
        b.ploadbuf.Offset = bArenaOffset(reinterpret_cast<void *>(at & ~uintptr_t(63)));
        b.dlhandle = -1;
        b.cmnRequestHandle = CmnRequestHandle{static_cast<uint32_t>(-1), nullptr};
        b.state = 0;
    }
    pi->openop = FILESYS_open(filename, 1, sndbas.readpriority, nullptr);
    if (pi->openop == 0)
        Fail(pi, -19, "its open could not be queued");
    // The client is registered before the direct call below because that call may already tear the
    // load down. If the open could not be queued, the abort removes the client again and this
    // function returns -19.
    iSNDserveraddclient(SNDBANKI_asyncservice);
    pi->synctaskadded = 1;
    SNDBANKI_asyncservice();
    const int result = sndbas.lasterror < 0 ? sndbas.lasterror : h;
    SNDSYS_leavecritical();
    return result;
}

// The 504 bytes are the 312 before the first buffer plus three gaps of 64, so the last buffer ends
// within memsize. For 50000 bytes, 49496 / 4 gives 12374, rounded down to 12352. The cap of 24576
// also keeps the result within the 16-bit loadbufsize.
int SNDBANKI_loadbufsize(int memsize) {
    int size = (memsize - 504) / 4;
    if (size > 24576)
        size = 24576;
    return size < 0 ? 0 : size & ~63;
}

// A non-null instance pointer is what marks a load as running, so this gives 0 until the very end,
// then 1 for success or the negative error.
int SNDBANK_asyncdone() {
    if (sndbas.pi)
        return 0;
    return sndbas.lasterror < 0 ? sndbas.lasterror : 1;
}

// Carries the load from the open to the first buffer, then hands over to SNDBANKI_asyncserver.
// While the load is aborting, each call goes to SNDBANKI_abortload, which may need several calls
// to finish.
void SNDBANKI_asyncservice() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    if (!pi)
        return;
    SNDSYS_entercritical();
    if (pi->aborting) {
        SNDBANKI_abortload();
        SNDSYS_leavecritical();
        return;
    }
    if (pi->openop) {
        const int status = FILESYS_opstatus(pi->openop);
        if (status == FILESYS_STATUS_PENDING) {
            SNDSYS_leavecritical();
            return;
        }
        const int handle = FILESYS_completeop(pi->openop);
        pi->openop = 0;
        if (status != FILESYS_STATUS_DONE || handle == 0) {
            Fail(pi, -19, "it could not be opened");
            SNDBANKI_abortload();
            SNDSYS_leavecritical();
            return;
        }
        pi->fhandle = handle;
        pi->fileopen = 1;
        // The bank's size is still unknown here, so up to four reads are queued blindly and some
        // may lie past the end of a small bank.
        SNDBANKI_asyncissuereads();
    }
    SNDASYNCLOADBUFFER &b0 = pi->salb[0];
    if (b0.state == 1 && FILESYS_opstatus(b0.fileop) != FILESYS_STATUS_PENDING) {
        const int status = FILESYS_opstatus(b0.fileop);
        const int got = FILESYS_completeop(b0.fileop);
        b0.fileop = 0;
        b0.state = 2;
        ++pi->readscompleted;
        const BANKVER5 *head = reinterpret_cast<const BANKVER5 *>(Buffer(b0));
        // The sizes are added in 64 bits so that three large values cannot wrap into a small
        // total. With fewer than 20 bytes read the sizes are not looked at.
        const int64_t total = got >= 20 ? int64_t(head->hdrsize) + head->iopcpusize + head->spusize : 0;
        if (status != FILESYS_STATUS_DONE || got < 20) {
            Fail(pi, -19, "its first bytes could not be read");
        } else if (head->hdrsize < 20 + 4 * int64_t(head->numpatches) || head->hdrsize > kMaxHeader ||
                   head->iopcpusize < 0 || head->spusize < 0 || total > 0x7FFFFFFF ||
                   head->numpatches > SNDBANK_MAXPATCHES) {
            SNDI_message("bank file %s: its part sizes %d, %d and %d are not those of a bank",
                         sndbas.filename, head->hdrsize, head->iopcpusize, head->spusize);
            pi->aborting = 1;
            sndbas.lasterror = -7;
        } else if (got < (total < pi->loadbufsize ? total : pi->loadbufsize)) {
            Fail(pi, -19, "it ends before its header part");
        }
        if (pi->aborting) {
            SNDBANKI_abortload();
            SNDSYS_leavecritical();
            return;
        }
        pi->totalbanksize = static_cast<int32_t>(total);
        pi->hdrxferremaining = head->hdrsize;
        pi->iopcpuxferremaining = head->iopcpusize;
        pi->spuxferremaining = head->spusize;
        const int iopsize = head->iopcpusize, spusize = head->spusize;
        pi->pbank = static_cast<BANKVER5 *>(pi->mallocfn(head->hdrsize));
        if (!pi->pbank) {
            // From here on a failure just sets the flag and returns. The service client is still
            // registered, so its next call runs the abort, which frees whatever device memory was
            // obtained.
            Fail(pi, -6, "no memory for its header part");
            SNDSYS_leavecritical();
            return;
        }
        if (iopsize > 0 && !(pi->piopcpuram = SNDPLATFORM_memalloc(SNDMEMLOC_IOP, iopsize + 64))) {
            Fail(pi, -6, "no I/O-processor memory for its samples");
            SNDSYS_leavecritical();
            return;
        }
        if (spusize > 0 && !(pi->pspuram = SNDPLATFORM_memalloc(SNDMEMLOC_SPU, spusize + 64))) {
            Fail(pi, -6, "no sound RAM for its samples");
            SNDSYS_leavecritical();
            return;
        }
        // The service client is dropped and its flag cleared before the 100 Hz client takes over,
        // so the two do not both drive the load. If the processing step fails, the new client sees
        // the flag on its first tick.
        iSNDserverremoveclient(SNDBANKI_asyncservice);
        pi->synctaskadded = 0;
        SNDBANKI_asyncprocess();
        SNDSYS_add100hzclient(SNDBANKI_asyncserver);
    }
    SNDSYS_leavecritical();
}

// A buffer's state goes from 0 (free) to 1 (reading), 2 (filled), 3 (being sent) and back to 0.
// Finished work is collected before new work is issued, so a buffer freed in this call can be read
// into again in the same call.
void SNDBANKI_asyncprocess() {
    SNDBANKI_asynccompletereads();
    SNDBANKI_asyncxferhdr();
    SNDBANKI_asynccompletedownload();
    SNDBANKI_asyncissuedownloads();
    SNDBANKI_asyncissuereads();
}

// Fills the ring in file order: read k goes to buffer k % 4 and covers the bank from k *
// loadbufsize. Once the size is known, no read starts at or past the bank's end and the last one
// is shortened to fit.
void SNDBANKI_asyncissuereads() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    while (!pi->aborting && static_cast<uint16_t>(pi->readsissued - pi->readscompleted) < 4) {
        SNDASYNCLOADBUFFER &b = pi->salb[pi->readsissued % 4];
        const int64_t at = int64_t(pi->readsissued) * pi->loadbufsize;
        const bool known = pi->pbank != nullptr || pi->totalbanksize > 0;
        if (b.state != 0 || (known && at >= pi->totalbanksize))
            return;
        int64_t n = pi->loadbufsize;
        if (known && pi->totalbanksize - at < n)
            n = pi->totalbanksize - at;
        b.fileop = FILESYS_read(pi->fhandle, pi->fileoffset + at, Buffer(b), n, sndbas.readpriority, nullptr);
        if (b.fileop == 0) {
            Fail(pi, -19, "a read could not be queued");
            return;
        }
        b.state = 1;
        ++pi->readsissued;
    }
}

// Collects reads strictly in order, stopping at the first one still pending even if later ones are
// done. The header copy and the transfers rely on that order.
void SNDBANKI_asynccompletereads() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    while (pi->readscompleted != pi->readsissued) {
        const int k = pi->readscompleted;
        SNDASYNCLOADBUFFER &b = pi->salb[k % 4];
        if (b.state != 1 || FILESYS_opstatus(b.fileop) == FILESYS_STATUS_PENDING)
            return;
        const int status = FILESYS_opstatus(b.fileop);
        const int got = FILESYS_completeop(b.fileop);
        b.fileop = 0;
        b.state = 2;
        ++pi->readscompleted;
        // Every byte of the bank the buffer covers must have come.
        int64_t want = pi->totalbanksize - int64_t(k) * pi->loadbufsize;
        if (want > pi->loadbufsize)
            want = pi->loadbufsize;
        // A bank of 60000 bytes with buffers of 24576 wants 24576 from each of the first two
        // reads, 10848 from the third and less than nothing from the fourth, so a blind read past
        // the end may come back short.
        if (status != FILESYS_STATUS_DONE || (want > 0 && got < want)) {
            b.state = 0;
            Fail(pi, -19, "a read failed or ended early");
        }
    }
}

// Copies the header part out of the buffers into pbank. With 30000 header bytes and buffers of
// 24576, the first buffer is copied whole and freed, and the second gives 5424 bytes and stays
// filled, with dloffset at 5424 where the samples begin.
void SNDBANKI_asyncxferhdr() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    while (pi->hdrxferremaining > 0 && pi->readscompleted != pi->processescompleted) {
        SNDASYNCLOADBUFFER &b = pi->salb[pi->processescompleted % 4];
        if (b.state != 2)
            return;
        const int n = pi->hdrxferremaining < pi->loadbufsize ? pi->hdrxferremaining : pi->loadbufsize;
        std::memcpy(reinterpret_cast<uint8_t *>(pi->pbank) +
                        int64_t(pi->processescompleted) * pi->loadbufsize,
                    Buffer(b), static_cast<size_t>(n));
        pi->hdrxferremaining -= n;
        // A buffer used up by the header needs no transfer, so both process counters move
        // together. The copy target above is computed from that count.
        if (pi->hdrxferremaining > 0 || n == pi->loadbufsize) {
            b.state = 0;
            ++pi->processescompleted;
            ++pi->processesissued;
        } else {
            pi->dloffset = n;
        }
    }
}

// Sends filled buffers on to device memory, in order, once the header is complete. One buffer can
// serve both parts: with dloffset at 5424 and 10000 I/O-processor bytes left, those go first, and
// the remaining 9152 bytes of a 24576-byte buffer can go to sound RAM.
void SNDBANKI_asyncissuedownloads() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    if (pi->hdrxferremaining > 0 || (pi->iopcpuxferremaining <= 0 && pi->spuxferremaining <= 0))
        return;
    while (static_cast<uint16_t>(pi->processesissued - pi->processescompleted) < 4 &&
           pi->processesissued != pi->readscompleted) {
        SNDASYNCLOADBUFFER &b = pi->salb[pi->processesissued % 4];
        if (b.state != 2)
            return;
        bool sent = false;
        auto send = [&](int type, uint32_t to, int n) {
            b.cmnRequestHandle = SNDPLATFORM_downloadNew(type, Buffer(b) + pi->dloffset, to, n, 0, 0);
            // A refused transfer ends a file load, whereas the memory load tries the same piece
            // again on its next tick.
            if (static_cast<int32_t>(b.cmnRequestHandle.handle) < 0) {
                Fail(pi, -19, "a transfer to device memory was refused");
                return false;
            }
            sent = true;
            pi->dloffset += n;
            return true;
        };
        if (pi->iopcpuxferremaining > 0) {
            const int room = pi->loadbufsize - pi->dloffset;
            const int n = pi->iopcpuxferremaining < room ? pi->iopcpuxferremaining : room;
            if (!send(SNDMEMLOC_IOP, pi->piopcpuram + static_cast<uint32_t>(pi->iopcpudownloaded), n))
                return;
            pi->iopcpudownloaded += n;
            pi->iopcpuxferremaining -= n;
        }
        if (pi->iopcpuxferremaining <= 0 && pi->spuxferremaining > 0 && pi->dloffset < pi->loadbufsize) {
            const int room = pi->loadbufsize - pi->dloffset;
            const int n = pi->spuxferremaining < room ? pi->spuxferremaining : room;
            if (!send(SNDMEMLOC_SPU, pi->pspuram + static_cast<uint32_t>(pi->spudownloaded), n))
                return;
            pi->spudownloaded += n;
            pi->spuxferremaining -= n;
        }
        if (!sent) {
            b.state = 0;
            ++pi->processesissued;
            ++pi->processescompleted;
            return;
        }
        b.state = 3;
        // Only the first buffer with samples can begin partway in, behind the header; the ones
        // after it are sent from their start.
        pi->dloffset = 0;
        ++pi->processesissued;
        if (pi->iopcpuxferremaining <= 0 && pi->spuxferremaining <= 0)
            return;
    }
}

// Frees buffers in the order they were sent, stopping at the first whose transfer is still
// running. Until then its bytes are still being read, so no new file read may land in it.
void SNDBANKI_asynccompletedownload() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    while (pi->processescompleted != pi->processesissued) {
        SNDASYNCLOADBUFFER &b = pi->salb[pi->processescompleted % 4];
        if (b.state == 3 && Outstanding(b.cmnRequestHandle))
            return;
        b.state = 0;
        ++pi->processescompleted;
    }
}

// Success needs every part handed over, then all transfers and reads collected and the close
// finished. Each unmet condition just returns and is tested again on the next tick.
void SNDBANKI_asyncserver() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    if (!pi)
        return;
    if (pi->aborting) {
        SNDBANKI_abortload();
        return;
    }
    SNDBANKI_asyncprocess();
    if (pi->aborting || pi->hdrxferremaining > 0 || pi->iopcpuxferremaining > 0 || pi->spuxferremaining > 0)
        return;
    if (!pi->closeop && pi->fileopen) {
        pi->closeop = FILESYS_close(pi->fhandle, sndbas.readpriority, nullptr);
        pi->fileopen = 0;
    }
    // The read-ahead may still be writing to buffers the bank does not need. The load must wait
    // for it, since the caller may reuse the memory once the load reports done.
    if (pi->processescompleted != pi->processesissued || pi->readscompleted != pi->readsissued)
        return;
    if (pi->closeop) {
        if (FILESYS_opstatus(pi->closeop) == FILESYS_STATUS_PENDING)
            return;
        FILESYS_completeop(pi->closeop);
        pi->closeop = 0;
    }
    SNDSYS_remove100hzclient(SNDBANKI_asyncserver);
    SNDBANKI_asyncresolve();
    // Cleared last, so that SNDBANK_asyncdone cannot report an end before the slot and lasterror
    // are settled.
    sndbas.pi = nullptr;
}

// Checks the complete header before the slot gets to see it. A refused bank gives back its device
// memory, empties the slot and leaves -7 for SNDBANK_asyncdone.
void SNDBANKI_asyncresolve() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    BANKLIST &slot = sndgs.banklist[pi->bhandle];
    char problem[160];
    // Only the header part stays in main memory: main-processor samples must lie in it.
    if (SNDBANKI_check(pi->pbank, pi->totalbanksize, problem, sizeof(problem), pi->pbank->hdrsize)) {
        SNDI_message("bank file %s refused: %s", sndbas.filename, problem);
        sndbas.lasterror = -7;
        if (pi->piopcpuram)
            SNDPLATFORM_memfree(SNDMEMLOC_IOP, pi->piopcpuram);
        if (pi->pspuram)
            SNDPLATFORM_memfree(SNDMEMLOC_SPU, pi->pspuram);
        slot = BANKLIST{};
        return;
    }
    slot.phdr = pi->pbank;
    slot.piopram = pi->piopcpuram;
    slot.pspuram = pi->pspuram;
    ResolveAll(pi->pbank, slot);
    slot.locked = 0;
}

// Winds a failed load down over as many calls as it takes, returning whenever an operation is
// pending. Device memory and the instance are let go only after reads and transfers are collected,
// since those still use them.
void SNDBANKI_abortload() {
    SNDBANKASYNCINSTANCE *pi = sndbas.pi;
    if (!pi)
        return;
    SNDBANKI_asynccompletereads();
    SNDBANKI_asynccompletedownload();
    if (pi->openop) {
        if (FILESYS_opstatus(pi->openop) == FILESYS_STATUS_PENDING)
            return;
        const int handle = FILESYS_completeop(pi->openop);
        pi->openop = 0;
        // An open that succeeds after the load was given up still yields a file handle, which has
        // to go through the close below.
        if (handle) {
            pi->fhandle = handle;
            pi->fileopen = 1;
        }
    }
    if (pi->readscompleted != pi->readsissued || pi->processescompleted != pi->processesissued)
        return;
    if (pi->fileopen) {
        pi->closeop = FILESYS_close(pi->fhandle, sndbas.readpriority, nullptr);
        pi->fileopen = 0;
    }
    if (pi->closeop) {
        if (FILESYS_opstatus(pi->closeop) == FILESYS_STATUS_PENDING)
            return;
        FILESYS_completeop(pi->closeop);
        pi->closeop = 0;
    }
    if (pi->synctaskadded) {
        iSNDserverremoveclient(SNDBANKI_asyncservice);
        pi->synctaskadded = 0;
    }
    SNDSYS_remove100hzclient(SNDBANKI_asyncserver);
    if (pi->piopcpuram)
        SNDPLATFORM_memfree(SNDMEMLOC_IOP, pi->piopcpuram);
    if (pi->pspuram)
        SNDPLATFORM_memfree(SNDMEMLOC_SPU, pi->pspuram);
    pi->piopcpuram = pi->pspuram = 0;
    sndgs.banklist[pi->bhandle] = BANKLIST{};
    // Ensures that an aborted load reports an error even if none was recorded, because
    // SNDBANK_asyncdone would take 0 for success.
    if (sndbas.lasterror == 0)
        sndbas.lasterror = -19;
    sndbas.pi = nullptr;
}
