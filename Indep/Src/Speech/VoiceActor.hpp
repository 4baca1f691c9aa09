#pragma once
// A voice actor: someone who speaks (the announcer, a racer), with what the
// speech system needs to know of them. Actors live in the speech watcher's
// fixed pool.

#include "QivXSound/memory/AudioMemBase.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

#include <cstddef>

// A speaker forced for every actor while above 0 (a debug switch).
inline int FORCED_SPEAKER_ID = 0;

class VoiceActor : public AudioMemBase {
public:
    VoiceActor(int speakerID, HSIMABLE handle) : mSpeakerID(speakerID), mHandle(handle) {}
    // No queued or playing event keeps pointing at a gone actor.
    ~VoiceActor() override;

    // A slot of the watcher's actor pool; null with no watcher or a full pool.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);

    virtual HSIMABLE GetHandle() const { return mHandle; }
    virtual void SetHandle(HSIMABLE h) { mHandle = h; }
    virtual int GetSpeakerID() const { return FORCED_SPEAKER_ID > 0 ? FORCED_SPEAKER_ID : mSpeakerID; }
    virtual void SetSpeakerID(int id) { mSpeakerID = id; }
    virtual void SetPosition(const UMath::Vector3 &p) { mPos = p; }
    virtual const UMath::Vector3 &GetPosition() const { return mPos; }
    virtual void SetSpeed(float s) { mSpeed = s; }
    // Follows the simulated object: its position, speed and distance to the player.
    virtual void Update();
    virtual float GetDistance() const { return mDistance; }
    virtual float GetHealth() const { return mHealth; }
    virtual bool IsActive() const { return mActive; }
    virtual void SetActive(bool a) { mActive = a; }
    virtual float GetSpeed() const { return mSpeed; }
    virtual bool IsDead() const { return mDestroyed; }
    virtual bool HasLOS() const { return mSuspectLOS; }
    virtual void SetLOS(bool los) { mSuspectLOS = los; }
    virtual void Reset();

    int mTimeLastSpoken = 0;
    int mLastEvent = 0;
    int mSpeakerID;
    HSIMABLE mHandle;
    UMath::Vector3 mPos{0.0f, 0.0f, 0.0f};
    float mSpeed = 0.0f;
    float mDistance = 0.0f;
    float mHealth = 1.0f;
    bool mDestroyed = false;
    bool mActive = false;
    bool mSuspectLOS = false;
};
