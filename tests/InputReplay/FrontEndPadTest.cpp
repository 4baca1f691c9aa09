// The front end driven from a pad: a run of the whole game in this process
// goes from start-up through loading to the gradient and the animated main
// menu; the pad moves the highlight (and its bar) down two rows and accepts,
// which opens the options row's level; the program replays that log by
// itself with the same screens every frame; then the player's pad is pulled
// and the controller-unplugged screen comes up and holds the game until the
// pad, plugged back, presses start.

#include "InputReplay/FrontEndCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "Host/memcard/sceMc.hpp"
#include "InputReplay/ReportingHost.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"
#include "Support/WideText.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MenuScreens/ControllerUnplugged.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;

// Where the menu stands: the highlighted row of the current level, the
// level's row count and depth, the highlighted option, and the row whose
// plate the highlight bar stands beside (0 when none).
std::string MenuState() {
    FeMainMenu *menu = FeMainMenu::Get();
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    if (!level)
        return "(no level)";
    int barRow = 0;
    float bx = 0, by = 0;
    if (FEObject *bar = FE::Object::FindObject("FeMainMenu.fng", 0xAD7704ABu)) {
        FE::Object::GetCenter(bar, bx, by);
        for (int r = 1; r <= FEAnimMenuLevel::kMaxRows && !barRow; ++r) {
            char name[32];
            std::snprintf(name, sizeof name, "ITEM_DATA_%d", r);
            float px = 0, py = 0;
            if (FEObject *plate = FE::Object::FindObject("FeMainMenu.fng", FEHashUpper(name))) {
                FE::Object::GetCenter(plate, px, py);
                if (py == by)
                    barRow = r;
            }
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "row %d of %d, level %d, option %d, bar at row %d",
                  level->GetHighlightedIndex() + 1, level->GetNumNodes(), menu->GetNumOpenLevels(),
                  level->GetHighlightedId(), barRow);
    return text;
}

const char *ControllingPackage() {
    FEPackage *p = cFEng::mInstance ? cFEng::mInstance->FindPackageWithControl() : nullptr;
    return p && p->GetName() ? p->GetName() : "(none)";
}

constexpr int kPressPasses = 4;

} // namespace

[[noreturn]] void CaptureFrontEnd(const std::string &disc, const std::string &logs, const std::string &out) {
    int padIndex = -1;
    SDL_Joystick *pad = PadRun::Start(out, &padIndex);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // An empty card of the run's own: the boot's creation dialogs come first.
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(17);
    Host::Memcard::Mount();
    new ReportingHost();
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    PadRun::Pad run(pad, kPressPasses);
    auto pass = [&] { run.Passes(1); };
    auto passes = [&](int n) { run.Passes(n); };
    if (!run.ReachThroughCardDialogs("FeMainMenu.fng"))
        _exit(16);
    // The menu settles before the player moves.
    passes(30);
    bPrintf("test: in control FeMainMenu.fng at %s\n", MenuState().c_str());
    auto press = [&](SDL_GameControllerButton button) { run.Press(button); };
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: down to %s\n", MenuState().c_str());
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: down to %s\n", MenuState().c_str());
    press(SDL_CONTROLLER_BUTTON_A);
    // The options row's level slides in before it takes the highlight.
    passes(30);
    bPrintf("test: accepted at %s\n", MenuState().c_str());
    Ridero::Save();
    Ridero::StopCapturing();
    bPrintf("test: capture saved\n");

    // A screen that asks for a player (the press-start screen) has given
    // player 1 this pad's port; then the pad goes.
    FEManager::mInstance->SetPlayersJoystickPort(0, 0);
    passes(2);
    bPrintf("test: before the pull %s, paused %d\n",
            cFEng::mInstance->IsPackagePushed(cFEngJoyInput::kUnpluggedPackage) ? "unplugged screen"
                                                                                : "no error",
            DALPauseStates::IsPaused() ? 1 : 0);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(padIndex);
    for (int i = 0; i < 60 && !cFEng::mInstance->IsPackagePushed(cFEngJoyInput::kUnpluggedPackage); ++i)
        pass();
    pass();
    bPrintf("test: after the pull %s, paused %d, in control %s\n",
            cFEng::mInstance->IsPackagePushed(cFEngJoyInput::kUnpluggedPackage) ? "unplugged screen"
                                                                                : "no error",
            DALPauseStates::IsPaused() ? 1 : 0, ControllingPackage());
    FEString *message =
        FE::String::FindString(cFEngJoyInput::kUnpluggedPackage, ControllerUnplugged::kMessageString);
    bPrintf("test: language %s\n", Localize::GetLanguageName(Localize::GetCurrentLanguage()));
    bPrintf("test: unplugged text %s\n",
            message ? TestSupport::Utf8FromWide(message->GetString()).c_str() : "(none)");

    // The pad comes back: the screen stays until its start is pressed.
    pad = TestSupport::AttachVirtualPad(&padIndex);
    if (!pad)
        _exit(17);
    run.Joystick = pad;
    passes(10);
    bPrintf("test: after the plug %s, paused %d\n",
            cFEng::mInstance->IsPackagePushed(cFEngJoyInput::kUnpluggedPackage) ? "unplugged screen"
                                                                                : "no error",
            DALPauseStates::IsPaused() ? 1 : 0);
    press(SDL_CONTROLLER_BUTTON_START);
    passes(2);
    bPrintf("test: after start %s, paused %d, in control %s\n",
            cFEng::mInstance->IsPackagePushed(cFEngJoyInput::kUnpluggedPackage) ? "unplugged screen"
                                                                                : "no error",
            DALPauseStates::IsPaused() ? 1 : 0, ControllingPackage());
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(FrontEnd, APadMovesTheMenuReplaysWithItsScreensAndAPulledPadPausesUntilItsStart) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureFrontEnd, disc, "tw-frontend");
    ASSERT_TRUE(capture.Ended());
    const std::string &logs = capture.Folder.Path;
    const std::string &captured = capture.Output;

    // Start-up, loading under the loading screen, the gradient, then the menu in control.
    const std::vector<std::string> pushes = Lines(captured, "FEng: push ");
    ASSERT_GE(pushes.size(), 3u) << Tail(captured);
    EXPECT_EQ(pushes.front(), "FEng: push Loading.fng (no control, 105)");
    auto index = [&](const std::string &line) {
        const std::vector<std::string> all = Lines(captured, "");
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == line)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(index("Startup: done"), index("FEng: push Loading.fng (no control, 105)"));
    EXPECT_LT(index("FEng: push Loading.fng (no control, 105)"), index("FEng: push FEICEGradient.fng"));
    EXPECT_LT(index("FEng: push FEICEGradient.fng"), index("FEng: push FeMainMenu.fng"));
    ASSERT_GE(index("FEng: push FeMainMenu.fng"), 0) << Tail(captured);
    const std::vector<std::string> moves = Lines(captured, "test: ");

    // The menu opened on the main root's rows; the highlight and its bar went
    // down the rows, and accepting the options row told the game and opened
    // that row's level with its highlight on the first row.
    FETreeDataList root, options;
    FETreeData::GetChildren(FEOPTION_MAIN_ROOT, &root);
    ASSERT_GE(root.CountElements(), 3);
    ASSERT_EQ(root.GetNode(2)->mId, FEOPTION_OPTIONS) << "the third row is the options";
    FETreeData::GetChildren(FEOPTION_OPTIONS, &options);
    ASSERT_FALSE(options.IsEmpty());
    auto state = [](int row, int rows, int level, int option) {
        char text[128];
        std::snprintf(text, sizeof text, "row %d of %d, level %d, option %d, bar at row %d", row, rows, level,
                      option, row);
        return std::string(text);
    };
    const int rootRows = root.CountElements();
    const std::vector<std::string> want = {
        "test: in control FeMainMenu.fng at " + state(1, rootRows, 1, static_cast<int>(root.GetNode(0)->mId)),
        "test: down to " + state(2, rootRows, 1, static_cast<int>(root.GetNode(1)->mId)),
        "test: down to " + state(3, rootRows, 1, static_cast<int>(root.GetNode(2)->mId)),
        "test: accepted at " +
            state(1, options.CountElements(), 2, static_cast<int>(options.GetNode(0)->mId)),
        "test: capture saved"};
    root.DeleteAllElements();
    options.DeleteAllElements();
    std::vector<std::string> got;
    for (const std::string &m : moves)
        if (m.rfind("test: game message", 0) != 0 && m.rfind("test: before", 0) != 0 &&
            m.rfind("test: after", 0) != 0 && m.rfind("test: unplugged", 0) != 0 &&
            m.rfind("test: language", 0) != 0 && m.rfind("test: card dialog", 0) != 0)
            got.push_back(m);
    EXPECT_EQ(got, want) << Tail(captured);
    char accepted[80];
    std::snprintf(accepted, sizeof accepted, "test: game message 0x%08X from FeMainMenu.fng", PAD_ACCEPT);
    const int acceptedAt = index(accepted);
    EXPECT_GT(acceptedAt, index(want[2])) << Tail(captured);
    EXPECT_LT(acceptedAt, index(want[3]));
    EXPECT_EQ(Lines(captured, accepted).size(), 1u) << "one accept, one message";

    // The pulled pad raised the unplugged screen over the menu and held the game.
    EXPECT_EQ(Lines(captured, "test: before the pull "),
              std::vector<std::string>{"test: before the pull no error, paused 0"});
    EXPECT_EQ(Lines(captured, "test: after the pull "),
              std::vector<std::string>{
                  "test: after the pull unplugged screen, paused 1, in control ControllerUnplugged.fng"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "FEng: push ControllerUnplugged.fng (error, port 0)").size(), 1u);

    // It names the controller with the sample disc's text in the game's language, counted from one.
    const std::vector<std::string> language = Lines(captured, "test: language ");
    ASSERT_EQ(language.size(), 1u) << Tail(captured);
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string text;
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08X = ", ControllerUnplugged::kControllerText);
    for (const std::string &line :
         Lines(ReadText(std::string(source) + "/data/languages/" +
                        language[0].substr(std::strlen("test: language ")) + "_GLOBAL.txt"),
               hash))
        text = line.substr(std::strlen(hash));
    ASSERT_NE(text.find("{0:d}"), std::string::npos) << "the sample text names the port";
    text.replace(text.find("{0:d}"), 5, "1");
    EXPECT_EQ(Lines(captured, "test: unplugged text "),
              std::vector<std::string>{"test: unplugged text " + text});

    // Plugged back, the pad's start takes the player back to the menu and the game goes on.
    EXPECT_EQ(Lines(captured, "test: after the plug "),
              std::vector<std::string>{"test: after the plug unplugged screen, paused 1"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: after start "),
              std::vector<std::string>{"test: after start no error, paused 0, in control FeMainMenu.fng"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "FEng: pop error package").size(), 1u) << Tail(captured);

    // The program replays the log by itself: the same screens every frame.
    auto replayTo = [&](const char *wav) {
        return RunProgram(kReplayKill + BuildDir() + "/torqueway --headless --replay '" + logs +
                          "' --disc '" + disc + "' --log-sound --capture-sound '" + logs + "/" + wav +
                          "' 2>&1");
    };
    const ProgramRun replay = replayTo("menu.wav");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    const int frames = MatchedFrames(replay.Output);
    ASSERT_GE(frames, 0) << Tail(replay.Output);
    EXPECT_GE(frames, 30 + 6 * kPressPasses);
    std::vector<std::string> capturedPushes;
    for (const std::string &p : pushes)
        if (p.find(cFEngJoyInput::kUnpluggedPackage) == std::string::npos)
            capturedPushes.push_back(p);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), capturedPushes);

    // Each press played its menu sound through the common player: Start on
    // the splash, then the two moves the same sound, the accept another.
    std::vector<std::string> oneShots = Lines(replay.Output, "Sound: one-shot ");
    ASSERT_EQ(oneShots.size(), 4u) << Tail(replay.Output);
    oneShots.erase(oneShots.begin());
    auto trigger = [](const std::string &line) { return line.substr(0, line.find(':', 16)); };
    EXPECT_EQ(trigger(oneShots[0]), trigger(oneShots[1]));
    EXPECT_NE(trigger(oneShots[1]), trigger(oneShots[2]));
    for (const std::string &line : oneShots)
        EXPECT_NE(line.find(": common, sample "), std::string::npos) << line;
    // And is heard: the capture holds sound where each was played (a field
    // is 960 samples of the 48 kHz capture).
    const std::string wav = ReadText(logs + "/menu.wav");
    ASSERT_GT(wav.size(), 44u);
    // A second replay sounds the same to the sample.
    ASSERT_EQ(replayTo("again.wav").Status, 0);
    EXPECT_TRUE(ReadText(logs + "/again.wav") == wav) << "two replays of one log sound different";
    auto rms = [&](long from, long to) {
        double e = 0;
        long n = 0;
        for (long f = from < 0 ? 0 : from; f < to && 44 + 4 * f + 2 <= static_cast<long>(wav.size());
             ++f, ++n) {
            int16_t v;
            std::memcpy(&v, wav.data() + 44 + 4 * f, 2);
            e += double(v) * v;
        }
        return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
    };
    for (const std::string &line : oneShots) {
        const long field = std::atol(line.substr(line.rfind("field ") + 6).c_str());
        EXPECT_GT(rms((field - 2) * 960, (field + 6) * 960), 1000.0) << line;
    }
    // Each sound starts within 25 ms of its field and is its patch's tone:
    // the tone's own frequency rises far above what the menu's music leaves
    // there, and outweighs the other menu tones' (those above the music's
    // notes, which lie below 520 Hz).
    std::map<int, double> hz;
    for (const std::string &l :
         Lines(ReadText(std::string(source) + "/data/sound/Global/CMN_SOUNDS.BNK.txt"), "patch "))
        hz[std::atoi(l.c_str() + 6)] = std::atof(l.c_str() + l.find("hz=") + 3);
    const long wavFrames = (static_cast<long>(wav.size()) - 44) / 4;
    auto left = [&](long f) {
        int16_t v;
        std::memcpy(&v, wav.data() + 44 + 4 * f, 2);
        return static_cast<double>(v);
    };
    // The power at f of the n samples from `from`.
    auto power = [&](long from, long n, double f) {
        double re = 0, im = 0;
        for (long i = 0; i < n && from + i >= 0 && from + i < wavFrames; ++i) {
            re += left(from + i) * std::cos(2 * M_PI * f * i / 48000.0);
            im += left(from + i) * std::sin(2 * M_PI * f * i / 48000.0);
        }
        return re * re + im * im;
    };
    for (const std::string &line : oneShots) {
        const long field = std::atol(line.substr(line.rfind("field ") + 6).c_str());
        const int sample = std::atoi(line.c_str() + line.find("sample ") + 7);
        const double tone = hz.count(sample) ? hz[sample] : hz[500];
        const long before = (field - 3) * 960;
        double quiet = 0;
        for (long f = (field - 5) * 960; f < (field - 2) * 960; f += 240)
            quiet = std::max(quiet, power(f, 480, tone));
        long onset = -1;
        for (long f = (field - 2) * 960; f < (field + 3) * 960 && onset < 0; f += 48)
            if (power(f, 480, tone) > 20 * quiet + 1e11)
                onset = f;
        ASSERT_GE(onset, 0) << line << ": its tone never rises";
        EXPECT_LE(std::labs(onset - field * 960), 1200) << line << ": onset at sample " << onset;
        const double own = power(onset, 960, tone) - power(before, 960, tone);
        for (const auto &other : hz) {
            if (std::fabs(other.second - tone) <= 100 || other.second < 520)
                continue;
            EXPECT_GT(own, 4 * (power(onset, 960, other.second) - power(before, 960, other.second)))
                << line << ": " << tone << " Hz against " << other.second << " Hz";
        }
    }
}

} // namespace
