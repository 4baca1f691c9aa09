#pragma once
// The DMA controller's source-chain walker: reads tags (REFE, CNT, NEXT,
// REF, REFS, CALL, RET, END) from the arena and hands the data to the
// channel's receiver word by word, with the tag's upper words first when tag
// transfer is on. A receiver that takes less than it is offered stalls the
// walker, which then resumes where it stopped.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Host::Dma {

struct BusView; // Bus.hpp

// What a channel transfers into (a VIF, the GIF, the scratchpad).
class Sink {
public:
    virtual ~Sink() = default;
    // A transfer starts: a receiver that refused the last one takes data again.
    virtual void TransferStarted() {}
    // The transfer ended (or was stopped).
    virtual void TransferEnded() {}
    // A tag's data of `words` words begins.
    virtual void BeginBlock(uint32_t words) { (void)words; }
    // Takes up to `count` words; `phase` is the position of words[0] in its
    // quadword. Returns the number taken.
    virtual size_t Take(const uint32_t *words, size_t count, unsigned phase) = 0;
    // True when the receiver refuses to go on: the transfer is stopped.
    virtual bool Failed() const { return false; }
    // True while the receiver waits (an interrupt, the end of a packet): the
    // walker stops where it is, before the next tag.
    virtual bool Stalled() const { return false; }
};

enum class RunResult { Finished, Waiting, Stopped };

// A chain that reads more tags than this in one transfer is stopped: on the
// console it would run for ever.
constexpr uint32_t MAX_CHAIN_TAGS = 1u << 20;
// The limit in force (MAX_CHAIN_TAGS unless set lower, as the fuzz target
// does to bound each input's work).
inline std::atomic<uint32_t> gChainTagLimit{MAX_CHAIN_TAGS};
inline uint32_t ChainTagLimit() {
    return gChainTagLimit.load(std::memory_order_relaxed);
}
void SetChainTagLimit(uint32_t tags);

struct Walker {
    bool Active = false;
    bool Chain = false;
    bool TagToSink = false; // tag transfer: the upper words (VIF) or the whole tag (GIF)
    bool WholeTag = false;
    bool StopOnIrq = false;  // CHCR TIE
    uint32_t TagAddress = 0; // the tag last read
    uint32_t NextTag = 0;
    uint32_t Data = 0; // bus address (or scratchpad offset) of data still to send
    uint32_t Words = 0;
    bool DataInScratchpad = false;
    bool LastBlock = false;
    uint32_t TagWords[4] = {};
    uint32_t TagWordCount = 0, TagWordPos = 0, TagPhase = 0;
    uint32_t Stack[2] = {};
    uint32_t Depth = 0;
    uint32_t Tags = 0;
    uint32_t TagLow = 0; // low word of the last tag (CHCR.TAG)

    void StartChain(uint32_t tagAddress, bool tagToSink, bool wholeTag, bool stopOnIrq);
    void StartNormal(uint32_t address, uint32_t qwc, bool scratchpad);
    // Runs until the data ends, the receiver stalls or the chain is bad
    // (reported once, naming the channel, the tag address and the reason).
    RunResult Run(int channel, Sink &sink);
    // The same for a receiver of type S (ChainWalkerRun.hpp).
    template <class S> RunResult RunWith(int channel, S &sink);

private:
    // Sets *dataAt to the host pointer of the tag's data.
    bool ReadTag(int channel, const BusView &bus, const uint8_t **dataAt);
    [[gnu::cold]] void StopAtTagLimit(int channel);
    [[gnu::cold]] void Stop(int channel, const char *reason);
};

} // namespace Host::Dma
