#pragma once
// A voice actor: someone who speaks (the announcer, a racer), with what the
// speech system needs to know of them.

#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

class VoiceActor {
public:
    VoiceActor(int speakerID, HSIMABLE handle) : mSpeakerID(speakerID), mHandle(handle) {}
    virtual ~VoiceActor() {}

    void SetSpeakerID(int id) { mSpeakerID = id; }
    int GetSpeakerID() const { return mSpeakerID; }
    void SetHandle(HSIMABLE h) { mHandle = h; }
    HSIMABLE GetHandle() const { return mHandle; }
    void SetPosition(const UMath::Vector3 &p) { mPos = p; }
    const UMath::Vector3 &GetPosition() const { return mPos; }
    void SetSpeed(float s) { mSpeed = s; }
    float GetSpeed() const { return mSpeed; }
    float GetDistance() const { return mDistance; }
    float GetHealth() const { return mHealth; }
    bool IsDead() const { return mDestroyed; }
    void SetActive(bool a) { mActive = a; }
    bool IsActive() const { return mActive; }
    void SetLOS(bool los) { mSuspectLOS = los; }
    bool HasLOS() const { return mSuspectLOS; }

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
