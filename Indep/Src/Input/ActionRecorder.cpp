/*
 * Forwards recording to Ridero and lets another recorder take its place. ActionGetRecorder falls
 * back to the static gRidero, so it does not return null.
 */
#include "Input/ActionRecorder.hpp"

namespace {

class RideroActionRecorder : public IActionRecorder {
public:
    bool IsReplaying() override { return Ridero::IsReplaying(); }
    void AddData(uint32_t value, int bits, int channel) override {
        Ridero::AddData(value, bits, static_cast<RideroChannel>(channel));
    }
    uint32_t GetData(int bits, int channel) override {
        return Ridero::GetData(bits, static_cast<RideroChannel>(channel));
    }
    int32_t GetSignedData(int bits, int channel) override {
        return Ridero::GetSignedData(bits, static_cast<RideroChannel>(channel));
    }
};

RideroActionRecorder gRidero;
// Not owned: an installed recorder must outlive its use here, or be replaced through
// ActionSetRecorder before it is destroyed.
IActionRecorder *gRecorder = nullptr;

} // namespace

void ActionSetRecorder(IActionRecorder *recorder) {
    gRecorder = recorder;
}

IActionRecorder *ActionGetRecorder() {
    return gRecorder ? gRecorder : &gRidero;
}

bool ActionIsReplaying() {
    return ActionGetRecorder()->IsReplaying();
}

Timer ActionGetRealTime() {
    return RealTimer;
}
