#pragma once
// The dynamic mixer's facade and the game's implementation of it: the audio
// root creates the mixer at driver start, installs a mix map whenever a world
// is entered and runs it every frame; the game's side finds the sound
// object or controller of each connection record and counts the sound
// states of each manager.

#include "Nokra/bAllocator.hpp"

#include <cstdarg>

class JyxMixMaster;

namespace Tarvel {

struct DMixIO;
class SnapshotMixer;

enum eCamStates {
    DMIX_DEFAULT_CAM = 0,
    DMIX_REAR_CAM = 0,
    DMIX_JYX_BUMPER_CAM = 1,
    DMIX_JYX_INCAR_CAM = 2,
    DMIX_JYX_JUMP_CAM = 3,
    DMIX_JYX_NIS_CAM = 4,
    DMIX_JYX_COLLISION_CAM = 5,
    DMIX_JYX_HUB_CAM = 6,
    MAX_DMIX_CAMS = 7,
};

enum eDMXDEBUGPRINT {
    DMX_PRINT_NONE = 0,
};

class IDynamicMixer {
public:
    struct MAP_CREATE_PARAMS {
        int mPrintSelect = 0;
        int NumMixStates = 0;
        Qiv::Allocator::ICoreAllocator *MixerAllocator = nullptr;
    };

    IDynamicMixer() {}
    virtual ~IDynamicMixer();
    virtual int ConnectDMixIO(DMixIO *io) = 0;
    virtual int GetStateCount(int state) = 0;
    virtual int DMixPrintf(const char *format, ...) = 0;
    // The map's record is going: the object that holds it lets it go.
    virtual void DisconnectDMixIO(DMixIO *) {}

    void CreateMixer(MAP_CREATE_PARAMS &params);
    void InitMap(int *mapImage);
    void ProcessMixMap(float dt);
    void DestroyMap();
    void SetCameraState(int state) { miCamState = state; }
    // Snapshot data and switches for the snapshot mixer.
    int InitSnapshots(void *data);
    void SetSnapshot(int snapshot, bool on);
    void SetSnapshotTimed(int snapshot, float seconds);
    DMixIO *GetDMixIO(int state, int copy, int object, int input);
    void SetDebugPrintStatus(int mask) { mCreateParams.mPrintSelect = mask; }

    int miCamState = -1;
    JyxMixMaster *mMixMaster = nullptr;
    MAP_CREATE_PARAMS mCreateParams;
    SnapshotMixer *mpSnapshot = nullptr;

    // Frames run since the mixer was made (for the trace).
    int mFramesProcessed = 0;
};

} // namespace Tarvel

class GameDMixImp : public Tarvel::IDynamicMixer {
public:
    int ConnectDMixIO(Tarvel::DMixIO *io) override;
    int GetStateCount(int state) override;
    int DMixPrintf(const char *format, ...) override;
    void DisconnectDMixIO(Tarvel::DMixIO *io) override;
    // The trace's line of the installed map: states, copies, records.
    void LogMap(const char *name);
};
