// The stream track as it is heard: regions of a writer-made music file
// played through the sound library and the host's sound driver, captured.

#include "PathTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Snd/SndTestSupport.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesysopts.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

namespace {

using namespace Path;

class PathSound : public PathTest::Engine {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 12;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
        PathTest::Engine::SetUp();
        TestSupport::StartSystem();
        dir = std::make_unique<TestSupport::TempDir>("tw_pathsound");
        ASSERT_TRUE(Host::HostFiles::SetRoot(dir->path.c_str()));
        FILESYSOPTS opts = TestSupport::DefaultFileSysOptions();
        opts.DiscType = 0;
        FILE_setopts(&opts);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
    }
    void TearDown() override {
        Host::Audio::StopCapture();
        PathTest::Engine::TearDown();
        SndTest::Stop();
        FILE_restore();
        FILESYSOPTS opts = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&opts);
        dir.reset();
        for (void *b : blocks)
            bFree(b);
    }
    std::unique_ptr<TestSupport::TempDir> dir;
    std::vector<void *> blocks;
};

// Plays regions 2 then 3 of the file (queued while the file is read, heard
// once both are buffered) and captures two seconds and a half.
std::vector<int16_t> PlayTwoRegions(std::vector<void *> &blocks,
                                    const std::vector<MusicProject::Sample> &samples) {
    const int size = SNDSTRM_overhead(32, 8) + 229376;
    void *memory = bMalloc(size, bMemoryAlignmentFlags(64));
    blocks.push_back(memory);
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    const int stream = SNDSTRM_create(&opts, 32, 8, memory, size);
    EXPECT_GE(stream, 0);
    auto *t = new PathTrackSndStream(3);
    t->AttachStreamInstance(stream, nullptr);
    char path[] = "MUSIC.MUS";
    t->SetFilePath(path);
    t->SetGain(1.0f);
    int requests[2];
    for (int i = 0; i < 2; ++i)
        requests[i] = t->Play(i + 1, samples[static_cast<size_t>(i) + 1].offset, 0, 0,
                              samples[static_cast<size_t>(i) + 1].duration);
    // Both regions in memory before the driver runs: what is heard does not
    // depend on when the file system answered.
    const int engine = SNDSTRMI_getstreamptr(stream)->streamhandle;
    bool read = false;
    for (int i = 0; i < 4000 && !read; ++i) {
        SNDSYS_service();
        SNDREQUESTSTATUS a{};
        read = SNDSTRM_requeststatus(requests[0], &a) == 0 && a.state == 2 &&
               STREAM_state(engine) == STREAM_IDLE;
        KernelDelayThreadUs(1000);
    }
    EXPECT_TRUE(read) << "the file was not read";
    SndTest::Capture capture;
    for (int tick = 0; tick < 240; ++tick) {
        SNDSYS_service();
        t->CheckStatus();
        SndTest::Ticks(1);
    }
    std::vector<int16_t> out = capture.Finish();
    delete t;
    SNDSTRM_destroy(stream);
    return out;
}

TEST_F(PathSound, TwoRegionsOfTheMusicFileFollowEachOtherWithoutAGap) {
    const std::vector<MusicProject::Region> regions = {
        {"one", 1.0, {330.0}, 9000}, {"two", 1.0, {440.0}, 9000}, {"three", 1.0, {660.0}, 9000}};
    MusicProject::StreamFormat format;
    format.rep = 8;
    std::vector<MusicProject::Sample> samples;
    const std::vector<uint8_t> file = MusicProject::BuildStream(format, regions, samples);
    ASSERT_EQ(samples.size(), 3u);
    dir->Write("MUSIC.MUS", std::string(file.begin(), file.end()));
    const std::vector<int16_t> first = PlayTwoRegions(blocks, samples);
    const std::vector<int16_t> second = PlayTwoRegions(blocks, samples);
    ASSERT_GT(first.size(), 2u * 48000 * 2);
    EXPECT_TRUE(first == second) << "two runs were heard differently";
    const std::vector<double> left = SndTest::Channel(first, 0);
    size_t start = 0;
    while (start < left.size() && std::abs(left[start]) < 500)
        ++start;
    ASSERT_LT(start, left.size() / 4) << "nothing was heard";
    auto window = [&](double from, double to) {
        return std::vector<double>(left.begin() + static_cast<long>(start + from * 48000),
                                   left.begin() + static_cast<long>(start + to * 48000));
    };
    EXPECT_NEAR(SndTest::Frequency(window(0.05, 0.95), 48000), 440.0, 2.0) << "region 2";
    EXPECT_NEAR(SndTest::Frequency(window(1.05, 1.95), 48000), 660.0, 3.0) << "region 3";
    // No gap where one region meets the next: every 5 ms of the two regions sounds.
    for (double at = 0.0; at < 1.99; at += 0.005)
        ASSERT_GT(SndTest::Rms(window(at, at + 0.005)), 1000.0) << "silent at " << at << " s";
    EXPECT_LT(SndTest::Rms(window(2.1, 2.3)), 10.0) << "after region 3";
}

} // namespace
