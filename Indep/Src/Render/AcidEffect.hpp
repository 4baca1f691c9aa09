#pragma once
// A particle effect of the emitter system: where it is, how strongly it
// emits and whether it runs. The emitter system may destroy an effect on its
// own; a holder that subscribed to the deletion is told first.

#include <cstddef>
#include <cstdint>

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

namespace Attrib {
class Collection;
}

class AcidEffect {
public:
    enum : uint32_t {
        kOneShot = 1u << 0,    // destroyed by the emitter system once done
        kAutoUpdate = 1u << 0, // updated by the emitter system every frame
        kKeepAlive = 1u << 1,  // outlives its emitters and KillEverything
        kEnabled = 1u << 16,   // emitting
    };
    typedef void (*DeletionCallback)(void *argument, AcidEffect *effect);

    AcidEffect(const Attrib::Collection *group, uint32_t contextFlags)
        : mFlags(0), mIntensity(1.0f), mGroup(group), mContextFlags(contextFlags) {}
    virtual ~AcidEffect();
    AcidEffect(const AcidEffect &) = delete;
    AcidEffect &operator=(const AcidEffect &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Enable() { mFlags |= kEnabled; }
    void Disable() { mFlags &= ~kEnabled; }
    bool IsEnabled() const { return (mFlags & kEnabled) != 0; }
    // Places the effect; nothing is spawned along the way.
    void SetLocalWorld(const bMatrix4 &m) {
        mLocalWorld = m;
        mLastPosition = m.v3;
    }
    // Moves it, keeping where it was so that emitters spawn along the path.
    void MoveTo(const bMatrix4 &m) {
        mLastPosition = mLocalWorld.v3;
        mLocalWorld = m;
    }
    void SetInheritVelocity(const bVector3 &v) { mInheritVelocity = v; }
    virtual void Update(float dT) { mAge += dT; }
    // Every emitter emits once (forced: whatever its own setting).
    void MakeOneShot(bool forced) { mEmittersOneShot = mEmittersOneShot || forced; }
    void SubscribeToDeletion(void *argument, DeletionCallback callback) {
        mOnDeleteArgument = argument;
        mOnDelete = callback;
    }
    void UnSubscribe() {
        mOnDelete = nullptr;
        mOnDeleteArgument = nullptr;
    }

    uint32_t mFlags;
    float mIntensity;
    const Attrib::Collection *mGroup;
    uint32_t mContextFlags;
    bMatrix4 mLocalWorld{};
    bVector4 mLastPosition{};
    bVector3 mInheritVelocity{0.0f, 0.0f, 0.0f};
    float mAge = 0.0f;
    bool mEmittersOneShot = false;
    // Emitters it holds, counted by the emitter system.
    unsigned int mNumEmitters = 0;
    // Place in the emitter system's list.
    AcidEffect *mNext = nullptr;
    AcidEffect *mPrev = nullptr;
    bool mListed = false;

private:
    DeletionCallback mOnDelete = nullptr;
    void *mOnDeleteArgument = nullptr;
};
