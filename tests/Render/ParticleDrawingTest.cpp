// Particle drawing: the quad and flip-book helpers, and the GS packet of a
// sprite cloud as the frame display receives it.

#include "../Lumivex/RenderDataSupport.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/ParticlePlat.hpp"
#include "Render/ParticleQuad.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace RenderData;

// Checks the flip-book, constraint and corner helpers by calling them directly, then draws small
// clouds and reads back the packets left in frame memory. A packet test calls Start, adds
// particles one by one, and ends with PlatEndParticleRender, which submits the packet or drops it.
// Expected works out a particle's registers separately, from the same projection that SetUp puts
// into the matrices. The buffer position, render target and texture and alpha lists are globals,
// so SetUp prepares them and TearDown clears up after each test.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// The first value goes into the high half. 1 becomes 65535 and fractions are cut, so 0.25 is
// stored as 16383. Both values must lie in 0 to 1.
unsigned int Pack(float hi, float lo) {
    return static_cast<unsigned int>(hi * 65535.0f) << 16 | static_cast<unsigned int>(lo * 65535.0f);
}

// ---- quad and flip-book helpers ----

TEST(ParticleQuad, FlipBookCellsOfARectangle) {
    // Frames run along the rows from the top left. Frame 5 of 4x4 is column 1, row 1. Frame 9 of
    // 8x8 is also column 1, row 1, but in a rectangle from 0.5 to 1 across, so its left edge is
    // 0.5 + 0.5 / 8 = 0.5625 and its top is 1 / 8.
    struct Case {
        EffectParticleAnimation grid;
        int frame;
        float l, t, r, b;     // the rectangle
        float el, et, er, eb; // the cell expected
    } cases[] = {
        {ANIMATE_PARTICLE_4x4, 0, 0, 0, 1, 1, 0, 0, 0.25f, 0.25f},
        {ANIMATE_PARTICLE_4x4, 5, 0, 0, 1, 1, 0.25f, 0.25f, 0.5f, 0.5f},
        {ANIMATE_PARTICLE_2x2, 3, 0, 0, 1, 1, 0.5f, 0.5f, 1, 1},
        // twice as tall as wide: cells twice as tall as wide
        {ANIMATE_PARTICLE_2x2, 1, 0, 0, 0.25f, 0.5f, 0.125f, 0, 0.25f, 0.25f},
        {ANIMATE_PARTICLE_8x8, 9, 0.5f, 0, 1, 1, 0.5625f, 0.125f, 0.625f, 0.25f},
    };
    for (const Case &c : cases) {
        // start holds left and top, end holds right and bottom; both are rewritten in place with
        // the cell.
        unsigned int start = Pack(c.l, c.t), end = Pack(c.r, c.b);
        GetAnimatedUVs(c.grid, c.frame, &start, &end);
        float l, t, r, b;
        GET_UVS(start, end, l, t, r, b);
        // About four steps of the 16-bit coordinates, which leaves room for the fractions cut in
        // packing and in dividing into cells.
        const float e = 1.0f / 16384.0f;
        EXPECT_NEAR(l, c.el, e) << c.frame;
        EXPECT_NEAR(t, c.et, e) << c.frame;
        EXPECT_NEAR(r, c.er, e) << c.frame;
        EXPECT_NEAR(b, c.eb, e) << c.frame;
    }
    unsigned int start = 0x12345678u, end = 0x9ABCDEF0u;
    GetAnimatedUVs(ANIMATE_PARTICLE_NONE, 3, &start, &end);
    EXPECT_EQ(start, 0x12345678u) << "no flip-book, no change";
    EXPECT_EQ(end, 0x9ABCDEF0u);
}

TEST(ParticleQuad, ConstraintBasesAndCorners) {
    const unsigned short quarter = 0x4000; // 90 degrees
    // On the YZ and XY planes a quarter turn takes right to up, and up to minus right. XZ turns
    // the other way: right goes to minus up, and up to right.
    struct Case {
        EffectParticleConstraint c;
        bVector4 right0, up0, right90, up90;
    } cases[] = {
        {CONSTRAIN_PARTICLE_YZ_AXIS, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}},
        {CONSTRAIN_PARTICLE_XZ_AXIS, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}},
        {CONSTRAIN_PARTICLE_XY_AXIS, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},
    };
    // Directions must have w exactly 0 and points exactly 1, so w gets no tolerance; the other
    // components come out of sines and cosines.
    auto near = [](const bVector4 &a, const bVector4 &b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
               a.w == b.w;
    };
    for (const Case &c : cases) {
        bVector4 r, u;
        unsigned short a = 0;
        ASSERT_TRUE(GetConstraintBasis(c.c, r, u, a, nullptr));
        EXPECT_TRUE(near(r, c.right0) && near(u, c.up0)) << c.c;
        a = quarter;
        ASSERT_TRUE(GetConstraintBasis(c.c, r, u, a, nullptr));
        EXPECT_TRUE(near(r, c.right90) && near(u, c.up90)) << c.c;
    }
    // The camera's plane: the view matrix's first two columns, turned.
    bMatrix4 view{bVector4(0, 0, 1, 0), bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(5, 6, 7, 1)};
    // Odd starting values, so that a refused call which still wrote to its outputs would show.
    bVector4 r(9, 9, 9, 9), u(8, 8, 8, 8);
    unsigned short a = 0;
    // The camera's plane cannot be worked out without a view matrix, so null is refused here,
    // whereas the fixed planes above accept it.
    EXPECT_FALSE(GetConstraintBasis(CONSTRAIN_PARTICLE_CAMERA, r, u, a, nullptr));
    EXPECT_EQ(r.x, 9.0f) << "left as it was";
    EXPECT_EQ(u.w, 8.0f);
    EXPECT_FALSE(GetConstraintBasis(CONSTRAIN_PARTICLE_NONE, r, u, a, &view));
    // 4 stands for a value that is none of the constraints handled.
    EXPECT_FALSE(GetConstraintBasis(static_cast<EffectParticleConstraint>(4), r, u, a, &view));
    ASSERT_TRUE(GetConstraintBasis(CONSTRAIN_PARTICLE_CAMERA, r, u, a, &view));
    // The columns are read from the three axis rows: the x components 0, 1, 0 make right and the y
    // components 0, 0, 1 make up. The view's position row plays no part.
    EXPECT_TRUE(near(r, bVector4(0, 1, 0, 0)) && near(u, bVector4(0, 0, 1, 0)));

    // Right and up are half extents, so this quad is 2 wide and 4 tall. The corners come as
    // left-up, left-down, right-up and right-down, and keep the centre's w of 1.
    bVector4 centre(10, 20, 30, 1), right(1, 0, 0, 0), up(0, 2, 0, 0), c0, c1, c2, c3;
    AdjustConstrainedParticle(centre, right, up, c0, c1, c2, c3);
    EXPECT_TRUE(near(c0, bVector4(9, 22, 30, 1)));
    EXPECT_TRUE(near(c1, bVector4(9, 18, 30, 1)));
    EXPECT_TRUE(near(c2, bVector4(11, 22, 30, 1)));
    EXPECT_TRUE(near(c3, bVector4(11, 18, 30, 1)));
}

// ---- the sprite packet ----

constexpr float kH = 400.0f;

// View space is world space; the screen puts view (x, y) at
// (2048 + 400 x / z, 2048 - 400 y / z) with depth 0.5 / z; the clip volume is
// |x|, |y| <= z and z >= 0.5.
struct ParticlePacket : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eInitAlphaLists();
        TexturePackSource pack;
        pack.Name = "PTCPACK";
        pack.Filename = "PTCPACK.BIN";
        pack.Textures.push_back(Texture32("PTC_SMOKE", 16, 16, 3));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        texture = GetTextureInfo(bStringHash("PTC_SMOKE"), 0, 0);
        ASSERT_NE(texture, nullptr);
        eAllocateFrameMallocBuffers(64 * 1024, 0);
        // The player's target is shared by the whole program, so it is copied before the ID is
        // changed and put back in TearDown.
        saved = *eGetRenderTarget(TARGET_PLAYER1);
        target = eGetRenderTarget(TARGET_PLAYER1);
        target->ID = TARGET_PLAYER1;
        eSetCurrentRenderTarget(target);
        worldView =
            bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
        // The third row copies view z into w, and the divide by w gives the perspective. A point
        // at (2, 1, 10) lands on x = 2048 + 80 = 2128, y = 2048 - 40 = 2008, with depth 0.05.
        worldScreen = bMatrix4{bVector4(kH, 0, 0, 0), bVector4(0, -kH, 0, 0), bVector4(2048, 2048, 0, 1),
                               bVector4(0, 0, 0.5f, 0)};
        // Clip z is 1 - z and w is z, so the test clip z <= w becomes z >= 0.5.
        worldClip =
            bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, -1, 1), bVector4(0, 0, 1, 0)};
        info.WorldViewMatrix = &worldView;
        info.WorldScreenMatrix = &worldScreen;
        info.WorldClipGBMatrix = &worldClip;
        view.PlatInfo = &info;
    }
    void TearDown() override {
        *target = saved;
        // The active entries are deleted while the texture they belong to still exists, so the
        // bundle is released only after them.
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        // One test switches sorting on. The flag is in the texture, so it has to be reset before
        // the bundle goes.
        texture->ApplyAlphaSorting = 0;
        bundle.reset();
        eFreeFrameMallocBuffers();
    }
    // The angle and all other fields are zero, and the texture coordinates span the whole texture,
    // from (0, 0) to (1, 1).
    static EmitterParticle At(float x, float y, float z) {
        EmitterParticle p{};
        p.mPosX = x, p.mPosY = y, p.mPosZ = z;
        p.mUVStart = 0;
        p.mUVEnd = 0xFFFFFFFFu;
        return p;
    }
    bool Start() {
        if (!PlatStartParticleRender(&view, texture, 3))
            return false;
        // Set after the start call, so that the sizes are computed with the same 400 as the
        // matrices, whatever the start call left there.
        acidPS2camera_h = kH;
        return true;
    }
    // The newest packet queued for this texture and the first player, or null if the texture has
    // no active entry or nothing has been queued.
    eDmaData *Last() const {
        eActiveTexture *at = texture->GetPlatInfo()->pActiveTexture.get();
        eDmaData *n =
            at && at->pDmaDataList[TARGET_PLAYER1] ? at->pDmaDataList[TARGET_PLAYER1]->Head : nullptr;
        while (n && n->Next)
            n = n->Next;
        return n;
    }
    // The ten register values a camera-facing, unturned particle gets.
    static std::vector<uint64_t> Expected(const EmitterParticle &p, float size, uint32_t colour) {
        // h is the full width in pixels. Positions count sixteenths of a pixel, so half the width
        // is h x 8; the half height is h x 7, which makes the quad an eighth flatter. Size 2 at
        // depth 20 gives h = 40, dx = 320 and dy = 280.
        const float h = size * kH / p.mPosZ;
        // The centre is cut to a whole pixel before it is multiplied by 16, so only the half
        // extents can carry a fraction.
        const int X = static_cast<int>(2048.0f + kH * p.mPosX / p.mPosZ) * 16;
        const int Y = static_cast<int>(2048.0f - kH * p.mPosY / p.mPosZ) * 16;
        const int dx = static_cast<int>(h * 8.0f), dy = static_cast<int>(h * 7.0f);
        // The depth goes in as the bits of a float, not as a converted integer: the top four and
        // lowest four bits are dropped, and the remaining 24 start at bit 32 of the register.
        const uint64_t z = static_cast<uint64_t>((Bits(0.5f / p.mPosZ) & 0x0FFFFFFFu) >> 4) << 32;
        auto xy = [z](int x, int y) {
            return uint64_t(uint32_t(x) & 0xFFFF) | uint64_t(uint32_t(y) & 0xFFFF) << 16 | z;
        };
        const uint64_t s0 = Bits(float(p.mUVStart >> 16) / 65535.0f),
                       t0 = Bits(float(p.mUVStart & 0xFFFF) / 65535.0f);
        const uint64_t s1 = Bits(float(p.mUVEnd >> 16) / 65535.0f),
                       t1 = Bits(float(p.mUVEnd & 0xFFFF) / 65535.0f);
        // After the two leading values come four pairs of texture coordinate and position: top
        // left, top right, bottom left and bottom right. The colour shares its register with a
        // float 1.0 in the upper half.
        return {0x54,          colour | uint64_t(Bits(1.0f)) << 32,
                s0 | t0 << 32, xy(X - dx, Y - dy),
                s1 | t0 << 32, xy(X + dx, Y - dy),
                s0 | t1 << 32, xy(X - dx, Y + dy),
                s1 | t1 << 32, xy(X + dx, Y + dy)};
    }

    // Owns the loaded pack. texture was looked up from it and must not be used after the bundle is
    // reset.
    std::unique_ptr<Bundle> bundle;
    TextureInfo *texture = nullptr;
    eRenderTarget saved{}, *target = nullptr;
    bMatrix4 worldView{}, worldScreen{}, worldClip{};
    eViewPlatInfo info{};
    eView view;
};

TEST_F(ParticlePacket, AThreeParticleCloudByteForByte) {
    // Depth, side and size differ for each particle, and the second has its own texture rectangle,
    // so values taken from a neighbour would show.
    EmitterParticle p[3] = {At(0, 0, 20), At(2, 1, 10), At(-3, -2, 40)};
    p[1].mUVStart = Pack(0.25f, 0.5f);
    p[1].mUVEnd = Pack(0.5f, 0.75f);
    const float sizes[3] = {2.0f, 0.5f, 4.0f};
    const uint32_t colours[3] = {0x7F102030u, 0x40FFFFFFu, 0x00000001u};
    // The packet is built in place from the current position, so this is where its tag will be.
    uint8_t *before = CurrentBufferPos;
    ASSERT_TRUE(Start());
    for (int i = 0; i < 3; ++i)
        PlatAddParticle(&p[i], nullptr, nullptr, 0, nullptr, nullptr, sizes[i], colours[i]);
    PlatEndParticleRender();
    // A tag of 16 bytes, then ten registers of 8 bytes for each particle: 16 + 3 x 80 = 256 bytes.
    EXPECT_GE(CurrentBufferPos, before + 16 + 3 * 80) << "the packet stays in frame memory";
    const auto *w = reinterpret_cast<const uint32_t *>(before);
    // The low 15 bits are the loop count, one loop per particle, and bit 15 marks the end of the
    // packet.
    EXPECT_EQ(w[0], 0x8000u | 3u);
    EXPECT_EQ(w[1], 0xA42A4000u);
    EXPECT_EQ(w[2], 0x42424210u);
    EXPECT_EQ(w[3], 0x00000042u);
    const auto *q = reinterpret_cast<const uint64_t *>(before + 16);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint64_t> e = Expected(p[i], sizes[i], colours[i]);
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(q[10 * i + r], e[r]) << "particle " << i << " register " << r;
    }
    // The first particle: size 2 at depth 20, projection 400: 40 x 35 pixels.
    EXPECT_EQ(static_cast<int>(q[5] & 0xFFFF) - static_cast<int>(q[3] & 0xFFFF), 2 * 320);
    // Register 3 is the top left position, 5 the top right and 7 the bottom left. Their distances
    // are 640 and 560 sixteenths, which are 40 and 35 pixels.
    EXPECT_EQ(static_cast<int>((q[7] >> 16) & 0xFFFF) - static_cast<int>((q[3] >> 16) & 0xFFFF), 2 * 280);
    eDmaData *node = Last();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Type, EDMA_DIRECT);
    // Counted in units of 16 bytes: one for the tag and five for each of three particles.
    EXPECT_EQ(node->QWordSize, 16);
    // The node points at frame memory itself, so that memory must last until the packet has been
    // sent.
    EXPECT_EQ(node->pData, before);
}

TEST_F(ParticlePacket, TagCountsSortDepthsAndWhatIsNotSubmitted) {
    // Two particles: NLOOP 2 and 11 quadwords, sorted at their mean depth.
    texture->ApplyAlphaSorting = 1;
    EmitterParticle a = At(0, 0, 10), b = At(1, 0, 31);
    ASSERT_TRUE(Start());
    PlatAddParticle(&a, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    PlatAddParticle(&b, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    // Read before the packet is ended, since this global belongs to the packet being built.
    uint8_t *packet = acidPS2data;
    PlatEndParticleRender();
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(packet)[0], 0x8000u | 2u);
    eAlphaList &l = RenderTargetAlphaLists[TARGET_PLAYER1];
    ASSERT_EQ(l.NumKeys, 1);
    // (10 + 31) / 2 = 20.5: the whole cloud gets one sort key, so its particles are not sorted
    // against each other.
    EXPECT_EQ(l.Head->Z, (10.0f + 31.0f) / 2.0f);
    EXPECT_EQ(l.Head->DmaDataList->Head->QWordSize, 11);

    // Only constrained particles: sorted at their own mean depth (the
    // depth of each one's first corner), never a division by zero.
    const bVector4 right(1, 0, 0, 0), up(0, 1, 0, 0);
    ASSERT_TRUE(Start());
    // Right and up have no z part, so each first corner is as deep as its particle's centre and
    // the mean is 20.5 again.
    PlatAddParticle(&a, nullptr, nullptr, kParticleAxisConstrained, &right, &up, 1.0f, 0);
    PlatAddParticle(&b, nullptr, nullptr, kParticleAxisConstrained, &right, &up, 1.0f, 0);
    PlatEndParticleRender();
    // The alpha list is not emptied between the two clouds, so the first key is still there and
    // the loop checks both.
    ASSERT_EQ(l.NumKeys, 2);
    for (const eAlphaSortKey *k = l.Head; k; k = k->Next)
        EXPECT_EQ(k->Z, (10.0f + 31.0f) / 2.0f);

    // A cloud whose particles are all outside the clip volume submits nothing.
    uint8_t *before = CurrentBufferPos;
    // The first fails z >= 0.5; the second is in front, but its x of 50 is beyond its depth of 10.
    EmitterParticle behind = At(0, 0, -5), aside = At(50, 0, 10);
    ASSERT_TRUE(Start());
    PlatAddParticle(&behind, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    PlatAddParticle(&aside, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    PlatEndParticleRender();
    // Starting a packet and adding to it do not move the buffer position; only a submitted packet
    // claims its memory.
    EXPECT_EQ(CurrentBufferPos, before);
    EXPECT_EQ(l.NumKeys, 2);
}

TEST_F(ParticlePacket, ScratchMemoryEndDropsParticlesAndShortPackets) {
    // Room for the tag and two particles but not 33 words more: nothing drawn.
    uint8_t *end = CurrentBufferEnd;
    // The tag and two particles take 176 bytes and leave 60. That is too little for a third
    // particle of 80 bytes, and at 15 words also below the 33 that must remain.
    CurrentBufferEnd = CurrentBufferPos + 16 + 2 * 80 + 60;
    uint8_t *before = CurrentBufferPos;
    EmitterParticle a = At(0, 0, 10);
    ASSERT_TRUE(Start());
    for (int i = 0; i < 5; ++i)
        PlatAddParticle(&a, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    EXPECT_EQ(acidPS2num_visible_particles, 2) << "particles past the buffer end are dropped";
    // acidPS2prim is the place where the next particle would be written.
    EXPECT_LE(reinterpret_cast<uint8_t *>(acidPS2prim), CurrentBufferEnd);
    PlatEndParticleRender();
    EXPECT_EQ(CurrentBufferPos, before) << "fewer than 33 words left: not submitted";
    EXPECT_EQ(Last(), nullptr);
    // The real end is restored first, or the next packet would be dropped for lack of room as
    // well.
    CurrentBufferEnd = end;
    // Turned particles: the quad's corners turn about its centre.
    a.mAngle = 0x4000;
    ASSERT_TRUE(Start());
    PlatAddParticle(&a, nullptr, nullptr, 0, nullptr, nullptr, 1.0f, 0);
    // Skips the 16-byte tag, so q[3] is again the first corner's position. The address is taken
    // while the packet is still open.
    const auto *q = reinterpret_cast<const uint64_t *>(acidPS2data + 16);
    PlatEndParticleRender();
    const int X = 2048 * 16, Y = 2048 * 16, h = static_cast<int>(kH / 10.0f);
    // (-h, -h) turned a quarter is (h, -h) (x times 8, y times 7).
    EXPECT_NEAR(static_cast<int>(q[3] & 0xFFFF), X + h * 8, 1);
    // h is 40, so the corner lies 320 to the right of the centre and 280 above it. The factors 8
    // and 7 belong to the screen axes and are applied after the turn; applied before it, they
    // would give 280 and 320.
    EXPECT_NEAR(static_cast<int>((q[3] >> 16) & 0xFFFF), Y - h * 7, 1);
}

} // namespace
