// Texture packs in place: lookups and their fallbacks, pixel ranges,
// handles that follow textures across loads, unloads and moves, page
// ranges, PCA weights, run-time records, and damaged packs.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>
#include <cstddef>
#include <memory>
#include <vector>

using namespace RenderData;

namespace {

// Builds texture packs, page ranges and PCA weights as raw chunk bytes, loads them through a
// Bundle and checks what the renderer's global tables and lists then hold. Most checks go by name
// hash through GetTextureInfo, whose second argument allows the default texture as an answer and
// whose third also admits textures without pixels. The layout returned by PackBytes gives byte
// offsets, so a test can compare pointers with the loaded bytes or damage one chosen field. The
// lists and tables are shared by the tests, so each bundle has to leave nothing behind when it
// goes.
class TextureTest : public ::testing::Test {
protected:
    // The renderer is started ahead of each test body, because the loaders and lookups work on its
    // global state.
    void SetUp() override { StartRenderer(); }

    // A pack with the default texture, a palettised and a 32-bit one.
    static TexturePackSource SamplePack(const std::string &name = "SAMPLE") {
        TexturePackSource p;
        p.Name = name;
        p.Filename = name + ".BIN";
        // The default texture gets its hash by hand, since lookups ask for it by the constant and
        // not by the hash of its name. The other two keep what Texture8 and Texture32 give them.
        TextureSource def = Texture32("DEFAULT_TEXTURE", 4, 4, 1);
        def.NameHash = kDefaultTextureNameHash;
        p.Textures.push_back(def);
        p.Textures.push_back(Texture8("PALETTED", 16, 8, 2));
        p.Textures.push_back(Texture32("TRUECOLOUR", 8, 8, 3));
        return p;
    }
};

// Follows the fallback through three states. With no pack loaded even a lookup that allows the
// default returns null, with the pack loaded it returns the default for hash 0 and for an unknown
// name, and after the unload it is null again.
TEST_F(TextureTest, LookupsAndDefaultTexture) {
    EXPECT_EQ(GetTextureInfo(0, 1, 0), nullptr); // no default loaded yet
    Bundle b(PackBytes(SamplePack()));
    ASSERT_TRUE(b.Load());
    TextureInfo *def = GetTextureInfo(kDefaultTextureNameHash, 0, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(DefaultTextureInfo, def);
    EXPECT_EQ(GetTextureInfo(0, 1, 0), def);
    // Hash 0 is no texture of its own: without leave to fall back it finds nothing.
    EXPECT_EQ(GetTextureInfo(0, 0, 0), nullptr);
    EXPECT_EQ(GetTextureInfo(bStringHash("ABSENT"), 0, 0), nullptr);
    EXPECT_EQ(GetTextureInfo(bStringHash("ABSENT"), 1, 0), def);
    EXPECT_STREQ(eGetTextureName(bStringHash("PALETTED")), "PALETTED");
    EXPECT_EQ(eGetTextureName(bStringHash("ABSENT")), nullptr);
    b.Unload();
    EXPECT_EQ(DefaultTextureInfo, nullptr);
    // Both leniencies are on here, so a null answer shows that the unload took the records and the
    // default too, not just the pixels.
    EXPECT_EQ(GetTextureInfo(bStringHash("PALETTED"), 1, 1), nullptr);
    EXPECT_EQ(TextureLoadedTable.NumLoaded, 0);
}

// Compares addresses as well as contents: ImageData must point into the bundle's own bytes at
// PixelStart plus the record's ImagePlacement, which a copy of the pixels could not satisfy.
TEST_F(TextureTest, PixelsOfPalettisedAnd32BitTexturesAreUsedInPlace) {
    TexturePackSource source = SamplePack();
    TexturePackLayout layout;
    Bundle b(PackBytes(source, &layout));
    ASSERT_TRUE(b.Load());
    for (const TextureSource &t : source.Textures) {
        // A source with an explicit hash, such as the default texture, is looked up by it; for a
        // zero hash the name is hashed instead.
        TextureInfo *info = GetTextureInfo(t.NameHash ? t.NameHash : bStringHash(t.Name.c_str()), 0, 0);
        ASSERT_NE(info, nullptr) << t.Name;
        EXPECT_EQ(info->ImageData.get(), b.Bytes() + layout.PixelStart + info->ImagePlacement);
        EXPECT_EQ(0, std::memcmp(info->ImageData.get(), t.Image.data(), t.Image.size())) << t.Name;
        EXPECT_EQ(info->Width, t.Width);
        // Only the 8-bit texture brings a palette, so for the others the pointer must stay null
        // rather than point at some offset in the pixels.
        if (t.Palette.empty()) {
            EXPECT_EQ(info->PaletteData.get(), nullptr);
        } else {
            EXPECT_EQ(0, std::memcmp(info->PaletteData.get(), t.Palette.data(), t.Palette.size()));
            EXPECT_EQ(info->NumPaletteEntries, 256);
        }
        ASSERT_NE(info->GetPlatInfo(), nullptr);
        EXPECT_EQ(info->GetTexturePack()->GetName(), std::string("SAMPLE"));
        EXPECT_EQ(info->UsedFlag, 1);
    }
    TexturePack *pack = GetTextureInfo(kDefaultTextureNameHash, 0, 0)->GetTexturePack();
    EXPECT_EQ(pack->GetNumTextures(), 3);
    // The pixels come last in this layout, so their size is whatever lies between PixelStart and
    // the end of the bundle.
    EXPECT_EQ(pack->GetTextureDataSize(), b.Size() - static_cast<int>(layout.PixelStart));
}

// Header and pixels can arrive in either order, so the image pointers must get set even when the
// pixels are loaded before the records that refer to them.
TEST_F(TextureTest, EitherOrderOfHeaderAndPixelsLoads) {
    TexturePackSource source = SamplePack();
    source.PixelsFirst = true;
    Bundle b(PackBytes(source));
    ASSERT_TRUE(b.Load());
    TextureInfo *info = GetTextureInfo(bStringHash("TRUECOLOUR"), 0, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->ImageData.get(), nullptr);
}

// Two packs hold a texture under one hash but with different pixels. The test does not assume
// which pack answers first; it takes the one that does, strips its pixels and expects the other to
// step in.
TEST_F(TextureTest, MostRecentPackAnswersFirstAndTheOtherAfterItLosesItsPixels) {
    TexturePackSource a;
    a.Name = "A";
    a.Filename = "A.BIN";
    a.Textures.push_back(Texture32("SHARED", 4, 4, 10));
    TexturePackSource c = a;
    c.Name = "C";
    c.Filename = "C.BIN";
    c.Textures[0] = Texture32("SHARED", 4, 4, 20);
    Bundle ba(PackBytes(a));
    Bundle bc(PackBytes(c));
    ASSERT_TRUE(ba.Load());
    ASSERT_TRUE(bc.Load());
    const unsigned int h = bStringHash("SHARED");
    TextureInfo *first = GetTextureInfo(h, 0, 0);
    ASSERT_NE(first, nullptr);
    // The pack that answered moves to the head and keeps answering.
    EXPECT_EQ(TexturePackList.GetHead(), first->GetTexturePack());
    EXPECT_EQ(GetTextureInfo(h, 0, 0), first);
    TexturePack *answering = first->GetTexturePack();
    // Offset 0 with the full data size covers each image and palette of the pack. The records stay
    // loaded, which is why the strict lookup below moves on to the other pack while the lenient
    // one still has an answer.
    answering->UnAssignTextureData(0, answering->GetTextureDataSize());
    TextureInfo *second = GetTextureInfo(h, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second->GetTexturePack(), answering);
    // Without pixels the record is still found among unloaded textures.
    EXPECT_NE(GetTextureInfo(h, 0, 1), nullptr);
}

// AssignTextureData and UnAssignTextureData work on a byte range of the pack's pixel data and
// touch just the images and palettes in it, as when pixels arrive piece by piece. A palettised
// texture counts as loaded once both its parts are there.
TEST_F(TextureTest, AssigningRangesTouchesImagesAndPalettes) {
    TexturePackSource source;
    source.Textures.push_back(Texture8("P8", 16, 16, 5));
    TexturePackLayout layout;
    Bundle b(PackBytes(source, &layout));
    ASSERT_TRUE(b.Load());
    TextureInfo *info = GetTextureInfo(bStringHash("P8"), 0, 0);
    ASSERT_NE(info, nullptr);
    TexturePack *pack = info->GetTexturePack();
    char *pixels = reinterpret_cast<char *>(b.Bytes() + layout.PixelStart);
    pack->UnAssignTextureData(0, pack->GetTextureDataSize());
    EXPECT_EQ(info->ImageData.get(), nullptr);
    EXPECT_EQ(info->PaletteData.get(), nullptr);
    // The image alone: touched, but refused while its palette is missing.
    pack->AssignTextureData(pixels, 0, info->ImageSize);
    EXPECT_NE(info->ImageData.get(), nullptr);
    EXPECT_EQ(info->PaletteData.get(), nullptr);
    EXPECT_EQ(pack->GetLoadedTexture(info->NameHash), nullptr);
    EXPECT_EQ(GetTextureInfo(info->NameHash, 0, 0), nullptr);
    // A range that starts at the palette: its pointer counts from the range.
    pack->AssignTextureData(pixels + info->PalettePlacement, info->PalettePlacement, info->PaletteSize);
    EXPECT_EQ(reinterpret_cast<char *>(info->PaletteData.get()), pixels + info->PalettePlacement);
    EXPECT_EQ(pack->GetLoadedTexture(info->NameHash), info);
    // -1 bytes initialises the platform side and moves no pointer.
    info->GetPlatInfo()->ImageVramAddress = 77;
    uint8_t *image = info->ImageData.get();
    pack->AssignTextureData(nullptr, 0, -1);
    EXPECT_EQ(info->GetPlatInfo()->ImageVramAddress, 0);
    EXPECT_EQ(info->ImageData.get(), image);
}

// A handle keeps its name hash and sits in one list at a time: the unloaded list while nothing
// answers to the hash, the pack's own texture list while something does. Loading and unloading
// must relink it, or it would keep a pointer into memory the pack has left.
TEST_F(TextureTest, HandlesFollowTexturesAcrossLoadsUnloadsAndMoves) {
    const unsigned int h = bStringHash("TRUECOLOUR");
    eTexture handle;
    handle.SetNameHash(h);
    EXPECT_EQ(handle.GetTextureInfo(), nullptr);
    // Handles of other tests may be waiting too: a new one joins at the end.
    EXPECT_EQ(eTexture::UnloadedTextureList.GetTail(), &handle);
    {
        Bundle b(PackBytes(SamplePack("FIRST")));
        ASSERT_TRUE(b.Load());
        TextureInfo *info = GetTextureInfo(h, 0, 0);
        EXPECT_EQ(handle.GetTextureInfo(), info);
        EXPECT_EQ(info->GetTexturePack()->GetTextureList()->GetHead(), &handle);
        // A move unloads and loads the same data at another address.
        uintptr_t before = reinterpret_cast<uintptr_t>(info);
        intptr_t base = reinterpret_cast<intptr_t>(b.Bytes());
        b.Move();
        TextureInfo *moved = GetTextureInfo(h, 0, 0);
        ASSERT_NE(moved, nullptr);
        // The same data at a new base means the record keeps its distance from the start of the
        // bundle, so the distances are compared and not the addresses.
        EXPECT_EQ(reinterpret_cast<intptr_t>(moved) - reinterpret_cast<intptr_t>(b.Bytes()),
                  static_cast<intptr_t>(before) - base);
        EXPECT_EQ(handle.GetTextureInfo(), moved);
        b.Unload();
        EXPECT_EQ(handle.GetTextureInfo(), nullptr);
        EXPECT_EQ(eTexture::UnloadedTextureList.GetTail(), &handle);
    }
    // Another pack with the same texture names: the waiting handle must pick up its TRUECOLOUR
    // without being told the hash again.
    Bundle other(PackBytes(SamplePack("SECOND")));
    ASSERT_TRUE(other.Load());
    ASSERT_NE(handle.GetTextureInfo(), nullptr);
    EXPECT_STREQ(handle.GetTextureInfo()->GetTexturePack()->GetName(), "SECOND");
    TexturePack *pack = handle.GetTextureInfo()->GetTexturePack();
    EXPECT_EQ(pack->GetTextureList()->GetHead(), &handle);
    // Hash 0 releases the texture, and the handle has to leave the pack's list as well. It was the
    // one entry there, so the list must end up empty.
    handle.SetNameHash(0);
    EXPECT_EQ(handle.GetTextureInfo(), nullptr);
    EXPECT_TRUE(pack->GetTextureList()->IsEmpty());
}

TEST_F(TextureTest, HandleOfATextureInNoPackIsUserCreated) {
    // The record is built by hand on 16-byte aligned memory and cleared before Setup, so that it
    // has no pack to be listed under.
    auto *record = static_cast<TextureInfo *>(bMalloc(sizeof(TextureInfo), bMemoryAlignmentFlags(16)));
    std::memset(static_cast<void *>(record), 0, sizeof(TextureInfo));
    record->Setup("RUNTIME", nullptr, 8, 8, TEXCOMP_32BIT, nullptr, 0, 0, 0, 0);
    {
        // The inner scope ends the handle before the record is freed. Its destructor must unlink
        // it from the user-created list, which is checked while the record still exists.
        eTexture handle(record);
        EXPECT_EQ(handle.GetTextureInfo(), record);
        EXPECT_EQ(UserCreatedTextureList.GetHead(), &handle);
    }
    EXPECT_TRUE(UserCreatedTextureList.IsEmpty());
    bFree(record);
}

TEST_F(TextureTest, RunTimeRecordsAndScrolling) {
    TextureInfo info;
    std::memset(static_cast<void *>(&info), 0, sizeof(info));
    // At 8 bits a 64 by 32 image takes 64 * 32 = 2048 bytes, and the shifts are the base-2
    // logarithms of the sides: 2^6 = 64 and 2^5 = 32.
    info.Setup("EIGHT", nullptr, 64, 32, TEXCOMP_8BIT, nullptr, 256, 1, 2, 1);
    EXPECT_EQ(info.ImageSize, 2048);
    EXPECT_EQ(info.BaseImageSize, 2048);
    EXPECT_EQ(info.ShiftWidth, 6);
    EXPECT_EQ(info.ShiftHeight, 5);
    EXPECT_EQ(info.NameHash, bStringHash("EIGHT"));
    EXPECT_EQ(info.DebugNameSize, 7); // ((5 + 5) rounded down to 4) - 1
    EXPECT_EQ(info.ScaleS, 256);
    EXPECT_EQ(info.ApplyAlphaSorting, 0);
    // A width that is no power of two: three 4-bit pixels by four rows would be 6 bytes unrounded,
    // but 8 are expected, and the width shift is 2, that of the next power of two, 4.
    info.Setup("FOUR", nullptr, 3, 4, TEXCOMP_4BIT, nullptr, 16, 0, 0, 0);
    EXPECT_EQ(info.ImageSize, 8);
    EXPECT_EQ(info.ShiftWidth, 2);
    // Two edge cases in one call: format 99 gives an image size of 0, and the overlong name is cut
    // to 34 characters, which with the terminator make 35 bytes.
    info.Setup("A_NAME_MUCH_LONGER_THAN_THE_THIRTY_FIVE_BYTES", nullptr, 1, 1, 99, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(info.ImageSize, 0);
    EXPECT_EQ(std::strlen(info.DebugName), 34u);

    struct Case {
        float time, speed;
        int type;
        float step, want;
    };
    // The expected offset is the fraction of time times speed. Smooth: 2.5 * 0.5 = 1.25 gives
    // 0.25, and a negative time keeps its sign, so -1.25 gives -0.25. Snap first drops the time to
    // a whole step: 2.5 becomes 2 and 2 * 0.5 = 1 gives 0, while 3.5 becomes 3 and 1.5 gives 0.5.
    const Case cases[] = {{2.5f, 0.5f, TEXSCROLL_SMOOTH, 1.0f, 0.25f},
                          {2.5f, 0.5f, TEXSCROLL_SNAP, 1.0f, 0.0f},
                          {2.5f, 0.5f, TEXSCROLL_NONE, 1.0f, 0.0f},
                          {-2.5f, 0.5f, TEXSCROLL_SMOOTH, 1.0f, -0.25f},
                          {3.5f, 0.5f, TEXSCROLL_SNAP, 1.0f, 0.5f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(TextureInfo::GetScroll(c.time, c.speed, c.type, c.step), c.want)
            << c.time << " " << c.type;
}

TEST_F(TextureTest, PageRangesFillFourSetsAndAFifthIsRefused) {
    // Held by pointer, so that the growing vector leaves each Bundle object where it is.
    std::vector<std::unique_ptr<Bundle>> bundles;
    for (int i = 0; i < 5; ++i) {
        ChunkWriter w;
        std::vector<PageRangeSource> ranges;
        // Bundle i holds i + 1 ranges with hashes counting up from 0x1234, so both the count and
        // the last hash tell which bundle fills a set: set 2 must have 3 ranges, the last with
        // 0x1234 + 2 = 0x1236.
        for (int k = 0; k <= i; ++k)
            ranges.push_back(PageRangeSource{0.0f, 0.5f, 0.0f, 0.5f, static_cast<uint32_t>(k), 0x1234u + k});
        WriteTexturePageRanges(w, ranges);
        bundles.push_back(std::make_unique<Bundle>(w.Bytes()));
    }
    Printed printed;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(bundles[static_cast<size_t>(i)]->Load());
    EXPECT_EQ(g_numGlobTpages, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_NumTextureRanges[i], i + 1);
        EXPECT_EQ(g_TextureRanges[i][i].texture_namehash, 0x1234u + static_cast<unsigned>(i));
    }
    EXPECT_EQ(printed.Count("Lumivex: "), 0);
    // Load still reports success for the fifth bundle. The refusal shows in the one message and in
    // the number of sets, which stays at 4.
    ASSERT_TRUE(bundles[4]->Load());
    EXPECT_EQ(printed.Count("Lumivex: texture page ranges"), 1);
    EXPECT_EQ(g_numGlobTpages, 4);
    // Unloading one bundle clears the whole table and not just its own set: the count drops to 0
    // and the fourth set's pointer is null although its bundle has not been unloaded.
    bundles[0]->Unload();
    EXPECT_EQ(g_numGlobTpages, 0);
    EXPECT_EQ(g_TextureRanges[3], nullptr);
}

// The weights arrive in a chunk of their own and are tied to the texture by name hash. The pack is
// loaded first, so there is a record to attach them to.
TEST_F(TextureTest, PcaWeightsBecomeTheTexturesPaletteDataUntilTheyLeave) {
    TexturePackSource source;
    source.Textures.push_back(Texture32("PCASKIN", 8, 8, 9));
    Bundle pack(PackBytes(source));
    ASSERT_TRUE(pack.Load());
    ChunkWriter w;
    PcaWeightsSource pca;
    pca.TextureNameHash = bStringHash("PCASKIN");
    pca.NumFrames = 2;
    pca.NumChannels = 3;
    pca.NumWeightsPerFrame = 4;
    pca.Mean = {1, 2, 3, 4, 5, 6};
    // Two frames of four weights each, laid out one frame after the other; index 2 is therefore
    // the third weight of the first frame, 0.125.
    pca.Frames = {0.5f, 0.25f, 0.125f, 1, 2, 3, 4, 5};
    WritePcaWeights(w, pca);
    Bundle weights(w.Bytes());
    ASSERT_TRUE(weights.Load());
    TextureInfo *info = GetTextureInfo(pca.TextureNameHash, 0, 0);
    ASSERT_NE(info, nullptr);
    // A 32-bit texture has no palette, and its PaletteData carries the address of the weights
    // record instead. It has to be read as ePcaWeights and not as colours.
    auto *record = reinterpret_cast<ePcaWeights *>(info->PaletteData.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->NameHash, pca.TextureNameHash);
    EXPECT_EQ(record->NumFrames, 2);
    EXPECT_EQ(record->Mean.get()[5], 6.0f);
    EXPECT_EQ(record->Frames.get()[2], 0.125f);
    weights.Unload();
    // The texture itself stays loaded, so its pointer must be cleared or it would point into the
    // bytes of the unloaded weights.
    EXPECT_EQ(info->PaletteData.get(), nullptr);
}

// One damaged field per case: the pack is refused (or keeps no pixels) with
// one message naming it, and nothing of it is found.
TEST_F(TextureTest, DamagedPacksAreRefusedWithOneMessage) {
    // Each case is a function without captures that alters the packed bytes at offsets from the
    // layout, together with a fragment the single message must contain. A chunk's payload follows
    // 8 bytes of header, so payload - 8 is its id and payload - 4 its size.
    struct Damage {
        const char *what;
        void (*apply)(uint8_t *bytes, const TexturePackLayout &l);
        const char *message;
    };
    const Damage cases[] = {
        {"header chunk renamed",
         [](uint8_t *b, const TexturePackLayout &l) {
             // Only the id changes. The size stays right, so the walk over the chunks still steps
             // past it to the next one.
             const uint32_t id = 0x33310009;
             std::memcpy(b + l.HeaderPayload - 8, &id, 4);
         },
         "no pack header"},
        {"index out of order",
         [](uint8_t *b, const TexturePackLayout &l) {
             // Index entries are 8 bytes apart and start with the hash, in ascending order. The
             // old first hash goes into the second entry and the largest possible value into the
             // first, so the pair descends.
             uint32_t first;
             std::memcpy(&first, b + l.IndexPayload, 4);
             std::memcpy(b + l.IndexPayload + 8, &first, 4);
             const uint32_t big = 0xFFFFFFFFu;
             std::memcpy(b + l.IndexPayload, &big, 4);
         },
         "out of order"},
        {"record hash differs from its entry",
         [](uint8_t *b, const TexturePackLayout &l) { b[l.Infos[1] + 12] ^= 0x40; }, "does not match"},
        {"name size past the chunk",
         [](uint8_t *b, const TexturePackLayout &l) { b[l.Infos.back() + 88] = 35; }, "bad name size"},
        {"name size that breaks alignment",
         [](uint8_t *b, const TexturePackLayout &l) { b[l.Infos[0] + 88] = 6; }, "bad name size"},
        {"name without its end",
         [](uint8_t *b, const TexturePackLayout &l) {
             // Overwrites the name's full stored size, terminator included, so reading it as a
             // string would run on into what follows.
             const uint8_t size = b[l.Infos[0] + 88];
             std::memset(b + l.Infos[0] + 89, 'X', size);
         },
         "bad name size"},
        {"platform records renamed",
         [](uint8_t *b, const TexturePackLayout &l) {
             const uint32_t id = 0x33310007;
             std::memcpy(b + l.PlatPayload - 8, &id, 4);
         },
         "no platform records"},
        {"one platform record fewer",
         [](uint8_t *b, const TexturePackLayout &l) {
             int32_t size;
             std::memcpy(&size, b + l.PlatPayload - 4, 4);
             // Takes one record of 84 bytes off the chunk. The gap is refilled by a header of 8
             // bytes and a payload of 76, again 84, so the container's size still adds up and the
             // record count is the one thing wrong.
             size -= 84;
             std::memcpy(b + l.PlatPayload - 4, &size, 4);
             // The freed bytes become a filler chunk inside the container.
             const uint32_t filler[2] = {0, 76};
             std::memcpy(b + l.PlatPayload + size, filler, 8);
         },
         "platform records for"},
        {"image placed past the pixels",
         [](uint8_t *b, const TexturePackLayout &l) {
             // Close to the top of a signed 32-bit integer: added to an image size of 256 bytes,
             // 0x7FFFFF00 gives 2^31, which no longer fits. A bounds check has to hold up without
             // relying on that sum.
             const int32_t at = 0x7FFFFF00;
             std::memcpy(b + l.Infos[0] + 20, &at, 4);
         },
         "is not inside"},
        {"palette longer than the pixels",
         [](uint8_t *b, const TexturePackLayout &l) {
             // One texture of the pack has a palette, and its place among the records depends on
             // the hash order, so it is found by its nonzero palette size.
             for (size_t i = 0; i < l.Infos.size(); ++i) {
                 int32_t size;
                 std::memcpy(&size, b + l.Infos[i] + 32, 4);
                 if (size > 0) {
                     size = 0x10000000;
                     std::memcpy(b + l.Infos[i] + 32, &size, 4);
                 }
             }
         },
         "is not inside"},
        {"negative image size",
         [](uint8_t *b, const TexturePackLayout &l) {
             // A multiple of 4, so the sign is all that is odd about it.
             const int32_t size = -4;
             std::memcpy(b + l.Infos[2] + 28, &size, 4);
         },
         "is not inside"},
        // Mip levels the download would read past the image for.
        {"more mip levels than the image holds",
         [](uint8_t *b, const TexturePackLayout &l) { b[l.Infos[0] + 50] = 3; }, "mip levels"},
        {"eight mip levels", [](uint8_t *b, const TexturePackLayout &l) { b[l.Infos[1] + 50] = 8; },
         "mip levels"},
        {"negative base level size",
         [](uint8_t *b, const TexturePackLayout &l) {
             const int32_t size = -1;
             std::memcpy(b + l.Infos[2] + 36, &size, 4);
         },
         "mip levels"},
    };
    for (const Damage &d : cases) {
        TexturePackLayout layout;
        // Packed afresh for each case, so that damage does not carry over from one to the next.
        std::vector<uint8_t> bytes = PackBytes(SamplePack("DAMAGED"), &layout);
        // What the file holds where the loader keeps its pack: an unload
        // after a refusal must not take it for one.
        const uint32_t stale = 0x1230;
        std::memcpy(bytes.data() + layout.HeaderPayload + offsetof(TexturePackHeader, pTexturePack), &stale,
                    4);
        d.apply(bytes.data(), layout);
        Printed printed;
        {
            Bundle b(bytes, "DAMAGED.BUN");
            // The result is left unchecked, since some cases refuse the pack and others may just
            // leave it without pixels. The message count and the failed lookups decide.
            b.Load();
            EXPECT_EQ(printed.Count("Lumivex: "), 1) << d.what << "\n" << printed.Text();
            EXPECT_EQ(printed.Count(d.message), 1) << d.what << "\n" << printed.Text();
            EXPECT_EQ(printed.Count("DAMAGED.BUN"), 1) << d.what;
            EXPECT_EQ(GetTextureInfo(bStringHash("TRUECOLOUR"), 0, 0), nullptr) << d.what;
            EXPECT_EQ(GetTextureInfo(bStringHash("PALETTED"), 0, 0), nullptr) << d.what;
        }
        // Checked after the bundle's scope has ended: what a refused pack had linked before the
        // refusal must be gone from the global lists and from the count of loaded textures.
        EXPECT_TRUE(TexturePackList.IsEmpty()) << d.what;
        EXPECT_TRUE(TextureVRAMDataHeaderList.IsEmpty()) << d.what;
        EXPECT_EQ(TextureLoadedTable.NumLoaded, 0) << d.what;
    }
}

// Two filler chunks at the start of the payload of the chunk at `at` (its
// container at `outer` grows too): the second lies 2 bytes off its 4-byte
// boundary; what follows keeps its place modulo 16.
std::vector<uint8_t> WithAChunkOffItsBoundary(std::vector<uint8_t> b, size_t at, long outer = -1) {
    // The first filler has a size of 6 and so ends at 8 + 6 = 14, where the second header starts.
    // That one has a size of 10 and ends at 14 + 8 + 10 = 32. As 32 is a multiple of 16, the
    // chunks behind keep their alignment.
    const uint8_t fillers[32] = {0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0};
    // The 8 skips the chunk's own id and size, so the fillers become the first things in its
    // payload.
    b.insert(b.begin() + static_cast<long>(at) + 8, fillers, fillers + sizeof(fillers));
    // Both sizes lie in front of the inserted bytes, so the offsets still hold after the
    // insertion. Each enclosing container has to grow by 32, or its walk would end too early; -1
    // stands for no outer container.
    for (long container : {static_cast<long>(at), outer}) {
        if (container < 0)
            continue;
        int32_t size;
        std::memcpy(&size, b.data() + container + 4, 4);
        size += static_cast<int32_t>(sizeof(fillers));
        std::memcpy(b.data() + container + 4, &size, 4);
    }
    return b;
}

// Their headers are read in place: a texture pack, its pixels or a solid
// list holding a chunk off its boundary, at any depth, is refused whole,
// and its unload takes nothing.
// With every pack slot taken a pack is refused with one message, nothing of
// it is attached, and its unload finds nothing to delete.
TEST_F(TextureTest, APackWithNoFreeSlotIsRefusedAndUnloadsSafely) {
    // Held to its own slots: the pool grows only while memory lasts.
    const int flags = TexturePackSlotPool->Flags;
    // With overflow left on, the loop below would not come to an end at the pool's own size. The
    // old flags are put back further down, as the pool is shared.
    TexturePackSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
    std::vector<void *> taken;
    while (void *slot = bOMalloc(TexturePackSlotPool))
        taken.push_back(slot);
    ASSERT_EQ(bCountFreeSlots(TexturePackSlotPool), 0);
    {
        Printed printed;
        Bundle b(PackBytes(SamplePack("FULL")), "FULL.BUN");
        b.Load();
        EXPECT_EQ(printed.Count("no texture pack slot is free"), 1) << printed.Text();
        EXPECT_EQ(GetTextureInfo(bStringHash("PALETTED"), 0, 0), nullptr);
        // The unload comes while the pool is still full, so it cannot mistake a slot taken above
        // for the refused pack's own.
        b.Unload();
    }
    for (void *slot : taken)
        bFree(TexturePackSlotPool, slot);
    TexturePackSlotPool->SetFlags(flags);
    // The slots back, the same pack loads.
    Bundle b(PackBytes(SamplePack("FULL")), "FULL.BUN");
    ASSERT_TRUE(b.Load());
    EXPECT_NE(GetTextureInfo(bStringHash("PALETTED"), 0, 0), nullptr);
    b.Unload();
}

TEST_F(TextureTest, ContainersWithAChunkOffItsBoundaryAreRefusedWhole) {
    TexturePackLayout textures;
    const std::vector<uint8_t> pack = PackBytes(SamplePack("ODD"), &textures);
    SolidListLayout layout;
    const std::vector<uint8_t> solids = SolidBytes(
        [] {
            SolidListSource l;
            l.Filename = "SOLIDS.BIN";
            l.Solids = {Solid("FIRST", {}), Solid("SECOND", {})};
            return l;
        }(),
        &layout);
    // The pixel container (inside the pack), and a copy of it on its own.
    const size_t pixels = textures.VramHeaderPayload - 16;
    int32_t pixelBytes;
    std::memcpy(&pixelBytes, pack.data() + pixels + 4, 4);
    // The copy takes the container's header and payload, 8 + pixelBytes, which makes it a complete
    // chunk that loads without its pack.
    const std::vector<uint8_t> pixelsAlone(pack.begin() + static_cast<long>(pixels),
                                           pack.begin() + static_cast<long>(pixels) + 8 + pixelBytes);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // The message names the outermost container even when the misplaced chunk lies deeper: pixels
    // inside a pack are reported as the texture pack, a solid inside a list as the solid list. The
    // name in quotes is empty in each case.
    const Case cases[] = {
        {"texture pack", WithAChunkOffItsBoundary(pack, 0), "texture pack \"\" in \"ODD.BUN\""},
        {"pixels inside a texture pack", WithAChunkOffItsBoundary(pack, pixels, 0),
         "texture pack \"\" in \"ODD.BUN\""},
        {"texture pixels", WithAChunkOffItsBoundary(pixelsAlone, 0), "texture pixels \"\" in \"ODD.BUN\""},
        {"solid list", WithAChunkOffItsBoundary(solids, 0), "solid list \"\" in \"ODD.BUN\""},
        {"solid inside a solid list", WithAChunkOffItsBoundary(solids, layout.Solids[0].Container, 0),
         "solid list \"\" in \"ODD.BUN\""},
    };
    for (const Case &c : cases) {
        Printed printed;
        {
            Bundle b(c.bytes, "ODD.BUN");
            b.Load();
            EXPECT_EQ(printed.Count("not on a 4-byte boundary"), 1) << c.what << "\n" << printed.Text();
            EXPECT_EQ(printed.Count(c.message), 1) << c.what << "\n" << printed.Text();
            // Neither solid may be found, not even the one whose own container is intact, since
            // the list is refused as a whole.
            EXPECT_EQ(eFindSolid(bStringHash("FIRST")), nullptr) << c.what;
            EXPECT_EQ(eFindSolid(bStringHash("SECOND")), nullptr) << c.what;
            EXPECT_EQ(GetTextureInfo(bStringHash("TRUECOLOUR"), 0, 0), nullptr) << c.what;
            EXPECT_TRUE(TextureVRAMDataHeaderList.IsEmpty()) << c.what;
        }
        EXPECT_TRUE(TexturePackList.IsEmpty()) << c.what;
        EXPECT_TRUE(TextureVRAMDataHeaderList.IsEmpty()) << c.what;
        EXPECT_TRUE(SolidList.IsEmpty()) << c.what;
        EXPECT_TRUE(InvalidSolidList.IsEmpty()) << c.what;
        EXPECT_TRUE(SolidListHeaderList.IsEmpty()) << c.what;
    }
}

} // namespace
