/*
 * Turns a text description of an engine sweep into a compressed sound image. CompileDescription
 * parses and checks the lines, FromEngineSweep synthesises the samples and builds the map from
 * speed to position, and Write packs header, maps and 19-byte sample blocks made by EncodeBlock.
 * Write runs twice: first on a provisional sweep whose cycle periods are measured through
 * SlivraSynthData, then on the finished one. Both the block search and the map thus rest on what
 * the reader class itself computes.
 */
#include "tools/lib/SlivraWriter.hpp"

#include "QivXSound/Slivra/SlivraSynthData.hpp"

#include <cstring>
#include <sstream>
#include <limits>

namespace SlivraWriter {

namespace {

// Weights of the previous sample and of the one before it, picked by filter number. They must
// agree with the decoder's; filter 0 predicts nothing.
constexpr float kK1[4] = {0.0f / 64.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f};
constexpr float kK2[4] = {0.0f / 64.0f, 0.0f / 64.0f, -52.0f / 64.0f, -55.0f / 64.0f};

// Shifting writes the low byte first whatever the host's byte order.
void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF(std::vector<uint8_t> &out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof(v));
    Put32(out, v);
}

// The two leading samples keep their top twelve bits.
uint8_t High(int16_t s, uint8_t *low) {
    // The cleared low nibble is where EncodeBlock puts the filter or shift number. 0x1234 returns
    // 0x12 and leaves 0x30 in low.
    const int v = s & ~0x0F;
    *low = static_cast<uint8_t>(v & 0xF0);
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}

} // namespace

// Tries all 4 filters with all 13 shifts and keeps the block with the least squared error. Four
// bytes hold two leading samples, the filter and the shift; fifteen more hold 30 four-bit codes.
// Reads exactly 32 samples.
void EncodeBlock(const int16_t *in, uint8_t out[19]) {
    uint8_t best[19] = {};
    double bestError = std::numeric_limits<double>::max();
    for (int filter = 0; filter < 4; ++filter)
        for (int shift = 0; shift <= 12; ++shift) {
            uint8_t b[19] = {};
            uint8_t l0, l1;
            b[1] = High(in[0], &l0);
            b[3] = High(in[1], &l1);
            b[0] = static_cast<uint8_t>(l0 | filter);
            b[2] = static_cast<uint8_t>(l1 | shift);
            // Each code is chosen against what the decoder will have made.
            float prev2 = static_cast<float>(static_cast<int8_t>(b[1]) * 256 + (b[0] & 0xF0));
            // The high byte is read as signed and the low bits added: -1 is stored as 0xFF and
            // 0xF0, giving -256 + 240 = -16.
            float prev1 = static_cast<float>(static_cast<int8_t>(b[3]) * 256 + (b[2] & 0xF0));
            // The step runs from 4096 at shift 0 down to 1 at shift 12, trading range for
            // precision.
            const float unit = static_cast<float>(1 << (12 - shift));
            for (int k = 2; k < 32; ++k) {
                const float predicted = kK1[filter] * prev1 + kK2[filter] * prev2;
                const float want = (static_cast<float>(in[k]) - predicted) / unit;
                // The cast truncates, so adding or subtracting a half rounds to nearest: -2.6
                // becomes -3.1, then -3. The clamp keeps the code within a signed nibble.
                int code = static_cast<int>(want >= 0 ? want + 0.5f : want - 0.5f);
                code = code < -8 ? -8 : code > 7 ? 7 : code;
                // In the decoder's order of operations.
                const float value =
                    static_cast<float>(code) * unit + kK1[filter] * prev1 + kK2[filter] * prev2;
                // Even k fills the high nibble and odd k the low: samples 2 and 3 share b[4], and
                // sample 31 ends in b[18].
                uint8_t &byte = b[4 + (k - 2) / 2];
                byte = static_cast<uint8_t>((k & 1) ? (byte & 0xF0) | (code & 0x0F)
                                                    : (byte & 0x0F) | (code & 0x0F) << 4);
                prev2 = prev1;
                prev1 = value;
            }
            float decoded[32];
            SlivraSynthData::DecodeBlock(b, decoded);
            double error = 0;
            for (int k = 0; k < 32; ++k) {
                float v = decoded[k];
                // Clamped before the integer cast, so overshoot is judged as a 16-bit sample.
                v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
                const double e = static_cast<double>(static_cast<int>(v)) - in[k];
                error += e * e;
            }
            // The strict comparison keeps the earliest of equal trials, so a silent block becomes
            // 19 zero bytes.
            if (error < bestError) {
                bestError = error;
                std::memcpy(best, b, sizeof(best));
            }
        }
    std::memcpy(out, best, sizeof(best));
}

// Builds segments + 1 map entries, evenly spaced from the lower to the higher rpm even when the
// sweep falls. segments must be at least 1, which CompileDescription ensures.
Sweep FromEngineSweep(const SoundSynth::EngineSweepSpec &spec, int rate, int segments) {
    Sweep s;
    s.sampleRate = rate;
    s.samples = SoundSynth::EngineSweep(spec, rate, &s.cycleMap);
    const double lo = spec.startRpm < spec.endRpm ? spec.startRpm : spec.endRpm;
    const double hi = spec.startRpm < spec.endRpm ? spec.endRpm : spec.startRpm;
    s.minFrequency = static_cast<float>(lo);
    s.maxFrequency = static_cast<float>(hi);
    // Positions stay a few cycles inside the cycle map, so that playback held
    // at either end has whole cycles to jump back over.
    const size_t C = s.cycleMap.size();
    const int first = C > 0 ? s.cycleMap.front() : 0;
    // This is the fourth entry from the end: a map of ten uses index 6. Shorter maps fall back to
    // the last sample.
    const int last = C > 4 ? s.cycleMap[C - 4] : static_cast<int>(s.samples.size()) - 1;
    // Each speed's position is where the recording's own cycles have that
    // speed, as the game measures them: a provisional image is bound and its
    // cycle periods searched.
    s.frequencyMap.assign(static_cast<size_t>(segments > 0 ? segments + 1 : 0), first);
    std::vector<uint8_t> provisional = Write(s);
    SlivraSynthData d;
    if (!d.BindToData(provisional.data(), static_cast<int>(provisional.size())))
        return s;
    const float cycles = static_cast<float>(d.GetCycleCount());
    const bool rising = spec.endRpm > spec.startRpm;
    for (int i = 0; i <= segments; ++i) {
        const double rpm = lo + (hi - lo) * i / segments;
        // A cycle spans two revolutions, or 120 / rpm seconds: at 22050 Hz and 3000 rpm, 882
        // samples.
        const float want = static_cast<float>(rate * 120.0 / rpm);
        float a = 0.0f, b = cycles;
        for (int step = 0; step < 40; ++step) {
            const float m = 0.5f * (a + b);
            // Rising, the cycles shorten as the recording goes on.
            if ((d.CyclePeriod(m + 0.5f) > want) == rising)
                a = m;
            else
                b = m;
        }
        int at = d.CycleToSample(0.5f * (a + b));
        at = at < first ? first : at > last ? last : at;
        s.frequencyMap[static_cast<size_t>(i)] = at;
    }
    return s;
}

// The header takes 32 bytes, followed by both maps and the blocks. Map counts are stored as
// entries minus one, so 65 entries are written as 64, and an empty map as 0.
std::vector<uint8_t> Write(const Sweep &s) {
    std::vector<uint8_t> out{'S', 'l', 'v', 'r', '2', 0, 0, 0};
    out.reserve(64 + 4 * (s.frequencyMap.size() + s.cycleMap.size()) + 19 * (s.samples.size() / 32 + 1));
    PutF(out, s.minFrequency);
    PutF(out, s.maxFrequency);
    Put32(out, static_cast<uint32_t>(s.frequencyMap.empty() ? 0 : s.frequencyMap.size() - 1));
    Put32(out, static_cast<uint32_t>(s.cycleMap.empty() ? 0 : s.cycleMap.size() - 1));
    Put32(out, static_cast<uint32_t>(s.samples.size()));
    Put32(out, static_cast<uint32_t>(s.sampleRate));
    for (int32_t e : s.frequencyMap)
        Put32(out, static_cast<uint32_t>(e));
    for (int32_t e : s.cycleMap)
        Put32(out, static_cast<uint32_t>(e));
    // A short last block is filled with zeros while the header keeps the true length: 40 samples
    // make two blocks and a count of 40.
    for (size_t at = 0; at < s.samples.size(); at += 32) {
        int16_t block[32] = {};
        for (size_t k = 0; k < 32 && at + k < s.samples.size(); ++k)
            block[k] = s.samples[at + k];
        uint8_t b[19];
        EncodeBlock(block, b);
        out.insert(out.end(), b, b + 19);
    }
    return out;
}

// Settings not given keep their defaults, and a repeated key replaces the earlier value. A bad
// line leaves out untouched, but when the size check fails it already holds the image.
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &out,
                        std::string &error) {
    SoundSynth::EngineSweepSpec spec;
    int rate = 22050, segments = 64;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n].substr(0, lines[n].find('#'));
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        // The ranges guard later steps: FromEngineSweep divides by rpm and segments, and its
        // search needs cycles whose length changes, hence two different speeds.
        bool ok = true;
        if (key == "cylinders")
            ok = static_cast<bool>(in >> spec.cylinders) && spec.cylinders >= 1 && spec.cylinders <= 16;
        else if (key == "rpm")
            ok = static_cast<bool>(in >> spec.startRpm >> spec.endRpm) && spec.startRpm > 0 &&
                 spec.endRpm > 0 && spec.startRpm != spec.endRpm;
        else if (key == "seconds")
            ok = static_cast<bool>(in >> spec.seconds) && spec.seconds > 0.1 && spec.seconds < 30;
        else if (key == "decay")
            ok = static_cast<bool>(in >> spec.decay) && spec.decay >= 0;
        else if (key == "spread")
            ok = static_cast<bool>(in >> spec.spread) && spec.spread >= 0 && spec.spread < 1;
        else if (key == "amplitude")
            ok = static_cast<bool>(in >> spec.amplitude) && spec.amplitude > 0 && spec.amplitude <= 32767;
        else if (key == "rate")
            ok = static_cast<bool>(in >> rate) && rate >= 8000 && rate <= SlivraSynthData::kMaxSampleRate;
        else if (key == "segments")
            ok = static_cast<bool>(in >> segments) && segments >= 1 && segments <= 4096;
        else
            ok = false;
        if (!ok) {
            error = "line " + std::to_string(n + 1) + ": \"" + lines[n] + "\" is not understood";
            return false;
        }
    }
    out = Write(FromEngineSweep(spec, rate, segments));
    constexpr size_t kSlot = 106496;
    // The limit covers header and maps too. With 64 segments, 292 bytes go before the cycle map,
    // leaving under 5590 blocks, or about 8.1 s at 22050 Hz.
    if (out.size() > kSlot) {
        error = std::to_string(out.size()) + " bytes do not fit the granular slot (" + std::to_string(kSlot) +
                ")";
        return false;
    }
    return true;
}

} // namespace SlivraWriter
