#include "QivXSound/CARSFX/SFXObj_WorldObject.hpp"

#include "QivXSound/States/CSTATE_Base.hpp"

#include <new>

SndBase *SndTypes::CreateSFXObj_WorldObject(unsigned allocator) {
    return new (SndTypes::SFXObj_WorldObject.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_WorldObject();
}

int SFXObj_WorldObject::GetController(int i) {
    return i == 0 ? SFXCTL_3DENVIROOBJPOS : -1;
}

// The fountain position controller is pointed at the state's attachment on
// InitSFX and at nothing on Detach once its class is built and registered;
// until then no state creates it, and the object only switches its mixer
// output on.
void SFXObj_WorldObject::AttachController(SFXCTL *) {}

void SFXObj_WorldObject::InitSFX() {
    SndBase::InitSFX();
}

void SFXObj_WorldObject::Detach() {}
