/*
 * Builds sound bank images. The encoders turn 16-bit samples into ADPCM blocks for the sound
 * processor or XA blocks for the main processor, trying filter and shift combinations and keeping
 * the one with the least squared error. BankWriter gathers samples and patches, and Build lays
 * them out in one image, filling in the offsets at the end, when the places of samples and tables
 * are known. CompileBankDescription drives it all from text, with one patch and one synthesised
 * sample to a line.
 */
#include "tools/lib/SoundBankWriter.hpp"

#include "Host/spu/Adpcm.hpp"
#include "tools/lib/SoundSynth.hpp"
#include "tools/lib/TimeStretchWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>

namespace SoundBank {

namespace {

using Host::Spu::kAdpcmBlockBytes;
using Host::Spu::kAdpcmBlockSamples;
using Host::Spu::kAdpcmFilter;
using Host::Spu::kAdpcmFilters;

// The same saturation the decoder applies; without it the tracked history would leave the
// decoder's on loud passages.
int32_t Clamp16(int32_t x) {
    return x > 32767 ? 32767 : x < -32768 ? -32768 : x;
}

// Encodes one block with a filter and shift; returns the squared error and
// leaves the block's bytes and the decoder's state.
int64_t EncodeBlock(const int16_t *x, int filter, int shift, int32_t *s1, int32_t *s2, uint8_t *out) {
    // Predictions use the decoded samples, not the source, so encoder and decoder stay in step and
    // errors don't pile up unseen. The flag byte out[1] is left to the caller.
    const int f0 = kAdpcmFilter[filter][0];
    const int f1 = kAdpcmFilter[filter][1];
    // The value of one code unit: 4096 at shift 0, 1 at shift 12. Small shifts reach far but
    // coarsely, large ones are fine but clip at -8 or 7 units.
    const int32_t step = 1 << (12 - shift);
    int32_t p1 = *s1, p2 = *s2;
    int64_t error = 0;
    // The codes are merged in with |=, so the data bytes have to start at zero.
    std::memset(out + 2, 0, kAdpcmBlockBytes - 2);
    for (int i = 0; i < kAdpcmBlockSamples; ++i) {
        const int32_t predicted = (p1 * f0 + p2 * f1 + 32) >> 6;
        const int32_t residual = x[i] - predicted;
        // Rounds to the nearest code, the same way for both signs. At shift 8 the step is 16: a
        // residual of 40 gives 48 / 16 = 3, decoded as 48, and -40 gives -3.
        int32_t n = residual >= 0 ? (residual + step / 2) / step : -((-residual + step / 2) / step);
        n = n > 7 ? 7 : n < -8 ? -8 : n;
        // Exactly as the sound processor decodes it.
        const int32_t t = static_cast<int16_t>(static_cast<uint16_t>((n & 15) << 12)) >> shift;
        const int32_t decoded = Clamp16(t + predicted);
        error += int64_t(decoded - x[i]) * (decoded - x[i]);
        // Even samples go in the low four bits, odd ones in the high four.
        out[2 + i / 2] |= static_cast<uint8_t>((n & 15) << ((i & 1) * 4));
        p2 = p1;
        p1 = decoded;
    }
    out[0] = static_cast<uint8_t>((filter << 4) | shift);
    *s1 = p1;
    *s2 = p2;
    return error;
}

// Little-endian, over bytes that already exist. The tagged values in the image are big-endian and
// don't go through here.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// Aligns relative to the start of the vector, so a section's alignment holds only if the image
// itself is loaded aligned.
void Align(std::vector<uint8_t> &v, size_t to) {
    while (v.size() % to)
        v.push_back(0);
}

// The fewest big-endian bytes that read back as `value` (sign-extended).
int IntBytes(int32_t value) {
    // 200 needs two bytes: in one it would be 0xC8 and read back as -56.
    if (value >= -128 && value <= 127)
        return 1;
    if (value >= -32768 && value <= 32767)
        return 2;
    if (value >= -8388608 && value <= 8388607)
        return 3;
    return 4;
}

// A size byte of 0xFF announces a four-byte big-endian size, so a value of exactly 255 bytes must
// take the long form too. A size of 300 is written FF 00 00 01 2C.
void PutTag(std::vector<uint8_t> &out, uint8_t type, const uint8_t *value, size_t size) {
    out.push_back(type);
    if (size >= 0xFF) {
        out.push_back(0xFF);
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    } else {
        out.push_back(static_cast<uint8_t>(size));
    }
    out.insert(out.end(), value, value + size);
}

// With bytes at 0 the shortest form is used: 48000 takes three bytes, 00 BB 80, as two would read
// back negative. Values filled in later pass 4, so that their width doesn't depend on the number.
void PutInt(std::vector<uint8_t> &out, uint8_t type, int32_t value, int bytes = 0) {
    if (bytes == 0)
        bytes = IntBytes(value);
    uint8_t b[4];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * (bytes - 1 - i)));
    PutTag(out, type, b, static_cast<size_t>(bytes));
}

// Indexed by channel, which limits a timbre to six. The types don't run on, so they can't be
// computed from the channel.
const uint8_t kSampleOffsetTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};

// A 4-byte value to be filled once the layout is known.
struct Fixup {
    // Taken as image.size() - 4 right after a four-byte PutInt, so nothing may be written between
    // the two.
    size_t at;  // the value's first byte in the image
    int sample; // a sample's offset, or -1
    int table;  // a table's self-relative offset, or -1
};

} // namespace

namespace {

// With `independentLoop` the loop's first block uses no prediction.
// One pass over the samples. With `entry` set, the loop's first block is
// predicted from that history rather than from what precedes it; *exit gets
// the history the last block leaves.
std::vector<uint8_t> EncodePass(const std::vector<int16_t> &samples, int loopBlock, bool independentLoop,
                                const int32_t *entry, int32_t *exit) {
    // Rounds up, and the last block is filled with zeros: 100 samples make four blocks of 28, the
    // last with 12 samples of silence.
    const size_t blocks = (samples.size() + kAdpcmBlockSamples - 1) / kAdpcmBlockSamples;
    std::vector<uint8_t> out(blocks * kAdpcmBlockBytes, 0);
    int32_t s1 = 0, s2 = 0;
    for (size_t b = 0; b < blocks; ++b) {
        int16_t x[kAdpcmBlockSamples] = {};
        for (int i = 0; i < kAdpcmBlockSamples; ++i) {
            const size_t at = b * kAdpcmBlockSamples + static_cast<size_t>(i);
            x[i] = at < samples.size() ? samples[at] : 0;
        }
        // This is the history the decoder has when it jumps back from the end, so the loop's first
        // block is fitted to the repeat and not to the first entry.
        if (entry && static_cast<int>(b) == loopBlock) {
            s1 = entry[0];
            s2 = entry[1];
        }
        uint8_t *block = out.data() + b * kAdpcmBlockBytes;
        // Block 0 starts from silence, which the decoder knows.
        const bool independent = independentLoop && static_cast<int>(b) == loopBlock;
        // Negative means that nothing has been tried yet. A later trial must be strictly better,
        // so ties keep the lower filter and shift.
        int64_t best = -1;
        int bestFilter = 0, bestShift = 0;
        for (int f = 0; f < (independent ? 1 : kAdpcmFilters); ++f)
            for (int shift = 0; shift <= 12; ++shift) {
                // Trials run on copies; the real history moves only when the winner is encoded
                // once more into its block below.
                int32_t t1 = s1, t2 = s2;
                uint8_t trial[kAdpcmBlockBytes];
                const int64_t e = EncodeBlock(x, f, shift, &t1, &t2, trial);
                if (best < 0 || e < best) {
                    best = e;
                    bestFilter = f;
                    bestShift = shift;
                }
            }
        EncodeBlock(x, bestFilter, bestShift, &s1, &s2, block);
        uint8_t flags = 0;
        // Blocks from the loop's first on carry the repeat flag, so the end block jumps back to
        // the start block. With loopBlock at -1 only the end flag is set and the voice stops
        // there.
        if (loopBlock >= 0 && static_cast<int>(b) >= loopBlock)
            flags |= Host::Spu::kAdpcmRepeat;
        if (static_cast<int>(b) == loopBlock)
            flags |= Host::Spu::kAdpcmStart;
        if (b + 1 == blocks)
            flags |= Host::Spu::kAdpcmEnd;
        block[1] = flags;
    }
    // The caller compares this with the entry history to see whether the loop has settled.
    exit[0] = s1;
    exit[1] = s2;
    return out;
}

// With `independentLoop` the loop's first block uses no prediction;
// otherwise it is predicted from the history the loop's end leaves, found
// by encoding again until that history no longer changes.
std::vector<uint8_t> Encode(const std::vector<int16_t> &samples, int loopStart, bool independentLoop) {
    // Loops begin on whole blocks, so the start is rounded down: 30 falls in block 1, which begins
    // at sample 28.
    const int loopBlock = loopStart >= 0 ? loopStart / kAdpcmBlockSamples : -1;
    int32_t exit[2];
    std::vector<uint8_t> out = EncodePass(samples, loopBlock, independentLoop, nullptr, exit);
    if (loopBlock < 0 || independentLoop)
        return out;
    // A new entry history can change the chosen filters, and with them the history at the end, so
    // the passes repeat until both agree. The limit of 16 ends a search that doesn't settle and
    // keeps the last pass.
    for (int pass = 0; pass < 16; ++pass) {
        int32_t entry[2] = {exit[0], exit[1]};
        out = EncodePass(samples, loopBlock, false, entry, exit);
        if (exit[0] == entry[0] && exit[1] == entry[1])
            break;
    }
    return out;
}

} // namespace

// The loop's first block is held to filter 0, so it decodes alike whether reached from the block
// before or by the jump back.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t> &samples, int loopStart) {
    // A loop's first block is heard after two different histories.
    return Encode(samples, loopStart, true);
}

// Places a copy of the loop's last kLoopLeadIn samples before the loop. The first entry then comes
// after nearly the same history as every repeat, which lets the loop's first block use prediction.
// Callers have to add the lead-in to their frame counts.
std::vector<uint8_t> EncodeAdpcmLoop(const std::vector<int16_t> &loop) {
    // Samples past the last whole block are dropped, 100 leaving 84. With less than one block
    // there is nothing to lead in from, and the plain encoder takes over.
    const size_t whole = loop.size() / kAdpcmBlockSamples * kAdpcmBlockSamples;
    if (whole == 0)
        return EncodeAdpcm(loop, 0);
    // The lead-in has to be a whole number of blocks, as Encode rounds the loop start down to one.
    std::vector<int16_t> samples(loop.begin() + static_cast<long>(whole) - kLoopLeadIn,
                                 loop.begin() + static_cast<long>(whole));
    samples.insert(samples.end(), loop.begin(), loop.begin() + static_cast<long>(whole));
    return Encode(samples, kLoopLeadIn, false);
}

namespace {
// Sixty-fourths, such as 60/64 = 0.9375 and 115/64 = 1.796875, all of which a float holds exactly.
constexpr float kXaK0[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
constexpr float kXaK1[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

// One block coded with filter f and shift sh from the decoder's history:
// its squared error, whether an output leaves 16 bits, and the codes.
double XaTry(const int16_t *x, int f, int sh, float s1, float s2, int codes[28], float *end1, float *end2,
             bool *clips) {
    // The float counterpart of EncodeBlock. The history is neither rounded nor clamped; an output
    // outside 16 bits is only reported, and the caller decides whether to accept it.
    double err = 0;
    *clips = false;
    const int step = 1 << (12 - sh);
    for (int i = 0; i < 28; ++i) {
        const float pred = kXaK0[f] * s1 + kXaK1[f] * s2;
        const double want = (static_cast<double>(x[i]) - pred) / step;
        int c = static_cast<int>(std::lround(want));
        c = c < -8 ? -8 : c > 7 ? 7 : c;
        const float out = static_cast<float>(c * step) + kXaK0[f] * s1 + kXaK1[f] * s2;
        if (out > 32767.0f || out < -32768.0f)
            *clips = true;
        err += (static_cast<double>(x[i]) - out) * (static_cast<double>(x[i]) - out);
        codes[i] = c;
        s2 = s1;
        s1 = out;
    }
    *end1 = s1;
    *end2 = s2;
    return err;
}
} // namespace

// A coded block is 15 bytes, one of filter and shift and 14 of codes. A raw block is 61: the mark,
// four bytes of history and 56 of samples. With allowRaw false every block is coded, so a block's
// place follows from its number. The last block is filled up with zeros.
std::vector<uint8_t> EncodeQivXA(const std::vector<int16_t> &samples, bool allowRaw) {
    std::vector<uint8_t> out;
    float s1 = 0.0f, s2 = 0.0f;
    for (size_t at = 0; at < samples.size(); at += 28) {
        int16_t x[28] = {};
        for (size_t i = 0; i < 28 && at + i < samples.size(); ++i)
            x[i] = samples[at + i];
        double best = -1;
        int bf = 0, bs = 0, bestCodes[28] = {};
        float b1 = 0, b2 = 0;
        for (int f = 0; f < 4; ++f)
            for (int sh = 0; sh <= 12; ++sh) {
                int codes[28];
                float e1, e2;
                bool clips;
                const double err = XaTry(x, f, sh, s1, s2, codes, &e1, &e2, &clips);
                // A clipping choice is taken only when raw blocks are not.
                if (clips && allowRaw)
                    continue;
                if (best < 0 || err < best) {
                    best = err;
                    bf = f;
                    bs = sh;
                    b1 = e1;
                    b2 = e2;
                    std::copy(codes, codes + 28, bestCodes);
                }
            }
        // Reached only with allowRaw, when all 52 combinations clip. The mark can't be taken for a
        // coded block, whose filter is at most 3 and whose first byte is therefore at most 0x3C.
        if (best < 0) {
            // Raw: the history it sets is its own last two samples.
            out.push_back(0xEE);
            for (int16_t h : {x[27], x[26]}) {
                out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(h) >> 8));
                out.push_back(static_cast<uint8_t>(h));
            }
            for (int16_t v : x) {
                out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                out.push_back(static_cast<uint8_t>(v));
            }
            s1 = x[27];
            s2 = x[26];
            continue;
        }
        // Filter 2 with shift 9 gives 0x29. In the codes the earlier sample takes the high four
        // bits, the reverse of EncodeBlock's order.
        out.push_back(static_cast<uint8_t>(bf << 4 | bs));
        for (int i = 0; i < 28; i += 2)
            out.push_back(static_cast<uint8_t>((bestCodes[i] & 15) << 4 | (bestCodes[i + 1] & 15)));
        // The winning trial's own end state; the next block has to be predicted from just that.
        s1 = b1;
        s2 = b2;
    }
    return out;
}

// Samples keep the host's byte order, unlike the big-endian raw blocks of EncodeQivXA.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

// Here the loop's end equals the frame count, while the mixer voices of CompileBankDescription use
// the last frame's index. Build writes the two loop values only for a sustainend of 0 or more.
Timbre SpuTimbre(int sample, int frames, int rate, bool loop, int loopStart) {
    Timbre t;
    t.rendermode = 8;
    t.samplerate = rate;
    t.totalframes = frames;
    t.sample[0] = sample;
    if (loop) {
        t.sustainstart = loopStart;
        t.sustainend = frames;
    }
    return t;
}

// The returned index is what Timbre::sample refers to. Several timbres may name the same one, and
// Build still stores its bytes once.
int BankWriter::AddSample(Part part, const std::vector<uint8_t> &bytes) {
    mSamples.push_back({part, bytes});
    return static_cast<int>(mSamples.size()) - 1;
}

// A number set before is replaced, so each number reaches Build at most once.
void BankWriter::SetPatch(int number, const Patch &patch) {
    for (auto &p : mPatches)
        if (p.first == number) {
            p.second = patch;
            return;
        }
    mPatches.push_back({number, patch});
}

// Works on copies and leaves the writer as it was. The order matters: patches first, then the
// tables, the main samples, and the IOP and SPU parts, each place being known only once everything
// before it is written.
std::vector<uint8_t> BankWriter::Build() const {
    std::vector<std::pair<int, Patch>> patches = mPatches;
    std::sort(patches.begin(), patches.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Counts up to the highest number: patches 0 and 5 give 6, and the slots between them keep
    // offset 0.
    const int numpatches = patches.empty() ? 0 : patches.back().first + 1;
    // 20 bytes of header and 512 patch slots of four bytes, so patch numbers must lie below 512.
    std::vector<uint8_t> image(2068, 0);
    image[4] = 5;
    image[6] = static_cast<uint8_t>(numpatches);
    image[7] = static_cast<uint8_t>(numpatches >> 8);
    std::vector<Fixup> fixups;
    std::vector<std::vector<uint8_t>> tables;
    // Samples go into their parts in the order the timbres first name them,
    // so that a part begins with the first timbre resolved against it.
    std::vector<int> order;
    // Lists each sample once, and skips indices that name none.
    auto refer = [&](int sample) {
        if (sample >= 0 && sample < static_cast<int>(mSamples.size()) &&
            std::find(order.begin(), order.end(), sample) == order.end())
            order.push_back(sample);
    };
    for (const auto &[number, patch] : patches) {
        Align(image, 4);
        // The offset counts from the slot itself: patch 0, if it comes first, starts at 2068 and
        // its slot at 20 holds 2048.
        Put32(image, 20 + 4 * static_cast<size_t>(number),
              static_cast<uint32_t>(image.size() - (20 + 4 * number)));
        image.insert(image.end(), {'P', 'T', 2, 0});
        for (size_t t = 0; t < patch.timbres.size(); ++t) {
            const Timbre &tb = patch.timbres[t];
            PutInt(image, 0x8C, tb.rendermode);
            PutInt(image, 0x82, tb.numchan);
            PutInt(image, 0x84, tb.samplerate);
            PutInt(image, 0xA0, tb.samplerep);
            PutInt(image, 0x85, tb.totalframes);
            // Voices without a loop leave both values out.
            if (tb.sustainend >= 0) {
                PutInt(image, 0x86, tb.sustainstart);
                PutInt(image, 0x87, tb.sustainend);
            }
            // The offset isn't known yet, so four zero bytes hold its place until the fixups run.
            for (int c = 0; c < tb.numchan && c < 6; ++c) {
                refer(tb.sample[c]);
                PutInt(image, kSampleOffsetTags[c], 0, 4);
                fixups.push_back({image.size() - 4, tb.sample[c], -1});
            }
            // The mode 8 of SpuTimbre matches this mask, the mixer mode 4 doesn't. No fixup is
            // recorded, so the value stays 0.
            if (tb.rendermode & 0x308)
                PutInt(image, 0x8A, 0, 4);
            for (const auto &[type, value] : tb.values)
                PutInt(image, type, value);
            // Points are stored as two little-endian words, eight bytes each, in a table after the
            // patches. The patch holds only their count and an offset.
            if (!tb.envelope.empty()) {
                std::vector<uint8_t> e;
                for (const auto &[duration, target] : tb.envelope) {
                    for (int i = 0; i < 4; ++i)
                        e.push_back(static_cast<uint8_t>(static_cast<uint32_t>(duration) >> (8 * i)));
                    for (int i = 0; i < 4; ++i)
                        e.push_back(static_cast<uint8_t>(static_cast<uint32_t>(target) >> (8 * i)));
                }
                PutInt(image, 0x09, static_cast<int32_t>(tb.envelope.size()));
                tables.push_back(e);
                PutInt(image, 0x19, 0, 4);
                fixups.push_back({image.size() - 4, -1, static_cast<int>(tables.size()) - 1});
            }
            for (const auto &[type, values] : tb.tables) {
                tables.push_back(std::vector<uint8_t>(values.begin(), values.end()));
                PutInt(image, type, 0, 4);
                fixups.push_back({image.size() - 4, -1, static_cast<int>(tables.size()) - 1});
            }
            for (const std::vector<uint8_t> &u : tb.userdata)
                PutTag(image, 0x14, u.data(), u.size());
            static const uint8_t kStretchTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
            for (size_t c = 0; c < tb.timestretch.size() && c < 6; ++c)
                if (!tb.timestretch[c].empty())
                    PutTag(image, kStretchTags[c], tb.timestretch[c].data(), tb.timestretch[c].size());
            // 0xFE says another timbre follows, 0xFF ends the patch. A patch without timbres still
            // gets its end mark below.
            image.push_back(t + 1 < patch.timbres.size() ? 0xFE : 0xFF);
        }
        if (patch.timbres.empty())
            image.push_back(0xFF);
    }
    // Samples that no timbre names go last, so they are stored without moving the first sample of
    // a part.
    for (size_t s = 0; s < mSamples.size(); ++s)
        refer(static_cast<int>(s));
    std::vector<size_t> tableAt;
    for (const std::vector<uint8_t> &t : tables) {
        Align(image, 4);
        tableAt.push_back(image.size());
        image.insert(image.end(), t.begin(), t.end());
    }
    std::map<int, uint32_t> sampleAt;
    // Main-processor samples lie inside the header part, before hdrsize is taken, and so count
    // towards its size.
    for (int s : order)
        if (mSamples[static_cast<size_t>(s)].part == PART_MAIN) {
            Align(image, 16);
            sampleAt[s] = static_cast<uint32_t>(image.size());
            image.insert(image.end(), mSamples[static_cast<size_t>(s)].bytes.begin(),
                         mSamples[static_cast<size_t>(s)].bytes.end());
        }
    Align(image, 16);
    const size_t hdrsize = image.size();
    // The IOP samples must come directly after the header and the SPU samples last, because the
    // sizes stored below assume that order.
    for (const Part part : {PART_IOP, PART_SPU}) {
        for (int s : order)
            if (mSamples[static_cast<size_t>(s)].part == part) {
                Align(image, 16);
                sampleAt[s] = static_cast<uint32_t>(image.size());
                image.insert(image.end(), mSamples[static_cast<size_t>(s)].bytes.begin(),
                             mSamples[static_cast<size_t>(s)].bytes.end());
            }
        Align(image, 16);
        if (part == PART_IOP)
            Put32(image, 16, static_cast<uint32_t>(image.size() - hdrsize));
    }
    const uint32_t iopsize = image[16] | image[17] << 8 | image[18] << 16 | uint32_t(image[19]) << 24;
    Put32(image, 8, static_cast<uint32_t>(hdrsize));
    // The SPU part is what remains: an image of 3264 bytes with a header of 2144 and an IOP part
    // of 320 leaves 800.
    Put32(image, 12, static_cast<uint32_t>(image.size() - hdrsize - iopsize));
    // Sample offsets count from the start of the image, table offsets from the value itself: a
    // value at 2100 for a table at 2180 holds 80. Both are big-endian, like the other tagged
    // integers.
    for (const Fixup &f : fixups) {
        uint32_t value = 0;
        if (f.sample >= 0)
            value = sampleAt.count(f.sample) ? sampleAt[f.sample] : 0;
        else
            value = static_cast<uint32_t>(tableAt[static_cast<size_t>(f.table)] - f.at);
        for (int i = 0; i < 4; ++i)
            image[f.at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (3 - i)));
    }
    return image;
}

} // namespace SoundBank

namespace SoundBank {

// The first bad line ends the work with its number in the error, and bank is assigned only on
// success. A later line with the same patch number replaces the earlier patch.
bool CompileBankDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &bank,
                            std::string &error) {
    BankWriter writer;
    int added = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n]);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(n + 1) + ": " + what;
            return false;
        };
        int number = -1;
        std::string kind;
        if (op != "patch" || !(words >> number >> kind) || number < 0 || number >= 512)
            return fail("expected \"patch N KIND\" with N from 0 to 511");
        // Doubles as the list of accepted keys: a word whose key has no default here is refused,
        // so a new key needs an entry.
        std::map<std::string, double> v = {{"rate", 48000},  {"seconds", 0.5}, {"amp", 16000},
                                           {"hz", 1000},     {"loop", 0},      {"smoothing", 0.0},
                                           {"seed", 1},      {"vol", 127},     {"pan", 64},
                                           {"priority", 50}, {"mixer", 0},     {"stretch", 0}};
        std::string word;
        while (words >> word) {
            if (word[0] == '#')
                break;
            const size_t eq = word.find('=');
            char *end = nullptr;
            // The number must reach the end of the word: hz=440x stops at the x and is refused.
            const double value = eq == std::string::npos ? 0 : std::strtod(word.c_str() + eq + 1, &end);
            if (eq == std::string::npos || !v.count(word.substr(0, eq)) || !end || *end)
                return fail("\"" + word + "\" is not one of the keys, with a number");
            v[word.substr(0, eq)] = value;
        }
        const int rate = static_cast<int>(v["rate"]);
        if (rate < 8000 || rate > 48000 || v["amp"] < 0 || v["amp"] > 32767 || v["seconds"] <= 0 ||
            v["seconds"] > 10)
            return fail("rate, amp or seconds out of range");
        const bool loop = v["loop"] != 0;
        double hz = v["hz"];
        int frames = static_cast<int>(v["seconds"] * rate);
        // hz is passed by pointer, so this has to run before the tone is made; the generators use
        // hz as it is left here.
        if (loop)
            frames = SoundSynth::LoopFrames(&hz, rate, v["seconds"]);
        std::vector<int16_t> pcm;
        const int amp = static_cast<int>(v["amp"]);
        // Noise is asked for a seventh more than frames (24000 becomes 27428), and the jingle
        // takes only the rate. Later steps therefore use pcm.size() and not frames.
        if (kind == "tone")
            pcm = SoundSynth::Tone(hz, rate, frames, amp);
        else if (kind == "engine")
            pcm = SoundSynth::Engine(hz, rate, frames, amp);
        else if (kind == "noise")
            pcm =
                SoundSynth::Noise(static_cast<uint32_t>(v["seed"]), frames + frames / 7, amp, v["smoothing"]);
        else if (kind == "jingle")
            pcm = SoundSynth::Jingle(rate);
        else if (kind == "click")
            pcm = SoundSynth::Click(hz, rate, frames, amp);
        else if (kind == "impact")
            pcm = SoundSynth::Impact(static_cast<uint32_t>(v["seed"]), hz, rate, frames, amp, v["smoothing"]);
        else if (kind == "woosh")
            pcm = SoundSynth::Woosh(static_cast<uint32_t>(v["seed"]), frames, amp);
        else if (kind == "scrape")
            pcm = SoundSynth::Scrape(static_cast<uint32_t>(v["seed"]), hz, rate, frames, amp, v["smoothing"]);
        else
            return fail("unknown kind \"" + kind + "\"");
        // Cuts the loop to whole blocks, 24010 samples to 23996. Otherwise a mixer voice would
        // loop through padding and EncodeAdpcmLoop would drop samples the frame count still
        // includes.
        if (loop)
            pcm.resize(static_cast<size_t>(pcm.size() / 28 * 28));
        const int stretch = static_cast<int>(v["stretch"]);
        if (stretch != 0 && (stretch < 2 || stretch > 510 || stretch % 2 != 0 || v["mixer"] == 0))
            return fail("stretch takes an even window of 2 to 510 samples, on a mixer voice");
        Timbre t;
        if (v["mixer"] != 0) {
            // A main-processor voice: QivXA blocks of 15 bytes (the loop finds its blocks by that size).
            t.rendermode = 4;
            t.samplerep = 10;
            t.samplerate = rate;
            t.totalframes = static_cast<int>(pcm.size());
            // Raw blocks are switched off to keep the block size fixed: 23996 frames make 857
            // blocks, 12855 bytes.
            t.sample[0] = writer.AddSample(PART_MAIN, EncodeQivXA(pcm, false));
            t.values.push_back({0x80, 2});
            if (loop) {
                t.sustainstart = 0;
                t.sustainend = t.totalframes - 1;
            }
            if (stretch)
                t.timestretch = {TimeStretch::SideBand(pcm, stretch)};
        } else {
            // EncodeAdpcmLoop puts its lead-in before the loop, so the sample is that much longer
            // than the pcm.
            const int sampleFrames = static_cast<int>(pcm.size()) + (loop ? kLoopLeadIn : 0);
            t = SpuTimbre(writer.AddSample(PART_SPU, loop ? EncodeAdpcmLoop(pcm) : EncodeAdpcm(pcm)),
                          sampleFrames, rate, loop);
        }
        t.values.push_back({0x0E, static_cast<int32_t>(v["vol"])});
        t.values.push_back({0x0C, static_cast<int32_t>(v["pan"])});
        t.values.push_back({0x06, static_cast<int32_t>(v["priority"])});
        writer.SetPatch(number, Patch{{t}});
        ++added;
    }
    // A description of only blank lines and comments is refused instead of giving an empty bank.
    if (added == 0) {
        error = "the description has no patch";
        return false;
    }
    bank = writer.Build();
    return true;
}

} // namespace SoundBank
