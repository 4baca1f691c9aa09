/*
 * Keeps a small state machine for interactive music. Message handlers registered in the
 * constructor start and stop the flow and set its flags, and Update, while the flow runs, keeps
 * its clock and sends the intensity as a control value. The clock stands still while the music is
 * held, because its start is moved forward by the length of the hold. The handles from the
 * registration belong to the object and are destroyed with it.
 */
#include "Speech/MusicFlow.hpp"

#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"

#include "Animation/NIS.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Sim/common/Sim.hpp"
#include "eventsys/EventHash.hpp"

namespace Speech {

namespace {

// Binds a member function to a message port and returns the handle, which the caller has to
// destroy.
template <class M, class C>
Zodeze::HHANDLER On(C *that, void (C::*member)(const M &), EventSys::Hash32 port) {
    return Zodeze::Handler::MemberHandler<M, C>(that, member)._AddToPort(port);
}

// The music object, and its flag that keeps it from playing.
constexpr uint32_t kMusicObject = 0x40010000u;
constexpr uint32_t kMusicHeld = 0x100u;

float Seconds(const Timer &t) {
    // One packed unit counts as 0.00025 s, so 4000 units make a second.
    return static_cast<float>(t.GetPackedTime()) * 0.00025f;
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
    mState = kIdle;
    mFlags |= START_DELAYED | RESTRAINED;
    mBusy = 0;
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

int MusicFlow::ChangeStateTo(int state) {
    // Asking for the current state leaves the timer alone, so a repeated request does not restart
    // the clock.
    if (state == mState)
        return mState;
    if (state == kIdle)
        return SpeechFlow::ChangeStateTo(kIdle);
    const int previous = SpeechFlow::ChangeStateTo(kRunning);
    mBusy = 1;
    mTimer = Now();
    return previous;
}

void MusicFlow::Reset() {
    mState = kIdle;
    // Assigned as a whole, so every flag but these two is dropped, SYS_READY among them; a flow
    // started afterwards has to become ready again in Update.
    mFlags = START_DELAYED | RESTRAINED;
    mTimer = Timer();
    mElapsed = 0.0f;
    mIntensity = 0.0f;
}

void MusicFlow::MessageNewPart(const MNotifyMusicFlow &message) {
    mCurMusicType = message.fMusicType;
    mCurrentPart = message.fPart;
    SndLog("music flow: part %d, music type %d", message.fPart, message.fMusicType);
}

void MusicFlow::MessageInitFlow(const MNotifyMusicFlow &message) {
    // A second Init during a running flow is ignored, which keeps its clock, top speed and start
    // part.
    if (mState == kRunning)
        return;
    mCurMusicType = message.fMusicType;
    ChangeStateTo(kRunning);
    IPlayer *player = FirstLocalPlayer();
    ISimable *simable = player ? player->GetSimable() : nullptr;
    const IVehicleAI *ai = simable ? simable->QueryInterface<IVehicleAI>() : nullptr;
    // Without a player, a simable or a vehicle AI the top speed falls back to 160.
    mTopSpeed = ai ? ai->GetTopSpeed() * 2.23699f : 160.0f;
    if (!(mFlags & START_DELAYED)) {
        mFlags |= START_DELAYED;
        mTimer = Now();
    }
    mStartEvent = message.fPart;
    SndLog("music flow: running from part %d, music type %d", message.fPart, message.fMusicType);
}

void MusicFlow::MessageTerminate(const MNotifyMusicFlow &) {
    ChangeStateTo(999);
}

void MusicFlow::MessageDone(const MNotifyMusicFlow &) {
    Reset();
    SndLog("music flow: done");
}

void MusicFlow::MessageX360UserTunes(const MNotifyMusicFlow &message) {
    if (message.fPart < 1)
        mFlags &= ~X360USERTUNES;
    else
        mFlags |= X360USERTUNES;
}

void MusicFlow::MessagePostRaceScreen(const MNotifyMusicFlow &message) {
    if (message.fPart == 0)
        mFlags &= ~PLAYER_WON;
    else if (message.fPart == 1)
        mFlags |= PLAYER_WON;
    // Parts other than 0 and 1 have changed nothing above and end here.
    if (message.fPart != 0 && message.fPart != 1)
        return;
    if (mState == kRunning) {
        mFlags |= POSTRACE;
        ChangeStateTo(999);
    } else if (mFlags & PLAYER_WON) {
        MControlRouteweaver(false, 0, 1, 0).Send(EventSys::Hash32("Force"));
        SndLog("music flow: post-race win forced");
    }
}

void MusicFlow::MessageTransition(const MNotifyMusicFlow &) {
    ChangeStateTo(kIdle);
    SndLog("music flow: idle");
}

void MusicFlow::Update() {
    // With no sound system or the music volume at zero a running flow is reset once; after that
    // the state is idle and later calls return straight away.
    if (!g_pQivXSound || g_pQivXSound->GetCurMusicVolume() == 0.0f) {
        if (mState == kRunning)
            Reset();
        return;
    }
    const auto *music = dynamic_cast<const SFXObj_Music *>(g_pQivXSound->GetSFXBase_Object(kMusicObject));
    const bool musicAvailable = music && !(music->m_Flags & kMusicHeld);
    const Timer now = Now();
    if (mState == kRunning) {
        const bool simRunning = Sim::GetState() == Sim::STATE_NONE || Sim::GetState() == Sim::STATE_ACTIVE;
        const bool cutScene = INIS::mInstance && (INIS::mInstance->IsPlaying() || INIS::mInstance->InMovie());
        const bool mayRun = simRunning && !cutScene && musicAvailable;
        // The start of a hold is taken on the change from ready to held, or on the first held
        // update of a flow that was not ready yet. Further held updates leave it alone, so the
        // whole hold is measured.
        if (!mayRun && ((mFlags & SYS_READY) || !mHoldStart.IsSet())) {
            mFlags &= ~SYS_READY;
            mHoldStart = now;
        } else if (mayRun && !(mFlags & SYS_READY)) {
            mFlags |= SYS_READY;
            // Moves the start forward by the hold: a flow started at 10 s and held from 30 s to 45
            // s now starts at 25 s, so the elapsed time goes on from 20 s.
            if (mHoldStart.IsSet())
                mTimer += now - mHoldStart;
            mHoldStart = Timer();
        }
        if (mFlags & SYS_READY) {
            mElapsed = Seconds(now - mTimer);
            // A start later than now would give a negative time, so the clock begins again at
            // zero.
            if (mElapsed < 0.0f) {
                mTimer = now;
                mElapsed = 0.0f;
            }
        }
        mTimeInPiece = Seconds(now - mT_currPiece);
    }
    if ((mFlags & SWAP_REQUESTED) && mState != kRunning && mState != 999) {
        if (mState == kIdle)
            return;
        mFlags &= ~SWAP_REQUESTED;
    }
    if (mState == kRunning) {
        // The cast drops the fraction: an intensity of 0.5 gives 63.5 and sends 63. The intensity
        // must not be negative, as the target type is unsigned.
        const unsigned int control = static_cast<unsigned int>(mIntensity * 127.0f);
        MControlRouteweaver(false, 0, control, 0).Send(EventSys::Hash32("Control"));
        SndLog("music flow: Control %u at %.2f s", control, mElapsed);
    }
}

} // namespace Speech
