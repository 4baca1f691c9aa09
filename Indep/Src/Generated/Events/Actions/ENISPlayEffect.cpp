#include "Generated/Events/ENISPlayEffect.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Sim/SimEffect.hpp"

void ENISPlayEffect::OnProcess() {
    if (!fEffect)
        return;
    const Attrib::Collection *effect =
        Attrib::FindCollection(EventSys::Hash32("effects").Value, Attrib::StringToKey(fEffect));
    if (!effect)
        return;
    // Authored in the renderer's frame.
    UMath::Vector3 magnitude(-fMagnitudeY, fMagnitudeZ, fMagnitudeX);
    UMath::Vector3 position(-fPositionY, fPositionZ, fPositionX);
    // Scene-relative positions need the cinematic's scene locator, which is not built;
    // such an effect plays where it was authored.
    Sim::Effect::Fire(effect, position, magnitude, 0, nullptr, nullptr, 0);
}
