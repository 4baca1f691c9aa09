// The car-motion recorder: one record per 1/30 s of every car into
// "CarAnimRec.raw", the length a recording plays for, and recordings whose
// header would divide by zero or overrun the 12 cars refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Animation/AnimCarReplay.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimEntity.hpp"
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

// The "CarRecorder" entity made by name drives the recorder on its task:
// with the switch on, every 1/30 s records the two cars; when the entity
// goes, the recording's bytes are in the file.
TEST(CarRecorder, TheEntityRecordsOnItsTaskAndClosesTheFileWhenItGoes) {
    std::string bytes;
    {
        GameFileTest::HostDirectory host;
        Fakes::Log log;
        Fakes::Car a(log, 1), b(log, 2);
        {
            Switches on;
            Sim::IEntity *made = UCOM::Factory<Sim::Param, Sim::IEntity, UCrc32>::CreateInstance(
                UCrc32(stringhash32("CarRecorder")), Sim::Param(UCrc32(), nullptr));
            ASSERT_NE(made, nullptr);
            CarRecorder *recorder = static_cast<CarRecorder *>(made);
            for (int i = 0; i < 31; ++i)
                EXPECT_TRUE(recorder->OnTask(recorder->GetTask(), 1.0f / 30.0f));
            EXPECT_EQ(TheAnimCarReplay.mRemoteCount, 2);
            EXPECT_TRUE(TheAnimCarReplay.mIsRecording);
            made->Kill();
            Sim::Entity::GetGC().Collect();
            EXPECT_FALSE(TheAnimCarReplay.mIsRecording);
            EXPECT_EQ(TheAnimCarReplay.mFile, nullptr);
        }
        GameFileTest::WaitForCloses();
        bytes = host.Read(AnimCarReplay::kFileName);
    }
    // The first update only starts the clock at 1/30 s: 30 records.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ((bytes.size() - 16) % (2 * 56), 0u) << bytes.size();
    EXPECT_GE((bytes.size() - 16) / (2 * 56), 29u);
    EXPECT_LE((bytes.size() - 16) / (2 * 56), 31u);
}

} // namespace
