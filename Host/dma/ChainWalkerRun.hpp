#pragma once
// The walker's loop, for any receiver type: with a final receiver class its
// calls are direct and its state checks plain reads; the tag read inlined
// into it, its faults reported out of line.

#include "Host/dma/Bus.hpp"
#include "Host/dma/ChainWalker.hpp"

#include <cstring>

namespace Host::Dma {

[[gnu::always_inline]] inline bool Walker::ReadTag(int channel, const BusView &bus, const uint8_t **dataAt) {
    if (Tags >= ChainTagLimit()) {
        StopAtTagLimit(channel);
        return false;
    }
    TagAddress = NextTag;
    // Bit 31 of a tag address puts the tag, and the data that follows it,
    // in the scratchpad.
    constexpr uint32_t kSpr = 0x80000000u;
    bool tagSpr = (NextTag & kSpr) != 0;
    uint32_t at = NextTag & ~kSpr;
    const uint8_t *t = tagSpr ? FromScratchpad(at, 16) : bus.From(at, 16);
    if (!t || (at & 15)) {
        Stop(channel, tagSpr ? "the tag does not lie on a quadword of the scratchpad"
                             : "the tag does not lie on a quadword of the arena");
        return false;
    }
    uint32_t w[4];
    std::memcpy(w, t, 16);
    Tags += 1;
    TagLow = w[0];
    uint32_t qwc = w[0] & 0xFFFF;
    uint32_t id = (w[0] >> 28) & 7;
    bool irq = (w[0] >> 31) != 0;
    uint32_t addr = w[1] & 0x7FFFFFF0u;
    bool spr = (w[1] & kSpr) != 0;
    uint32_t addrTag = w[1] & 0xFFFFFFF0u; // a tag address keeps its memory
    if (TagToSink) {
        std::memcpy(TagWords, w, 16);
        TagWordPos = WholeTag ? 0 : 2;
        TagWordCount = 4;
        TagPhase = TagWordPos;
    }
    // Offsets wrap within the memory the tag lies in.
    auto within = [&](uint32_t offset) { return (offset & ~kSpr) | (tagSpr ? kSpr : 0); };
    uint32_t after = (at + 16) & ~kSpr;
    DataInScratchpad = tagSpr;
    enum : uint32_t { REFE = 0, CNT = 1, NEXT = 2, REF = 3, REFS = 4, CALL = 5, RET = 6, END = 7 };
    // The chains' CNT and REF tags tested first, as branches of their own:
    // the switch's table jump would be taken to a different case each time.
    if (id == CNT)
        Data = after, NextTag = within(after + qwc * 16);
    else if (id == REF || id == REFS)
        Data = addr, DataInScratchpad = spr, NextTag = within(after);
    else
        switch (id) {
        case REFE:
            Data = addr, DataInScratchpad = spr, LastBlock = true;
            break;
        case NEXT:
            Data = after, NextTag = addrTag;
            break;
        case CALL:
            if (Depth >= 2) {
                Stop(channel, "CALL nested deeper than two");
                return false;
            }
            Stack[Depth++] = within(after + qwc * 16);
            Data = after, NextTag = addrTag;
            break;
        case RET:
            Data = after;
            if (Depth > 0)
                NextTag = Stack[--Depth];
            else
                LastBlock = true;
            break;
        default:
            Data = after, LastBlock = true;
            break;
        }
    if (irq && StopOnIrq)
        LastBlock = true;
    Words = qwc * 4;
    const uint8_t *data = DataInScratchpad ? FromScratchpad(Data, size_t(Words) * 4)
                                           : (Words == 0 ? t : bus.From(Data, size_t(Words) * 4));
    if (!data) {
        Stop(channel,
             DataInScratchpad ? "the data runs past the scratchpad" : "the data lies outside the arena");
        return false;
    }
    *dataAt = data;
    return true;
}

template <class S> RunResult Walker::RunWith(int channel, S &sink) {
    // The data of the tag just read, found by ReadTag: not looked up again
    // in the arena. Null on entry, where the data may be partly sent.
    const uint8_t *read = nullptr;
    const BusView bus;
    while (Active) {
        if (TagWordPos < TagWordCount) {
            size_t n = TagWordCount - TagWordPos;
            size_t took = sink.Take(TagWords + TagWordPos, n, TagPhase);
            TagWordPos += static_cast<uint32_t>(took);
            TagPhase = (TagPhase + static_cast<uint32_t>(took)) & 3;
            if (sink.Failed()) {
                Stop(channel, "the receiver refused the data");
                return RunResult::Stopped;
            }
            if (took < n || sink.Stalled())
                return RunResult::Waiting;
        }
        if (Words > 0) {
            const uint8_t *p = read ? read
                                    : DataInScratchpad ? FromScratchpad(Data, size_t(Words) * 4)
                                                       : bus.From(Data, size_t(Words) * 4);
            if (!p) {
                Stop(channel, "the data lies outside the arena");
                return RunResult::Stopped;
            }
            size_t took = sink.Take(reinterpret_cast<const uint32_t *>(p), Words, (Data >> 2) & 3);
            Data += static_cast<uint32_t>(took) * 4;
            Words -= static_cast<uint32_t>(took);
            if (sink.Failed()) {
                Stop(channel, "the receiver refused the data");
                return RunResult::Stopped;
            }
            if (Words > 0 || sink.Stalled())
                return RunResult::Waiting;
        }
        if (LastBlock || !Chain) {
            Active = false;
            return RunResult::Finished;
        }
        if (!ReadTag(channel, bus, &read))
            return RunResult::Stopped;
        // A whole tag sent to the receiver is part of what it receives.
        sink.BeginBlock(Words + (TagToSink && WholeTag ? 4 : 0));
    }
    return RunResult::Finished;
}

} // namespace Host::Dma
