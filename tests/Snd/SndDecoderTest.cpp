// The QivXA and MT block decoders, fed blocks built here.

#include "SndTestSupport.hpp"

#include "snd/source/library/extern/zodu/zodu.hpp"
#include "snd/source/library/extern/zodu/zodutables.hpp"
#include "tools/lib/SoundBankWriter.hpp"

#include <cmath>
#include <vector>

namespace {

class SndDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        Snd::ZODUSetNew([](unsigned size) { return bMalloc(static_cast<int>(size), 0); });
        Snd::ZODUSetDelete([](void *p) { bFree(p); });
    }
};

// A QivXA block of one filter, shift and 28 codes.
std::vector<uint8_t> XaBlock(int f, int s, const int *codes) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(f << 4 | s)};
    for (int i = 0; i < 28; i += 2)
        b.push_back(static_cast<uint8_t>((codes[i] & 15) << 4 | (codes[i + 1] & 15)));
    return b;
}

TEST_F(SndDecoder, QivXADeliversWholeBlocksAndKeepsTheRestWaiting) {
    int codes[28];
    for (int i = 0; i < 28; ++i)
        codes[i] = i % 16 - 8;
    std::vector<uint8_t> data = XaBlock(0, 12, codes);
    const std::vector<uint8_t> second = XaBlock(0, 12, codes);
    data.insert(data.end(), second.begin(), second.end());
    Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Feed(data.data(), 56 * 4, 56), 0);
    EXPECT_EQ(d->Feed(data.data(), 56 * 4, 56), -1) << "undelivered samples refuse a feed";
    float out[64] = {};
    float *p = out;
    EXPECT_EQ(d->Decode(&p, 30), 30);
    EXPECT_EQ(p, out) << "the caller's pointer is not advanced";
    float *q = out + 30;
    EXPECT_EQ(d->Decode(&q, 40), 26);
    float *r = out + 56;
    EXPECT_EQ(d->Decode(&r, 10), 0);
    // Filter 0, shift 12: the codes themselves.
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ(out[i], static_cast<float>(codes[i % 28])) << i;
    delete d;
}

TEST_F(SndDecoder, QivXAFiltersShiftsAndRawBlocks) {
    int codes[28];
    for (int i = 0; i < 28; ++i)
        codes[i] = (i * 5) % 16 - 8;
    struct Case {
        int f, s;
    } cases[] = {{0, 0}, {0, 7}, {1, 4}, {2, 9}, {3, 12}};
    for (const Case &c : cases) {
        std::vector<uint8_t> data = XaBlock(c.f, c.s, codes);
        Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
        const Snd::XAFSTATE start{100.0f, -50.0f};
        d->SetState(&start);
        d->Feed(data.data(), static_cast<int>(data.size()), 28);
        float out[28];
        float *p = out;
        ASSERT_EQ(d->Decode(&p, 28), 28);
        float s1 = 100.0f, s2 = -50.0f;
        const float k0 = Snd::xafilterf[c.f], k1 = Snd::xafilterf[4 + c.f];
        for (int i = 0; i < 28; ++i) {
            const float want = static_cast<float>(codes[i] * (1 << (12 - c.s))) + k0 * s1 + k1 * s2;
            EXPECT_EQ(out[i], want) << "filter " << c.f << " shift " << c.s << " sample " << i;
            s2 = s1;
            s1 = want;
        }
        EXPECT_EQ(d->GetState().sample1, s1);
        EXPECT_EQ(d->GetState().sample2, s2);
        delete d;
    }
    // A raw block: its samples as they are, the history from its header.
    std::vector<uint8_t> raw = {0xEE, 0x01, 0x00, 0xFF, 0x00};
    for (int i = 0; i < 28; ++i) {
        const int16_t v = static_cast<int16_t>(i * 1000 - 14000);
        raw.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        raw.push_back(static_cast<uint8_t>(v));
    }
    int ones[28];
    for (int &c : ones)
        c = 0;
    const std::vector<uint8_t> after = XaBlock(1, 12, ones);
    raw.insert(raw.end(), after.begin(), after.end());
    Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
    d->Feed(raw.data(), static_cast<int>(raw.size()), 56);
    float out[56];
    float *p = out;
    ASSERT_EQ(d->Decode(&p, 56), 56);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(out[i], static_cast<float>(i * 1000 - 14000));
    // The next block predicts from 256 (the header), not from the last sample.
    EXPECT_EQ(out[28], 0.9375f * 256.0f);
    delete d;
}

TEST_F(SndDecoder, QivXABlocksOutsideTheFormatOrPastTheDataAreSilent) {
    int codes[28];
    for (int i = 0; i < 28; ++i)
        codes[i] = 3;
    std::vector<uint8_t> cutShort = XaBlock(0, 12, codes);
    cutShort.resize(9);
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
        int samples;
    } cases[] = {
        {"filter 4", XaBlock(4, 12, codes), 28},
        {"shift 13", XaBlock(0, 13, codes), 28},
        {"a block cut short", cutShort, 28},
        {"more samples than blocks", XaBlock(0, 12, codes), 56},
    };
    for (Case &c : cases) {
        // Exactly the data: anything read past it would be seen by the sanitizer.
        auto *heap = static_cast<uint8_t *>(bMalloc(static_cast<int>(c.data.size()), 0));
        std::memcpy(heap, c.data.data(), c.data.size());
        Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
        d->Feed(heap, static_cast<int>(c.data.size()), c.samples);
        std::vector<float> out(static_cast<size_t>(c.samples), 99.0f);
        float *p = out.data();
        EXPECT_EQ(d->Decode(&p, c.samples), c.samples) << c.what;
        const int first = c.samples == 56 ? 28 : 0;
        for (int i = first; i < c.samples; ++i)
            EXPECT_EQ(out[static_cast<size_t>(i)], 0.0f) << c.what << " " << i;
        delete d;
        bFree(heap);
    }
}

TEST_F(SndDecoder, AWriterMadeSineDecodesWithinTheEncodersStep) {
    std::vector<int16_t> pcm(2800);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] =
            static_cast<int16_t>(std::lround(20000.0 * std::sin(2 * M_PI * 440.0 * double(i) / 24000.0)));
    const std::vector<uint8_t> data = SoundBank::EncodeQivXA(pcm);
    EXPECT_EQ(data.size(), pcm.size() / 28 * 15) << "no block needs to be raw";
    Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
    d->Feed(const_cast<uint8_t *>(data.data()), static_cast<int>(data.size()), static_cast<int>(pcm.size()));
    std::vector<float> out(pcm.size());
    float *p = out.data();
    ASSERT_EQ(d->Decode(&p, static_cast<int>(pcm.size())), static_cast<int>(pcm.size()));
    double err = 0, sig = 0, worst = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double e = out[i] - pcm[i];
        err += e * e;
        sig += double(pcm[i]) * pcm[i];
        worst = std::max(worst, std::fabs(e));
    }
    EXPECT_GT(10 * std::log10(sig / err), 40.0);
    // A block's error is at most half its step; a sine this loud needs shifts of 2 or more.
    EXPECT_LE(worst, 1024.0);
    delete d;
    // Full-scale squares clip the predictors: the encoder writes raw blocks there.
    std::vector<int16_t> square(56);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 3) % 2 ? 32767 : -32768;
    const std::vector<uint8_t> sq = SoundBank::EncodeQivXA(square);
    Snd::CQivXABLKDecf *e = new Snd::CQivXABLKDecf;
    e->Feed(const_cast<uint8_t *>(sq.data()), static_cast<int>(sq.size()), 56);
    std::vector<float> so(56);
    float *sp = so.data();
    e->Decode(&sp, 56);
    for (size_t i = 0; i < 56; ++i) {
        EXPECT_GE(so[i], -32768.0f);
        EXPECT_LE(so[i], 32767.0f);
    }
    delete e;
}

// MT: a bit writer, least significant bit first.
struct Bits {
    std::vector<uint8_t> bytes;
    int used = 0;
    void Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            if (used % 8 == 0)
                bytes.push_back(0);
            if ((v >> i) & 1)
                bytes.back() |= static_cast<uint8_t>(1 << (used % 8));
            ++used;
        }
    }
    void Align() { used = static_cast<int>(bytes.size()) * 8; }
};

// The stream header: mode, voicing threshold 32 - t, step base, growth r.
void Header(Bits &b, int mode, int t, int base, int r) {
    b.Put(static_cast<uint32_t>(mode), 1);
    b.Put(static_cast<uint32_t>(t), 4);
    b.Put(static_cast<uint32_t>(base), 4);
    b.Put(static_cast<uint32_t>(r), 6);
}

std::vector<float> Steps(int base, int r) {
    std::vector<float> s(64);
    s[0] = static_cast<float>((base + 1) * 8);
    const float growth = static_cast<float>(r) * 0.001f + 1.04f;
    for (int i = 1; i < 64; ++i)
        s[static_cast<size_t>(i)] = s[static_cast<size_t>(i) - 1] * growth;
    return s;
}

// Coefficient indexes that all give 0 (no synthesis), or i0 first.
void Coefficients(Bits &b, int i0 = 32) {
    b.Put(static_cast<uint32_t>(i0), 6);
    for (int k = 1; k < 4; ++k)
        b.Put(32, 6);
    for (int k = 4; k < 12; ++k)
        b.Put(16, 5);
}

// A simple-code value: 0, -2 or +2.
void Simple(Bits &b, int v) {
    if (v == 0)
        b.Put(0, 1);
    else
        b.Put(v > 0 ? 3 : 1, 2);
}

std::vector<float> DecodeMt(const std::vector<uint8_t> &data, int samples, int version) {
    auto *heap = static_cast<uint8_t *>(bMalloc(static_cast<int>(data.size()), 0));
    std::memcpy(heap, data.data(), data.size());
    Snd::CMTBLKDecf *d = new Snd::CMTBLKDecf;
    Snd::MTFSTATE st = d->GetState();
    st.doWholeInit = 1;
    d->SetState(&st, 0);
    d->SetCodecVersion(version);
    d->Feed(heap, static_cast<int>(data.size()), samples);
    std::vector<float> out(static_cast<size_t>(samples), 99.0f);
    float *p = out.data();
    EXPECT_EQ(d->Decode(&p, samples), samples);
    delete d;
    bFree(heap);
    return out;
}

TEST_F(SndDecoder, MtSimpleCodeFramesInBothModes) {
    const std::vector<float> steps = Steps(3, 20);
    // Mode 0: 108 simple values per subframe, no pitch gain.
    Bits b;
    Header(b, 0, 0, 3, 20);
    Coefficients(b);
    std::vector<float> want;
    for (int j = 0; j < 4; ++j) {
        b.Put(40, 8);                           // lag
        b.Put(0, 4);                            // gain 0
        b.Put(static_cast<uint32_t>(j + 1), 6); // step index
        for (int i = 0; i < 108; ++i) {
            const int v = (i * 7 + j) % 3 - 1;
            Simple(b, 2 * v);
            want.push_back(steps[static_cast<size_t>(j + 1)] * static_cast<float>(2 * v));
        }
    }
    b.Put(0, 16);
    EXPECT_EQ(DecodeMt(b.bytes, 432, 0), want);

    // Mode 1: a phase bit, a fill bit and 54 values at every second place.
    for (int fill = 0; fill <= 1; ++fill) {
        Bits m;
        Header(m, 1, 0, 5, 0);
        Coefficients(m);
        const std::vector<float> st = Steps(5, 0);
        std::vector<float> expect;
        for (int j = 0; j < 4; ++j) {
            m.Put(10, 8);
            m.Put(0, 4);
            m.Put(2, 6);
            const int phase = j & 1;
            m.Put(static_cast<uint32_t>(phase), 1);
            m.Put(static_cast<uint32_t>(fill), 1);
            float work[5 + 108 + 5] = {};
            for (int i = 0; i < 54; ++i) {
                const int v = (i % 3) - 1;
                Simple(m, 2 * v);
                work[5 + phase + 2 * i] = static_cast<float>(2 * v);
            }
            float step = st[2];
            if (!fill) {
                for (int i = 1 - phase; i < 108; i += 2) {
                    const float *w = work + 5;
                    work[5 + i] = 0.59738594f * (w[i - 1] + w[i + 1]) - 0.11459156f * (w[i - 3] + w[i + 3]) +
                                  0.01803268f * (w[i - 5] + w[i + 5]);
                }
                step = step / 2.0f;
            }
            for (int i = 0; i < 108; ++i) {
                expect.push_back(step * work[5 + i]);
                if (fill && (i - phase) % 2 != 0) {
                    EXPECT_EQ(work[5 + i], 0.0f);
                }
            }
        }
        m.Put(0, 16);
        EXPECT_EQ(DecodeMt(m.bytes, 432, 0), expect) << "fill " << fill;
    }
}

// One pole: the 12 reflection coefficients with only the first set.
TEST_F(SndDecoder, MtTableCodeEscapesAndRuns) {
    Bits b;
    Header(b, 0, 1, 0, 0); // voicing threshold 31: index 30 < 31 uses the table code
    Coefficients(b, 30);
    const std::vector<float> steps = Steps(0, 0);
    std::vector<float> excitation;
    // Table code, first bit lowest: state 0 "0 0" = 0, "1 0" = +1 (state 0),
    // "1 1 0 1" = +2 (to state 1); state 1 "0 1 1" = +1; escapes.
    for (int j = 0; j < 4; ++j) {
        b.Put(0, 8);
        b.Put(0, 4);
        b.Put(0, 6);
        int placed = 0;
        auto put = [&](float v) {
            excitation.push_back(steps[0] * v);
            ++placed;
        };
        b.Put(0b00, 2), put(0);   // state 0: 0
        b.Put(0b01, 2), put(1);   // state 0: +1 (bits 1 0)
        b.Put(0b1011, 4), put(2); // +2, to state 1
        b.Put(0b110, 3), put(1);  // state 1: +1 (bits 0 1 1), to state 0
        b.Put(0b11111111, 8);     // zero-run escape in state 0
        b.Put(3, 6);              // 3 + 7 zeros
        for (int k = 0; k < 10; ++k)
            put(0);
        b.Put(0b01111111, 8); // large-value escape in state 0, to state 1
        b.Put(0b011, 3);      // two more ones, then a zero: 9
        b.Put(1, 1), put(9);  // positive
        b.Put(0b0111111, 7);  // state 1: large-value escape
        b.Put(0, 1);          // no more: 7
        b.Put(0, 1), put(-7); // negative
        b.Put(0b1111111, 7);  // state 1: zero run
        b.Put(63, 6);         // 70 zeros
        for (int k = 0; k < 70; ++k)
            put(0);
        b.Put(0b11111111, 8); // state 0: a run of 63 + 7, limited to the 22 left
        b.Put(63, 6);
        while (placed < 108)
            put(0);
    }
    b.Put(0, 16);
    const std::vector<float> got = DecodeMt(b.bytes, 432, 0);
    // The coefficient ramps to its target over the frame's four filter blocks.
    float k = 0, y = 0;
    const float delta = (Snd::coeff_table[30] - 0.0f) / 4.0f;
    const int ends[4] = {12, 24, 36, 432};
    int n = 0;
    for (int q = 0; q < 4; ++q) {
        k += delta;
        float kk[12] = {k}, a[12];
        Snd::reftolpc(kk, a);
        EXPECT_FLOAT_EQ(a[0], -k) << "one reflection coefficient is one pole";
        for (int i = 1; i < 12; ++i)
            EXPECT_EQ(a[i], 0.0f);
        for (; n < ends[q]; ++n) {
            y = excitation[static_cast<size_t>(n)] + a[0] * y;
            EXPECT_FLOAT_EQ(got[static_cast<size_t>(n)], y) << n;
        }
    }
}

TEST_F(SndDecoder, MtRawPcmSectionsMarkersAndDataThatEndsEarly) {
    // Codec version 1: a marker byte first; 0xEE says a raw section follows the frame.
    Bits b;
    b.Put(0xEE, 8);
    Header(b, 0, 0, 0, 0);
    Coefficients(b);
    for (int j = 0; j < 4; ++j) {
        b.Put(0, 8);
        b.Put(0, 4);
        b.Put(0, 6);
        for (int i = 0; i < 108; ++i)
            Simple(b, 2);
    }
    b.Align();
    // Its reader holds one byte ahead: the section starts at that byte.
    const std::vector<uint8_t> section = {0x01, 0x00, 0x00, 0x03, 0x12, 0x34, 0x80, 0x00, 0x00, 0x07};
    std::vector<uint8_t> data = b.bytes;
    data.insert(data.end(), section.begin(), section.end());
    data.push_back(0x00); // the next marker: no raw section
    const std::vector<float> got = DecodeMt(data, 432, 1);
    for (int i = 0; i < 432; ++i) {
        float want = 16.0f;
        if (i == 256)
            want = 0x1234;
        else if (i == 257)
            want = -32768;
        else if (i == 258)
            want = 7;
        EXPECT_EQ(got[static_cast<size_t>(i)], want) << i;
    }
    // A section longer than the data, and a stream that stops mid-frame: silence.
    std::vector<uint8_t> cut = b.bytes;
    cut.insert(cut.end(), {0x00, 0x00, 0x01, 0x00});
    for (float v : DecodeMt(cut, 432, 1))
        EXPECT_EQ(v, 0.0f);
    std::vector<uint8_t> half(b.bytes.begin(), b.bytes.begin() + static_cast<long>(b.bytes.size() / 2));
    for (float v : DecodeMt(half, 864, 1))
        EXPECT_EQ(v, 0.0f);
}

TEST_F(SndDecoder, MtRefusesAFeedWithSamplesUndelivered) {
    Bits b;
    Header(b, 0, 0, 0, 0);
    Snd::CMTBLKDecf *d = new Snd::CMTBLKDecf;
    ASSERT_EQ(d->Feed(b.bytes.data(), static_cast<int>(b.bytes.size()), 10), 0);
    const Snd::MTFSTATE before = d->GetState();
    EXPECT_EQ(d->Feed(b.bytes.data(), static_cast<int>(b.bytes.size()), 10), -1);
    EXPECT_EQ(d->Feed(nullptr, 0, 0), -1);
    EXPECT_EQ(d->GetState().shiftreg, before.shiftreg);
    EXPECT_EQ(d->GetState().bufframes, before.bufframes);
    delete d;
}

TEST(SndDecoderTables, TheCodeTableAgreesWithItsEntries) {
    // Every state's 256 lookups land on entries that state uses and whose
    // bit count the looked-up bits fit.
    for (int state = 0; state < 2; ++state)
        for (int b = 0; b < 256; ++b) {
            const Snd::MTDECODEENTRY &e = Snd::decode_table[Snd::index_table[state][b]];
            EXPECT_GE(e.bits, 2);
            EXPECT_LE(e.bits, 8);
            if (b >> e.bits == 0) {
                continue;
            }
            EXPECT_EQ(Snd::index_table[state][b], Snd::index_table[state][b & ((1 << e.bits) - 1)]);
        }
    EXPECT_EQ(Snd::coeff_table[32], 0.0f);
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(Snd::coeff_table[32 + i], -Snd::coeff_table[32 - i]);
}

} // namespace
