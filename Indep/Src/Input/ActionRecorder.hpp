#pragma once
// What the action queues need from input recording and from the time module.
// Input recording installs itself as the recorder; without one nothing is
// recorded and nothing replays. The real-time source is the time module's
// real timer; without one, real time stands at 0.

#include <cstdint>

enum { RIDERO_CHANNEL_JOYEVENTS = 2 };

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

void ActionSetRecorder(IActionRecorder *recorder);
IActionRecorder *ActionGetRecorder();
bool ActionIsReplaying();

// A packed time in 1/4000 s: 0 and 0x7FFFFFFF both mean unset.
struct ActionTimer {
    int32_t PackedTime = 0;

    bool IsSet() const { return PackedTime != 0 && PackedTime != 0x7FFFFFFF; }
};

void ActionSetRealTimeSource(int32_t (*source)());
ActionTimer ActionGetRealTime();
