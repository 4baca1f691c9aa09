/*
 * Turns the ground under the tyres, their slip and their load into sound, with a separate module
 * for the left and right side. InitSFX needs a car and a wheel controller and builds the modules;
 * UpdateParams works out the surface and rumble ids from the car's wheels, and ProcessUpdate
 * copies them with the mixer outputs into each module and commits it. A change of surface travels
 * through mFlags: UpdateParams raises a bit for the wheel, and Transition plays the sound and
 * clears it. The SideFX functions hold the wheel choice and scaling that the roll and body objects
 * share.
 */
#include "QivXSound/CARSFX/SFXOBJ_RollFX.hpp"

#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Wheel.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <new>

SndBase *SndTypes::CreateSFXOBJ_RollFX(unsigned allocator) {
    return new ("SFXOBJ_RollFX", allocator == HIGH_ALLOCATOR)::SFXOBJ_RollFX();
}

SndBase *SndTypes::CreateSFXOBJ_BodyFX(unsigned allocator) {
    return new ("SFXOBJ_BodyFX", allocator == HIGH_ALLOCATOR)::SFXOBJ_BodyFX();
}

namespace {

// The wheels of each side: front and rear.
constexpr int kFront[2] = {Sound::QivX4WD_FL, Sound::QivX4WD_FR};
constexpr int kRear[2] = {Sound::QivX4WD_RL, Sound::QivX4WD_RR};

// A wheel without its tyre wobbles; a puncture or a bent rim does not count.
bool SideBlown(const QivX_CarState *car, int side) {
    // Either axle is enough to make the side wobble, and without a car neither side does.
    return car && (car->mWheel[kFront[side]].mBlownState == Sound::SFX_TIRE_BLOWN ||
                   car->mWheel[kRear[side]].mBlownState == Sound::SFX_TIRE_BLOWN);
}

template <class W> void Commit(W *w) {
    if (w)
        w->CommitMemberData();
}

// Deletes both sides' modules and nulls the pointers, so Destroy can run again from the destructor
// or from InitSFX without a double delete.
template <class W> void Drop(W *(&w)[2]) {
    for (W *&p : w) {
        delete p;
        p = nullptr;
    }
}

// Keeps the wheel and side position controllers; the sides follow the front tyres.
template <class O> void AttachSide(O &o, SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_WHEEL:
        // Only the pointers are kept here. The positions are handed over in InitSides, so the
        // controllers may be attached in any order.
        o.mWheelCtl = static_cast<SFXCTL_Wheel *>(ctl);
        break;
    case SFXCTL_3DLEFTWHEEL:
        o.mLeftSidePos = static_cast<SFXCTL_3DLeftWheelPos *>(ctl);
        break;
    case SFXCTL_3DRIGHTWHEEL:
        o.mRightSidePos = static_cast<SFXCTL_3DRightWheelPos *>(ctl);
        break;
    default:
        break;
    }
}

template <class O> bool InitSides(O &o) {
    // The qualified call runs the base step alone; a plain InitSFX call would go to the override
    // that called this function and recurse.
    o.CARSFX::InitSFX();
    // Slip, load and the side positions all come from the wheel controller, so without one the
    // object is disabled and the caller builds no modules.
    if (!o.mWheelCtl) {
        o.Disable();
        return false;
    }
    if (o.mLeftSidePos) {
        // The position is tied to the front tyre once and does not change with the view, even when
        // LeadingWheel picks the rear one for the surface.
        o.mLeftSidePos->AssignPositionVector(o.mWheelCtl->GetWheelPos(0, 4));
        o.mLeftSidePos->AssignVelocityVector(nullptr);
    }
    if (o.mRightSidePos) {
        o.mRightSidePos->AssignPositionVector(o.mWheelCtl->GetWheelPos(1, 4));
        o.mRightSidePos->AssignVelocityVector(nullptr);
    }
    QivXSound::SetRuriName(&o);
    return true;
}

} // namespace

int SideFX::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_WHEEL;
    case 1:
        return SFXCTL_3DRIGHTWHEEL;
    case 2:
        return SFXCTL_3DLEFTWHEEL;
    default:
        return -1;
    }
}

int SideFX::LeadingWheel(const SndBase &o, int side) {
    const bool rear = o.m_pQivXCar && o.m_pQivXCar->m_PovType >= 2;
    // The mask keeps the index inside the two-entry tables whatever side is passed.
    return rear ? kRear[side & 1] : kFront[side & 1];
}

int SideFX::LatSlip(const SndBase &o, const SFXCTL_Wheel *w, int side) {
    return w ? CARSFX::ClampF(w->mLatSlip[LeadingWheel(o, side)], 0, 65535) : 0;
}

int SideFX::LonSlip(const SFXCTL_Wheel *w, int side) {
    // Sideways slip follows the leading wheel, but this one is read from the rear wheel in every
    // view.
    return w ? CARSFX::ClampF(w->mLonSlip[kRear[side & 1]], -32767, 32767) : 0;
}

int SideFX::Load(const SFXCTL_Wheel *w, int side) {
    if (!w)
        return 0;
    // The front and rear shares of the side are added, and an even split of 50 maps to 0. A side
    // carrying 60 gives about 6553, one carrying 40 about -6553, and 100 reaches the limit of
    // 32767.
    const float share = w->mLoadDistribution[kFront[side & 1]] + w->mLoadDistribution[kRear[side & 1]];
    return CARSFX::ClampF((share - 50.0f) * 655.34f, -32767, 32767);
}

// ---- Road roll, transitions and rumble strips

SFXOBJ_RollFX::~SFXOBJ_RollFX() {
    Destroy();
}

void SFXOBJ_RollFX::AttachController(SFXCTL *ctl) {
    AttachSide(*this, ctl);
}

void SFXOBJ_RollFX::InitSFX() {
    if (!GetPhysCar() || !InitSides(*this))
        return;
    // Frees the modules of an earlier call before the loop overwrites their pointers.
    Destroy();
    for (int s = 0; s < 2; ++s) {
        Ruri::FX_ROLLStruct roll;
        roll.vol_Road = roll.vol_Wobble = 32767;
        roll.loPass_RT = roll.loPass_Wobble = 25000;
        mRollFX[s] = new Ruri::FX_ROLL(roll);
        Ruri::FX_ROLL_TRANSStruct trans;
        trans.vol_Trans = 32767;
        trans.loPass_Trans = 25000;
        mTransFX[s] = new Ruri::FX_ROLL_TRANS(trans);
        Ruri::FX_RUMBLEStruct rumble;
        rumble.vol_Rumble = 32767;
        rumble.loPass_Rumble = 25000;
        mRumbleFX[s] = new Ruri::FX_RUMBLE(rumble);
    }
    Enable();
}

void SFXOBJ_RollFX::Destroy() {
    Drop(mRollFX);
    Drop(mTransFX);
    Drop(mRumbleFX);
}

bool SFXOBJ_RollFX::IsCrossing(int c, int p) {
    // Loops below ROLLFX_GRASS form one group and the rest another, and passing between the groups
    // in either direction counts. Inside a group only the change between asphalt and concrete
    // does; equal ids never count.
    return (c < ROLLFX_GRASS && p >= ROLLFX_GRASS) || (c >= ROLLFX_GRASS && p < ROLLFX_GRASS) ||
           (c == ROLLFX_CONCRETE && p == ROLLFX_ASPHALT) || (c == ROLLFX_ASPHALT && p == ROLLFX_CONCRETE);
}

void SFXOBJ_RollFX::UpdateParams(float) {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    for (int i = 0; i < 4; ++i) {
        const int c = GetRollFXID(car->mWheel[i].mTerrainType);
        const int p = GetRollFXID(car->mWheel[i].mPrevTerrainType);
        // Bit i stands for wheel i and stays set until Transition has run, so a crossing found
        // here waits for the next ProcessUpdate. A wheel now on loop 0 raises nothing.
        if (c > 0 && IsCrossing(c, p))
            mFlags |= 1u << i;
    }
    // Bits 0 and 3 are the left wheels, bits 1 and 2 the right ones. The inputs are set before
    // Transition clears the bits, so the mixer is told of the crossing that is about to play.
    SetDMIX_Input(eCTLOUT_ROLLFX_TRANSITION_LEFT, mFlags & 0x9 ? 32767 : 0);
    SetDMIX_Input(eCTLOUT_ROLLFX_TRANSITION_RIGHT, mFlags & 0x6 ? 32767 : 0);
    for (int s = 0; s < 2; ++s) {
        const int lead = SideFX::LeadingWheel(*this, s);
        const int other = lead == kFront[s] ? kRear[s] : kFront[s];
        mSurfID[s] = GetRollFXID(car->mWheel[lead].mTerrainType);
        const int rumble = GetRumbleFXID(car->mWheel[lead].mTerrainType);
        // The leading wheel's strip wins; if it is on none, the side's other wheel is asked, so a
        // strip under one axle is still heard.
        mRumbleID[s] = rumble >= 1 ? rumble : GetRumbleFXID(car->mWheel[other].mTerrainType);
    }
}

void SFXOBJ_RollFX::ProcessUpdate() {
    const QivX_CarState *car = GetPhysCar();
    const int speed = SpeedCentiMPH(20000);
    for (int s = 0; s < 2; ++s) {
        if (!mRollFX[s])
            continue;
        Ruri::FX_ROLLStruct &d = mRollFX[s]->mData;
        // Adding s moves from the left output to the right one, which relies on each right value
        // directly following its left value in the mix-out enum.
        d.dry_Road = Vol(eVOL_ROLL_LEFT_DRY + s);
        d.wet_Road = Vol(eVOL_ROLL_WET);
        d.dry_Wobble = Vol(eVOL_TERRAIN_LEFT_DRY + s);
        d.wet_Wobble = Vol(eVOL_TERRAIN_WET);
        d.azi_RT = Azim(eAZI_ROLLFX_LEFT + s);
        d.pitch_RT = Pitch(ePCH_ROLLFX);
        d.speed = speed;
        d.surface_ID = Clamp(mSurfID[s], 0, 3);
        d.lat_Slip = SideFX::LatSlip(*this, mWheelCtl, s);
        d.long_Slip = SideFX::LonSlip(mWheelCtl, s);
        d.load = SideFX::Load(mWheelCtl, s);
        d.wobble = SideBlown(car, s) ? 1 : 0;
        Commit(mRollFX[s]);
    }
    // The mask leaves out the two alternation bits, which outlive a transition and must not start
    // one.
    if (mFlags & 0xF)
        Transition();
    for (int s = 0; s < 2; ++s) {
        if (!mRumbleFX[s])
            continue;
        Ruri::FX_RUMBLEStruct &d = mRumbleFX[s]->mData;
        d.dry_Rumble = Vol(eVOL_RUMBLE_LEFT_DRY + s);
        d.wet_Rumble = Vol(eVOL_RUMBLE_WET);
        d.azi_Rumble = Azim(eAZI_ROLLFX_LEFT + s);
        d.pitch_Rumble = Pitch(ePCH_ROLLFX);
        d.speed = speed;
        d.rumbleStrip = Clamp(mRumbleID[s], 0, 4);
        Commit(mRumbleFX[s]);
    }
}

void SFXOBJ_RollFX::Transition() {
    // The same wheel masks as in UpdateParams; two wheels of one side crossing together give one
    // sound.
    const uint32_t sideBits[2] = {0x9, 0x6};
    const uint32_t altBit[2] = {kLeftAlt, kRightAlt};
    for (int s = 0; s < 2; ++s) {
        if (!(mFlags & sideBits[s]) || !mTransFX[s])
            continue;
        Ruri::FX_ROLL_TRANSStruct &d = mTransFX[s]->mData;
        d.dry_Trans = Vol(eVOL_TRANS_LEFT_DRY + s);
        d.wet_Trans = Vol(eVOL_TRANS_WET);
        d.azi_Trans = Azim(eAZI_ROLLFX_LEFT + s);
        d.pitch_Trans = Pitch(ePCH_ROLLFX);
        d.speed = SpeedCentiMPH(12000);
        // Successive transitions of a side alternate between 1 and 2: with the alt bit clear 1 is
        // sent and the bit set, the next time 2 is sent and the bit cleared. Each side keeps its
        // own turn.
        d.transition = Clamp(mFlags & altBit[s] ? 2 : 1, 0, 4);
        Commit(mTransFX[s]);
        if (d.transition == 1)
            mFlags |= altBit[s];
        else
            mFlags &= ~altBit[s];
    }
    // Clears just the four wheel bits, for both sides at once, and keeps the alt bits for the next
    // crossing.
    mFlags &= ~0xFu;
}

// ---- Stones against the body

SFXOBJ_BodyFX::~SFXOBJ_BodyFX() {
    Destroy();
}

void SFXOBJ_BodyFX::AttachController(SFXCTL *ctl) {
    AttachSide(*this, ctl);
}

void SFXOBJ_BodyFX::InitSFX() {
    // Without a car nothing is touched; without a wheel controller InitSides has already disabled
    // the object.
    if (!GetPhysCar() || !InitSides(*this))
        return;
    Destroy();
    for (Ruri::FX_BODY *&w : mBodyFX) {
        Ruri::FX_BODYStruct body;
        body.vol_Rocks = 32767;
        body.loPass_Rocks = 25000;
        w = new Ruri::FX_BODY(body);
    }
    Enable();
}

void SFXOBJ_BodyFX::Destroy() {
    Drop(mBodyFX);
}

void SFXOBJ_BodyFX::UpdateParams(float) {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    // The surface is taken from the same leading wheel as the sideways slip, so both change axle
    // together with the view.
    for (int s = 0; s < 2; ++s)
        mSurfID[s] = GetRollFXID(car->mWheel[SideFX::LeadingWheel(*this, s)].mTerrainType);
}

void SFXOBJ_BodyFX::ProcessUpdate() {
    const int speed = SpeedCentiMPH(20000);
    for (int s = 0; s < 2; ++s) {
        if (!mBodyFX[s])
            continue;
        Ruri::FX_BODYStruct &d = mBodyFX[s]->mData;
        d.dry_Rocks = Vol(eVOL_ROCKS_LEFT_DRY + s);
        d.wet_Rocks = Vol(eVOL_ROCKS_WET);
        d.azi_Rocks = Azim(eAZI_BODYFX_LEFT + s);
        d.pitch_Rocks = Pitch(ePCH_ROCKS);
        d.speed = speed;
        // Surface ids up to 8 pass here, where the road roll stops at 3.
        d.surface_ID = Clamp(mSurfID[s], 0, 8);
        d.lat_Slip = SideFX::LatSlip(*this, mWheelCtl, s);
        d.long_Slip = SideFX::LonSlip(mWheelCtl, s);
        d.load = SideFX::Load(mWheelCtl, s);
        Commit(mBodyFX[s]);
    }
}
