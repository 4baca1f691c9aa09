/*
 * Keeps an actor's position, speed and distance in step with its simulated object, and places
 * actors in the fixed pool held by SoundAI.
 */
#include "Speech/VoiceActor.hpp"

#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/SoundAI.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bSlotPool.hpp"

#include <cmath>

VoiceActor::~VoiceActor() {
    Speech::Manager::FlushSpeechForActor(this);
}

void *VoiceActor::operator new(std::size_t size) noexcept {
    SoundAI *ai = SoundAI::mInstance;
    // A derived actor larger than a slot is refused. As this operator is noexcept, a null result
    // makes the new expression skip the constructor and yield null, so callers must test it.
    if (!ai || !ai->mActorPool || size > static_cast<std::size_t>(ai->mActorPool->SlotSize))
        return nullptr;
    return bOMalloc(ai->mActorPool);
}

void VoiceActor::operator delete(void *p) {
    if (p && SoundAI::mInstance && SoundAI::mInstance->mActorPool)
        bFree(SoundAI::mInstance->mActorPool, p);
}

void VoiceActor::Reset() {
    // Speaker, handle and last-spoken fields are left as they are.
    mPos = UMath::Vector3{0.0f, 0.0f, 0.0f};
    mSpeed = mDistance = mHealth = 0.0f;
    mDestroyed = mActive = mSuspectLOS = false;
}

void VoiceActor::Update() {
    ISimable *s = FindSimable(GetHandle());
    if (!s) {
        mActive = false;
        mHandle = HSIMABLE{};
        return;
    }
    const IVehicle *v = s->QueryInterface<IVehicle>();
    // An inactive actor keeps its last position, speed and distance.
    if (!v || !SoundAI::mInstance || !mActive)
        return;
    mPos = v->GetPosition();
    mSpeed = v->GetAbsoluteSpeed() * 2.23699f;
    const UMath::Vector3 &p = SoundAI::mInstance->mPlayerPos;
    const float dx = mPos.x - p.x, dy = mPos.y - p.y, dz = mPos.z - p.z;
    mDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
}
