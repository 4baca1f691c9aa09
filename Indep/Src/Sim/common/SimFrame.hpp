#pragma once
// The frame record that the frame events carry forward by value.

#include <cstdint>

namespace Sim {
namespace Internal {

struct Frame {
    int Stage;         // ticks already run in this frame
    int NumStages;     // ticks to run in this frame (1 to 8)
    float ElapsedSim;  // simulated seconds of the ticks run so far
    float ElapsedReal; // 1/60 s per tick run so far
    float LastFrame;   // simulated seconds of the previous frame
};
static_assert(sizeof(Frame) == 20);

} // namespace Internal
} // namespace Sim
