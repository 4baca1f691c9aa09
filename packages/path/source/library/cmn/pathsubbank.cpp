// Sub-banks of bank tracks: one file each, loaded through the platform
// adapter into a slot of the track's implementation over task passes, and
// unloaded again to keep within the track's budget by its purge mode.

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoovur.hpp"

#include <cstdio>

using namespace Path;

namespace {

uint32_t Info(const PATHSUBBANKINFO &info, MapField f) {
    return static_cast<uint32_t>(info.Get(f));
}

// The sub-bank's file: the music file's name without its last four
// characters (all of a shorter one), the number and ".mus".
void FileName(const PATHTRACK *t, int n, char *out, size_t size) {
    // The name may fill its array without a terminator, so both the length and the print are
    // bounded. "music.mus" with number 3 gives "music3.mus".
    const int length = static_cast<int>(strnlen(t->musicfilename, sizeof(t->musicfilename)));
    std::snprintf(out, size, "%.*s%d.mus", length >= 4 ? length - 4 : length, t->musicfilename, n);
}

// Frees a slot whose load went no further.
void FreeSlot(PATHSUBBANKSTATUS *slot) {
    PATHI_memfree(slot->filedata);
    slot->filedata = nullptr;
    slot->subbanknum = -1;
    slot->ready = 0;
}

} // namespace

// Starts a load and returns 0 even while it is still running. A track loads one sub-bank at a
// time: a second request gets -9999 until the first is over.
int PATHI_loadbankdata(PATHTRACK *t, int n, int bytes) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return -14;
    if (n < 0 || n >= imp->GetNumSubBanks())
        return -8;
    if (t->loadingsubbank >= 0)
        return -9999;
    if (imp->GetSubBankPtr(n))
        return -188;
    PATHSUBBANKSTATUS *slot = imp->GetAvailSubBankPtr();
    if (!slot)
        return -13;
    slot->ready = 0;
    slot->subbanknum = n;
    char name[160];
    FileName(t, n, name, sizeof(name));
    int op = PATH_NOFILEOP;
    slot->filedata = IPathToOvur::ovurimp ? IPathToOvur::ovurimp->LoadFile(name, op, bytes) : nullptr;
    if (!slot->filedata) {
        // A file that could not be read leaves no slot behind: a later load tries again.
        FreeSlot(slot);
        return -39;
    }
    // These fields must be set before the first poll, since PATHI_subbankready reads its stage
    // from them. The task pass keeps polling for as long as loadingsubbank is not negative.
    t->loadingsubbank = n;
    t->loadingfile = 1;
    t->fileop = op;
    // A load still under way counts as success here; only a bank that was refused is passed on.
    return PATHI_subbankready(t, n) == -39 ? -39 : 0;
}

// Moves a load on through two stages, first the file and then the implementation taking it in, and
// returns -9999 while either is unfinished. Both can complete in one call.
int PATHI_subbankready(PATHTRACK *t, int n) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return -14;
    PATHSUBBANKSTATUS *slot = n >= 0 && n < imp->GetNumSubBanks() ? imp->GetSubBankPtr(n) : nullptr;
    if (!slot || !slot->filedata)
        return -8;
    if (t->loadingfile) {
        if (!IPathToOvur::ovurimp || !IPathToOvur::ovurimp->LoadFileDone(t->fileop, slot->filedata))
            return -9999;
        t->fileop = PATH_NOFILEOP;
        t->freeable = imp->AddSubBank(n, slot->filedata);
        // Cleared at once so that later polls go to the second stage and do not add the same data
        // again.
        t->loadingfile = 0;
        if (t->freeable < 0) {
            // The file holds no bank the sound library takes.
            FreeSlot(slot);
            t->loadingsubbank = -1;
            t->freeable = 0;
            return -39;
        }
    }
    if (t->loadingsubbank >= 0) {
        if (!imp->AddSubBankDone(n))
            return -9999;
        // The header is detached only once the implementation reports that it is done with adding
        // the bank.
        imp->DetachSubBankHeader(n, t->freeable);
        t->freeable = 0;
        t->loadingsubbank = -1;
    }
    slot->subbanknum = n;
    slot->ready = 1;
    return 0;
}

int PATHI_unloadbank(PATHTRACK *t, int n) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return -14;
    PATHSUBBANKSTATUS *slot = n >= 0 && n < imp->GetNumSubBanks() ? imp->GetSubBankPtr(n) : nullptr;
    if (!slot)
        return -8;
    // The upper 16 bits of a sample offset hold the sub-bank number, so 0x00030010 lies in
    // sub-bank 3. A track whose node plays from this bank is stopped before its data goes.
    if (t->node >= 0 && static_cast<int>(PATHI_sampleoffset(t->node) >> 16) == n)
        PATHI_stop(t);
    // Read before the removal, so the totals do not depend on what it leaves in the slot.
    const uint32_t aram = Info(slot->info, kSubBank_aramsize), mram = Info(slot->info, kSubBank_mramsize);
    const int r = imp->RemoveSubBank(n);
    // The totals are unsigned: without the test, taking away more than was counted would wrap to a
    // huge use.
    t->subbankaramuse = t->subbankaramuse > aram ? t->subbankaramuse - aram : 0;
    t->subbankmramuse = t->subbankmramuse > mram ? t->subbankmramuse - mram : 0;
    if (t->loadingsubbank == n)
        t->loadingsubbank = -1;
    return r;
}

// Unloads the sub-bank with the smallest lastplaytime, the lower number on a tie. Times that are
// negative or from 0x07FFFFFF up are passed over, and if no candidate is left the result is 0 with
// nothing unloaded.
int PATHI_unloadmostneglectedsubbank(PATHTRACK *t) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return -14;
    int choice = -1, oldest = 0;
    for (int n = 0; n < imp->GetNumSubBanks(); ++n) {
        const PATHSUBBANKSTATUS *slot = imp->GetSubBankPtr(n);
        if (!slot || slot->lastplaytime < 0 || slot->lastplaytime >= 0x07FFFFFF)
            continue;
        if (choice < 0 || slot->lastplaytime < oldest) {
            choice = n;
            oldest = slot->lastplaytime;
        }
    }
    return choice < 0 ? 0 : PATHI_unloadbank(t, choice);
}

// Makes room if the purge mode asks for it, then starts the load and counts its memory. At most
// one sub-bank is unloaded per call.
int PATHI_loadbank(PATHTRACK *t, int n) {
    IPathTrack *imp = t->trackimp;
    if (!imp)
        return -14;
    if (n < 0 || n >= imp->GetNumSubBanks())
        return -8;
    if (imp->GetSubBankPtr(n))
        return -188;
    const PATHTRACKINFO *info = PATHI_gettrackinfo(t->trackID);
    if (!info)
        return -8;
    const auto *sub = reinterpret_cast<const PATHSUBBANKINFO *>(info->SubBank(n));
    const uint32_t aram = Info(*sub, kSubBank_aramsize), mram = Info(*sub, kSubBank_mramsize);
    const uint32_t maxaram = static_cast<uint32_t>(info->Get(kTrackInfo_maxaram));
    const uint32_t maxmram = static_cast<uint32_t>(info->Get(kTrackInfo_maxmram));
    const bool free = imp->GetAvailSubBankPtr() != nullptr;
    // True when room has to be made. With 300 in use, 120 to add and a limit of 400 it is, as 420
    // is too much. A maxaram of 0 turns off both memory limits and leaves only the lack of a slot.
    const bool room = maxaram == 0
                          ? !free
                          : t->subbankaramuse + aram > maxaram || t->subbankmramuse + mram > maxmram || !free;
    const int purge = info->Get(kTrackInfo_purgemode);
    if (room && purge == 2) {
        int choice = -1;
        for (int k = 0; k < imp->GetNumSubBanks(); ++k) {
            const PATHSUBBANKSTATUS *slot = imp->GetSubBankPtr(k);
            if (!slot)
                continue;
            const PATHSUBBANKSTATUS *best = choice >= 0 ? imp->GetSubBankPtr(choice) : nullptr;
            const uint32_t priority = Info(slot->info, kSubBank_priority);
            // Lowest priority goes first, then the smallest lastplaytime. Unlike purge mode 1, no
            // sub-bank is exempt because of its time.
            if (!best || priority < Info(best->info, kSubBank_priority) ||
                (priority == Info(best->info, kSubBank_priority) && slot->lastplaytime < best->lastplaytime))
                choice = k;
        }
        if (choice >= 0)
            PATHI_unloadbank(t, choice);
    } else if (room && purge == 1) {
        PATHI_unloadmostneglectedsubbank(t);
    }
    // Sizes are in units of 1024 bytes: 200 and 56 make 262144. The sum is formed in 64 bits and
    // capped, as the loader takes an int.
    const uint64_t bytes = (static_cast<uint64_t>(aram) + mram) * 1024u;
    const int r = PATHI_loadbankdata(t, n, bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes));
    if (r != 0)
        return r;
    t->subbankaramuse += aram;
    t->subbankmramuse += mram;
    // PATHI_unloadbank later subtracts the sizes kept in this copy, and purge mode 2 compares its
    // priority.
    if (PATHSUBBANKSTATUS *slot = imp->GetSubBankPtr(n))
        std::memcpy(slot->info.bytes, sub->bytes, sizeof(slot->info.bytes));
    return 0;
}
