#include "Misc/LZCompress.hpp"
#include "tools/lib/LZWriter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

LZBytes Pseudo(size_t n, uint32_t seed, int range = 256) {
    LZBytes v(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = static_cast<uint8_t>((seed >> 16) % static_cast<uint32_t>(range));
    }
    return v;
}

LZBytes Text(size_t n) {
    static const char *words[] = {"track ", "car ", "nitrous ", "drift ", "gear ", "lap ", "1234 ", "\n"};
    LZBytes v;
    uint32_t s = 7;
    while (v.size() < n) {
        s = s * 1103515245u + 12345u;
        const char *w = words[(s >> 16) % 8];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

LZBytes Runs(size_t n) {
    LZBytes v;
    uint32_t s = 3;
    while (v.size() < n) {
        s = s * 1103515245u + 12345u;
        v.insert(v.end(), 1 + (s >> 16) % 300, static_cast<uint8_t>(s >> 24));
    }
    v.resize(n);
    return v;
}

// Byte frequencies in Fibonacci proportions give the longest codes.
LZBytes Skewed() {
    LZBytes v;
    uint32_t a = 1, b = 1;
    for (int sym = 0; sym < 22; sym++) {
        v.insert(v.end(), a, static_cast<uint8_t>(sym * 11 + 1));
        uint32_t c = a + b;
        a = b;
        b = c;
        if (a > 20000)
            a = 20000;
    }
    // Interleave so that no long runs hide the frequencies.
    LZBytes out(v.size());
    for (size_t i = 0; i < v.size(); i++)
        out[(i * 7919) % v.size()] = v[i];
    return out;
}

// Bytes past a decoder's destination that must stay as they were: a
// decoder that overruns rarely stops after one byte.
constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xEE;

LZBytes Guarded(size_t capacity) {
    return LZBytes(capacity + kGuard, kGuardByte);
}

// The first guard byte that changed, or -1.
long FirstChangedGuardByte(const LZBytes &out, size_t capacity) {
    for (size_t i = capacity; i < out.size(); i++)
        if (out[i] != kGuardByte)
            return static_cast<long>(i - capacity);
    return -1;
}

LZBytes Decode(const LZBytes &block, int capacity) {
    LZBytes out = Guarded(static_cast<size_t>(capacity));
    int n = LZDecompressBounded(block.data(), static_cast<int>(block.size()), out.data(), capacity);
    EXPECT_EQ(FirstChangedGuardByte(out, static_cast<size_t>(capacity)), -1) << "wrote past the capacity";
    if (n < 0)
        return {0xDE, 0xAD};
    out.resize(static_cast<size_t>(n));
    return out;
}

LZHeader HeaderOf(const LZBytes &block) {
    return LZReadHeader(block.data());
}

struct Sample {
    const char *Name;
    LZBytes Data;
};

std::vector<Sample> Samples() {
    LZBytes all;
    for (int i = 0; i < 512; i++)
        all.push_back(static_cast<uint8_t>(i));
    return {
        {"empty", {}},
        {"one", {0x41}},
        {"two", {0x00, 0xFF}},
        {"zeros", LZBytes(10000, 0)},
        {"text", Text(20000)},
        {"random", Pseudo(5000, 1)},
        {"fewvalues", Pseudo(8000, 2, 5)},
        {"runs", Runs(30000)},
        {"allvalues", all},
        {"skewed", Skewed()},
    };
}

TEST(LZHeaderTest, KnowsItsIdentifiersAndVersions) {
    struct Case {
        uint32_t Id;
        uint8_t Version;
        bool Valid;
    } cases[] = {
        {LZ_ID_JDLZ, 2, true},  {LZ_ID_JDLZ, 1, false},
        {LZ_ID_HUFF, 1, true},  {LZ_ID_HUFF, 2, false},
        {LZ_ID_COMP, 1, true},  {LZ_ID_RAWW, 1, true},
        {LZ_ID_RAWW, 0, false}, {LZMakeID('J', 'D', 'L', 'X'), 2, false},
    };
    for (const Case &c : cases) {
        LZHeader h{c.Id, c.Version, 16, 0, 0, 0};
        EXPECT_EQ(LZValidHeader(&h), c.Valid) << std::hex << c.Id << " v" << int(c.Version);
    }
    EXPECT_FALSE(LZValidHeader(nullptr));
    const uint8_t jdlz[4] = {'J', 'D', 'L', 'Z'};
    uint32_t id;
    std::memcpy(&id, jdlz, 4);
    EXPECT_EQ(id, LZ_ID_JDLZ);
}

TEST(JDLZTest, DecodesTheKnownBlock) {
    LZBytes block = LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 9, {0x08, 0x01, 0x41, 0x42, 0x43, 0x02, 0x03});
    LZBytes out(9);
    EXPECT_EQ(LZDecompress(block.data(), out.data()), 9);
    EXPECT_EQ(out, (LZBytes{0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43}));
    EXPECT_EQ(JLZDecompress(block.data(), out.data()), 9);
}

// A "JDLZ" block written item by item: a literal, or a match (distance,
// length) in the near form for distances up to 16. Also returns the bytes
// it stands for.
struct JdlzItem {
    int Literal;
    int Distance;
    int Length;
};

LZBytes JdlzBlock(const std::vector<JdlzItem> &items, LZBytes &expect) {
    LZBytes out = {0, 0};
    size_t place[2] = {0, 1};
    int bits[2] = {0, 0}, count[2] = {0, 0};
    // Command flags (kind 0) before form flags (kind 1); a full flag byte
    // reserves the next one where the stream has got to.
    auto put = [&](int kind, int bit) {
        bits[kind] |= bit << count[kind];
        if (++count[kind] == 8) {
            out[place[kind]] = static_cast<uint8_t>(bits[kind]);
            place[kind] = out.size();
            out.push_back(0);
            bits[kind] = count[kind] = 0;
        }
    };
    expect.clear();
    for (const JdlzItem &it : items) {
        if (it.Distance == 0) {
            out.push_back(static_cast<uint8_t>(it.Literal));
            expect.push_back(static_cast<uint8_t>(it.Literal));
            put(0, 0);
            continue;
        }
        bool isNear = it.Distance <= 16;
        int l = it.Length - 3;
        if (isNear) {
            out.push_back(static_cast<uint8_t>((l >> 8) << 4 | (it.Distance - 1)));
            out.push_back(static_cast<uint8_t>(l & 0xFF));
        } else {
            int d = it.Distance - 17;
            out.push_back(static_cast<uint8_t>((d >> 8) << 5 | l));
            out.push_back(static_cast<uint8_t>(d & 0xFF));
        }
        for (int i = 0; i < it.Length; i++)
            expect.push_back(expect[expect.size() - static_cast<size_t>(it.Distance)]);
        put(0, 1);
        put(1, isNear ? 1 : 0);
    }
    for (int kind = 0; kind < 2; kind++)
        out[place[kind]] = static_cast<uint8_t>(bits[kind] | (0xFF << count[kind]));
    return LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, static_cast<uint32_t>(expect.size()), out);
}

TEST(JDLZTest, DecodesTheLargestMatchesOfBothForms) {
    // 2,064 literals, a far match of distance 2,064 and length 34, then a
    // near match of distance 16 and length 4,098.
    LZBytes lits = Pseudo(2064, 9);
    std::vector<JdlzItem> items;
    for (uint8_t b : lits)
        items.push_back({b, 0, 0});
    items.push_back({0, 2064, 34});
    items.push_back({0, 16, 4098});
    LZBytes expect;
    LZBytes block = JdlzBlock(items, expect);
    ASSERT_EQ(expect.size(), 2064u + 34 + 4098);
    EXPECT_EQ(Decode(block, static_cast<int>(expect.size())), expect);
}

TEST(JDLZTest, BothFlagKindsRunningOutInOneItem) {
    // Eight literals then eight matches: the sixteenth item uses up a
    // command byte and a form byte together; more items follow.
    std::vector<JdlzItem> items;
    for (int i = 0; i < 8; i++)
        items.push_back({'a' + i, 0, 0});
    for (int i = 0; i < 8; i++)
        items.push_back({0, i % 2 ? 5 : 300 % 8 + 1, 3 + i});
    items.push_back({'z', 0, 0});
    items.push_back({0, 20, 4});
    items.push_back({0, 3, 3});
    LZBytes expect;
    LZBytes block = JdlzBlock(items, expect);
    EXPECT_EQ(Decode(block, static_cast<int>(expect.size())), expect);
}

TEST(JDLZTest, EveryShortDistanceAndLengthBetweenLiterals) {
    // Matches of every distance up to 40 and lengths around the word sizes
    // the decoder moves, after literal runs of 0 to 9 bytes; the bytes
    // past the end of the output stay as they were.
    LZBytes seed = Pseudo(64, 11);
    std::vector<JdlzItem> items;
    for (uint8_t b : seed)
        items.push_back({b, 0, 0});
    const int lengths[] = {3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 34, 100, 1000, 4098};
    int k = 0;
    for (int d = 1; d <= 40; d++)
        for (int length : lengths) {
            if (d > 16 && length > 34)
                continue;
            for (int i = 0; i < k % 10; i++)
                items.push_back({(k * 37 + i) & 0xFF, 0, 0});
            items.push_back({0, d, length});
            k++;
        }
    for (int i = 0; i < 50; i++)
        items.push_back({i, 0, 0});
    LZBytes expect;
    LZBytes block = JdlzBlock(items, expect);
    const int size = static_cast<int>(expect.size());
    EXPECT_EQ(Decode(block, size), expect);

    LZBytes roomy(expect.size() + 64, 0xEE);
    EXPECT_EQ(LZDecompressBounded(block.data(), static_cast<int>(block.size()), roomy.data(),
                                  static_cast<int>(roomy.size())),
              size);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), roomy.begin()));
    for (size_t i = expect.size(); i < roomy.size(); i++)
        ASSERT_EQ(roomy[i], 0xEE) << "wrote past the block's output at " << i;
}

TEST(JDLZTest, DecodesInPlaceBehindItsOwnBytes) {
    // The block ends 4 bytes after its output, and its short matches at
    // the end bring the output up to the bytes still to be read: a decoder
    // that writes ahead of the output would overwrite them.
    std::vector<JdlzItem> items;
    for (uint8_t b : Pseudo(3000, 12))
        items.push_back({b, 0, 0});
    for (int i = 0; i < 600; i++)
        items.push_back({0, 100 + i % 50, 3});
    LZBytes expect;
    LZBytes block = JdlzBlock(items, expect);
    ASSERT_LT(block.size(), expect.size());
    LZBytes buffer(expect.size() + 4, 0);
    const size_t at = buffer.size() - block.size();
    std::copy(block.begin(), block.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    int n = LZDecompressBounded(buffer.data() + at, static_cast<int>(block.size()), buffer.data(),
                                static_cast<int>(buffer.size()));
    ASSERT_EQ(n, static_cast<int>(expect.size()));
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin()));
}

TEST(JDLZTest, EncoderWritesTheKnownBlock) {
    // The same items as the known block, with the unused flags set.
    LZBytes block = LZWriteJDLZ({0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43});
    EXPECT_EQ(LZBytes(block.begin() + 16, block.end()), (LZBytes{0xF8, 0xFF, 0x41, 0x42, 0x43, 0x02, 0x03}));
    EXPECT_EQ(HeaderOf(block).CompressedSize, 23u);
}

TEST(JDLZTest, EncoderUsesBothFormsAndRoundTrips) {
    LZBytes data = Pseudo(3000, 4);
    data.insert(data.end(), data.begin() + 100, data.begin() + 400); // far repeats
    data.insert(data.end(), 5000, 0x55);                             // one long near match
    LZBytes block = LZWriteJDLZ(data);
    ASSERT_GE(block.size(), 18u);
    LZHeader h = HeaderOf(block);
    EXPECT_EQ(h.ID, LZ_ID_JDLZ);
    EXPECT_EQ(h.Version, 2);
    EXPECT_EQ(h.HeaderSize, 16);
    EXPECT_EQ(h.UncompressedSize, data.size());
    EXPECT_EQ(h.CompressedSize, block.size());
    EXPECT_LT(block.size(), data.size());
    EXPECT_EQ(Decode(block, static_cast<int>(data.size())), data);
}

TEST(LZCodecTest, EveryCodecRoundTripsEverySample) {
    struct Codec {
        const char *Name;
        LZBytes (*Write)(const LZBytes &);
        uint32_t Id;
    } codecs[] = {
        {"JDLZ", LZWriteJDLZ, LZ_ID_JDLZ},
        {"HUFF", LZWriteHUFF, LZ_ID_HUFF},
        {"RAWW", LZWriteRAWW, LZ_ID_RAWW},
        {"COMP", [](const LZBytes &d) { return LZWriteCOMP(d); }, LZ_ID_COMP},
        {"best", LZWriteBlock, 0},
    };
    for (const Sample &s : Samples()) {
        for (const Codec &c : codecs) {
            SCOPED_TRACE(std::string(s.Name) + " " + c.Name);
            LZBytes block = c.Write(s.Data);
            if (c.Id == LZ_ID_HUFF && block.empty())
                continue; // too small to pay for its tables
            ASSERT_GE(block.size(), 16u);
            LZHeader h = HeaderOf(block);
            EXPECT_TRUE(LZValidHeader(&h));
            if (c.Id) {
                EXPECT_EQ(h.ID, c.Id);
            }
            EXPECT_LE(block.size(),
                      static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(s.Data.size()))));
            EXPECT_EQ(Decode(block, static_cast<int>(s.Data.size())), s.Data);
            // The unbounded entry point gives the same bytes.
            LZBytes out(s.Data.size() + 1);
            EXPECT_EQ(LZDecompress(block.data(), out.data()), static_cast<int>(s.Data.size()));
            out.resize(s.Data.size());
            EXPECT_EQ(out, s.Data);
        }
    }
}

TEST(LZCodecTest, HuffmanUsesCodesLongerThanEightBits) {
    LZBytes data = Skewed();
    LZBytes block = LZWriteHUFF(data);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Decode(block, static_cast<int>(data.size())), data);
    // Without codes above 8 bits the rarest values could not share a table
    // with the commonest; the block is far smaller than one byte per byte.
    EXPECT_LT(block.size(), data.size() / 3);
}

TEST(LZCompressTest, ChoosesTheSmallestBlock) {
    LZBytes random = Pseudo(4000, 11);
    LZBytes block = LZWriteBlock(random);
    EXPECT_EQ(HeaderOf(block).ID, LZ_ID_RAWW);
    EXPECT_EQ(block.size(), random.size() + 16);
    EXPECT_EQ(HeaderOf(block).CompressedSize, random.size());

    for (const Sample &s : Samples()) {
        SCOPED_TRACE(s.Name);
        LZBytes best = LZWriteBlock(s.Data);
        LZBytes huff = LZWriteHUFF(s.Data);
        LZBytes jdlz = LZWriteJDLZ(s.Data);
        uint32_t id = HeaderOf(best).ID;
        if (!huff.empty() && jdlz.size() < huff.size()) {
            EXPECT_EQ(id, LZ_ID_JDLZ);
        } else if (huff.empty()) {
            EXPECT_EQ(id, jdlz.size() <= s.Data.size() + 16 ? LZ_ID_JDLZ : LZ_ID_RAWW);
        } else if (huff.size() > s.Data.size() + 16) {
            EXPECT_EQ(id, LZ_ID_RAWW);
        } else {
            EXPECT_EQ(id, LZ_ID_HUFF);
            EXPECT_EQ(best, huff);
        }
    }
}

TEST(LZCompressTest, KeepsJdlzLargerThanRawWhenHuffmanIsLarger) {
    // Short random data: Huffman pays for its tables more than JDLZ for
    // its flags.
    LZBytes data = Pseudo(300, 21);
    LZBytes huff = LZWriteHUFF(data);
    LZBytes jdlz = LZWriteJDLZ(data);
    ASSERT_FALSE(huff.empty());
    ASSERT_LT(jdlz.size(), huff.size());
    ASSERT_GT(jdlz.size(), data.size() + 16);
    EXPECT_EQ(LZWriteBlock(data), jdlz);
}

TEST(COMPTest, StoredBlockGivesItsBytes) {
    LZBytes data = Text(100);
    LZBytes block = LZWriteCOMP(data, true);
    EXPECT_EQ(HeaderOf(block).Flags, 1);
    EXPECT_EQ(HeaderOf(block).CompressedSize, data.size() + 16);
    LZBytes out(data.size());
    EXPECT_EQ(OldLZDecompress(block.data(), out.data()), static_cast<int>(data.size()));
    EXPECT_EQ(out, data);
}

TEST(COMPTest, DecodesAHandWrittenStream) {
    // Flags 0b1000: "abc" then a match of distance 3, length 5; then a lone
    // trailing byte where a flag word belongs, which ends the input.
    LZBytes payload = {0x08, 0x00, 'a', 'b', 'c', 0x02, 0x03};
    LZBytes block = LZWriteRawPayload(LZ_ID_COMP, 1, 0, 8, payload);
    LZBytes out(8);
    EXPECT_EQ(OldLZDecompress(block.data(), out.data()), 8);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcab");
}

LZBytes HuffStream(int type, std::initializer_list<std::pair<uint32_t, int>> bits) {
    LZBitWriter w;
    w.Put(static_cast<uint32_t>(type), 16);
    for (auto [v, n] : bits)
        w.Put(v, n);
    return w.Finish();
}

// Two symbols of one bit: 'A' (code 0) and the clue 'Z' (code 1).
LZBitWriter TwoSymbolTables(int type, uint32_t size) {
    LZBitWriter w;
    w.Put(static_cast<uint32_t>(type), 16);
    if (type & 0x100)
        w.Put(0xABCDEF, (type & 0x8000) ? 32 : 24);
    w.Put(size, (type & 0x8000) ? 32 : 24);
    w.Put('Z', 8);
    w.PutNumber(2);   // two codes of length 1: the code space is full
    w.PutNumber('A'); // 'A' is the 66th value from 0
    w.PutNumber('Z' - 'A' - 1);
    return w;
}

LZBytes HuffBlock(const LZBytes &payload, uint32_t size) {
    return LZWriteRawPayload(LZ_ID_HUFF, 1, 0, size, payload);
}

TEST(HUFFTest, ClueThenEndDecodesToNothing) {
    LZBitWriter w = TwoSymbolTables(0x30FB, 0);
    w.Put(1, 1);    // clue
    w.PutNumber(0); // 0: end or escape
    w.Put(1, 1);    // end
    LZBytes block = HuffBlock(w.Finish(), 0);
    uint8_t out[1] = {0x77};
    EXPECT_EQ(LZDecompressBounded(block.data(), static_cast<int>(block.size()), out, 0), 0);
    EXPECT_EQ(out[0], 0x77);
}

TEST(HUFFTest, RunsEscapesAndFilters) {
    struct Case {
        int Type;
        LZBytes Expect;
    } cases[] = {
        {0x30FB, {'A', 'A', 'A', 'A', 'Z', 'A'}},
        {0x31FB, {'A', 'A', 'A', 'A', 'Z', 'A'}}, // a skipped size field
        {0xB0FB, {'A', 'A', 'A', 'A', 'Z', 'A'}}, // 32-bit sizes
        // Running sums of 0x41 0x41 0x41 0x41 0x5A 0x41.
        {0x32FB, {0x41, 0x82, 0xC3, 0x04, 0x5E, 0x9F}},
        {0x34FB, {0x41, 0xC3, 0x86, 0x8A, 0xE8, 0x87}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Type);
        LZBitWriter w = TwoSymbolTables(c.Type, 6);
        w.Put(0, 1); // 'A'
        w.Put(1, 1); // clue, run of 3 more
        w.PutNumber(3);
        w.Put(1, 1); // clue, 0, 0: escaped byte
        w.PutNumber(0);
        w.Put(0, 1);
        w.Put('Z', 8);
        w.Put(0, 1); // 'A'
        w.Put(1, 1); // end
        w.PutNumber(0);
        w.Put(1, 1);
        LZBytes block = HuffBlock(w.Finish(), 6);
        EXPECT_EQ(Decode(block, 6), c.Expect);
    }
}

TEST(HUFFTest, RefusesDamagedStreams) {
    struct Case {
        const char *Name;
        LZBytes Payload;
        uint32_t Size;
    };
    std::vector<Case> cases;
    {
        LZBitWriter w = TwoSymbolTables(0x30FB, 4);
        w.Put(1, 1); // starts with a run: nothing to repeat
        w.PutNumber(3);
        w.Put(1, 1);
        w.PutNumber(0);
        w.Put(1, 1);
        cases.push_back({"leading run", w.Finish(), 4});
    }
    {
        LZBitWriter w = TwoSymbolTables(0x30FB, 2);
        w.Put(0, 1);
        w.Put(1, 1);
        w.PutNumber(5); // more than the destination holds
        w.Put(1, 1);
        w.PutNumber(0);
        w.Put(1, 1);
        cases.push_back({"run past the end", w.Finish(), 2});
    }
    {
        LZBitWriter w = TwoSymbolTables(0x30FB, 3);
        w.Put(0, 3); // three 'A', then the stream stops without an end code
        cases.push_back({"no end code", w.Finish(), 3});
    }
    {
        LZBitWriter w = TwoSymbolTables(0x30FB, 3);
        w.Put(0, 1); // one 'A' where three were declared
        w.Put(1, 1);
        w.PutNumber(0);
        w.Put(1, 1);
        cases.push_back({"short output", w.Finish(), 3});
    }
    {
        LZBitWriter w;
        w.Put(0x30FB, 16);
        w.Put(1, 24);
        w.Put('Z', 8);
        w.PutNumber(3); // three codes of length 1 cannot exist
        cases.push_back({"over-full code", w.Finish(), 1});
    }
    {
        LZBitWriter w;
        w.Put(0x30FB, 16);
        w.Put(1, 24);
        w.Put('Z', 8);
        for (int i = 0; i < 17; i++)
            w.PutNumber(i == 0 ? 1 : 0); // never full within 16 lengths
        cases.push_back({"code never full", w.Finish(), 1});
    }
    cases.push_back({"unknown filter", HuffStream(0x36FB, {{0, 24}, {'Z', 8}}), 0});
    cases.push_back({"empty payload", {}, 0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LZBytes block = HuffBlock(c.Payload, c.Size);
        LZBytes out = Guarded(c.Size);
        EXPECT_EQ(LZDecompressBounded(block.data(), static_cast<int>(block.size()), out.data(),
                                      static_cast<int>(c.Size)),
                  LZ_DECODE_FAILED);
        EXPECT_EQ(LZDecompress(block.data(), out.data()), 0);
        EXPECT_EQ(FirstChangedGuardByte(out, c.Size), -1);
    }
}

TEST(LZDecodeTest, RefusesDamagedJdlzAndComp) {
    struct Case {
        const char *Name;
        LZBytes Block;
        int Capacity;
    } cases[] = {
        // A match before the start of the output.
        {"jdlz match first", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 4, {0x01, 0x01, 0x00, 0x01}), 4},
        // Distance 3 after two literals.
        {"jdlz distance", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 5, {0x04, 0x01, 'a', 'b', 0x02, 0x00}), 5},
        // A near match longer than what is left of the output.
        {"jdlz length", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 5, {0x02, 0x01, 'a', 0x10, 0x00}), 5},
        // Not enough stream for the declared size.
        {"jdlz truncated", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 5, {0x00, 0x00, 'a', 'b'}), 5},
        {"jdlz too short", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 5, {}), 5},
        {"jdlz bigger than destination", LZWriteJDLZ(LZBytes(100, 1)), 99},
        {"jdlz size past source", LZWriteRawPayload(LZ_ID_JDLZ, 2, 0, 1, {0, 0, 'a'}, 400), 1},
        {"comp distance 0", LZWriteRawPayload(LZ_ID_COMP, 1, 0, 8, {0x02, 0x00, 'a', 0x00, 0x00}), 8},
        {"comp before start", LZWriteRawPayload(LZ_ID_COMP, 1, 0, 8, {0x02, 0x00, 'a', 0x00, 0x05}), 8},
        {"comp past destination", LZWriteCOMP(LZBytes(100, 7)), 50},
        {"comp stored past destination", LZWriteCOMP(LZBytes(100, 7), true), 50},
        {"comp truncated match", LZWriteRawPayload(LZ_ID_COMP, 1, 0, 8, {0x02, 0x00, 'a', 0x00}), 8},
        {"comp size below header", LZWriteRawPayload(LZ_ID_COMP, 1, 0, 8, {0x00}, 8), 8},
        {"raww past source", LZWriteRawPayload(LZ_ID_RAWW, 1, 0, 10, {1, 2, 3}, 10), 10},
        {"raww bigger than destination", LZWriteRAWW(LZBytes(10, 3)), 9},
        {"unknown id", LZWriteRawPayload(LZMakeID('Z', 'I', 'P', '!'), 1, 0, 1, {1}), 1},
        {"wrong version", LZWriteRawPayload(LZ_ID_JDLZ, 1, 0, 9, {0x08, 0x01, 0x41, 0x42, 0x43, 0x02, 0x03}),
         9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LZBytes out = Guarded(static_cast<size_t>(c.Capacity));
        EXPECT_EQ(
            LZDecompressBounded(c.Block.data(), static_cast<int>(c.Block.size()), out.data(), c.Capacity),
            LZ_DECODE_FAILED);
        EXPECT_EQ(FirstChangedGuardByte(out, static_cast<size_t>(c.Capacity)), -1);
    }
}

TEST(LZDecodeTest, NullPointersAndUnknownIdentifiersGiveZero) {
    LZBytes block = LZWriteRAWW({1, 2, 3});
    uint8_t out[4];
    EXPECT_EQ(LZDecompress(nullptr, out), 0);
    EXPECT_EQ(LZDecompress(block.data(), nullptr), 0);
    block[0] = 'X';
    EXPECT_EQ(LZDecompress(block.data(), out), 0);
}

TEST(LZDecodeTest, EveryTruncationOfEveryBlockIsRefused) {
    LZBytes data = Text(700);
    data.insert(data.end(), 300, 0);
    for (const LZBytes &block :
         {LZWriteJDLZ(data), LZWriteHUFF(data), LZWriteCOMP(data), LZWriteRAWW(data)}) {
        ASSERT_FALSE(block.empty());
        for (size_t n = 0; n < block.size(); n++) {
            // A copy of exactly n bytes, so that reading further is caught.
            LZBytes cut(block.begin(), block.begin() + static_cast<long>(n));
            LZBytes out = Guarded(data.size());
            int r = LZDecompressBounded(cut.data(), static_cast<int>(n), out.data(),
                                        static_cast<int>(data.size()));
            EXPECT_EQ(r, LZ_DECODE_FAILED) << "cut at " << n << " of " << block.size();
            EXPECT_EQ(FirstChangedGuardByte(out, data.size()), -1) << "cut at " << n;
        }
    }
}

TEST(InPlaceTest, DecodesAChainInsideItsBuffer) {
    for (const Sample &s : Samples()) {
        if (s.Data.empty())
            continue;
        SCOPED_TRACE(s.Name);
        int chainSize = 0;
        LZBytes buffer = LZWriteInPlaceChain(s.Data, 1500, &chainSize);
        ASSERT_TRUE(DecompressInPlace(buffer.data(), static_cast<int>(s.Data.size()), chainSize, false));
        buffer.resize(s.Data.size());
        EXPECT_EQ(buffer, s.Data);
    }
}

TEST(InPlaceTest, SeveralRecordsAreDecodedInTheirOrder) {
    LZBytes data = Text(30000);
    int chainSize = 0;
    LZBytes buffer = LZWriteInPlaceChain(data, 4000, &chainSize);
    LZInPlaceRecord first;
    std::memcpy(&first, buffer.data(), sizeof(first));
    EXPECT_NE(first.OutputOffset, 0u) << "the chain has more than one record";
    ASSERT_TRUE(DecompressInPlace(buffer.data(), static_cast<int>(data.size()), chainSize, true));
    buffer.resize(data.size());
    EXPECT_EQ(buffer, data);
}

TEST(InPlaceTest, NothingHappensForSizeZero) {
    LZBytes buffer(64, 0x5A);
    EXPECT_TRUE(DecompressInPlace(buffer.data(), 0, 64, false));
    EXPECT_EQ(buffer, LZBytes(64, 0x5A));
}

TEST(InPlaceTest, RefusesDamagedChains) {
    LZBytes data = Text(20000);
    int chainSize = 0;
    const LZBytes good = LZWriteInPlaceChain(data, 3000, &chainSize);
    auto setWord = [](LZBytes &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    struct Case {
        const char *Name;
        void (*Damage)(LZBytes &, decltype(setWord) &);
    } cases[] = {
        {"record length 0", [](LZBytes &b, decltype(setWord) &set) { set(b, 8, 0); }},
        {"record length past buffer", [](LZBytes &b, decltype(setWord) &set) { set(b, 8, 0x7FFFFFF0u); }},
        {"output past the end", [](LZBytes &b, decltype(setWord) &set) { set(b, 12, 0x10000000u); }},
        {"damaged block", [](LZBytes &b, decltype(setWord) &set) { set(b, 24 + 8, 0x01000000u); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LZBytes buffer = good;
        c.Damage(buffer, setWord);
        buffer.resize(good.size() + kGuard, kGuardByte);
        EXPECT_FALSE(DecompressInPlaceBounded(buffer.data(), static_cast<int>(good.size()),
                                              static_cast<int>(data.size()), false));
        EXPECT_EQ(FirstChangedGuardByte(buffer, good.size()), -1);
    }
    // A record that neither moves on nor gives any of the output would be
    // read for ever; the check runs in a child that a watchdog stops.
    EXPECT_EXIT(
        {
            alarm(10);
            LZBytes stuck = good;
            setWord(stuck, 4, 0);
            setWord(stuck, 8, 0);
            bool decoded = DecompressInPlaceBounded(stuck.data(), static_cast<int>(stuck.size()),
                                                    static_cast<int>(data.size()), false);
            std::fprintf(stderr, decoded ? "decoded\n" : "refused\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^refused\n$");
    // A chain of records that never ends fills the buffer and stops there.
    LZBytes loop(4096, 0);
    for (size_t at = 0; at + 24 <= loop.size(); at += 40) {
        setWord(loop, at + 4, 0);
        setWord(loop, at + 8, 40);
        setWord(loop, at + 12, 8);
    }
    EXPECT_FALSE(DecompressInPlaceBounded(loop.data(), 4096, 4096, false));
}

} // namespace

// A bundle-sized buffer: every codec keeps its sizes and offsets right past
// the 16-bit and 24-bit boundaries.
TEST(LZCodecTest, SixteenMebibytesRoundTripThroughEveryCodec) {
    LZBytes data;
    data.reserve(16u << 20);
    for (uint32_t piece = 0; data.size() < (16u << 20); ++piece) {
        LZBytes part = piece % 3 == 0 ? Text(200000) : piece % 3 == 1 ? Runs(150000) : Pseudo(50000, piece);
        data.insert(data.end(), part.begin(), part.end());
    }
    data.resize(16u << 20);
    struct Codec {
        const char *Name;
        LZBytes (*Write)(const LZBytes &);
    } codecs[] = {
        {"JDLZ", LZWriteJDLZ},
        {"HUFF", LZWriteHUFF},
        {"RAWW", LZWriteRAWW},
        {"COMP", [](const LZBytes &d) { return LZWriteCOMP(d); }},
    };
    for (const Codec &c : codecs) {
        SCOPED_TRACE(c.Name);
        LZBytes block = c.Write(data);
        ASSERT_GE(block.size(), 16u);
        EXPECT_EQ(HeaderOf(block).UncompressedSize, data.size());
        EXPECT_TRUE(Decode(block, static_cast<int>(data.size())) == data);
    }
}
