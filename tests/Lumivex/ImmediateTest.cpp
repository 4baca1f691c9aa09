// Immediate strips, batch strips, screen-space and world-space quads, masks
// and scissors: the packets as the strip program and the GS read them.

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/ePolyRenderE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace RenderData;

// Gives the exact bit pattern of a float, so that packet words can be compared as integers.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Each test queues packets through the real render calls into the player 1 target and then reads
// the words back from the texture's list. The target and the texture lists are global, so whatever
// a test changes there has to be undone in TearDown.
struct Immediate : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eInitAlphaLists();
        TexturePackSource pack;
        pack.Name = "IMMPACK";
        pack.Filename = "IMMPACK.BIN";
        pack.Textures.push_back(Texture32("IMM_A", 16, 16, 1));
        pack.Textures.push_back(Texture32("IMM_MASK", 16, 16, 2));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        a = GetTextureInfo(bStringHash("IMM_A"), 0, 0);
        mask = GetTextureInfo(bStringHash("IMM_MASK"), 0, 0);
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        saved = *eGetRenderTarget(TARGET_PLAYER1);
        target = eGetRenderTarget(TARGET_PLAYER1);
        // Plain and aspect mapping get different scales and offsets, so a quad sent through the
        // wrong one lands on other numbers: x = 10 becomes 10 * 16 + 1024 = 1184 plain, but 10 *
        // 20 = 200 with aspect.
        target->ScaleX = target->ScaleY = 16.0f;
        target->OffsetX = target->OffsetY = 1024.0f;
        target->ScaleAspectX = 20.0f, target->ScaleAspectY = 8.0f;
        target->OffsetAspectX = target->OffsetAspectY = 0.0f;
        target->ZMax = 65535.0f;
        target->ID = TARGET_PLAYER1;
        eSetCurrentRenderTarget(target);
    }
    void TearDown() override {
        *target = saved;
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        // This writes to a texture looked up from the bundle, so it has to come before the bundle
        // is released.
        a->ApplyAlphaSorting = 0;
        bundle.reset();
        eFreeFrameMallocBuffers();
    }
    // Null means that the texture has no active texture, which callers must allow for when nothing
    // was queued.
    eDmaDataList *List(TextureInfo *t) {
        eActiveTexture *at = t->GetPlatInfo()->pActiveTexture.get();
        return at ? at->pDmaDataList[TARGET_PLAYER1] : nullptr;
    }
    // New packets go to the tail, so this finds the one queued last. A null or empty list gives
    // null.
    static eDmaData *Last(eDmaDataList *l) {
        eDmaData *n = l ? l->Head : nullptr;
        while (n && n->Next)
            n = n->Next;
        return n;
    }
    std::unique_ptr<Bundle> bundle;
    TextureInfo *a = nullptr, *mask = nullptr;
    eRenderTarget saved{}, *target = nullptr;
    eView dummyView;
};

TEST_F(Immediate, StripPacketLayout) {
    // The header3 values follow (n - 2) / 4 rounded down: 5 vertices give 0, 6 give 1, 32 give 7.
    // The size follows the padded count instead, so 5 and 6 vertices both take 16 quadwords.
    struct Case {
        int n, qw, header3;
    } cases[] = {{5, 16, 0}, {6, 16, 1}, {4, 10, 0}, {3, 10, 0}, {32, 52, 7}};
    for (const Case &c : cases) {
        ASSERT_EQ(eBeginStrip(a, c.n, nullptr), 1);
        EXPECT_EQ(es_qwsize, c.qw) << c.n;
        // Each array is padded to a multiple of four vertices. For n = 5, av is 8: positions take
        // 24 words from word 12, colours 8 from word 37, coordinates 16 from word 46, and the
        // closing word is 62, which makes 64 words or 16 quadwords.
        const int av = (c.n + 3) & ~3;
        const uint32_t *p = es_data_start;
        EXPECT_EQ(p[0], 0x6E018000u);
        EXPECT_EQ(p[1], uint32_t(c.n) << 16 | uint32_t(c.header3) << 24) << c.n;
        EXPECT_EQ(p[2], 0x6001C001u);
        EXPECT_EQ(p[4], 0x6802C002u);
        EXPECT_EQ(p[11], 0x6C008005u | uint32_t(3 * av / 4) << 16);
        EXPECT_EQ(p[12 + 3 * av], 0x6E00802Du | uint32_t(av) << 16);
        EXPECT_EQ(p[13 + 4 * av], 0x6C00801Du | uint32_t(av / 2) << 16);
        for (int i = 0; i < c.n; ++i) {
            // Only the position is stored through a call; the colour and coordinate pointers are
            // moved on by hand below. With x fixed, y rising and z falling, the box's largest y
            // and smallest z both come from the last vertex.
            eAddVertex(7.0f, float(i), float(-i));
            std::memset(es_data_colour, 0x80, 4);
            es_data_colour += 4;
            es_data_uv += 2;
        }
        // A vertex more than the strip has is refused.
        eAddVertex(1000.0f, 1000.0f, 1000.0f);
        // Six floats, the three minima and then the three maxima. The refused vertex at 1000 would
        // show up here if it had been counted.
        const float *box = reinterpret_cast<const float *>(p + 5);
        EXPECT_EQ(box[0], 7.0f);
        EXPECT_EQ(box[3], 7.0f);
        EXPECT_EQ(box[4], float(c.n - 1));
        EXPECT_EQ(box[2], float(1 - c.n));
        // Positions are stored by axis in groups of four, so words 12 to 15 hold four x values and
        // the first y follows them.
        EXPECT_EQ(reinterpret_cast<const float *>(p + 12)[4], 0.0f); // y of vertex 0
        ASSERT_EQ(eEndStrip(nullptr), 1);
        EXPECT_EQ(p[14 + 6 * av], 0x14000000u); // MSCAL 0 after the coordinates
        eDmaData *node = Last(List(a));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Type, EDMA_POLY3D);
        EXPECT_EQ(node->QWordSize, c.qw);
        EXPECT_EQ(node->pData, p);
    }
}

TEST_F(Immediate, BatchStripsShareTwoVertices) {
    // A batch holds up to five vertices and the next one starts on the last two of it, so the
    // starts are three apart: 11 vertices give 0-4, 3-7 and 6-10. Two vertices make no triangle
    // and queue nothing.
    struct Case {
        int n;
        std::vector<int> firsts;
    } cases[] = {{5, {0}}, {6, {0, 3}}, {8, {0, 3}}, {2, {}}, {11, {0, 3, 6}}};
    for (const Case &c : cases) {
        // The check below walks the whole list, so strips of the previous case must be gone first.
        eDeleteActiveTextures(&SolidTextureList);
        ASSERT_EQ(exBeginStrip(a, c.n, nullptr), 1);
        for (int i = 0; i < c.n; ++i) {
            exAddVertex(bVector3(float(i), 0, 0));
            exAddColour(0x80808080u);
            exAddUV(float(i), 0.5f);
        }
        EXPECT_EQ(exEndStrip(nullptr), 1);
        std::vector<int> firsts;
        for (eDmaData *n = List(a) ? List(a)->Head : nullptr; n; n = n->Next)
            if (n->Type == EDMA_POLY3D) {
                const auto *p = static_cast<const uint32_t *>(n->pData);
                // Vertex i was given x = i, so the first x of a packet tells which vertex it
                // starts from.
                firsts.push_back(int(reinterpret_cast<const float *>(p + 12)[0]));
                // The second vertex has (t, s).
                const int count = int(p[1] >> 16 & 0xFF), av = (count + 3) & ~3;
                const float *uv = reinterpret_cast<const float *>(p + 14 + 4 * av);
                EXPECT_EQ(uv[2], 0.5f);
                EXPECT_EQ(uv[3], float(firsts.back() + 1));
            }
        EXPECT_EQ(firsts, c.firsts) << c.n;
    }
    EXPECT_EQ(exBeginStrip(a, 97, nullptr), 0);
    EXPECT_EQ(exBeginStrip(a, 96, nullptr), 1);
}

TEST_F(Immediate, ImageByteSizes) {
    // The sizes show the limits: a width of 2048 counts as 1024, 4 by 4 takes as much as 8 by 8,
    // level 1 halves both sides, and 9 by 9 at 4 bits needs 40.5 bytes but gets 48, the next
    // multiple of 16. The 24-bit format gives 0.
    struct Case {
        int w, h, comp, level, bytes;
    } cases[] = {{4, 4, TEXCOMP_8BIT, 0, 64},     {2048, 8, TEXCOMP_32BIT, 0, 1024 * 8 * 4},
                 {64, 64, TEXCOMP_24BIT, 0, 0},   {64, 32, TEXCOMP_4BIT, 1, 32 * 16 / 2},
                 {16, 16, TEXCOMP_16BIT, 0, 512}, {9, 9, TEXCOMP_4BIT, 0, 48}};
    for (const Case &c : cases) {
        a->Width = int16_t(c.w), a->Height = int16_t(c.h);
        a->ImageCompressionType = uint8_t(c.comp);
        EXPECT_EQ(GetImageDataByteSize(a, c.level), c.bytes) << c.w << "x" << c.h;
    }
    // A new poly already maps the whole texture, from (0, 0) at corner 0 to (1, 1) at corner 2.
    // TestPoly relies on this and leaves UVs alone.
    ePoly poly;
    EXPECT_EQ(poly.UVs[0][0], 0.0f);
    EXPECT_EQ(poly.UVs[2][0], 1.0f);
    EXPECT_EQ(poly.UVs[2][1], 1.0f);
}

// The corners run round the rectangle, and each has its own depth, colour bytes and mask
// coordinate, so a swapped corner or channel changes the packet.
ePoly TestPoly() {
    ePoly p;
    const float xy[4][2] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}};
    for (int i = 0; i < 4; ++i) {
        p.Vertices[i] = bVector3(xy[i][0], xy[i][1], 2.0f + float(i));
        for (int c = 0; c < 4; ++c)
            p.Colours[i][c] = uint8_t(0x10 * i + c);
        p.UVsMask[i][0] = 0.25f * float(i);
        p.UVsMask[i][1] = 0.5f;
    }
    return p;
}

TEST_F(Immediate, ScreenQuadPacket) {
    ePoly p = TestPoly();
    p.flags = 0;
    eView &view = dummyView;
    view.Render(&p, a, 0);
    eDmaData *node = Last(List(a));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Type, EDMA_DIRECT);
    // One quadword of tag and three for each of the four vertices: coordinates, colour, position.
    EXPECT_EQ(node->QWordSize, 13);
    const auto *q = static_cast<const uint64_t *>(node->pData);
    EXPECT_EQ(q[0], 1 | 1ull << 15 | 1ull << 46 | 0x5Cull << 47 | 12ull << 60);
    EXPECT_EQ(q[1], 0x512512512512ull);
    // A strip needs the corners in zigzag order. Sent as 0, 1, 3, 2, the two triangles share the
    // edge from 1 to 3 and cover the rectangle; in the order 0, 1, 2, 3 they would overlap and
    // leave a gap.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        const uint64_t *r = q + 2 + 6 * i;
        const int v = order[i];
        EXPECT_EQ(r[0], Bits(p.UVs[v][0]) | uint64_t(Bits(p.UVs[v][1])) << 32);
        EXPECT_EQ(r[1], Bits(1.0f));
        EXPECT_EQ(r[2], p.Colours[v][0] | uint64_t(p.Colours[v][1]) << 32);
        uint64_t x = uint64_t(p.Vertices[v].x * 16 + 1024), y = uint64_t(p.Vertices[v].y * 16 + 1024);
        EXPECT_EQ(r[4], x | y << 32);
        EXPECT_EQ(r[5], uint64_t((2 + v) * 16));
    }
    // Aspect mapping; a front-end quad at the target's far depth whatever its z.
    p.flags = 1;
    p.Flailer = 3;
    view.Render(&p, a, 0);
    q = static_cast<const uint64_t *>(Last(List(a))->pData);
    // Words 6 and 7 are the position of the first vertex, after two words of tag and four of
    // coordinates and colour.
    EXPECT_EQ(q[6], uint64_t(10 * 20) | uint64_t(20 * 8) << 32);
    EXPECT_EQ(q[7], uint64_t(65535 * 16));
    // Sorted: one key, sorting by the layer of vertex 0.
    a->ApplyAlphaSorting = 1;
    p.Vertices[0].z = 17.0f;
    view.Render(&p, a, 0);
    eAlphaList &l = RenderTargetAlphaLists[TARGET_PLAYER1];
    // The two quads drawn before sorting was turned on left no key, so the count is exactly 1.
    ASSERT_EQ(l.NumKeys, 1);
    EXPECT_EQ(l.Head->Z, 6.0f - 65535.0f);
    EXPECT_EQ(l.Head->DmaDataList->Head->QWordSize, 13);
}

TEST_F(Immediate, WorldQuadPacket) {
    ePoly p = TestPoly();
    // Ten quadwords, the layout of a four-vertex strip: headers at words 11, 24 and 29, the
    // closing word at 38.
    uint32_t w[40];
    BuildWorldQuadPacket(w, &p, 0.0f);
    const uint32_t fixed[][2] = {
        {0, 0x6E018000u},  {1, 0x00040000u},  {2, 0x6001C001u},  {3, 0}, {4, 0x6802C002u}, {11, 0x6C03C005u},
        {24, 0x6E04C02Du}, {29, 0x6C02C01Du}, {38, 0x14000000u}, {39, 0}};
    for (auto [at, v] : fixed)
        EXPECT_EQ(w[at], v) << at;
    const float box[6] = {10, 20, 2, 30, 40, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w[5 + i], Bits(box[i]));
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w[12 + i], Bits(p.Vertices[order[i]].x));
        EXPECT_EQ(w[16 + i], Bits(p.Vertices[order[i]].y));
        EXPECT_EQ(w[20 + i], Bits(p.Vertices[order[i]].z));
    }
    EXPECT_EQ(w[25], 0x03020100u);
    EXPECT_EQ(w[28], 0x33323130u);
    EXPECT_EQ(w[30], Bits(0.0f));
    EXPECT_EQ(w[32], Bits(0.0f)); // t1
    EXPECT_EQ(w[33], Bits(1.0f)); // s1
    // With a size other than 0 the box no longer spans the corners but reaches that far on each
    // side of vertex 0: (10, 20, 2) with 2 gives 8, 18, 0 to 12, 22, 4.
    BuildWorldQuadPacket(w, &p, 2.0f);
    const float box2[6] = {8, 18, 0, 12, 22, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w[5 + i], Bits(box2[i]));
    dummyView.Render(&p, a, eGetIdentityMatrix(), 0, 0.0f);
    eDmaDataList *l = List(a);
    ASSERT_NE(l, nullptr);
    // The matrix has to be queued ahead of the quad, since the list is read from its head.
    EXPECT_EQ(l->Head->Type, EDMA_SET_LOCAL_WORLD);
    EXPECT_EQ(Last(l)->Type, EDMA_POLY3D);
    EXPECT_EQ(Last(l)->QWordSize, 10);
    // Without a local world the quad is not queued: no other model's matrix
    // places it.
    const eDmaData *before = Last(l);
    dummyView.Render(&p, a, nullptr, 0, 0.0f);
    EXPECT_EQ(Last(List(a)), before);
}

TEST_F(Immediate, ScissorsMasksAndBuffers) {
    eDmaDataList list;
    list.Init();
    // The arguments are x, y, width and height, and the register takes inclusive ends: y runs from
    // 20 to 20 + 5 - 1 = 24. A width of 0 ends at 9, before its start at 10, which leaves an empty
    // area.
    SetScissorArea(&list, 10, 20, 0, 5);
    ASSERT_NE(list.Head, nullptr);
    const auto *q = static_cast<const uint64_t *>(list.Head->pData);
    EXPECT_EQ(q[0], 2 | 1ull << 15 | 1ull << 60);
    EXPECT_EQ(q[2], 10u | 9ull << 16 | 20ull << 32 | 24ull << 48);
    EXPECT_EQ(q[3], 0x40u);
    EXPECT_EQ(q[5], 0x41u);
    eDmaData *first = list.Head;
    // A negative width queues nothing, so the first node stays the last.
    SetScissorArea(&list, 10, 20, -1, 5);
    EXPECT_EQ(first->Next, nullptr);
    EXPECT_EQ(CombineFrameBufferMask(&list, 0xFF000000u), 0);
    q = static_cast<const uint64_t *>(first->Next->pData);
    EXPECT_EQ(q[3], 0x4Cu);
    // The new mask is added to the target's own with OR, so bits that were already protected stay
    // so.
    EXPECT_EQ(q[2] >> 32, uint64_t(uint32_t(target->FrameWriteMask) | 0xFF000000u));

    // Masked quad: the mask pass writes alpha only, the content blends by it,
    // and the texture's settings come back afterwards.
    a->AlphaBlendType = TEXBLEND_BLEND;
    TextureInfoPlatInfo *tp = a->GetPlatInfo(), *mp = mask->GetPlatInfo();
    // Different values for the two textures, so that settings left changed or restored to the
    // wrong texture would be noticed.
    tp->AlphaBits = 0x44, mp->AlphaBits = 0x11;
    ePoly p = TestPoly();
    dummyView.Render(&p, a, mask, 0);
    EXPECT_EQ(tp->AlphaBits, 0x44);
    EXPECT_EQ(mp->AlphaBits, 0x11);
    EXPECT_EQ(tp->Special, 0);
    ASSERT_NE(Last(List(mask)), nullptr);
    const auto *mq = static_cast<const uint64_t *>(Last(List(mask))->pData);
    // Corner 0 has (0, 0.5) in UVsMask but (0, 0) in UVs, so the second value proves which set was
    // used.
    EXPECT_EQ(mq[2], uint64_t(Bits(0.0f)) | uint64_t(Bits(0.5f)) << 32); // mask coordinates

    unsigned char buffer[48] = {};
    dummyView.RenderBuffer(buffer, 40, a, nullptr, nullptr);
    // Only whole quadwords count: 40 bytes are two and a half, and two are queued. The node points
    // at the caller's buffer, which must therefore live until the list has been read.
    EXPECT_EQ(Last(List(a))->QWordSize, 2);
    EXPECT_EQ(Last(List(a))->pData, buffer);
}

} // namespace
