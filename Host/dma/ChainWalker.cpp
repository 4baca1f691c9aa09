/*
 * Prepares a Walker for a chain or a single block and holds its out-of-line stop reports; Run
 * drives the shared loop through the virtual Sink interface.
 */
#include "Host/dma/ChainWalker.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/ChainWalkerRun.hpp"

#include <cstdio>
#include <cstring>

namespace Host::Dma {

void SetChainTagLimit(uint32_t tags) {
    // Zero or anything above the cap selects the cap, so a chain is always bounded.
    gChainTagLimit.store(tags == 0 || tags > MAX_CHAIN_TAGS ? MAX_CHAIN_TAGS : tags,
                         std::memory_order_relaxed);
}

// The reset also clears the tag count and call stack. With no words pending, the first run goes
// straight to reading NextTag.
void Walker::StartChain(uint32_t tagAddress, bool tagToSink, bool wholeTag, bool stopOnIrq) {
    *this = Walker{};
    Active = true;
    Chain = true;
    TagToSink = tagToSink;
    WholeTag = wholeTag;
    StopOnIrq = stopOnIrq;
    NextTag = tagAddress;
    TagAddress = tagAddress;
}

void Walker::StartNormal(uint32_t address, uint32_t qwc, bool scratchpad) {
    *this = Walker{};
    Active = true;
    Data = address;
    // Four words per quadword: a qwc of 3 gives 12.
    Words = qwc * 4;
    DataInScratchpad = scratchpad;
    LastBlock = true;
    TagAddress = address;
}

void Walker::Stop(int channel, const char *reason) {
    std::fprintf(stderr, "DMA: channel %d: transfer stopped at tag 0x%08x: %s\n", channel, TagAddress,
                 reason);
    Active = false;
}

void Walker::StopAtTagLimit(int channel) {
    char reason[48];
    std::snprintf(reason, sizeof(reason), "the chain passes %u tags", ChainTagLimit());
    Stop(channel, reason);
}

RunResult Walker::Run(int channel, Sink &sink) {
    return RunWith(channel, sink);
}

} // namespace Host::Dma
