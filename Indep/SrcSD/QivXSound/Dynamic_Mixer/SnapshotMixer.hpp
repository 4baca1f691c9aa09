#pragma once
// Timed level overlays on the master channels: a snapshot is a set of
// per-channel target levels; while snapshots are enabled each channel glides
// to the level chosen among them (the highest overriding one, else the
// lowest), added to the channel's authored base level. Idle until snapshot
// data is installed.

#include "QivXSound/Dynamic_Mixer/MixerMemBase.hpp"

#include <cstdint>

class JyxMixMap;
struct stMasterMixChProc;

namespace Tarvel {

struct SnapshotHdr {
    int32_t miNumSnapshots;
    int32_t miNumChannels;
    int32_t maiPad[2];
};
static_assert(sizeof(SnapshotHdr) == 16);

struct SnapshotChannelData {
    uint32_t miMasterId;
    // Bits 0-15 the level offset, 16-31 the priority.
    uint32_t miParams;
    float mfAttackTime;
    uint32_t miReserved0;

    int Level() const { return static_cast<int16_t>(miParams & 0xFFFF); }
    int Priority() const { return static_cast<int>(miParams >> 16); }
};
static_assert(sizeof(SnapshotChannelData) == 16);

class SnapshotChannel : public MixerMemBase {
public:
    void SetMasterMixChProc(stMasterMixChProc *proc);
    void SetNewTarget(const SnapshotChannelData *record);
    void Update(float dt);

    stMasterMixChProc *mpChProc = nullptr;
    const SnapshotChannelData *mpCurrentTarget = nullptr;
    float mfTimeThroughLerp = 0.0f;
    int16_t mi16TarvelVolume = 0;
    int16_t mi16SnapshotVolume = 0;
    int16_t mi16LerpStartVolume = 0;
};

class SnapshotStatus : public MixerMemBase {
public:
    void Update(float dt);
    bool IsEnabled() const { return (mu8Flags & 1) != 0; }

    float mfTimeRemaining = -1.0f;
    uint8_t mu8Flags = 0;
};

class SnapshotMixer : public MixerMemBase {
public:
    enum eState {
        E_STATE_INVALID = 0,
        E_STATE_NOT_INITIALISED = 1,
        E_STATE_INITIALISED = 2,
    };

    int Construct();
    void Update(float dt);
    int DestroySnapshots();
    bool ActiveSnapshotsChanged() const;
    const SnapshotChannelData *GetSnapshot(int s) const;
    void AttachToMixMap(JyxMixMap *map);
    void UpdateMixerTargets();

    // Installing and switching; the data block stays the caller's.
    int InitSnapshots(void *data);
    void SetSnapshot(int s, bool on);
    void SetSnapshotTimed(int s, float seconds);
    void TurnOffAllSnapshots();
    int GetNumSnapshots() const { return miNumStatuses; }
    int GetNumChannels() const { return miNumChannels; }
    SnapshotChannel *GetChannel(int c) { return c >= 0 && c < miNumChannels ? &mpChannels[c] : nullptr; }
    bool IsSnapshotActive(int s) const { return s >= 0 && s < miNumStatuses && mpStatuses[s].IsEnabled(); }
    const SnapshotChannelData *GetSnapshotChannel(int s, int c) const;
    int GetSnapshotChannelIndex(uint32_t masterId) const;
    static uint32_t GenerateMixchinFromMixchid(uint32_t masterId, int element);

    SnapshotHdr *mpSnapshotHdr = nullptr;
    eState meState = E_STATE_INVALID;
    SnapshotChannel *mpChannels = nullptr;
    SnapshotStatus *mpStatuses = nullptr;
    int miNumChannels = 0;
    int miNumStatuses = 0;
    bool mbForceUpdate = false;
};

} // namespace Tarvel
