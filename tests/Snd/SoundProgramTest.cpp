// The programs' sound: torqueway's start-up and capture, and sndplay.

#include "SndTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

struct ProgramRun {
    int status;
    std::string output;
};

// Killed after a minute, so that a program that hangs fails its test.
ProgramRun Program(const std::string &command) {
    ProgramRun r{-1, ""};
    FILE *p = popen(("timeout -s KILL 60 " + command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<uint8_t> Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get32(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string Temp(const char *name) {
    return ::testing::TempDir() + "sndprog-" + std::to_string(getpid()) + "-" + name;
}

TEST(SoundProgram, AHeadlessRunWritesTheSameSixSecondsTwice) {
    std::vector<uint8_t> files[2];
    for (int run = 0; run < 2; ++run) {
        const std::string wav = Temp("run.wav");
        const ProgramRun r =
            // No card: a boot's card flow would hold the run past its 300 frames.
            Program(BuildDir() + "/torqueway --headless --frames 300 --IsMemcardEnabled 0 --capture-sound " +
                    wav);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Sound: Dolby ProLogic II, 2 channel(s), mixer 36000 Hz"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("torqueway: sound stopped"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("refused"), std::string::npos) << r.output;
        files[run] = Read(wav);
        std::remove(wav.c_str());
    }
    const std::vector<uint8_t> &wav = files[0];
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(wav[22], 2);
    EXPECT_EQ(Get32(wav, 24), 48000u);
    EXPECT_EQ(Get32(wav, 40), wav.size() - 44);
    const double seconds = static_cast<double>(wav.size() - 44) / 4 / 48000;
    // 300 frames of 50 Hz fields, start-up's fields and the last ticks.
    EXPECT_GT(seconds, 5.9);
    EXPECT_LT(seconds, 6.6);
    EXPECT_TRUE(files[0] == files[1]) << "two runs wrote different sound";
}

TEST(SoundProgram, WithSoundOffTheLibraryStaysOff) {
    const ProgramRun r = Program(BuildDir() + "/torqueway --headless --frames 10 --IsSoundEnabled 0");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Sound: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("sound stopped"), std::string::npos) << r.output;
    const ProgramRun help = Program(BuildDir() + "/torqueway --help");
    EXPECT_NE(help.output.find("--capture-sound FILE"), std::string::npos);
}

TEST(SoundProgram, SndplayPlaysTheDiscsJingle) {
    const std::string wav = Temp("jingle.wav");
    const ProgramRun r = Program(BuildDir() + "/sndplay " + BuildDir() +
                                 "/SOUND/FE/FE_SOUNDS.BNK --patch 0 --seconds 1 --wav " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint8_t> file = Read(wav);
    std::remove(wav.c_str());
    ASSERT_GT(file.size(), 44u + 48000 * 4 / 2);
    double energy = 0;
    for (size_t i = 44; i + 1 < file.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, file.data() + i, 2);
        energy += double(s) * s;
    }
    EXPECT_GT(energy / static_cast<double>((file.size() - 44) / 2), 1000.0 * 1000.0);
    // A file that is no bank is refused by name.
    const std::string junk = Temp("junk.bnk");
    std::ofstream(junk) << "not a bank at all";
    const ProgramRun bad = Program(BuildDir() + "/sndplay " + junk + " --wav " + wav);
    std::remove(junk.c_str());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("refused"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find(junk), std::string::npos) << bad.output;
}

TEST(SoundProgram, SndplayStreamsTheJingleRequestAfterRequest) {
    const std::string wav = Temp("stream.wav");
    const ProgramRun r = Program(BuildDir() + "/sndplay --stream " + BuildDir() +
                                 "/SOUND/FE/FE_JINGLE.STR --seconds 1.5 --wav " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("2 request(s)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("0 request(s) left unplayed"), std::string::npos) << r.output;
    const std::vector<uint8_t> file = Read(wav);
    std::remove(wav.c_str());
    ASSERT_GT(file.size(), 44u + 48000 * 4);
    // Sound in both requests' time (the cut lies at 0.32 s), silence after the end.
    auto rms = [&](double from, double to) {
        double e = 0;
        size_t n = 0;
        for (size_t f = static_cast<size_t>(from * 48000); f < static_cast<size_t>(to * 48000); ++f, ++n) {
            int16_t v;
            std::memcpy(&v, file.data() + 44 + 4 * f, 2);
            e += double(v) * v;
        }
        return std::sqrt(e / static_cast<double>(n));
    };
    EXPECT_GT(rms(0.05, 0.3), 1000.0);
    EXPECT_GT(rms(0.35, 0.8), 1000.0);
    EXPECT_LT(rms(1.3, 1.5), 10.0);
    // A damaged stream file is refused by name.
    const std::string junk = Temp("junk.str");
    std::ofstream(junk) << "SCHl\xff\xff\xff\x7f";
    const ProgramRun bad = Program(BuildDir() + "/sndplay --stream " + junk + " --wav " + wav);
    std::remove(junk.c_str());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("refused"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find(junk), std::string::npos) << bad.output;
}

TEST(SoundProgram, SndplayPlaysAPatchThroughTheCompiledModule) {
    const std::string viaModule = Temp("module.wav"), direct = Temp("patch.wav");
    const std::string fe = BuildDir() + "/SOUND/FE/";
    const ProgramRun m = Program(BuildDir() + "/sndplay --module " + fe + "FE_MODULES.DMB --interface " + fe +
                                 "FE_AUDIO.RRI --patch 3 --seconds 1 --wav " + viaModule);
    ASSERT_EQ(m.status, 0) << m.output;
    EXPECT_NE(m.output.find("PlayFrontEndSample 3"), std::string::npos) << m.output;
    const ProgramRun p =
        Program(BuildDir() + "/sndplay " + fe + "FE_SOUNDS.BNK --patch 3 --seconds 1 --wav " + direct);
    ASSERT_EQ(p.status, 0) << p.output;
    const std::vector<uint8_t> a = Read(viaModule), b = Read(direct);
    std::remove(viaModule.c_str());
    std::remove(direct.c_str());
    ASSERT_GT(a.size(), 44u + 48000);
    EXPECT_TRUE(a == b) << "the module's patch 3 is not the bank's";
    // A class the interface does not have is named.
    const ProgramRun bad = Program(BuildDir() + "/sndplay --module " + fe + "FE_MODULES.DMB --interface " +
                                   fe + "FE_AUDIO.RRI --class PlayNothing --wav " + viaModule);
    std::remove(viaModule.c_str());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("PlayNothing"), std::string::npos) << bad.output;
}

// Left-channel samples of a stereo capture.
std::vector<double> Left(const std::vector<uint8_t> &file) {
    std::vector<double> out;
    for (size_t i = 44; i + 3 < file.size(); i += 4) {
        int16_t v;
        std::memcpy(&v, file.data() + i, 2);
        out.push_back(v);
    }
    return out;
}

TEST(SoundProgram, SndplayMixesThroughAnEffectAndStretchesATone) {
    const std::string bank = BuildDir() + "/SOUND/IG_GLOBAL/IG_ENGINE.BNK";
    const std::string dry = Temp("dry.wav"), wet = Temp("wet.wav");
    ASSERT_EQ(Program(BuildDir() + "/sndplay " + bank + " --patch 5 --seconds 1 --wav " + dry).status, 0);
    const ProgramRun r = Program(BuildDir() + "/sndplay " + bank + " --patch 5 --seconds 1 --fx " +
                                 BuildDir() + "/SOUND/FXEDIT/GARAGE.FX --wav " + wet);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<double> d = Left(Read(dry)), w = Left(Read(wet));
    ASSERT_EQ(d.size(), w.size());
    EXPECT_GT(SndTest::Rms(d), 500.0) << "the mixer voice was heard";
    EXPECT_NE(d, w) << "the effect added its reverb";
    // The disc's stretchable tone: at 1.5 it lasts half as long again, at its pitch.
    double length[2] = {0, 0}, hz[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const ProgramRun t = Program(BuildDir() + "/sndplay " + bank + " --patch 8 --seconds 2 --timemult " +
                                     (k ? "1.5" : "1") + " --wav " + wet);
        ASSERT_EQ(t.status, 0) << t.output;
        const std::vector<double> x = Left(Read(wet));
        size_t end = x.size();
        while (end > 0 && std::fabs(x[end - 1]) < 200)
            --end;
        length[k] = static_cast<double>(end);
        hz[k] = SndTest::Frequency(std::vector<double>(x.begin() + 4000, x.begin() + 40000), 48000);
    }
    EXPECT_NEAR(length[1] / length[0], 1.5, 0.05);
    EXPECT_NEAR(hz[1], hz[0], hz[0] * 0.005);
    // A damaged description is refused by name.
    const std::string junk = Temp("junk.fx");
    std::ofstream(junk) << "not an effect";
    const ProgramRun bad = Program(BuildDir() + "/sndplay " + bank + " --fx " + junk + " --wav " + wet);
    std::remove(junk.c_str());
    std::remove(dry.c_str());
    std::remove(wet.c_str());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find(junk), std::string::npos) << bad.output;
}

} // namespace

// One race and the front end after it, with the audio trace: the event
// systems at boot, the in-game bulk load of the disc's banks and files, the
// race's bank slots, the unloads and the front end's phase.
TEST(SoundProgram, TheAudioTraceShowsTheLoadingPhases) {
    const ProgramRun r =
        Program(BuildDir() + "/torqueway --headless --frames 300 --IsMemcardEnabled 0 --log-sound "
                             "--SkipFE 1 --SkipFETrackNumber 6000");
    ASSERT_EQ(r.status, 0) << r.output;
    auto count = [&](const std::string &text) {
        size_t n = 0;
        for (size_t at = r.output.find(text); at != std::string::npos; at = r.output.find(text, at + 1))
            ++n;
        return n;
    };
    for (int e = 0; e < 9; ++e)
        EXPECT_EQ(count("Sound: event system " + std::to_string(e) + " subscribed"), 1u) << e << r.output;
    EXPECT_EQ(count("Sound: in-game load (one-player mix)"), 1u) << r.output;
    // The common files: seven module banks, nine presets and the music map;
    // then the front end's two banks, asked for by its common object; the
    // player's engine bank and its car's five effect banks load into their
    // slots and are unloaded from none.
    EXPECT_EQ(count("type 4 slot none size"), 2 * 7u + 2 + 1 + 5) << "each race bank loaded and unloaded";
    for (const char *bank : {"NOS\\NOS_01.abk type 4 slot eBANK_SLOT_PLAYER_NOS 0 size",
                             "Engine\\SWTN_010.abk type 4 slot eBANK_SLOT_PLAYER_SWTN 0 size",
                             "Shifting\\GEARS_01.abk type 4 slot eBANK_SLOT_PLAYER_GEARS 0 size",
                             "Damage\\DMG_01.abk type 4 slot eBANK_SLOT_PLAYER_DAMAGE 0 size",
                             "Damage\\RAD_01.abk type 4 slot eBANK_SLOT_PLAYER_RAD_DAMAGE 0 size"})
        EXPECT_EQ(count(bank), 1u) << bank;
    EXPECT_EQ(count("sound\\Engine\\ENG_DARU.abk type 4 slot eBANK_SLOT_PLAYER_DARU_ENGINE 0 size"), 1u)
        << r.output;
    EXPECT_EQ(count("sound\\FXEdit\\"), 2 * 9u) << r.output;
    // The music project, once for the race and once for the front end's music.
    const auto project = std::filesystem::file_size(BuildDir() + "/SOUND/RWDATA/TORQUEWAY.MAP");
    ASSERT_GT(project, 72u) << "the sample disc's music project";
    EXPECT_EQ(
        count("sound\\RWData\\TORQUEWAY.map type 5 slot none size " + std::to_string(project) + ": loaded"),
        2u)
        << r.output;
    EXPECT_EQ(count("Sound: loads done: 17 record(s); phase callback"), 1u) << r.output;
    EXPECT_EQ(count("Sound: class handles refreshed: 29 of 29 bound"), 2u) << r.output;
    // A one-player race: the player's slots and three AI engine slots, each race start anew.
    EXPECT_GE(count("Sound: slot eBANK_SLOT_PLAYER_"), 9u) << r.output;
    EXPECT_EQ(count("Sound: slot eBANK_SLOT_AI_DARU_ENGINE") % 3, 0u) << r.output;
    EXPECT_GE(count("Sound: slot eBANK_SLOT_AI_DARU_ENGINE"), 3u) << r.output;
    EXPECT_EQ(count("Sound: in-game unloaded"), 1u) << r.output;
    EXPECT_EQ(count("Sound: front-end load"), 1u) << r.output;
    EXPECT_LT(r.output.find("Sound: in-game unloaded"), r.output.find("Sound: front-end load"));
    // The music project and the front end's two banks.
    EXPECT_EQ(count("Sound: loads done: 3 record(s); phase callback"), 1u) << r.output;
    const size_t frontEnd = r.output.find("Sound: front-end load");
    EXPECT_NE(r.output.find("sound\\FE\\FE_MODULES.DMB type 4 slot none size", frontEnd), std::string::npos);
    EXPECT_NE(r.output.find("sound\\Global\\CMN_MODULES.abk type 4 slot none size", frontEnd),
              std::string::npos);
    EXPECT_EQ(count("Sound: audio pool high water"), 1u) << r.output;
    // The one-player mix map, loaded and prepared at the race's start and at the front end's load.
    const std::string map = "Sound: mix map SOUND\\MixMaps\\MAPOUTPUTCIRCUIT.mxb loaded: 8 states, copies [";
    EXPECT_GE(count(map), 2u) << r.output;
    EXPECT_NE(r.output.find(map, frontEnd), std::string::npos) << r.output;
    EXPECT_LT(r.output.find(map), r.output.find("Sound: in-game unloaded")) << r.output;
    // The front end's five objects (the cut-scene stream's and the speech
    // object among them), the music object and those of the race's states
    // that stay until the next race: the player car's engine and ten
    // effects, its reverb and pre-collision woosh, the three computer cars'
    // engines and the position controllers their levels follow, ten
    // collision and six drive-by objects.
    EXPECT_NE(r.output.find("master channels; 41 objects connected", frontEnd), std::string::npos)
        << r.output;
    // Every file a phase queues is on the disc.
    EXPECT_EQ(count("not loaded"), 0u) << r.output;
    EXPECT_EQ(count("refused"), 0u) << r.output;
    // With sound off nothing of it is printed and every load calls back at once.
    const ProgramRun off =
        Program(BuildDir() + "/torqueway --headless --frames 300 --IsMemcardEnabled 0 "
                             "--log-sound --IsSoundEnabled 0 --SkipFE 1 --SkipFETrackNumber 6000");
    ASSERT_EQ(off.status, 0) << off.output;
    EXPECT_EQ(off.output.find("Sound:"), std::string::npos) << off.output;
    EXPECT_NE(off.output.find("GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << off.output;
}

// A copy of the sample disc whose one-player mix map claims 26 states: the
// map is refused with one message naming the file, section and field, and
// the game reaches the front end and ends normally, with no map.
TEST(SoundProgram, ADamagedMixMapIsRefusedAndTheGameGoesOn) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string dir = Temp("damaged-mixmap");
    const std::string copy = "rm -rf '" + dir + "' && mkdir -p '" + dir +
                             "/data/archive/SOUND/MIXMAPS' && cp -r '" + source + "/data/.' '" + dir +
                             "/data/'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::vector<uint8_t> map = Read(BuildDir() + "/SOUND/MIXMAPS/MAPOUTPUTCIRCUIT.MXB");
    ASSERT_GT(map.size(), 16u);
    map[4] = 26;
    std::ofstream(dir + "/data/archive/SOUND/MIXMAPS/MAPOUTPUTCIRCUIT.MXB", std::ios::binary)
        .write(reinterpret_cast<const char *>(map.data()), static_cast<std::streamsize>(map.size()));
    const ProgramRun made = Program("env TW_SPEECH_CACHE='" + BuildDir() + "/speech-lines' '" + BuildDir() +
                                    "/mkdisc' '" + dir + "/data' '" + dir + "/build'");
    ASSERT_EQ(made.status, 0) << made.output;
    const ProgramRun r = Program(BuildDir() +
                                 "/torqueway --headless --frames 200 --IsMemcardEnabled 0 --log-sound "
                                 "--disc '" +
                                 dir + "/build/disc.iso'");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string refused =
        "AUD: mix map \"SOUND\\MixMaps\\MAPOUTPUTCIRCUIT.mxb\" refused: header, NumStates: 26";
    const size_t at = r.output.find(refused);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(refused, at + 1), std::string::npos) << "one message";
    EXPECT_EQ(r.output.find("MAPOUTPUTCIRCUIT.mxb loaded"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("torqueway: stopped in GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos)
        << r.output;
}
