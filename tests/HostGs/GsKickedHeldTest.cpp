// Triangles kicked on path 1 while a strip program runs are held and drawn
// together later, and across the registers of a detail pass that may draw
// them again. Whatever looks at or changes GS memory in between (a
// transfer, an image, a read-back, a reset, the program's end) must find
// them drawn: each case is compared with the same packets sent one by one
// on path 2, where every packet's triangles are drawn at its end.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kW = 64, kH = 48;

// A Gouraud strip over rows 10 to 17, one tag with PRE and EOP, as the
// strip programs kick them: ST, RGBAQ, XYZF2 loops. Its triangles are
// short enough to be held all together.
Packet Strip(uint32_t seed, bool blend) {
    Rng rng{seed};
    Packet p;
    const uint32_t loops = 8;
    const uint32_t prim = PRIM_TRISTRIP | 1 << 3 | (blend ? 1 << 6 : 0);
    p.Tag(loops, true, 3, 0x412, 0, true, prim);
    for (uint32_t i = 0; i < loops; ++i) {
        const uint32_t x = (2 + i * 7 + rng.Below(3)) * 16, y = ((i & 1) ? 17 : 10) * 16 + rng.Below(16);
        p.Raw(0, 0x3F800000ull << 32 | 0x3F800000ull); // ST
        p.Raw(rng.Below(256) | uint64_t(rng.Below(256)) << 32, rng.Below(256) | uint64_t(0x80) << 32);
        p.Raw(x | uint64_t(y) << 32, uint64_t(rng.Below(1 << 20)) << 4);
    }
    return p;
}

Packet Writes(std::initializer_list<std::pair<uint32_t, uint64_t>> w) {
    Packet p;
    p.Ad(w);
    return p;
}

// Rows 8 to 23 of the frame copied into a frame-wide area at page 100.
Packet CopyOfRows() {
    return Writes({{REG_BITBLTBUF, 0 | 1ull << 16 | uint64_t(100 * 32) << 32 | 1ull << 48},
                   {REG_TRXPOS, 8ull << 16 | 8ull << 48},
                   {REG_TRXREG, kW | 16ull << 32},
                   {REG_TRXDIR, 2}});
}

// A 16 x 8 image over the strip's middle, sent as an IMAGE tag.
Packet ImageOverTheStrip() {
    Packet p;
    p.Ad({{REG_BITBLTBUF, uint64_t(0) << 32 | 1ull << 48},
          {REG_TRXPOS, 24ull << 32 | 11ull << 48},
          {REG_TRXREG, 16 | 8ull << 32},
          {REG_TRXDIR, 0}},
         false);
    const uint32_t quadwords = 16 * 8 / 4;
    p.Tag(quadwords, true, 0, 0, 2);
    for (uint32_t i = 0; i < quadwords; ++i)
        p.Raw(0x11223344ull * (i + 1), 0x55667788ull * (i + 3));
    return p;
}

std::vector<uint32_t> Block(uint32_t colour) {
    return std::vector<uint32_t>(16 * 8, colour);
}

struct Seen {
    uint64_t Digest;
    std::vector<uint32_t> Read; // what a read-back returned
};

enum class Between {
    Nothing,         // the program's end only
    OverlappingKick, // a blended strip of another set-up over the first
    LocalCopy,       // a local-to-local transfer kicked as A+D
    ImageOnPath2,    // an image sent on path 2
    UploadedImage,   // the host's image upload
    DownloadedImage, // the host's read-back of the frame
    Reset,           // a power-on reset that clears memory
};

// What happens after the strip is kicked, before the program would end.
void Observe(Between what, Seen &seen, void (*send)(const Packet &)) {
    switch (what) {
    case Between::Nothing:
        break;
    case Between::OverlappingKick:
        send(Writes({{REG_ALPHA_1, Alpha(0, 1, 2, 1, 0x40)}}));
        send(Strip(7, true));
        break;
    case Between::LocalCopy:
        send(CopyOfRows());
        break;
    case Between::ImageOnPath2:
        SendPath2(ImageOverTheStrip());
        break;
    case Between::UploadedImage: {
        const std::vector<uint32_t> b = Block(0xA5C3E1F0);
        UploadImage(PSMCT32, 0, 1, 20, 12, 16, 8, b.data(), 16 * 8 * 4);
        break;
    }
    case Between::DownloadedImage:
        seen.Read.assign(kW * kH, 0);
        DownloadImage(PSMCT32, 0, 1, 0, 0, kW, kH, seen.Read.data(), kW * kH * 4);
        break;
    case Between::Reset:
        PowerOnReset(true);
        break;
    }
}

std::vector<uint64_t> gKickMemory;
uint64_t gUntouched = 0; // memory as the scene starts

// As a strip program kicks it: from VU memory, with the kicked triangles
// kept until the program returns.
void Kick(const Packet &p) {
    gKickMemory.assign(1024 * 2, 0);
    std::memcpy(gKickMemory.data(), p.Q.data(), p.Q.size() * 8);
    GifKickPath1(reinterpret_cast<const uint8_t *>(gKickMemory.data()), 0, 1024);
}

// The other context's texture, filter, clamp and blend, as a model's detail
// pass sets them before it draws the first pass's strip again.
Packet DetailRegisters() {
    return Writes({{REG_TEX0_2, Tex0(200 * 32, 1, PSMCT32, 4, 4, 1, 0)},
                   {REG_TEX1_2, 1u << 5 | 1u << 6},
                   {REG_CLAMP_2, 0},
                   {REG_ALPHA_2, Alpha(1, 2, 0, 2)}});
}

Seen Drawn(Between what, bool kicked, bool detailRegisters) {
    StartScene(kW, kH);
    Fill(kW, kH, 0x20406080);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    void (*send)(const Packet &) = kicked ? Kick : SendPath2;
    Seen seen;
    if (kicked)
        GifKeepKickedTriangles(true);
    send(Strip(3, false));
    // The strip is held (else the case would test nothing): not drawn yet.
    // Drawing workers hold it too, but draw it whenever memory is looked
    // at (they have nothing after it).
    const bool seenHeld = kicked && DrawWorkers() == 1;
    if (seenHeld) {
        EXPECT_EQ(MemoryDigest(4u << 20), gUntouched) << "the kicked strip was drawn at once";
    }
    if (detailRegisters) {
        send(DetailRegisters());
        if (seenHeld) {
            EXPECT_EQ(MemoryDigest(4u << 20), gUntouched) << "the kicked strip was drawn at the registers";
        }
    }
    Observe(what, seen, send);
    if (kicked)
        GifKeepKickedTriangles(false);
    seen.Digest = MemoryDigest(4u << 20);
    return seen;
}

TEST(GsKickedHeld, WhatLooksAtMemoryFindsTheKickedTrianglesDrawn) {
    const struct {
        Between What;
        const char *Name;
    } cases[] = {
        {Between::Nothing, "nothing"},
        {Between::OverlappingKick, "a blended strip over it"},
        {Between::LocalCopy, "a local copy"},
        {Between::ImageOnPath2, "an image on path 2"},
        {Between::UploadedImage, "an uploaded image"},
        {Between::DownloadedImage, "a read-back"},
        {Between::Reset, "a reset"},
    };
    StartScene(kW, kH);
    Fill(kW, kH, 0x20406080);
    gUntouched = MemoryDigest(4u << 20);
    for (const auto &c : cases)
        for (const bool detailRegisters : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.Name << (detailRegisters ? ", after a detail pass's registers" : ""));
            const Seen one = Drawn(c.What, false, detailRegisters),
                       held = Drawn(c.What, true, detailRegisters);
            EXPECT_EQ(held.Digest, one.Digest);
            EXPECT_EQ(held.Read, one.Read);
            // The strip draws something (all of memory is cleared by the reset).
            if (c.What != Between::Reset) {
                EXPECT_NE(one.Digest, gUntouched);
            }
        }
}

} // namespace
