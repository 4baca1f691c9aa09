/*
 * Drives two engine-following sound modules of the player car: a crackle after the throttle is
 * released, and the sounds of a damaged engine and radiator. Each object loads its banks in
 * SetupLoadData, builds its modules in InitSFX and writes their input blocks in ProcessUpdate,
 * where a commit hands the values over. The crackle also listens the other way: callbacks on the
 * module's output class set kPlaying, which UpdateMixerOutputs turns into a mixer input. mFlags
 * therefore holds both what the throttle asks for (kArmed, kActive) and what the module reports
 * (kPlaying). The damage object keeps a blown flag, set by a gameplay message, and the bank
 * indices it needs again to unload.
 */
#include "QivXSound/CARSFX/SFXOBJ_Sputter.hpp"

#include "Generated/AttribSys/engineaudio.hpp"
#include "Generated/AttribSys/enginedamage.hpp"
#include "Generated/Messages/MNotifyEngineBlown.hpp"
#include "Nokra/bMath.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <new>

SndBase *SndTypes::CreateSFXOBJ_Sputter(unsigned allocator) {
    return new ("SFXOBJ_Sputter", allocator == HIGH_ALLOCATOR)::SFXOBJ_Sputter();
}

SndBase *SndTypes::CreateSFXOBJ_Damage(unsigned allocator) {
    return new ("SFXOBJ_Damage", allocator == HIGH_ALLOCATOR)::SFXOBJ_Damage();
}

namespace {

// Attributes held by the car's sound state win; the physics car's are the fallback. The result is
// null when neither source has them, so callers must test it.
const Attrib::Gen::engineaudio *EngineAudio(const SndBase &o) {
    if (o.m_pQivXCar && o.m_pQivXCar->GetEngineAttributes())
        return o.m_pQivXCar->GetEngineAttributes();
    const QivX_CarState *car = o.GetPhysCar();
    return car ? car->GetEngineInfo() : nullptr;
}

// The output class's handle, bound to its id on first use.
Ruri::ClassHandle *OutputHandle() {
    // A nonzero answer from Valid() is taken to mean the handle is not bound yet. If the id is
    // missing as well, the handle is returned as it stands.
    if (Ruri::gCAR_SputOutputHandle.Valid() != 0)
        if (const Ruri::InterfaceId *id = Ruri::CAR_SputOutputId.Get())
            Ruri::gCAR_SputOutputHandle.Set(id);
    return &Ruri::gCAR_SputOutputHandle;
}

} // namespace

// ---- Spark chatter

SFXOBJ_Sputter::SFXOBJ_Sputter() {
    // The callbacks are static and find their object only through this client data. The function
    // pointers are filled in later, when each subscription is made.
    SparkChatOutputClients.constructed.pClientData.set(this);
    SparkChatOutputClients.memberData.pClientData.set(this);
    SparkChatOutputClients.destroyed.pClientData.set(this);
}

// Destroy leaves the subscriptions alone, so Unsubscribe has to follow: the clients are members of
// this object and carry its address, and a callback after destruction would reach freed memory.
SFXOBJ_Sputter::~SFXOBJ_Sputter() {
    Destroy();
    Unsubscribe();
}

// Lists the controllers this object wants by position, with -1 past the last; AttachController
// sorts the ones that arrive by type index, not by order.
int SFXOBJ_Sputter::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_DRIVETRAIN;
    case 1:
        return SFXCTL_3DCARPOS;
    case 2:
        return SFXCTL_ENGINE;
    default:
        return -1;
    }
}

void SFXOBJ_Sputter::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_DRIVETRAIN:
        m_pShiftingCTL = static_cast<SFXCTL_Drivetrain *>(ctl);
        break;
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    case SFXCTL_ENGINE:
        mEngineCTL = static_cast<SFXCTL_Engine *>(ctl);
        break;
    default:
        break;
    }
}

// InitSFX is called directly when there is nothing to load, either because no attributes were
// found or because the bank name is null or empty. mCarID has to be set before that second call,
// since InitSFX passes it on as the car class.
void SFXOBJ_Sputter::SetupLoadData() {
    const Attrib::Gen::engineaudio *e = EngineAudio(*this);
    if (!e) {
        InitSFX();
        return;
    }
    const Attrib::StringKey &bank = e->SweetBank();
    LoadAsset(bank, SNDPATH_ENGINE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_SWTN, true);
    mCarID = CarNumberFromBankName(bank.GetString());
    if (!bank.GetString() || !bank.GetString()[0])
        InitSFX();
}

void SFXOBJ_Sputter::InitSFX() {
    CARSFX::InitSFX();
    QivXSound::SetRuriName(this);
    // InitSFX can run more than once; the earlier module is freed here before the pointer is
    // overwritten, and on the first run the delete of null does nothing.
    delete m_pSparkChatterControl;
    Ruri::CAR_SputterStruct d;
    d.vol_Sput = 32767;
    d.pitch = 4096;
    d.loPass = 25000;
    d.car_id = ChatterId();
    d.car_class = Clamp(mCarID, 0, 200);
    m_pSparkChatterControl = new Ruri::CAR_Sputter(d);
    // Subscribes at most once, and not while an output instance is already being followed. A
    // negative result leaves subscribedConstructor false, so a later InitSFX tries again.
    if (!SparkChatOutputClients.subscribedConstructor && !SparkChatOutputClients.instance &&
        Ruri::System::IsInited()) {
        SparkChatOutputClients.constructed.pClientFunc = Ruri::ClientFunctionId(&SparkChatCreateCallBack);
        SparkChatOutputClients.subscribedConstructor =
            Ruri::Class::SubscribeConstructorFast(OutputHandle(), &SparkChatOutputClients.constructed) >= 0;
    }
    // Without attributes the object stays un-enabled by this method; UpdateParams does nothing
    // unless enabled, and ProcessUpdate uses a dry volume of 0 when mAttribs is null.
    mAttribs = EngineAudio(*this);
    if (mAttribs)
        Enable();
}

// Once the sound system is down, only the bookkeeping is reset and no call is made into it.
// Otherwise the constructor client and the two instance clients are removed separately, because
// SparkChatCreateCallBack swaps the first for the other two.
void SFXOBJ_Sputter::Unsubscribe() {
    OutputClients &c = SparkChatOutputClients;
    if (!Ruri::System::IsInited()) {
        c.subscribedConstructor = false;
        c.instance = nullptr;
        return;
    }
    if (c.subscribedConstructor)
        Ruri::Class::UnsubscribeConstructorFast(&Ruri::gCAR_SputOutputHandle, &c.constructed);
    c.subscribedConstructor = false;
    if (c.instance) {
        c.instance->UnsubscribeMemberDataFast(&c.memberData);
        c.instance->UnsubscribeDestructorFast(&c.destroyed);
        c.instance = nullptr;
    }
}

// The output class is shared, so the car_id parameter decides whether the new instance belongs to
// this object; others are ignored. On a match the object stops listening for new instances and
// follows this one's updates and end instead.
void SFXOBJ_Sputter::SparkChatCreateCallBack(Ruri::Class *instance, Ruri::Parameter *params, void *self) {
    auto *o = static_cast<SFXOBJ_Sputter *>(self);
    // params: playing, car_id.
    if (!o || !instance || !params || params[1].intVal != o->ChatterId())
        return;
    OutputClients &c = o->SparkChatOutputClients;
    Ruri::Class::UnsubscribeConstructorFast(&Ruri::gCAR_SputOutputHandle, &c.constructed);
    c.subscribedConstructor = false;
    c.memberData.pClientFunc = Ruri::ClientFunctionId(&SparkChatUpdateCallBack);
    c.destroyed.pClientFunc = Ruri::ClientFunctionId(&SparkChatDestroyCallBack);
    instance->SubscribeMemberDataFast(&c.memberData);
    instance->SubscribeDestructorFast(&c.destroyed);
    c.instance = instance;
}

void SFXOBJ_Sputter::SparkChatUpdateCallBack(Ruri::Parameter *, void *self) {
    if (auto *o = static_cast<SFXOBJ_Sputter *>(self))
        o->ReceiveSparkChatterInputs();
}

// Any update from the instance counts as proof that the crackle is sounding, so the parameters
// themselves are not read.
void SFXOBJ_Sputter::ReceiveSparkChatterInputs() {
    mFlags |= kPlaying;
    UpdateMixerOutputs();
}

void SFXOBJ_Sputter::SparkChatDestroyCallBack(Ruri::Class *, void *self) {
    auto *o = static_cast<SFXOBJ_Sputter *>(self);
    if (!o)
        return;
    // The flag is cleared before the mixer input is refreshed, so the input drops to 0 at once.
    // Only then is the ending instance unhooked and forgotten, which keeps Unsubscribe from
    // touching it later.
    o->mFlags &= static_cast<uint8_t>(~kPlaying);
    o->UpdateMixerOutputs();
    OutputClients &c = o->SparkChatOutputClients;
    if (c.instance) {
        c.instance->UnsubscribeMemberDataFast(&c.memberData);
        c.instance->UnsubscribeDestructorFast(&c.destroyed);
        c.instance = nullptr;
    }
}

void SFXOBJ_Sputter::UpdateMixerOutputs() {
    SetDMIX_Input(0, mFlags & kPlaying ? 32767 : 0);
}

// Frees only the control module, which this object owns; the output pointer is merely cleared.
// Repeated calls are harmless because the pointer is null afterwards.
void SFXOBJ_Sputter::Destroy() {
    delete m_pSparkChatterControl;
    m_pSparkChatterControl = nullptr;
    m_pSparkChatterOutput = nullptr;
    m_pShiftingCTL = nullptr;
}

// Full throttle arms the crackle, and the first update without it fires the crackle. It then stays
// active until the throttle goes above 0.1 or mRPMRatio[1] is exactly zero.
void SFXOBJ_Sputter::UpdateParams(float) {
    if (!IsEnabled() || !mEngineCTL)
        return;
    if (mEngineCTL->mFlags & full_throttle) {
        mFlags |= kArmed;
        return;
    }
    if (mFlags & kArmed) {
        // The longer the full throttle, the stronger the crackle.
        mIntensity = bFloatToInt(mEngineCTL->mTimeFullThrottle * 3276.7f);
        // Dropping kArmed makes the intensity be taken once per release. It was computed from
        // mTimeFullThrottle in this same update, so the controller must still hold the time then:
        // 2 seconds give about 6553, and 12 seconds give about 39320, which ProcessUpdate cuts to
        // 32767.
        mFlags = static_cast<uint8_t>((mFlags & ~kArmed) | kActive);
        SndLog("chatter: intensity %d", mIntensity);
    } else if ((mFlags & kActive) && (mEngineCTL->mThrottle > 0.1f || mEngineCTL->mRPMRatio[1] == 0.0f)) {
        mIntensity = 0;
        mFlags = static_cast<uint8_t>(mFlags & ~kActive);
    }
}

void SFXOBJ_Sputter::ProcessUpdate() {
    if (!m_pSparkChatterControl)
        return;
    const int volume = mAttribs ? mAttribs->Vol_Sputters() : 0;
    Ruri::CAR_SputterStruct &d = m_pSparkChatterControl->mData;
    // The attribute volume scales the mixer's level in 15-bit fixed point: 16384 with a mixer
    // level of 20000 gives (16384 * 20000) >> 15 = 10000. The wet level below is not scaled by the
    // attribute.
    d.dry_Sput = Clamp((volume * GetDMixOutput(2, Tarvel::DMixIO::DMX_VOL)) >> 15, 0, 32767);
    d.wet_Sput = Vol(3);
    d.azi = Azim(0);
    d.pitch = 4096;
    d.rPM = mEngineCTL ? ClampF(mEngineCTL->mPhysicalRPM, 0, 10000) : 0;
    d.sputter = mFlags & kActive ? 1 : 0;
    d.intensity = Clamp(mIntensity, 0, 32767);
    m_pSparkChatterControl->CommitMemberData();
}

// ---- Engine damage and the radiator

SFXOBJ_Damage::SFXOBJ_Damage() {
    // The handler holds this object's address, so its handle is kept for the destructor to remove
    // it; a message arriving later would otherwise call into a dead object.
    mEngineBlownMsgHandler = Zodeze::Handler::MemberHandler<MNotifyEngineBlown, SFXOBJ_Damage>(
                                 this, &SFXOBJ_Damage::BlownNotification)
                                 ._AddToPort(EventSys::Hash32("Gameplay"));
}

SFXOBJ_Damage::~SFXOBJ_Damage() {
    Destroy();
    Zodeze::Handler::Destroy(mEngineBlownMsgHandler);
}

int SFXOBJ_Damage::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_3DCARPOS;
    case 1:
        return SFXCTL_ENGINE;
    default:
        return -1;
    }
}

void SFXOBJ_Damage::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    if (ctl->GetTypeInfo()->Index() == SFXCTL_3DCARPOS)
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
    else if (ctl->GetTypeInfo()->Index() == SFXCTL_ENGINE)
        mEngine = static_cast<SFXCTL_Engine *>(ctl);
}

// True only when the audio root exists and uses the two-player mix. In that mix no bank is loaded
// and no module made, so ProcessUpdate finds both pointers null.
bool SFXOBJ_Damage::TwoPlayerMix() const {
    return g_pQivXSound && g_pQivXSound->GetPlayerMixMode() == QivXS3D_TWO_PLAYER_MIX;
}

// The message's content is not used. The flag latches: repeated messages change nothing and are
// not logged, and only Destroy resets it.
void SFXOBJ_Damage::BlownNotification(const MNotifyEngineBlown &) {
    if (!mEngineBlown)
        SndLog("damage: engine blown");
    mEngineBlown = 1;
}

void SFXOBJ_Damage::SetupLoadData() {
    if (TwoPlayerMix()) {
        InitSFX();
        return;
    }
    const Attrib::Gen::enginedamage banks(Attrib::StringToKey("default"));
    bool queued = false;
    if (const unsigned n = banks.Num_DamageBanks()) {
        // The clamp keeps the index within the list whatever the random call returns: with 3 banks
        // it is 0, 1 or 2. The index is stored because Destroy needs it to name the same bank when
        // unloading.
        mDamageSFX_ID = Clamp(bRandom(static_cast<int>(n)), 0, static_cast<int>(n) - 1);
        LoadAsset(banks.DamageBanks(static_cast<unsigned>(mDamageSFX_ID)), SNDPATH_DAMAGE,
                  SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_PLAYER_DAMAGE, true);
        queued = true;
    }
    if (const unsigned n = banks.Num_RadBank()) {
        mRadSFX_ID = Clamp(bRandom(static_cast<int>(n)), 0, static_cast<int>(n) - 1);
        LoadAsset(banks.RadBank(static_cast<unsigned>(mRadSFX_ID)), SNDPATH_DAMAGE, SDT_DARU_ASYNCSPUMEM,
                  eBANK_SLOT_PLAYER_RAD_DAMAGE, true);
        queued = true;
    }
    // With both lists empty nothing was queued, so InitSFX is called from here.
    if (!queued)
        InitSFX();
}

void SFXOBJ_Damage::InitSFX() {
    CARSFX::InitSFX();
    if (TwoPlayerMix())
        return;
    Enable();
    QivXSound::SetRuriName(this);
    // Each module is made only if missing, so a second InitSFX keeps the ones already running.
    if (!mDamageSFX) {
        Ruri::FX_DAMAGEStruct d;
        d.vol_DMG = 32767;
        d.loPass_DMG = 25000;
        mDamageSFX = new Ruri::FX_DAMAGE(d);
    }
    if (!mRadSFX) {
        Ruri::FX_RADStruct d;
        d.vol_DMG = 32767;
        d.loPass_DMG = 25000;
        mRadSFX = new Ruri::FX_RAD(d);
    }
}

// The modules go first, then the banks they were made to play. An index of -1 means no bank was
// chosen, and resetting both to -1 stops the destructor's call from unloading a bank twice after
// an earlier Destroy.
void SFXOBJ_Damage::Destroy() {
    delete mDamageSFX;
    mDamageSFX = nullptr;
    delete mRadSFX;
    mRadSFX = nullptr;
    mEngineBlown = 0;
    if (!gDARUMgr || (mDamageSFX_ID < 0 && mRadSFX_ID < 0))
        return;
    const Attrib::Gen::enginedamage banks(Attrib::StringToKey("default"));
    if (mDamageSFX_ID >= 0)
        gDARUMgr->UnloadSndData(banks.DamageBanks(static_cast<unsigned>(mDamageSFX_ID)));
    if (mRadSFX_ID >= 0)
        gDARUMgr->UnloadSndData(banks.RadBank(static_cast<unsigned>(mRadSFX_ID)));
    mDamageSFX_ID = mRadSFX_ID = -1;
}

void SFXOBJ_Damage::ProcessUpdate() {
    const int azimuth = Azim(0);
    const int pitch = Pitch(7);
    // Without an engine controller the ratio is 0, so damage and the radiator both read as off.
    const float ratio = mEngine ? mEngine->mDamageRatio : 0.0f;
    if (mDamageSFX) {
        Ruri::FX_DAMAGEStruct &d = mDamageSFX->mData;
        d.dry_DMG = Vol(1);
        d.azi_DMG = azimuth;
        d.pitch_DMG = pitch;
        d.rPM = mEngine ? ClampF(mEngine->mPhysicalRPM, 0, 10000) : 0;
        d.eng_Load = mEngine ? ClampF(mEngine->mLoad * 32767.0f, 0, 32767) : 0;
        d.damage = ClampF(ratio * 32767.0f, 0, 32767);
        d.blown = mEngineBlown != 0 ? 1 : 0;
        mDamageSFX->CommitMemberData();
    }
    if (mRadSFX) {
        Ruri::FX_RADStruct &d = mRadSFX->mData;
        d.dry_DMG = Vol(3);
        d.azi_DMG = azimuth;
        d.pitch_DMG = pitch;
        // The radiator is a switch, not a level: a ratio of 0.89 gives 0 and 0.95 gives 1.
        // mLastRad limits the log to changes.
        d.rad = ratio >= 0.9f ? 1 : 0;
        if (d.rad != mLastRad)
            SndLog("damage: radiator %s", d.rad ? "on" : "off");
        mLastRad = d.rad;
        mRadSFX->CommitMemberData();
    }
    // Whole tenths serve only the log, which appends a zero: a ratio of 0.5 becomes 5 and prints
    // as 50 %. Comparing with the last step avoids a line per frame.
    const int damage = ClampF(ratio * 10.0f, 0, 10);
    if (damage != mLastDamage)
        SndLog("damage: %d0 %%", damage);
    mLastDamage = damage;
}
