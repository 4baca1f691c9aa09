/*
 * Follows the player's race on two timed tasks and turns what happens into announcer lines. In
 * OnTask the faster task refreshes the rival and player figures and steps the announcer, while the
 * slower one runs the observer and then the speech manager's decision. Collisions arrive
 * separately through OnCollision, and a wreck raises a totalled flag in PersistantSpeechData that
 * silences later collisions. One reference-counted instance is shared through mInstance, where the
 * observer finds the announcer, the tuning, the player's position and the idle stamp.
 */
#include "Speech/SoundAI.hpp"

#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/MiscSpeech.hpp"
#include "Speech/MusicFlow.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Speech/SpeechObserver.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "eventsys/EventHash.hpp"

#include <cmath>

namespace {

// The game's common message port.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);
// Control states under which the announcer stays silent: movies, mini and
// transition loads, cut-scene loading.
constexpr uint32_t kSilentStates = 0x504800u;
// Turns metres per second into miles per hour: 20 becomes about 44.7.
constexpr float kMph = 2.23699f;

Speech::PersistantSpeechData &Data() {
    return Speech::PersistantSpeechData::sInstance;
}

ISimable *PlayerSimable() {
    IPlayer *player = FirstLocalPlayer();
    return player ? player->GetSimable() : nullptr;
}

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector comes back as zero instead of being divided by its length, so a later dot product
// gives 0.
UMath::Vector3 Unit(const UMath::Vector3 &v) {
    const float l = Length(v);
    return l > 0.0f ? UMath::Vector3{v.x / l, v.y / l, v.z / l} : UMath::Vector3{0.0f, 0.0f, 0.0f};
}

void SendRouteweaver(const char *port) {
    MControlRouteweaver(false, 0, 0, 0).Send(EventSys::Hash32(port));
}

} // namespace

SoundAI::SoundAI()
    : Sim::Activity(1), mPVehicle(static_cast<const Attrib::Collection *>(nullptr)),
      mTune(Attrib::StringToKey("default")) {
    mInstance = this;
    mMainUpdate = AddTask(Schedule::Speech, 0.1f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mMainUpdate, "Speech");
    mProcessObservations = AddTask(Schedule::Commentary, 0.25f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mProcessObservations, "Speech");
    mT_reallylowspeed = WorldTimer;
    mMsgRestartRace = Zodeze::Handler::MemberHandler<MRestartRace, SoundAI>(this, &SoundAI::MessageRestart)
                          ._AddToPort(kGameplayPort);
    mMsgTireBlown = Zodeze::Handler::MemberHandler<MGamePlayMoment, SoundAI>(this, &SoundAI::MessageTireBlown)
                        ._AddToPort(EventSys::Hash32("TireBlo"));
    mRefCount = 1;
    mActorPool = bNewSlotPool(kActorSlotSize, kActorSlots, "VoiceActors slotpool", 0);
    if (mActorPool)
        mActorPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
    // The speaker is picked once, from the hub current at this moment; nothing later in this class
    // replaces the announcer.
    mPAAnnouncer = new PAAnnouncer(GetSpeakerID());
    if (!mPAAnnouncer)
        SndLog("speech watcher: no slot for the announcer");
    mObserver = new Speech::Observer();
    mMusicFlow = new Speech::MusicFlow();
    mPlayerCurrent[0].direction = mPlayerCurrent[1].direction = CalcPlayerDirection(false);
    for (int i = 0; i < mUsage.count; ++i) {
        const int j = bRandom(mUsage.count);
        const int t = mUsage.ids[i];
        mUsage.ids[i] = mUsage.ids[j];
        mUsage.ids[j] = t;
    }
    Enable();
    SndLog("speech watcher made: announcer speaker %d", mPAAnnouncer ? mPAAnnouncer->GetSpeakerID() : -1);
}

// The order matters: tasks go first so that no tick reaches the parts being deleted, then the
// announcer and the voice actors, and only then the pool sized for them.
SoundAI::~SoundAI() {
    mRefCount = 0;
    if (mMainUpdate != HSIMTASK{})
        RemoveTask(mMainUpdate);
    if (mProcessObservations != HSIMTASK{})
        RemoveTask(mProcessObservations);
    delete mPAAnnouncer;
    // Nulled at once because mInstance points here until the end: the observer's handlers look the
    // announcer up through it and must find null, not a deleted object.
    mPAAnnouncer = nullptr;
    ForceGlobalVoiceChange();
    if (mActorPool)
        bDeleteSlotPool(mActorPool);
    mActorPool = nullptr;
    Sim::Collision::RemoveListener(this);
    delete mObserver;
    mObserver = nullptr;
    delete mMusicFlow;
    mMusicFlow = nullptr;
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

// Only the release that brings the count to zero reaches the base class; with two holders the
// first call just goes from 2 to 1.
void SoundAI::Release() {
    if (--mRefCount <= 0)
        Sim::Activity::Release();
}

void SoundAI::OnAttached(IAttachable *other) {
    if (IVehicle *v = other ? other->QueryInterface<IVehicle>() : nullptr)
        OnVehicleAdded(v);
    Sim::Activity::OnAttached(other);
}

void SoundAI::OnDetached(IAttachable *other) {
    if (IVehicle *v = other ? other->QueryInterface<IVehicle>() : nullptr)
        OnVehicleRemoved(v);
    Sim::Activity::OnDetached(other);
}

void SoundAI::OnVehicleAdded(IVehicle *vehicle) {
    Sim::Collision::AddListener(this, vehicle, "SoundAI");
}

void SoundAI::OnVehicleRemoved(IVehicle *vehicle) {
    Sim::Collision::RemoveListener(this, vehicle);
}

bool SoundAI::OnTask(HSIMTASK task, float dT) {
    if (task != mMainUpdate && task != mProcessObservations)
        return Sim::Activity::OnTask(task, dT);
    mDeadAir = Speech::Manager::IsCopSpeechBusy() ? 0.0f : Speech::Manager::GetDeadAir();
    // Silence is enforced on either task's tick, but the tracking below still goes on, so
    // positions and timers are current when the announcer may speak again.
    if (g_ActiveCtlStates & kSilentStates) {
        if (Speech::Module *m = Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE))
            m->ReleaseResource();
        Speech::Manager::ClearPlayback();
    }
    if (task == mMainUpdate) {
        if (FORCE_VOICE_RANDOMIZATION) {
            ForceGlobalVoiceChange();
            FORCE_VOICE_RANDOMIZATION = 0;
        }
        if (!(mFlags & BUSTED)) {
            // Goes before SyncPlayers, so rival distances are measured from the player position
            // stored on the previous main tick.
            SyncCarsToActors();
            SyncPlayers();
            UpdateStateMachines();
            if (IsSpeechEnabled && mDeadAir > 0.0f)
                DealWithDeadAir();
        }
        return true;
    }
    if (!(mFlags & BUSTED) && mObserver)
        mObserver->Update();
    // Comes after the observer, and also runs while BUSTED holds the observer back.
    Speech::Manager::Deduce();
    return true;
}

void SoundAI::UpdateStateMachines() {
    if (IsSpeechEnabled && mPAAnnouncer)
        mPAAnnouncer->Update();
}

void SoundAI::DealWithDeadAir() {
    if (mDeadAir > 2.0f && PROTOTYPE_CROWD_EMITTER)
        MiscSpeech::CrowdEmitter();
}

// The average is the distance to the player's stored position, while the closest is the
// renderable's distance to the view. Rivals 30 and 50 away average 40. With no racers both figures
// are 65535, which reads as very far, not as zero.
void SoundAI::SyncRacers() {
    float sum = 0.0f, least = 65535.0f;
    int count = 0;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_AIRACERS)) {
        const UMath::Vector3 &p = v->GetPosition();
        sum += Length(UMath::Vector3{p.x - mPlayerPos.x, p.y - mPlayerPos.y, p.z - mPlayerPos.z});
        ++count;
        ISimable *s = v->GetSimable();
        const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
        if (r && r->DistanceToView() < least)
            least = r->DistanceToView();
    }
    mClosestRacerDist = least;
    mRacerCount = static_cast<int8_t>(count);
    mAvgDistRivals = count > 0 ? sum / static_cast<float>(count) : least;
}

// Stops in stages: without a player nothing changes, and without an IPerpetrator only the headings
// do, so speed, position and vectors keep their last values.
void SoundAI::SyncPlayers() {
    ISimable *player = PlayerSimable();
    if (!player)
        return;
    IVehicleAI *ai = player->QueryInterface<IVehicleAI>();
    WRoadNav *nav = ai ? ai->GetDriveToNav() : nullptr;
    mPlayerCurrent[0].roadID = static_cast<RoadNames>(nav ? nav->GetRoadSpeechId() : 0);
    mPlayerCurrent[0].direction = CalcPlayerDirection(false);
    if (IsHeadingValid())
        mPlayerCurrent[1] = mPlayerCurrent[0];
    if (!player->QueryInterface<IPerpetrator>())
        return;
    if (mPVehicle.GetConstCollection() != player->GetAttributes().GetConstCollection())
        mPVehicle = Attrib::Gen::pvehicle(player->GetAttributes().GetConstCollection());
    if (const IVehicle *v = player->QueryInterface<IVehicle>())
        mPlayerSpeed = v->GetSpeed() * kMph;
    if (GRaceStatus::Exists()) {
        // While the car moves, the stamp is renewed on each main tick. Once it is slow,
        // LOWSPEEDTIMER lets the stamp be set a single time and then age, which AssessPlayerIdle
        // measures. The race clock must be running, so the wait on the grid does not count.
        if (mPlayerSpeed < mTune.MinSpeedConsideredStopped()) {
            if (GRaceStatus::Get().GetRaceTimeElapsed() > 0.0f && !(mFlags & LOWSPEEDTIMER)) {
                mFlags |= LOWSPEEDTIMER;
                mT_reallylowspeed = WorldTimer;
            }
        } else {
            mFlags &= ~LOWSPEEDTIMER;
            mT_reallylowspeed = WorldTimer;
        }
    }
    mPlayerPos = player->GetPosition();
    if (const IRigidBody *body = player->GetRigidBody()) {
        body->GetForwardVector(mPlayerFW);
        body->GetRightVector(mPlayerRight);
        const UMath::Vector3 u = Unit(body->GetLinearVelocity());
        // Moves a tenth of the way to the present travel direction: from 0 towards 1 the values
        // run 0.1, 0.19, 0.271. A standing car gives a zero direction, so the average fades.
        mSmoothedFWRoad.x = 0.9f * mSmoothedFWRoad.x + 0.1f * u.x;
        mSmoothedFWRoad.y = 0.9f * mSmoothedFWRoad.y + 0.1f * u.y;
        mSmoothedFWRoad.z = 0.9f * mSmoothedFWRoad.z + 0.1f * u.z;
    }
}

// Sorts a collision into at most one crash line: wrecks are dealt with before ordinary hits, which
// must pass a tuned threshold. While either totalled flag is up, collisions are ignored
// altogether.
void SoundAI::OnCollision(const Sim::Collision::Info &info) {
    Speech::PersistantSpeechData &data = Data();
    if (data.playerJustTotalled || data.aiRacerJustTotalled)
        return;
    ISimable *a = FindSimable(info.objA);
    ISimable *b = info.Type() == Sim::Collision::OBJECT ? FindSimable(info.objB) : nullptr;
    ISimable *player = PlayerSimable();
    const bool aIsPlayer = a && a == player;
    const bool bIsPlayer = b && b == player;
    auto seen = [](ISimable *s) {
        const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
        return r && r->InView();
    };
    const bool aSeen = seen(a), bSeen = seen(b);
    bool playerTotalled = false, otherTotalled = false;
    for (ISimable *s : {aSeen ? a : nullptr, bSeen ? b : nullptr}) {
        const QivX_CarState *state = s && s->GetWorldID() ? QivX_CarState::Find(s->GetWorldID()) : nullptr;
        // A damage level of 1.0 scales to 3.0 and counts as totalled, while 0.9 gives 2.7 and does
        // not. AssessPlayerDamage uses the same scale.
        if (state && 3.0f * state->mDamageLevel >= 3.0f)
            (s == player ? playerTotalled : otherTotalled) = true;
    }
    // Slight touches end here, but a wreck goes on however gentle the last blow was.
    if (!playerTotalled && !otherTotalled && Length(info.closingVel) < 1.0f)
        return;
    if (!(aSeen || bSeen) || !GRaceStatus::Exists())
        return;
    GRaceStatus &race = GRaceStatus::Get();
    if (const GRacerInfo *r = player ? race.GetRacerInfo(player) : nullptr) {
        // Near the finish crash lines give way, wrecks included: with a length of 5000, 4900
        // driven and a threshold of 200, only 100 remains and the collision is dropped. Without
        // racer data for the player this check is passed over.
        const float remaining = race.GetRaceLength() - r->mStats.mLocal.mDistanceDriven;
        if (remaining < 0.0f || r->GetRaceTime() <= 0.1f || !r->GetIsStillRacing() ||
            remaining <= mTune.GripCommentDistanceThreshold())
            return;
    }
    // The player's wreck wins when both cars are totalled; the flag then keeps the other wreck
    // from being reported.
    if (playerTotalled) {
        data.playerJustTotalled = true;
        SndLog("speech watcher: the player's car is totalled");
        if (mPAAnnouncer)
            mPAAnnouncer->Play_Crash(3, 3, 1);
        SendRouteweaver("PlayerTotalled");
        return;
    }
    if (otherTotalled) {
        data.aiRacerJustTotalled = true;
        SndLog("speech watcher: a car is totalled");
        if (mPAAnnouncer)
            mPAAnnouncer->Play_Crash(8, 3, 1);
        return;
    }
    // The impact of the car on the named side, against its threshold.
    auto impact = [&](ISimable *car, float threshold) {
        // Impulse and velocity are stored by side, so the car's handle decides which pair is read.
        // The speed is kept only for a hit, and crash logs it.
        const bool sideA = car && info.objA == car->GetInstanceHandle();
        const float impulse = sideA ? info.impulseA : info.impulseB;
        const IRigidBody *body = car ? car->GetRigidBody() : nullptr;
        const float m = body ? body->GetMass() : 0.0f;
        const bool hit = impulse * m >= threshold * m;
        if (hit)
            mLastImpactSpeed = Length(sideA ? info.objAVel : info.objBVel);
        return hit;
    };
    auto driver = [](ISimable *s) {
        const IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
        return v ? static_cast<int>(v->GetDriverClass()) : -1;
    };
    auto hasModel = [](ISimable *s) {
        const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
        return s && !s->QueryInterface<IVehicle>() && r && r->GetModel();
    };
    auto crash = [&](int type, int severity, int cars) {
        SndLogClocked("speech watcher: crash %d (impact speed %.1f)", type, mLastImpactSpeed);
        if (mPAAnnouncer)
            mPAAnnouncer->Play_Crash(type, severity, cars);
    };
    if (info.Type() == Sim::Collision::OBJECT) {
        ISimable *playerCar = aIsPlayer ? a : bIsPlayer ? b : nullptr;
        ISimable *other = aIsPlayer ? b : a;
        if (playerCar) {
            if (driver(other) == DRIVER_RACER) {
                const bool hit = impact(playerCar, mTune.ImpactForceScaler_car_car());
                // Stamped even when the blow is too weak for a line, so it also marks light
                // contact; hits on props leave it alone.
                mT_lastCrashed = WorldTimer;
                if (hit)
                    crash(0, 2, bRandom(2) ? 3 : 2);
            } else if (hasModel(other)) {
                if (impact(playerCar, mTune.ImpactForceScaler_car_smackable()))
                    crash(1, 2, 1);
            }
        } else if (driver(a) >= 0 && driver(b) >= 0) {
            if (driver(a) == DRIVER_RACER) {
                const bool hit = impact(a, mTune.ImpactForceScaler_car_car());
                mT_lastCrashed = WorldTimer;
                if (hit)
                    crash(5, 2, bRandom(2) ? 3 : 2);
            }
        } else if (driver(a) >= 0 && hasModel(b)) {
            if (impact(a, mTune.ImpactForceScaler_car_smackable()))
                crash(6, 2, 1);
        } else if (driver(b) >= 0 && hasModel(a)) {
            if (impact(b, mTune.ImpactForceScaler_car_smackable()))
                crash(6, 2, 1);
        }
    } else if (info.Type() == Sim::Collision::WORLD) {
        // Only human and racer drivers get a line against the world, as types 2 and 7.
        const int d = driver(a);
        if (d == DRIVER_HUMAN || d == DRIVER_RACER) {
            const bool hit = impact(a, mTune.ImpactForceScaler_car_world());
            mT_lastCrashed = WorldTimer;
            if (hit)
                crash(d == DRIVER_HUMAN ? 2 : 7, 2, 1);
        }
    }
}

void SoundAI::NISStartTrigger() {
    SendRouteweaver("NisStart");
}

void SoundAI::MessageRestart(const MRestartRace &) {
    ResetPursuit(true);
    if (Speech::Module *m = Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE))
        m->ReleaseResource();
    Speech::Manager::ClearPlayback();
}

void SoundAI::MessageTireBlown(const MGamePlayMoment &) {}

// Without a current hub the body number is taken as 6, giving speaker 2; a number outside 0 to 6
// gives speaker 0.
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

bool SoundAI::PlayerWrongWay() {
    ISimable *player = PlayerSimable();
    const IHumanAI *human = player ? player->QueryInterface<IHumanAI>() : nullptr;
    return human && human->IsFacingWrongWay();
}

bool SoundAI::IsHeadingValid() const {
    return mPlayerCurrent[0].roadID >= 1 && mPlayerCurrent[0].roadID <= 80 && mPlayerCurrent[0].direction > 0;
}

// Only the sign counts: with a at z 10, b at z 4 and dir along z the result is true. Equal
// positions give 0 and so false.
bool SoundAI::Is_A_AheadOf_B(const UMath::Vector3 &a, const UMath::Vector3 &b, const UMath::Vector3 &dir) {
    return Dot(Unit(UMath::Vector3{a.x - b.x, a.y - b.y, a.z - b.z}), dir) > 0.0f;
}

// Near 1 when the car points along the road, 0 across it and -1 against it. A missing AI, nav or
// body gives -666.6, far outside that range.
float SoundAI::CalcFWVec_Road_Car() {
    ISimable *player = PlayerSimable();
    IVehicleAI *ai = player ? player->QueryInterface<IVehicleAI>() : nullptr;
    if (!ai)
        return -666.6f;
    const WRoadNav *nav = ai->GetDriveToNav();
    const IRigidBody *body = player->GetRigidBody();
    if (!nav || !body)
        return -666.6f;
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    return Dot(nav->GetForwardVector(), forward);
}

// Compares squared distances on the x and z plane, so height is ignored: offsets 3 and 4 give 25,
// nearer than 36. A tie keeps the earlier car, and null means an unknown handle or no other racer.
IVehicle *SoundAI::GetClosestRival(HSIMABLE h) {
    ISimable *from = h != HSIMABLE{} ? FindSimable(h) : nullptr;
    if (!from)
        return nullptr;
    const UMath::Vector3 &p = from->GetPosition();
    IVehicle *best = nullptr;
    float bestD = 0.0f;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_AIRACERS)) {
        if (v->GetSimable() == from)
            continue;
        const UMath::Vector3 &q = v->GetPosition();
        const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
        if (!best || d < bestD) {
            best = v;
            bestD = d;
        }
    }
    return best;
}

// The count of 0 is what retires the entries; the deleted pointers stay in the array, so nothing
// may read beyond count.
void SoundAI::ForceGlobalVoiceChange() {
    for (int i = 0; i < mActors.count; ++i)
        delete mActors.items[i].actor;
    mActors.count = 0;
}

// Clearing mFlags also drops BUSTED and LOWSPEEDTIMER, so the observer may run again and idle time
// starts afresh from the new stamp. The music flow is left alone unless full is set.
void SoundAI::ResetPursuit(bool full) {
    if (mObserver)
        mObserver->Reset();
    if (full && mMusicFlow)
        mMusicFlow->Reset();
    Speech::Manager::ResetGlobalHistory();
    mRacerCount = 0;
    mFocus = 1;
    mFlags = 0;
    mT_reallylowspeed = WorldTimer;
}

// Growing PAAnnouncer beyond 160 bytes stops the build here; kActorSlotSize has to grow with it.
static_assert(sizeof(PAAnnouncer) <= SoundAI::kActorSlotSize, "an announcer fits an actor slot");
