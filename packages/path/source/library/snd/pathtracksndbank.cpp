// The bank track: a node is a run of patches of a sub-bank's sound bank,
// played one voice at a time (one patch per beat for nodes played by beat).

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndbankasync.hpp"

namespace Path {

// Plays nodes as patches of sound banks held in a table of sub-bank slots. A slot is filled either
// by loading a bank from memory or by attaching a bank that someone else owns, and Play finds it
// by sub-bank number. One request is remembered in mRequest, with mHandle holding the bank it came
// from, not the voice. CheckStatus turns the voice's remaining time into the track's status and
// forgets the voice once it has ended. Level and pitch setters act on the current voice and also
// store the value for the next one.
PathTrackSndBank::PathTrackSndBank(int subbanks) : PathTrackSnd(6) {
    mMaxSubBanks = subbanks > 0 ? subbanks : 0;
    // A track without sub-banks is complete with no table. When the allocation below fails, the
    // count stays above 0 with a null table, which is how IsMade tells the two apart.
    if (mMaxSubBanks == 0)
        return;
    mSubBanks = static_cast<PATHSUBBANKSTATUS *>(PATHI_memalloc(sizeof(PATHSUBBANKSTATUS) * mMaxSubBanks));
    if (!mSubBanks)
        return;
    std::memset(static_cast<void *>(mSubBanks), 0, sizeof(PATHSUBBANKSTATUS) * mMaxSubBanks);
    for (int i = 0; i < mMaxSubBanks; ++i) {
        // Sub-bank 0 and bank handle 0 are valid, so the zeroed slots need -1 to count as free.
        mSubBanks[i].subbanknum = -1;
        mSubBanks[i].bankhandle = -1;
    }
}

PathTrackSndBank::~PathTrackSndBank() {
    // Each removal searches the slot table, so the table is freed last.
    if (mSubBanks)
        for (int n = 0; n < GetNumSubBanks(); ++n)
            RemoveSubBank(n);
    PATHI_memfree(mSubBanks);
}

int PathTrackSndBank::Stop() {
    {
        PathSndCritical critical;
        if (mRequest.requesthandle >= 0)
            SNDstop(mRequest.requesthandle);
    }
    mStatus.readyforrequest = 1;
    // With no bank handle, the next CheckStatus takes its short way out and reports an idle track
    // that is ready for a request.
    mHandle = -1;
    mRequest.requesthandle = -1;
    UpdateStatus();
    return 0;
}

int PathTrackSndBank::Play(int node, unsigned int offset, int beat, int, unsigned int duration) {
    // The upper 16 bits of the offset are the sub-bank, the lower 16 its first patch. Offset
    // 0x00020005 with beat 3 plays patch 5 + 3 - 1 = 7 of sub-bank 2.
    PATHSUBBANKSTATUS *s = GetSubBankPtr(static_cast<int>(offset >> 16));
    if (!s || !s->ready || s->bankhandle < 0)
        return -1;
    const int patch = static_cast<int>(offset & 0xFFFF) + beat - 1;
    int voice;
    {
        PathSndCritical critical;
        // Stopping the old voice and starting the new one share one critical section, so the timer
        // pass never sees the track between the two.
        if (mRequest.requesthandle >= 0)
            SNDstop(mRequest.requesthandle);
        voice = SNDBANK_play(s->bankhandle, patch, mSndPlayOpts);
        // The effect send is set on every new voice from the values SetFXSendLevel kept; pitch,
        // stretch and dry level come in through the play options.
        if (voice >= 0)
            SNDfxlevel(voice, mFXBus, mFXSendLevel);
        mHandle = s->bankhandle;
    }
    if (voice < 0) {
        mRequest.requesthandle = -1;
        return voice;
    }
    mRequest.node = node;
    // Beats arrive counted from 1 and are stored from 0, as CheckStatus expects when it counts the
    // beats left.
    mRequest.beat = beat - 1;
    mRequest.duration = static_cast<int>(duration);
    mRequest.requesthandle = voice;
    mPatchNum = patch;
    s->lastplaytime = static_cast<int>(milliseconds);
    mUpdateStatus = 1;
    return voice;
}

void PathTrackSndBank::CheckStatus() {
    auto clear = [this] {
        std::memset(&mStatus, 0, sizeof(mStatus));
        mStatus.currentrequest = -1;
        mStatus.currentnode = -1;
        mStatus.playingnode = -1;
        mStatus.timeremaining = -1;
        mStatus.readyforrequest = 1;
    };
    if (mHandle < 0) {
        clear();
        return;
    }
    PathSndCritical critical;
    // The status starts out idle, so the paths below that find no live voice can leave it as it
    // is.
    clear();
    if (mPatchNum >= 0 && mRequest.requesthandle >= 0) {
        SNDSAMPLEFORMAT format{};
        SNDSAMPLEATTR attr{};
        SNDSAMPLEDESC desc{};
        if (SNDBANK_patchinfo(mHandle, mPatchNum, &format, &attr, &desc) < 0) {
            mRequest.requesthandle = -1;
            mRequest.node = -1;
            mHandle = -1;
        } else {
            const int hundredths = SNDtimeremaining(mRequest.requesthandle);
            if (hundredths < 0) {
                // The voice ended.
                mRequest.requesthandle = -1;
                mHandle = -1;
                mUpdateStatus = 0;
                return;
            }
            const int left = hundredths * 10;
            // Length of one patch in milliseconds: 24,000 frames at 48,000 per second give 500. A
            // sample rate of 0 gives length 0 instead of a division by zero.
            const int length = format.samplerate
                                   ? bFloatToInt(static_cast<float>(desc.totalframes) /
                                                 static_cast<float>(format.samplerate) * 1000.0f)
                                   : 0;
            int beatsleft = 0;
            mStatus.nodeduration = static_cast<unsigned int>(length);
            const ROUTEWEAVENODE *n = PATHI_getnode(mRequest.node);
            // A node played by beat spans one patch per beat. With 4 beats of 500 ms, stored beat
            // 1 and 300 ms left in the voice, the node lasts 2000 ms, 4 - 1 - 1 = 2 beats follow,
            // and 2 * 500 + 300 = 1300 ms are left.
            if (n && n->Get(kExtra_beat_playbeats)) {
                const int beats = n->Get(kNode_beats);
                mStatus.nodeduration = static_cast<unsigned int>(length * beats);
                beatsleft = beats - 1 - mRequest.beat;
            }
            mStatus.currentnode = mRequest.node;
            mStatus.playingnode = mRequest.node;
            mStatus.currentrequest = mRequest.requesthandle;
            mStatus.timebuffered = length;
            mStatus.timeleftinnode = static_cast<unsigned int>(beatsleft * length + left);
            mStatus.playingbeat = mRequest.beat;
            // Covers the current voice alone, unlike timeleftinnode, which includes the beats
            // still to come.
            mStatus.timeremaining = left;
            mRequest.duration = length;
            mRequest.timeremaining = left;
            // The voice's programmed volume is the track's while it plays.
            const int volume = SNDCTRL_getprogvol(mRequest.requesthandle);
            if (volume >= 0)
                mVolume = volume;
        }
    }
    mUpdateStatus = 0;
}

// The track holds a single request, so 0 is the one valid index. The answer is as old as the last
// CheckStatus.
int PathTrackSndBank::TimeRemaining(int request) {
    return request == 0 ? mStatus.timeremaining : -1;
}

void PathTrackSndBank::UpdateSendGain() {
    PathSndCritical critical;
    // Gain 0.5, volume 100 and dry level 127 give 0.5 * 100 * 127 / 127 = 50.
    if (mRequest.requesthandle >= 0)
        SNDvol(mRequest.requesthandle, bFloatToInt(GetGain() * static_cast<float>(GetVolume()) *
                                                   static_cast<float>(GetDryLevel()) / 127.0f));
    for (int i = 0; i < mMaxChannelSets; ++i)
        if (mChannelSets[i].channelset >= 0)
            SetChannelsVolume(static_cast<short>(i), mChannelSets[i].volume, -1, -1, -1);
}

int PathTrackSndBank::SetDryLevel(int level) {
    int r;
    {
        PathSndCritical critical;
        r = SNDCTRL_drylevel(mRequest.requesthandle, level);
    }
    mDryLevel = level;
    // Kept in the play options so that the next voice starts with this level, whatever the library
    // answered for the current one.
    mSndPlayOpts->drylevel = static_cast<int8_t>(level);
    return r;
}

// One bus and level are remembered, so a call for another bus replaces what Play will set on the
// next voice.
int PathTrackSndBank::SetFXSendLevel(int bus, int level) {
    int r;
    {
        PathSndCritical critical;
        r = SNDfxlevel(mRequest.requesthandle, bus, level);
    }
    mFXBus = bus;
    mFXSendLevel = level;
    return r;
}

int PathTrackSndBank::SetPitchMult(int mult) {
    // Unchanged is no failure; a multiplier out of range is.
    if (const int checked = PathTrackSnd::SetPitchMult(mult))
        return checked < -1 ? checked : 0;
    PathSndCritical critical;
    const int r = SNDpitchmult(mRequest.requesthandle, mult);
    // The base compares new values with the play options, so they are updated after its check;
    // updated earlier, every change would look unchanged.
    mSndPlayOpts->pitchmult = static_cast<uint16_t>(mult);
    mPitchMult = mult;
    return r;
}

int PathTrackSndBank::SetStretchMult(int mult) {
    if (const int checked = PathTrackSnd::SetStretchMult(mult))
        return checked < -1 ? checked : 0;
    PathSndCritical critical;
    const int r = SNDCTRL_timemult(mRequest.requesthandle, mult);
    mSndPlayOpts->timemult = static_cast<uint16_t>(mult);
    return r;
}

PATHSUBBANKSTATUS *PathTrackSndBank::GetSubBankPtr(int n) {
    // Free slots carry -1, so a search for a negative number would return one of them as a loaded
    // sub-bank.
    if (n < 0)
        return nullptr;
    for (int i = 0; i < GetMaxSubBanks(); ++i)
        if (mSubBanks[i].subbanknum == n)
            return &mSubBanks[i];
    return nullptr;
}

// Does not reserve the slot: it is found again until its subbanknum is set.
PATHSUBBANKSTATUS *PathTrackSndBank::GetAvailSubBankPtr() {
    for (int i = 0; i < GetMaxSubBanks(); ++i)
        if (mSubBanks[i].subbanknum < 0)
            return &mSubBanks[i];
    return nullptr;
}

// `data` is the sub-bank's file: the 40-byte header, then the sound bank. The
// file is as long as the track's info says the sub-bank is; a bank that does
// not fit in it is refused.
int PathTrackSndBank::AddSubBank(int n, void *data) {
    // The slot must already carry number n; this call does not claim one.
    PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
    if (!s || !data || !mTrackInfo || n >= GetNumSubBanks())
        return -8;
    const uint8_t *info = mTrackInfo->SubBank(n);
    // Both sizes count units of 1024 bytes and are added in 64 bits. Sizes 3 and 1 make 4096
    // bytes, which leaves 4056 for the bank after the 40-byte header. The upper limit keeps the
    // cast to int below in range.
    const uint64_t bytes =
        (static_cast<uint64_t>(MapGetBits(info, kSubBank_aramsize)) + MapGetBits(info, kSubBank_mramsize)) *
        1024u;
    if (bytes < static_cast<uint64_t>(kSize_PATHMUSHEADER) + sizeof(BANKVER5) || bytes > 0x7FFFFFFF)
        return -8;
    auto *bank = reinterpret_cast<BANKVER5 *>(static_cast<char *>(data) + kSize_PATHMUSHEADER);
    if (SNDBANKI_check(bank, static_cast<int>(bytes) - kSize_PATHMUSHEADER, nullptr, 0) < 0)
        return -8;
    return SNDBANK_asyncloadmem(&s->bankhandle, bank);
}

// Asks the loader about its load as a whole, not about n; a number with no slot counts as done
// with 0.
int PathTrackSndBank::AddSubBankDone(int n) {
    return GetSubBankPtr(n) ? SNDBANK_asyncloadmemdone() : 0;
}

int PathTrackSndBank::DetachSubBankHeader(int n, int freeable) {
    PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
    if (!s || s->bankhandle < 0 || freeable != 7)
        return -8;
    const int size = SNDbankheadersize(s->bankhandle);
    // The copy is allocated and filled before the file is freed, so a failure leaves the sub-bank
    // as it was.
    void *header = size > 0 ? PATHI_memalloc(static_cast<unsigned int>(size)) : nullptr;
    if (!header)
        return -8;
    SNDbankheadercopy(header, s->bankhandle);
    PATHI_memfree(s->filedata);
    s->filedata = static_cast<char *>(header);
    return 0;
}

int PathTrackSndBank::RemoveSubBank(int n) {
    PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
    if (!s || s->bankhandle < 0)
        return 0;
    int r = 0;
    // An attached bank belongs to its owner and is merely forgotten. A bank of the track's own is
    // taken out of the library before its memory is freed.
    if (!s->external) {
        r = SNDbankremove(s->bankhandle);
        PATHI_memfree(s->filedata);
    }
    s->filedata = nullptr;
    s->subbanknum = -1;
    s->bankhandle = -1;
    s->ready = 0;
    s->external = 0;
    return r;
}

int PathTrackSndBank::AttachSubBank(int n, int bankhandle) {
    // -188 means that the number is taken, -13 that no slot is free.
    if (GetSubBankPtr(n))
        return -188;
    PATHSUBBANKSTATUS *s = GetAvailSubBankPtr();
    if (!s)
        return -13;
    s->ready = 1;
    s->external = 1;
    s->info.Set(kSubBank_priority, 100);
    s->subbanknum = n;
    s->bankhandle = bankhandle;
    return 0;
}

int PathTrackSndBank::DetachSubBank(int n) {
    PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
    if (!s)
        return -8;
    // Read first, because RemoveSubBank resets it to -1. For an attached bank nothing is unloaded,
    // and the caller gets back the handle it passed in.
    const int handle = s->bankhandle;
    RemoveSubBank(n);
    return handle;
}

} // namespace Path
