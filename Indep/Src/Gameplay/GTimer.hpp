#pragma once
// Gameplay timers: a stopwatch on simulation time, and named repeating
// timers that announce each elapsed interval by message or by callback.

#include <cstdint>

#include "Gameplay/GameplayKeys.hpp"

class GTimer {
public:
    GTimer() : mStartTime(0.0f), mTotalTime(0.0f), mRunning(false) {}
    void Start();
    void Stop();
    void Reset(float t);
    float GetTime() const;
    void SetTime(float t);
    bool IsRunning() const { return mRunning; }

    float mStartTime;
    float mTotalTime;
    bool mRunning;
};

// A timer's record in the save block.
struct SavedTimerInfo {
    float mInterval;
    uint32_t mRunning;
    float mElapsed;
    char mName[GameplayKeys::kTimerNameBytes];
};
static_assert(sizeof(SavedTimerInfo) == 32);

class GEventTimer {
public:
    GEventTimer() { Reset(); }
    void Reset();
    void Start();
    void Stop();
    void SetInterval(float seconds);
    // At most one announcement per update.
    void Update(float dT);
    void SetName(const char *name);
    void Serialize(SavedTimerInfo *info) const;
    void Deserialize(const SavedTimerInfo *info);

    bool IsRunning() const { return mRunning; }
    float GetInterval() const { return mInterval; }
    float GetElapsed() const { return mElapsed; }
    uint32_t GetNameHash() const { return mNameHash; }
    const char *GetName() const { return mName; }

    float mInterval;
    bool mRunning;
    float mElapsed;
    uint32_t mNameHash;
    char mName[GameplayKeys::kTimerNameBytes];

protected:
    // Takes the interval off once it has passed; true when it had.
    bool Advance(float dT);
};

class GCallbackTimer;

class GElapsedCallback {
public:
    virtual ~GElapsedCallback() {}
    virtual void Elapsed(GCallbackTimer *timer) = 0;
};

class GCallbackTimer : public GEventTimer {
public:
    GCallbackTimer() : mCallback(nullptr) {}
    void Update(float dT);
    void SetCallback(GElapsedCallback *callback) { mCallback = callback; }

    GElapsedCallback *mCallback;
};
