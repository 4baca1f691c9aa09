// The front-end renderer: render matrices and colours, render contexts of
// groups, texture fits, the cache of each object, layers by depth, strings
// squeezed to their width, and the string text chosen.
#include "DrawingSupport.hpp"

#include "FEng/FEHash.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Support/MovieSupport.hpp"

#include <cmath>

using namespace Drawing;

namespace {

constexpr const char *kTexture = "RENDERTEST_TEX";

// The tests share the one renderer instance, so its state carries over from test to test. SetUp
// clears the contexts for that reason, and counters that keep running are compared by difference
// or by a lower bound.
class FEngRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        render = cFEngRender::mInstance;
        ASSERT_NE(render, nullptr);
        std::memset(static_cast<void *>(render->RContexts), 0, sizeof(render->RContexts));
    }
    // p through m (row vector, w = 1).
    static bVector3 Apply(const bMatrix4 &m, float x, float y, float z) {
        return bVector3(x * m.v0.x + y * m.v1.x + z * m.v2.x + m.v3.x,
                        x * m.v0.y + y * m.v1.y + z * m.v2.y + m.v3.y,
                        x * m.v0.z + y * m.v1.z + z * m.v2.z + m.v3.z);
    }
    // Zeroed data alone would have size 0 and a quaternion of length 0. This sets size 1, the
    // identity rotation (w = 1) and full white, and leaves position and pivot at zero.
    static FEObjData Data() {
        FEObjData d{};
        d.Col = FEColor(255, 255, 255, 255);
        d.Size = {1, 1, 1};
        d.Rot = {0, 0, 0, 1};
        return d;
    }
    cFEngRender *render = nullptr;
};

TEST_F(FEngRenderTest, IdentityDataGivesAPureTranslationByThePosition) {
    FEObjData d = Data();
    d.Pos = {12.5f, -3, 7};
    bMatrix4 m;
    FEColor c;
    // Context 0 stands for no parent, so the result depends on the object's data alone.
    render->MakeRenderMatrix(&d, &m, c, 0, 1.0f);
    const bMatrix4 want = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                           bVector4(12.5f, -3, 7, 1)};
    // The comparison is of bytes, so even a -0.0 in place of 0 would fail.
    EXPECT_EQ(std::memcmp(&m, &want, sizeof(m)), 0);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.a, 255);
}

TEST_F(FEngRenderTest, ARotationWithAPivotTurnsAboutPositionPlusPivotAfterScaling) {
    FEObjData d = Data();
    d.Pos = {100, 50, 1};
    d.Pivot = {10, 0, 0};
    d.Size = {2, 3, 1};
    // A quarter turn about z.
    const float h = std::sqrt(0.5f);
    // A quaternion for a turn of 90 degrees holds the sine and cosine of 45 degrees, both the
    // square root of one half.
    d.Rot = {0, 0, h, h};
    bMatrix4 m;
    FEColor c;
    render->MakeRenderMatrix(&d, &m, c, 0, 1.0f);
    FEMatrix4 r;
    // The expected points use the rotation's own matrix, so the test does not fix which way a
    // positive angle turns.
    d.Rot.GetMatrix(&r);
    for (const auto &p : {bVector3(0, 0, 0), bVector3(1, 0, 0), bVector3(5, 5, 0)}) {
        // Scaled, moved to the pivot, turned, moved back, placed.
        const float sx = p.x * 2 - 10, sy = p.y * 3;
        const float tx = sx * r.m11 + sy * r.m21 + 10 + 100, ty = sx * r.m12 + sy * r.m22 + 50;
        const bVector3 got = Apply(m, p.x, p.y, p.z);
        EXPECT_NEAR(got.x, tx, 1e-4f);
        EXPECT_NEAR(got.y, ty, 1e-4f);
    }
    // The pivot itself (at Pos + Pivot in the scaled frame) stays where it is.
    const bVector3 pivot = Apply(m, 5, 0, 0);
    EXPECT_NEAR(pivot.x, 110, 1e-4f);
    EXPECT_NEAR(pivot.y, 50, 1e-4f);
    // The scale argument multiplies the size.
    bMatrix4 m2;
    d.Rot = {0, 0, 0, 1};
    d.Pivot = {0, 0, 0};
    render->MakeRenderMatrix(&d, &m2, c, 0, 2.0f);
    // The object's sizes 2 and 3 double to 4 and 6. Rotation and pivot were reset so that the
    // diagonal holds the scale alone.
    EXPECT_EQ(m2.v0.x, 4.0f);
    EXPECT_EQ(m2.v1.y, 6.0f);
}

TEST_F(FEngRenderTest, GroupsCombineTheirTransformAndColourWithTheirContext) {
    auto group = std::unique_ptr<FEGroup>(Make<FEGroup>(sizeof(FEObjData)));
    FEObjData *g = group->GetObjData();
    g->Pos = {40, 30, 2};
    g->Col = FEColor(128, 64, 300, 200); // b, g, r, a; r is held at 255
    render->GenerateRenderContext(3, group.get());
    const RenderContext *ctx = render->GetRenderContext(3);
    EXPECT_EQ(ctx->group, group.get());
    EXPECT_EQ(ctx->r, 255);
    EXPECT_EQ(ctx->b, 128);
    EXPECT_EQ(ctx->a, 200);
    // Earlier tests may already have raised the mark, so only a lower bound can be checked.
    EXPECT_GE(render->Highwater, 3u);
    FEObjData d = Data();
    d.Pos = {1, 2, 3};
    d.Col = FEColor(255, 100, 255, 255);
    bMatrix4 m;
    FEColor c;
    render->MakeRenderMatrix(&d, &m, c, 3, 1.0f);
    // Positions add up, context plus object: 40 + 1, 30 + 2 and 2 + 3.
    EXPECT_EQ(m.v3.x, 41.0f);
    EXPECT_EQ(m.v3.y, 32.0f);
    EXPECT_EQ(m.v3.z, 5.0f);
    // Channels are multiplied, 128 is added for rounding and the sum is shifted down by 8. Blue
    // gives 32768 >> 8 = 128, but two full channels give 254, so each level of nesting can cost a
    // step of brightness.
    EXPECT_EQ(c.b, (128 * 255 + 128) >> 8);
    EXPECT_EQ(c.g, (64 * 100 + 128) >> 8);
    EXPECT_EQ(c.r, (255 * 255 + 128) >> 8);
    EXPECT_EQ(c.a, (200 * 255 + 128) >> 8);
}

TEST_F(FEngRenderTest, AContextPastTheTableReadsNoParentAndIsReportedOnce) {
    auto group = std::unique_ptr<FEGroup>(Make<FEGroup>(sizeof(FEObjData)));
    group->GetObjData()->Pos = {5, 5, 1};
    render->GenerateRenderContext(1, group.get());
    RenderData::Printed printed;
    // The table has 350 entries, so 349 is the last valid index and 350 the first to be refused.
    render->GenerateRenderContext(350, group.get());
    render->GenerateRenderContext(400, group.get());
    // The limit is "at most one" because the report may already have been made before this test
    // began.
    EXPECT_LE(printed.Count("past the 350 contexts"), 1);
    // An index past the end reads as context 0, the one that means no parent.
    EXPECT_EQ(render->GetRenderContext(350), render->GetRenderContext(0));
    EXPECT_EQ(render->GetRenderContext(65535), render->GetRenderContext(0));
    EXPECT_EQ(render->GetRenderContext(349), &render->RContexts[349]);
    // Context 0 is never generated: its matrix stays zero and is not used.
    FEObjData d = Data();
    d.Pos = {1, 1, 1};
    bMatrix4 m;
    FEColor c;
    render->MakeRenderMatrix(&d, &m, c, 0, 1.0f);
    // Had the zeroed matrix of context 0 been multiplied in, x would have come out as 0.
    EXPECT_EQ(m.v3.x, 1.0f);
}

TEST_F(FEngRenderTest, TexturesAreFittedToTheirPowerOfTwoAreas) {
    EXPECT_EQ(next_power_of_2(0), 0u);
    // 1 gives 2, not 1, although it is a power of two. That is why the 1 by 1 texture below covers
    // only half of its area in each direction.
    EXPECT_EQ(next_power_of_2(1), 2u);
    EXPECT_EQ(next_power_of_2(2), 2u);
    EXPECT_EQ(next_power_of_2(3), 4u);
    EXPECT_EQ(next_power_of_2(100), 128u);
    EXPECT_EQ(next_power_of_2(64), 64u);
    Loaded textures({White("FIT_100X60", 100, 60), White("FIT_1X1", 1, 1)}, {});
    const struct {
        const char *Name;
        float Su, Sv;
    } cases[] = {{"FIT_100X60", 100.0f / 128.0f, 60.0f / 64.0f}, {"FIT_1X1", 0.5f, 0.5f}};
    for (const auto &c : cases) {
        std::unique_ptr<FEImage> image(Make<FEImage>(sizeof(FEImageData)));
        image->Handle = bStringHash(c.Name);
        auto *d = reinterpret_cast<FEImageData *>(image->pData);
        // The image's own UVs span 0 to 1, and the fit scales them: 100/128 * 1024 = 800 and 60/64
        // * 1024 = 960.
        d->LowerRight = {1, 1};
        render->RenderObject(image.get());
        auto polys = Polys(image->Cached);
        ASSERT_EQ(polys.size(), 1u) << c.Name;
        EXPECT_EQ(polys[0]->m_UVs[2][0], static_cast<int16_t>(c.Su * 1024.0f)) << c.Name;
        EXPECT_EQ(polys[0]->m_UVs[2][1], static_cast<int16_t>(c.Sv * 1024.0f)) << c.Name;
        EXPECT_EQ(polys[0]->m_UVs[0][0], 0);
        EXPECT_EQ(image->Cached->mpobTexture.GetTextureInfo(), GetTextureInfo(bStringHash(c.Name), 0, 0));
        // Removing the cached render also clears the object's pointer to it.
        render->RemoveCachedRender(image.get());
        EXPECT_EQ(image->Cached, nullptr);
    }
}

TEST_F(FEngRenderTest, ImagesAreUnitQuadsThroughTheirMatrixOnTheScreenCentre) {
    Loaded textures({White(kTexture, 16, 16)}, {});
    std::unique_ptr<FEImage> image(Make<FEImage>(sizeof(FEImageData)));
    image->Handle = bStringHash(kTexture);
    FEImageData *d = reinterpret_cast<FEImageData *>(image->pData);
    d->Pos = {-20, 10, 1};
    d->Size = {40, 20, 1};
    d->LowerRight = {1, 1};
    d->Col = FEColor(255, 128, 64, 255);
    render->RenderObject(image.get());
    auto polys = Polys(image->Cached);
    ASSERT_EQ(polys.size(), 1u);
    // The quad is centred on its position, so half of the size, 20 by 10, goes to either side.
    // With the screen's centre at (320, 240), its corners are (280, 240) and (320, 260).
    EXPECT_EQ(X(polys[0], 0), 320.0f - 20 - 20);
    EXPECT_EQ(Y(polys[0], 0), 240.0f + 10 - 10);
    EXPECT_EQ(X(polys[0], 2), 320.0f - 20 + 20);
    EXPECT_EQ(Y(polys[0], 2), 240.0f + 10 + 10);
    // r 64, g 128, b 255, a 255 at half intensity.
    EXPECT_EQ(polys[0]->m_Colours[0], 32u | 64u << 8 | 127u << 16 | 127u << 24);
    EXPECT_EQ(FEngColorToEpolyColor(FEColor(255, 255, 255, 255)), 0x7F7F7F7Fu);
    // An unknown texture draws with the default one.
    std::unique_ptr<FEImage> unknown(Make<FEImage>(sizeof(FEImageData)));
    unknown->Handle = 0x12345678;
    render->RenderObject(unknown.get());
    ASSERT_NE(unknown->Cached, nullptr);
    EXPECT_EQ(unknown->Cached->mpobTexture.GetTextureInfo(), GetTextureInfo(0x12345678, 1, 0));
}

TEST_F(FEngRenderTest, ACleanObjectDrawsFromItsCacheAndADirtyOneIsRebuilt) {
    Loaded textures({White(kTexture, 16, 16)}, {});
    std::unique_ptr<FEImage> image(Make<FEImage>(sizeof(FEImageData)));
    image->Handle = bStringHash(kTexture);
    render->RenderObject(image.get());
    // The pointer is kept to show later that a rebuild refills the same render object and does not
    // allocate another.
    FERenderObject *cached = image->Cached;
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->mulNumTimesRendered, 1u);
    image->GetObjData()->Pos.x = 50; // not marked dirty: the cache stays
    render->RenderObject(image.get());
    EXPECT_EQ(image->Cached, cached);
    EXPECT_EQ(cached->mulNumTimesRendered, 2u);
    // The unit quad is centred, so its left edge is 320 - 0.5. The move by 50 has had no effect
    // yet.
    EXPECT_EQ(X(Polys(cached)[0], 0), 319.5f);
    image->Flags |= FF_Dirty;
    render->RenderObject(image.get());
    EXPECT_EQ(image->Cached, cached);
    // A rebuild starts the count again at 1, which tells it apart from a second draw from the
    // cache, where the count was 2.
    EXPECT_EQ(cached->mulNumTimesRendered, 1u);
    EXPECT_EQ(X(Polys(cached)[0], 0), 369.5f);
    // Flag values 4 and 8 hide an object.
    for (uint32_t hide : {4u, 8u}) {
        std::unique_ptr<FEImage> hidden(Make<FEImage>(sizeof(FEImageData)));
        hidden->Handle = bStringHash(kTexture);
        hidden->Flags |= hide;
        render->RenderObject(hidden.get());
        EXPECT_EQ(hidden->Cached, nullptr);
    }
    // The map hooks and models draw nothing.
    std::unique_ptr<FEImage> route(Make<FEImage>(sizeof(FEImageData)));
    route->NameHash = 0x572181E6;
    render->RenderObject(route.get());
    // The object is recognised by its name hash, and no render is built for it.
    EXPECT_EQ(route->Cached, nullptr);
}

TEST_F(FEngRenderTest, AMovieIsDirtyEveryFrameAndDrawsOnlyWhileOnePlays) {
    Loaded textures({White("MOVIE_FRAME", 64, 32)}, {});
    std::unique_ptr<FEMovie> movie(Make<FEMovie>(sizeof(FEObjData)));
    render->RenderObject(movie.get());
    // The flag is set even with no player, so the movie is looked at again in the next frame.
    EXPECT_NE(movie->Flags & FF_Dirty, 0u);
    EXPECT_EQ(movie->Cached, nullptr);
    FakeMoviePlayer player;
    player.fStatus = MoviePlayer::ePLAYING;
    player.texture = GetTextureInfo(bStringHash("MOVIE_FRAME"), 0, 0);
    ASSERT_NE(player.texture, nullptr);
    MoviePlayer::gPlayer = &player;
    for (VIDEO_FORMAT format : {eMPC, eVP6}) {
        player.mSettings.type = format;
        // Clearing the flag here shows that the renderer sets it again by itself. A movie left
        // clean would repeat its cached frame.
        movie->Flags &= ~FF_Dirty;
        render->RenderObject(movie.get());
        auto polys = Polys(movie->Cached);
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(movie->Cached->mulNumTimesRendered, 1u); // rebuilt, not drawn again
        // VP6 frames are flipped: the top edge samples the bottom row.
        EXPECT_EQ(polys[0]->m_UVs[0][1], format == eVP6 ? 1024 : 0);
        EXPECT_EQ(polys[0]->m_UVs[2][1], format == eVP6 ? 0 : 1024);
    }
    MoviePlayer::gPlayer = nullptr;
    render->RemoveCachedRender(movie.get());
}

TEST_F(FEngRenderTest, EqualDepthsShareALayerAndAnotherDepthOpensOne) {
    Loaded textures({White(kTexture, 16, 16)}, {});
    std::vector<std::unique_ptr<FEImage>> images;
    for (float z : {5.0f, 5.0f, 3.0f, 3.0f, 5.0f}) {
        images.emplace_back(Make<FEImage>(sizeof(FEImageData)));
        images.back()->Handle = bStringHash(kTexture);
        images.back()->GetObjData()->Pos.z = z;
    }
    render->PrepForPackage(nullptr);
    // The counter keeps running across packages and tests, so the checks use the difference from
    // this value.
    const uint32_t before = render->GetLayersClosed();
    render->AddToRenderList(images[0].get());
    render->AddToRenderList(images[1].get());
    // The first object counts one layer, because a new package has no depth to compare with, and
    // the second has the same depth and joins it.
    EXPECT_EQ(render->GetLayersClosed() - before, 1u);
    render->AddToRenderList(images[2].get());
    render->AddToRenderList(images[3].get());
    EXPECT_EQ(render->GetLayersClosed() - before, 2u);
    render->AddToRenderList(images[4].get());
    // Only the depth added last is compared. Coming back to 5 after 3 opens a third layer and does
    // not rejoin the first.
    EXPECT_EQ(render->GetLayersClosed() - before, 3u);
    for (auto &i : images)
        EXPECT_TRUE(i->Cached && i->Cached->IsRendered());
    // The next package starts a layer whatever its first depth.
    render->PrepForPackage(nullptr);
    render->AddToRenderList(images[4].get());
    EXPECT_EQ(render->GetLayersClosed() - before, 4u);
    // A context's depth adds to the object's.
    auto group = std::unique_ptr<FEGroup>(Make<FEGroup>(sizeof(FEObjData)));
    group->GetObjData()->Pos = {0, 0, 2};
    // The group's z of 2 is added to the image's 3, which equals the last depth, 5.
    render->GenerateRenderContext(1, group.get());
    images[2]->RenderContext = 1;
    render->AddToRenderList(images[2].get()); // 3 + 2 = 5: same layer
    EXPECT_EQ(render->GetLayersClosed() - before, 4u);
    images[2]->RenderContext = 0;
}

TEST_F(FEngRenderTest, RemovingAGroupsCacheClearsNestedChildrenButNotTheGroups) {
    Loaded textures({White(kTexture, 16, 16)}, {});
    auto outer = std::unique_ptr<FEGroup>(Make<FEGroup>(sizeof(FEObjData)));
    FEGroup *inner = Make<FEGroup>(sizeof(FEObjData));
    FEImage *a = Make<FEImage>(sizeof(FEImageData));
    FEImage *b = Make<FEImage>(sizeof(FEImageData));
    a->Handle = b->Handle = bStringHash(kTexture);
    // Image "a" sits directly in the outer group and "b" one level down, so clearing both requires
    // the walk to enter nested groups.
    outer->AddObject(a);
    outer->AddObject(inner);
    inner->AddObject(b);
    render->RenderObject(a);
    render->RenderObject(b);
    ASSERT_NE(a->Cached, nullptr);
    ASSERT_NE(b->Cached, nullptr);
    // The group's own field is left as it is.
    FERenderObject *own = render->CreateCachedRender(outer.get(), nullptr);
    render->RemoveCachedRender(outer.get());
    EXPECT_EQ(a->Cached, nullptr);
    EXPECT_EQ(b->Cached, nullptr);
    EXPECT_EQ(outer->Cached, own);
    // A null object is accepted and does nothing.
    render->RemoveCachedRender(nullptr);
}

TEST_F(FEngRenderTest, ColouredImagesMultiplyEachCornerByTheObjectAndItsContext) {
    Loaded textures({White(kTexture, 16, 16)}, {});
    std::unique_ptr<FEColoredImage> image(Make<FEColoredImage>(sizeof(FEColoredImageData)));
    image->Handle = bStringHash(kTexture);
    auto *d = reinterpret_cast<FEColoredImageData *>(image->pData);
    d->Col = FEColor(255, 255, 128, 255);
    // The arguments run b, g, r, a, so the corners are red, green, blue and white at half alpha.
    // Each check below reads the channel that is strong in its corner.
    d->VertexColors[0] = FEColor(0, 0, 255, 255);
    d->VertexColors[1] = FEColor(0, 255, 0, 255);
    d->VertexColors[2] = FEColor(255, 0, 0, 255);
    d->VertexColors[3] = FEColor(255, 255, 255, 128);
    auto group = std::unique_ptr<FEGroup>(Make<FEGroup>(sizeof(FEObjData)));
    group->GetObjData()->Col = FEColor(255, 255, 255, 128);
    render->GenerateRenderContext(2, group.get());
    image->RenderContext = 2;
    render->RenderObject(image.get());
    auto polys = Polys(image->Cached);
    ASSERT_EQ(polys.size(), 1u);
    const int m = (255 * 255 + 128) >> 8;         // 254
    const int r = (255 * 128 + 128) >> 8;         // 128
    const int a = ((255 * 255 + 128) >> 8) * 128; // then the context's 128
    const int ctxA = (a + 128) >> 8;
    // The corner is multiplied by the object, then by the context, with rounding at each step, and
    // finally halved for the polygon. Red is (255 * 128 + 128) >> 8 = 128, stays 128 after the
    // context, and ends as 64.
    EXPECT_EQ(polys[0]->m_Colours[0] & 0xFF, static_cast<unsigned>(((r * 255 + 128) >> 8) / 2));
    // Full channels lose a little at both steps: 255 becomes 254, then 253, and 126 after halving.
    EXPECT_EQ(polys[0]->m_Colours[1] >> 8 & 0xFF, static_cast<unsigned>(((m * 255 + 128) >> 8) / 2));
    EXPECT_EQ(polys[0]->m_Colours[2] >> 16 & 0xFF, static_cast<unsigned>(((m * 255 + 128) >> 8) / 2));
    EXPECT_EQ(polys[0]->m_Colours[0] >> 24, static_cast<unsigned>(ctxA / 2));
    EXPECT_EQ(polys[0]->m_Colours[3] >> 24,
              static_cast<unsigned>((((((128 * 255 + 128) >> 8) * 128) + 128) >> 8) / 2));
}

class FEngRenderStringTest : public FEngRenderTest {
protected:
    void SetUp() override {
        FEngRenderTest::SetUp();
        // The font has advance 8, glyph width 6 and line height 12. It stays loaded for the whole
        // test, because a string whose font cannot be found draws nothing.
        loaded = std::make_unique<Loaded>(
            std::vector<TextureSource>{White("STRINGTEST_TEX", 64, 16)},
            std::vector<fontw::Font>{MonoFont("STRINGTEST", "STRINGTEST_TEX", "AB ")});
        ASSERT_NE(FindFont(FEHashUpper("STRINGTEST")), nullptr);
    }
    void TearDown() override { loaded.reset(); }
    std::unique_ptr<Loaded> loaded;
};

TEST_F(FEngRenderStringTest, AStringWiderThanItsMaximumIsSqueezedToExactlyItUnlessWrapped) {
    const struct {
        uint32_t MaxWidth, Format;
        float Right; // the last glyph's right edge from the screen centre
    } cases[] = {
        {0, 0, 8 * 9 + 6},                     // never squeezed
        {40, 0, 40.0f - 2.0f * 40.0f / 80.0f}, // 80 wide into 40: the last advance's 2 spare pixels scale too
        {100, 0, 8 * 9 + 6},                   // fits
    };
    // Ten "A"s advance 80 in all, but the last starts at 72 and its quad ends at 78. Squeezing 80
    // into 40 halves everything, so that edge lands at 39. A maximum of 0 means no limit.
    for (const auto &c : cases) {
        std::unique_ptr<FEString> s(MakeString(FEHashUpper("STRINGTEST"), "AAAAAAAAAA"));
        s->MaxWidth = c.MaxWidth;
        s->Format = c.Format;
        render->RenderObject(s.get());
        auto polys = Polys(s->Cached);
        ASSERT_EQ(polys.size(), 10u) << c.MaxWidth;
        EXPECT_FLOAT_EQ(X(polys[9], 1) - 320.0f, c.Right) << c.MaxWidth;
        // The squeeze keeps the left edge in place, so the text shrinks towards its start.
        EXPECT_EQ(X(polys[0], 0), 320.0f) << c.MaxWidth;
    }
    // Word-wrapped text is not squeezed: it breaks.
    std::unique_ptr<FEString> s(MakeString(FEHashUpper("STRINGTEST"), "AAAA AAAA"));
    s->MaxWidth = 40;
    s->Format = _FESTRING_FORMAT_WORDWRAP;
    render->RenderObject(s.get());
    auto polys = Polys(s->Cached);
    // The space at the break is not drawn, which leaves eight quads. Index 4 is the first "A" of
    // the second word, back at the left edge and one line of 12 lower.
    ASSERT_EQ(polys.size(), 8u);
    EXPECT_EQ(X(polys[4], 0), 320.0f);
    EXPECT_EQ(Y(polys[4], 0), 240.0f + 12.0f);
}

TEST_F(FEngRenderStringTest, AStringWithoutItsFontDrawsNothing) {
    std::unique_ptr<FEString> s(MakeString(FEHashUpper("NO_SUCH_FONT"), "AB"));
    render->RenderObject(s.get());
    // No render object is created at all, whereas an image with an unknown texture still gets one.
    EXPECT_EQ(s->Cached, nullptr);
}

TEST_F(FEngRenderStringTest, TheStringsOwnTextIsCutToTheBuffer) {
    std::unique_ptr<FEString> s(MakeString(FEHashUpper("STRINGTEST"), "ABABAB"));
    short out[4];
    // The size counts characters including the terminator, so a buffer of 4 takes "ABA" and a
    // zero.
    render->GetStringToRender(out, s.get(), 4);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[2], 'A');
    EXPECT_EQ(out[3], 0);
    // Without a string the buffer is still terminated, so a caller can read it as empty text.
    render->GetStringToRender(out, nullptr, 4);
    EXPECT_EQ(out[0], 0);
}

} // namespace
