#include "Input/ActionRecorder.hpp"

namespace {
IActionRecorder *gRecorder = nullptr;
int32_t (*gRealTimeSource)() = nullptr;
} // namespace

void ActionSetRecorder(IActionRecorder *recorder) { gRecorder = recorder; }

IActionRecorder *ActionGetRecorder() { return gRecorder; }

bool ActionIsReplaying() { return gRecorder && gRecorder->IsReplaying(); }

void ActionSetRealTimeSource(int32_t (*source)()) { gRealTimeSource = source; }

ActionTimer ActionGetRealTime() {
    ActionTimer t;
    t.PackedTime = gRealTimeSource ? gRealTimeSource() : 0;
    return t;
}
