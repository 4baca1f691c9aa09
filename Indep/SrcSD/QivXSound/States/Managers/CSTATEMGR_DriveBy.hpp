#pragma once
// The drive-by manager (slot 7): six drive-by states whose wooshes play for
// things flashing past the player: the world's sound triggers just ahead of
// the car and the knockable objects around it. The environment manager
// (slot 5): five world-object states kept on the fountains nearest the players.

#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

class IModel;

class CSTATEMGR_DriveBy : public CSTATEMGR_Base {
public:
    static constexpr int kNumStates = 6;
    void EnterWorld(eSndGameMode mode) override;
    CSTATE_Base *GetFreeState(void *info) override;
    void UpdateParams(float dt) override;
    // Offers a drive-by and attaches the state it gets; true when one played.
    bool Offer(const stDriveByInfo &info);
};

class CSTATEMGR_Enviro : public CSTATEMGR_Base {
public:
    static constexpr int kNumStates = 5;
    void EnterWorld(eSndGameMode mode) override;
    void UpdateParams(float dt) override;
};

// The drive-by type of a sound trigger's kind (its parameter, a name hash).
eDRIVE_BY_TYPE DriveByTypeOfTrigger(uint32_t parameter);
void TestAllSmackablesForWhoosh();
void TestSmackableForWoosh(IModel *model, int view);

constexpr int kNumFountains = 102;
extern bVector3 gFountainPositions[kNumFountains];
// Distance ahead of the camera at which knocked-over objects are heard.
extern float CAMERA_WOOSH_OFFSET;
