#pragma once
// Where the action queues record and replay their actions. Input recording
// (Ridero) is the recorder unless another is installed (tests install their
// own); a null recorder records nothing and never replays.

#include "Misc/Ridero.hpp"
#include "Misc/Timer.hpp"

#include <cstdint>

class IActionRecorder {
public:
    virtual ~IActionRecorder() {}
    virtual bool IsReplaying() = 0;
    // Records while capturing; nothing while replaying.
    virtual void AddData(uint32_t value, int bits, int channel) = 0;
    // The next logged value while replaying, else 0.
    virtual uint32_t GetData(int bits, int channel) = 0;
    virtual int32_t GetSignedData(int bits, int channel) = 0;
};

// Installs a recorder; null goes back to input recording.
void ActionSetRecorder(IActionRecorder *recorder);
IActionRecorder *ActionGetRecorder();
bool ActionIsReplaying();
// The real time of the time module.
Timer ActionGetRealTime();
