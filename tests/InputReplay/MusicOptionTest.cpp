// The menu music's option heard: in a run of the whole game driven from a
// pad, the main menu's songs play while the options' menu-music slider is
// moved from full to half, and the captured sound's song level drops by what
// the music's mixing makes of the option (the mix map's option control, the
// music object's gain and the music library's clamp).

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

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(MusicOption, TheMenuMusicSliderSetsTheSongsLevelByTheMixersCurve) {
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
}

} // namespace
