// Input recording: the log's byte format, pass-through in both modes, and
// the refusal of damaged logs.

#include "Misc/Ridero.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempDir() {
    char pattern[] = "/tmp/ridero-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array; the return copies it into a std::string before that array goes.
    const char *d = mkdtemp(pattern);
    return d ? d : "/tmp";
}

std::vector<uint8_t> ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RideroTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir(); }
    // The recording mode outlives the fixture, so both modes are ended here even when a test
    // stopped early on a failed ASSERT.
    void TearDown() override {
        Ridero::StopCapturing();
        Ridero::StopReplaying();
        std::string rm = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(rm.c_str()), 0);
    }
    // The log is read only after StopCapturing. The cases below call this repeatedly in one
    // directory and expect a single entry each time, so a new capture must replace the old log.
    std::vector<uint8_t> Capture(void (*record)()) {
        EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
        record();
        Ridero::StopCapturing();
        return ReadAll(dir + "/CaptureRidero.jlg");
    }
    std::string dir;
};

} // namespace

TEST_F(RideroTest, EntryBytesAreTheKnownOnes) {
    struct Case {
        void (*Record)();
        std::vector<uint8_t> Bytes;
    };
    // An entry's first byte holds the number of value bytes in its high half and the channel in
    // its low half; the value follows, low byte first. So 0x1234 at 16 bits on channel 3 gives
    // 0x23, 0x34, 0x12. A width of 4 bits still takes a whole byte: 0x16, 0x01.
    const Case cases[] = {
        {[] { Ridero::AddData(5, 32, RIDERO_CHANNEL_RANDOM); }, {0x4A, 0x05, 0x00, 0x00, 0x00}},
        {[] { Ridero::AddData(0x1234, 16, RIDERO_CHANNEL_TIMESTEP); }, {0x23, 0x34, 0x12}},
        {[] { Ridero::AddData('x', 8, RIDERO_CHANNEL_PRINTF); }, {0x1B, 'x'}},
        {[] {
             char empty[4] = "";
             // An empty text logs just its one-byte length, 0, though its buffer has four bytes.
             Ridero::AddOrGetData(empty, sizeof(empty), RIDERO_CHANNEL_QUEUEDFILENAME);
         },
         {0x1E, 0x00}},
        {[] { Ridero::AddOrGetData(7u, 32, RIDERO_CHANNEL_MEMORY_CARD); }, {0x49, 0x07, 0x00, 0x00, 0x00}},
        {[] { Ridero::AddData(1, 4, RIDERO_CHANNEL_QUEUEDFILE_STATUS); }, {0x16, 0x01}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Capture(c.Record), c.Bytes);
}

TEST_F(RideroTest, ReplayReturnsTheLoggedValuesAndSkipsPrintText) {
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    Ridero::AddOrGetData(0xDEADBEEFu, 32, RIDERO_CHANNEL_RANDOM);
    // Nothing below asks for these two entries; the TIMESTEP read has to pass over them to reach
    // its own.
    Ridero::AddData('a', 8, RIDERO_CHANNEL_PRINTF);
    Ridero::AddData('b', 8, RIDERO_CHANNEL_PRINTF);
    Ridero::AddOrGetData(0x8001u, 16, RIDERO_CHANNEL_TIMESTEP);
    char text[16] = "hello, ridero";
    Ridero::AddOrGetData(text, sizeof(text), RIDERO_CHANNEL_QUEUEDFILENAME);
    Ridero::AddOrGetData(3.5f, RIDERO_CHANNEL_CONFIG);
    Ridero::StopCapturing();
    // Makes ReplayRidero.jlg, the name StartReplaying opens, from the finished capture.
    Ridero::Save();
    ASSERT_EQ(ReadAll(dir + "/ReplayRidero.jlg"), ReadAll(dir + "/CaptureRidero.jlg"));

    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    // The 1 is the live value, which a replay drops in favour of the logged one.
    EXPECT_EQ(Ridero::AddOrGetData(1u, 32, RIDERO_CHANNEL_RANDOM), 0xDEADBEEFu);
    // 0x8001 is 32769; with its top bit taken as the sign it is 32769 - 65536 = -32767.
    EXPECT_EQ(Ridero::GetSignedData(16, RIDERO_CHANNEL_TIMESTEP), -32767);
    char back[8] = {};
    // Eight bytes hold seven characters and the end. The part cut off must still be consumed, or
    // the CONFIG read would not find its entry.
    Ridero::AddOrGetData(back, sizeof(back), RIDERO_CHANNEL_QUEUEDFILENAME);
    EXPECT_STREQ(back, "hello, "); // cut to the buffer
    EXPECT_EQ(Ridero::AddOrGetData(0.0f, RIDERO_CHANNEL_CONFIG), 3.5f);
    EXPECT_TRUE(Ridero::IsReplaying());
    // Taking the last entry does not end the replay; the next read finds nothing, returns 0 and
    // ends it.
    EXPECT_EQ(Ridero::GetData(32, RIDERO_CHANNEL_RANDOM), 0u); // exhausted
    EXPECT_FALSE(Ridero::IsReplaying());
}

TEST_F(RideroTest, AChannelMismatchEndsTheReplay) {
    WriteAll(dir + "/ReplayRidero.jlg", {0x23, 0x34, 0x12, 0x23, 0x01, 0x00});
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    // The mismatched read gets 0 while IsReplaying still holds; the following read gets 0 too,
    // though its channel matches the log, and turns the mode off.
    EXPECT_EQ(Ridero::GetData(32, RIDERO_CHANNEL_RANDOM), 0u);
    EXPECT_TRUE(Ridero::IsReplaying());
    EXPECT_EQ(Ridero::GetData(16, RIDERO_CHANNEL_TIMESTEP), 0u);
    EXPECT_FALSE(Ridero::IsReplaying());
}

TEST_F(RideroTest, DamagedLogsAreRefused) {
    // The second log opens with a whole entry and is refused for the header after it, so the check
    // reaches past the first entry. In the last two the value bytes are complete and only the
    // channel is wrong.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x23, 0x34},             // value cut short
        {0x23, 0x34, 0x12, 0x53}, // five value bytes
        {0x20, 0x00, 0x00},       // channel 0
        {0x2F, 0x00, 0x00},       // channel 15
    };
    for (const auto &log : bad) {
        WriteAll(dir + "/ReplayRidero.jlg", log);
        EXPECT_FALSE(Ridero::StartReplaying(dir.c_str()));
        EXPECT_FALSE(Ridero::IsReplaying());
    }
    EXPECT_FALSE(Ridero::StartReplaying((dir + "/missing").c_str()));
}

TEST_F(RideroTest, StringsOf256CharactersOrMoreAreNotLogged) {
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    std::string longest(255, 'a');
    std::string tooLong(256, 'b');
    std::vector<char> unterminated(300, 'c');
    std::vector<char> a(longest.begin(), longest.end()), b(tooLong.begin(), tooLong.end());
    a.push_back('\0');
    b.push_back('\0');
    // The length has one byte, so 255 characters is the longest text that fits. The two longer
    // ones leave empty entries in their place, which keeps later reads in step and the replay
    // running.
    Ridero::AddOrGetData(a.data(), static_cast<int>(a.size()), RIDERO_CHANNEL_STRING);
    Ridero::AddOrGetData(b.data(), static_cast<int>(b.size()), RIDERO_CHANNEL_STRING);
    Ridero::AddOrGetData(unterminated.data(), static_cast<int>(unterminated.size()), RIDERO_CHANNEL_STRING);
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    // Filled with x, so the string ends found below must have been written by the replay.
    std::vector<char> back(400, 'x');
    Ridero::AddOrGetData(back.data(), static_cast<int>(back.size()), RIDERO_CHANNEL_STRING);
    EXPECT_EQ(std::string(back.data()), longest);
    Ridero::AddOrGetData(back.data(), static_cast<int>(back.size()), RIDERO_CHANNEL_STRING);
    EXPECT_EQ(std::string(back.data()), "");
    Ridero::AddOrGetData(back.data(), static_cast<int>(back.size()), RIDERO_CHANNEL_STRING);
    EXPECT_EQ(std::string(back.data()), "");
    EXPECT_TRUE(Ridero::IsReplaying());
}

TEST_F(RideroTest, LongLogsCrossTheReplayWindow) {
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    // Each round logs 3 + 2 = 5 bytes, 20000 in all.
    for (unsigned int i = 0; i < 4000; ++i) {
        Ridero::AddData(i, 16, RIDERO_CHANNEL_LOOP_COUNTER);
        Ridero::AddData('.', 8, RIDERO_CHANNEL_PRINTF);
    }
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    for (unsigned int i = 0; i < 4000; ++i)
        ASSERT_EQ(Ridero::GetData(16, RIDERO_CHANNEL_LOOP_COUNTER), i & 0xFFFF) << i;
    // One print entry is still left; the read passes over it, meets the end of the log and stops
    // the replay.
    EXPECT_EQ(Ridero::GetData(16, RIDERO_CHANNEL_LOOP_COUNTER), 0u);
    EXPECT_FALSE(Ridero::IsReplaying());
}

TEST_F(RideroTest, ReadAheadGathersOneChannel) {
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    Ridero::AddData('h', 8, RIDERO_CHANNEL_PRINTF);
    Ridero::AddData(9, 32, RIDERO_CHANNEL_RANDOM);
    Ridero::AddData('i', 8, RIDERO_CHANNEL_PRINTF);
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_TRUE(Ridero::LoadReadAheadBuffer());
    char got[4] = {};
    // Three bytes are asked for but the channel has two; the RANDOM entry between them is left
    // out. The last byte of got stays 0 and ends the string.
    EXPECT_EQ(Ridero::ReadAheadFromChannel(got, 3, RIDERO_CHANNEL_PRINTF), 2);
    EXPECT_STREQ(got, "hi");
    Ridero::FreeReadAheadBuffer();
}

TEST_F(RideroTest, AChecksumMismatchStopsTheReplay) {
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    RealLoopCounter = 5;
    // A capture logs a checksum that depends on RealLoopCounter; a replay compares against it. Two
    // are logged so that the second replayed call fails on its value, not on the end of the log.
    VerifyRideroChecksum();
    VerifyRideroChecksum();
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    VerifyRideroChecksum();
    EXPECT_TRUE(Ridero::IsReplaying());
    RealLoopCounter = 6;
    VerifyRideroChecksum();
    EXPECT_FALSE(Ridero::IsReplaying());
    RealLoopCounter = 0;
}

TEST_F(RideroTest, AWideValueWhereATextLengthBelongsStaysInsideTheText) {
    // A damaged log: 32-bit values where the texts' lengths were logged.
    EXPECT_TRUE(Ridero::StartCapturing(dir.c_str()));
    // The low 16 bits are 0, so as a 16-bit length this is an empty text.
    Ridero::AddData(0x90000000u, 32, RIDERO_CHANNEL_MEMORY_CARD);
    // As a signed int this is -16. The text read from it must still be cut to the buffer, with its
    // end in the last of the 8 places.
    Ridero::AddData(0xFFFFFFF0u, 32, RIDERO_CHANNEL_STRING);
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    // The call is told of 8 although there are 12 elements; the nonzero filling shows a write
    // where none belongs.
    unsigned short wide[12];
    std::fill(std::begin(wide), std::end(wide), 0x5555);
    Ridero::AddOrGetData(wide, 8, RIDERO_CHANNEL_MEMORY_CARD);
    EXPECT_EQ(wide[0], 0) << "the length's own 16 bits: an empty text";
    EXPECT_EQ(wide[1], 0x5555) << "nothing else written";
    char narrow[12];
    std::fill(std::begin(narrow), std::end(narrow), 'x');
    Ridero::AddOrGetData(narrow, 8, RIDERO_CHANNEL_STRING);
    EXPECT_EQ(narrow[7], 0);
    EXPECT_EQ(narrow[8], 'x');
    Ridero::StopReplaying();
}
