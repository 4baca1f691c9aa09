// The stream track as it is heard: regions of a writer-made music file
// played through the sound library and the host's sound driver, captured.

#include "PathTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Misc/bFile.hpp"
#include <cmath>
#include <fstream>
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

// The power of one frequency in a run of samples (Goertzel).
double Power(const std::vector<double> &x, double hz, int rate) {
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(x.size() * x.size());
}

// The sample project, its events sent the way game audio sends them.
class PathSampleProject : public PathSound {
protected:
    void SetUp() override {
        PathSound::SetUp();
        const char *source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::ifstream in(std::string(source) + "/data/sound/music/TORQUEWAY.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string error;
        ASSERT_TRUE(MusicProject::CompileDescription(lines, image, stream, error)) << error;
        dir->Write("TORQUEWAY.MUS", std::string(stream.begin(), stream.end()));
    }
    // Runs the front end's loop for `seconds`, the fade event after `fadeAt`.
    // Each run starts as a program does: the sound library and the engine's
    // adapters new, the engine's clock at 0.
    std::vector<int16_t> Run(double seconds, double fadeAt) {
        EXPECT_EQ(PATH_shutdown(), 1);
        SndTest::Stop();
        SndTest::Options o;
        o.mainVoices = 12;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        EXPECT_EQ(SndTest::Start(o), 0);
        PathToOvur6::sPasses = 0;
        PATH_setallocator(&alloc, nullptr);
        PATH_vectortoovur6();
        PATH_vectortosnd();
        EXPECT_EQ(Add(image), 0);
        EXPECT_EQ(PATH_createstreamtrack(0x11000001, "TORQUEWAY.MUS", 2500), 0);
        auto *t = static_cast<PathTrackSndStream *>(PATH_createstreamimp(0x11000001, 3, 0.0f));
        EXPECT_NE(t, nullptr);
        const int size = SNDSTRM_overhead(32, 8) + 229376;
        void *memory = bMalloc(size, bMemoryAlignmentFlags(64));
        blocks.push_back(memory);
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        const int handle = SNDSTRM_create(&opts, 32, 8, memory, size);
        EXPECT_GE(handle, 0);
        t->AttachStreamInstance(handle, static_cast<char *>(memory));
        EXPECT_EQ(PATH_event(0x11000001, 23319795), 0);
        SndTest::Capture capture;
        const int ticks = static_cast<int>(seconds * 93.75);
        bool faded = false;
        for (int tick = 0; tick < ticks; ++tick) {
            if (!faded && tick >= static_cast<int>(fadeAt * 93.75)) {
                EXPECT_EQ(PATH_event(0x11000001, 0x01000000 | 1001), 0);
                faded = true;
            }
            PathToOvur6::TaskService(nullptr, 0);
            SNDSYS_service();
            SndTest::Ticks(1);
        }
        std::vector<int16_t> out = capture.Finish();
        char *buffer = nullptr;
        t->DetachStreamInstance(buffer);
        PATH_destroy(-1);
        SNDSTRM_destroy(handle);
        return out;
    }
    std::vector<uint8_t> image, stream;
};

TEST_F(PathSampleProject, TheFrontEndsLoopPlaysItsNodesInOrderAndAFadeHalvesIt) {
    // As a headless run reads: the stream's reads come back when next asked for.
    bFileServiceWaitsForReads = 1;
    const std::vector<int16_t> first = Run(12.0, 7.0);
    const std::vector<int16_t> second = Run(12.0, 7.0);
    bFileServiceWaitsForReads = 0;
    EXPECT_TRUE(first == second) << "two runs were heard differently";
    const std::vector<double> left = SndTest::Channel(first, 0);
    size_t start = 0;
    while (start < left.size() && std::abs(left[start]) < 200)
        ++start;
    ASSERT_LT(start, left.size() / 4) << "nothing was heard";
    auto window = [&](double from, double to) {
        const size_t a = start + static_cast<size_t>(from * 48000),
                     b = start + static_cast<size_t>(to * 48000);
        return std::vector<double>(left.begin() + static_cast<long>(std::min(a, left.size())),
                                   left.begin() + static_cast<long>(std::min(b, left.size())));
    };
    // Nodes 1-4 of the loop, then 1 again: each 2 s of its own pair of tones.
    const double tones[4][2] = {{262, 330}, {294, 370}, {330, 415}, {392, 494}};
    std::vector<int> heard;
    for (int k = 0; k < 5; ++k) {
        const std::vector<double> w = window(2.0 * k + 0.2, 2.0 * k + 1.8);
        int best = -1;
        double strongest = 0;
        for (int n = 0; n < 4; ++n) {
            const double p = Power(w, tones[n][0], 48000) + Power(w, tones[n][1], 48000);
            if (p > strongest) {
                strongest = p;
                best = n;
            }
        }
        heard.push_back(best + 1);
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4, 1}));
    for (double at = 0.0; at < 9.0; at += 0.005)
        ASSERT_GT(SndTest::Rms(window(at, at + 0.005)), 300.0) << "a gap at " << at << " s";
    // The fade event, sent 7 s into the capture (the music starts a second
    // in), takes the level to half over half a second.
    const double before = SndTest::Rms(window(5.2, 5.4)), after = SndTest::Rms(window(9.2, 9.4));
    EXPECT_NEAR(after / before, 64.0 / 127.0, 0.03);
}

} // namespace
