// The announcer's lines said for the speech file: the lines file, the WAVE
// files the voice writes, the samples the description asks the voice for,
// and the voice itself (espeak-ng, as the disc build runs it).

#include "Support/SpeechHeard.hpp"
#include "Support/SystemTestSupport.hpp"

#include "QivXSound/Stream/SpeechModule.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/lib/SpeechVoice.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Source() {
    const char *s = std::getenv("TW_SOURCE_DIR");
    return s ? s : ".";
}

TEST(SpeechLines, KeysAndTextsAreReadInOrderAndDamagedLinesNamed) {
    SpeechVoice::Lines lines;
    std::string error;
    // Blank lines and comments are skipped, and spaces and tabs around the key and the text are
    // dropped. The two In_CrA lines end up under one key, in the order they were read.
    ASSERT_TRUE(SpeechVoice::ReadLines({"# a comment", "", "In_CrA  Big hit!  ", "In_CrA Ouch.",
                                        "In_Start@32 Green light.", "  Gp_LpC@8\tLast lap!"},
                                       lines, error))
        << error;
    EXPECT_EQ(lines, (SpeechVoice::Lines{{"In_CrA", {"Big hit!", "Ouch."}},
                                         {"In_Start@32", {"Green light."}},
                                         {"Gp_LpC@8", {"Last lap!"}}}));
    EXPECT_EQ(SpeechVoice::Key("Gp_LpC", 8), "Gp_LpC@8");
    // A value of -1 means that the event has no value, and the key is then the bare event name.
    EXPECT_EQ(SpeechVoice::Key("In_CrA", -1), "In_CrA");
    struct Case {
        const char *what;
        std::string line;
        const char *problem;
    } const cases[] = {
        {"no text", "In_CrA", "line 2: expected"},
        {"a value that is no number", "In_Start@3x Go.", "line 2: cannot read \"In_Start@3x\""},
        {"an empty value", "In_Start@ Go.", "cannot read"},
        {"no event", "@16 Go.", "cannot read"},
        {"a text said twice", "In_CrA Ouch.", "line 2: In_CrA says \"Ouch.\" twice"},
        {"a control character",
         "In_CrA Ou\x07"
         "ch.",
         "control character"},
    };
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(SpeechVoice::ReadLines({"In_CrA Ouch.", c.line}, lines, error)) << c.what;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
}

// A RIFF WAVE file of 16-bit PCM: the format chunk, then the data chunk
// with its size as given.
std::vector<uint8_t> Wave(int channels, int rate, const std::vector<int16_t> &samples, uint32_t dataSize,
                          uint16_t tag = 1, uint16_t bits = 16) {
    // The offsets matter to the cases that cut the file: the format chunk's contents start at byte
    // 20 and end at 36, and the samples start at byte 44.
    std::vector<uint8_t> b;
    // Writes the low byte first whatever the machine's own order, so 16 becomes 10 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The outer size is not the true one, so the reader has to go by the bytes it is given.
    u32(0xFFFFFFFFu);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(tag);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // The byte rate and the frame size assume two bytes a sample even when bits says 8 or 32.
    // Those files are there to be refused for their format.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(bits);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    // The size is written as the caller gave it and need not match the samples that follow, which
    // lets a test describe a file whose writer did not know its length.
    u32(dataSize);
    for (int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    return b;
}

TEST(SpeechLines, WaveFilesAreReadAsMonoAndDamagedOnesRefused) {
    const std::vector<int16_t> pcm = {100, -200, 300, 4000, -5000, 6};
    std::vector<int16_t> mono;
    int rate = 0;
    std::string error;
    // The data chunk's size given, and the largest size of a file written to a pipe.
    for (uint32_t size : {12u, 0xFFFFFFFFu}) {
        // The pointer and the length come from two separate temporaries with the same contents,
        // and both live until the call has returned.
        ASSERT_TRUE(SpeechVoice::ReadWave(Wave(1, 22050, pcm, size).data(), Wave(1, 22050, pcm, size).size(),
                                          mono, rate, error))
            << error;
        EXPECT_EQ(mono, pcm) << size;
        EXPECT_EQ(rate, 22050);
    }
    // Two channels are averaged.
    const std::vector<uint8_t> stereo = Wave(2, 16000, pcm, 12);
    ASSERT_TRUE(SpeechVoice::ReadWave(stereo.data(), stereo.size(), mono, rate, error)) << error;
    // The averages of the three frames: (100 - 200) / 2 = -50, (300 + 4000) / 2 = 2150 and (-5000
    // + 6) / 2 = -2497.
    EXPECT_EQ(mono, (std::vector<int16_t>{-50, 2150, -2497}));
    EXPECT_EQ(rate, 16000);
    std::vector<uint8_t> early = Wave(1, 22050, pcm, 12);
    // Byte 12 is where the format chunk's name stands, after "RIFF", the size and "WAVE".
    std::memcpy(early.data() + 12, "data", 4); // the format chunk read as data
    // The cuts fall at chosen places: 10 bytes end before the 12-byte RIFF header does, 30 leave
    // 10 of the format chunk's 16 bytes, and 36 end exactly after that chunk.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *problem;
    } const cases[] = {
        {"no RIFF header", std::vector<uint8_t>(40, 0), "not a RIFF WAVE"},
        {"cut inside the header", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 10),
         "not a RIFF WAVE"},
        {"cut inside the format chunk", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 30),
         "format chunk is 10 bytes"},
        {"cut before the data chunk", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 36),
         "no data chunk"},
        {"floating-point samples", Wave(1, 22050, pcm, 12, 3, 32), "not 16-bit PCM"},
        {"8-bit samples", Wave(1, 22050, pcm, 12, 1, 8), "not 16-bit PCM"},
        {"no channels", Wave(0, 22050, pcm, 12), "not 16-bit PCM"},
        {"a rate of 0", Wave(1, 0, pcm, 12), "not 16-bit PCM"},
        {"data before the format", early, "before the format chunk"},
    };
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(SpeechVoice::ReadWave(c.bytes.data(), c.bytes.size(), mono, rate, error)) << c.what;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
    // Null with a length of 0 is refused like any other file that is too short.
    EXPECT_FALSE(SpeechVoice::ReadWave(nullptr, 0, mono, rate, error));
}

TEST(SpeechLines, ResamplingKeepsTheEndsAndTheRatio) {
    const std::vector<int16_t> x = {0, 1000, 2000, 3000, 4000};
    EXPECT_EQ(SpeechVoice::Resampled(x, 22050, 22050), x);
    // Doubling the rate puts one value halfway between each pair and keeps both ends, so 5 samples
    // become 4 * 2 + 1 = 9. Halving it keeps every second one, 4 / 2 + 1 = 3.
    EXPECT_EQ(SpeechVoice::Resampled(x, 11025, 22050),
              (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
    EXPECT_EQ(SpeechVoice::Resampled(x, 22050, 11025), (std::vector<int16_t>{0, 2000, 4000}));
}

SpeechEventTable::Table Table() {
    SpeechEventTable::Table table;
    std::string error;
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void. After a failure the caller still gets a table, and the test is already marked as
    // failed.
    EXPECT_TRUE(
        SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", table, error))
        << error;
    return table;
}

// What the description asks the voice for: each sample's event, value and
// how many of that value came before it, and the samples it is given are
// the speech file's streams.
TEST(SpeechLines, TheVoiceSaysEachSampleOfEachBankByItsEventAndValue) {
    const SpeechEventTable::Table table = Table();
    using Ask = std::tuple<std::string, long, int>;
    std::vector<Ask> asked;
    // Stands in for the real voice. It notes what it was asked and returns samples that identify
    // the ask: the first gets 1100 samples of value 1, the second 1200 of value 2.
    const SpeechData::Voice voice = [&](const std::string &event, long value, int nth,
                                        std::vector<int16_t> &pcm, std::string &) {
        asked.emplace_back(event, value, nth);
        pcm.assign(1000 + 100 * asked.size(), static_cast<int16_t>(asked.size()));
        return true;
    };
    SpeechData::SpeechFiles files;
    std::string error;
    ASSERT_TRUE(SpeechData::CompileSpeech({"bank 1 330 370", "bank 2 300@16 310@32 320@16", "event In_CrA 1",
                                           "event In_Start 2 by=RecentRM", "event In_CrB 1"},
                                          table, files, error, voice))
        << error;
    // Plain tones are asked for with value -1 and counted through the bank. Valued ones are
    // counted for each value, so the second 16 is number 1 while 32 is still number 0. In_CrB
    // shares bank 1 and causes no further asks: the bank is said once, under the first event that
    // names it.
    EXPECT_EQ(asked, (std::vector<Ask>{{"In_CrA", -1, 0},
                                       {"In_CrA", -1, 1},
                                       {"In_Start", 16, 0},
                                       {"In_Start", 32, 0},
                                       {"In_Start", 16, 1}}));
    // Each sample is one stream of its own samples, from a 2048-byte unit.
    size_t at = 0;
    // Counts from 1, because the voice took the size of the list after adding its own ask.
    for (size_t i = 1; i <= asked.size(); ++i) {
        const std::vector<int16_t> pcm(1000 + 100 * i, static_cast<int16_t>(i));
        const std::vector<uint8_t> stream = SoundStream::Request({22050, 8, false}, {pcm}, 4096);
        ASSERT_LE(at + stream.size(), files.speech.size()) << i;
        EXPECT_EQ(std::memcmp(files.speech.data() + at, stream.data(), stream.size()), 0) << i;
        // Rounds up to the next multiple of 2048, where the following stream starts. A stream of
        // 5000 bytes moves the position on by 6144.
        at += (stream.size() + 2047) / 2048 * 2048;
    }
    // Nothing may follow the last stream except its own padding.
    EXPECT_EQ(at, files.speech.size());

    struct Case {
        const char *what;
        std::vector<std::string> lines;
        bool fails;
        const char *problem;
    } const cases[] = {
        {"a bank no event names",
         {"bank 1 330", "bank 2 340", "event In_CrA 1"},
         false,
         "bank 2 is named by no event"},
        {"the voice cannot say it",
         {"bank 1 330 340", "event In_CrA 1"},
         true,
         "bank 1 (In_CrA) sample 2: no line"},
    };
    for (const Case &c : cases) {
        // Says the first sample and, where the case asks for it, refuses the second. The message
        // counts from 1, so nth 1 is reported as sample 2.
        const SpeechData::Voice failing = [&](const std::string &, long, int nth, std::vector<int16_t> &pcm,
                                              std::string &problem) {
            pcm.assign(100, 1);
            if (c.fails && nth == 1)
                problem = "no line";
            return !(c.fails && nth == 1);
        };
        error.clear();
        EXPECT_FALSE(SpeechData::CompileSpeech(c.lines, table, files, error, failing)) << c.what;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
}

// The voice as the disc build runs it: a line is said the same each time,
// kept in the folder by its text, at the speech file's rate with its ends
// cut and its peak set; a second text is said apart.
TEST(SpeechLines, ALineIsSaidTheSameEachTimeAndKeptByItsText) {
    // Stops the test when the voice is missing, because nothing after this line can work without
    // it.
    ASSERT_TRUE(SpeechVoice::Available()) << "espeak-ng is not installed (setup.sh installs it)";
    const std::string version = SpeechVoice::Version();
    EXPECT_NE(version.find("eSpeak NG"), std::string::npos) << version;
    TestSupport::TempDir one("tw_voice"), two("tw_voice");
    std::vector<int16_t> a, b, kept, other;
    std::string error;
    ASSERT_TRUE(SpeechVoice::Speak("Last lap!", one.path, version, a, error)) << error;
    ASSERT_TRUE(SpeechVoice::Speak("Last lap!", two.path, version, b, error)) << error;
    // The second folder starts empty, so the line is said anew there and the equality shows that
    // the voice gives the same samples for the same text.
    EXPECT_EQ(a, b) << "two folders, one line";
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(one.path))
        files += e.path().extension() == ".wav";
    EXPECT_EQ(files, 1u);
    ASSERT_TRUE(SpeechVoice::Speak("Last lap!", one.path, version, kept, error)) << error;
    EXPECT_EQ(kept, a) << "read back from the folder";
    // Half a second to two seconds of speech, loudest at the set peak, no
    // long quiet at either end.
    EXPECT_GT(a.size(), static_cast<size_t>(SpeechVoice::kRate / 4));
    EXPECT_LT(a.size(), static_cast<size_t>(SpeechVoice::kRate * 2));
    int peak = 0;
    // Widened to int before abs, since the magnitude of -32768 does not fit in 16 bits.
    for (int16_t v : a)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_EQ(peak, SpeechVoice::kPeak);
    // Looks at 20 ms from each end, forwards from the first sample and backwards from the last. A
    // fiftieth of the rate is 20 ms.
    for (size_t end : {size_t{0}, a.size() - 1}) {
        int loud = 0;
        for (size_t i = 0; i < static_cast<size_t>(SpeechVoice::kRate / 50); ++i)
            loud = std::max(loud, std::abs(static_cast<int>(a[end == 0 ? i : end - i])));
        EXPECT_GT(loud, 64) << "20 ms from " << (end == 0 ? "the start" : "the end");
    }
    ASSERT_TRUE(SpeechVoice::Speak("First lap done.", one.path, version, other, error)) << error;
    EXPECT_NE(other, a);
    // Another version of the voice says it again.
    std::vector<int16_t> again;
    // The version is part of what a kept line is found by, so a changed one must not be answered
    // with the old file.
    ASSERT_TRUE(SpeechVoice::Speak("Last lap!", one.path, version + " (other)", again, error)) << error;
    files = 0;
    for (const auto &e : std::filesystem::directory_iterator(one.path))
        files += e.path().extension() == ".wav";
    // One file each for "Last lap!", "First lap done." and "Last lap!" under the other version.
    // The repeated line above added none.
    EXPECT_EQ(files, 3u);
}

// The root of what the build made, from TW_BUILD_DIR or the current directory. The tests that use
// it need the speech files to have been built there.
std::string Build() {
    const char *b = std::getenv("TW_BUILD_DIR");
    return b ? b : ".";
}

// A captured WAV as the program writes it: a 44-byte header, then 48,000 Hz
// stereo 16-bit frames.
void WriteCapture(const std::string &path, const std::vector<int16_t> &mono48k) {
    // The header is left as zeros, so only its length counts for reading the capture back.
    std::vector<char> bytes(44, 0);
    // Writes each sample twice, left and right, low byte first, which makes 4 bytes a frame.
    for (int16_t v : mono48k)
        for (int side = 0; side < 2; ++side) {
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The made speech file says each sample as its line of the lines file (the
// voice's own samples, kept by the build), with the value the event's field
// picks; and a line placed in a capture is found there by its record, at
// its start, against the bank's other records.
TEST(SpeechLines, TheMadeSpeechFileSaysTheLinesAndALineIsFoundInACaptureByItsRecord) {
    const std::string folder = Build() + "/SOUND/SPEECH";
    std::vector<std::string> text;
    std::ifstream in(Source() + "/data/sound/speech/lines.txt");
    for (std::string l; std::getline(in, l);)
        text.push_back(l);
    SpeechVoice::Lines lines;
    std::string error;
    ASSERT_TRUE(SpeechVoice::ReadLines(text, lines, error)) << error;
    const std::string version = SpeechVoice::Version();
    // The field is the place of the one that picks the sample, or -1 when none does. The values
    // are in the order of the bank's records, which need not be ascending, as Pst_Ext shows.
    struct Case {
        const char *event;
        int field;
        std::vector<long> values;
    } const cases[] = {
        {"In_Start", 0, {16, 32, 64}},
        {"Pst_Ext", 1, {4, 1, 2, 8}},
        {"In_CrA", -1, {-1, -1, -1}},
    };
    for (const Case &c : cases) {
        const std::vector<SpeechHeard::Record> records = SpeechHeard::EventRecords(folder, c.event, error);
        ASSERT_EQ(records.size(), c.values.size()) << c.event << ": " << error;
        EXPECT_EQ(SpeechHeard::ValueField(folder, c.event), c.field) << c.event;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].Value, c.values[i]) << c.event << " " << i;
            // A key that is missing from the lines file gives an empty list here, and the check on
            // nth below turns that into a failure.
            const std::vector<std::string> &texts = lines[SpeechVoice::Key(c.event, c.values[i])];
            // Records without a value take the event's lines in turn. With a value, the first line
            // for it is taken, so a case here must not list the same value twice.
            const size_t nth = c.values[i] < 0 ? i : 0;
            ASSERT_LT(nth, texts.size()) << c.event << " " << i;
            std::vector<int16_t> said;
            // The same folder and version as the build used, so the line that the build kept is
            // read back.
            ASSERT_TRUE(SpeechVoice::Speak(texts[nth], Build() + "/speech-lines", version, said, error))
                << error;
            EXPECT_TRUE(records[i].Samples == said) << c.event << " " << i << ": \"" << texts[nth] << "\"";
        }
    }
    // A value has to match exactly. 48 has the bits of both 16 and 32 and still finds no record.
    EXPECT_EQ(SpeechHeard::ForValue(SpeechHeard::EventRecords(folder, "In_Start", error), 48), nullptr);
    EXPECT_TRUE(SpeechHeard::EventRecords(folder, "No_Such_Event", error).empty());
    EXPECT_NE(error.find("no event No_Such_Event"), std::string::npos) << error;

    // The start line for 32 at 1.25 s in a capture of quiet noise, at the
    // output's rate.
    const std::vector<SpeechHeard::Record> start = SpeechHeard::EventRecords(folder, "In_Start", error);
    ASSERT_EQ(start.size(), 3u) << error;
    // Record 1 is the line for 32, as the cases above have checked. It is brought to the capture's
    // rate before it is mixed in.
    const std::vector<int16_t> line = SpeechVoice::Resampled(start[1].Samples, 22050, 48000);
    std::vector<int16_t> sound(48000 * 5);
    // A fixed seed makes the noise the same on each run. The top 8 bits less 128 give values from
    // -128 to 127.
    uint32_t seed = 12345;
    for (int16_t &v : sound) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int16_t>(static_cast<int>(seed >> 24) - 128);
    }
    // Frame 60000 at 48,000 a second is 1.25 s. Half of the line's level is at most 16384, so
    // adding the noise cannot overflow 16 bits.
    for (size_t i = 0; i < line.size(); ++i)
        sound[60000 + i] = static_cast<int16_t>(sound[60000 + i] + line[i] / 2);
    TestSupport::TempDir dir("tw_heard");
    WriteCapture(dir.path + "/sound.wav", sound);
    const SpeechHeard::Capture capture = SpeechHeard::ReadCapture(dir.path + "/sound.wav");
    // One sample is kept for four frames, so the five seconds of 240,000 frames become 60,000
    // samples.
    EXPECT_EQ(capture.size(), sound.size() / 4);
    // The text holds two times, and the one taken is the one right after "captured sound at". A
    // line without it gives -1.
    EXPECT_EQ(
        SpeechHeard::CapturedAt("Sound: speech event In_Start playback start: 1 sample(s) from GAMESPCH.BIG, "
                                "frame 9, captured sound at 1.200 s at 3.500 s"),
        1.2);
    EXPECT_EQ(SpeechHeard::CapturedAt("Sound: speech event In_Start ended"), -1.0);
    // Logged 50 ms early: found 50 ms on, within the window.
    const SpeechHeard::Match m = SpeechHeard::Best(capture, 1.2, start[1]);
    // The line was mixed in at half its level and still has to match closely, so the measure must
    // not depend on loudness.
    EXPECT_GE(m.Correlation, 0.95);
    EXPECT_NEAR(m.Offset, 0.05, 2.0 / SpeechHeard::kRate) << "placed at the stream's own rate";
    // The line starts 50 ms after the given time, which a window of 20 ms does not reach.
    EXPECT_LT(SpeechHeard::Best(capture, 1.2, start[1], 0.02).Correlation, 0.5) << "outside a 20 ms window";
    EXPECT_LT(SpeechHeard::Best(capture, 3.2, start[1]).Correlation, 0.2) << "two seconds later";
    // The lines for 16 and 64 are tried at the same place, to show that a match tells one value
    // from another.
    for (size_t other : {size_t{0}, size_t{2}})
        EXPECT_LT(SpeechHeard::Best(capture, 1.2, start[other]).Correlation, 0.5)
            << "the line for " << start[other].Value;
}

// The sound log's line texts: read by offset, looked up exactly, and a
// damaged list refused whole with the line it fails at; the made list names
// each record of the speech file with its line of the lines file.
TEST(SpeechLines, TheLogsLineTextsAreReadByOffsetAndDamagedListsRefused) {
    Speech::LineTexts texts;
    char problem[96] = {};
    // The last line has no line break and still has to be read.
    const std::string good = "0 Three, two, one!\n59392 Ready, set, go!\n120832 Hold it... now!";
    ASSERT_TRUE(
        Speech::ReadLineTexts(good.data(), static_cast<int>(good.size()), texts, problem, sizeof problem))
        << problem;
    EXPECT_EQ(texts, (Speech::LineTexts{
                         {0, "Three, two, one!"}, {59392, "Ready, set, go!"}, {120832, "Hold it... now!"}}));
    EXPECT_STREQ(Speech::LineTextAt(texts, 59392), "Ready, set, go!");
    // The lookup wants the exact offset. One byte past an entry gives null and not the text of the
    // entry before it.
    EXPECT_EQ(Speech::LineTextAt(texts, 59393), nullptr);
    EXPECT_EQ(Speech::LineTextAt(texts, 200000), nullptr);
    // Several cases sit just past a limit: 4294967296 is 2 to the power of 32, and 201 letters are
    // one more than allowed. The eleven digits stand for 1, which would fit, so it is their number
    // that is refused.
    struct Case {
        const char *what;
        std::string bytes;
        const char *problem;
    } const cases[] = {
        {"no offset", "Go!\n", "line 1 does not start with an offset"},
        {"no space", "12\n", "line 1 does not start"},
        {"an offset over 32 bits", "4294967296 Go!\n", "line 1 does not start"},
        {"eleven digits", "00000000001 Go!\n", "line 1 does not start"},
        {"no text", "0 Go!\n12 \n", "line 2's text is empty"},
        {"a text too long", "0 " + std::string(201, 'a') + "\n", "longer than 200 bytes"},
        {"a control character", std::string("0 G\x01o\n"), "control character"},
        {"offsets not ascending", "10 Go!\n10 Again\n", "line 2's offset is not above"},
        {"an empty line", "0 Go!\n\n", "line 2 does not start"},
    };
    for (const Case &c : cases) {
        // The list starts with an entry so that the check below can tell that a refusal empties it
        // and does not leave old or half-read lines behind.
        texts = {{1, "kept?"}};
        EXPECT_FALSE(Speech::ReadLineTexts(c.bytes.data(), static_cast<int>(c.bytes.size()), texts, problem,
                                           sizeof problem))
            << c.what;
        EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.what << ": " << problem;
        EXPECT_TRUE(texts.empty()) << c.what;
    }
    // A null pointer is refused even though the size claims 10 bytes.
    EXPECT_FALSE(Speech::ReadLineTexts(nullptr, 10, texts, problem, sizeof problem));
    std::string many;
    // The <= makes one line more than the limit. The offsets rise from 0, so the count is the one
    // thing wrong with the list.
    for (int i = 0; i <= Speech::kLineTextsMax; ++i)
        many += std::to_string(i) + " Go!\n";
    EXPECT_FALSE(
        Speech::ReadLineTexts(many.data(), static_cast<int>(many.size()), texts, problem, sizeof problem));
    EXPECT_NE(std::string(problem).find("more than 4096 lines"), std::string::npos) << problem;

    // The made list: each of an event's records by its offset says the
    // event's line for its value.
    const std::string folder = Build() + "/SOUND/SPEECH";
    std::ifstream in(folder + "/GAMESPCH.TXT", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(
        Speech::ReadLineTexts(made.data(), static_cast<int>(made.size()), texts, problem, sizeof problem))
        << problem;
    std::vector<std::string> text;
    std::ifstream source(Source() + "/data/sound/speech/lines.txt");
    for (std::string l; std::getline(source, l);)
        text.push_back(l);
    SpeechVoice::Lines lines;
    std::string error;
    ASSERT_TRUE(SpeechVoice::ReadLines(text, lines, error)) << error;
    // The lines file groups its texts by key, so they are added up. The made list has to hold
    // exactly one entry for each.
    size_t samples = 0;
    for (const auto &[key, said] : lines)
        samples += said.size();
    EXPECT_EQ(texts.size(), samples);
    for (const char *event : {"In_CrA", "Hub_E_", "Gp_LpC"}) {
        const std::vector<SpeechHeard::Record> records = SpeechHeard::EventRecords(folder, event, error);
        ASSERT_FALSE(records.empty()) << error;
        // Counts the records met so far for each value, starting from 0. The second record with a
        // given value is then compared with the second line for that value, which allows several
        // lines for one value.
        std::map<long, size_t> nth;
        for (const SpeechHeard::Record &r : records) {
            const std::vector<std::string> &said = lines[SpeechVoice::Key(event, r.Value)];
            const size_t i = nth[r.Value]++;
            ASSERT_LT(i, said.size()) << event;
            const char *t = Speech::LineTextAt(texts, static_cast<uint32_t>(r.Offset));
            ASSERT_NE(t, nullptr) << event << " at " << r.Offset;
            EXPECT_EQ(std::string(t), said[i]) << event << " at " << r.Offset;
        }
    }
}

} // namespace
