// The frame's view matrices in each view's platform record and target, the
// matrix packs' depth shift, and the mirror overlays.

#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace RenderData;

// Returns the product without dividing by w, so clip-space results can be compared as they are;
// callers that want screen positions divide themselves.
bVector4 Apply(const bMatrix4 *m, float x, float y, float z) {
    bVector4 p(x, y, z, 1.0f), r;
    eMulVector(&r, m, &p);
    return r;
}

// The platform's start-up steps the views use, in its order: the targets
// and their texture descriptions are laid out afresh, whatever ran before.
void StartViews() {
    eDmaInit();
    eInitRenderStageQueues();
    InitVRAM();
    SetScreenBuffers();
    epInitViews();
}

// Borrows the global player 1 view with its target and platform record, keeps copies of what it
// changes, and puts its own camera in. The tests drive CalculateViewMatricies on that view and
// read the results from the record, the target and the matrix packs.
struct ViewFrame : ::testing::Test {
    void SetUp() override {
        StartViews();
        // The matrices are taken from frame memory, so it must be there before the first
        // CalculateViewMatricies; without room the view falls back to the identity.
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        view = View::GetView(EVIEW_PLAYER1);
        target = view->GetRenderTarget();
        ASSERT_NE(target, nullptr);
        // Copied by value before the first write below, so TearDown can put the whole target back,
        // matrix pointers included.
        savedTarget = *target;
        savedInfo = *view->PlatInfo;
        savedActive = view->Active;
        savedCamera = view->pCamera;
        view->pCamera = &camera;
        view->Active = 1;
        target->Active = 1;
        target->ScissorW = 512, target->ScissorH = 448;
        target->AspectRatioX = 1.0f, target->AspectRatioY = 0.875f;
        target->ZBufferMode = PSMZ24;
        CameraParams &key = camera.GetCurrentKey();
        key.NearZ = 1.0f, key.FarZ = 1001.0f, key.FieldOfView = 0x4000;
        // The camera 10 units along x from the origin.
        key.Matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-10, 0, 0, 1}};
    }
    void TearDown() override {
        *target = savedTarget;
        *view->PlatInfo = savedInfo;
        view->Active = savedActive;
        // The view is global and outlives the fixture, so it must not keep a pointer to the
        // fixture's camera.
        view->pCamera = savedCamera;
        // Comes last: by now the target and the platform record no longer hold this test's
        // pointers into frame memory.
        eFreeFrameMallocBuffers();
    }
    View *view = nullptr;
    eRenderTarget *target = nullptr, savedTarget{};
    eViewPlatInfo savedInfo{};
    int8_t savedActive = 0;
    Camera *savedCamera = nullptr;
    Camera camera;
};

// Follows one calculation from the platform record to the target, which shares the record's
// pointers, and on to the packs, which hold matrices of their own.
TEST_F(ViewFrame, MatricesReachTheViewTheTargetAndItsPacks) {
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    eViewPlatInfo &info = *view->PlatInfo;
    // Rules out the fallback first. If all pointers were the shared identity, the comparisons
    // below would hold without showing anything.
    ASSERT_NE(info.WorldClipGBMatrix, eGetIdentityMatrix());
    EXPECT_EQ(target->WorldClipGB, info.WorldClipGBMatrix);
    EXPECT_EQ(target->WorldView, info.WorldViewMatrix);
    EXPECT_EQ(target->VUClipGBScreen2, info.VUClipGBScreenMatrix2);
    // A world point through world-to-screen lands where the camera's
    // view-space point lands through view-to-screen.
    bMatrix4 m[6];
    // Built directly, these start from view space and leave out the camera's translation. World x
    // = 13 becomes 13 - 10 = 3 in view space, which is why the two sides are given different
    // points.
    CreateViewMatricies(view, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], 0, 0, 0);
    bVector4 a = Apply(info.WorldScreenMatrix, 13.0f, 2.0f, 50.0f), b = Apply(&m[0], 3.0f, 2.0f, 50.0f);
    EXPECT_NEAR(a.x / a.w, b.x / b.w, 1e-2f);
    EXPECT_NEAR(a.z / a.w, b.z / b.w, 1e-5f);
    // Clip space is compared before the division, x and w each on its own, so a wrong common scale
    // would show up too.
    bVector4 c = Apply(info.WorldClipGBMatrix, 13.0f, 2.0f, 50.0f), d = Apply(&m[1], 3.0f, 2.0f, 50.0f);
    EXPECT_NEAR(c.x, d.x, 1e-4f);
    EXPECT_NEAR(c.w, d.w, 1e-4f);
    // The packs carry the world-to-clip matrix, clip-to-screen of their depth
    // range, the transposed world-to-view and the depth shift of a 24-bit z.
    ASSERT_NE(target->MatrixPack0, &DefaultMatrixPack);
    EXPECT_EQ(std::memcmp(&target->MatrixPack0->WorldClipGB, info.WorldClipGBMatrix, sizeof(bMatrix4)), 0);
    // The third pack's depth range belongs to the fifth matrix of CreateViewMatricies, so the
    // order of its output arguments matters here.
    EXPECT_EQ(std::memcmp(&target->MatrixPack2->ClipGBScreen0, &m[4], sizeof(bMatrix4)), 0);
    // The transpose moves the translation from the fourth row to the fourth column, so the -10 of
    // v3.x is found in v0.w.
    EXPECT_EQ(target->MatrixPack1->ViewWorld.v0.w, -10.0f);
    for (eRenderTargetMatrixPack *p : {target->MatrixPack0, target->MatrixPack1, target->MatrixPack2})
        EXPECT_EQ(p->GenericData.z, 4.0f);
    struct Case {
        int zmode;
        float shift;
    } cases[] = {{PSMZ16, 7.0f}, {PSMZ16S, 7.0f}, {PSMZ32, 4.0f}, {PSMZ24, 4.0f}};
    for (const Case &k : cases) {
        // The shift is written while the matrices are calculated, so the format has to be set
        // before the call. Both 16-bit formats give 7, the 24-bit and 32-bit ones 4.
        target->ZBufferMode = k.zmode;
        view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
        for (eRenderTargetMatrixPack *p : {target->MatrixPack0, target->MatrixPack1, target->MatrixPack2})
            EXPECT_EQ(p->GenericData.z, k.shift) << k.zmode;
    }
}

// The six planes of the frustum, normalised: a point ahead of the camera
// inside the field of view is on the inner side of all six, points beside,
// behind or past the far plane are outside one; the debug switch keeps the
// planes of the frame before.
TEST_F(ViewFrame, ClippingPlanesBoundTheFrustum) {
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    const eViewPlatInfo &info = *view->PlatInfo;
    // Signed distance from a plane, positive on the inner side. It is a true distance because the
    // normals have length 1, which the loop below checks. The planes are read through the
    // reference to the live record.
    auto side = [&](int plane, float x, float y, float z) {
        const bVector4 &p = info.ClippingPlanes[plane];
        return p.x * x + p.y * y + p.z * z + p.w;
    };
    for (const bVector4 &p : info.ClippingPlanes)
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-4f);
    // The camera sits at x = 10 looking along +z (view space = world - 10 in x).
    for (int plane = 0; plane < 6; ++plane)
        EXPECT_GT(side(plane, 10.0f, 0.0f, 50.0f), 0.0f) << "ahead, plane " << plane;
    // At depth 50 a 90 degree view reaches 50 to each side, so x from -40 to 60 here; 510 and -490
    // lie far beyond. The last point is past the far plane at 1001.
    struct Case {
        const char *what;
        float x, y, z;
    } outside[] = {{"far to the right", 10.0f + 500.0f, 0.0f, 50.0f},
                   {"far to the left", 10.0f - 500.0f, 0.0f, 50.0f},
                   {"far up", 10.0f, 500.0f, 50.0f},
                   {"far down", 10.0f, -500.0f, 50.0f},
                   {"behind", 10.0f, 0.0f, -50.0f},
                   {"past the far plane", 10.0f, 0.0f, 5000.0f}};
    for (const Case &c : outside) {
        int out = 0;
        for (int plane = 0; plane < 6; ++plane)
            out += side(plane, c.x, c.y, c.z) < 0.0f;
        // At least one plane, not exactly one: a point may lie outside several at once.
        EXPECT_GE(out, 1) << c.what;
    }
    // A copy is needed because info refers to the live record; comparing that with itself would
    // pass whatever the call did.
    const eViewPlatInfo kept = info;
    VCTestDisableUpdate = 1;
    // Moves the view far enough that recalculated planes would differ, so equal bytes show that
    // the old planes were kept.
    camera.GetCurrentKey().Matrix.v3.x = 500.0f;
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    // The switch is global, so it is cleared again before the test ends.
    VCTestDisableUpdate = 0;
    EXPECT_EQ(std::memcmp(kept.ClippingPlanes, info.ClippingPlanes, sizeof(kept.ClippingPlanes)), 0);
}

TEST_F(ViewFrame, InactiveViewsAndExhaustedFrameMemoryGetTheIdentity) {
    // A normal calculation first, so that the identity found afterwards must have been put there
    // by the call on the inactive view.
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    view->Active = 0;
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(view->PlatInfo->WorldClipGBMatrix, eGetIdentityMatrix());
    EXPECT_EQ(target->WorldClipGB, eGetIdentityMatrix());
    // Active again, so the next fallback can be due to the lack of memory alone.
    view->Active = 1;
    // Takes 16 bytes at a time until nothing is left. A matrix of sixteen floats needs 64 bytes,
    // so none fits afterwards.
    while (FrameMalloc(16))
        ;
    view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(view->PlatInfo->WorldScreenMatrix, eGetIdentityMatrix());
    EXPECT_EQ(target->VUClipGBScreen0, eGetIdentityMatrix());
}

// The mirror and letterbox quads as they are queued on the current target.
struct Overlays : ::testing::Test {
    void SetUp() override {
        // The order matters: the pack with the three textures is loaded before the overlays are
        // set up, and the lookups further down must find them. StartViews comes after that, and
        // the changes to the targets follow it, since it lays the targets out afresh.
        StartRenderer();
        eInitActiveTextures();
        eInitAlphaLists();
        TexturePackSource pack;
        pack.Name = "OVERLAYS";
        pack.Filename = "OVERLAYS.BIN";
        pack.Textures.push_back(Texture32("RVM", 16, 16, 1));
        pack.Textures.push_back(Texture32("RVM_MASK", 16, 16, 2));
        pack.Textures.push_back(Texture32("SOLIDGREY", 16, 16, 3));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        eInitViewOverlays();
        StartViews();
        rvm = TextureRVMInfo.GetTextureInfo();
        mask = TextureRVMMask.GetTextureInfo();
        grey = TextureSolidGrey.GetTextureInfo();
        ASSERT_NE(rvm, nullptr);
        ASSERT_NE(mask, nullptr);
        ASSERT_NE(grey, nullptr);
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        for (int i = 0; i < 2; ++i) {
            // Index 0 is the player's view and index 1 the mirror's; the tests rely on this order.
            views[i] = View::GetView(i == 0 ? EVIEW_PLAYER1 : EVIEW_PLAYER1_RVM);
            saved[i] = *views[i]->GetRenderTarget();
            active[i] = views[i]->Active;
            views[i]->Active = 1;
            eRenderTarget *t = views[i]->GetRenderTarget();
            t->Active = 1;
            // Positions are queued in sixteenths of a pixel. A scale of 16 without an offset
            // therefore lets LastQuad give back plain pixel coordinates.
            t->ScaleX = t->ScaleY = 16.0f, t->OffsetX = t->OffsetY = 0.0f;
            t->ZMax = 1000.0f;
        }
        savedMode = GetVideoMode();
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            *views[i]->GetRenderTarget() = saved[i];
            views[i]->Active = active[i];
        }
        // Takes back the option that the mirror test sets, so that the widescreen setting does not
        // carry over into other tests.
        DALTest::ClearInt(DAL_OPTIONS_WIDESCREEN);
        SetVideoMode(savedMode);
        eSetCurrentRenderTarget(nullptr);
        // The active textures and their queued data go while the bundle's textures still exist.
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        // mask belongs to the bundle, so this has to be written before the reset below.
        mask->AlphaBlendType = 0;
        bundle.reset();
        eFreeFrameMallocBuffers();
    }
    // The last screen quad queued with a texture on a target: x, y of its
    // four vertices as sent (top-left, top-right, bottom-left, bottom-right),
    // its depth, and its s of the top-left vertex.
    struct Quad {
        float X[4], Y[4];
        uint64_t Z;
        float S0;
    };
    // Finds the texture's active entry, then its list for the target, and walks to the tail
    // because new quads are appended. Returns false, leaving out as it was, when the texture is
    // not active or nothing is queued for that target.
    static bool LastQuad(TextureInfo *t, TARGET_ID target, Quad *out) {
        eActiveTexture *at = t->GetPlatInfo()->pActiveTexture.get();
        eDmaDataList *l = at ? at->pDmaDataList[target] : nullptr;
        eDmaData *n = l ? l->Head : nullptr;
        if (!n)
            return false;
        while (n->Next)
            n = n->Next;
        // Read as 64-bit words: two ahead of the vertices, then six for each vertex. Word 4 of a
        // vertex has x in its low 16 bits and y in bits 32 to 47, both in sixteenths, so x = 180
        // is stored as 2880. Word 5 is the depth.
        const auto *q = static_cast<const uint64_t *>(n->pData);
        for (int i = 0; i < 4; ++i) {
            const uint64_t *r = q + 2 + 6 * i;
            out->X[i] = static_cast<float>(r[4] & 0xFFFF) / 16.0f;
            out->Y[i] = static_cast<float>((r[4] >> 32) & 0xFFFF) / 16.0f;
        }
        // Taken from the first vertex alone; the integer division drops the four fraction bits.
        out->Z = q[2 + 5] / 16;
        uint32_t s = static_cast<uint32_t>(q[2]);
        // The low half of the word is the bit pattern of a float, so the bits are copied; a
        // numeric cast would give a different value.
        std::memcpy(&out->S0, &s, 4);
        return true;
    }
    // Owns the textures that rvm, mask and grey point to, so it has to outlive their use.
    std::unique_ptr<Bundle> bundle;
    TextureInfo *rvm = nullptr, *mask = nullptr, *grey = nullptr;
    View *views[2] = {};
    eRenderTarget saved[2] = {};
    int8_t active[2] = {};
    VIDEO_MODE savedMode = MODE_PAL;
};

TEST_F(Overlays, TheMirrorSitsWhereTheVideoModeAndWidescreenPutIt) {
    // Widescreen narrows the mirror from 206 to 154, about three quarters, around the same centre
    // at 257. The video mode decides the rows: 72 high in PAL, 63 in NTSC and PAL60.
    struct Case {
        int wide;
        VIDEO_MODE mode;
        float x0, x1, y0, y1;
    } cases[] = {{1, MODE_PAL, 180, 334, 23, 95},
                 {0, MODE_PAL, 154, 360, 23, 95},
                 {0, MODE_NTSC, 154, 360, 20, 83},
                 {1, MODE_PAL60, 180, 334, 20, 83}};
    eRenderTarget *player = views[0]->GetRenderTarget();
    // The player's screen shows what was drawn into the mirror's own target, so the quad is queued
    // with that target's first texture.
    TextureInfo *picture = views[1]->GetRenderTarget()->GetTextureInfo(0);
    ASSERT_NE(picture, nullptr);
    for (const Case &c : cases) {
        DALTest::SetInt(DAL_OPTIONS_WIDESCREEN, c.wide);
        SetVideoMode(c.mode);
        // The current target decides where the quad is queued, and so which list LastQuad has to
        // read.
        eSetCurrentRenderTarget(player);
        DisplayRVMs(views[0]);
        Quad q;
        // Each case appends to the same list, which is why the tail is read and not the head.
        ASSERT_TRUE(LastQuad(picture, player->ID, &q));
        EXPECT_EQ(q.X[0], c.x0) << c.wide << c.mode;
        EXPECT_EQ(q.X[1], c.x1);
        EXPECT_EQ(q.Y[0], c.y0);
        EXPECT_EQ(q.Y[2], c.y1);
        // One below the target's nearest depth; mirrored left to right.
        EXPECT_EQ(q.Z, 999u);
        EXPECT_EQ(q.S0, 1.0f);
    }
    // Nothing while the mirror cannot be drawn.
    views[1]->GetRenderTarget()->Active = 0;
    // The list still holds the quads of the cases above, so LastQuad would succeed in any case.
    // The length before and after the call shows whether something was added.
    eActiveTexture *at = picture->GetPlatInfo()->pActiveTexture.get();
    eDmaData *before = at->pDmaDataList[player->ID]->Head;
    int count = 0;
    for (eDmaData *n = before; n; n = n->Next)
        ++count;
    DisplayRVMs(views[0]);
    int after = 0;
    for (eDmaData *n = at->pDmaDataList[player->ID]->Head; n; n = n->Next)
        ++after;
    EXPECT_EQ(after, count);
}

TEST_F(Overlays, MirrorImagesNeedBothTextures) {
    eRenderTarget *mirror = views[1]->GetRenderTarget();
    // The images go into the mirror's own target this time, not onto the player's screen.
    eSetCurrentRenderTarget(mirror);
    OverlayRVMImages();
    // The call itself marks the mask as blended; the second half of the test uses this as a sign
    // of whether the call went ahead.
    EXPECT_EQ(mask->AlphaBlendType, TEXBLEND_BLEND);
    Quad a, b;
    ASSERT_TRUE(LastQuad(rvm, mirror->ID, &a));
    ASSERT_TRUE(LastQuad(mask, mirror->ID, &b));
    EXPECT_EQ(a.X[1], 256.0f);
    EXPECT_EQ(a.Y[2], 64.0f);
    // Right at ZMax, while the finished mirror on the player's screen is queued one lower, at 999.
    EXPECT_EQ(a.Z, 1000u);
    EXPECT_EQ(b.X[1], 256.0f);
    // Without the mask texture: nothing, and the blend type stays.
    eDeleteActiveTextures(&SolidTextureList);
    eDeleteActiveTextures(&AlphaTextureList);
    mask->AlphaBlendType = 0;
    TextureRVMMask.SetNameHash(0x12345678u);
    OverlayRVMImages();
    EXPECT_EQ(mask->AlphaBlendType, 0);
    EXPECT_EQ(rvm->GetPlatInfo()->pActiveTexture.get(), nullptr);
    // TextureRVMMask outlives the fixture, so the made-up hash must not stay in it.
    TextureRVMMask.SetNameHash(0xCF29D0DFu);
}

TEST_F(Overlays, LetterboxBarsOfATenthOfTheHeight) {
    eRenderTarget *player = views[0]->GetRenderTarget();
    player->ScissorX = 0, player->ScissorY = 0, player->ScissorW = 512, player->ScissorH = 448;
    // This is the view's own camera, not one of the fixture's, so its bar height is saved and put
    // back right after the draw, ahead of the checks that can end the test early.
    Camera *camera = views[0]->GetCamera();
    ASSERT_NE(camera, nullptr);
    const float saved_height = camera->GetCurrentKey().LB_height;
    camera->GetCurrentKey().LB_height = 0.1f;
    eSetCurrentRenderTarget(player);
    DisplayLetterBoxes();
    camera->GetCurrentKey().LB_height = saved_height;
    eActiveTexture *at = grey->GetPlatInfo()->pActiveTexture.get();
    ASSERT_NE(at, nullptr);
    eDmaData *n = at->pDmaDataList[player->ID]->Head;
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->Next, nullptr);
    // A tenth of 448 is 44.8, cut down to 44 whole lines. The top bar covers 0 to 44 and the
    // bottom one 404 to 448.
    const float expect[2][2] = {{0, 44}, {448 - 44, 448}};
    // The bars are in the list in the order they were queued, the top one at its head and the
    // bottom one next.
    for (int bar = 0; bar < 2; ++bar, n = n->Next) {
        const auto *q = static_cast<const uint64_t *>(n->pData);
        // The bottom-right corner is the fourth vertex, three vertices of six words behind the
        // top-left one, hence the 18.
        const uint64_t *tl = q + 2, *br = q + 2 + 18;
        EXPECT_EQ((tl[4] & 0xFFFF) / 16, 0u);
        // The right edge is at 514, two pixels past the scissor width of 512.
        EXPECT_EQ((br[4] & 0xFFFF) / 16, 514u);
        EXPECT_EQ(((tl[4] >> 32) & 0xFFFF) / 16.0f, expect[bar][0]) << bar;
        EXPECT_EQ(((br[4] >> 32) & 0xFFFF) / 16.0f, expect[bar][1]) << bar;
    }
}

} // namespace
