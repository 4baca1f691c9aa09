#include "tools/lib/SoundStreamWriter.hpp"

#include "tools/lib/SoundBankWriter.hpp"

#include <algorithm>
#include <cstring>

namespace SoundStream {

namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x, bool big) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (big ? 8 * (3 - i) : 8 * i)));
}

void PutTag(std::vector<uint8_t> &out, uint8_t type, const std::vector<uint8_t> &value) {
    out.push_back(type);
    if (value.size() >= 0xFF) {
        out.push_back(0xFF);
        Put32(out, static_cast<uint32_t>(value.size()), true);
    } else {
        out.push_back(static_cast<uint8_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

void PutInt(std::vector<uint8_t> &out, uint8_t type, int32_t value) {
    std::vector<uint8_t> b;
    Put32(b, static_cast<uint32_t>(value), true);
    PutTag(out, type, b);
}

} // namespace

std::vector<uint8_t> Chunk(const char type[4], const std::vector<uint8_t> &payload) {
    std::vector<uint8_t> c(type, type + 4);
    const size_t size = (8 + payload.size() + 3) / 4 * 4;
    Put32(c, static_cast<uint32_t>(size), false);
    c.insert(c.end(), payload.begin(), payload.end());
    c.resize(size, 0);
    return c;
}

std::vector<uint8_t> HeaderChunk(const Format &format, int channels, int totalframes,
                                 const std::vector<std::vector<uint8_t>> &userdata) {
    std::vector<uint8_t> p;
    if (format.generic)
        p = {'G', 'S', 'T', 'R', 1, 0, 0, 0};
    else
        p = {'P', 'T', 2, 0};
    if (!format.generic) {
        PutInt(p, 0x8C, 4); // played by the main processor's mixer
        PutInt(p, 0x80, 3);
    }
    PutInt(p, 0x82, channels);
    PutInt(p, 0x84, format.samplerate);
    PutInt(p, 0xA0, format.samplerep);
    PutInt(p, 0x85, totalframes);
    for (const std::vector<uint8_t> &u : userdata)
        PutTag(p, 0x14, u);
    p.push_back(0xFF);
    return Chunk("SCHl", p);
}

std::vector<uint8_t> DataChunk(bool generic, uint32_t frames, const std::vector<std::vector<uint8_t>> &data) {
    std::vector<uint8_t> p;
    Put32(p, frames, generic);
    uint32_t offset = 0;
    for (const std::vector<uint8_t> &d : data) {
        Put32(p, offset, generic);
        offset += static_cast<uint32_t>((d.size() + 3) / 4 * 4);
    }
    for (const std::vector<uint8_t> &d : data) {
        p.insert(p.end(), d.begin(), d.end());
        p.resize((p.size() + 3) / 4 * 4, 0);
    }
    return Chunk("SCDl", p);
}

std::vector<uint8_t> EndChunk() {
    return Chunk("SCEl", {});
}

std::vector<uint8_t> Request(const Format &format, const std::vector<std::vector<int16_t>> &channels,
                             int framesPerChunk, const std::vector<std::vector<uint8_t>> &userdata) {
    const int frames = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    std::vector<uint8_t> out = HeaderChunk(format, static_cast<int>(channels.size()), frames, userdata);
    const bool xa = format.samplerep == 10;
    int step = xa ? std::max(28, framesPerChunk / 28 * 28) : std::max(1, framesPerChunk);
    // QivXA is encoded whole, so that each block is predicted across chunks.
    std::vector<std::vector<uint8_t>> coded;
    for (const std::vector<int16_t> &c : channels)
        coded.push_back(xa ? SoundBank::EncodeQivXA(c, false) : SoundBank::PcmBytes(c));
    for (int at = 0; at < frames; at += step) {
        const int n = std::min(step, frames - at);
        std::vector<std::vector<uint8_t>> data;
        for (const std::vector<uint8_t> &c : coded) {
            const size_t from = xa ? static_cast<size_t>(at / 28) * 15 : static_cast<size_t>(at) * 2;
            const size_t bytes = xa ? static_cast<size_t>((n + 27) / 28) * 15 : static_cast<size_t>(n) * 2;
            data.emplace_back(c.begin() + static_cast<long>(std::min(from, c.size())),
                              c.begin() + static_cast<long>(std::min(from + bytes, c.size())));
        }
        const std::vector<uint8_t> chunk = DataChunk(format.generic, static_cast<uint32_t>(n), data);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    const std::vector<uint8_t> end = EndChunk();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

} // namespace SoundStream
