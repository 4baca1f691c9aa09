// The menu music's and the sound effects' options heard: in a run of the
// whole game driven from a pad, the main menu's songs play while the
// options' menu-music slider is moved from full to half, and the captured
// sound's song level drops by what the music's mixing makes of the option
// (the mix map's option control, the music object's gain and the music
// library's clamp); then the sound-effects slider goes to half, and the
// menus' clicks drop by what the option control's curve makes of it.

#include "InputReplay/MusicHeard.hpp"
#include "InputReplay/MusicOptionCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/SndLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

float MenuMusic() {
    float v = -1.0f;
    gTheDALManager.GetFloat(DAL_OPTIONS_FE_MUSIC_VOL, v, 0, -1, -1);
    return v;
}

float Effects() {
    float v = -1.0f;
    gTheDALManager.GetFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, v, 0, -1, -1);
    return v;
}

int Highlighted() {
    FeMainMenu *menu = FeMainMenu::Get();
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    return level ? level->GetHighlightedId() : -1;
}

} // namespace

[[noreturn]] void CaptureMusicOption(const std::string &disc, const std::string &logs,
                                     const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    PadRun::UseDisc(disc);
    char problem[256];
    if (!Host::Audio::StartCapture((logs + "/music.wav").c_str(), problem, sizeof(problem)))
        _exit(13);
    std::string program = RunSupport::BuildDir() + "/torqueway";
    IsMemcardEnabled = 0;
    gLogSound = 1; // the one-shots' lines
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    if (!run.Reach("FeMainMenu.fng"))
        _exit(16);
    // Songs at the option's full level, then at half, four seconds each;
    // the capture's frame counts mark the stretches.
    run.Passes(120);
    bPrintf("test: full from %llu\n", static_cast<unsigned long long>(Host::Audio::CapturedFrames()));
    run.Passes(240);
    bPrintf("test: full to %llu at %.2f\n", static_cast<unsigned long long>(Host::Audio::CapturedFrames()),
            static_cast<double>(MenuMusic()));
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // options
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // audio
    for (int i = 0; i < 8 && Highlighted() != FEOPTION_OPTIONS_AUDIO_MENU_MUSIC; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: on the menu music: %s\n",
            Highlighted() == FEOPTION_OPTIONS_AUDIO_MENU_MUSIC ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    for (int i = 0; i < 20 && MenuMusic() > 0.501f; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    run.Passes(30);
    bPrintf("test: half from %llu at %.2f\n", static_cast<unsigned long long>(Host::Audio::CapturedFrames()),
            static_cast<double>(MenuMusic()));
    run.Passes(240);
    bPrintf("test: half to %llu\n", static_cast<unsigned long long>(Host::Audio::CapturedFrames()));
    // The menus' clicks under the sound-effects option: up to its row at
    // full, the slider to half, then down and up again.
    auto click = [&](SDL_GameControllerButton button) {
        bPrintf("test: click at %llu\n", static_cast<unsigned long long>(Host::Audio::CapturedFrames()));
        run.Press(button, 20);
    };
    for (int i = 0; i < 8 && Highlighted() != FEOPTION_OPTIONS_AUDIO_SOUND_EFFECTS_VOLUME; ++i)
        click(SDL_CONTROLLER_BUTTON_DPAD_UP);
    bPrintf("test: on the sound effects: %s\n",
            Highlighted() == FEOPTION_OPTIONS_AUDIO_SOUND_EFFECTS_VOLUME ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    for (int i = 0; i < 20 && Effects() > 0.501f; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    bPrintf("test: effects at %.2f\n", static_cast<double>(Effects()));
    for (int i = 0; i < 2; ++i) {
        click(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        click(SDL_CONTROLLER_BUTTON_DPAD_UP);
    }
    bPrintf("test: clicks end\n");
    Host::Audio::StopCapture();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

// The song level of the frames [from, to) of the left channel: per window of
// 0.1 s the loudest node's mean tone amplitude, the median over the windows
// (the windows across a node's change and a song's start are few).
double SongLevel(const std::vector<int16_t> &left, size_t from, size_t to) {
    const size_t n = MusicHeard::kRate / 10;
    std::vector<double> levels;
    for (size_t at = from; at + n <= to && at + n <= left.size(); at += n)
        levels.push_back(MusicHeard::InWindow(left, at, n).Level);
    if (levels.empty())
        return 0;
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() / 2];
}

// The music library's gain for a menu-music option, the way the sample mix
// map and the music object make it: the master-volume controller's input
// (0 full, 32767 silent) through the option control's falling line with its
// -100 dB swing, the master channel's Q15 level, the object's integer gain
// in hundredths and the library's clamp to 1.
double MusicGain(double option) {
    const float master = 1.0f; // the run leaves the master volume at full
    const double m =
        JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, static_cast<int>(master * 32767.0f), false) * 3.051851e-5;
    const int input = static_cast<int>((1.0 - option * master * m) * 32767.0);
    const int q = JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, input, false);
    const int ratio = 32767 - JyxMixShape::GetQ15FromHundredthsdB(-10000);
    const int level = JyxMixShape::GetdBFromQ15(32767 - (((32767 - q) * ratio) >> 15));
    const int out = JyxMixShape::GetQ15FromHundredthsdB(std::clamp(level, -10000, 0));
    return std::min(1.0, ((out + 255) / 258) * 0.01);
}

// The menus' one-shot level (Q15) for a sound-effects option, the way the
// sample mix maps make it: the master-volume controller's input through the
// option control's falling line with its -100 dB swing, as the front-end/HUD
// object's master channel level.
int EffectsLevel(double option) {
    const double m = JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, 32767, false) * 3.051851e-5;
    const int input = static_cast<int>((1.0 - option * m) * 32767.0);
    const int q = JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, input, false);
    const int ratio = 32767 - JyxMixShape::GetQ15FromHundredthsdB(-10000);
    const int level = JyxMixShape::GetdBFromQ15(32767 - (((32767 - q) * ratio) >> 15));
    return JyxMixShape::GetQ15FromHundredthsdB(std::clamp(level, -10000, 0));
}

TEST(MusicOption, TheMenuMusicAndEffectsSlidersSetTheSongsAndClicksLevelsByTheMixersCurve) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureMusicOption, disc, "tw-music-option");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: on the menu music: "),
              std::vector<std::string>{"test: on the menu music: yes"})
        << Tail(captured);
    unsigned long long marks[4] = {};
    double options[2] = {-1, -1};
    const char *forms[4] = {"test: full from %llu", "test: full to %llu at %lf",
                            "test: half from %llu at %lf", "test: half to %llu"};
    for (int i = 0; i < 4; ++i) {
        const std::string form = forms[i];
        const std::vector<std::string> line = Lines(captured, form.substr(0, form.find('%')));
        ASSERT_EQ(line.size(), 1u) << forms[i] << "\n" << Tail(captured);
        const int want = i == 1 || i == 2 ? 2 : 1;
        ASSERT_EQ(i == 1 || i == 2 ? std::sscanf(line[0].c_str(), forms[i], &marks[i], &options[i - 1])
                                   : std::sscanf(line[0].c_str(), forms[i], &marks[i]),
                  want)
            << line[0];
    }
    EXPECT_DOUBLE_EQ(options[0], 1.0);
    EXPECT_NEAR(options[1], 0.5, 1e-6);

    const std::vector<int16_t> left = MusicHeard::Left(capture.Folder.Path + "/music.wav");
    ASSERT_GE(left.size(), marks[3]);

    const double full = SongLevel(left, marks[0], marks[1]);
    const double half = SongLevel(left, marks[2], marks[3]);
    ASSERT_GT(full, 300.0) << "the menu's songs are heard";
    ASSERT_GT(half, 0.0) << "and still at half";
    const double heard = 20 * std::log10(half / full);
    const double computed = 20 * std::log10(MusicGain(options[1]) / MusicGain(options[0]));
    EXPECT_LT(computed, -1.0) << "half the option is quieter";
    EXPECT_NEAR(heard, computed, 0.2) << "full " << full << ", half " << half;

    // The menus' clicks: each marked press played one, at the level the
    // sound-effects option control's curve gives (the log's volume), and
    // the capture holds each click's tone at that level.
    EXPECT_EQ(Lines(captured, "test: on the sound effects: "),
              std::vector<std::string>{"test: on the sound effects: yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: effects at "), std::vector<std::string>{"test: effects at 0.50"});
    struct Click {
        unsigned long long at;
        std::string player;
        int sample, volume;
        bool half;
    };
    std::vector<Click> clicks;
    bool lowered = false, pending = false;
    unsigned long long at = 0;
    for (const std::string &l : Lines(captured, "")) {
        char player[16] = {};
        int trigger = 0, sample = 0, volume = 0;
        if (l.rfind("test: effects at ", 0) == 0)
            lowered = true;
        if (std::sscanf(l.c_str(), "test: click at %llu", &at) == 1)
            pending = true;
        else if (pending && std::sscanf(l.c_str(), "Sound: one-shot %d: %15[^,], sample %d, volume %d",
                                        &trigger, player, &sample, &volume) == 4) {
            clicks.push_back({at, player, sample, volume, lowered});
            pending = false;
        }
    }
    const int levels[2] = {EffectsLevel(1.0), EffectsLevel(0.5)};
    const double effectsDb = 20 * std::log10(static_cast<double>(levels[1]) / levels[0]);
    ASSERT_LT(effectsDb, -1.0);
    std::map<std::string, double> hz;
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char *bank : {"Global/CMN_SOUNDS.BNK.txt", "FE/FE_SOUNDS.BNK.txt"})
        for (const std::string &l : Lines(ReadText(std::string(source) + "/data/sound/" + bank), "patch ")) {
            const size_t h = l.find("hz=");
            if (h != std::string::npos)
                hz[std::string(bank[0] == 'G' ? "common " : "front end ") +
                   std::to_string(std::atoi(l.c_str() + 6))] = std::atof(l.c_str() + h + 3);
        }
    // A click's tone over the eight fields after its press, less what the
    // eight before it hold there (the songs lie under it).
    auto tone = [&](const Click &c) {
        const std::string key = c.player + " " + std::to_string(c.sample);
        const double f = hz.count(key) ? hz[key] : 0.0;
        auto power = [&](size_t from) {
            double re = 0, im = 0;
            for (size_t i = 0; i < 8 * 960 && from + i < left.size(); ++i) {
                re += left[from + i] * std::cos(2 * M_PI * f * static_cast<double>(i) / MusicHeard::kRate);
                im += left[from + i] * std::sin(2 * M_PI * f * static_cast<double>(i) / MusicHeard::kRate);
            }
            return re * re + im * im;
        };
        return f > 0 && c.at >= 8 * 960 ? power(c.at) - power(c.at - 8 * 960) : 0.0;
    };
    std::map<std::string, std::pair<double, double>> tones; // sample: full, half
    for (const Click &c : clicks) {
        EXPECT_NEAR(c.volume, levels[c.half ? 1 : 0], 40)
            << c.player << " " << c.sample << (c.half ? " at half" : " at full");
        const double p = tone(c);
        EXPECT_GT(p, 0.0) << c.player << " " << c.sample << " at " << c.at << ": no tone";
        auto &l = tones[c.player + " " + std::to_string(c.sample)];
        (c.half ? l.second : l.first) = p;
    }
    EXPECT_GE(clicks.size(), 6u) << Tail(captured);
    int compared = 0;
    for (const auto &[sample, l] : tones) {
        if (l.first <= 0 || l.second <= 0)
            continue;
        ++compared;
        EXPECT_NEAR(10 * std::log10(l.second / l.first), effectsDb, 0.2) << sample;
    }
    EXPECT_GE(compared, 1) << "a click heard at both levels";
}

} // namespace
