/*
 * Encodes pictures as VP6 intra frames and joins them, with an optional tone, into a movie.
 * KeyFrame flips the planes, then takes each 8 x 8 block through ForwardTransform, quantising,
 * BoolWriter and InverseTransform, so the reconstruction comes from the same quantised values as
 * the bitstream. The above and left contexts carry DCs from block to block, which makes the block
 * order part of the format. Write puts the result of Header first, calls KeyFrame for each
 * picture, and merges the video and audio chunks by time.
 */
#include "tools/lib/Vp6KeyFrameWriter.hpp"

#include "tools/lib/SoundStreamWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Vp6KeyFrameWriter {

namespace {

// Dequantising factors of the quantiser (4 x the table's entries).
constexpr int kDcFactor = 19 * 4;
// Both factors belong to kQuantiser, which KeyFrame writes into the frame, so the three must
// change together. An AC coefficient of 100 rounds to 1 here and comes back as 96.
constexpr int kAcFactor = 24 * 4;

// Probabilities of the DC token's nodes 0, 2, 3 and 4 by context (how many
// of the left and upper blocks had a DC): the key frame's DC model (128 at
// every node) through the fixed linear combination of the description.
constexpr uint8_t kDcProbability[3][5] = {
    {194, 0, 210, 187, 163},
    {118, 0, 156, 151, 143},
    {55, 0, 81, 120, 119},
};
// ctx is 0 to 2. Column 1 holds a filler 0 that KeyFrame copies into p[1], but no bit is coded
// with it.
int DcProbability(int ctx, int node) {
    return kDcProbability[ctx][node];
}

// Extra bits of the six large-value categories, most significant first.
constexpr int kCategoryBase[6] = {5, 7, 11, 19, 35, 67};
// A category covers its base plus what its extra bits can add, and the next base follows on
// directly: 11 with 3 bits covers 11 to 18, then comes 19. The last one covers 67 to 2114.
constexpr int kCategoryBits[6] = {1, 2, 3, 4, 5, 11};
// A row is used only as far as its count in kCategoryBits; the zeros after that are not read.
constexpr uint8_t kCategoryProbs[6][11] = {
    {159},
    {165, 145},
    {173, 148, 140},
    {176, 155, 140, 135},
    {180, 157, 141, 134, 130},
    {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129},
};

// Zigzag order of an 8 x 8 block: row (vertical frequency) * 8 + column.
struct Zigzag {
    int at[64];
    // Walks the 15 diagonals of the block, turning round on each one. The order starts 0, 1, 8,
    // 16, 9, 2.
    Zigzag() {
        int i = 0;
        for (int s = 0; s < 15; ++s)
            for (int k = 0; k <= s; ++k) {
                const int r = s % 2 ? k : s - k, c = s - r;
                // Diagonals 8 to 14 run partly outside the block. Dropping those positions leaves
                // exactly 64 entries.
                if (r < 8 && c < 8)
                    at[i++] = r * 8 + c;
            }
    }
};
// Filled during static initialisation, so a KeyFrame call from another file's static initialiser
// could come too early.
const Zigzag kZigzag;

// The boolean entropy coder.
class BoolWriter {
public:
    // prob is the chance of a false bit in 256ths. The interval is cut at split: false keeps the
    // lower part, true the upper. With range 255 and prob 128, split is 128; false leaves 128,
    // while true leaves 127, which is doubled to 254.
    void Put(int prob, bool bit) {
        const uint32_t split = 1 + (((mRange - 1) * static_cast<uint32_t>(prob)) >> 8);
        if (bit) {
            mBottom += split;
            mRange -= split;
        } else {
            mRange = split;
        }
        // Brings the range back to 128..255, so the next split leaves both parts non-empty. Each
        // doubling moves the code value on by one bit.
        while (mRange < 128) {
            mRange <<= 1;
            // Bit 31 is about to be shifted out of the word. It is a carry into bytes already
            // written, so it has to be added to them before the shift.
            if (mBottom & (1u << 31))
                Carry();
            mBottom <<= 1;
            // The first byte is ready after 24 shifts, later ones after 8 each. Keeping the low 24
            // bits leaves room above them for the next byte.
            if (!--mBits) {
                mOut.push_back(static_cast<uint8_t>(mBottom >> 24));
                mBottom &= (1u << 24) - 1;
                mBits = 8;
            }
        }
    }
    void PutBits(int value, int n) {
        for (int i = n - 1; i >= 0; --i)
            Put(128, (value >> i) & 1);
    }
    // The code value ends exactly at the interval's bottom: every decision
    // read after it is a 0, whatever its probability.
    std::vector<uint8_t> Finish() {
        // Call Finish once, after the last Put, since it appends to mOut. mBits shifts are still
        // owed (1 to 24), and a pending carry sits at bit 32 - mBits, so it is settled before the
        // shift drops it. The owed shift is split into bits and bytes: 10 is 2 bits and one byte.
        int c = mBits;
        uint32_t v = mBottom;
        if (v & (1u << (32 - c)))
            Carry();
        v <<= c & 7;
        c >>= 3;
        while (--c >= 0)
            v <<= 8;
        for (c = 0; c < 4; ++c) {
            mOut.push_back(static_cast<uint8_t>(v >> 24));
            v <<= 8;
        }
        return mOut;
    }

private:
    // Adds one to the output read as a big-endian number: 12 FF FF becomes 13 00 00.
    void Carry() {
        for (size_t i = mOut.size(); i-- > 0;) {
            if (mOut[i] != 255) {
                ++mOut[i];
                return;
            }
            mOut[i] = 0;
        }
    }
    uint32_t mRange = 255;
    uint32_t mBottom = 0;
    int mBits = 24;
    std::vector<uint8_t> mOut;
};

// The decoder's inverse transform of intra blocks, in integers.
int M(int a, int b) {
    // Multiplies by a fraction in 1/65536ths and rounds downward: M(C4, 100) is 70 and M(C4, -100)
    // is -71. The unsigned product wraps instead of overflowing a signed int.
    return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> 16;
}
// Ck is cos(k pi / 16) in 1/65536ths.
constexpr int C1 = 64277, C2 = 60547, C3 = 54491, C4 = 46341, C5 = 36410, C6 = 25080, C7 = 12785;

// One 1-D pass over x[0..7] (stride s); `last` adds rounding and the bias
// and gives pixels.
void Pass(int16_t *x, int s, bool last, uint8_t *out, int outStride) {
    // The eight inputs are read before anything is stored, because the first pass writes its
    // results over them.
    const int i0 = x[0], i1 = x[s], i2 = x[2 * s], i3 = x[3 * s], i4 = x[4 * s], i5 = x[5 * s], i6 = x[6 * s],
              i7 = x[7 * s];
    const int A = M(C1, i1) + M(C7, i7), B = M(C7, i1) - M(C1, i7);
    const int C = M(C3, i3) + M(C5, i5), D = M(C3, i5) - M(C5, i3);
    const int Ad = M(C4, A - C), Bd = M(C4, B - D), Cd = A + C, Dd = B + D;
    int E = M(C4, i0 + i4), F = M(C4, i0 - i4);
    // 8 is half of the final division by 16, and 16 * 128 undoes the 128 taken off the pixels.
    // Each output contains E or F once with a plus sign, so these two sums are enough. All-zero
    // input gives 2056 >> 4 = 128.
    if (last) {
        E += 8 + 16 * 128;
        F += 8 + 16 * 128;
    }
    const int G = M(C2, i2) + M(C6, i6), H = M(C6, i2) - M(C2, i6);
    const int Ed = E - G, Gd = E + G, Add = F + Ad, Bdd = Bd - H, Fd = F - Ad, Hd = Bd + H;
    const int v[8] = {Gd + Cd, Add + Hd, Add - Hd, Ed + Dd, Ed - Dd, Fd + Bdd, Fd - Bdd, Gd - Cd};
    for (int k = 0; k < 8; ++k) {
        if (last)
            out[k * outStride] = static_cast<uint8_t>(std::clamp(v[k] >> 4, 0, 255));
        else
            x[k * s] = static_cast<int16_t>(v[k]);
    }
}

// coef in natural order (row = vertical frequency); pixels into dst.
void InverseTransform(int16_t coef[64], uint8_t *dst, int stride) {
    // Rows first, then columns: the integer rounding makes the result depend on this order. The
    // row pass overwrites coef, so the caller's coefficients are gone afterwards.
    for (int v = 0; v < 8; ++v)
        Pass(coef + v * 8, 1, false, nullptr, 0);
    for (int x = 0; x < 8; ++x)
        Pass(coef + x, 8, true, dst + x, stride);
}

// 4 x the orthonormal DCT of the block (the decoder's scale).
void ForwardTransform(const uint8_t *src, int stride, double out[64]) {
    static double basis[8][8];
    static bool ready = false;
    if (!ready) {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                basis[k][n] = (k ? 1.0 : std::sqrt(0.5)) * std::cos((2 * n + 1) * k * M_PI / 16.0);
        ready = true;
    }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            // A flat block of 138 gives 10 * 64 * 0.5 = 320 at DC. That quantises to 4, is
            // restored as 304, and InverseTransform turns it into pixels of 137.
            double s = 0.0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    s += (src[y * stride + x] - 128.0) * basis[u][x] * basis[v][y];
            out[v * 8 + u] = s; // 4 x (1/4) x the sum
        }
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, and positive and negative
// coefficients quantise alike.
int Round(double v) {
    return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct Context {
    bool has = false; // a block of this frame is there
    int dc = 0;       // its DC (quantised)
    // True when the coded difference from the prediction was not zero, whatever dc itself is.
    bool notNullDc = false;
};

// Codes a token's value (not zero) at the DC node probabilities p[0..4]
// (p[0] and p[1] unused here) and the 128 of every other node.
void PutValue(BoolWriter &w, const int p[5], int value) {
    // The magnitude must be 1 to kMostToken. For -9 the category is 1 (base 7): two trues at p[2]
    // and p[3], false and true for the category, the extra value 2 as bits 1 and 0 at 165 and 145,
    // then true for the sign.
    const int magnitude = std::abs(value);
    if (magnitude == 1) {
        w.Put(p[2], false);
    } else {
        w.Put(p[2], true);
        if (magnitude <= 4) {
            w.Put(p[3], false);
            if (magnitude == 2) {
                w.Put(p[4], false);
            } else {
                w.Put(p[4], true);
                w.Put(128, magnitude == 4);
            }
        } else {
            w.Put(p[3], true);
            int cat = 5;
            while (cat > 0 && magnitude < kCategoryBase[cat])
                --cat;
            // Categories: 0 and 1 under "0", 2-5 under "1".
            w.Put(128, cat >= 2);
            if (cat < 2) {
                w.Put(128, cat == 1);
            } else {
                w.Put(128, cat >= 4);
                w.Put(128, cat == 3 || cat == 5);
            }
            const int extra = magnitude - kCategoryBase[cat];
            for (int i = kCategoryBits[cat] - 1; i >= 0; --i)
                w.Put(kCategoryProbs[cat][kCategoryBits[cat] - 1 - i], (extra >> i) & 1);
        }
    }
    w.Put(128, value < 0);
}

// The largest value a token can carry, and what a coefficient may be so
// that its dequantised value fits the decoder's 16 bits.
constexpr int kMostToken = 67 + 2047;

} // namespace

std::vector<uint8_t> KeyFrame(const Planes &picture, Planes *reconstruction) {
    const int w = picture.width, h = picture.height, cols = w / 16, rows = h / 16;
    // The coded picture: bottom row first.
    Planes coded;
    coded.width = w, coded.height = h;
    coded.y.resize(static_cast<size_t>(w) * h);
    coded.u.resize(static_cast<size_t>(w / 2) * (h / 2));
    coded.v.resize(coded.u.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&coded.y[static_cast<size_t>(r) * w], &picture.y[static_cast<size_t>(h - 1 - r) * w],
                    static_cast<size_t>(w));
    for (int r = 0; r < h / 2; ++r) {
        std::memcpy(&coded.u[static_cast<size_t>(r) * (w / 2)],
                    &picture.u[static_cast<size_t>(h / 2 - 1 - r) * (w / 2)], static_cast<size_t>(w / 2));
        std::memcpy(&coded.v[static_cast<size_t>(r) * (w / 2)],
                    &picture.v[static_cast<size_t>(h / 2 - 1 - r) * (w / 2)], static_cast<size_t>(w / 2));
    }
    // The copy supplies the sizes; the blocks cover the planes fully, so InverseTransform
    // overwrites all of its pixels.
    Planes recon = coded;
    BoolWriter coefficients;
    // Per plane: the last DC when no neighbour has one.
    int previousDc[3] = {0, 128, 128};
    // One row of upper neighbours for the three planes, with gaps between them. For 2 macroblock
    // columns luma uses entries 1-4, U 7-8 and V 11-12 of 14. It lives across rows, while left
    // starts empty on each one.
    std::vector<Context> above(static_cast<size_t>(4 * cols + 6));
    for (int my = 0; my < rows; ++my) {
        Context left[4];
        // Luma blocks 2 and 3 share the entries of 0 and 1, so the upper neighbour of block 2 is
        // block 0 of the same macroblock. kLeftOf does the same sideways: block 1 finds block 0.
        int aboveIndex[6] = {1, 2, 1, 2, 2 * cols + 3, 3 * cols + 5};
        constexpr int kLeftOf[6] = {0, 0, 1, 1, 2, 3};
        for (int mx = 0; mx < cols; ++mx) {
            for (int b = 0; b < 6; ++b) {
                const int plane = b < 4 ? 0 : b - 3;
                std::vector<uint8_t> &pix = plane == 0 ? recon.y : plane == 1 ? recon.u : recon.v;
                const std::vector<uint8_t> &src = plane == 0 ? coded.y : plane == 1 ? coded.u : coded.v;
                const int stride = plane == 0 ? w : w / 2;
                const int px = plane == 0 ? mx * 16 + (b & 1) * 8 : mx * 8;
                const int py = plane == 0 ? my * 16 + (b >> 1) * 8 : my * 8;
                const size_t at = static_cast<size_t>(py) * stride + px;
                double f[64];
                ForwardTransform(&src[at], stride, f);
                Context &a = above[static_cast<size_t>(aboveIndex[b])];
                Context &l = left[kLeftOf[b]];
                // The DC's prediction from the left and upper blocks.
                int count = 0, predicted = 0;
                if (l.has)
                    predicted += l.dc, ++count;
                if (a.has)
                    predicted += a.dc, ++count;
                // Two neighbours are averaged with truncation toward zero: DCs of -3 and 0 predict
                // -1.
                if (count == 0)
                    predicted = previousDc[plane];
                else if (count == 2)
                    predicted /= 2;
                // Keeps the residual within what PutValue can code; the next clamp keeps dc *
                // kDcFactor within 16 bits. 8-bit pixels reach about 54 at most, far inside both.
                int dc = std::clamp(Round(f[0] / kDcFactor), predicted - kMostToken, predicted + kMostToken);
                dc = std::clamp(dc, -32767 / kDcFactor, 32767 / kDcFactor);
                const int residual = dc - predicted;
                const int ctx = (l.notNullDc ? 1 : 0) + (a.notNullDc ? 1 : 0);
                int p[5];
                for (int node = 0; node < 5; ++node)
                    p[node] = DcProbability(ctx, node);
                // The block's coefficients: the DC, then the AC in zigzag
                // order up to the first zero.
                int16_t coef[64] = {};
                coefficients.Put(p[0], residual != 0);
                if (residual != 0)
                    PutValue(coefficients, p, residual);
                // The bitstream carries the residual, but the transform needs the whole DC,
                // prediction included.
                coef[0] = static_cast<int16_t>(dc * kDcFactor);
                const int ones[5] = {128, 128, 128, 128, 128};
                // Without zero runs a block's values run unbroken up to its
                // last one: a zero before it becomes a step toward the value.
                int q[64] = {}, last = 0;
                for (int i = 1; i < 64; ++i) {
                    q[i] = std::clamp(Round(f[kZigzag.at[i]] / kAcFactor), -32767 / kAcFactor,
                                      32767 / kAcFactor);
                    if (q[i])
                        last = i;
                }
                int idx = 1;
                for (; idx <= last; ++idx) {
                    // A value of 2, 0, 0, -1 is coded as 2, then two steps of 1 with the signs of
                    // the true coefficients (an exact zero counts as positive), then -1. coef gets
                    // the changed values too, so the reconstruction shows them.
                    if (q[idx] == 0)
                        q[idx] = f[kZigzag.at[idx]] < 0 ? -1 : 1;
                    coefficients.Put(128, true);
                    PutValue(coefficients, ones, q[idx]);
                    coef[kZigzag.at[idx]] = static_cast<int16_t>(q[idx] * kAcFactor);
                }
                // With last = 0 the end follows the DC directly. A block that fills all 63 AC
                // places needs no end mark.
                if (idx < 64) {
                    coefficients.Put(128, false); // no value ...
                    coefficients.Put(128, false); // ... and the block ends
                }
                const bool notNull = residual != 0;
                // l and a are references into the context arrays, so they may be replaced only
                // after the prediction and ctx have been taken from them.
                l = Context{true, dc, notNull};
                a = Context{true, dc, notNull};
                previousDc[plane] = dc;
                InverseTransform(coef, &pix[at], stride);
            }
            for (int b = 0; b < 4; ++b)
                aboveIndex[b] += 2;
            aboveIndex[4] += 1;
            aboveIndex[5] += 1;
        }
    }
    // The first partition: no scaling, no Huffman coding; its end reads as
    // "no model update" everywhere.
    BoolWriter header;
    header.PutBits(0, 2);
    header.Put(128, false);
    std::vector<uint8_t> first = header.Finish();
    // Decisions read beyond the coded bits need bytes to read from, and zeros keep them 0.
    first.resize(first.size() + 512, 0);
    std::vector<uint8_t> second = coefficients.Finish();
    second.resize(second.size() + 16, 0);
    std::vector<uint8_t> frame;
    // Counted from the start of the frame. The three header bits finish as 4 bytes, so the offset
    // is 8 + 516 = 524, stored high byte first as 2 and 12.
    const int offset = 8 + static_cast<int>(first.size());
    frame.push_back(static_cast<uint8_t>(kQuantiser << 1)); // key frame, one coefficient partition flag off
    frame.push_back(static_cast<uint8_t>(6 << 3));          // version 6, simple profile, progressive
    frame.push_back(static_cast<uint8_t>(offset >> 8));
    frame.push_back(static_cast<uint8_t>(offset));
    // Sizes in macroblocks, one byte each, given once as coded and once as displayed size.
    frame.push_back(static_cast<uint8_t>(rows));
    frame.push_back(static_cast<uint8_t>(cols));
    frame.push_back(static_cast<uint8_t>(rows));
    frame.push_back(static_cast<uint8_t>(cols));
    frame.insert(frame.end(), first.begin(), first.end());
    frame.insert(frame.end(), second.begin(), second.end());
    if (reconstruction)
        *reconstruction = std::move(recon);
    return frame;
}

// The payload is little-endian and starts zeroed, so bytes 12-15 and 22-23 stay 0.
std::vector<uint8_t> Header(int width, int height, int frames, uint32_t rateNum, uint16_t rateDen) {
    std::vector<uint8_t> p(24, 0);
    std::memcpy(p.data(), "vp60", 4);
    auto put16 = [&](size_t at, int v) {
        p[at] = static_cast<uint8_t>(v);
        p[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put16(4, width);
    put16(6, height);
    put32(8, static_cast<uint32_t>(frames));
    put32(16, rateNum);
    put16(20, rateDen);
    return MovieWriter::Chunk("MVhd", p.data(), p.size());
}

bool Write(const MovieWriter::Options &o, int keyEvery, std::vector<uint8_t> &movie,
           std::vector<Planes> *recons, std::string &error) {
    // 4080 is 255 macroblocks, the most that the frame's size bytes hold, and rateDen has 16 bits
    // in the header. A refusal leaves movie and recons untouched.
    if (o.width <= 0 || o.height <= 0 || o.width % 16 || o.height % 16 || o.width > 4080 || o.height > 4080 ||
        o.frames <= 0 || o.rateNum <= 0 || o.rateDen <= 0 || o.rateDen > 65535 || keyEvery <= 0) {
        error = "a VP6 movie needs whole macroblocks, frames and a rate";
        return false;
    }
    std::vector<std::vector<uint8_t>> video;
    std::vector<double> videoTime;
    video.push_back(Header(o.width, o.height, o.frames, static_cast<uint32_t>(o.rateNum),
                           static_cast<uint16_t>(o.rateDen)));
    // Earlier than the first audio chunk's -1, so the merge puts the movie header first.
    videoTime.push_back(-2.0);
    if (recons)
        recons->clear();
    for (int k = 0; k < o.frames; ++k) {
        Planes picture;
        picture.width = o.width, picture.height = o.height;
        std::vector<uint8_t> cb, cr;
        MovieWriter::PictureYuv(
            (o.picture ? o.picture : MovieWriter::Picture)(o.width, o.height, k, o.frames), o.width, o.height,
            picture.y, picture.u, picture.v);
        Planes recon;
        const std::vector<uint8_t> frame = KeyFrame(picture, &recon);
        video.push_back(MovieWriter::Chunk(k % keyEvery == 0 ? "MV0K" : "MV0F", frame.data(), frame.size()));
        videoTime.push_back(static_cast<double>(k) * o.rateDen / o.rateNum);
        if (recons)
            recons->push_back(std::move(recon));
    }
    std::vector<std::vector<uint8_t>> audio;
    std::vector<double> audioTime;
    if (o.tone) {
        SoundStream::Format format;
        format.samplerate = o.sampleRate;
        format.samplerep = 8;
        const std::vector<uint8_t> stream =
            SoundStream::Request(format, {MovieWriter::Tone(o)}, o.sampleRate / 10);
        // Cuts the stream into its chunks. The size at byte 4 counts the whole chunk, so less than
        // 8 would not get past the chunk's own header, and that or an overrun ends the loop.
        for (size_t at = 0; at + 8 <= stream.size();) {
            uint32_t size;
            std::memcpy(&size, &stream[at + 4], 4);
            if (size < 8 || at + size > stream.size())
                break;
            audio.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                               stream.begin() + static_cast<std::ptrdiff_t>(at + size));
            // The size is taken after the append: the first chunk gets -1.0, the second -0.5, the
            // third -0.4. Sound therefore runs half a second ahead of the pictures.
            audioTime.push_back(audio.size() <= 1 ? -1.0
                                                  : (static_cast<double>(audio.size()) - 2) * 0.1 - 0.5);
            at += size;
        }
    }
    movie.clear();
    size_t a = 0, v = 0;
    while (a < audio.size() || v < video.size()) {
        // Both lists are already in time order, so comparing their heads is enough. On a tie the
        // audio goes first.
        const bool takeAudio = a < audio.size() && (v >= video.size() || audioTime[a] <= videoTime[v]);
        const std::vector<uint8_t> &c = takeAudio ? audio[a++] : video[v++];
        movie.insert(movie.end(), c.begin(), c.end());
    }
    return true;
}

} // namespace Vp6KeyFrameWriter
