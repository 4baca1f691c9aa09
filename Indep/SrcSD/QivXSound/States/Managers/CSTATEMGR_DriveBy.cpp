/*
 * Finds things near the players' cars that deserve a whoosh, and keeps fountain sounds on the
 * fountains close by. On each update the drive-by manager tests smackable objects and then the
 * sound triggers just ahead of each car; both paths fill an stDriveByInfo and hand it to Offer.
 * Offer asks GetFreeState for a state, which refuses what is already playing, and attaches it. The
 * environment manager needs no offers: it compares each fountain's distance with the players and
 * attaches or detaches a state to match.
 */
#include "QivXSound/States/Managers/CSTATEMGR_DriveBy.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Explosion.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "World/EventManager.hpp"
#include "World/VisibleSection.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WTriggerManager.hpp"

#include <cmath>

float CAMERA_WOOSH_OFFSET = 2.0f;

namespace {

// The hash is written out as a number, and the assertion stops the build if it no longer matches
// the name.
constexpr uint32_t kSmackableClass = 0xCE70D7DBu;
static_assert(Attrib::StringToKeyConst("smackable") == kSmackableClass);
const Attrib::Key kIsWooshable = Attrib::StringToKeyConst("IsWooshable");
const Attrib::Key kWooshType = Attrib::StringToKeyConst("WooshType");

float Dist2(const bVector3 &a, const bVector3 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The fountains: the first two where the city's squares have them, two
// beside the sample track's start straight, the rest off the circuit.
struct FountainTable {
    FountainTable() {
        gFountainPositions[0] = bVector3(-2090.0f, 1969.0f, -2.0f);
        gFountainPositions[1] = bVector3(-1575.0f, 1881.0f, 18.0f);
        gFountainPositions[2] = bVector3(60.0f, 30.0f, 0.0f);
        gFountainPositions[3] = bVector3(220.0f, -30.0f, 0.0f);
        // Lays the remaining entries on a grid with 40 units between neighbours, ten to a row:
        // entry 4 lands at (-3160, -3000), entry 101 at (-3040, -3400).
        for (int k = 4; k < kNumFountains; ++k)
            gFountainPositions[k] = bVector3(-3000.0f - 40.0f * static_cast<float>(k % 10),
                                             -3000.0f - 40.0f * static_cast<float>(k / 10), 0.0f);
    }
};

} // namespace

bVector3 gFountainPositions[kNumFountains];
// Must stay below the array: statics of one source file are initialised in order of definition, so
// the positions are constructed before this constructor fills them.
static FountainTable sFountainTable;

// Hashes each known name and compares it with the parameter. A parameter that matches none of them
// sounds as a lamppost.
eDRIVE_BY_TYPE DriveByTypeOfTrigger(uint32_t parameter) {
    struct Kind {
        const char *name;
        eDRIVE_BY_TYPE type;
    };
    static const Kind kKinds[] = {{"TREE", DRIVE_BY_TREE},
                                  {"OVERPASS", DRIVE_BY_BRIDGE},
                                  {"POLE_SKINNY", DRIVE_BY_POLE_SKINNY},
                                  {"SUPPORT_OVERPASS", DRIVE_BY_SUPPORT_OVERPASS},
                                  {"BILLBOARD", DRIVE_BY_BILLBOARD},
                                  {"STRUCTURE", DRIVE_BY_STRUCTURE},
                                  {"STAGING", DRIVE_BY_STAGING}};
    for (const Kind &k : kKinds)
        if (bStringHash(k.name) == parameter)
            return k.type;
    return DRIVE_BY_LAMPPOST;
}

// Each state is set up with the woosh object's bit alone.
void CSTATEMGR_DriveBy::EnterWorld(eSndGameMode mode) {
    for (int i = 0; i < kNumStates; ++i)
        if (CSTATE_Base *s = CreateState(0, 0))
            s->Setup(1 << eSFXOBJ_WOOSH);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
}

// Returns a state for the drive-by, or null while the game is paused, when the same thing is
// already playing, or when every state holds a more important type.
CSTATE_Base *CSTATEMGR_DriveBy::GetFreeState(void *entity) {
    const stDriveByInfo *info = static_cast<const stDriveByInfo *>(entity);
    if (!info || g_QivXIsPaused())
        return nullptr;
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState) {
        if (!s->IsAttached())
            continue;
        // The same thing is offered again on each update while the car is near it, so these two
        // tests keep its whoosh from restarting. The first treats two places less than half a unit
        // apart as one.
        const stDriveByInfo &playing = static_cast<CSTATE_DriveBy *>(s)->m_DriveByInfo;
        if (Dist2(info->vLocation, playing.vLocation) < 0.25f)
            return nullptr;
        // Catches an object that has moved since its whoosh began. An id of 0 means none and
        // matches nothing here. A different type is let through, so an object heard while standing
        // can be heard again once it is knocked over.
        if (info->UniqueID && info->UniqueID == playing.UniqueID &&
            info->eDriveByType == playing.eDriveByType)
            return nullptr;
    }
    if (CSTATE_Base *s = CSTATEMGR_Base::GetFreeState(entity))
        return s;
    // The numeric order of the types serves as their priority. The first state in the list with an
    // equal or lower type is taken, which need not be the lowest one, so a new drive-by can
    // replace another of its own type.
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (static_cast<CSTATE_DriveBy *>(s)->m_DriveByInfo.eDriveByType <= info->eDriveByType) {
            s->Detach();
            return s;
        }
    return nullptr;
}

bool CSTATEMGR_DriveBy::Offer(const stDriveByInfo &info) {
    CSTATE_Base *s = GetFreeState(const_cast<stDriveByInfo *>(&info));
    if (!s)
        return false;
    SndLog("drive-by: type %d at (%.1f, %.1f, %.1f), closing at %.1f, state %d",
           static_cast<int>(info.eDriveByType), info.vLocation.x, info.vLocation.y, info.vLocation.z,
           info.ClosingVelocity, s->m_InstNum);
    s->Attach(const_cast<stDriveByInfo *>(&info));
    return true;
}

// New drive-bys are offered before the base class updates the states, so one attached here takes
// part in the same update.
void CSTATEMGR_DriveBy::UpdateParams(float dt) {
    TestAllSmackablesForWhoosh();
    for (int i = 0; i < SndCamera::NumPlayers && i < SndCamera::kMaxPlayers; ++i) {
        if (SndCamera::m_WorldCarVel[i] < 5.0f)
            continue;
        const bVector3 &pos = SndCamera::m_v3WorldCarPos[i], &vel = SndCamera::m_v3WorldCarVel[i];
        // Looks 0.15 of the velocity ahead, so the reach grows with speed: 6 units at a speed of
        // 40.
        bVector3 ahead(pos.x + vel.x * 0.15f, pos.y + vel.y * 0.15f, pos.z + vel.z * 0.15f);
        const bVector3 ground(ahead.x, ahead.y, -999.0f);
        const DrivableScenerySection *section = TheVisibleSectionManager.FindDrivableSection(&ground);
        if (!section)
            continue;
        // The section's own number: its events are loaded with it (the
        // level-of-detail offset would name its distant version).
        emEvent **events = emTriggerEventsInSection(&ahead, section->SectionNumber);
        if (!events)
            continue;
        // The list ends with a null pointer.
        for (emEvent **e = events; *e; ++e) {
            if ((*e)->ID != TRIGGER_EVENT_SOUND)
                continue;
            const EventTrigger *t = (*e)->pEventTrigger.get();
            if (!t)
                continue;
            stDriveByInfo info;
            info.eDriveByType = DriveByTypeOfTrigger(t->Parameter);
            info.pQivXCar = reinterpret_cast<QivXCar *>(SndCamera::m_PLayerCars[i]);
            info.ClosingVelocity = SndCamera::m_WorldCarVel[i];
            info.vLocation = bVector3(t->PositionX, t->PositionY, t->PositionZ);
            // Triggers carry no id, so in GetFreeState only the place tells a repeat.
            info.UniqueID = 0;
            Offer(info);
        }
    }
    CSTATEMGR_Base::UpdateParams(dt);
}

// Collects the triggers within 20 units of each car moving at 10 or more, and passes on the
// visible models behind the smackable ones.
void TestAllSmackablesForWhoosh() {
    const int players = SndCamera::NumPlayers;
    WTriggerManager *triggers = WTriggerManager::fgTriggerManager;
    if (!triggers)
        return;
    for (int i = 0; i < players && i < SndCamera::kMaxPlayers; ++i) {
        if (SndCamera::m_WorldCarVel[i] < 10.0f)
            continue;
        const bVector3 &p = SndCamera::m_v3WorldCarPos[i];
        WTriggerList found;
        found.reserve(128);
        // Turns the base-frame position into the simulation frame, the inverse of the conversion
        // in TestSmackableForWoosh: (1, 2, 3) becomes (-2, 3, 1) and turns back into (1, 2, 3).
        triggers->GetIntersectingTriggers(UMath::Vector3(-p.y, p.z, p.x), 20.0f, found);
        for (WTrigger *t : found) {
            EventSys::StaticData *event = nullptr;
            if (!t || !t->HasEvent(SmackableTrigger::kEventID, &event) || !event)
                continue;
            const auto *data = reinterpret_cast<const SmackableTrigger::EventData *>(event);
            IModel *model = FindModel(static_cast<HMODEL>(data->fModel));
            if (!model || model->IsHidden())
                continue;
            TestSmackableForWoosh(model, i);
        }
    }
}

// Decides whether one object whooshes for one player and under which type. A standing object is
// measured from the car, a toppled one from a point in front of the camera. Null or hidden models
// and view numbers outside the camera arrays are ignored.
void TestSmackableForWoosh(IModel *model, int view) {
    if (!IsSoundEnabled || !model || model->IsHidden() || view < 0 || view >= SndCamera::kMaxPlayers)
        return;
    const Attrib::Instance attributes(model->GetAttributes(), 0);
    if (attributes.GetClass() != kSmackableClass || !attributes.Get(kIsWooshable).Get<int32_t>(0))
        return;
    UMath::Matrix4 m;
    model->GetTransform(m);
    // The simulation point (X, Y, Z) is the base-frame point (Z, -X, Y).
    const bVector3 at(m.v3.z, -m.v3.x, m.v3.y);
    eDRIVE_BY_TYPE type;
    // The vertical part of the object's up axis tells whether it still stands: above 0.8 it leans
    // less than about 37 degrees.
    if (m.v1.y > 0.8f) {
        const bVector3 &v = SndCamera::m_v3WorldCarVel[view];
        if (v.x * v.x + v.y * v.y + v.z * v.z < 9.0f)
            return;
        const bVector2 &car = SndCamera::m_WorldCarPos[view];
        // Height is left out, so a tall object counts by its foot. It must be within 12 units, and
        // the car must move at 3 or more.
        const float dx = at.x - car.x, dy = at.y - car.y;
        if (dx * dx + dy * dy > 144.0f)
            return;
        // A type the data gets wrong is heard as an unknown object.
        const int32_t t = attributes.Get(kWooshType).Get<int32_t>(0);
        type = t >= 0 && t < MAX_DRIVE_BY_TYPES ? static_cast<eDRIVE_BY_TYPE>(t) : DRIVE_BY_UNKNOWN;
    } else {
        // A toppled object counts when it is within 4 units of the point ahead of the camera,
        // whatever the car's speed.
        const bVector3 &c = SndCamera::m_CurCamPos[view], &d = SndCamera::m_CurCamDir[view];
        const bVector3 ahead(c.x + d.x * CAMERA_WOOSH_OFFSET, c.y + d.y * CAMERA_WOOSH_OFFSET,
                             c.z + d.z * CAMERA_WOOSH_OFFSET);
        if (Dist2(at, ahead) > 16.0f)
            return;
        type = DRIVE_BY_CAMERA_BY;
    }
    stDriveByInfo info;
    info.eDriveByType = type;
    QivXCar *car = reinterpret_cast<QivXCar *>(SndCamera::m_PLayerCars[view]);
    info.pQivXCar = car;
    // Without a car or its physical state the closing speed is 0, and the drive-by is still
    // offered.
    const QivX_CarState *state = car ? car->GetPhysCar() : nullptr;
    info.ClosingVelocity = state ? state->GetVelocityMagnitude() : 0.0f;
    info.vLocation = at;
    info.UniqueID = static_cast<uint32_t>(model->GetInstanceHandle());
    if (auto *manager = static_cast<CSTATEMGR_DriveBy *>(QivXSound::GetStateMgr(eMM_DRIVEBY)))
        manager->Offer(info);
}

void CSTATEMGR_Enviro::EnterWorld(eSndGameMode mode) {
    for (int i = 0; i < kNumStates; ++i)
        if (CSTATE_Base *s = CreateState(0, 0))
            s->Setup(1 << SFXOBJ_WORLDOBJECT);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
}

// With no players the base update is skipped as well.
void CSTATEMGR_Enviro::UpdateParams(float dt) {
    if (SndCamera::NumPlayers <= 0)
        return;
    for (int k = 0; k < kNumFountains; ++k) {
        // One player within 70 units is enough, and the loop stops at the first.
        bool near = false;
        for (int i = 0; i < SndCamera::NumPlayers && i < SndCamera::kMaxPlayers && !near; ++i)
            near = Dist2(SndCamera::m_v3WorldCarPos[i], gFountainPositions[k]) < 4900.0f;
        // The address of the table entry identifies the fountain, so attaching and looking up must
        // use the same element.
        CSTATE_Base *state = GetStateObj(static_cast<void *>(&gFountainPositions[k]));
        if (near && !state) {
            // When no state is free the fountain stays silent and tries again on the next update.
            // Fountains are handled in table order, so a state released by a later one reaches an
            // earlier one only then.
            if (CSTATE_Base *free = GetFreeState(&gFountainPositions[k])) {
                SndLog("fountain %d attaches to state %d", k, free->m_InstNum);
                free->Attach(&gFountainPositions[k]);
            }
        } else if (!near && state) {
            SndLog("fountain %d detaches", k);
            state->Detach();
        }
    }
    CSTATEMGR_Base::UpdateParams(dt);
}
