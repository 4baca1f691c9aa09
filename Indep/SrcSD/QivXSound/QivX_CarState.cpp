/*
 * Gathers what game audio needs to know about one car and picks the sound collections it will play
 * from. The constructor clears the live inputs, binds the vehicle's attributes and runs
 * UpdateCustomizations, which copies the fixed engine figures and then asks ChooseFromParts for
 * sounds brought by installed parts. Whatever the parts leave open is filled from the vehicle's
 * stock data. The shift and engine collections are chosen last because they are reached through
 * the car audio collection. Callers find a finished record again by world id or simulation handle,
 * by walking the list of live records.
 */
#include "QivXSound/QivX_CarState.hpp"

#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/nosfx.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/shiftpattern.hpp"
#include "Generated/AttribSys/turbosfx.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"
#include "World/VehicleCustomizations.hpp"

#include <cmath>

namespace {

// The first three rows become the axes and v3 the origin, so until real data arrives a car stands
// at the world origin facing along x.
void SetIdentity(bMatrix4 &m) {
    m.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
    m.v1 = bVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    m.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Rebinds a held collection to the one named (the class default when it
// names none), making the instance on first use.
template <class T> void Choose(T *&held, const Attrib::RefSpec &ref) {
    // The instance is rebound in place rather than replaced, so pointers already handed out by the
    // record's getters stay valid when sounds are chosen again.
    if (held)
        held->ChangeWithDefault(ref);
    else
        held = new T(Attrib::FindCollectionWithDefault(T::ClassKey(), ref.GetCollectionKey()), 0);
}

template <class T> void Choose(T *&held, Attrib::Key key) {
    Choose(held, Attrib::RefSpec(T::ClassKey(), key));
}

// Works on a collection that was never chosen, since deleting null does nothing.
template <class T> void Free(T *&held) {
    delete held;
    held = nullptr;
}

} // namespace

unsigned int QivX_CarState::PartSoundIndex(const Attrib::Gen::car_part &part, unsigned int kit) {
    const unsigned int audio = part.Num_audio();
    // This exit also keeps audio - 1 below from wrapping round to a huge unsigned number.
    if (!audio)
        return 0;
    // With 4 audio and 4 physics entries, kit 2 gives 2 and kit 7 is held to 3; with 4 audio and 3
    // physics entries every kit gives 0.
    const unsigned int index = audio == part.Num_physics() ? kit : 0;
    return index < audio - 1 ? index : audio - 1;
}

// The kitMax test comes first to avoid dividing by zero. Kit 3 of 4 is 0.75 and stays quiet; kit 4
// of 4 is 1.0 and whines.
bool QivX_CarState::WhineEnabled(unsigned int kit, int kitMax) {
    return kitMax > 0 && static_cast<float>(kit) / static_cast<float>(kitMax) >= 0.8f;
}

// A cleared wheel counts as touching the ground, so a car with no live data yet reports four
// grounded wheels instead of seeming airborne.
void Sound::Wheel::Reset() {
    mTerrainType = SimSurface::kNull;
    mPrevTerrainType = SimSurface::kNull;
    mWheelSlip[0] = mWheelSlip[1] = 0.0f;
    mSlipRatio = mToleratedSlipRatio = mSlipAngle = 0.0f;
    mEdgeOfControlSlipAngleLow = mEdgeOfControlSlipAngleHigh = 0.0f;
    mLoad = 0.0f;
    mWheelOnGround = 1;
    mBlownState = 0;
    mDidTireJustBlow = mDidTireJustPuncture = false;
    mWheelForceZ = mRideHeight = mSpringComp = 0.0f;
}

QivX_CarState::QivX_CarState(const Attrib::Collection *vehicleSpec, Sound::Context context,
                             unsigned int worldID, bool lowRez, HSIMABLE handle)
    : mContext(context), mWorldID(worldID), mHandle(handle), mLowRez(lowRez) {
    for (Sound::Wheel &w : mWheel)
        w.Reset();
    mEngine.Reset();
    SetIdentity(mMatrix);
    mVel1 = mVel0;
    // Must be bound before UpdateCustomizations, which reads through mAttributes without a null
    // test.
    mAttributes = new Attrib::Instance(vehicleSpec, 0);
    mAttributes->SetDefaultLayout(sizeof(Attrib::Gen::pvehicle::_LayoutStruct));
    // A false result does not stop construction: a car without car audio still gets a record, with
    // a default engine collection.
    UpdateCustomizations();
}

QivX_CarState::~QivX_CarState() {
    // Taken off the list before anything is freed, so Find and FindHSIMABLE no longer return a
    // record that is being torn down.
    Unlist();
    Free(mAttributes);
    Free(mEngineInfo);
    Free(mNGEngineInfo);
    Free(mBlowerInfo);
    Free(mCarAudioInfo);
    Free(mShiftInfo);
    Free(mNOSInfo);
}

// Returns the first match in list order, so world ids need to be unique among live records.
QivX_CarState *QivX_CarState::Find(unsigned int worldID) {
    for (QivX_CarState *c : GetList())
        if (c->mWorldID == worldID)
            return c;
    return nullptr;
}

QivX_CarState *QivX_CarState::FindHSIMABLE(HSIMABLE handle) {
    for (QivX_CarState *c : GetList())
        if (c->mHandle == handle)
            return c;
    return nullptr;
}

uint32_t QivX_CarState::KeyOf(const Attrib::Instance *instance) {
    return instance ? instance->GetCollection() : 0;
}

bAngle QivX_CarState::GetYaw() const {
    // Scales radians to 65536 units a turn: facing along +y, atan2 gives about 1.5708, which
    // becomes about 16384, a quarter turn.
    const float turns = std::atan2(mMatrix.v0.y, mMatrix.v0.x) * (65536.0f / 6.2831853f);
    return static_cast<bAngle>(bFloatToInt(turns));
}

float QivX_CarState::GetWheelTractionUsage(int w) const {
    const Sound::Wheel &wheel = mWheel[w & 3];
    // Not capped at 1: a slip ratio of 0.3 against a tolerated 0.2 gives 1.5, meaning the tyre is
    // past its tolerance.
    return wheel.mToleratedSlipRatio > 0.0f ? wheel.mSlipRatio / wheel.mToleratedSlipRatio : 0.0f;
}

int QivX_CarState::GetWheelsOnGround() const {
    int n = 0;
    for (const Sound::Wheel &w : mWheel)
        n += w.mWheelOnGround != 0;
    return n;
}

// Each flag ends up true only if an installed part supplied that sound; a false one tells
// UpdateCustomizations to fall back to stock. Without a simulated vehicle or customizations it
// returns early and all three keep the caller's values.
void QivX_CarState::ChooseFromParts(bool &engine, bool &turbo, bool &nitrous) {
    ISimable *simable = FindSimable(mHandle);
    IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return;
    Physics::Info::CorrectedPerformance performance;
    // Read before the customizations test, so a car without customizations still gets its own top
    // speed.
    if (vehicle->GetPerformance(performance))
        mComputedTopSpeed =
            performance.absolutePerformanceStats.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_TOPSPEED];
    const VehicleCustomizations *custom = vehicle->GetCustomizations();
    if (!custom)
        return;
    const Attrib::Gen::pvehicle pvehicle(mAttributes->GetConstCollection(), 0);
    const char *model = pvehicle.MODEL().GetString();
    const CarTypeInfo *info = model ? GetCarTypeInfoFromHash(bStringHash(model)) : nullptr;
    // The car type is the entry's position in CarTypeInfoArray; the type stored in the
    // customizations serves when the model has no entry.
    const int carType = info && CarTypeInfoArray ? static_cast<int>(info - CarTypeInfoArray) : custom->Type;
    DBCarPart installed;
    // Fills out and kit only when the slot holds a part; otherwise both keep what the previous
    // lookup left, so they may be read only after a true result.
    auto part = [&](CAR_SLOT_ID slot, Attrib::Gen::car_part &out, unsigned int &kit) {
        if (!custom->GetInstalledPart(slot, carType, installed))
            return false;
        out = Attrib::Gen::car_part(installed.partAttributes.get(), 0);
        kit = installed.kitNum;
        return true;
    };
    Attrib::Gen::car_part p(static_cast<const Attrib::Collection *>(nullptr), 0);
    unsigned int kit = 0;
    if (part(CARSLOTID_ENGINE_PACKAGE, p, kit)) {
        engine = true;
        // Index 0 means the part brings no sound of its own. The flag is then taken back and the
        // stock car audio is used, as happens for kit 0.
        if (const unsigned int i = PartSoundIndex(p, kit))
            Choose(mCarAudioInfo, p.audio(i));
        else
            engine = false;
    }
    // With SkipFE set, the turbo sound comes from SkipFETurboSFX in UpdateCustomizations, so the
    // installed part is passed over.
    if (!SkipFE && part(CARSLOTID_FORCED_INDUCTION_PACKAGE, p, kit)) {
        turbo = true;
        if (const unsigned int i = PartSoundIndex(p, kit))
            Choose(mBlowerInfo, p.audio(i));
        else
            turbo = false;
    }
    if (part(CARSLOTID_NITROUS_PACKAGE, p, kit)) {
        nitrous = true;
        if (const unsigned int i = PartSoundIndex(p, kit))
            Choose(mNOSInfo, p.audio(i));
        else
            nitrous = false;
    }
    if (part(CARSLOTID_DRIVETRAIN_PACKAGE, p, kit)) {
        if (WhineEnabled(kit, p.kit_max()))
            mDriveline.mWhineEnabled = true;
    }
}

bool QivX_CarState::UpdateCustomizations() {
    const Attrib::Gen::pvehicle pvehicle(
        Attrib::FindCollectionWithDefault(Attrib::Gen::pvehicle::ClassKey(), mAttributes->GetCollection()),
        0);
    Attrib::Gen::vehicle vehicle(pvehicle.vehicle(0), 0);
    // The highest index in the ratio list, in the same numbering as Gear: 8 ratios give 7, which
    // is SIXTH_GEAR.
    mTopGear = static_cast<int>(vehicle.Num_GEAR_RATIO()) - 1;
    mTravel[0] = vehicle.TRAVEL().Front;
    mTravel[1] = vehicle.TRAVEL().Rear;
    float atRPM = 0.0f;
    mMaxTorque = Physics::Info::MaxTorque(vehicle, atRPM);
    mMaxRPM = vehicle.MAX_RPM();
    mMinRPM = vehicle.IDLE();
    mRedline = vehicle.RED_LINE();

    bool engine = false, turbo = false, nitrous = false;
    ChooseFromParts(engine, turbo, nitrous);

    if (!engine) {
        Attrib::RefSpec audio;
        if (!vehicle.CARAUDIO(0, audio) || !audio.GetCollection()) {
            // Rebinds vehicle to its parent for the rest of the method, so the stock induction and
            // nitrous lookups below read the parent too. The engine figures above were already
            // taken from the car itself.
            vehicle.Change(Attrib::FindCollection(Attrib::Gen::vehicle::ClassKey(), vehicle.GetParent()));
            if (!vehicle.CARAUDIO(0, audio) || !audio.GetCollection()) {
                // Heard all the same: the default engine, so nothing reads a
                // null engine collection.
                if (!mEngineInfo)
                    Choose(mEngineInfo, Attrib::Key(0));
                // Leaves before the shift and engine choices below, which would read through a car
                // audio collection that may be null.
                return false;
            }
        }
        Choose(mCarAudioInfo, audio);
    }
    if (!turbo) {
        if (SkipFE) {
            if (SkipFETurboSFX[0])
                Choose(mBlowerInfo, Attrib::StringHash32(SkipFETurboSFX));
        } else {
            const Attrib::Gen::forced_induction induction(vehicle.FORCED_INDUCTION(), 0);
            const uint32_t type = induction.Type();
            // Relies on the order of the induction types: only those from turbo charger to
            // twin-screw blower, both included, get a stock sound.
            if (type >= INDUCTION_TURBO_CHARGER && type <= INDUCTION_TWINSCREW_BLOWER)
                Choose(mBlowerInfo, vehicle.STOCK_FORCED_INDUCTION_AUDIO());
        }
    }
    if (!nitrous) {
        Attrib::RefSpec nos;
        // A nitrous reference alone is not enough: the kit it names must have at least one stage.
        if (vehicle.NOS(0, nos) && nos.GetCollection() && Attrib::Gen::nos(nos, 0).NOS_NUM_STAGES() != 0)
            Choose(mNOSInfo, Attrib::StringHash32("default"));
    }
    // mCarAudioInfo is set on every path that gets here, by the engine part or by the stock
    // lookup, so neither line needs a null test.
    Choose(mShiftInfo, mCarAudioInfo->ShiftPat());
    Choose(mEngineInfo, mCarAudioInfo->exhaustaudio());
    return true;
}
