/*
 * Measures time in two ways: the stopwatch works out its reading from simulation time when asked,
 * while the event timers add up the steps passed to Update. An event timer fires when its elapsed
 * time reaches the interval, then posts a message or calls its callback. Its state can be written
 * to a save record and restored.
 */
#include "Gameplay/GTimer.hpp"

#include "Generated/Messages/MNotifyTimer.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"
#include "eventsys/EventHash.hpp"

float GTimer::GetTime() const {
    return mRunning ? mTotalTime + (Sim::GetTime() - mStartTime) : mTotalTime;
}

void GTimer::Start() {
    // Banked before the start time moves: a timer started at 10 and started again at 14 holds 4
    // and loses nothing.
    mTotalTime = GetTime();
    mStartTime = Sim::GetTime();
    mRunning = true;
}

void GTimer::Stop() {
    mTotalTime = GetTime();
    mRunning = false;
}

void GTimer::Reset(float t) {
    mTotalTime = t;
    mStartTime = Sim::GetTime();
}

void GTimer::SetTime(float t) {
    mTotalTime = t;
    mRunning = false;
}

void GEventTimer::Reset() {
    mInterval = 1.0f;
    mRunning = false;
    mElapsed = 0.0f;
    mNameHash = 0;
    for (char &c : mName)
        c = 0;
}

void GEventTimer::Start() {
    mRunning = true;
    mElapsed = 0.0f;
}

void GEventTimer::Stop() {
    mRunning = false;
    mElapsed = 0.0f;
}

void GEventTimer::SetInterval(float seconds) {
    mInterval = seconds;
    mElapsed = 0.0f;
}

void GEventTimer::SetName(const char *name) {
    bSafeStrCpy(mName, name, GameplayKeys::kTimerNameCopyLimit);
    mNameHash = bStringHash(mName);
}

bool GEventTimer::Advance(float dT) {
    if (!mRunning)
        return false;
    mElapsed += dT;
    if (mInterval > mElapsed)
        return false;
    // The remainder carries over: with interval 1, 0.9 plus a step of 0.3 fires and leaves 0.2.
    mElapsed -= mInterval;
    return true;
}

void GEventTimer::Update(float dT) {
    if (Advance(dT))
        MNotifyTimer(mName).Post(EventSys::Hash32("Gameplay"));
}

void GEventTimer::Serialize(SavedTimerInfo *info) const {
    info->mInterval = mInterval;
    info->mRunning = mRunning ? 1u : 0u;
    info->mElapsed = mElapsed;
    for (char &c : info->mName)
        c = 0;
    bSafeStrCpy(info->mName, mName, GameplayKeys::kTimerNameCopyLimit);
}

void GEventTimer::Deserialize(const SavedTimerInfo *info) {
    mInterval = info->mInterval;
    mRunning = info->mRunning != 0;
    mElapsed = info->mElapsed;
    // The copy reads at most 18 characters: a name without its end stays in its record.
    SetName(info->mName);
}

// Not virtual: called through a GEventTimer pointer, Update posts the message instead.
void GCallbackTimer::Update(float dT) {
    if (Advance(dT) && mCallback)
        mCallback->Elapsed(this);
}
