// VP6 movies from the key-frame writer through the stream player, the VP6
// codec and the host's VP6 kit: the kit's pictures are the writer's own
// reconstruction, frame numbers count chunks, and a codec far behind jumps
// to the next key frame.

#include "MovieTestSupport.hpp"

#include "Host/vp6/vp6kit.hpp"
#include "tools/lib/Vp6KeyFrameWriter.hpp"

namespace {

using namespace MovieTest;

class Vp6Codec : public ::testing::Test {
protected:
    void SetUp() override { UsePlayerHooks(); }
    std::vector<uint8_t> Make(const MovieWriter::Options &o, int keyEvery) {
        std::vector<uint8_t> movie;
        std::string error;
        EXPECT_TRUE(Vp6KeyFrameWriter::Write(o, keyEvery, movie, &mRecons, error)) << error;
        return movie;
    }
    std::vector<Vp6KeyFrameWriter::Planes> mRecons;
};

// The kit's picture of a frame (its texture element's YV12 buffer) against
// the writer's reconstruction of picture k.
void ExpectKitPicture(const RCMP::FRAME *f, const Vp6KeyFrameWriter::Planes &want) {
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_FrameType, RCMP::FRAME_VP6);
    const OvurShape::TextureElement *t = f->m_Shp->GetTexture();
    ASSERT_EQ(t->mWidth, want.width);
    ASSERT_EQ(t->mHeight, want.height);
    const int w = want.width, h = want.height, b = kVp6Border, ys = w + 2 * b, cs = ys / 2;
    ASSERT_EQ(t->mDataSize, 3 * ys * (h + 2 * b) / 2);
    const auto *yv12 = static_cast<const uint8_t *>(t->GetData());
    const uint8_t *y0 = yv12 + b * ys + b;
    const uint8_t *v0 = yv12 + ys * (h + 2 * b) + (b / 2) * cs + b / 2;
    const uint8_t *u0 = v0 + cs * (h / 2 + b);
    int wrong = 0;
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            wrong += y0[r * ys + x] != want.y[static_cast<size_t>(r) * w + x];
    for (int r = 0; r < h / 2; ++r)
        for (int x = 0; x < w / 2; ++x) {
            wrong += u0[r * cs + x] != want.u[static_cast<size_t>(r) * (w / 2) + x];
            wrong += v0[r * cs + x] != want.v[static_cast<size_t>(r) * (w / 2) + x];
        }
    EXPECT_EQ(wrong, 0) << "samples that differ from the writer's reconstruction";
}

// Noise: every token value and context.
std::vector<uint8_t> Noise(int w, int h, int frame, int) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint32_t s = 77u + static_cast<uint32_t>(frame);
    for (uint8_t &b : rgb) {
        s = s * 1103515245u + 12345u;
        b = static_cast<uint8_t>(s >> 16);
    }
    return rgb;
}

TEST_F(Vp6Codec, TheKitsPicturesAreTheWritersReconstructionBitForBit) {
    struct Case {
        int width, height;
        bool noise;
    };
    for (const Case c :
         {Case{64, 32, false}, Case{320, 240, false}, Case{48, 96, false}, Case{96, 64, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.noise ? " noise" : ""));
        MovieWriter::Options o;
        o.width = c.width, o.height = c.height, o.frames = 4, o.tone = false;
        if (c.noise)
            o.picture = Noise;
        ArenaMovie movie(Make(o, 2));
        Player p(movie);
        RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
        for (int k = 0; k < o.frames; ++k) {
            SCOPED_TRACE("picture " + std::to_string(k));
            ExpectKitPicture(f, mRecons[static_cast<size_t>(k)]);
            if (!f)
                break;
            p.av->GetDecoder()->ReleaseFrame(f);
            f = p.av->GetFrame(static_cast<float>(p.av->GetDecoder()->GetCurrentFrameNumber()));
        }
        EXPECT_EQ(f, nullptr) << "the stream has ended";
        if (c.noise)
            continue;
        // The reconstruction is close to the picture itself.
        std::vector<uint8_t> y, cb, cr;
        MovieWriter::PictureYuv(MovieWriter::Picture(o.width, o.height, 0, o.frames), o.width, o.height, y,
                                cb, cr);
        double sum = 0;
        for (int r = 0; r < o.height; ++r)
            for (int x = 0; x < o.width; ++x) {
                const int d = y[static_cast<size_t>(o.height - 1 - r) * o.width + x] -
                              mRecons[0].y[static_cast<size_t>(r) * o.width + x];
                sum += d * d;
            }
        EXPECT_GE(10.0 * std::log10(255.0 * 255.0 / std::max(sum / (o.width * o.height), 1e-9)), 25.0);
    }
}

TEST_F(Vp6Codec, FrameNumbersCountChunksAndAFarGoalJumpsToTheNextKeyFrame) {
    MovieWriter::Options o;
    o.width = 64, o.height = 32, o.frames = 40, o.tone = false;
    ArenaMovie movie(Make(o, 20)); // key frames are pictures 0 and 20
    Player p(movie);
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    ASSERT_NE(f, nullptr);
    RCMP::DECODER *d = p.av->GetDecoder();
    EXPECT_EQ(d->GetCurrentFrameNumber(), 2u) << "the header and the first frame";
    EXPECT_FLOAT_EQ(d->GetFrameRate(), 30.0f);
    ExpectKitPicture(f, mRecons[0]);
    // The goal is counted from the chunk each call fetches first. 16 ahead
    // of it: one picture decoded and dropped, the next shown.
    d->ReleaseFrame(f);
    f = p.av->GetFrame(2.0f + 1.0f + 16.0f);
    EXPECT_EQ(d->GetCurrentFrameNumber(), 4u);
    ExpectKitPicture(f, mRecons[2]);
    // 17 ahead: on to the key frame (chunk 21, picture 20) with nothing decoded between.
    d->ReleaseFrame(f);
    f = p.av->GetFrame(4.0f + 1.0f + 17.0f);
    EXPECT_EQ(d->GetCurrentFrameNumber(), 22u);
    ExpectKitPicture(f, mRecons[20]);
}

TEST_F(Vp6Codec, AHeaderOfNoSizeOrNoRateIsRefused) {
    struct Case {
        const char *what;
        int width, height;
        uint16_t den;
    };
    for (const Case c :
         {Case{"0 x 0", 0, 0, 1}, Case{"too wide", 2064, 32, 1}, Case{"no denominator", 64, 32, 0}}) {
        SCOPED_TRACE(c.what);
        MovieWriter::Options o;
        o.width = 64, o.height = 32, o.frames = 2, o.tone = false;
        std::vector<uint8_t> bytes = Make(o, 1);
        const std::vector<uint8_t> header = Vp6KeyFrameWriter::Header(c.width, c.height, 2, 30, c.den);
        std::copy(header.begin(), header.end(), bytes.begin());
        ArenaMovie movie(bytes);
        Player p(movie);
        EXPECT_EQ(p.av->GetFirstFrame(1, 32), nullptr);
    }
}

} // namespace
