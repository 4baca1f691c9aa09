#pragma once
// The main state's game-wide controllers: each frame they feed the mixer
// the player's volume options, pause, movies, the jump camera and slow
// motion, hub, boss race and split screen (master volume), the active
// sound-control states (game state) and the race mode, drag staging and
// the pre-race screen (game flow), so that the mix map can duck, mute or
// colour whole groups of sounds.

#include "QivXSound/SndBase.hpp"
#include "eventsys/Zodeze.hpp"

class MNotifyMusicFlow;

// The master-volume controller's mixer inputs.
enum eCTLOUT_MASTER_VOLUME {
    eCTLOUT_FE_MUSIC_VOL = 0,
    eCTLOUT_GAME_MUSIC_VOL = 1,
    eCTLOUT_SPEECH_MOVIE_VOL = 2,
    eCTLOUT_SFX_VOL = 3,
    eCTLOUT_TIRE_VOL = 4,
    eCTLOUT_ENGINE_VOL = 5,
    eCTLOUT_PAUSE = 6,
    eCTLOUT_MOVIE_TRIG = 7,
    eCTLOUT_JUMPCAM_TRIGGER = 8,
    eCTLOUT_POSTRACE_STATE = 9,
    eCTLOUT_IS_BOSS_RACE = 10,
    eCTLOUT_SIM_SPEED = 11,
    eCTLOUT_IN_HUB = 12,
    eCTLOUT_SLOW_MOTION_TRIGGER = 13,
    eCTLOUT_SPLITSCREEN_MODE = 14,
};

// The game-flow controller's mixer inputs.
enum eCTLOUT_GAMEFLOW {
    eCTLOUT_MODE_GRIP = 0,
    eCTLOUT_MODE_DRIFT = 1,
    eCTLOUT_MODE_DRAG = 2,
    eCTLOUT_MODE_SPEED = 3,
    eCTLOUT_DRAGSTAGING = 4,
    eCTLOUT_PRERACESCREEN = 5,
};

class SFXCTL_MasterVol : public SFXCTL {
public:
    SFXCTL_MasterVol();
    ~SFXCTL_MasterVol() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_MasterVol; }
    const char *GetTypeName() const override { return SndTypes::SFXCTL_MasterVol.typeName; }
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void MessagePostRace(const MNotifyMusicFlow &msg);

    Zodeze::HHANDLER mMsgPostRace{};
};

class SFXCTL_GameState : public SFXCTL {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_GameState; }
    const char *GetTypeName() const override { return SndTypes::SFXCTL_GameState.typeName; }
    void UpdateMixerOutputs() override;
};

class SFXCTL_GameFlow : public SFXCTL {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_GameFlow; }
    const char *GetTypeName() const override { return SndTypes::SFXCTL_GameFlow.typeName; }
    void UpdateMixerOutputs() override;
};
