// Skins built by the skin manager from a ride's vinyl layers, on working
// textures and skin textures of a writer-made pack and the sample vinyls,
// compared with the same layers drawn straight through the rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Lumivex/RenderDataSupport.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/VinylDataWriter.hpp"
#include "tools/lib/VinylPicture.hpp"
#include "World/SkinWorld.hpp"

namespace {

using CarInfoWriter::PartPack;
using VinylSystem::ColorPlat;

// Side of the square canvas and skins. A skin has 128 * 128 = 16,384 texels, so any texel position
// fits in two bytes, which SwizzleOrder relies on.
constexpr int kSize = 128;

unsigned int H(const std::string &s) {
    return bStringHash(s.c_str());
}

// The 8-bit swizzle's permutation: linear position of each swizzled byte.
std::vector<int> SwizzleOrder() {
    std::vector<int> order(kSize * kSize);
    std::vector<unsigned char> lo(order.size()), hi(order.size());
    // The swizzler moves single bytes, so each position is sent through it in two halves, low and
    // high, which are joined again afterwards. Position 300 is 0x012C: lo holds 0x2C, hi holds
    // 0x01, and 0x2C | 0x01 << 8 gives 300 back.
    for (size_t i = 0; i < order.size(); ++i) {
        lo[i] = static_cast<unsigned char>(i);
        hi[i] = static_cast<unsigned char>(i >> 8);
    }
    // Four 8-bit texels fill one output word, hence a quarter of the count.
    std::vector<unsigned int> a(order.size() / 4), b(order.size() / 4);
    eSwizzle8bitTexture(kSize, kSize, lo.data(), a.data());
    eSwizzle8bitTexture(kSize, kSize, hi.data(), b.data());
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = pa[i] | pb[i] << 8;
    return order;
}

// The texture's 256 palette entries of four bytes, put in index order. The unswizzling works on a
// copy, so the texture keeps its own palette as it was.
std::vector<uint32_t> Palette(TextureInfo *t) {
    std::vector<uint32_t> p(256);
    std::memcpy(p.data(), t->PaletteData.get(), 1024);
    eUnSwizzle8bitPalette(p.data());
    return p;
}

// The colour's four bytes as they lie in memory, for comparison with a palette entry read the same
// way.
uint32_t Word(ColorPlat c) {
    uint32_t w;
    std::memcpy(&w, &c, 4);
    return w;
}

// Joins the test fixture with the shared skin world. The wrappers of the same names turn a false
// from SkinWorld into a test failure, and a failed SetUp keeps the test body from running.
class CarSkinBuild : public ::testing::Test, public SkinWorld {
protected:
    CarSkinBuild() : SkinWorld(kSize) {}
    void SetUp() override { ASSERT_TRUE(Ready()) << mError; }
    void LoadTextures(bool eightBitCanvas, bool withCompressedCache = true) {
        ASSERT_TRUE(SkinWorld::LoadTextures(eightBitCanvas, withCompressedCache));
    }
    void AddLayers(const std::vector<const char *> &names) { ASSERT_TRUE(SkinWorld::AddLayers(names)); }
    // Builds the ride's skin into the named skin texture; the tasks performed.
    std::vector<eCarSkinTask> Build(CarSkinManager &m, const char *skin, int *result = nullptr) {
        // Initialize takes only the ride, so the destination skin has to be named in it first.
        mRide.mCompositeSkinHash = H(skin);
        std::vector<eCarSkinTask> tasks;
        EXPECT_TRUE(m.Initialize(&mRide));
        int r = 1;
        // DoTask returns 1 while work is left. The cap on calls makes a build that never ends fail
        // the check on r instead of hanging the test.
        for (int calls = 0; calls < 200000 && r == 1; ++calls) {
            r = m.DoTask();
            // The task is read after the call, so the list shows where calls stopped, not every
            // task run: one begun and ended within a single call leaves no entry. Repeats in a row
            // are kept once, so calls stopping at A, A, B give A, B.
            if (tasks.empty() || tasks.back() != m.m_CurrentTask)
                tasks.push_back(m.m_CurrentTask);
        }
        // A caller that passes result judges the ending itself; for the others anything but 2 is a
        // failure.
        if (result)
            *result = r;
        else
            EXPECT_EQ(r, 2);
        return tasks;
    }
    // The ride's layers drawn one over another on a black picture; the open
    // ones (from first on) fast in their flat colours when fast is set.
    VinylCanvas Reference(int count, int fastFrom = 1 << 30) {
        // The default fastFrom lies far above any layer index used here, so no layer is drawn fast
        // unless a test asks for it. Reference(3, 1) draws layer 0 in full and layers 1 and 2
        // flat.
        VinylCanvas canvas(kSize, kSize);
        for (int i = 0; i < count; ++i) {
            RasterizationLayer l;
            if (!mRide.GetRasterizationLayer(i, l))
                continue;
            VinylSystem::Vinyl *v = VinylSystem::gVinylManager.GetVinyl(l.vinylNameHash);
            if (!v)
                continue;
            VinylDrawOptions o;
            o.Transform = l.transform;
            o.Mirror = l.mirror;
            o.Fast = i >= fastFrom;
            o.FastColor = l.fastColour;
            // One count serves both lists: entry n of Compare goes with entry n of Replace.
            o.Compare.assign(l.compareColors, l.compareColors + l.numReplaceColors);
            o.Replace.assign(l.replaceColors, l.replaceColors + l.numReplaceColors);
            canvas.Draw(v, o);
        }
        return canvas;
    }
    // A copy of the pixels, so that it stays comparable after the texture is written again. Only
    // for a 32-bit skin, as it reads four bytes for each texel.
    std::vector<unsigned int> Image32(const char *skin) {
        TextureInfo *t = Tex(H(skin));
        const auto *p = reinterpret_cast<const unsigned int *>(t->ImageData.get());
        return std::vector<unsigned int>(p, p + kSize * kSize);
    }
    // The 8-bit skin's indices in linear order.
    std::vector<int> Indices8(const char *skin) {
        // The permutation depends only on kSize, so it is worked out once and shared by later
        // calls.
        static const std::vector<int> order = SwizzleOrder();
        const uint8_t *p = Tex(H(skin))->ImageData.get();
        std::vector<int> out(kSize * kSize);
        // order maps a swizzled position to a linear one, so the write is scattered and the read
        // runs straight on: if order[5] were 300, byte 5 would land at out[300].
        for (size_t i = 0; i < out.size(); ++i)
            out[order[i]] = p[i];
        return out;
    }
};

TEST_F(CarSkinBuild, A32BitSkinIsTheLayersDrawnInOrderOnBlack) {
    LoadTextures(false);
    AddLayers({"STRIPE", "FLAME", "ORB"});
    CarSkinManager m;
    const std::vector<eCarSkinTask> tasks = Build(m, "DUMMY_SKIN1");
    VinylCanvas expected = Reference(mRide.GetNumRasterizationLayers());
    EXPECT_EQ(Image32("DUMMY_SKIN1"), expected.Pixels());
    // Black outside the vinyls; the vinyls cover a good part of the skin.
    const std::vector<unsigned int> built = Image32("DUMMY_SKIN1");
    EXPECT_EQ(built[0], 0u);
    // More than 2,048 pixels must be coloured, so two equally empty pictures can't pass the
    // comparison above.
    EXPECT_GT(std::count_if(built.begin(), built.end(), [](unsigned int p) { return p != 0; }),
              kSize * kSize / 8);
    EXPECT_TRUE(m.CheckAlreadyRasterized(mRide.GetRasterizationAllLayersChecksum(), H("DUMMY_SKIN1")));
    // A full build: fill, then start, step and finalise each layer, then copy.
    ASSERT_GE(tasks.size(), 4u);
    EXPECT_EQ(tasks.front(), eCST_CanvasBasePaintFill);
    EXPECT_EQ(tasks[1], eCST_CanvasInitialize);
    EXPECT_EQ(tasks[tasks.size() - 2], eCST_CopyToDestination);
    EXPECT_EQ(tasks.back(), eCST_Finished);
    EXPECT_EQ(std::count(tasks.begin(), tasks.end(), eCST_CanvasInitialize),
              mRide.GetNumRasterizationLayers());

    // The same layers again: the skin already holds them, nothing is built.
    std::memset(Tex(H("DUMMY_SKIN1"))->ImageData.get(), 0x5A, 16);
    // The marker bytes just written would be lost if any task redrew the skin, so finding 0x5A
    // there afterwards shows that the destination was left alone.
    ASSERT_TRUE(m.Initialize(&mRide));
    EXPECT_EQ(m.m_CurrentTask, eCST_Finished);
    EXPECT_EQ(m.DoTask(), 2);
    EXPECT_EQ(Tex(H("DUMMY_SKIN1"))->ImageData.get()[0], 0x5A);
    // Until the skin texture goes.
    const uint32_t gone = H("DUMMY_SKIN1");
    // Unloading drops the record that ties the checksum to this skin, so a reloaded texture isn't
    // taken for a built one.
    m.NotifyPermanentTexturesUnloaded(&gone, 1);
    EXPECT_FALSE(m.CheckAlreadyRasterized(mRide.GetRasterizationAllLayersChecksum(), gone));
}

TEST_F(CarSkinBuild, An8BitSkinIsTheCompressedPictureWithItsPaletteAlphaHalved) {
    LoadTextures(false);
    AddLayers({"FLAME", "BADGE"});
    CarSkinManager m;
    Build(m, "DUMMY_SKIN2");
    VinylCanvas expected = Reference(mRide.GetNumRasterizationLayers());
    std::vector<unsigned char> indices(kSize * kSize);
    std::vector<unsigned int> palette(256, 0);
    std::vector<uint8_t> work(VinylSystem::kCompressWorkspaceSize);
    // The reference goes through the same compressor with the same limit of 256 colours, so the
    // indices can be compared one by one, not just the colours they lead to.
    ASSERT_TRUE(expected.Target().CompressTo8Bit(indices.data(), palette.data(), 256, work.data(),
                                                 static_cast<int>(work.size())));
    const std::vector<int> got = Indices8("DUMMY_SKIN2");
    EXPECT_TRUE(std::equal(got.begin(), got.end(), indices.begin()));
    EXPECT_GT(std::set<int>(got.begin(), got.end()).size(), 8u);
    const std::vector<uint32_t> built = Palette(Tex(H("DUMMY_SKIN2")));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(built[i] & 0xFFFFFF, palette[i] & 0xFFFFFF) << i;
        // Whole-number halving: an alpha of 255 becomes 127. The colour bits are compared apart
        // from it because they stay unchanged.
        EXPECT_EQ(built[i] >> 24, (palette[i] >> 24) / 2) << i;
    }
    // Black outside, the flame's own red inside its disc.
    EXPECT_EQ(built[got[0]] & 0xFFFFFF, 0u);
    // The centre texel, 64 * 128 + 64 = 8,256, taken from the reference picture.
    const uint32_t inside = expected.Pixels()[static_cast<size_t>(kSize * kSize / 2 + kSize / 2)];
    EXPECT_NE(inside & 0xFFFFFF, 0u);
}

TEST_F(CarSkinBuild, AnOpenLayerIsDrawnOverTheCachedLowerLayers) {
    LoadTextures(false);
    AddLayers({"STRIPE", "FLAME", "ORB"});
    // Layers below the opened index count as lower ones, which leaves one here, so the lower layer
    // initialisation is expected once.
    mRide.OpenVinylLayer(1);
    CarSkinManager m;
    const std::vector<eCarSkinTask> first = Build(m, "DUMMY_SKIN1");
    const int count = mRide.GetNumRasterizationLayers();
    EXPECT_EQ(Image32("DUMMY_SKIN1"), Reference(count).Pixels());
    EXPECT_EQ(first.front(), eCST_LowerLayersBasePaintFill);
    EXPECT_EQ(std::count(first.begin(), first.end(), eCST_LowerLayersInitialize), 1);
    EXPECT_EQ(m.m_LowerLayersChecksum, mRide.GetRasterizationLowerLayersChecksum());

    // The open layer changes: the cache is copied and only the open layers drawn.
    VinylSystem::VinylTransformPacked t;
    t.rotation = 99;
    mRide.SetVinylTransform(1, t);
    // Spoils the first eight rows of the canvas (1,024 pixels of four bytes). The build matches
    // the reference only if the cached lower layers are copied over them.
    std::memset(Tex(kSkinCanvasTexture)->ImageData.get(), 0x33, 4096);
    const std::vector<eCarSkinTask> second = Build(m, "DUMMY_SKIN1");
    EXPECT_EQ(second.front(), eCST_CopyLowerLayersToCanvas);
    EXPECT_EQ(std::count(second.begin(), second.end(), eCST_LowerLayersInitialize), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), eCST_CanvasInitialize),
              m.m_NumLayers - m.m_NumLowerLayers);
    EXPECT_EQ(Image32("DUMMY_SKIN1"), Reference(count).Pixels());

    // An unloaded cache is drawn again.
    const uint32_t cache = kSkinLowerLayersTexture;
    m.NotifyTemporaryTexturesUnloaded(&cache, 1);
    // A zero checksum stands for an empty cache, so the next build draws the lower layers afresh.
    EXPECT_EQ(m.m_LowerLayersChecksum, 0u);
    t.rotation = 7;
    mRide.SetVinylTransform(1, t);
    const std::vector<eCarSkinTask> third = Build(m, "DUMMY_SKIN1");
    EXPECT_EQ(third.front(), eCST_LowerLayersBasePaintFill);
    EXPECT_EQ(Image32("DUMMY_SKIN1"), Reference(count).Pixels());
}

TEST_F(CarSkinBuild, TheEightBitFastModeDrawsOpenLayersAsFlatPaletteColours) {
    LoadTextures(true);
    AddLayers({"STRIPE", "FLAME"});
    mRide.OpenVinylLayer(1);
    mRide.SetFastVinyl(1);
    CarSkinManager m;
    m.m_EditBudgetMs = 0.0f; // one task a call, so that each is seen
    const std::vector<eCarSkinTask> tasks = Build(m, "DUMMY_SKIN2");
    EXPECT_TRUE(m.m_FastRasterizeCompressed);
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), eCST_CompressLowerLayers), tasks.end());
    EXPECT_EQ(tasks[tasks.size() - 2], eCST_CopyToDestinationNoCompression);
    // The lower layers may use indices 0 to 253, which keeps 254 free for the open vinyl's flat
    // colour.
    ASSERT_EQ(m.m_NumPaletteColours, 254);

    // The lower layer compressed to 254 colours; the open vinyl at index 254
    // wherever its fast drawing covers.
    VinylCanvas lower = Reference(1);
    std::vector<unsigned char> indices(kSize * kSize);
    std::vector<unsigned int> palette(256, 0);
    std::vector<uint8_t> work(VinylSystem::kCompressWorkspaceSize);
    ASSERT_TRUE(lower.Target().CompressTo8Bit(indices.data(), palette.data(), 254, work.data(),
                                              static_cast<int>(work.size())));
    RasterizationLayer open;
    ASSERT_TRUE(mRide.GetRasterizationLayer(1, open));
    // A stencil of the open vinyl: only whether a pixel is zero matters, so the fast colour is an
    // arbitrary one that isn't zero.
    VinylCanvas cover(kSize, kSize);
    VinylDrawOptions o;
    o.Transform = open.transform;
    o.Fast = true;
    o.FastColor = ColorPlat{1, 2, 3, 4};
    cover.Draw(VinylSystem::gVinylManager.GetVinyl(open.vinylNameHash), o);
    const std::vector<int> got = Indices8("DUMMY_SKIN2");
    int flat = 0;
    for (size_t p = 0; p < got.size(); ++p) {
        const int want = cover.Pixels()[p] ? 254 : indices[p];
        // Counts only covered texels, since the 254-colour compression can't yield index 254
        // itself.
        flat += want == 254;
        ASSERT_EQ(got[p], want) << p;
    }
    EXPECT_GT(flat, 100);
    const std::vector<uint32_t> built = Palette(Tex(H("DUMMY_SKIN2")));
    // The flat colour goes into the palette whole, alpha included, while the entries of the
    // compressed lower layer have their alpha halved.
    EXPECT_EQ(built[254], Word(open.fastColour));
    EXPECT_EQ(built[10] >> 24, (palette[10] >> 24) / 2);

    // A second edit copies the compressed cache.
    const std::vector<eCarSkinTask> again = Build(m, "DUMMY_SKIN2");
    EXPECT_EQ(again.front(), eCST_CopyLowerLayersToCanvasCompressed);
    EXPECT_EQ(Indices8("DUMMY_SKIN2"), got);

    // Unloading the compressed cache mid-build resets the task and its checksum.
    mRide.mCompositeSkinHash = H("DUMMY_SKIN2");
    ASSERT_TRUE(m.Initialize(&mRide));
    // The zero budget set above ends the call after one task, so the build is still under way when
    // the cache goes.
    EXPECT_EQ(m.DoTask(), 1);
    const uint32_t cache = kSkinLowerLayersCompressedTexture;
    m.NotifyTemporaryTexturesUnloaded(&cache, 1);
    EXPECT_EQ(m.m_LowerLayersCompressedChecksum, 0u);
    EXPECT_EQ(m.m_CurrentTask, eCST_Finished);
    EXPECT_EQ(m.DoTask(), 2);
}

// A clock for the tests that moves on by gStep at each reading, so the time spent depends on the
// number of readings and not on the machine.
unsigned int gClock = 0;
unsigned int gStep = 0;
unsigned int StepTicker() {
    gClock += gStep;
    return gClock;
}

TEST_F(CarSkinBuild, EditingBudgetsGiveTheSameSkin) {
    LoadTextures(false);
    AddLayers({"STRIPE", "ORB", "BADGE"});
    mRide.OpenVinylLayer(1);
    mRide.SetFastVinyl(1);
    const struct {
        const char *name;
        float budget;
        unsigned int step; // ticks a clock reading (about 295,000 to the ms)
    } budgets[] = {{"0 ms", 0.0f, 1000}, {"1 ms", 1.0f, 30000}, {"unlimited", 100.0f, 0}};
    std::vector<std::vector<unsigned int>> skins;
    std::vector<int> calls;
    for (const auto &b : budgets) {
        SCOPED_TRACE(b.name);
        // A new manager for each budget, so no record or cached checksum from the previous one
        // shortens the build.
        CarSkinManager m;
        gStep = b.step;
        m.SetTicker(&StepTicker);
        m.m_EditBudgetMs = b.budget;
        // Cleared so that the picture left by the previous budget can't pass for this one's
        // result.
        std::memset(Tex(H("DUMMY_SKIN1"))->ImageData.get(), 0, kSize * kSize * 4);
        mRide.mCompositeSkinHash = H("DUMMY_SKIN1");
        ASSERT_TRUE(m.Initialize(&mRide));
        int r = 1, n = 0;
        while (r == 1 && n < 200000) {
            r = m.DoTask();
            ++n;
        }
        EXPECT_EQ(r, 2);
        calls.push_back(n);
        skins.push_back(Image32("DUMMY_SKIN1"));
    }
    EXPECT_EQ(skins[0], skins[1]);
    EXPECT_EQ(skins[0], skins[2]);
    EXPECT_GT(calls[0], calls[1]);
    EXPECT_EQ(calls[2], 1) << "an unlimited budget builds in one call";
    EXPECT_EQ(skins[0], Reference(mRide.GetNumRasterizationLayers(), 1).Pixels()) << "open layers drawn fast";
}

TEST_F(CarSkinBuild, MissingTexturesAndUnexpectedFormatsEndTheBuild) {
    AddLayers({"STRIPE"});
    CarSkinManager m;
    mRide.mCompositeSkinHash = H("DUMMY_SKIN1");
    // LoadTextures hasn't been called yet in this test. After the refusal DoTask still answers 2,
    // so a loop waiting for the build comes to an end.
    EXPECT_FALSE(m.Initialize(&mRide)) << "no skin texture";
    EXPECT_EQ(m.DoTask(), 2);
    LoadTextures(true, false);
    mRide.OpenVinylLayer(0);
    mRide.SetFastVinyl(1);
    EXPECT_FALSE(m.Initialize(&mRide)) << "an 8-bit canvas edited without its compressed cache";
    // With the layer closed and fast drawing off, the compressed cache is no longer required and
    // Initialize succeeds, as Build expects.
    mRide.CloseVinylLayer();
    mRide.SetFastVinyl(0);
    // An 8-bit canvas is never drawn as 32 bits: the layers are skipped and
    // the copy refuses.
    int result = -1;
    Build(m, "DUMMY_SKIN1", &result);
    // The refusal is reported once as 0; the next call answers 2.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m.DoTask(), 2);
    // A ride without layers, or with no skin name, needs nothing.
    RideInfo plain;
    EXPECT_TRUE(m.Initialize(&plain));
    EXPECT_EQ(m.DoTask(), 2);
    EXPECT_EQ(m.AllocateDummySkin(&plain), 0u);
}

TEST_F(CarSkinBuild, SkinsAreHandedOutByChecksumAndTheTextureListFollows) {
    AddLayers({"STRIPE", "FLAME"});
    CarSkinManager m;
    const uint32_t first = m.AllocateDummySkin(&mRide);
    EXPECT_NE(first, 0u);
    // Enters the skin as built without drawing anything. This test loads no textures: it works on
    // hashes and checksums alone.
    m.UpdateAlreadyRasterized(mRide.GetRasterizationAllLayersChecksum(), first);
    m.DeAllocateDummySkin(nullptr);
    // Releasing takes the ride and not a hash, so the ride must carry the skin's name first.
    mRide.mCompositeSkinHash = first;
    m.DeAllocateDummySkin(&mRide);
    EXPECT_EQ(m.AllocateDummySkin(&mRide), first) << "the built skin is shared";
    mRide.ForceLowRez = 1;
    const uint32_t lite = m.AllocateDummySkin(&mRide);
    // The low-resolution ride has the same layers but mustn't share the full skin, so it gets one
    // of another type.
    EXPECT_NE(lite, first);
    EXPECT_EQ(m.m_DummySkinAllocMan.Find(lite)->type, static_cast<uint32_t>(eSAT_LowRez));

    uint32_t table[16];
    // The second argument is the index to start filling at, the third the table's capacity, and
    // the result the index after the last entry.
    int n = GetTempCarSkinTextures(table, 0, 16, &mRide);
    const std::vector<uint32_t> all(table, table + n);
    for (uint32_t want : {kSkinCanvasTexture, kSkinBlendBufferTexture, kSkinFillBufferTexture,
                          kSkinLineBufferTexture, kSkinStrokeBufferTexture})
        EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << std::hex << want;
    EXPECT_EQ(std::find(all.begin(), all.end(), kSkinLowerLayersTexture), all.end());
    mRide.OpenVinylLayer(1);
    n = GetTempCarSkinTextures(table, 0, 16, &mRide);
    EXPECT_NE(std::find(table, table + n, kSkinLowerLayersCompressedTexture), table + n);
    // Starting at 3 with room for 3 leaves no free slot, so nothing is added and the index comes
    // back unchanged.
    EXPECT_EQ(GetTempCarSkinTextures(table, 3, 3, &mRide), 3) << "a full table";
}

} // namespace
