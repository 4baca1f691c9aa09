/*
 * Ties a fountain's position controller to the object that its state is attached to. InitSFX
 * passes the attachment's position on, and Detach clears it again so that the controller does not
 * keep pointing at an object that has been let go.
 */
#include "QivXSound/CARSFX/SFXObj_WorldObject.hpp"

#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"

#include <new>

SndBase *SndTypes::CreateSFXObj_WorldObject(unsigned allocator) {
    return new (SndTypes::SFXObj_WorldObject.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_WorldObject();
}

int SFXObj_WorldObject::GetController(int i) {
    return i == 0 ? SFXCTL_3DENVIROOBJPOS : -1;
}

void SFXObj_WorldObject::AttachController(SFXCTL *ctl) {
    if (ctl && ctl->GetTypeInfo() == &SndTypes::SFXCTL_3DFountainPos)
        m_p3DObjPos = static_cast<SFXCTL_3DFountainPos *>(static_cast<SndBase *>(ctl));
}

void SFXObj_WorldObject::InitSFX() {
    SndBase::InitSFX();
    if (!m_p3DObjPos)
        return;
    // The emitter stands where the state's attachment is; it does not move.
    CSTATE_Base *state = GetStateBase();
    // The state's type record is compared before the cast, because another kind of state has no
    // mSndAttachment; for such a state the position is null.
    auto *world = state && state->GetStateInfo() == &CSTATE_WorldObject::s_StateInfo
                      ? static_cast<CSTATE_WorldObject *>(state)
                      : nullptr;
    m_p3DObjPos->AssignPositionVector(world ? static_cast<bVector3 *>(world->mSndAttachment) : nullptr);
    m_p3DObjPos->AssignVelocityVector(nullptr);
}

void SFXObj_WorldObject::Detach() {
    if (!m_p3DObjPos)
        return;
    m_p3DObjPos->AssignPositionVector(nullptr);
    m_p3DObjPos->AssignVelocityVector(nullptr);
}
