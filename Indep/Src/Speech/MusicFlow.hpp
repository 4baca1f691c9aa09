#pragma once
// The music flow: follows the interactive music's flow messages.

#include "eventsys/Zodeze.hpp"
#include "Speech/SpeechFlow.hpp"

class MNotifyMusicFlow;

namespace Speech {

class MusicFlow : public SpeechFlow {
public:
    MusicFlow();
    ~MusicFlow() override;
    MusicFlow(const MusicFlow &) = delete;
    MusicFlow &operator=(const MusicFlow &) = delete;
    void Update() override {}
    bool IsTransitionable() override { return false; }

    void MessageNewPart(const MNotifyMusicFlow &message);
    void MessageInitFlow(const MNotifyMusicFlow &message);
    void MessageTerminate(const MNotifyMusicFlow &message);
    void MessageDone(const MNotifyMusicFlow &message);
    void MessageX360UserTunes(const MNotifyMusicFlow &message);
    void MessagePostRaceScreen(const MNotifyMusicFlow &message);
    void MessageTransition(const MNotifyMusicFlow &message);

    Zodeze::HHANDLER mMsgNewPart{};
    Zodeze::HHANDLER mMsgInitFlow{};
    Zodeze::HHANDLER mMsgTerminate{};
    Zodeze::HHANDLER mMsgDone{};
    Zodeze::HHANDLER mMsgX360UserTunes{};
    Zodeze::HHANDLER mMsgPostRaceScreen{};
    Zodeze::HHANDLER mMsgTransition{};
};

} // namespace Speech
