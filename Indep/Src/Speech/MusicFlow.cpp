#include "Speech/MusicFlow.hpp"

#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "eventsys/EventHash.hpp"

namespace Speech {

namespace {

template <class M, class C>
Zodeze::HHANDLER On(C *that, void (C::*member)(const M &), EventSys::Hash32 port) {
    return Zodeze::Handler::MemberHandler<M, C>(that, member)._AddToPort(port);
}

} // namespace

MusicFlow::MusicFlow() {
    mMsgNewPart = On<MNotifyMusicFlow>(this, &MusicFlow::MessageNewPart, EventSys::Hash32("PartUpdate"));
    mMsgInitFlow = On<MNotifyMusicFlow>(this, &MusicFlow::MessageInitFlow, EventSys::Hash32("Init"));
    mMsgTerminate = On<MNotifyMusicFlow>(this, &MusicFlow::MessageTerminate, EventSys::Hash32("Terminate"));
    mMsgDone = On<MNotifyMusicFlow>(this, &MusicFlow::MessageDone, EventSys::Hash32("InteractiveDone"));
    mMsgX360UserTunes =
        On<MNotifyMusicFlow>(this, &MusicFlow::MessageX360UserTunes, EventSys::Hash32("X360UserTunes"));
    mMsgPostRaceScreen =
        On<MNotifyMusicFlow>(this, &MusicFlow::MessagePostRaceScreen, EventSys::Hash32("PostRaceFlow"));
    mMsgTransition =
        On<MNotifyMusicFlow>(this, &MusicFlow::MessageTransition, EventSys::Hash32("Transition"));
}

MusicFlow::~MusicFlow() {
    Zodeze::Handler::Destroy(mMsgNewPart);
    Zodeze::Handler::Destroy(mMsgInitFlow);
    Zodeze::Handler::Destroy(mMsgTerminate);
    Zodeze::Handler::Destroy(mMsgDone);
    Zodeze::Handler::Destroy(mMsgX360UserTunes);
    Zodeze::Handler::Destroy(mMsgPostRaceScreen);
    Zodeze::Handler::Destroy(mMsgTransition);
}

void MusicFlow::MessageNewPart(const MNotifyMusicFlow &) {}

void MusicFlow::MessageInitFlow(const MNotifyMusicFlow &) {}

void MusicFlow::MessageTerminate(const MNotifyMusicFlow &) {}

void MusicFlow::MessageDone(const MNotifyMusicFlow &) {}

void MusicFlow::MessageX360UserTunes(const MNotifyMusicFlow &) {}

void MusicFlow::MessagePostRaceScreen(const MNotifyMusicFlow &) {}

void MusicFlow::MessageTransition(const MNotifyMusicFlow &) {}

} // namespace Speech
