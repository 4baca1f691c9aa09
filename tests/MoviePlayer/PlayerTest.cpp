// The player implementation: the movie texture's video-memory size, its
// memory hooks, and the texture before, during and after a movie.

#include "MovieTestSupport.hpp"

#include "Lumivex/Texture.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarLoader.hpp"

namespace {

using namespace MovieTest;

// The result is one past the highest block number touched, not a count of blocks covered. 8 x 16
// touches blocks 0 and 2 and gives 3; 64 x 8 touches eight blocks, the highest being 21, and gives
// 22; 72 x 8 reaches one block into the second page, so 32 + 1 = 33.
TEST(MoviePlayerRcmp, VramSizeCountsTheBlocksUpToTheLastOneUsed) {
    struct Case {
        int w, h, blocks;
    };
    // Block order of a 64 x 32 page: 0 1 4 5 16 17 20 21 / 2 3 6 7 ... / 10 11 14 15 26 27 30 31.
    for (const Case c : {Case{64, 32, 32}, Case{8, 8, 1}, Case{16, 8, 2}, Case{8, 16, 3}, Case{16, 16, 4},
                         Case{64, 8, 22}, Case{32, 32, 16}, Case{64, 64, 64}, Case{128, 32, 64},
                         Case{72, 8, 33}, Case{640, 480, 150 * 32}, Case{0, 8, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(MoviePlayerRcmp::GetPS2VramSize(c.w, c.h, 32), c.blocks);
    }
}

TEST(MoviePlayerRcmp, HooksPlaceBlocksAndTheirNamesAndFreeThem) {
    UsePlayerHooks();
    void *a = RCMP_PlayerAllocAlign(nullptr, 1000, 0, 0, 0);
    void *b = RCMP_PlayerAllocAlign("aligned", 1000, 256, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 128, 0u) << "no alignment means 128";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 256, 0u);
    // The heap may round a block up, so the request of 1000 is only a lower bound.
    EXPECT_GE(bGetMallocSize(a), 1000);
    RCMP_PlayerFree(a);
    RCMP_PlayerFree(b);
    // Freeing null must be a no-op; the test passes by coming back from the call.
    RCMP_PlayerFree(nullptr);
}

// A block must be larger than 921600 bytes to go to the car pool, so the first two cases sit on
// either side of that limit. In the third the request is smaller than the 1,024,000-byte pool, yet
// the pool is passed over because too little would remain.
TEST(MoviePlayerRcmp, LargeBlocksGoToTheCarPoolOnlyWhileItHasRoomToSpare) {
    struct Case {
        int poolBytes, size;
        bool inCarPool;
    };
    const int saved = CarLoaderMemoryPoolNumber;
    for (const Case c :
         {Case{2 << 20, 921601, true}, Case{2 << 20, 921600, false}, Case{1024000, 921601, false}}) {
        SCOPED_TRACE(std::to_string(c.poolBytes) + " / " + std::to_string(c.size));
        void *memory = bMalloc(c.poolBytes, bMemoryAlignmentFlags(128));
        const int pool = bGetFreeMemoryPoolNum();
        ASSERT_GE(pool, 0);
        bInitMemoryPool(pool, memory, c.poolBytes, "car pool");
        CarLoaderMemoryPoolNumber = pool;
        void *p = RCMP_PlayerAllocAlign("RCMP::mpegbuff", c.size, 16, 0, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bGetMallocPool(p) == pool, c.inCarPool);
        RCMP_PlayerFree(p);
        // The undoing runs in reverse: the global number is restored before its pool closes, and
        // the pool closes before the memory it lies in is freed.
        CarLoaderMemoryPoolNumber = saved;
        bCloseMemoryPool(pool);
        bFree(memory);
    }
}

TEST(MoviePlayerRcmp, TheTextureIsTheMoviesOnlyWhileItPlays) {
    UsePlayerHooks();
    MoviePlayer::Settings settings;
    MoviePlayerRcmp player(settings);
    player.Initialize(0);
    TextureInfo *fallback = GetTextureInfo(0, 1, 0);
    EXPECT_EQ(player.GetTexture(0), fallback) << "before the first picture";
    // The status is set by hand, so the choice of texture is tested without decoding a movie.
    player.fStatus = MoviePlayer::ePLAYING;
    EXPECT_EQ(player.GetTexture(0), GetMovieTextureInfo());
    EXPECT_TRUE(bArenaContains(player.GetTexture(0))) << "the renderer refers to it by arena offset";
    player.fStatus = MoviePlayer::eCOMPLETED;
    EXPECT_EQ(player.GetTexture(0), fallback) << "after the movie";
}

TEST(MoviePlayerRcmp, FillInTextureInfoSetsUpAThirtyTwoBitTextureOverTheBuffer) {
    UsePlayerHooks();
    MovieWriter::Options o;
    o.width = 96, o.height = 64, o.frames = 1, o.tone = false;
    ArenaMovie movie(Movie(o));
    Player p(movie);
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    ASSERT_NE(f, nullptr);
    uint32_t *arena = static_cast<uint32_t *>(bMalloc(96 * 64 * 4, bMemoryAlignmentFlags(128)));
    TextureInfo texture;
    MoviePlayerRcmp::FillInTextureInfo(arena, &texture, f->m_Shp);
    EXPECT_EQ(texture.NameHash, bStringHash("MovieTexture"));
    EXPECT_EQ(texture.Width, 96);
    EXPECT_EQ(texture.Height, 64);
    EXPECT_EQ(texture.ImageCompressionType, TEXCOMP_32BIT);
    EXPECT_EQ(texture.ImageData.get(), reinterpret_cast<uint8_t *>(arena));
    EXPECT_EQ(texture.ApplyAlphaSorting, 1);
    const TextureInfoPlatInfo *plat = texture.GetPlatInfo();
    // Stops the test here on a mismatch, before plat is read through below.
    ASSERT_EQ(plat, MovieTextureInfoPlatInfo);
    EXPECT_EQ(plat->MMag, 1);
    EXPECT_EQ(plat->MMin, 2);
    EXPECT_EQ(plat->ImageInfos[0].Width, 96);
    EXPECT_EQ(plat->ImageInfos[0].TBW, 2) << "128 / 64";
    // Counted at the buffer's width: 128 x 64 texels, every row of which the GS fills.
    EXPECT_EQ(plat->ImageVramBlocksRequired, MoviePlayerRcmp::GetPS2VramSize(128, 64, 32));
    // 128 x 64 texels of 4 bytes are 32768 bytes, or 128 blocks of 256. Counting at the visible
    // width of 96 would end halfway across the fourth page, at 3 * 32 + 16 = 112 blocks, too few
    // for the rows written.
    EXPECT_GE(plat->ImageVramBlocksRequired * 256, 128 * 64 * 4);
    // Compared as an unsigned byte, since 128 held in a signed one reads as -128.
    EXPECT_EQ(static_cast<uint8_t>(plat->AlphaFix), 128);
    bFree(arena);
}

} // namespace
