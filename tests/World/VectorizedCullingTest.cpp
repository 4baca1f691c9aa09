// The vectorised scenery culler: its detail tables and view filters, the
// platform culler's pixel sizes against a scalar model of the vector unit's
// bit-pattern rules, the per-entry decisions, the sections' padded view
// lists, the common builder's use of its size list, and damaged lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "World/MipMapTuner.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eVectorizedCulling.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/DALSupport.hpp"
#include "World/Scenery.hpp"
#include "World/VectorizedCulling.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

// The H given to the views, to each cull info and to the scalar model alike. It scales sizes and
// is also the size the model returns for near instances, so the three must agree for sizes to be
// comparable.
constexpr float kH = 500.0f;

// Copies the bytes instead of casting the pointer, which keeps the reinterpretation defined in
// C++. As an example, 1.0f gives 1065353216.
int32_t Bits(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}

// The inverse of Bits: the integer is taken as a bit pattern, not converted to a number, so
// 1065353216 gives 1.0f.
float FromBits(int32_t i) {
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

// The vector unit's pixel size of an instance in view: padded radius over
// the bit-pattern distance and reciprocal.
float ModelSize(float distance_squared, float radius) {
    // The padding is added before anything else, so a radius of 4 counts as 10 in both the
    // subtraction and the final product.
    const float r = radius + 6.0f;
    // Halving the bit pattern halves the exponent, which approximates a square root; the added
    // constant is half the pattern of 1.0, so that 1 maps to 1. For 10000 the result is 103.0625,
    // not 100. The conversions through float also round, and belong to the rule being modelled.
    const float d =
        FromBits(static_cast<int32_t>(0.5f * static_cast<float>(Bits(distance_squared)) + 532676608.0f));
    const float t = d - r;
    // Negating the pattern negates the exponent, which approximates a reciprocal; the constant is
    // twice the pattern of 1.0. With t at 93.0625 this gives about 0.0120773, and 10 * 500 times
    // that is the 60.3867 checked further down, where exact arithmetic would give 5000 / 90, about
    // 55.6.
    const float u = FromBits(static_cast<int32_t>(-1.0f * static_cast<float>(Bits(t)) + 2130706432.0f));
    // Beyond twice the padded radius, t exceeds r and the quotient is used. Nearer than that, or
    // inside the radius where t is negative and its reciprocal meaningless, the size is kH.
    return (r - t) < 0.0f ? r * kH * u : kH;
}

// The main view's level for a size, group 0, from its table as given.
int MainLevel(float p) {
    // The comparisons are strict: exactly 200 is medium and exactly 80 is low. There is no lower
    // bound here, so callers drop sizes under the far clip of 21 themselves.
    if (p > 200.0f)
        return SCENERY_DETAIL_HIGH;
    if (p > 80.0f)
        return SCENERY_DETAIL_MEDIUM;
    return SCENERY_DETAIL_LOW;
}

// A culler of the common builder alone.
class CommonCuller : public IVectorizedCulling {
public:
    // Does nothing, so BuildView works from whatever sizes the test put in the cull info, and the
    // builder can be tested apart from the platform's size computation.
    void CullView(SceneryCullInfo *) override {}
};

// Puts four views into a known state, with one camera at the origin and simple clip planes, and
// restores them afterwards. Tests write sections with Load, make a cull info with Info and pass
// both to Run, which drives a culler through a whole view and reads the draw table back.
struct Vectorized : ::testing::Test {
    void SetUp() override {
        eAllocateFrameMallocBuffers(512 * 1024, 0);
        Host::Vu::Cull::LoadCullPrograms();
        for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2, EVIEW_PLAYER1_REFLECTION, EVIEW_SHADOWMAP1}) {
            View *v = View::GetView(id);
            // Saved before the first change to the view, with the platform info copied by value,
            // since the lines below overwrite parts of it in place.
            saved.push_back({v, v->pCamera, v->H, v->Active, *v->PlatInfo});
            v->pCamera = &camera;
            v->H = kH;
            v->PlatInfo->WorldClipGBMatrix = nullptr; // the unit cube is the view for box tests
            // The vector unit's planes: |x|, |y|, |z| <= 1000.
            const float planes[6][4] = {{1, 0, 0, 1000},  {-1, 0, 0, 1000}, {0, 1, 0, 1000},
                                        {0, -1, 0, 1000}, {0, 0, 1, 1000},  {0, 0, -1, 1000}};
            // The normals point inwards: a point is inside when the dot product plus the fourth
            // component is not negative. For x = 5000 the second plane gives -5000 + 1000, so the
            // point is outside.
            for (int i = 0; i < 6; ++i)
                v->PlatInfo->ClippingPlanes[i] =
                    bVector4(planes[i][0], planes[i][1], planes[i][2], planes[i][3]);
        }
        // With the camera at the origin, an instance placed at x on the axis is x units away,
        // which is why the tests can feed x * x straight to ModelSize.
        camera.GetCurrentKey().Position = bVector3(0, 0, 0);
        camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
        // Every section written by Load has this as its only scenery info, so all instances share
        // its models and its radius. The radius of 4 is the one passed to ModelSize, whatever half
        // size an instance has.
        post.Name = "post";
        // A model per level, so that a draw info names its level.
        post.Models[0] = bStringHash("POST_H");
        post.Models[1] = bStringHash("POST_M");
        post.Models[2] = bStringHash("POST_L");
        post.Models[3] = bStringHash("POST_R");
        post.Radius = 4.0f;
    }
    // Undoes all that SetUp and the tests changed in global state. The views must let go of the
    // camera here because it is a member of the fixture and dies with it.
    void TearDown() override {
        // The chunks' memory is still owned by the fixture at this point, so the unloader works on
        // live data; the vector frees it only after TearDown.
        for (auto &c : chunks)
            UnloaderScenery(c->Chunk());
        for (auto &s : saved) {
            s.view->pCamera = s.camera;
            s.view->H = s.h;
            s.view->Active = s.active;
            *s.view->PlatInfo = s.info;
        }
        // Cleared here as well as in the test that sets it, so that a test which leaves early
        // cannot pass split screen, or the vectorised switch below, on to the next one.
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
        VectorizeCullingOn = 0;
        eFreeFrameMallocBuffers();
    }
    // Builds an instance on the ground plane with a cubic half size. No preculler is assigned
    // here; a test that wants one sets its index on the result.
    SceneryInstanceSource At(float x, float y = 0.0f, uint32_t flags = 0, float half = 1.0f) {
        SceneryInstanceSource in;
        in.Position[0] = x;
        in.Position[1] = y;
        in.HalfSize[0] = in.HalfSize[1] = in.HalfSize[2] = half;
        in.Flags = flags;
        return in;
    }
    // Writes a section to bytes, loads it through the game's loader and returns the header found
    // under its number. Sections loaded together in one test need different numbers, since the
    // lookup goes by number alone.
    ScenerySectionHeader *Load(int number, const std::vector<SceneryInstanceSource> &instances,
                               std::vector<std::vector<uint8_t>> precullers = {}) {
        ScenerySectionSource s;
        s.Section = number;
        s.Infos = {post};
        s.Instances = instances;
        s.Precullers = std::move(precullers);
        ChunkWriter w;
        WriteScenerySection(w, s);
        // The chunk is kept until TearDown, since the loaded section is used throughout the test
        // and the unloader needs the chunk again.
        chunks.push_back(std::make_unique<ArenaChunk>(w.Bytes()));
        EXPECT_EQ(LoaderScenery(chunks.back()->Chunk()), 1);
        return GetScenerySectionHeader(number);
    }
    // Makes a fresh cull info whose draw range is empty: first and current both point at the start
    // of the shared draw table. Two infos made this way write over the same entries, so results
    // must be read before the next run, as Run does.
    SceneryCullInfo Info(int view_id) {
        SceneryCullInfo info{};
        info.pView = View::GetView(view_id);
        info.H = kH;
        // Zero would be a valid cell number, so -1 is set after the zero initialisation; tests of
        // the preculler replace it with a cell.
        info.PrecullerSectionNumber = -1;
        info.pFirstDrawInfo = info.pCurrentDrawInfo = SceneryDrawInfoTable;
        info.pTopDrawInfo = SceneryDrawInfoTable + kNumSceneryDrawInfos;
        return info;
    }
    // The drawn instances (by number in the section) with their levels.
    struct Drawn {
        int instance, level;
        bool matrix;
    };
    // Takes one view through the culler's full call order: Init, Begin, the sections, CullView,
    // BuildView, End. What was drawn is the span between the first and current pointers, copied
    // into plain values before another run can overwrite the table.
    std::vector<Drawn> Run(IVectorizedCulling &culler, SceneryCullInfo &info,
                           const std::vector<ScenerySectionHeader *> &sections) {
        culler.Init();
        culler.Begin(&info);
        for (ScenerySectionHeader *h : sections)
            culler.AddScenerySection(h);
        culler.CullView(&info);
        culler.BuildView(&info);
        culler.End();
        std::vector<Drawn> out;
        for (const SceneryDrawInfo *d = info.pFirstDrawInfo; d < info.pCurrentDrawInfo; ++d) {
            // Stays -1 if the drawn pointer lies in none of the given sections, which makes a
            // stray entry fail the comparisons. The number counts within its own section, so
            // instance 0 of two sections looks the same here.
            int instance = -1;
            for (ScenerySectionHeader *h : sections)
                if (d->SceneryInst >= h->pSceneryInstance.get() &&
                    d->SceneryInst < h->pSceneryInstance.get() + h->NumSceneryInstances)
                    instance = static_cast<int>(d->SceneryInst - h->pSceneryInstance.get());
            out.push_back({instance, d->GetModel()->LodLevel, d->pMatrix != nullptr});
        }
        return out;
    }
    // A view's state before SetUp touched it. Active is included because a test switches the
    // second player's view off and on.
    struct Saved {
        View *view;
        Camera *camera;
        float h;
        int8_t active;
        eViewPlatInfo info;
    };
    std::vector<Saved> saved;
    Camera camera;
    SceneryInfoSource post;
    std::vector<std::unique_ptr<ArenaChunk>> chunks;
};

// Begin is called again after each change of view or of the split screen flag, because GetLodLevel
// is given only a size and a group and must take the rest from what Begin chose.
TEST_F(Vectorized, DetailLevelsFollowTheViewsTablesWithStrictThresholds) {
    CommonCuller culler;
    SceneryCullInfo main = Info(EVIEW_PLAYER1);
    culler.Begin(&main);
    EXPECT_EQ(culler.GetFarClipPixelSize(), 21.0f);
    EXPECT_EQ(culler.GetLodGroupMax(), SCENERY_LODGROUP_3);
    // Sizes on a threshold fall to the level below it: 200 is medium, 201 high. Groups outside the
    // table are held to its ends: -3 answers as group 0 and 9 as group 3, where a size of 30 is
    // low though it gives nothing in group 2.
    struct Case {
        float size;
        int group;
        SceneryDetailLevel level;
    } cases[] = {
        {200.0f, 0, SCENERY_DETAIL_MEDIUM}, {201.0f, 0, SCENERY_DETAIL_HIGH},  {80.0f, 1, SCENERY_DETAIL_LOW},
        {30.0f, 2, SCENERY_DETAIL_NONE},    {47.0f, 2, SCENERY_DETAIL_LOW},    {21.0f, 3, SCENERY_DETAIL_LOW},
        {0.0f, 0, SCENERY_DETAIL_LOW},      {250.0f, -3, SCENERY_DETAIL_HIGH}, {30.0f, 9, SCENERY_DETAIL_LOW},
    };
    for (const Case &c : cases)
        EXPECT_EQ(culler.GetLodLevel(c.size, c.group), c.level) << c.size << " in group " << c.group;

    // Split screen: the player views never pick high detail from groups 0 and 1.
    DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, 1);
    culler.Begin(&main);
    for (int group : {0, 1})
        for (float size : {201.0f, 1000.0f, 90.0f})
            EXPECT_EQ(culler.GetLodLevel(size, group), SCENERY_DETAIL_MEDIUM)
                << size << " in group " << group;
    DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);

    // Other views use one row: the group is held to 0.
    SceneryCullInfo shadow = Info(EVIEW_SHADOWMAP1);
    culler.Begin(&shadow);
    EXPECT_EQ(culler.GetFarClipPixelSize(), 32.0f);
    EXPECT_EQ(culler.GetLodGroupMax(), SCENERY_LODGROUP_DEFAULT);
    EXPECT_EQ(culler.GetLodLevel(0.0f, 3), SCENERY_DETAIL_HIGH) << "the last shadow entry takes any size";
    EXPECT_EQ(culler.GetLodLevel(0.5f, 0), SCENERY_DETAIL_HIGH);
    // Size alone does not order the levels in this row: 2 meets an earlier entry and is low, while
    // 0.5 falls through to the last one and is high.
    EXPECT_EQ(culler.GetLodLevel(2.0f, 0), SCENERY_DETAIL_LOW);
    SceneryCullInfo reflection = Info(EVIEW_PLAYER1_REFLECTION);
    culler.Begin(&reflection);
    EXPECT_EQ(culler.GetFarClipPixelSize(), 1.0f);
    EXPECT_EQ(culler.GetLodLevel(5.0f, 2), SCENERY_DETAIL_REFLECTION);
    EXPECT_EQ(culler.GetLodLevel(0.0f, 0), SCENERY_DETAIL_LOW) << "no cell is exceeded";
}

// The platform culler takes fewer views than the common rule: the first shadow map, the car shadow
// map and the front environment map pass the common filter but not the platform's.
TEST_F(Vectorized, EachCullerProcessesItsOwnViews) {
    CommonCuller common;
    eVectorizedCulling platform;
    // The player view is filtered only while inactive; the same view is asked again below with
    // Active set to 1.
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    struct Case {
        int view;
        bool common_filtered, platform_filtered;
    } cases[] = {
        {EVIEW_PLAYER1, false, false},      {EVIEW_PLAYER2, true, true},
        {EVIEW_PLAYER1_RVM, true, true},    {EVIEW_PLAYER1_REFLECTION, true, true},
        {EVIEW_SHADOWMAP1, false, true},    {EVIEW_SHADOWMAP2, true, true},
        {EVIEW_SHADOWMAPCAR1, false, true}, {EVIEW_ENVMAP0F, false, true},
        {EVIEW_ENVMAP0R, false, false},     {EVIEW_ENVMAP0D, false, false},
    };
    for (const Case &c : cases) {
        SceneryCullInfo info = Info(c.view);
        EXPECT_EQ(common.IsViewFiltered(&info), c.common_filtered) << "common, view " << c.view;
        EXPECT_EQ(platform.IsViewFiltered(&info), c.platform_filtered) << "platform, view " << c.view;
    }
    View::GetView(EVIEW_PLAYER2)->Active = 1;
    SceneryCullInfo second = Info(EVIEW_PLAYER2);
    EXPECT_FALSE(common.IsViewFiltered(&second));
    EXPECT_FALSE(platform.IsViewFiltered(&second));
    // A zeroed info has a null view, which must be filtered without being dereferenced.
    SceneryCullInfo none{};
    EXPECT_TRUE(platform.IsViewFiltered(&none));
}

// Computes the expected draws with ModelSize and MainLevel, then compares instance and level with
// what the platform culler drew, so a deviation in its arithmetic shows up as a wrong level or a
// missing entry.
TEST_F(Vectorized, ThePlatformCullersSizesAreTheBitPatternRulesOfTheVectorUnit) {
    // Pairs of distances a hundredth apart whose modelled sizes straddle each
    // threshold of the main table and the far clip: any other arithmetic
    // (an exact root or reciprocal among them) moves one of a pair across.
    std::vector<float> xs = {100.0f, 15.0f};
    // Each threshold contributes the last x above it and the first at or below it. The scan starts
    // at 12, where the size is still 500, so a previous value above the threshold exists; two
    // fixed values plus four pairs make the ten asserted below.
    for (float threshold : {200.0f, 80.0f, 46.0f, 21.0f}) {
        float previous = 12.0f;
        for (float x = 12.0f; x < 1000.0f; x += 0.01f) {
            if (ModelSize(x * x, 4.0f) <= threshold) {
                xs.push_back(previous);
                xs.push_back(x);
                break;
            }
            previous = x;
        }
    }
    ASSERT_EQ(xs.size(), 10u);
    // The exact formulas would choose another level than the vector unit's
    // rules for at least one of them.
    bool differs = false;
    for (float x : xs) {
        // The same formula with true arithmetic: 10 is the padded radius and 20 twice that.
        // Without a difference in at least one sample, the test could not tell the two kinds of
        // arithmetic apart.
        const float exact = x > 20.0f ? 10.0f * kH / (x - 10.0f) : kH;
        differs = differs || (exact >= 21.0f) != (ModelSize(x * x, 4.0f) >= 21.0f) ||
                  MainLevel(exact) != MainLevel(ModelSize(x * x, 4.0f));
    }
    EXPECT_TRUE(differs);
    std::vector<SceneryInstanceSource> instances;
    for (float x : xs)
        instances.push_back(At(x, 0.0f, 0, 0.5f));
    ScenerySectionHeader *h = Load(101, instances);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->pVectorizedInfo.get(), nullptr);
    eVectorizedCulling culler;
    SceneryCullInfo info = Info(EVIEW_PLAYER1);
    const std::vector<Drawn> drawn = Run(culler, info, {h});
    std::vector<Drawn> expected;
    for (int i = 0; i < static_cast<int>(xs.size()); ++i) {
        const float p = ModelSize(xs[i] * xs[i], 4.0f);
        // Exactly 21 is kept: the far clip drops only sizes below it, unlike the strict level
        // thresholds.
        if (p >= 21.0f)
            expected.push_back({i, MainLevel(p), true});
    }
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].instance, expected[i].instance) << i;
        EXPECT_EQ(drawn[i].level, expected[i].level) << "instance " << expected[i].instance;
    }
    // The worked case: 100 units off, radius 4, gives 60.39 and low detail.
    EXPECT_EQ(ModelSize(10000.0f, 4.0f), 60.38665771484375f);
    EXPECT_EQ(drawn[0].level, SCENERY_DETAIL_LOW);
    EXPECT_EQ(culler.GetTotalVisibleCount(), drawn.size());
    EXPECT_EQ(info.DebugObjectsVisibleInView, static_cast<int>(drawn.size()));
}

// Of seven instances, 0, 1, 3 and 5 are drawn, in section order. The others fall to a different
// rule each: size 0, the hidden flag and the preculler.
TEST_F(Vectorized, EntryDecisionsOfThePlatformCuller) {
    std::vector<uint8_t> blocked(512, 0);
    // One bit per cell, eight to a byte: cell 5 is bit 5 of byte 0, value 0x20. A set bit blocks,
    // so cell 6, whose bit is clear, sees the instance in the second run.
    blocked[5 >> 3] |= 1 << (5 & 7); // not visible from cell 5
    std::vector<SceneryInstanceSource> instances = {
        At(15.0f),                 // 0: closer than twice its padded radius: H, high detail
        At(5000.0f, 0, 0x2000000), // 1: outside the planes but drawn at any size
        At(5000.0f),               // 2: outside: size 0, dropped
        At(15.0f, 0, 0x200),       // 3: low detail whatever the table gives
        At(15.0f, 0, 0x8),         // 4: hidden
        At(15.0f, 0, 0x400),       // 5: world space: no matrix
        At(15.0f),                 // 6: behind the preculler
    };
    // The index into the list of precullers given to Load, which holds the single table above.
    instances[6].Preculler = 0;
    ScenerySectionHeader *h = Load(101, instances, {blocked});
    ASSERT_NE(h, nullptr);
    eVectorizedCulling culler;
    SceneryCullInfo info = Info(EVIEW_PLAYER1);
    info.PrecullerSectionNumber = 5;
    info.ExcludeFlags = 0x1000; // the third row's z is negated
    const std::vector<Drawn> drawn = Run(culler, info, {h});
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].instance, 0);
    EXPECT_EQ(drawn[0].level, SCENERY_DETAIL_HIGH);
    EXPECT_EQ(drawn[1].instance, 1);
    EXPECT_EQ(drawn[1].level, SCENERY_DETAIL_LOW) << "size 0 exceeds no cell";
    EXPECT_EQ(drawn[2].instance, 3);
    EXPECT_EQ(drawn[2].level, SCENERY_DETAIL_LOW);
    EXPECT_EQ(drawn[3].instance, 5);
    EXPECT_FALSE(drawn[3].matrix);
    const SceneryDrawInfo &first = info.pFirstDrawInfo[0];
    ASSERT_NE(first.pMatrix, nullptr);
    // The instance's position is in the fourth row with w at 1; only the third row's z shows the
    // effect of the exclude flag.
    EXPECT_EQ(first.pMatrix->v2.z, -1.0f);
    EXPECT_EQ(first.pMatrix->v3.x, 15.0f);
    EXPECT_EQ(first.pMatrix->v3.w, 1.0f);
    EXPECT_EQ(first.GetState(), 0) << "no visibility state in the model's low bits";

    // From another cell the preculler lets instance 6 through.
    SceneryCullInfo open = Info(EVIEW_PLAYER1);
    open.PrecullerSectionNumber = 6;
    EXPECT_EQ(Run(culler, open, {h}).size(), 5u);
}

// A count that is already a multiple of four still gets a whole group of padding: 4 reads 8 and 8
// reads 12, while 1 reads 4 and 5 reads 8. The padding is thus between one and four entries and
// never zero.
TEST_F(Vectorized, ListsArePaddedPastTheirCountAndPaddingIsNeverDrawn) {
    for (int count : {1, 4, 5, 8}) {
        std::vector<SceneryInstanceSource> instances;
        for (int i = 0; i < count; ++i)
            instances.push_back(At(15.0f + i));
        ScenerySectionHeader *h = Load(200 + count, instances);
        ASSERT_NE(h, nullptr);
        const eVectorizedViewCullInfo &list = h->pVectorizedInfo.get()->mViewCullInfo[EVIEW_PLAYER1];
        EXPECT_EQ(list.mCount, count);
        EXPECT_EQ(list.EntriesRead(), count + 4 - count % 4) << count;
        EXPECT_EQ(list.mCount + list.mPadCount, list.EntriesRead());
        eVectorizedCulling culler;
        SceneryCullInfo info = Info(EVIEW_PLAYER1);
        EXPECT_EQ(Run(culler, info, {h}).size(), static_cast<size_t>(count)) << count;
    }
    EXPECT_EQ((eVectorizedViewCullInfo{1, 8, 0, 0, 4}).EntriesRead(), 12);
    EXPECT_EQ((eVectorizedViewCullInfo{1, 5, 0, 0, 3}).EntriesRead(), 8);
}

// Sizes are consumed by position, not by instance, so the builder and the size list must agree on
// how many entries each section reads, padding included, and on which sections are skipped.
TEST_F(Vectorized, TheCommonBuilderTakesOneSizePerEntryReadAndNoneForASkippedSection) {
    ScenerySectionHeader *a = Load(101, {At(15.0f), At(16.0f, 0, 0x2000000)});
    ScenerySectionHeader *b = Load(102, {At(17.0f)});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Section b offers the shadow map nothing: it has no list of four entries.
    eVectorizedCullHeader *lists = b->pVectorizedInfo.get();
    // Count 0 plus padding 3 reads three entries, less than one group of four, so the section is
    // passed over. The 100 waiting as the fifth size would otherwise draw its instance and make
    // the result three.
    lists->mViewCullInfo[EVIEW_SHADOWMAP1].mCount = 0;
    lists->mViewCullInfo[EVIEW_SHADOWMAP1].mPadCount = 3;
    CommonCuller culler;
    // Sizes for a's four entries read, then what b would have taken.
    eVectorizedVisibliltyInfo sizes[8] = {{300.0f}, {0.0f}, {0.0f}, {0.0f}, {100.0f}, {0}, {0}, {0}};
    SceneryCullInfo info = Info(EVIEW_SHADOWMAP1);
    // Must be set before Run, since this culler's CullView fills in nothing.
    info.vectorizedVisibilityInfo = sizes;
    const std::vector<Drawn> drawn = Run(culler, info, {a, b});
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].level, SCENERY_DETAIL_HIGH);
    EXPECT_EQ(drawn[1].instance, 1);
    EXPECT_EQ(drawn[1].level, SCENERY_DETAIL_HIGH) << "a shadow-map instance drawn at any size, at size 0";

    // The platform culler leaves the shadow map alone.
    eVectorizedCulling platform;
    SceneryCullInfo shadow = Info(EVIEW_SHADOWMAP1);
    EXPECT_TRUE(Run(platform, shadow, {a, b}).empty());
}

// Drawing starts one entry below the limit: the first of three visible instances takes that slot,
// the current pointer reaches the limit and the other two are dropped.
TEST_F(Vectorized, TheDrawTableIsWrittenOnlyBelowItsLastTenEntries) {
    ScenerySectionHeader *h = Load(101, {At(15.0f), At(16.0f), At(17.0f)});
    ASSERT_NE(h, nullptr);
    eVectorizedCulling culler;
    SceneryCullInfo info = Info(EVIEW_PLAYER1);
    info.pFirstDrawInfo = info.pCurrentDrawInfo =
        SceneryDrawInfoTable + IVectorizedCulling::kDrawTableLimit - 1;
    EXPECT_EQ(Run(culler, info, {h}).size(), 1u);
}

TEST_F(Vectorized, WithTheSwitchOnTheFramesCullingUsesTheListsAndFiltersTheOtherViews) {
    // Near the origin, so that the section's root box meets the unit cube.
    ScenerySectionHeader *h = Load(101, {At(0.5f, 0, 0, 0.25f)});
    ASSERT_NE(h, nullptr);
    // Checks the ordinary box test first: the instance spans 0.25 to 0.75 on x, inside the unit
    // cube. Otherwise an empty result below could come from the section being out of view.
    ASSERT_TRUE(h->IsVisible(Info(EVIEW_PLAYER1)));
    VectorizeCullingOn = 1;
    for (int view : {EVIEW_PLAYER1, EVIEW_PLAYER1_REFLECTION}) {
        GrandSceneryCullInfo cull;
        cull.Init();
        // One view is set up per pass, so its results are in the first cull info.
        cull.SetupSceneryCullInfo(View::GetView(view), 0);
        cull.DoCulling();
        const SceneryCullInfo &info = cull.SceneryCullInfos[0];
        EXPECT_EQ(info.pCurrentDrawInfo - info.pFirstDrawInfo, view == EVIEW_PLAYER1 ? 1 : 0) << view;
    }
}

// The limit counts entries read, not drawn, so hidden instances and padding use it up. Both large
// counts are multiples of four and so gain four entries each.
TEST_F(Vectorized, AViewOfMoreThanTenThousandEntriesSkipsTheRestOfTheView) {
    // Hidden instances are read but never drawn; the last section's one is drawn.
    auto hidden = [this](int count) {
        std::vector<SceneryInstanceSource> v;
        for (int i = 0; i < count; ++i)
            v.push_back(At(15.0f, 0, 0x8));
        return v;
    };
    ScenerySectionHeader *a = Load(101, hidden(6000)); // 6,004 entries read
    ScenerySectionHeader *b = Load(102, hidden(3992)); // 3,996: 10,000 in all
    ScenerySectionHeader *c = Load(103, {At(15.0f)});  // 4 more: past the limit
    ScenerySectionHeader *d = Load(104, {At(16.0f)});
    ASSERT_TRUE(a && b && c && d);
    // The same culler serves all three runs; a count carried over from the second would leave the
    // third empty.
    eVectorizedCulling culler;
    SceneryCullInfo within = Info(EVIEW_PLAYER1);
    EXPECT_EQ(Run(culler, within, {a, c, d}).size(), 2u) << "6,012 entries are within the limit";
    SceneryCullInfo info = Info(EVIEW_PLAYER1);
    EXPECT_TRUE(Run(culler, info, {a, b, c, d}).empty())
        << "the section past the limit and the rest are skipped";
    // The next view starts counting again.
    SceneryCullInfo next = Info(EVIEW_PLAYER1);
    EXPECT_EQ(Run(culler, next, {c, d}).size(), 2u);
}

// Each case damages one view's list in an otherwise valid section. The loader must then give up
// the whole vectorised header, say so in a message, and still register the section.
TEST_F(Vectorized, AListPastItsRecordsCostsTheSectionItsVectorisedCullingOnly) {
    struct Case {
        const char *what;
        // The written section holds two instances, so 4 + 4 entries from an offset of 1000, or 404
        // from 0, run far past its records. The pair -8 and 20 sums to 12, a plausible number of
        // entries to read, so the count's sign has to be judged by itself.
        int count, pad, cull_offset, instance_offset;
    } cases[] = {
        {"groups past the four-instance records", 4, 4, 1000, 0},
        {"entries past the instance records", 4, 4, 0, 1000},
        {"a count past both", 400, 4, 0, 0},
        {"a negative count with padding to read", -8, 20, 0, 0},
        {"a negative offset", 4, 4, -1, 0},
    };
    for (const Case &c : cases) {
        ScenerySectionSource s;
        s.Section = 101;
        s.Infos = {post};
        s.Instances = {At(15.0f), At(16.0f)};
        ChunkWriter w;
        WriteScenerySection(w, s);
        std::vector<uint8_t> bytes = w.Bytes();
        // The first list of the header: find the header record by its size.
        ArenaChunk chunk(bytes);
        // The header is located inside the arena copy and edited in place, before the loader sees
        // it; changing the byte vector at this point would have no effect on the chunk.
        bChunkWalker walker(chunk.Chunk()->GetData(), chunk.Chunk()->GetSize());
        eVectorizedCullHeader *lists = nullptr;
        while (bChunk *sub = walker.Next())
            if (sub->GetID() == BCHUNK_VECTORIZED_CULL_HEADER)
                lists = reinterpret_cast<eVectorizedCullHeader *>(sub->GetAlignedData(16));
        ASSERT_NE(lists, nullptr);
        eVectorizedViewCullInfo &e = lists->mViewCullInfo[EVIEW_PLAYER1];
        e.mCount = c.count;
        e.mPadCount = c.pad;
        e.mCullInfoOffset = c.cull_offset;
        e.mInstanceInfosOffset = c.instance_offset;
        // Constructed before the load, because the message is printed while the loader runs.
        PrintCatch printed;
        ASSERT_EQ(LoaderScenery(chunk.Chunk()), 1);
        ScenerySectionHeader *h = GetScenerySectionHeader(101);
        ASSERT_NE(h, nullptr) << c.what << ": the section still loads";
        EXPECT_EQ(h->pVectorizedInfo.get(), nullptr) << c.what;
        EXPECT_NE(printed.Text().find("section 101: view 1's culling list runs past its records"),
                  std::string::npos)
            << c.what << ": " << printed.Text();
        eVectorizedCulling culler;
        SceneryCullInfo info = Info(EVIEW_PLAYER1);
        EXPECT_TRUE(Run(culler, info, {h}).empty()) << c.what;
        // This chunk is local to the loop and not in the fixture's list, so it is unloaded by hand
        // before it is destroyed, which also frees section number 101 for the next case.
        UnloaderScenery(chunk.Chunk());
    }
}

} // namespace

namespace {

// Each value in the first collection equals its class's index in the enum, while the fields lie in
// another order: TRN is first in the layout but holds 6. Reading by layout position would
// therefore give wrong numbers.
TEST(MipMapTuner, StartsAtMinusTwoAndTakesEachClassFromTheDefaultCollection) {
    MipMapTuner tuner;
    for (int t = 0; t < TEXBIAS_NUM; ++t)
        EXPECT_EQ(tuner.GetMipMapValue(static_cast<TextureMipmapBiasType>(t)), -2.0f) << t;
    // Values that tell every class apart, in the class's layout order.
    const char *kVault =
        "class mipmapbias layout 32\nfield TRN float layout 0\nfield SGN float layout 4\n"
        "field PARTICLES float layout 8\nfield ORG float layout 12\nfield OBJ float layout 16\n"
        "field DEF float layout 20\nfield ARC float layout 24\nfield ADS float layout 28\n";
    {
        // DEF is 0.5 rather than its index 0, so that a value really read differs from zeroed
        // default data. The block's scope ends this database before the next is loaded.
        CarDatabase::Loaded db(std::string(kVault) +
                               "collection mipmapbias default\nTRN 6\nSGN 5\nPARTICLES 7\nORG 4\nOBJ 3\n"
                               "DEF 0.5\nARC 2\nADS 1\n");
        ASSERT_TRUE(db.Ok()) << db.mError;
        tuner.Update();
        EXPECT_EQ(tuner.GetMipMapValue(TEXBIAS_DEFAULT), 0.5f);
        for (int t = 1; t < TEXBIAS_NUM; ++t)
            EXPECT_EQ(tuner.GetMipMapValue(static_cast<TextureMipmapBiasType>(t)), static_cast<float>(t))
                << t;
    }
    {
        // Without the "default" collection the class's default data (zero) is used.
        CarDatabase::Loaded db(std::string(kVault) + "collection mipmapbias other\nTRN 6\n");
        ASSERT_TRUE(db.Ok()) << db.mError;
        // The tuner still holds the values of the first database, so the zeros show that Update
        // overwrites every class, and that TRN's 6 in a collection of another name is not picked
        // up.
        tuner.Update();
        for (int t = 0; t < TEXBIAS_NUM; ++t)
            EXPECT_EQ(tuner.GetMipMapValue(static_cast<TextureMipmapBiasType>(t)), 0.0f) << t;
    }
}

} // namespace
