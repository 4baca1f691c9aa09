// MPEG movies through the stream player, the IPU codec and the host's MPEG
// library: coded sizes, the macroblock order, picture quality, the chunk
// buffer's padding and catching up with a goal.

#include "MovieTestSupport.hpp"

#include "MoviePlayer/RCMP/Ps2SonyCodec.hpp"

namespace {

using namespace MovieTest;

// The hooks are global and must be set before a test makes its ArenaMovie or Player. There is no
// teardown, so they stay set after each test.
class IpuCodec : public ::testing::Test {
protected:
    void SetUp() override { UsePlayerHooks(); }
};

TEST_F(IpuCodec, PicturesComeAtTheCodedSizeOfTheirSequence) {
    struct Case {
        int width, height;
        bool mpeg2, interlaced;
        int codedWidth, codedHeight;
    };
    // Progressive heights round up to whole 16-line macroblocks, and interlaced MPEG-2 heights to
    // 32 lines, since each field needs whole macroblocks of its own. So 490 lines become 31 x 16 =
    // 496 or 16 x 32 = 512, while 480 is already 15 x 32 and stays as it is.
    for (const Case c : {Case{64, 32, true, false, 64, 32}, Case{64, 32, false, false, 64, 32},
                         Case{720, 480, true, true, 720, 480}, Case{720, 490, true, true, 720, 512},
                         Case{720, 490, true, false, 720, 496}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.interlaced ? " interlaced" : ""));
        MovieWriter::Options o;
        o.width = c.width, o.height = c.height, o.mpeg2 = c.mpeg2, o.interlaced = c.interlaced;
        o.frames = 2, o.tone = false;
        ArenaMovie movie(Movie(o));
        Player p(movie);
        RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_FrameType, RCMP::FRAME_PS2_SONY);
        OvurShape::TextureElement *t = f->m_Shp->GetTexture();
        EXPECT_EQ(t->mWidth, c.codedWidth);
        EXPECT_EQ(t->mHeight, c.codedHeight);
        EXPECT_EQ(t->GetType(), OvurShape::SSH_ARGB_8888);
        EXPECT_FLOAT_EQ(p.av->GetDecoder()->GetFrameRate(), 30.0f);
        // Every texel is opaque to the GS.
        const Raster r = ToRaster(f);
        for (uint32_t texel : r.texels)
            ASSERT_EQ(texel >> 24, 0x80u);
    }
}

// A picture of 4 x 3 macroblocks, each its own colour.
std::vector<uint8_t> Tiles(int w, int h, int, int) {
    // Three bytes a pixel, in rows from the top.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Counts macroblocks along the rows, with 4 to a row, so it only suits a picture 64
            // wide. At x = 20, y = 40 it gives 2 x 4 + 1 = 9 and the colour (210, 85, 20). The
            // largest k is 11, which gives 250 and 55, so no channel leaves the range of a byte.
            const int k = (y / 16) * 4 + x / 16;
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(30 + 20 * k);
            p[1] = static_cast<uint8_t>(220 - 15 * k);
            p[2] = static_cast<uint8_t>((k % 3) * 100 + 20);
        }
    return rgb;
}

TEST_F(IpuCodec, MacroblocksComeColumnByColumnAndThePlayerPutsThemInRows) {
    MovieWriter::Options o;
    o.width = 64, o.height = 48, o.frames = 1, o.tone = false, o.picture = Tiles;
    ArenaMovie movie(Movie(o));
    Player p(movie);
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    ASSERT_NE(f, nullptr);
    // The texture's own data, before the player's conversion: 256 texels in a run for each
    // macroblock, 16 rows of 16.
    const auto *blocks = static_cast<const uint32_t *>(f->m_Shp->GetTexture()->GetData());
    const Raster want = Expected(o, 0);
    const Raster raster = ToRaster(f);
    // Compares all four bytes of a texel, alpha included. The slack of 4 takes up the loss of the
    // encoding, and the steps of at least 15 in red and green still tell neighbouring blocks
    // apart.
    auto near = [](uint32_t a, uint32_t b) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) - static_cast<int>((b >> (8 * c)) & 0xFF)) >
                4)
                return false;
        return true;
    };
    for (int k = 0; k < 12; ++k) {
        // The picture is 3 macroblocks high, so k runs down a column before it moves right.
        // Macroblock 7 is column 2, row 1, with its centre at (40, 24); the row check after this
        // loop uses the same block, whose left edge is at x = 32.
        const int col = k / 3, row = k % 3;
        SCOPED_TRACE("macroblock " + std::to_string(k));
        // Its centre texel, in the library's order and in the raster.
        const uint32_t inBlock = blocks[k * 256 + 8 * 16 + 8];
        const uint32_t wanted = want.At(col * 16 + 8, row * 16 + 8);
        EXPECT_TRUE(near(inBlock, wanted)) << std::hex << inBlock << " " << wanted;
        // Both sides come from the same decoded picture, so they must be equal to the bit, unlike
        // the comparison with the generated one.
        EXPECT_EQ(raster.At(col * 16 + 8, row * 16 + 8), inBlock);
    }
    // Each raster row of a block is the block's row.
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(std::memcmp(&raster.texels[static_cast<size_t>(16 + r) * 64 + 32],
                              blocks + (2 * 3 + 1) * 256 + r * 16, 64),
                  0);
}

TEST_F(IpuCodec, DecodedPicturesMatchTheGeneratedOnesWithinTheEncodersError) {
    for (bool mpeg2 : {true, false}) {
        SCOPED_TRACE(mpeg2 ? "MPEG-2" : "MPEG-1");
        MovieWriter::Options o;
        o.width = 160, o.height = 96, o.frames = 8, o.tone = false, o.mpeg2 = mpeg2, o.quantiser = 2;
        ArenaMovie movie(Movie(o));
        Player p(movie);
        RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
        for (int k = 0; k < o.frames; ++k) {
            ASSERT_NE(f, nullptr) << "picture " << k;
            // The decoder counts pictures from 1, the generator from 0.
            EXPECT_EQ(p.av->GetDecoder()->GetCurrentFrameNumber(), static_cast<unsigned>(k + 1));
            // 35 dB is a mean square error of about 20.6, or some 4.5 levels a channel.
            EXPECT_GE(Psnr(ToRaster(f), Expected(o, k), o.width, o.height), 35.0) << "picture " << k;
            // The frame has to go back before the next request: while it is out, GetFrame has
            // nowhere to decode to and returns null. The raster above is therefore taken first.
            p.av->GetDecoder()->ReleaseFrame(f);
            // Asks for the picture after the current one. After the eighth picture the goal is 9,
            // which the movie doesn't have, so the loop leaves f null.
            f = p.av->GetFrame(static_cast<float>(k + 2));
        }
        EXPECT_EQ(f, nullptr) << "the sequence has ended";
    }
}

TEST_F(IpuCodec, AGoalAheadDecodesAndDropsAndAGoalBehindStillDecodesOne) {
    MovieWriter::Options o;
    o.width = 320, o.height = 96, o.frames = 12, o.tone = false;
    ArenaMovie movie(Movie(o));
    Player p(movie);
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    ASSERT_NE(f, nullptr);
    RCMP::DECODER *d = p.av->GetDecoder();
    EXPECT_EQ(d->GetCurrentFrameNumber(), 1u) << "GetFrame(0) decodes exactly one picture";
    d->ReleaseFrame(f);
    // The decoder stands at 1, so it goes through pictures 2 to 7 and hands out only the last.
    f = p.av->GetFrame(7.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d->GetCurrentFrameNumber(), 7u);
    // Picture 7 is the seventh generated one (frame number 6 in its blocks).
    EXPECT_GE(Psnr(ToRaster(f), Expected(o, 6), o.width, o.height), 35.0);
    d->ReleaseFrame(f);
    // A goal already passed does not rewind: the decoder moves on by one, from 7 to 8.
    f = p.av->GetFrame(3.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d->GetCurrentFrameNumber(), 8u);
    EXPECT_GE(Psnr(ToRaster(f), Expected(o, 7), o.width, o.height), 35.0);
}

TEST_F(IpuCodec, WithEveryFrameOutAskingAgainGivesNoPictureAndKeepsTheCurrentOne) {
    MovieWriter::Options o;
    o.width = 64, o.height = 32, o.frames = 4, o.tone = false;
    ArenaMovie movie(Movie(o));
    Player p(movie);
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    ASSERT_NE(f, nullptr);
    // ToRaster copies the texels into a vector of its own, so a later write to the frame would
    // show up as a difference.
    const Raster before = ToRaster(f);
    EXPECT_EQ(p.av->GetFrame(2.0f), nullptr) << "the one frame is still out";
    EXPECT_EQ(ToRaster(f).texels, before.texels) << "the picture shown is untouched";
    p.av->GetDecoder()->ReleaseFrame(f);
    EXPECT_NE(p.av->GetFrame(3.0f), nullptr) << "once it is back the pictures go on";
}

// A decoder that hands out the chunks it holds.
struct ChunkFeed {
    // Owns the bytes that the records point into, so it must outlive them and stay unchanged once
    // they are built.
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<RCMP::CHUNK> records;
    size_t next = 0;
    int released = 0;
    static void Get(RCMP::DECODER *, RCMP::STREAMER *s, RCMP::CHUNK **out) {
        // The streamer only carries the feed: its m_Streamer member holds a ChunkFeed pointer cast
        // to another type, and has to be cast back to exactly that. Once the records run out the
        // caller gets null, which stands for the end of the stream.
        auto *self = reinterpret_cast<ChunkFeed *>(s->m_Streamer);
        *out = self->next < self->records.size() ? &self->records[self->next++] : nullptr;
    }
    static void Release(RCMP::DECODER *, RCMP::STREAMER *s, RCMP::CHUNK *) {
        reinterpret_cast<ChunkFeed *>(s->m_Streamer)->released += 1;
    }
};

TEST_F(IpuCodec, APayloadIsPaddedToSixteenBytesWithZerosBehindIt) {
    MovieWriter::Options o;
    o.width = 64, o.height = 32, o.frames = 1, o.tone = false;
    std::vector<std::vector<uint8_t>> packets;
    std::string error;
    ASSERT_TRUE(MovieWriter::Encode(o, packets, error)) << error;
    ChunkFeed feed;
    // The header is a real one from the encoder, as the codec is chosen by it. The payload is only
    // filler, since the test calls NoData itself and asks for no picture.
    feed.chunks.push_back(MovieWriter::Chunk("MPCh", packets[0].data(), packets[0].size()));
    // 100 is no multiple of 16: it rounds up to 112, and 16 more zero bytes bring the end to 128.
    std::vector<uint8_t> payload(100, 0xC5);
    feed.chunks.push_back(MovieWriter::Chunk("MPCd", payload.data(), payload.size()));
    // The data pointer skips the 8 bytes of identifier and size, while the size still counts them.
    for (auto &c : feed.chunks)
        feed.records.push_back(RCMP::CHUNK{nullptr, c.data() + 8, static_cast<uint32_t>(c.size())});
    RCMP::STREAMER streamer{reinterpret_cast<RCMP::AV_PLAYER *>(&feed)};
    RCMP::DECODER decoder(RCMP::CODEC_IDATA{&streamer, ChunkFeed::Get, ChunkFeed::Release, 1});
    // Takes the header from the feed, so the payload is the next chunk that Get hands out.
    RCMP::CHUNK *first = decoder.GetChunk();
    auto *codec = static_cast<RCMP::PS2_SONY_CODEC_INTERNAL *>(RCMP::PS2_SONY_CODEC_create());
    ASSERT_EQ(decoder.ChooseCodec(codec, first), 2);
    RCMP::PS2_SONY_CODEC_INTERNAL::NoData(&codec->m_mp, nullptr, codec); // the header chunk
    // A filler that is neither zero nor the payload's byte shows which bytes the next call writes.
    std::memset(codec->m_ChunkBuff, 0xAA, 256);
    RCMP::PS2_SONY_CODEC_INTERNAL::NoData(&codec->m_mp, nullptr, codec);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(codec->m_ChunkBuff[i], 0xC5) << i;
    for (int i = 100; i < 128; ++i)
        ASSERT_EQ(codec->m_ChunkBuff[i], 0) << i;
    EXPECT_EQ(codec->m_ChunkBuff[128], 0xAA) << "nothing written past the padding";
    EXPECT_EQ(feed.released, 2) << "each chunk goes back once copied";
    EXPECT_EQ(codec->m_CurrentChunkNumber, 2u);
    // With no chunk left the library is told the sequence ended.
    RCMP::PS2_SONY_CODEC_INTERNAL::NoData(&codec->m_mp, nullptr, codec);
    // The MPEG sequence end code, expected four times over in 16 bytes.
    const uint8_t end[4] = {0, 0, 1, 0xB7};
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(codec->m_ChunkBuff[i], end[i % 4]);
}

} // namespace

namespace {

// The row conversion gives every texel exactly as the single-texel one.
TEST(Bt601, RowsGiveTheSameTexelsAsOneAtATime) {
    // One chroma sample serves two texels, hence half as many.
    std::vector<uint8_t> y(256), cb(128), cr(128);
    // A fixed seed, so a failing round comes back on each run.
    uint32_t s = 5;
    std::vector<uint32_t> row(256);
    for (int round = 0; round < 400; ++round) {
        for (auto *plane : {&y, &cb, &cr})
            for (uint8_t &v : *plane) {
                // Unsigned overflow wraps, as the generator needs. The sample is taken from bits
                // 16 to 23 because the low bits of such a generator repeat after a short period.
                s = s * 1103515245u + 12345u;
                v = static_cast<uint8_t>(s >> 16);
            }
        // The extremes of every sample.
        if (round < 4) {
            // Over the four rounds each plane takes both 0 and 255, with Cr at the opposite end
            // from luma.
            std::fill(y.begin(), y.end(), round & 1 ? 255 : 0);
            std::fill(cb.begin(), cb.end(), round & 2 ? 255 : 0);
            std::fill(cr.begin(), cr.end(), round & 1 ? 0 : 255);
        }
        // Widths run from 249 to 255. The last texel of the widest row reads chroma sample 254 / 2
        // = 127, the last one there is.
        const int width = 249 + round % 7; // rows whose end is not a multiple of 8
        Bt601::Row(row.data(), y.data(), cb.data(), cr.data(), width, 1);
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(row[x], Bt601::Texel(Bt601::GetTables(), y[x], cb[x / 2], cr[x / 2])) << x;
    }
}

} // namespace
