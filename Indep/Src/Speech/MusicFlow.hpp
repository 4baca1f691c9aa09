#pragma once
// The music flow: follows the interactive music's flow notifications and,
// while a flow runs, sends the music its intensity several times a second.

#include "Misc/Timer.hpp"
#include "Speech/SpeechFlow.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdint>

class MNotifyMusicFlow;

namespace Speech {

class MusicFlow : public SpeechFlow {
public:
    enum MusicFlowFlags : uint32_t {
        START_DELAYED = 1,
        RESTRAINED = 2,
        SWAP_REQUESTED = 4,
        X360USERTUNES = 8,
        POSTRACE = 16,
        PLAYER_WON = 32,
        HIT_RIVAL = 64,
        IS_SPRINT = 128,
        SYS_READY = 256,
        PLAYER_BUSTED = 512,
    };
    static constexpr int kIdle = -1;
    static constexpr int kRunning = 333;

    MusicFlow();
    ~MusicFlow() override;
    MusicFlow(const MusicFlow &) = delete;
    MusicFlow &operator=(const MusicFlow &) = delete;
    void Update() override;
    bool IsTransitionable() override { return false; }
    int ChangeStateTo(int state) override;
    void Reset() override;

    void MessageNewPart(const MNotifyMusicFlow &message);
    void MessageInitFlow(const MNotifyMusicFlow &message);
    void MessageTerminate(const MNotifyMusicFlow &message);
    void MessageDone(const MNotifyMusicFlow &message);
    void MessageX360UserTunes(const MNotifyMusicFlow &message);
    void MessagePostRaceScreen(const MNotifyMusicFlow &message);
    void MessageTransition(const MNotifyMusicFlow &message);

    // The flow's clock: real time, which runs on while the game is held.
    static Timer Now() { return RealTimer; }

    int mStartEvent = 0;
    Timer mTimer;
    Timer mBoostTimer;
    Timer mT_currPiece;
    float mElapsed = 0.0f;
    float mIntensity = 0.0f;
    int mCurrentPart = -1;
    float mTopSpeed = 0.0f;
    float mTimeInPiece = 0.0f;
    uint32_t mFlags = 0;
    int mCurMusicType = 0;
    uint8_t mCarClassID = 0;
    // When the music was last held (a cut scene, the simulation stopped).
    Timer mHoldStart;
    Zodeze::HHANDLER mMsgNewPart{};
    Zodeze::HHANDLER mMsgInitFlow{};
    Zodeze::HHANDLER mMsgTerminate{};
    Zodeze::HHANDLER mMsgDone{};
    Zodeze::HHANDLER mMsgX360UserTunes{};
    Zodeze::HHANDLER mMsgPostRaceScreen{};
    Zodeze::HHANDLER mMsgTransition{};
};

} // namespace Speech
