#pragma once
// The DMA controller: channels 0 (VIF0), 1 (VIF1), 2 (GIF), 8 (from the
// scratchpad) and 9 (to the scratchpad), their registers at the console's
// addresses, and the hand-over between the VIF1 and GIF channels that the
// GIF's path arbitration needs. All hardware state is guarded by one lock,
// taken at the entry points (library calls, register accesses).

#include "Host/dma/sceDma.hpp"

#include <cstdint>
#include <mutex>

namespace Host::Dma {

std::recursive_mutex &HardwareLock();

constexpr int NUM_CHANNELS = 10;
uint32_t ChannelBase(int channel);
// The channel whose registers hold `address`, or -1.
int ChannelOfAddress(uint32_t address);

// Which channels are transferring, apart from the controller: the GIF asks
// after every packet, inline and without set-up.
inline bool gChannelBusy[NUM_CHANNELS] = {};
inline bool ChannelBusy(int channel) {
    return channel >= 0 && channel < NUM_CHANNELS && gChannelBusy[channel];
}
// Runs a started channel on as far as its receiver lets it.
void ResumeChannel(int channel);
// Starts a channel as writing STR to its CHCR does (MOD 0 normal, 1 chain).
void StartChannel(int channel);
void StopChannel(int channel);

uint32_t ReadChannelRegister(uint32_t address);
void WriteChannelRegister(uint32_t address, uint32_t value);

// Waits until no transfer can make progress without the program: nothing
// runs and every VIF stalled on an interrupt has had it taken. False when
// `timeoutMs` passed first.
bool WaitUntilQuiet(int timeoutMs);

} // namespace Host::Dma
