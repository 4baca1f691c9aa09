#include "QivXSound/States/CSTATE_Base.hpp"

SFX_Base *CSTATE_Base::GetSFXObject(int) {
    return nullptr;
}

SFXCTL *CSTATE_Base::GetSFXCTLObject(int) {
    return nullptr;
}

void CSTATE_Base::Attach(void *owner) {
    m_pAttachedTo = owner;
}

void CSTATE_Base::Detach() {
    m_pAttachedTo = nullptr;
}
