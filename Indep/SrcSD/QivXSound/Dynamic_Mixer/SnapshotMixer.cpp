/*
 * Blends volume offsets from a bank of snapshots into the mix map's master channels. InitSnapshots
 * comes first, then AttachToMixMap ties each channel to its MixData. SetSnapshot and
 * SetSnapshotTimed only change a status; the next Update sees the flag change, picks one target
 * record per channel and moves the volumes toward it. Records are read in place from the caller's
 * data, which must stay valid until DestroySnapshots.
 */
#include "QivXSound/Dynamic_Mixer/SnapshotMixer.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"

#include <new>

namespace Tarvel {

void SnapshotChannel::SetMasterMixChProc(stMasterMixChProc *proc) {
    mpChProc = proc;
    // The base volume is read from the upper 16 bits of MixData when the channel is attached.
    // Update adds the snapshot volume to this base, not to its own last output, so offsets don't
    // pile up.
    mi16TarvelVolume =
        proc ? static_cast<int16_t>(static_cast<uint32_t>(proc->pMixChData_S->pMapParams->MixData) >> 16) : 0;
}

void SnapshotChannel::SetNewTarget(const SnapshotChannelData *record) {
    mpCurrentTarget = record;
    // The new fade starts from the volume reached so far, so a change of target in mid-fade causes
    // no jump.
    mi16LerpStartVolume = mi16SnapshotVolume;
    mfTimeThroughLerp = 0.0f;
}

void SnapshotChannel::Update(float dt) {
    if (!mpCurrentTarget)
        return;
    mfTimeThroughLerp += dt;
    const float attack = mpCurrentTarget->mfAttackTime;
    const int level = mpCurrentTarget->Level();
    if (attack > 0.0f) {
        // Capped at 1 so a long dt can't overshoot. With attack 2.0, start 0 and level -600, an
        // elapsed time of 0.5 gives f = 0.25 and a volume of -150.
        const float f = mfTimeThroughLerp / attack < 1.0f ? mfTimeThroughLerp / attack : 1.0f;
        mi16SnapshotVolume = static_cast<int16_t>(
            mi16LerpStartVolume + bFloatToInt(f * static_cast<float>(level - mi16LerpStartVolume)));
    } else {
        mi16SnapshotVolume = static_cast<int16_t>(level);
    }
    if (mpChProc)
        mpChProc->pMixChData_S->pMapParams->MixData = static_cast<int32_t>(
            static_cast<uint32_t>(static_cast<int16_t>(mi16TarvelVolume + mi16SnapshotVolume)) << 16);
    // Checked after the write, so the final level has reached MixData before the target is
    // dropped. From then on the channel leaves MixData alone until it gets a new target.
    if (mfTimeThroughLerp > attack) {
        mpCurrentTarget = nullptr;
        mfTimeThroughLerp = 0.0f;
    }
}

void SnapshotStatus::Update(float dt) {
    // Bit 0 is the state now and bit 1 the state at the last update. The copy must come before the
    // expiry below: an expiring snapshot goes from 3 to 2, and that difference triggers
    // retargeting on the next Update.
    mu8Flags = static_cast<uint8_t>((mu8Flags & ~2u) | (mu8Flags & 1u) << 1);
    if (mfTimeRemaining > 0.0f) {
        mfTimeRemaining -= dt;
        if (mfTimeRemaining <= 0.0f) {
            mu8Flags = static_cast<uint8_t>(mu8Flags & ~1u);
            // A time of zero or less means no countdown is running.
            mfTimeRemaining = -1.0f;
        }
    }
}

int SnapshotMixer::Construct() {
    meState = E_STATE_NOT_INITIALISED;
    mpSnapshotHdr = nullptr;
    mpChannels = nullptr;
    mpStatuses = nullptr;
    miNumChannels = miNumStatuses = 0;
    mbForceUpdate = false;
    return 1;
}

void SnapshotMixer::Update(float dt) {
    if (meState != E_STATE_INITIALISED)
        return;
    // Changes must be looked for before the statuses update, since that copies bit 0 over bit 1
    // and hides the difference.
    if (mbForceUpdate || ActiveSnapshotsChanged())
        UpdateMixerTargets();
    mbForceUpdate = false;
    for (int s = 0; s < miNumStatuses; ++s)
        mpStatuses[s].Update(dt);
    for (int c = 0; c < miNumChannels; ++c)
        mpChannels[c].Update(dt);
}

int SnapshotMixer::DestroySnapshots() {
    if (meState == E_STATE_INITIALISED) {
        Free(mpChannels);
        Free(mpStatuses);
        mpChannels = nullptr;
        mpStatuses = nullptr;
        miNumChannels = miNumStatuses = 0;
        // The header is dropped, not freed, because the bank belongs to the caller.
        mpSnapshotHdr = nullptr;
    }
    meState = E_STATE_NOT_INITIALISED;
    return 1;
}

bool SnapshotMixer::ActiveSnapshotsChanged() const {
    for (int s = 0; s < miNumStatuses; ++s)
        if ((mpStatuses[s].mu8Flags & 1) != ((mpStatuses[s].mu8Flags >> 1) & 1))
            return true;
    return false;
}

const SnapshotChannelData *SnapshotMixer::GetSnapshot(int s) const {
    if (!mpSnapshotHdr || s < 0 || s >= miNumStatuses)
        return nullptr;
    // Records start 16 bytes past the header and are stored snapshot by snapshot. With 8 channels,
    // snapshot 2 starts at record 16.
    return reinterpret_cast<const SnapshotChannelData *>(reinterpret_cast<const uint8_t *>(mpSnapshotHdr) +
                                                         16) +
           s * miNumChannels;
}

const SnapshotChannelData *SnapshotMixer::GetSnapshotChannel(int s, int c) const {
    const SnapshotChannelData *snapshot = GetSnapshot(s);
    return snapshot && c >= 0 && c < miNumChannels ? &snapshot[c] : nullptr;
}

uint32_t SnapshotMixer::GenerateMixchinFromMixchid(uint32_t masterId, int element) {
    // Bits 8 to 15 of the master id move to bits 16 to 23, and the element fills the low byte. Id
    // 0x0300 with element 5 gives 0x00030005, plus the type bits and the sub-channel bit if it was
    // set.
    return (masterId & MixId::kSubChannelBit) | ((masterId >> 8) & 0xFF) << 16 | MIX_OBJ_TYPE_MIXCH |
           static_cast<uint32_t>(element & 0xFF);
}

// Only the first snapshot's ids are searched, as a channel index means the same channel in every
// snapshot. Returns -1 for an unknown id or when no bank is loaded.
int SnapshotMixer::GetSnapshotChannelIndex(uint32_t masterId) const {
    const SnapshotChannelData *first = GetSnapshot(0);
    for (int c = 0; first && c < miNumChannels; ++c)
        if (first[c].miMasterId == masterId)
            return c;
    return -1;
}

// Must be called again after each InitSnapshots, which rebuilds the channels and so loses their
// links.
void SnapshotMixer::AttachToMixMap(JyxMixMap *map) {
    if (meState != E_STATE_INITIALISED || !map || miNumStatuses < 1)
        return;
    const SnapshotChannelData *first = GetSnapshot(0);
    for (int c = 0; c < miNumChannels; ++c)
        mpChannels[c].SetMasterMixChProc(
            map->GetMasterMixChProc(GenerateMixchinFromMixchid(first[c].miMasterId, c)));
}

void SnapshotMixer::UpdateMixerTargets() {
    bool any = false;
    for (int s = 0; s < miNumStatuses && !any; ++s)
        any = mpStatuses[s].IsEnabled();
    // With nothing enabled no target is set, so channels finish any running fade and then hold
    // their volume.
    if (!any)
        return;
    for (int c = 0; c < miNumChannels; ++c) {
        // Among enabled snapshots, the highest level with priority 1 or more wins; without one,
        // the lowest level does. Levels -300 and -600 at priority 0 give -600, but adding -100 at
        // priority 1 gives -100. On a tie the lower snapshot index is kept.
        const SnapshotChannelData *overriding = nullptr, *lowest = nullptr;
        for (int s = 0; s < miNumStatuses; ++s) {
            if (!mpStatuses[s].IsEnabled())
                continue;
            const SnapshotChannelData *r = GetSnapshotChannel(s, c);
            if (r->Priority() >= 1) {
                if (!overriding || r->Level() > overriding->Level())
                    overriding = r;
            } else if (!lowest || r->Level() < lowest->Level()) {
                lowest = r;
            }
        }
        mpChannels[c].SetNewTarget(overriding ? overriding : lowest);
    }
}

int SnapshotMixer::InitSnapshots(void *data) {
    DestroySnapshots();
    auto *h = static_cast<SnapshotHdr *>(data);
    // The old bank is already gone here, so a rejected header leaves the mixer uninitialised.
    if (!h || h->miNumSnapshots < 1 || h->miNumChannels < 1 || h->miNumSnapshots > 64 ||
        h->miNumChannels > 256)
        return 0;
    mpChannels = AllocArray<SnapshotChannel>(static_cast<size_t>(h->miNumChannels), "SnapshotChannels");
    mpStatuses = AllocArray<SnapshotStatus>(static_cast<size_t>(h->miNumSnapshots), "SnapshotStatuses");
    if (!mpChannels || !mpStatuses) {
        Free(mpChannels);
        Free(mpStatuses);
        mpChannels = nullptr;
        mpStatuses = nullptr;
        return 0;
    }
    // AllocArray returns cleared memory without running constructors, so each element is
    // constructed in place.
    for (int c = 0; c < h->miNumChannels; ++c)
        ::new (&mpChannels[c]) SnapshotChannel();
    for (int s = 0; s < h->miNumSnapshots; ++s)
        ::new (&mpStatuses[s]) SnapshotStatus();
    mpSnapshotHdr = h;
    miNumChannels = h->miNumChannels;
    miNumStatuses = h->miNumSnapshots;
    meState = E_STATE_INITIALISED;
    // Makes the first Update choose targets even if no flag differs.
    mbForceUpdate = true;
    return 1;
}

void SnapshotMixer::SetSnapshot(int s, bool on) {
    if (s < 0 || s >= miNumStatuses)
        return;
    SnapshotStatus &st = mpStatuses[s];
    st.mu8Flags = static_cast<uint8_t>(on ? st.mu8Flags | 1u : st.mu8Flags & ~1u);
    // Cancels a countdown left by SetSnapshotTimed, which would otherwise switch the snapshot off
    // later.
    st.mfTimeRemaining = -1.0f;
}

void SnapshotMixer::SetSnapshotTimed(int s, float seconds) {
    if (s < 0 || s >= miNumStatuses)
        return;
    mpStatuses[s].mu8Flags = static_cast<uint8_t>(mpStatuses[s].mu8Flags | 1u);
    // Calling this on a snapshot that is already on restarts its time without retargeting the
    // channels. Zero or less leaves it on until it is switched off.
    mpStatuses[s].mfTimeRemaining = seconds;
}

void SnapshotMixer::TurnOffAllSnapshots() {
    for (int s = 0; s < miNumStatuses; ++s)
        SetSnapshot(s, false);
}

} // namespace Tarvel
