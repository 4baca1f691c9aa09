/*
 * Gives speech a place in the mixer and in 3D space without playing anything itself. InitSFX hands
 * the emitter position to the voice actor controller and registers the object with the audio root,
 * and the destructor takes that registration back. AttachController has to come first, or the
 * position is not handed over.
 */
#include "QivXSound/CARSFX/SFXObj_Speech.hpp"

#include "Generated/Messages/MSceneryUpdated.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"

#include <new>

int PROTOTYPE_CROWD_EMITTER = 0;
float PCE_x_coord = 18.0f;
float PCE_y_coord = 28.0f;
float PCE_z_coord = 16.0f;

SndBase *SndTypes::CreateSFXObj_Speech(unsigned allocator) {
    return new (SndTypes::SFXObj_Speech.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_Speech();
}

SFXObj_Speech::SFXObj_Speech() {
    mPositions.reserve(32);
    mMsgNewSection = Zodeze::Handler::MemberHandler<MSceneryUpdated, SFXObj_Speech>(
                         this, &SFXObj_Speech::MessageNewScenery)
                         ._AddToPort(EventSys::Hash32("Gameplay"));
}

SFXObj_Speech::~SFXObj_Speech() {
    // The handler holds this object's address, so it goes before the object does.
    Zodeze::Handler::Destroy(mMsgNewSection);
    // The speech system must not reach a freed object.
    if (g_pQivXSound)
        g_pQivXSound->SetSFXBaseObject(nullptr, eMM_MAIN, SFXOBJ_SPEECH, 0);
}

int SFXObj_Speech::GetController(int i) {
    return i == 0 ? SFXCTL_3DACTORPOS : -1;
}

void SFXObj_Speech::AttachController(SFXCTL *ctl) {
    if (ctl && ctl->GetTypeInfo() == &SndTypes::SFXCTL_3DVoiceActorPos)
        m_pActorPos = static_cast<SFXCTL_3DVoiceActorPos *>(static_cast<SndBase *>(ctl));
}

void SFXObj_Speech::InitSFX() {
    SndBase::InitSFX();
    // The controller is given the address of a member, so fPosition must stay in place while the
    // controller uses it.
    if (m_pActorPos)
        m_pActorPos->AssignPositionVector(&fPosition);
    if (g_pQivXSound)
        g_pQivXSound->SetSFXBaseObject(this, eMM_MAIN, SFXOBJ_SPEECH, 0);
}

void SFXObj_Speech::UpdateParams(float) {
    if (PROTOTYPE_CROWD_EMITTER)
        fPosition = bVector3(PCE_x_coord, PCE_y_coord, PCE_z_coord);
}

void SFXObj_Speech::MessageNewScenery(const MSceneryUpdated &) {}
