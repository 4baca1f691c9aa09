#pragma once
// What the pad-driven runs of the whole game in this suite share: the run's
// output to a file, a headless SDL with a virtual pad, the sample disc's
// folder as the host's files, and the pad's presses between main-loop
// passes of one field each.

#include "Support/ScreenChecks.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "FEng/FEPackage.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace PadRun {

// The run's output goes to `out` and SDL starts headless with a virtual pad
// (its device index to `padIndex` when given); exits 10, 11 or 12 when one
// of them fails.
inline SDL_Joystick *Start(const std::string &out, int *padIndex = nullptr) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
        _exit(10);
    if (TestSupport::StartHeadlessSDL() != 0)
        _exit(11);
    SDL_Joystick *pad = TestSupport::AttachVirtualPad(padIndex);
    if (!pad)
        _exit(12);
    EnableReleasePrintf = 1;
    return pad;
}

// A headless display and the disc folder as the host's files; exits 15
// when the folder is refused. With TW_WALK_FRAMES=DIR the walk's frames are
// written there as PNG files, to look at.
inline void UseDisc(const std::string &disc) {
    Host::Display::SetHeadless(true);
    // As the program's headless run (which replays the log) sets them: loads
    // and stream reads come back in a fixed pass, sample transfers in a fixed
    // sound tick, searches count their steps.
    bFileServiceWaitsForReads = 1;
    Snd::gRunsRepeat = 1;
    AStarSearch::CountedStepMs = 0.00025f;
    if (const char *frames = std::getenv("TW_WALK_FRAMES"))
        if (Host::Display::StartCapture(frames, 0))
            std::atexit([] { Host::Display::StopCapture(); });
    if (!Host::HostFiles::SetRoot(disc.c_str()))
        _exit(15);
}

// The started game driven by the pad, a field of the video mode a pass.
class Pad {
public:
    explicit Pad(SDL_Joystick *joystick, int pressPasses = 4)
        : Joystick(joystick), mPressPasses(pressPasses),
          mFieldMs(GetVideoMode() == MODE_PAL ? 20.0f : 1000.0f / 60.0f) {}

    void Passes(int n) const {
        for (int i = 0; i < n; ++i)
            RunMainLoop(1, mFieldMs, false);
    }
    // Up to 30 s of passes for the package to take control: whether it did.
    // The boot's splash is passed with Start on the way.
    bool Reach(const char *package) const {
        int splashPasses = 0;
        for (int i = 0; i < 60 * 30 && !cFEng::mInstance->IsPackageInControl(package); ++i)
            if (!PassSplash(package, splashPasses))
                Passes(1);
        return cFEng::mInstance->IsPackageInControl(package);
    }
    // On the boot's splash (when it is not what is waited for), Start once
    // the prompt is up (5 s): whether it pressed.
    bool PassSplash(const char *package, int &splashPasses) const {
        if (!cFEng::mInstance->IsPackageInControl("Splash.fng") || bStrICmp(package, "Splash.fng") == 0) {
            splashPasses = 0;
            return false;
        }
        if (++splashPasses * mFieldMs < 5300.0f)
            return false;
        splashPasses = 0;
        bPrintf("pad: Start on the splash\n");
        Press(SDL_CONTROLLER_BUTTON_START, 10);
        return true;
    }
    // On the car screen, the highlighted car for each slot it asks for (a
    // car for each kind of race, then the backup when the career has one to
    // spare), until the screen gives up control.
    void AcceptCars() const {
        for (int i = 0; i < 6 && cFEng::mInstance->IsPackageInControl("Car_Select.fng"); ++i) {
            Press(SDL_CONTROLLER_BUTTON_A);
            Passes(30);
        }
    }
    // Reach, said in the output ("test: in control <package>: yes"), then
    // 30 passes for the screen to settle.
    void WaitFor(const char *package) const {
        const bool reached = Reach(package);
        bPrintf("test: in control %s: %s\n", package, reached ? "yes" : "no");
        Passes(30);
    }
    // The career's map in control and its unlock animation over, the
    // dialogs that follow the first animation (the card's autosave, the
    // map's introduction) answered on the way (up to a minute): the stick
    // and accept act on the map only then. When the career's tree comes
    // instead (nothing new on the map), its first row (select hub) is
    // taken. Whether the map came, said in the output as "test: in control
    // FEHubMap.fng: yes" (with ", through the tree" when the tree came).
    bool WaitForMap() const {
        bool tree = false;
        int treePasses = 0;
        const bool reached = ReachThroughCardDialogs("FEHubMap.fng", [&] {
            if (cFEng::mInstance->IsPackageInControl("FEHubTree.fng")) {
                if (++treePasses >= 30) {
                    treePasses = 0;
                    tree = true;
                    bPrintf("pad: select hub on the tree\n");
                    Press(SDL_CONTROLLER_BUTTON_A, 10);
                }
                return false;
            }
            treePasses = 0;
            return FEHubMapStateManager::sInstance && FEHubMapStateManager::sInstance->IsMapMain() &&
                   cFEng::mInstance->IsPackageInControl("FEHubMap.fng");
        });
        bPrintf("test: in control FEHubMap.fng: %s%s\n", reached ? "yes" : "no",
                tree ? ", through the tree" : "");
        Passes(30);
        return reached;
    }
    // The career's tree or its map (the map's animation over) in control,
    // answering the card's dialogs on the way: which came ("FEHubTree.fng",
    // "FEHubMap.fng") or "none", said as "test: in control the career's
    // <package>".
    std::string ReachCareer() const {
        ReachThroughCardDialogs("FEHubTree.fng", [] {
            return cFEng::mInstance->IsPackageInControl("FEHubTree.fng") ||
                   (FEHubMapStateManager::sInstance && FEHubMapStateManager::sInstance->IsMapMain() &&
                    cFEng::mInstance->IsPackageInControl("FEHubMap.fng"));
        });
        const std::string which = cFEng::mInstance->IsPackageInControl("FEHubTree.fng")  ? "FEHubTree.fng"
                                  : cFEng::mInstance->IsPackageInControl("FEHubMap.fng") ? "FEHubMap.fng"
                                                                                         : "none";
        bPrintf("test: in control the career's %s\n", which.c_str());
        return which;
    }
    // Up to a minute of passes for the package to take control, answering
    // the memory card's dialogs on the way as a player going on would: a
    // question with its affirmative (second) button, a notice or a choice
    // with the button that is current, the name keyboard with Start.
    // Whether it took control; each answer is said in the output as
    // "test: card dialog <buttons>". WaitThroughCardDialogs says it as
    // WaitFor does.
    bool ReachThroughCardDialogs(const char *package) const {
        return ReachThroughCardDialogs(package,
                                       [package] { return cFEng::mInstance->IsPackageInControl(package); });
    }
    // The same until `reached` answers true (`package` only passes the splash).
    template <typename Reached> bool ReachThroughCardDialogs(const char *package, Reached reached) const {
        int dialogPasses = 0, splashPasses = 0;
        for (int i = 0; i < 60 * 60 && !reached(); ++i) {
            const bool keyboard = FEKeyboard::mpInstance && gKeyboardManager.IsCapturing() &&
                                  cFEng::mInstance->IsPackageInControl("Keyboard.fng");
            const FEDialogScreen *screen = FEDialogScreen::Get();
            const bool dialog = screen && cFEng::mInstance->IsPackageInControl("FeDialog.fng");
            if ((!keyboard && !dialog) || (dialog && (!screen || screen->GetNumButtons() == 0))) {
                dialogPasses = 0;
                if (!PassSplash(package, splashPasses))
                    Passes(1);
                continue;
            }
            // The dialog's entry runs before it takes a button.
            if (++dialogPasses < 30) {
                Passes(1);
                continue;
            }
            dialogPasses = 0;
            if (keyboard) {
                bPrintf("test: card dialog keyboard\n");
                if (!Name.empty())
                    TypeName();
                Press(SDL_CONTROLLER_BUTTON_START, 10);
            } else {
                const int buttons = screen->GetNumButtons();
                bPrintf("test: card dialog %d button(s)\n", buttons);
                if (buttons == 2)
                    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 4);
                Press(SDL_CONTROLLER_BUTTON_A, 10);
            }
        }
        return reached();
    }
    void WaitThroughCardDialogs(const char *package) const {
        const bool reached = ReachThroughCardDialogs(package);
        bPrintf("test: in control %s: %s\n", package, reached ? "yes" : "no");
        Passes(30);
    }
    // The button held and let go, each for the press's passes, and `settle`
    // passes more.
    void Press(SDL_GameControllerButton button, int settle = 0) const {
        SDL_JoystickSetVirtualButton(Joystick, button, 1);
        Passes(mPressPasses);
        SDL_JoystickSetVirtualButton(Joystick, button, 0);
        Passes(mPressPasses + settle);
    }

    // Types the text on the on-screen keyboard: the pad moves the current
    // key to each character's key (five rows of nine), circle switches the
    // case when the character is on the other one, and accept types it.
    void Type(const char *text) const {
        for (const char *c = text; *c; ++c) {
            FEKeyboard *keyboard = FEKeyboard::mpInstance;
            if (!keyboard || !keyboard->GetPackage())
                return;
            int target = -1;
            for (int turn = 0; turn < 2 && target < 0; ++turn) {
                for (int k = 0; k < FEKeyboard::kNumKeys && target < 0; ++k)
                    if (keyboard->GetLetterMap(k) == *c)
                        target = k;
                if (target < 0 && turn == 0)
                    Press(SDL_CONTROLLER_BUTTON_B);
            }
            if (target < 0) {
                bPrintf("test: no key for '%c'\n", *c);
                return;
            }
            for (int i = 0; i < 24; ++i) {
                const int at = keyboard->IsKeyButton(keyboard->GetPackage()->pCurrentButton);
                if (at < 0 || at == target)
                    break;
                const int rows = target / 9 - at / 9, columns = target % 9 - at % 9;
                Press(rows > 0      ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                      : rows < 0    ? SDL_CONTROLLER_BUTTON_DPAD_UP
                      : columns > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                                    : SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            }
            Press(SDL_CONTROLLER_BUTTON_A);
        }
    }

    SDL_Joystick *Joystick;
    // The name the card's keyboard is given key by key ("" takes the one
    // it offers); what it shows then is said as "test: typed \"<text>\"".
    std::string Name;

private:
    void TypeName() const {
        Type(Name.c_str());
        std::string shown;
        for (const uint16_t *p = gKeyboardManager.GetWideString(); *p; ++p)
            shown.push_back(static_cast<char>(*p));
        bPrintf("test: typed \"%s\"\n", shown.c_str());
    }

    int mPressPasses;
    float mFieldMs;
};

// What the last frame showed, said in the output: "look: <where>:
// <summary>", then a line for each fault and, with faults, every object
// drawn. `menu` is the package whose highlighted rows are counted.
inline void Screen(const char *where, const char *menu) {
    const ScreenChecks::Report r = ScreenChecks::Look(menu);
    bPrintf("look: %s: %s\n", where, ScreenChecks::Summary(r).c_str());
    std::string more = ScreenChecks::Details(r);
    if (!r.Placeholders.empty() || !r.Overlaps.empty() || !r.Overflows.empty() || !r.Bar.empty() ||
        r.Highlighted.size() != 1)
        more += r.Listing;
    for (size_t at = 0; at < more.size();) {
        const size_t end = more.find('\n', at);
        bPrintf("look: %s: %s\n", where,
                more.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
        at = end == std::string::npos ? more.size() : end + 1;
    }
}

// The highlight moved to the row of `option` on the menu's current level
// (from its top); false when the level has no such row.
inline bool ToRow(const Pad &run, FEAnimMenu *menu, int option) {
    auto level = [&] { return menu ? menu->GetCurrentLevel() : nullptr; };
    for (int i = 0; i < 12 && level() && level()->GetHighlightedIndex() > 0; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    for (int i = 0; i < 12 && level() && level()->GetHighlightedId() != option; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    return level() && level()->GetHighlightedId() == option;
}

// A pad run's game, started headless on the disc with the cards of
// `logs`/cards, the career's intro and the movies skipped: the run's log
// captured into `logs` when asked (`beforeCapture` runs first, as a second
// pad's attaching does), frames drawn only for TW_WALK_FRAMES, the card
// layer's lines printed with TW_LOG_MEMCARD. Gives the first pad.
inline SDL_Joystick *StartOnCards(const std::string &disc, const std::string &logs, const std::string &out,
                                  bool capture = true, const std::function<void()> &beforeCapture = {}) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = Start(out);
    if (beforeCapture)
        beforeCapture();
    if (capture && !Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    UseDisc(disc);
    if (!std::getenv("TW_WALK_FRAMES"))
        Host::Gs::SetDrawPixels(false);
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    SkipCareerIntro = 1;
    SkipMovies = 1;
    static std::string program, log = "--log-memcard";
    program = TestSupport::BuildDir() + "/torqueway";
    char *args[2] = {program.data(), log.data()};
    StartGame(std::getenv("TW_LOG_MEMCARD") ? 2 : 1, args);
    return pad;
}

} // namespace PadRun
