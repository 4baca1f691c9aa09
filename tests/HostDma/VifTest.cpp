// The VIFs: every UNPACK format with cycles, modes and masks, double
// buffering, the interrupt stall, micro memory and the programs standing in
// for microcode.

#include "DmaTestSupport.hpp"

#include "Host/gs/Gif.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DmaTest;
using Quad = std::array<uint32_t, 4>;

enum : uint32_t {
    S_32 = 0,
    S_16 = 1,
    S_8 = 2,
    V2_32 = 4,
    V2_16 = 5,
    V2_8 = 6,
    V3_32 = 8,
    V3_16 = 9,
    V3_8 = 10
};
enum : uint32_t { V4_32 = 12, V4_16 = 13, V4_8 = 14, V4_5 = 15 };

// A word stream for a VIF as the data of CNT tags.
void Stream(Chain &c, const std::vector<uint32_t> &words) {
    size_t qwc = (words.size() + 3) / 4;
    c.Tag(END, static_cast<uint32_t>(qwc), 0);
    for (uint32_t w : words)
        c.Word(w);
    c.Align();
}

void RunOnVif(int unit, const std::vector<uint32_t> &words) {
    Chain c(words.size() + 64);
    Stream(c, words);
    Send(unit, c);
    EXPECT_TRUE(Sync(unit));
}

Quad QuadAt(int unit, uint32_t qw) {
    Quad q;
    std::memcpy(q.data(), Host::Vu::VuOf(unit).Quadword(qw), 16);
    return q;
}

uint32_t I(int32_t v) {
    return static_cast<uint32_t>(v);
}

struct UnpackCase {
    const char *Name;
    std::vector<uint32_t> Words;
    std::map<uint32_t, Quad> Expected;
};

const uint32_t kRow[] = {Code(0x30), 10, 20, 30, 40};
const uint32_t kCol[] = {Code(0x31), 100, 200, 300, 400};

std::vector<uint32_t> With(std::initializer_list<std::initializer_list<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<UnpackCase> &Cases() {
    static const std::vector<UnpackCase> cases = {
        {"S-32", {Unpack(S_32, 2, 0), 5, 6}, {{0, {5, 5, 5, 5}}, {1, {6, 6, 6, 6}}}},
        {"S-16 signed",
         {Unpack(S_16, 2, 0), 0x0003FFFE},
         {{0, {I(-2), I(-2), I(-2), I(-2)}}, {1, {3, 3, 3, 3}}}},
        {"S-16 unsigned",
         {Unpack(S_16, 2, 0, true), 0x0003FFFE},
         {{0, {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE}}, {1, {3, 3, 3, 3}}}},
        {"S-8 signed",
         {Unpack(S_8, 4, 0), 0x7F80FF01},
         {{0, {1, 1, 1, 1}},
          {1, {I(-1), I(-1), I(-1), I(-1)}},
          {2, {I(-128), I(-128), I(-128), I(-128)}},
          {3, {127, 127, 127, 127}}}},
        {"V2-32", {Unpack(V2_32, 1, 0), 1, 2}, {{0, {1, 2, 0, 0}}}},
        {"V2-16 signed",
         {Unpack(V2_16, 2, 0), 0x80000001, 0x7FFF0002},
         {{0, {1, I(-32768), 0, 0}}, {1, {2, 32767, 0, 0}}}},
        {"V2-8 unsigned", {Unpack(V2_8, 2, 0, true), 0x04FF0201}, {{0, {1, 2, 0, 0}}, {1, {255, 4, 0, 0}}}},
        {"V3-32", {Unpack(V3_32, 1, 0), 1, 2, 3}, {{0, {1, 2, 3, 0}}}},
        {"V3-16 signed",
         {Unpack(V3_16, 2, 0), 0x00020001, 0xFFFF0003, 0x0005FFFE},
         {{0, {1, 2, 3, 0}}, {1, {I(-1), I(-2), 5, 0}}}},
        {"V3-8 unsigned",
         {Unpack(V3_8, 2, 0, true), 0x04030201, 0x00000605},
         {{0, {1, 2, 3, 0}}, {1, {4, 5, 6, 0}}}},
        {"V3-16 signed around the end of memory",
         {Unpack(V3_16, 2, 1023), 0x00020001, 0xFFFF0003, 0x0005FFFE},
         {{1023, {1, 2, 3, 0}}, {0, {I(-1), I(-2), 5, 0}}}},
        {"S-32 around the end of memory",
         {Unpack(S_32, 2, 1023), 7, 9},
         {{1023, {7, 7, 7, 7}}, {0, {9, 9, 9, 9}}}},
        {"V4-32 around the end of memory",
         {Unpack(V4_32, 2, 1023), 1, 2, 3, 4, 5, 6, 7, 8},
         {{1023, {1, 2, 3, 4}}, {0, {5, 6, 7, 8}}}},
        {"V4-16 signed", {Unpack(V4_16, 1, 0), 0xFFFF0001, 0x80007FFF}, {{0, {1, I(-1), 32767, I(-32768)}}}},
        {"V4-16 unsigned",
         {Unpack(V4_16, 1, 0, true), 0xFFFF0001, 0x80007FFF},
         {{0, {1, 65535, 32767, 32768}}}},
        {"V4-8 signed",
         {Unpack(V4_8, 2, 0), 0x80FF7F01, 0x04030201},
         {{0, {1, 127, I(-1), I(-128)}}, {1, {1, 2, 3, 4}}}},
        {"V4-8 unsigned around the end of memory",
         {Unpack(V4_8, 2, 1023, true), 0x80FF7F01, 0x04030201},
         {{1023, {1, 127, 255, 128}}, {0, {1, 2, 3, 4}}}},
        {"V4-16 signed around the end of memory",
         {Unpack(V4_16, 2, 1023), 0xFFFF0001, 0x80007FFF, 0x00020001, 0x00040003},
         {{1023, {1, I(-1), 32767, I(-32768)}}, {0, {1, 2, 3, 4}}}},
        {"V4-5",
         {Unpack(V4_5, 2, 0), (0x8000u | 31 | 15 << 5 | 1 << 10) | 0x0421u << 16},
         {{0, {248, 120, 8, 128}}, {1, {8, 8, 8, 0}}}},
        {"write mask with row, column and protection",
         With({{Code(0x20), 0xC0 | 0x20 | 0x04}, // row 0: x data, y row, z column, w protected
               {kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]},
               {kCol[0], kCol[1], kCol[2], kCol[3], kCol[4]},
               {Unpack(V4_32, 2, 0, false, false, true), 1, 2, 3, 4, 5, 6, 7, 8}}),
         {{0, {1, 20, 100, 0xEE}}, {1, {5, 20, 100, 0xEE}}}},
        {"cycle skipping: CL 3, WL 2",
         {Code(0x01, 0x0203), Unpack(S_32, 4, 0), 1, 2, 3, 4},
         {{0, {1, 1, 1, 1}},
          {1, {2, 2, 2, 2}},
          {2, {0xEE, 0xEE, 0xEE, 0xEE}},
          {3, {3, 3, 3, 3}},
          {4, {4, 4, 4, 4}}}},
        {"cycle filling: CL 1, WL 3, masks by cycle row",
         With({{kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]},
               {kCol[0], kCol[1], kCol[2], kCol[3], kCol[4]},
               {Code(0x20), 0xFF0000 | 0xAA00}, // row 1: columns; row 2: protected
               {Code(0x01, 0x0301), Unpack(S_32, 6, 0, false, false, true), 7, 8}}),
         {{0, {7, 7, 7, 7}},
          {1, {200, 200, 200, 200}},
          {2, {0xEE, 0xEE, 0xEE, 0xEE}},
          {3, {8, 8, 8, 8}},
          {4, {200, 200, 200, 200}},
          {5, {0xEE, 0xEE, 0xEE, 0xEE}}}},
        {"filled writes without a mask take the row",
         With({{kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]}, {Code(0x01, 0x0201), Unpack(S_32, 2, 0), 9}}),
         {{0, {9, 9, 9, 9}}, {1, {10, 20, 30, 40}}}},
        {"offset mode adds the row",
         With({{kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]},
               {Code(0x05, 1), Unpack(V4_32, 1, 0), 1, 2, 3, 4}}),
         {{0, {11, 22, 33, 44}}}},
        {"difference mode keeps the sum in the row",
         With({{kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]},
               {Code(0x05, 2), Unpack(V4_32, 2, 0), 1, 1, 1, 1, 2, 2, 2, 2}}),
         {{0, {11, 21, 31, 41}}, {1, {13, 23, 33, 43}}}},
    };
    return cases;
}

void FillVu1(uint32_t value) {
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(1);
    uint32_t *w = reinterpret_cast<uint32_t *>(vu.Data);
    for (uint32_t i = 0; i < vu.DataQw * 4; ++i)
        w[i] = value;
}

TEST(Vif, EveryUnpackFormatWithCyclesModesAndMasks) {
    for (const UnpackCase &k : Cases()) {
        Reset();
        FillVu1(0xEE);
        std::vector<uint32_t> words = {Code(0x01, 0x0101), Code(0x05, 0)};
        words.insert(words.end(), k.Words.begin(), k.Words.end());
        RunOnVif(1, words);
        for (auto &[qw, want] : k.Expected)
            EXPECT_EQ(QuadAt(1, qw), want) << k.Name << ": quadword " << qw;
        // Nothing else changed.
        for (uint32_t qw = 0; qw < 1024; ++qw) {
            if (!k.Expected.count(qw)) {
                ASSERT_EQ(QuadAt(1, qw), (Quad{0xEE, 0xEE, 0xEE, 0xEE})) << k.Name << ": quadword " << qw;
            }
        }
    }
}

TEST(Vif, UnpackDataMaySpanTagsAndStalls) {
    // The same UNPACK V3-8 whose data is split over two tags' upper words.
    Reset();
    Chain c(64);
    c.Tag(CNT, 0, 0, Code(0x01, 0x0101), Unpack(V3_8, 3, 4, true));
    c.Tag(CNT, 0, 0, 0x04030201, 0x08070605);
    c.Tag(END, 1, 0, 0x00000009, 0);
    c.Quadword(0, 0, 0, 0);
    Send(1, c);
    ASSERT_TRUE(Sync(1));
    EXPECT_EQ(QuadAt(1, 4), (Quad{1, 2, 3, 0}));
    EXPECT_EQ(QuadAt(1, 5), (Quad{4, 5, 6, 0}));
    EXPECT_EQ(QuadAt(1, 6), (Quad{7, 8, 9, 0}));
}

// Codes one after another in a block: UNPACKs whose data is there, NOPs and
// the codes that change how the next UNPACK writes, with data running into
// the next tag's codes; CODE and NUM are the last UNPACK's (or a NOP's).
TEST(Vif, UnpacksOneAfterAnotherInABlock) {
    const uint32_t sCode = Unpack(S_32, 1, 30), tops = Unpack(V2_16, 1, 7, false, true),
                   mode = Unpack(S_32, 1, 2), vu0 = Unpack(S_16, 1, 3, false, true),
                   s8 = Unpack(S_8, 4, 14, true);
    struct Case {
        const char *name;
        int unit;
        // A CNT tag each (the last an END): its two codes, then its data.
        std::vector<std::vector<uint32_t>> blocks;
        std::map<uint32_t, Quad> expected;
        uint32_t code, num;
    };
    const Case cases[] = {
        {"V4-32, NOP, V4-8, S-32 with CL = WL = 4",
         1,
         {{0, 0, Code(0x01, 0x0404), Unpack(V4_32, 2, 10), 1, 2, 3, 4, 5, 6, 7, 8, 0,
           Unpack(V4_8, 1, 20, true), 0x04030201, 0, sCode, 9}},
         {{10, {1, 2, 3, 4}}, {11, {5, 6, 7, 8}}, {20, {1, 2, 3, 4}}, {30, {9, 9, 9, 9}}},
         sCode,
         1},
        {"the second's data in the next tag's codes and data",
         1,
         {{0, 0, Unpack(V4_16, 1, 10), 0x00020001, 0x00040003, Unpack(V4_32, 2, 12), 1, 2, 3, 4},
          {5, 6, 7, 8, s8, 0x04030201}},
         {{10, {1, 2, 3, 4}},
          {12, {1, 2, 3, 4}},
          {13, {5, 6, 7, 8}},
          {14, {1, 1, 1, 1}},
          {15, {2, 2, 2, 2}},
          {16, {3, 3, 3, 3}},
          {17, {4, 4, 4, 4}}},
         s8,
         4},
        {"from TOPS, a masked one between",
         1,
         {{Code(0x03, 100), Code(0x02, 0), Code(0x20), 0xC0, 0, 0, Unpack(V4_32, 1, 5, false, true), 1, 2, 3,
           4, Unpack(V4_32, 1, 6, false, true, true), 5, 6, 7, 8, tops, 0xFFFF0001}},
         {{105, {1, 2, 3, 4}}, {106, {5, 6, 7, 0xEE}}, {107, {1, I(-1), 0, 0}}},
         tops,
         1},
        {"the offset mode between two",
         1,
         {With({{0, 0, 0},
                {kRow[0], kRow[1], kRow[2], kRow[3], kRow[4]},
                {Unpack(V4_32, 1, 0), 1, 2, 3, 4, Code(0x05, 1), Unpack(V4_32, 1, 1), 1, 2, 3, 4},
                {Code(0x05, 0), mode, 7}})},
         {{0, {1, 2, 3, 4}}, {1, {11, 22, 33, 44}}, {2, {7, 7, 7, 7}}},
         mode,
         1},
        {"VU0: around the end of its memory; no TOPS",
         0,
         {{0, 0, Unpack(V4_32, 2, 255), 1, 2, 3, 4, 5, 6, 7, 8, 0, vu0, 0x0000FFFE}},
         {{255, {1, 2, 3, 4}}, {0, {5, 6, 7, 8}}, {3, {I(-2), I(-2), I(-2), I(-2)}}},
         vu0,
         1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        Host::Vu::VifReset(k.unit);
        Host::Vu::VuUnit &vu = Host::Vu::VuOf(k.unit);
        uint32_t *data = reinterpret_cast<uint32_t *>(vu.Data);
        std::fill(data, data + vu.DataQw * 4, 0xEEu);
        Chain c(256);
        for (size_t b = 0; b < k.blocks.size(); ++b) {
            const std::vector<uint32_t> &words = k.blocks[b];
            c.Tag(b + 1 == k.blocks.size() ? END : CNT, static_cast<uint32_t>((words.size() + 1) / 4), 0,
                  words[0], words[1]);
            for (size_t w = 2; w < words.size(); ++w)
                c.Word(words[w]);
            c.Align();
        }
        Send(k.unit, c);
        ASSERT_TRUE(Sync(k.unit));
        for (uint32_t qw = 0; qw < vu.DataQw; ++qw) {
            auto want = k.expected.find(qw);
            const Quad expected = want == k.expected.end() ? Quad{0xEE, 0xEE, 0xEE, 0xEE} : want->second;
            EXPECT_EQ(QuadAt(k.unit, qw), expected) << "quadword " << qw;
        }
        EXPECT_EQ(Host::Vu::VifRegistersOf(k.unit).Code, k.code);
        EXPECT_EQ(Host::Vu::VifRegistersOf(k.unit).Num, k.num);
    }
}

// UNPACKs written in order, of every format but V4-5 and of a few lengths,
// signed and unsigned, around the end of memory or not: the same quadwords as
// the same UNPACK through the mask (with a mask that keeps every field).
TEST(Vif, InOrderUnpacksWriteWhatTheMaskedOnesWrite) {
    const uint32_t formats[] = {S_32, S_16, S_8, V2_32, V2_16, V2_8, V3_32, V3_16, V3_8, V4_32, V4_16, V4_8};
    static constexpr uint32_t kElementBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 0};
    const uint32_t lengths[] = {1, 2, 3, 4, 5, 8, 9};
    const uint32_t addresses[] = {6, 1019};
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return seed;
    };
    auto memory = [](int unit) {
        const Host::Vu::VuUnit &vu = Host::Vu::VuOf(unit);
        const uint32_t *w = reinterpret_cast<const uint32_t *>(vu.Data);
        return std::vector<uint32_t>(w, w + vu.DataQw * 4);
    };
    for (uint32_t format : formats)
        for (uint32_t num : lengths)
            for (uint32_t address : addresses)
                for (bool usn : {false, true}) {
                    SCOPED_TRACE(std::to_string(format) + " x" + std::to_string(num) + " at " +
                                 std::to_string(address) + (usn ? " unsigned" : " signed"));
                    std::vector<uint32_t> data((num * kElementBytes[format] + 3) / 4);
                    for (uint32_t &w : data)
                        w = next();
                    std::vector<uint32_t> words = {Code(0x01, 0x0101), Code(0x05, 0), Code(0x20), 0,
                                                   Unpack(format, num, address, usn)};
                    words.insert(words.end(), data.begin(), data.end());
                    Reset();
                    FillVu1(0xEE);
                    RunOnVif(1, words);
                    const std::vector<uint32_t> inOrder = memory(1);
                    words[4] = Unpack(format, num, address, usn, false, true);
                    Reset();
                    FillVu1(0xEE);
                    RunOnVif(1, words);
                    const std::vector<uint32_t> masked = memory(1);
                    // Something was written, and the same.
                    EXPECT_NE(std::count(inOrder.begin(), inOrder.end(), 0xEEu), ptrdiff_t(inOrder.size()));
                    ASSERT_EQ(inOrder, masked);
                }
}

// A program that records what it was started with and kicks the GIF packet
// at data memory quadword 100.
std::atomic<int> gRuns{0};
uint32_t gTop = 0, gItop = 0;
uint32_t KickingProgram(Host::Vu::VuContext &ctx) {
    gRuns += 1;
    gTop = ctx.Top;
    gItop = ctx.Itop;
    ctx.Kick(100);
    return 0x40;
}
uint32_t gContinuedTop = 0;
uint32_t ContinuedProgram(Host::Vu::VuContext &ctx) {
    gRuns += 100;
    gContinuedTop = ctx.Top;
    return 0x10;
}
const uint64_t kSignature[2] = {0x11112222333344ull, 0x5555666677778888ull};

TEST(Vif, MicroprogramsRunWhenTheirSignatureIsUploaded) {
    Reset();
    Host::Vu::UnregisterVuPrograms();
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0x10, kSignature, 2, "kick", KickingProgram));
    const uint64_t other[1] = {0x99};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0x40, other, 1, "continue", ContinuedProgram));
    EXPECT_FALSE(Host::Vu::RegisterVuProgram(1, 0x10, kSignature, 2, "again", KickingProgram));
    gRuns = 0;
    // A GIF packet for path 1: a red sprite at (0, 0)-(4, 4) into a 64-wide
    // frame, clipped to 0..3.
    uint64_t packet[12] = {
        6 | 1ull << 15 | 1ull << 60,
        0xE, // A+D x 6, EOP
        0x10000,
        0x4C, // FRAME_1: page 0, width 64
        3ull << 16 | 3ull << 48,
        0x40, // SCISSOR_1
        6,
        0x00, // PRIM sprite
        0x800000FF,
        0x01, // RGBAQ red
        0,
        0x05, // XYZ2 (0, 0)
    };
    uint64_t last[2] = {(4 * 16) | (4 * 16) << 16, 0x05};
    std::vector<uint32_t> words = {Code(0x01, 0x0101),
                                   Code(0x4A, 0x10, 2), // MPG 2 instructions to 0x10
                                   static_cast<uint32_t>(kSignature[0]),
                                   static_cast<uint32_t>(kSignature[0] >> 32),
                                   static_cast<uint32_t>(kSignature[1]),
                                   static_cast<uint32_t>(kSignature[1] >> 32),
                                   0,
                                   Code(0x4A, 0x40, 1),
                                   0x99,
                                   0, // MPG 1 to 0x40 on a 64-bit boundary
                                   Unpack(V4_32, 7, 100)};
    for (uint64_t q : packet)
        words.push_back(static_cast<uint32_t>(q)), words.push_back(static_cast<uint32_t>(q >> 32));
    for (uint64_t q : last)
        words.push_back(static_cast<uint32_t>(q)), words.push_back(static_cast<uint32_t>(q >> 32));
    words.insert(words.end(), {Code(0x03, 300), Code(0x02, 40), Code(0x04, 7), Code(0x14, 0x10)});
    RunOnVif(1, words);
    EXPECT_EQ(gRuns, 1);
    EXPECT_EQ(gTop, 300u);
    EXPECT_EQ(gItop, 7u);
    EXPECT_EQ(Host::Gs::Memory().Read(Host::Gs::LayoutOf(0), 0, 1, 2, 2), 0x800000FFu);
    EXPECT_EQ(Host::Gs::Memory().Read(Host::Gs::LayoutOf(0), 0, 1, 4, 2), 0u);
    // MSCNT goes on where the program stopped; each call flips TOP between
    // the two buffers.
    RunOnVif(1, {Code(0x17), Code(0x14, 0x10)});
    EXPECT_EQ(gRuns, 102);
    EXPECT_EQ(gContinuedTop, 340u);
    EXPECT_EQ(gTop, 300u);
    // No program at 0x20; a changed signature at 0x10. Each refused once
    // until micro memory changes.
    testing::internal::CaptureStderr();
    RunOnVif(1, {Code(0x14, 0x20), Code(0x14, 0x20), Code(0x4A, 0x11, 1), 1, 0, Code(0x14, 0x10),
                 Code(0x14, 0x10)});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gRuns, 102);
    EXPECT_NE(err.find("no program is registered at micro address 0x020"), std::string::npos) << err;
    EXPECT_NE(err.find("is not the program \"kick\""), std::string::npos) << err;
    EXPECT_EQ(err.find("0x020"), err.rfind("0x020")) << err;
    Host::Vu::UnregisterVuPrograms();
}

// A program that records, each call, the ITOP it was started with and the
// first word of data memory quadword 20 as it stood then.
std::vector<std::pair<uint32_t, uint32_t>> gCallsSeen;
uint32_t RecordingProgram(Host::Vu::VuContext &ctx) {
    uint32_t word;
    std::memcpy(&word, ctx.Vu.Quadword(20), 4);
    gCallsSeen.emplace_back(ctx.Itop, word);
    return 0;
}

// Calls among a block's UNPACKs and ITOPs, and in a tag's words before its
// data: each call sees the ITOP and the data the codes before it gave, none
// of those after it, and CODE is the last code taken.
TEST(Vif, CallsAmongUnpacksSeeTheCodesBeforeThem) {
    Reset();
    Host::Vu::UnregisterVuPrograms();
    const uint64_t signature[1] = {0x5151};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0x30, signature, 1, "record", RecordingProgram));
    Host::Vu::VuOf(1).Micro[0x30] = signature[0];
    gCallsSeen.clear();
    const uint32_t call = Code(0x14, 0x30);
    RunOnVif(1, {Unpack(V4_32, 1, 20), 1, 2, 3, 4, Code(0x04, 5), call, Unpack(V4_8, 1, 20, true), 0x09090909,
                 Code(0x04, 6), 0, call, Unpack(V4_32, 1, 20), 7, 7, 7, 7, 0, 0, Code(0x04, 8)});
    const std::vector<std::pair<uint32_t, uint32_t>> inBlock = {{5, 1}, {6, 9}};
    EXPECT_EQ(gCallsSeen, inBlock);
    EXPECT_EQ(Vu1Word(20)[0], 7u);
    EXPECT_EQ(Host::Vu::VifRegistersOf(1).Itops, 8u);
    EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT + 0x80), Code(0x04, 8));

    gCallsSeen.clear();
    Chain c(32);
    c.Tag(END, 2, 0, Code(0x04, 11), call);
    c.Quadword(Unpack(V4_32, 1, 20), 12, 0, 0);
    c.Quadword(0, 0, 0, call);
    Send(1, c);
    EXPECT_TRUE(Sync(1));
    const std::vector<std::pair<uint32_t, uint32_t>> inTag = {{11, 7}, {11, 12}};
    EXPECT_EQ(gCallsSeen, inTag);
    EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT + 0x80), call);
    Host::Vu::UnregisterVuPrograms();
}

uint32_t Vu0Program(Host::Vu::VuContext &ctx) {
    // Doubles x of data quadword 1 into quadword 2.
    float *in = reinterpret_cast<float *>(ctx.Vu.Quadword(1));
    float *out = reinterpret_cast<float *>(ctx.Vu.Quadword(2));
    out[0] = in[0] * 2.0f;
    return 0;
}

TEST(Vif, VifZeroLoadsVuZeroAndMacroModeCallsItsPrograms) {
    Reset();
    Host::Vu::UnregisterVuPrograms();
    const uint64_t sig[1] = {0xABCDEF};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(0, 0x08, sig, 1, "double", Vu0Program));
    float three = 3.0f;
    uint32_t bits;
    std::memcpy(&bits, &three, 4);
    RunOnVif(0, {Code(0x01, 0x0101), Code(0x4A, 0x08, 1), 0xABCDEF, 0, Unpack(V4_32, 1, 257), bits, 0, 0, 0,
                 Code(0x14, 0x08)});
    float out;
    std::memcpy(&out, Host::Vu::VuOf(0).Quadword(2), 4);
    EXPECT_EQ(out, 6.0f); // VU0 data memory wraps at 256 quadwords
    std::memcpy(Host::Vu::VuOf(0).Quadword(1), &out, 4);
    EXPECT_TRUE(Host::Vu::Vu0CallMicro(0x08));
    std::memcpy(&out, Host::Vu::VuOf(0).Quadword(2), 4);
    EXPECT_EQ(out, 12.0f);
    // Codes of VIF1 alone stop a VIF0 transfer.
    testing::internal::CaptureStderr();
    RunOnVif(0, {Code(0x50, 1), 0, 0, 0, 0, 0, 0, 0});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VIF0: code not handled by VIF0"), std::string::npos) << err;
    Host::Vu::UnregisterVuPrograms();
}

// The VIF1 interrupt: the handler sees the VIF stalled after the code with
// the interrupt bit, and the VIF goes on when it writes STC.
struct InterruptSeen {
    std::atomic<int> Calls{0};
    uint32_t Mark = 0;
    uint32_t LaterWordBeforeStc = 0;
};

int OnVif1(int cause, void *arg) {
    auto *seen = static_cast<InterruptSeen *>(arg);
    seen->Calls += 1;
    seen->Mark = Host::Hw::Read32(Host::Hw::VIF1_MARK);
    seen->LaterWordBeforeStc = Vu1Word(5)[0];
    Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
    return cause;
}

// OnVif1 on the VIF1 interrupt for one test, after a reset.
struct Vif1Handler {
    InterruptSeen Seen;
    int Id = 0;
    Vif1Handler() {
        Reset();
        Id = KernelAddIntcHandler(KERNEL_INTC_VIF1, OnVif1, &Seen);
        KernelEnableIntc(KERNEL_INTC_VIF1);
    }
    ~Vif1Handler() {
        KernelDisableIntc(KERNEL_INTC_VIF1);
        KernelRemoveIntcHandler(KERNEL_INTC_VIF1, Id);
    }
};

// Sends the chain to VIF1 and waits: the handler ran once, before the
// code after the interrupt, and the interrupt is cleared.
void SendStallingOnce(Chain &c, const InterruptSeen &seen) {
    Send(1, c);
    ASSERT_TRUE(Sync(1));
    EXPECT_TRUE(Host::Dma::WaitUntilQuiet(1000));
    EXPECT_EQ(seen.Calls, 1);
    EXPECT_EQ(seen.LaterWordBeforeStc, 0u);
    EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT) & Host::Vu::VIF_STAT_INT, 0u);
}

TEST(Vif, TheInterruptBitRunsTheHandlerOnceAndStallsUntilStc) {
    Vif1Handler handler;
    ASSERT_GT(handler.Id, 0);
    const InterruptSeen &seen = handler.Seen;
    Chain c(64);
    c.Tag(CNT, 0, 0, Code(0x07, 0xABCD), IRQ); // MARK, then NOP with the interrupt bit
    c.Tag(CNT, 1, 0, 0, Unpack(V4_32, 1, 5));
    c.Quadword(77, 77, 77, 77);
    c.Tag(END, 0, 0);
    SendStallingOnce(c, seen);
    EXPECT_EQ(seen.Mark, 0xABCDu);
    EXPECT_EQ(Vu1Word(5)[0], 77u);
}

// The interrupt bit among a tag's own codes when the tag's data follows
// it: the VIF waits before the data, and the data's codes run after STC.
TEST(Vif, AnInterruptInATagsCodesStallsBeforeItsData) {
    struct Case {
        const char *name;
        uint32_t first, second;
        uint32_t mark;
    };
    const Case cases[] = {
        {"the second code", Code(0x07, 0x1357), IRQ, 0x1357},
        {"the first code", Code(0x07, 0x2468) | IRQ, 0, 0x2468},
        {"an UNPACK whose data is the tag's", Code(0x07, 0x0042), Unpack(V4_32, 1, 4) | IRQ, 0x0042},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Vif1Handler handler;
        ASSERT_GT(handler.Id, 0);
        const InterruptSeen &seen = handler.Seen;
        const bool unpackInTag = (k.second & 0x60000000u) == 0x60000000u;
        Chain c(64);
        c.Tag(CNT, unpackInTag ? 3 : 2, 0, k.first, k.second);
        if (unpackInTag)
            c.Quadword(55, 56, 57, 58);
        c.Quadword(0, 0, 0, Unpack(V4_32, 1, 5));
        c.Quadword(77, 78, 79, 80);
        c.Tag(END, 0, 0);
        SendStallingOnce(c, seen);
        EXPECT_EQ(seen.Mark, k.mark);
        EXPECT_EQ(Vu1Word(5)[0], 77u);
        EXPECT_EQ(Vu1Word(5)[3], 80u);
        if (unpackInTag) {
            EXPECT_EQ(Vu1Word(4)[0], 55u);
            EXPECT_EQ(Vu1Word(4)[3], 58u);
        }
    }
}

// The interrupt bit of an UNPACK whose data came with it: the data lands,
// then the handler runs and the VIF waits before the next code.
TEST(Vif, AnUnpackWithTheInterruptBitStallsAfterItsData) {
    Vif1Handler handler;
    ASSERT_GT(handler.Id, 0);
    const InterruptSeen &seen = handler.Seen;
    // The codes inside the data, so that each UNPACK and its words come
    // to the VIF together.
    Chain c(64);
    Stream(c, {Unpack(V4_32, 1, 4) | IRQ, 55, 56, 57, 58, Unpack(V4_32, 1, 5), 77, 77, 77, 77, Code(0),
               Code(0)});
    SendStallingOnce(c, seen);
    EXPECT_EQ(Vu1Word(4)[3], 58u);
    EXPECT_EQ(Vu1Word(5)[0], 77u);
}

} // namespace

namespace {

// CODE holds the last code the VIF took, a NOP's too, whether the codes
// come as a tag's two words or as data (whole quadwords); a NOP leaves
// what the others set.
TEST(Vif, TheCodeRegisterHoldsTheLastCodeTaken) {
    const uint32_t itop = Code(0x04, 0x155), mark = Code(0x07, 0x1234), wide = Code(0x04, 0xFFFF);
    struct Case {
        const char *name;
        bool inTag;
        std::vector<uint32_t> words;
        uint32_t code, itops, mark;
    };
    const Case cases[] = {
        {"data: NOP, NOP, NOP, ITOP", false, {0, 0, 0, itop}, itop, 0x155, 0},
        {"data: ITOP, NOP, NOP, NOP", false, {itop, 0, 0, 0}, 0, 0x155, 0},
        {"data: NOP, MARK, NOP, ITOP", false, {0, mark, 0, itop}, itop, 0x155, 0x1234},
        {"data: MARK, ITOP, NOP, NOP", false, {mark, itop, 0, 0}, 0, 0x155, 0x1234},
        {"tag: ITOP, NOP", true, {itop, 0}, 0, 0x155, 0},
        {"tag: NOP, MARK", true, {0, mark}, mark, 0, 0x1234},
        {"data: ITOP past 10 bits keeps 10", false, {0, 0, 0, wide}, wide, 0x3FF, 0},
        {"tag: ITOP past 10 bits keeps 10", true, {Code(0x04, 0x7AB), 0}, 0, 0x3AB, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        Host::Hw::Write32(Host::Hw::VIF1_STAT + 0x10, 1); // FBRST.RST
        if (k.inTag) {
            Chain c(16);
            c.Tag(END, 0, 0, k.words[0], k.words[1]);
            Send(1, c);
            EXPECT_TRUE(Sync(1));
        } else {
            RunOnVif(1, k.words);
        }
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT + 0x80), k.code);
        EXPECT_EQ(Host::Vu::VifRegistersOf(1).Itops, k.itops);
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_MARK), k.mark);
    }
}

} // namespace

namespace {

// An UNPACK whose data comes after it, in the tag's body or in the next
// tag's words and body: NUM and CODE are its own (NUM 256 for a count of
// 0) once its data has landed, and the data lands where it says. The data
// fills whole quadwords: no NOP after it.
TEST(Vif, AnUnpackWhoseDataComesLaterSetsNumAndCode) {
    struct Case {
        const char *name;
        uint32_t format, num, bytes; // bytes of an element
        bool nextTag;                // the data in the next tag, not the code's own
    };
    const Case cases[] = {
        {"V4-32 in the tag's body", V4_32, 3, 16, false},
        {"V3-32 in the tag's body", V3_32, 4, 12, false},
        {"V2-16 in the tag's body", V2_16, 8, 4, false},
        {"V4-8, 256 elements, in the tag's body", V4_8, 0, 4, false},
        {"S-32 in the next tag", S_32, 6, 4, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Reset();
        Host::Hw::Write32(Host::Hw::VIF1_STAT + 0x10, 1); // FBRST.RST
        const uint32_t elements = k.num ? k.num : 256;
        const uint32_t words = (elements * k.bytes + 3) / 4;
        const uint32_t code = Unpack(k.format, k.num, 8);
        auto data = [](uint32_t i) { return 0x01020304u * (i + 1); };
        Chain c(words + 64);
        uint32_t from = 0;
        if (k.nextTag) {
            c.Tag(CNT, 1, 0);
            c.Quadword(0, 0, 0, code);
            c.Tag(END, (words - 2) / 4, 0, data(0), data(1));
            from = 2;
        } else {
            c.Tag(END, words / 4, 0, 0, code);
        }
        for (uint32_t i = from; i < words; ++i)
            c.Word(data(i));
        Send(1, c);
        EXPECT_TRUE(Sync(1));
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT + 0x60), elements);
        EXPECT_EQ(Host::Hw::Read32(Host::Hw::VIF1_STAT + 0x80), code);
        // The first element's first lane, as each format writes it.
        const uint32_t first = 0x01020304u;
        const uint32_t lane0 = k.bytes == 4 && k.format == V2_16 ? (first & 0xFFFF)
                               : k.format == V4_8             ? (first & 0xFF)
                                                              : first;
        EXPECT_EQ(Vu1Word(8)[0], lane0);
        EXPECT_EQ(Host::Vu::VifRegistersOf(1).Num, elements);
    }
}

} // namespace
