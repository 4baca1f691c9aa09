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
class AcidEmitter;

class AcidEffect {
public:
    enum : uint32_t {
        kOneShot = 1u << 0,    // destroyed by the emitter system once done
        kAutoUpdate = 1u << 0, // updated by the emitter system every frame
        kKeepAlive = 1u << 1,  // outlives its emitters and KillEverything
        kEnabled = 1u << 16,   // emitting
    };
    typedef void (*DeletionCallback)(void *argument, AcidEffect *effect);

    // With a group its emitters are made (see SetEmitters).
    AcidEffect(const Attrib::Collection *group, uint32_t contextFlags);
    virtual ~AcidEffect();
    AcidEffect(const AcidEffect &) = delete;
    AcidEffect &operator=(const AcidEffect &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Enable();
    // The emitters stop and let go of their clouds.
    void Disable();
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
    // New particles of every emitter may take this velocity.
    void SetInheritVelocity(const bVector3 &v);
    virtual void Update(float dT);
    // Every emitter emits once (forced), or those whose data asks it; true
    // when any did.
    bool MakeOneShot(bool forced);
    // The group's emitters; false when the group names none or the emitters
    // run out (those made so far stay).
    bool SetEmitters(uint32_t contextFlags);
    // Each emitter is destroyed; its particles finish their lives.
    void UnloadEmitters(bool killParticles);
    AcidEmitter *GetEmitters() const { return mEmitters; }
    unsigned int CurrentNumEmitters() const { return mNumEmitters; }
    float GetFarClip() const { return mFarClip; }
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
    // Emitters it holds, counted by the emitter system too.
    unsigned int mNumEmitters = 0;
    AcidEmitter *mEmitters = nullptr;
    float mFarClip = 0.0f;
    bool mLoaded = false;
    // Place in the emitter system's list.
    AcidEffect *mNext = nullptr;
    AcidEffect *mPrev = nullptr;
    bool mListed = false;

private:
    void DestroyEmitter(AcidEmitter *emitter);
    DeletionCallback mOnDelete = nullptr;
    void *mOnDeleteArgument = nullptr;
};
