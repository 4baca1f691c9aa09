// The car-motion recorder: one record per 1/30 s of every car into
// "CarAnimRec.raw", the length a recording plays for, and recordings whose
// header would divide by zero or overrun the 12 cars refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Animation/AnimCarReplay.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Misc/bFile.hpp"
#include "Support/GameFakes.hpp"

namespace {

struct Switches {
    Switches() { Tweak_ICERecordingOn = 1; }
    ~Switches() { Tweak_ICERecordingOn = 0; }
};

TEST(CarRecorder, ThreeCarsOverAHundredFramesAndTheLengthTheyPlay) {
    std::string bytes;
    {
        GameFileTest::HostDirectory host;
        Fakes::Log log;
        Fakes::Car a(log, 1), b(log, 2), c(log, 3);
        {
            Switches on;
            AnimCarReplay recorder;
            // 60 updates a second: a record on every second one.
            for (int i = 0; i < 200; ++i)
                recorder.Update(1.0f / 60.0f);
            EXPECT_EQ(recorder.mNumFramesRecorded, 100);
            EXPECT_EQ(recorder.mRemoteCount, 3);
            Tweak_ICERecordingOn = 0;
            recorder.Update(1.0f / 60.0f); // idle: the file is closed
            EXPECT_EQ(recorder.mFile, nullptr);
        }
        GameFileTest::WaitForCloses();
        bytes = host.Read(AnimCarReplay::kFileName);
    }
    ASSERT_EQ(bytes.size(), 16u + 100u * 3u * 56u);
    CarAnimHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.headerSize, 16);
    EXPECT_EQ(h.packageSize, 56);
    EXPECT_EQ(h.remoteCount, 3);
    CarAnimPackage last{};
    std::memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    EXPECT_EQ(last.frame, 99u);
    // A 100-frame recording plays for 95 frames' time.
    AnimCarReplay player;
    int frames = 0;
    ASSERT_EQ(AnimCarReplay::CheckHeader(h, static_cast<long>(bytes.size()), frames), nullptr);
    EXPECT_EQ(frames, 100);
    player.mNumPlaybackPackets = frames;
    player.mIsFirstFrame = 0;
    EXPECT_FLOAT_EQ(player.GetTimeTotalLength(), 95.0f * 0.0333333f);
}

TEST(CarRecorder, DamagedHeadersAreRefused) {
    const struct {
        CarAnimHeader header;
        long size;
        bool good;
    } cases[] = {
        {{16, 56, 3, 0.0f}, 16816, true},   {{16, 0, 3, 0.0f}, 16816, false}, // divides by zero
        {{16, 56, 0, 0.0f}, 16816, false},                                    // divides by zero
        {{16, 56, 13, 0.0f}, 16816, false},                                   // past the 12 cars
        {{16, 56, -2, 0.0f}, 16816, false}, {{8, 56, 3, 0.0f}, 16816, false},
        {{16, 56, 3, 0.0f}, 12, false}, // shorter than its header
    };
    for (const auto &c : cases) {
        int frames = -1;
        const char *why = AnimCarReplay::CheckHeader(c.header, c.size, frames);
        EXPECT_EQ(why == nullptr, c.good) << c.header.packageSize << " " << c.header.remoteCount;
        EXPECT_EQ(frames, c.good ? 100 : 0);
    }
}

} // namespace
