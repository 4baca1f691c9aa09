// The sound output's clock and its WAV capture, and the I/O processor's
// sound driver: its start record, its tag buffers and its transfers.

#include "Host/audio/Audio.hpp"
#include "Host/display/Display.hpp"
#include "Host/iop/sif.hpp"
#include "Host/iop/snddrv.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// The process id keeps test programs that run at the same time from writing over each other's
// captures.
std::string TempWav(const char *name) {
    return ::testing::TempDir() + "audio-" + std::to_string(getpid()) + "-" + name + ".wav";
}

// Reads in binary mode, so the size and offsets checked later are the file's own. A file that
// cannot be opened gives an empty vector.
std::vector<uint8_t> Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the four bytes because the offset need not be aligned. The value is taken in host byte
// order, which suits WAV fields on a little-endian host, and the caller must make sure that at + 4
// lies within the vector.
uint32_t Get32(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The driver's tick is not wanted here: the clock's own silence is.
class HostAudio : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Iop::StopSoundDriverModule();
        Host::Audio::ResetClock();
    }
    // The field rate and the capture are shared by the whole process. This also runs after a
    // failed ASSERT, so a test that stops early leaves neither behind.
    void TearDown() override {
        Host::Display::SetFieldRate(60);
        Host::Audio::StopCapture();
    }
};

TEST_F(HostAudio, TicksFollowTheFieldsOfTheGamesClock) {
    // The counts come from 93.75 ticks a second, rounded down over the whole run. At 50 fields a
    // second one field is worth 1.875 ticks: one field gives 1, but eight give 15, not 8, so the
    // fraction has to carry over from field to field.
    const struct {
        int rate, fields;
        uint64_t ticks;
    } cases[] = {{50, 1, 1}, {50, 8, 15}, {50, 300, 562}, {60, 1, 1}, {60, 16, 25}, {60, 100, 156}};
    for (const auto &c : cases) {
        Host::Audio::ResetClock();
        Host::Display::SetFieldRate(c.rate);
        // Counted as a difference, so the case does not depend on where ResetClock leaves the
        // counter.
        const uint64_t done = Host::Audio::TicksDone();
        for (int f = 0; f < c.fields; ++f)
            Host::Audio::OnField();
        // Headless a field waits for its ticks.
        EXPECT_EQ(Host::Audio::TicksDone() - done, c.ticks) << c.rate << " " << c.fields;
    }
}

TEST_F(HostAudio, TheCaptureIsAWavFileWithItsHeaderComplete) {
    const std::string path = TempWav("wav");
    char problem[256];
    ASSERT_TRUE(Host::Audio::StartCapture(path.c_str(), problem, sizeof(problem))) << problem;
    // Only one capture runs at a time: a second start is refused and the first goes on.
    EXPECT_FALSE(Host::Audio::StartCapture(path.c_str(), problem, sizeof(problem)));
    // Silence of no layout waits for the first frames with one.
    ASSERT_TRUE(Host::Audio::AdvanceTicks(2));
    std::vector<int16_t> mono(Host::Audio::kTickFrames, 1234);
    Host::Audio::Write(mono.data(), Host::Audio::kTickFrames, 1);
    std::vector<int16_t> stereo(2 * Host::Audio::kTickFrames, -7);
    Host::Audio::Write(stereo.data(), Host::Audio::kTickFrames, 2);
    // Two silent ticks, one mono and one stereo make four. The silence counts although it came
    // before the layout was known.
    EXPECT_EQ(Host::Audio::CapturedFrames(), 4u * Host::Audio::kTickFrames);
    // The capture has to end before the file is read, since the sizes in the header are checked
    // against the finished length.
    Host::Audio::StopCapture();
    const std::vector<uint8_t> wav = Read(path);
    std::remove(path.c_str());
    // Two bytes a frame after a 44-byte header: the stereo tick was folded to one channel, or it
    // would take twice the room.
    ASSERT_EQ(wav.size(), 44u + 4 * Host::Audio::kTickFrames * 2);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(Get32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(wav[22], 1); // the first frames with a layout were mono
    EXPECT_EQ(Get32(wav, 24), 48000u);
    EXPECT_EQ(Get32(wav, 40), wav.size() - 44);
    int16_t s[4];
    // One sample from the start of the first, third and fourth ticks: silence, then the mono
    // write, then the stereo write. Both stereo channels held -7, so their mix is -7 as well.
    std::memcpy(s, wav.data() + 44, 2);
    std::memcpy(s + 1, wav.data() + 44 + 2 * 2 * Host::Audio::kTickFrames, 2);
    std::memcpy(s + 2, wav.data() + 44 + 2 * 3 * Host::Audio::kTickFrames, 2);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 1234);
    EXPECT_EQ(s[2], -7);
    // A file that cannot be made is refused with the reason.
    EXPECT_FALSE(Host::Audio::StartCapture("/nonexistent/dir/x.wav", problem, sizeof(problem)));
    EXPECT_NE(std::string(problem).find("/nonexistent/dir/x.wav"), std::string::npos);
}

TEST_F(HostAudio, TheDevicePlaysSilenceWhenItRunsDryAndCountsIt) {
    // SDL's dummy driver plays (and drains) in time like a device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char problem[256] = "";
    ASSERT_TRUE(Host::Audio::OpenDevice(problem, sizeof(problem))) << problem;
    // The underrun count is compared with this starting value rather than with zero.
    const uint64_t before = Host::Audio::Underruns();
    std::vector<int16_t> stereo(2 * Host::Audio::kTickFrames, 100);
    Host::Audio::Write(stereo.data(), Host::Audio::kTickFrames, 2);
    // Fed ahead: no underrun yet.
    Host::Audio::Write(stereo.data(), Host::Audio::kTickFrames, 2);
    EXPECT_EQ(Host::Audio::Underruns(), before);
    // Long enough for the queue to run dry.
    for (int i = 0; i < 100 && Host::Audio::Underruns() == before; ++i) {
        // A tick of sound lasts about 10.7 ms, so the pauses around each write outlast what it
        // queues. The loop ends at the first underrun and gives up after 100 rounds, about 12
        // seconds.
        usleep(20000);
        Host::Audio::Write(stereo.data(), Host::Audio::kTickFrames, 2);
        usleep(100000);
    }
    EXPECT_GT(Host::Audio::Underruns(), before);
    Host::Audio::CloseDevice();
    EXPECT_FALSE(Host::Audio::IsDeviceOpen());
}

// A tag buffer as the library lays it out: 48 kHz stereo.
std::vector<uint8_t> TagBuffer() {
    // Each tag starts on a 16-byte step. The header is at 0, the command block's tag at 16 with
    // 680 bytes from 24 to 704, the mixer's tag at 704 with its samples from 720 to 2768, then one
    // more tag and the end tag at 2784, which closes the buffer at exactly 2800.
    std::vector<uint8_t> b(2800, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put32(0, 0);
    put32(4, 77);
    put32(8, 2800);
    put32(16, 3);
    put32(20, 680);
    put32(704, 1);
    // The mixer's size is a 16-bit field, low byte first: 512 frames of two 16-bit channels are
    // 2048 bytes.
    b[708] = 2048 & 0xFF;
    b[709] = 2048 >> 8;
    put32(720 + 2048, 5);
    put32(720 + 2048 + 16, 6);
    return b;
}

TEST(HostSoundDriver, TagBuffersAreParsedWithinTheirBounds) {
    const Host::Iop::TagBufferLayout layout{512, 2};
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Each change spoils one thing in a good buffer. For example, the end tag moved up to 2768
    // leaves 16 bytes that the declared size still covers, and the truncated buffer keeps a
    // declared size of 2800 with only 1000 bytes present.
    const struct {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> change;
        bool ok;
    } cases[] = {
        {"as laid out", [](auto &) {}, true},
        {"size past the buffer", [&](auto &b) { put32(b, 8, 4000); }, false},
        {"no header", [&](auto &b) { put32(b, 0, 9); }, false},
        {"short command block", [&](auto &b) { put32(b, 20, 600); }, false},
        {"huge command block", [&](auto &b) { put32(b, 20, 0x7FFFFFFF); }, false},
        {"mixer of the wrong size", [&](auto &b) { b[708] = 1; }, false},
        {"unknown tag", [&](auto &b) { put32(b, 704, 9); }, false},
        {"repeated tag", [&](auto &b) { put32(b, 720 + 2048, 1); }, false},
        {"no end tag", [&](auto &b) { put32(b, 720 + 2048 + 16, 0); }, false},
        {"bytes after the end", [&](auto &b) { put32(b, 720 + 2048, 6); }, false},
        {"truncated", [](auto &b) { b.resize(1000); }, false},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> b = TagBuffer();
        c.change(b);
        Host::Iop::TagBufferView view{};
        char problem[160] = "";
        const bool ok = Host::Iop::ParseTagBuffer(b.data(), static_cast<uint32_t>(b.size()), layout, &view,
                                                  problem, sizeof(problem));
        EXPECT_EQ(ok, c.ok) << c.name << ": " << problem;
        if (ok) {
            EXPECT_EQ(view.audiotick, 77u);
            // The view points into the buffer and copies nothing, so it is good only while the
            // vector lives and keeps its size.
            EXPECT_EQ(view.command, b.data() + 24);
            EXPECT_EQ(view.mix, b.data() + 720);
        } else {
            // A refusal has to say where in the buffer the parser stopped.
            EXPECT_NE(std::string(problem).find("offset"), std::string::npos) << c.name;
        }
    }
}

TEST(HostSoundDriver, TheStartRecordIsCheckedAndTransfersAreAnswered) {
    Host::Iop::StartSoundDriverModule();
    sceSifClientData client{};
    ASSERT_EQ(sceSifBindRpc(&client, Host::Iop::kSoundDriverServer, 0), 0);
    // A bind can return 0 without having found the server; only a filled serve pointer shows that
    // it is there.
    ASSERT_NE(client.serve, nullptr);
    uint8_t record[20] = {};
    const uint32_t version = 0x00090A00;
    std::memcpy(record, &version, 4);
    const uint16_t rate = 48000;
    std::memcpy(record + 12, &rate, 2);
    std::memcpy(record + 14, &rate, 2);
    record[16] = 2;
    // Its status block must be in main memory.
    EXPECT_LT(sceSifCallRpc(&client, 0, 0, record, sizeof(record), nullptr, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(Host::Iop::IsSoundDriverStarted());
    // One byte short of the full record, then a function number the driver does not know.
    EXPECT_LT(sceSifCallRpc(&client, 0, 0, record, 19, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_LT(sceSifCallRpc(&client, 7, 0, record, 20, nullptr, 0, nullptr, nullptr), 0);
    // Effects are accepted.
    const uint8_t off[4] = {0x46, 0x58, 0x0A, 0x00};
    EXPECT_EQ(sceSifCallRpc(&client, 2, SIF_RPCM_NOWAIT, const_cast<uint8_t *>(off), 4, nullptr, 0, nullptr,
                            nullptr),
              0);
    EXPECT_EQ(sceSifCallRpc(&client, 1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
    // A transfer into sound RAM is copied and answered with command 2.
    static std::vector<uint32_t> answers;
    answers.clear();
    static sceSifCmdData table[4];
    sceSifCmdData *previous = sceSifSetCmdBuffer(table, 4);
    sceSifAddCmdHandler(
        1,
        [](void *packet, void *) {
            // The id comes back in the last word of the 16-byte packet header and the answer's
            // command in the first word after it. Both are packed into one value: command 2 for id
            // 0x42 becomes 0x02000042.
            uint32_t words[2];
            std::memcpy(words, static_cast<uint8_t *>(packet) + 12, 8);
            answers.push_back(words[1] << 24 | words[0]);
        },
        nullptr);
    void *staging = sceSifAllocIopHeap(4096);
    ASSERT_NE(staging, nullptr);
    uint8_t data[64];
    // Multiples of three up to 189 fit a byte without wrapping, so all 64 values differ and a
    // shifted copy would show.
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    sceSifDmaData dma{reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(staging), 64, 0};
    ASSERT_NE(sceSifSetDma(&dma, 1), 0u);
    uint8_t msg[48] = {};
    msg[0] = 48;
    const uint32_t words[5] = {1, 0x42, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(staging)), 0x7000,
                               64};
    // After the 16-byte header come the command, the id, the source in I/O processor memory and
    // the destination in sound RAM; the length follows at 32 as 16 bits.
    std::memcpy(msg + 16, words, 16);
    std::memcpy(msg + 32, &words[4], 2);
    ASSERT_EQ(sceSifSendCmd(0, msg, sizeof(msg), nullptr, nullptr, 0), 1u);
    EXPECT_EQ(std::memcmp(Host::Iop::SoundDriverProcessor().Ram() + 0x7000, data, 64), 0);
    const uint32_t four = 4;
    // Only the command word changes. Command 4 is answered with 5, as 1 was with 2, and both
    // answers must have arrived by the time the send returns.
    std::memcpy(msg + 16, &four, 4);
    ASSERT_EQ(sceSifSendCmd(0, msg, sizeof(msg), nullptr, nullptr, 0), 1u);
    EXPECT_EQ(answers, (std::vector<uint32_t>{2u << 24 | 0x42, 5u << 24 | 0x42}));
    // A transfer outside sound RAM is refused, and still answered.
    const uint32_t far = 0x1FFFF0;
    const uint32_t one = 1;
    std::memcpy(msg + 16, &one, 4);
    std::memcpy(msg + 28, &far, 4);
    ASSERT_EQ(sceSifSendCmd(0, msg, sizeof(msg), nullptr, nullptr, 0), 1u);
    EXPECT_EQ(answers.size(), 3u);
    sceSifFreeIopHeap(staging);
    // Puts the earlier handler table back, so that later handlers do not land in this test's four
    // entries.
    sceSifSetCmdBuffer(previous, previous ? 16 : 0);
}

} // namespace
