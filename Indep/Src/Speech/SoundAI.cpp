#include "Speech/SoundAI.hpp"

#include "Speech/MusicFlow.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/SpeechObserver.hpp"

#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Sim/common/Sim.hpp"
#include "QivXSound/SndLog.hpp"
#include "eventsys/EventHash.hpp"

namespace {
// The game's common message port.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);
} // namespace

SoundAI::SoundAI() : Sim::Activity(1) {
    mInstance = this;
    mMainUpdate = AddTask(Schedule::Speech, 0.1f, 0.0f, Sim::TASK_FRAME_FIXED);
    mProcessObservations = AddTask(Schedule::Commentary, 0.25f, 0.0f, Sim::TASK_FRAME_FIXED);
    mMsgRestartRace = Zodeze::Handler::MemberHandler<MRestartRace, SoundAI>(this, &SoundAI::MessageRestart)
                          ._AddToPort(kGameplayPort);
    mMsgTireBlown = Zodeze::Handler::MemberHandler<MGamePlayMoment, SoundAI>(this, &SoundAI::MessageTireBlown)
                        ._AddToPort(EventSys::Hash32("TireBlo"));
    mRefCount = 1;
    mActorPool = bNewSlotPool(kActorSlotSize, kActorSlots, "VoiceActors slotpool", 0);
    if (mActorPool)
        mActorPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
    mPAAnnouncer = new PAAnnouncer(GetSpeakerID());
    if (!mPAAnnouncer)
        SndLog("speech watcher: no slot for the announcer");
    mObserver = new Speech::Observer();
    mMusicFlow = new Speech::MusicFlow();
    SndLog("speech watcher made: announcer speaker %d", mPAAnnouncer ? mPAAnnouncer->GetSpeakerID() : -1);
}

SoundAI::~SoundAI() {
    mRefCount = 0;
    if (mMainUpdate != HSIMTASK{})
        RemoveTask(mMainUpdate);
    if (mProcessObservations != HSIMTASK{})
        RemoveTask(mProcessObservations);
    delete mPAAnnouncer;
    mPAAnnouncer = nullptr;
    if (mActorPool)
        bDeleteSlotPool(mActorPool);
    mActorPool = nullptr;
    delete mObserver;
    delete mMusicFlow;
    Zodeze::Handler::Destroy(mMsgRestartRace);
    Zodeze::Handler::Destroy(mMsgTireBlown);
    if (mInstance == this)
        mInstance = nullptr;
}

Sim::IActivity *SoundAI::Construct(Sim::Param) {
    // Split screen has no announcer.
    if (!IsSoundEnabled || Sim::GetNumCameras() >= 2)
        return nullptr;
    if (mInstance) {
        ++mRefCount;
        return mInstance;
    }
    SoundAI *ai = new SoundAI();
    return ai ? static_cast<Sim::IActivity *>(ai) : nullptr;
}

void SoundAI::Release() {
    if (--mRefCount <= 0)
        Sim::Activity::Release();
}

bool SoundAI::OnTask(HSIMTASK task, float dT) {
    if (task == mProcessObservations) {
        Speech::Manager::Deduce();
        return true;
    }
    if (task == mMainUpdate)
        return true;
    return Sim::Activity::OnTask(task, dT);
}

void SoundAI::MessageRestart(const MRestartRace &) {
    if (Speech::Module *m = Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE))
        m->ReleaseResource();
    Speech::Manager::ClearPlayback();
}

void SoundAI::MessageTireBlown(const MGamePlayMoment &) {}

int SoundAI::GetSpeakerID() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    switch (hub ? hub->GetOrgBody() : 6) {
    case 0:
    case 3:
    case 4:
        return 3;
    case 1:
    case 6:
        return 2;
    case 2:
    case 5:
        return 4;
    default:
        return 0;
    }
}
static_assert(sizeof(PAAnnouncer) <= SoundAI::kActorSlotSize, "an announcer fits an actor slot");
