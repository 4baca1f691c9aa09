// The options driven from a pad in a run of the whole game in this
// process: main menu, options, audio; the sound-effects slider is moved
// down two steps (its value text and the data layer follow); the controller
// options come up with their picture and rows and go back to the menu; and
// leaving the options saves the profile with the new volume in it.

#include "InputReplay/FrontEndCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"
#include "Support/WideText.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigHashes.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;

// Looks the string object up by the hash of its upper-cased name. A missing object or a null text
// comes back as "(none)", so the printed line keeps its shape and the test's comparison fails with
// something readable.
std::string Text(const char *package, const char *name) {
    FEString *s = FE::String::FindString(package, FEHashUpper(name));
    return s && s->GetString() ? TestSupport::Utf8FromWide(s->GetString()) : "(none)";
}

// Reads the option from the data layer, not from the screen. The -1 is no volume the slider shows,
// so a read that stores nothing prints as -1.00 and not as a plausible level.
float SoundEffects() {
    float v = -1.0f;
    gTheDALManager.GetFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, v, 0, -1, -1);
    return v;
}

// Puts the menu position and the options flow into one line. Whatever is absent gets a fixed
// value: no level gives option -1, no menu gives level 0, and a deepest manager that is null or of
// another type gives "no" and state -1, since the cast then yields null.
std::string Where() {
    FeMainMenu *menu = FeMainMenu::Get();
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    FEStateManager *deepest = FEManager::mInstance ? FEManager::mInstance->GetDeepest() : nullptr;
    auto *options = dynamic_cast<FEOptionsStateManager *>(deepest);
    char text[160];
    // The test's `where` lambda builds its expected text with this same format, so the two have to
    // change together.
    std::snprintf(text, sizeof text, "option %d, level %d, options flow %s state %d",
                  level ? level->GetHighlightedId() : -1, menu ? menu->GetNumOpenLevels() : 0,
                  options ? "yes" : "no", options ? options->GetCurState() : -1);
    return text;
}

constexpr int kPressPasses = 4;

} // namespace

// Runs in the child process and never returns. The test reads the lines starting "test: " by
// position, so their order and number are fixed: one more in the middle shifts the indexes of
// those after it.
[[noreturn]] void CaptureOptions(const std::string &disc, const std::string &logs, const std::string &out) {
    (void)logs;
    SDL_Joystick *pad = PadRun::Start(out);
    PadRun::UseDisc(disc);
    std::string program = BuildDir() + "/torqueway";
    // The walk watches the save it asks for in memory: no card is in use.
    IsMemcardEnabled = 0;
    // The argument points into `program`'s own buffer, which stays alive because this function
    // does not return.
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad, kPressPasses);
    auto passes = [&](int n) { run.Passes(n); };
    // The presses below count rows from the main menu, so without it the run ends here with its
    // own status.
    if (!run.Reach("FeMainMenu.fng"))
        _exit(16);
    passes(30);
    PadRun::Screen("main menu", "FeMainMenu.fng");
    auto press = [&](SDL_GameControllerButton button, int settle = 0) { run.Press(button, settle); };
    // Two steps down lead to the options row. A then opens its level, which makes two levels open
    // in the line printed next.
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A, 30);
    bPrintf("test: options at %s\n", Where().c_str());
    PadRun::Screen("options", "FeMainMenu.fng");
    press(SDL_CONTROLLER_BUTTON_A, 30);
    bPrintf("test: audio at %s\n", Where().c_str());
    PadRun::Screen("audio", "FeMainMenu.fng");
    // Prints the volume from the data layer beside the text on screen, so a slider that updates
    // just one of them shows up as a mismatch.
    bPrintf("test: volume %.2f shown \"%s\"\n", static_cast<double>(SoundEffects()),
            Text("FeMainMenu.fng", "OPTION_DATA_1").c_str());
    // A starts the editing of the first audio row. The two presses to the left then take the
    // volume from 1.00 to 0.90, and the text from "100 %" to "90 %".
    press(SDL_CONTROLLER_BUTTON_A, 10);
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    bPrintf("test: slid to %.2f shown \"%s\"\n", static_cast<double>(SoundEffects()),
            Text("FeMainMenu.fng", "OPTION_DATA_1").c_str());
    // Ends the editing first, so that Y goes back one level, to the audio row with two levels
    // open.
    press(SDL_CONTROLLER_BUTTON_A, 10);
    press(SDL_CONTROLLER_BUTTON_Y, 30);
    bPrintf("test: back at %s\n", Where().c_str());
    PadRun::Screen("options again", "FeMainMenu.fng");
    // Three rows down from audio is the controls row. A row added between them in the option tree
    // changes this count.
    for (int i = 0; i < 3; ++i)
        press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: controls row at %s\n", Where().c_str());
    press(SDL_CONTROLLER_BUTTON_A);
    // Waits at most 120 passes. If the screen never takes control the walk goes on, and the line
    // below says "missing" instead of the run hanging.
    for (int i = 0; i < 120 && !cFEng::mInstance->IsPackageInControl("FEControllerConfig.fng"); ++i)
        passes(1);
    passes(10);
    FeControllerConfigConsoleBase *screen = FeControllerConfigConsoleBase::sInstance;
    int named = 0;
    // The row names count from 1, hence the inclusive end.
    for (int i = 1; i <= FeControllerConfigConsoleBase::kNumButtons; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "CButton_%d", i);
        FEString *row = FE::String::FindString("FEControllerConfig.fng", FEHashUpper(name));
        // A row counts when it exists, has an action and its label is in the string table. The
        // null check has to come first, as the rest reads through `row`.
        named += row && row->LabelHash != FeControllerConfigHashes::kNoAction &&
                 Localize::DoesStringExist(row->LabelHash);
    }
    bPrintf("test: controller screen %s, picture 0x%08X loading %d, %d named rows\n",
            cFEng::mInstance->IsPackageInControl("FEControllerConfig.fng") ? "in control" : "missing",
            screen ? screen->GetControllerTexture() : 0u, screen && screen->IsLoadingImage() ? 1 : 0, named);
    press(SDL_CONTROLLER_BUTTON_Y);
    for (int i = 0; i < 120 && !cFEng::mInstance->IsPackageInControl("FeMainMenu.fng"); ++i)
        passes(1);
    passes(30);
    bPrintf("test: menu again at %s\n", Where().c_str());
    // The "garage: " prefix keeps this line out of the "test: " lines that are read by index.
    bPrintf("garage: camera shot %s when the menu came back\n",
            FeGarageMain::spInstance ? (FeGarageMain::spInstance->mICECamPlaying ? "playing" : "finished")
                                     : "-");
    // Leaving the options level ends their flow, which asks for the save counted in the next line.
    press(SDL_CONTROLLER_BUTTON_Y, 30);
    bPrintf("test: left at %s, %d save(s)\n", Where().c_str(), FEMemcardStateManager::GetNumSaves());
    PadRun::Screen("main menu again", "FeMainMenu.fng");
    // Up twice from the options row: to the career row, the only one lit.
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP, 30);
    PadRun::Screen("career row", "FeMainMenu.fng");
    // Into the audio level and straight back out, then up twice: one row lit.
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A, 30);
    press(SDL_CONTROLLER_BUTTON_A, 30);
    press(SDL_CONTROLLER_BUTTON_Y, 30);
    press(SDL_CONTROLLER_BUTTON_Y, 30);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP, 30);
    PadRun::Screen("back from audio and up", "FeMainMenu.fng");
    // The saved body holds the new volume: a later change is undone by loading it.
    const float saved = SoundEffects();
    // Zero differs from the saved 0.90, so reading 0.90 afterwards can come only from the loaded
    // body. With an empty body nothing is loaded and the line ends in 0.00.
    gTheDALManager.SetFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, 0.0f, 0, -1, -1);
    std::vector<char> body = FEMemcardStateManager::GetLastSavedProfile();
    if (!body.empty()) {
        Qiv::Memcard::MemcardProfile file;
        file.LoadSavableData(body.data(), 0);
    }
    bPrintf("test: saved %.2f, loaded back %.2f\n", static_cast<double>(saved),
            static_cast<double>(SoundEffects()));
    // Pushes out the buffered last lines before the process ends, as the test reads them from the
    // output.
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(FrontEnd, APadWalksTheOptionsMovesASliderOpensTheControllerOptionsAndSavesOnLeaving) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureOptions, disc, "tw-options");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // The rows the walk passes, read from the option tree.
    auto first = [](eFEStaticTreeOptionId parent) {
        // Opening a level highlights its first row, so the expected ids come from the tree's first
        // child. An empty list gives -1, the same as Where() prints without a level.
        FETreeDataList rows;
        FETreeData::GetChildren(parent, &rows);
        return rows.IsEmpty() ? -1 : rows.GetHead()->mId;
    };
    auto where = [](int option, int level, bool flow, int state) {
        char text[160];
        std::snprintf(text, sizeof text, "option %d, level %d, options flow %s state %d", option, level,
                      flow ? "yes" : "no", state);
        return std::string(text);
    };
    const int audio = first(FEOPTION_OPTIONS);
    // The walk presses A on the first options row and takes it for audio; another order in the
    // tree stops the test here.
    ASSERT_EQ(audio, FEOPTION_OPTIONS_AUDIO);
    const std::vector<std::string> got = Lines(captured, "test: ");
    const std::vector<std::string> want = {
        "test: options at " + where(audio, 2, true, FEOptionsStateManager::STATE_MAIN),
        "test: audio at " +
            where(first(FEOPTION_OPTIONS_AUDIO), 3, true, FEOptionsStateManager::STATE_LEVEL_1),
        "test: volume 1.00 shown \"100 %\"",
        "test: slid to 0.90 shown \"90 %\"",
        "test: back at " + where(audio, 2, true, FEOptionsStateManager::STATE_MAIN),
        "test: controls row at " +
            where(FEOPTION_OPTIONS_CONTROLS, 2, true, FEOptionsStateManager::STATE_MAIN),
    };
    // Six lines are compared in the loop and four more by index, got[6] to got[9], so fewer than
    // ten must stop the test before they are read.
    ASSERT_GE(got.size(), want.size() + 4) << Tail(captured);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << Tail(captured);
    // The controller options were up with the pad's picture loaded and named rows.
    char controller[96];
    // The expected text stops before the row count, so it is matched as the start of the line and
    // the count is checked separately.
    std::snprintf(controller, sizeof controller,
                  "test: controller screen in control, picture 0x%08X loading 0, ",
                  FeControllerConfigHashes::kPadPictureAnalog);
    EXPECT_EQ(got[6].rfind(controller, 0), 0u) << got[6];
    // The leading space matters: "10 named rows" does not contain " 0 named rows", so just a true
    // zero fails.
    EXPECT_EQ(got[6].find(" 0 named rows"), std::string::npos) << got[6];
    // Back in the menu as it was; leaving saved the profile with the new volume.
    EXPECT_EQ(got[7], "test: menu again at " +
                          where(FEOPTION_OPTIONS_CONTROLS, 2, true, FEOptionsStateManager::STATE_MAIN));
    EXPECT_EQ(got[8], "test: left at " + where(FEOPTION_OPTIONS, 1, false, -1) + ", 1 save(s)");
    EXPECT_EQ(got[9], "test: saved 0.90, loaded back 0.90");
    // Counts over the whole output, including the second visit to the options, which changes
    // nothing and must not save again.
    EXPECT_EQ(Lines(captured, "Memcard: entry 17, profile saved").size(), 1u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "FEng: push FEControllerConfig.fng").size(), 1u);
    // The rebuilt menu told the garage behind it that its camera move is over.
    const std::vector<std::string> garage = Lines(captured, "garage: ");
    ASSERT_EQ(garage.size(), 1u) << Tail(captured);
    EXPECT_EQ(garage[0].find("garage: 0 "), std::string::npos) << garage[0];
    EXPECT_EQ(garage[0].find("garage: -"), std::string::npos) << garage[0];
    // What each screen drew: readable texts, one layer of them, one row lit.
    ExpectCleanScreens(captured, {"main menu", "options", "audio", "options again", "main menu again",
                                  "career row", "back from audio and up"});
}

} // namespace
