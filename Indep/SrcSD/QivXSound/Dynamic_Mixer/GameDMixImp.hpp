#pragma once
// The dynamic mixer's facade and the game's implementation of it: the audio
// root creates the mixer at driver start, installs a mix map whenever a world
// is entered and runs it every frame. The map's preparation and processing
// come with the mixer; until then an installed map is kept and not run.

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

class IDynamicMixer {
public:
    struct MAP_CREATE_PARAMS {
        int mPrintSelect = 0;
        int NumMixStates = 0;
        Qiv::Allocator::ICoreAllocator *MixerAllocator = nullptr;
    };

    virtual ~IDynamicMixer() {}
    virtual void ConnectDMixIO(DMixIO *io) = 0;
    virtual int GetStateCount(int slot) = 0;
    virtual void DMixPrintf(const char *format, ...) = 0;

    void CreateMixer(MAP_CREATE_PARAMS &params);
    void InitMap(int *mapImage);
    void ProcessMixMap(float dt);
    void DestroyMap();
    void SetCameraState(int state) { miCamState = state; }

    int miCamState = -1;
    JyxMixMaster *mMixMaster = nullptr;
    MAP_CREATE_PARAMS mCreateParams;
    SnapshotMixer *mpSnapshot = nullptr;

    // The installed map image and the frames run since the mixer was made.
    int *mpMapImage = nullptr;
    int mFramesProcessed = 0;
    bool mCreated = false;
};

} // namespace Tarvel

class GameDMixImp : public Tarvel::IDynamicMixer {
public:
    void ConnectDMixIO(Tarvel::DMixIO *io) override;
    int GetStateCount(int slot) override;
    void DMixPrintf(const char *format, ...) override;
};
