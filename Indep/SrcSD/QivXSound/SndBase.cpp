/*
 * Holds what sound objects have in common: type records with a base chain, the link to their state
 * and car, mixer outputs scaled by kind, and requests for asset files. The records are built by
 * including one list several times under different macros. SetupSFX has to run before LoadAsset or
 * GetPhysCar can find a car, since both go through m_pStateBase. Queued requests carry a pointer
 * to the object, which the destructor takes out of the manager's waiting list.
 */
#include "QivXSound/SndBase.hpp"

#include "Database/DAL/DALManager.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"

float SndBase::m_fRunningTime = 0.0f;
float SndBase::m_fDeltaTime = 0.0f;
const SndBase::TypeInfo SndBase::s_TypeInfo = {-1, "SndBase", nullptr, nullptr};
const SndBase::TypeInfo SFXCTL::s_TypeInfo = {-1, "SFXCTL", &SndBase::s_TypeInfo, nullptr};

namespace SndTypes {
// The list's `built` argument, 0 or 1, is pasted into the macro name and so picks no creator or
// the type's Create function.
#define SND_CREATOR_0(name) nullptr
#define SND_CREATOR_1(name) &Create##name
#define SND_OBJECT(name, id, base, built)                                                                    \
    SndBase::TypeInfo name = {id, #name, base, SND_CREATOR_##built(name)};
#define SND_CONTROLLER(name, id, base, built) SND_OBJECT(name, id, base, built)
SndBase::TypeInfo SFXCTL_3DObjPos = {0x20080, "SFXCTL_3DObjPos", &SFXCTL::s_TypeInfo, nullptr};
#include "QivXSound/SndTypeRecords.inc"
SndBase::TypeInfo SFXCTL_3DFrontPos = {0x20070, "SFXCTL_3DFrontPos", &SFXCTL_3DCarPos, nullptr};
SndBase::TypeInfo SFXCTL_AIPhysics = {0x30000, "SFXCTL_AIPhysics", &SFXCTL_Physics, &CreateSFXCTL_AIPhysics};
#undef SND_OBJECT
#undef SND_CONTROLLER
#undef SND_CREATOR_0
#undef SND_CREATOR_1
} // namespace SndTypes

#define SND_OBJECT(name, id, base, built) &SndTypes::name,
// The same list now yields addresses instead of definitions. More than 25 entries would not
// compile; fewer would leave null pointers at the end.
SndBase::TypeInfo *const g_SFXTypeRecords[25] = {
#include "QivXSound/SndTypeRecords.inc"
};
#undef SND_OBJECT
#define SND_CONTROLLER(name, id, base, built) &SndTypes::name,
SndBase::TypeInfo *const g_SFXCTLTypeRecords[26] = {
#include "QivXSound/SndTypeRecords.inc"
};
#undef SND_CONTROLLER

// Starts with the record itself, so a type is also its own kind; a null argument matches nothing.
bool SndBase::TypeInfo::IsA(const TypeInfo *other) const {
    for (const TypeInfo *t = this; t; t = t->baseTypeInfo)
        if (t == other)
            return true;
    return false;
}

SndBase::SndBase() {
    m_fRunningTime = 0.0f;
    m_fDeltaTime = 0.0f;
}

SndBase::~SndBase() {
    // No completion may reach a freed object.
    if (!gDARUMgr)
        return;
    SndAssetQueue &q = gDARUMgr->mWaitForResolve;
    // Runs from the back, so a removal does not move entries still to be checked.
    for (int i = q.Count() - 1; i >= 0; --i)
        if (q[i].pThis == this)
            q.RemoveAt(i);
}

int SndBase::GetController(int) {
    return -1;
}

void SndBase::AttachController(SFXCTL *) {}

void SndBase::SetupSFX(CSTATE_Base *state) {
    m_pStateBase = state;
    const int type = state ? state->m_eStateType : -1;
    // Only state types 2 to 4 are taken as cars; a null state counts as -1 and gives no car. The
    // cast leaves the address unchanged.
    m_pQivXCar = type >= 2 && type <= 4 ? reinterpret_cast<QivXCar *>(state) : nullptr;
}

void SndBase::SetupLoadData() {
    InitSFX();
}

void SndBase::InitSFX() {
    if (m_pDMixIO)
        m_pDMixIO->TurnOnMixOutput();
}

void SndBase::UpdateParams(float) {}

QivX_CarState *SndBase::GetPhysCar() const {
    return m_pStateBase ? m_pStateBase->m_pCar : nullptr;
}

int SndBase::GetDMixOutput(int index, Tarvel::DMixIO::DMX_PRESET_TYPE kind) {
    if (!m_pDMixIO || !m_pDMixIO->m_pDMixOutputBlock)
        return 0;
    const int output = m_pDMixIO->GetRawOutput(index);
    int mode = 0;
    // If the setting cannot be read, mode stays 0 and azimuth is centred.
    if (!gTheDALManager.GetInt(5066, mode))
        mode = 0;
    switch (kind) {
    case Tarvel::DMixIO::DMX_VOL:
    case Tarvel::DMixIO::DMX_FREQ:
    case Tarvel::DMixIO::DMX_DEPTH:
        // Keeps the low 15 bits, so the result lies in 0 to 32767.
        return output & 0x7FFF;
    case Tarvel::DMixIO::DMX_PITCH:
        return JyxMixShape::GetIntPitchMultFromCents(output);
    case Tarvel::DMixIO::DMX_AZIM:
        // Mono: every sound in the centre.
        return mode != 0 ? output : 0;
    default:
        return 0;
    }
}

void SndBase::LoadAsset(Attrib::StringKey name, eSNDDATAPATH path, eSNDDATATYPE type, eBANK_SLOT_TYPE slot,
                        bool loadToTop) {
    const char *text = name.GetString();
    if (!text || !text[0])
        return;
    stSndAssetQueue entry;
    entry.Asset.eDataType = type;
    entry.Asset.FileName = name;
    entry.Asset.DataPath = path;
    entry.Asset.bLoadToTop = loadToTop;
    entry.pThis = this;
    entry.pCar = m_pStateBase ? m_pStateBase->m_pCar : nullptr;
    // A player car's object without its car loads, but its state does not wait.
    if (!entry.pCar && ((objectID >> 16) & 0xFF) == 2)
        entry.pThis = nullptr;
    LoadAsset(entry, slot);
}

void SndBase::LoadAsset(stSndAssetQueue &entry, eBANK_SLOT_TYPE slot) {
    // Without a manager the request is dropped and the caller is not told.
    if (gDARUMgr)
        gDARUMgr->QueueFileLoad(entry, slot);
}
