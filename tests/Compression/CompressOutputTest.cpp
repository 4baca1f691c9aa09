// The compressors' output is part of the disc format's history: the same
// input always gives the same block. Blocks of a fixed corpus are compared
// with their digests as the encoders have always written them.

#include "Misc/LZCompress.hpp"
#include "Misc/MD5.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Next(uint32_t &s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Tuning-file-like text: words, numbers and repeated lines at every
// distance the far form reaches and beyond it.
Bytes Text(size_t n, uint32_t seed) {
    static const char *words[] = {"mass ",  "power ", "grip ", "1.25 ", "gear ",    "drift ", "\n",
                                  "track ", "lap ",   "0 ",    "car ",  "nitrous ", "{ ",     "} "};
    Bytes v;
    uint32_t s = seed;
    while (v.size() < n) {
        uint32_t r = Next(s);
        if (r % 17 == 0 && v.size() > 64) {
            // A copy of something earlier, near or far.
            size_t back = 1 + Next(s) % std::min<size_t>(v.size(), 3000);
            size_t len = 3 + Next(s) % 60;
            for (size_t i = 0; i < len; i++)
                v.push_back(v[v.size() - back]);
            continue;
        }
        const char *w = words[r % 14];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

Bytes Binary(size_t n, uint32_t seed) {
    Bytes v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; i++) {
        uint32_t r = Next(s);
        // Floats and small integers in 4-byte fields, some runs.
        v[i] =
            (i & 3) == 3 ? static_cast<uint8_t>(0x3F + (r & 1)) : (r % 5 == 0 ? 0 : static_cast<uint8_t>(r));
        if (r % 97 == 0) {
            size_t run = std::min<size_t>(n - i, 1 + Next(s) % 5000);
            std::memset(v.data() + i, static_cast<int>(r >> 8), run);
            i += run - 1;
        }
    }
    return v;
}

struct Piece {
    const char *Name;
    Bytes Data;
    const char *LZCompressDigest;
    const char *JLZCompressDigest;
};

std::string Digest(const uint8_t *p, int n) {
    MD5 md5;
    md5.Update(p, n);
    md5.GetRaw();
    return md5.strMD5;
}

TEST(CompressOutput, BlocksOfAFixedCorpusAreUnchanged) {
    Bytes mixed = Text(150000, 11);
    Bytes bin = Binary(120000, 12);
    mixed.insert(mixed.end(), bin.begin(), bin.end());
    mixed.insert(mixed.end(), mixed.begin(), mixed.begin() + 5000);
    Piece pieces[] = {
        {"empty", {}, "fe4491d6271ce4eb09d26ebc889c02bb", "c1808ab6a4e51d96fcff5966c5bda738"},
        {"three", {1, 2, 3}, "013838706b918bbec830350ed5d35b99", "013838706b918bbec830350ed5d35b99"},
        {"zeros", Bytes(70000, 0), "a851aae3d11450e5ed8942199ba4fa96", "c55cc530b13d6c5b9c1a7dbaa2b2aec8"},
        {"text", Text(200000, 5), "8ea7c6f0bcdfaf5c71e194d5ccc619b0", "8ea7c6f0bcdfaf5c71e194d5ccc619b0"},
        {"binary", Binary(200000, 6), "5940a4b4501464ebb56d699f2ee9b596", "37c29fc266297eb43ab659090c8ed99b"},
        {"mixed", mixed, "5f900522d536d309e5811d791c77a01c", "5f900522d536d309e5811d791c77a01c"},
    };
    for (const Piece &p : pieces) {
        const int n = static_cast<int>(p.Data.size());
        Bytes out(static_cast<size_t>(LZGetMaxCompressedSize(n)));
        int lz = LZCompress(p.Data.data(), n, out.data());
        ASSERT_GT(lz, 0) << p.Name;
        EXPECT_EQ(Digest(out.data(), lz), p.LZCompressDigest) << p.Name;
        int jlz = JLZCompress(p.Data.data(), n, out.data());
        ASSERT_GT(jlz, 0) << p.Name;
        EXPECT_EQ(Digest(out.data(), jlz), p.JLZCompressDigest) << p.Name;
        // And the block gives the data back.
        Bytes back(p.Data.size() + 1);
        EXPECT_EQ(LZDecompressBounded(out.data(), jlz, back.data(), n), n) << p.Name;
        back.resize(p.Data.size());
        EXPECT_TRUE(back == p.Data) << p.Name;
    }
}

} // namespace
