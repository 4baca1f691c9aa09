// The front end's side flows in a run of the whole game on the sample disc,
// driven from a pad: the main menu's race-day row opens the race-day map,
// whose empty custom slot opens the race-day editor; its settings are
// changed, one event is chosen and the race day is saved to the card and
// shown on the map. Then the options' credits roll, and the career tree's
// code entry takes a code typed on the on-screen keyboard: its cash reward
// is paid and the career saved. The program replays the run's log with the
// same screens. Last, with the showdown king's tier opened by the test, the
// map's king hub opens the king's introduction and its car selection.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/SideFlowsRunCapture.hpp"
#include "Support/WideText.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeCodeEntryScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEShowdownKingStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayManageStateManager.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Texture.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

// The code typed: the table's row that pays cash.
constexpr const char *kCode = "4kt2b73";
constexpr int kCodeItem = 7;
// The sample career's showdown king: its tier and hub.
constexpr uint32_t kKingTier = 0xF76227D9u;
constexpr uint32_t kKingHub = 0xD8243C7Cu;

using PadRun::ToRow;

// Up to `passes` passes for the package to take control: whether it did.
bool Await(const PadRun::Pad &run, const char *package, int passes = 600) {
    for (int i = 0; i < passes && !cFEng::mInstance->IsPackageInControl(package); ++i)
        run.Passes(1);
    return cFEng::mInstance->IsPackageInControl(package);
}

// A text object's text: its own, or the language table's for its label.
std::string Text(const char *pkg, unsigned hash) {
    FEObject *obj = FE::Object::FindObject(pkg, hash);
    if (!obj || obj->Type != FE_String)
        return std::string();
    const auto *string = static_cast<FEString *>(obj);
    const std::string own = TestSupport::Utf8FromWide(string->GetString());
    if (!own.empty() || string->LabelHash == 0xFFFFFFFFu)
        return own;
    short wide[256] = {};
    Localize::GetLocalizedWideString(wide, 256, string->LabelHash);
    return TestSupport::Utf8FromWide(wide);
}

std::string Text(const char *pkg, const char *name) {
    return Text(pkg, FEHashUpper(name));
}

int Cash() {
    int v = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, v);
    return v;
}

// The editor's slot, setting and the current option of each setting.
void SayEditor(const char *where) {
    FERaceDayManageStateManager *editor = FERaceDayManageStateManager::sInstance;
    if (!editor) {
        bPrintf("test: %s: no editor\n", where);
        return;
    }
    const FERaceDayManageScreenOptions &slot = editor->CurrentSlot();
    bPrintf("test: %s: slot %d, state %d, setting %d, options %u/%u %u/%u %u/%u %u/%u, shown \"%s\" \"%s\" "
            "\"%s\" \"%s\"\n",
            where, editor->mCurrRaceDay, editor->GetCurState(), slot.mCurrSetting,
            slot.mScreenOptions[0].mCurrOption, slot.mScreenOptions[0].mNumOptions,
            slot.mScreenOptions[1].mCurrOption, slot.mScreenOptions[1].mNumOptions,
            slot.mScreenOptions[2].mCurrOption, slot.mScreenOptions[2].mNumOptions,
            slot.mScreenOptions[3].mCurrOption, slot.mScreenOptions[3].mNumOptions,
            Text(FERaceDayManageStateManager::kPackage, "SCROLL_DATA_1").c_str(),
            Text(FERaceDayManageStateManager::kPackage, "SCROLL_DATA_2").c_str(),
            Text(FERaceDayManageStateManager::kPackage, "SCROLL_DATA_3").c_str(),
            Text(FERaceDayManageStateManager::kPackage, "SCROLL_DATA_4").c_str());
}

// The height of the credits' oldest line (the first copy of the prototype
// in the package), or a large value when there is none.
float FirstLineHeight() {
    FEPackage *pkg = cFEng::mInstance ? cFEng::mInstance->FindPackage("Credits.fng") : nullptr;
    const FEObject *prototype =
        FeCreditsScreen::sInstance ? FeCreditsScreen::sInstance->mPrototypeString : nullptr;
    for (FEObject *o = pkg ? pkg->GetFirstObject() : nullptr; o; o = o->GetNext())
        if (o != prototype && o->NameHash == FeCreditsScreen::kPrototype && o->GetObjData())
            return o->GetObjData()->Pos.y;
    return 1e6f;
}

} // namespace

[[noreturn]] void CaptureSideFlows(const std::string &disc, const std::string &logs, const std::string &out) {
    SDL_Joystick *pad = PadRun::StartOnCards(disc, logs, out);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");

    // The race-day map and its introduction; the first custom slot.
    bPrintf("test: race-day row %s\n", ToRow(run, FeMainMenu::Get(), FEOPTION_RACE_DAY) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitThroughCardDialogs("FERaceDayHubMap.fng");
    FEMapScreen *map = FEMapScreen::sInstance;
    for (int i = 0; i < 12 && map && !map->IsCustomHubSelected(); ++i)
        run.Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 30);
    bPrintf("test: custom slot %d selected, empty %d\n", map ? map->GetCustomHubSlotId() : -1,
            map && map->IsPreviewOnlyHubSelected() ? 1 : 0);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    bPrintf("test: play-mode dialog %s\n", Await(run, "FeDialog.fng", 120) ? "yes" : "no");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first button: one player
    run.WaitFor(FERaceDayManageStateManager::kPackage);
    SayEditor("editor opened");
    PadRun::Screen("editor", FERaceDayManageStateManager::kPackage);

    // The settings: one location (right is refused), no challenge, the
    // second difficulty, two repair markers; then the events row.
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 10);
    SayEditor("editor set");
    PadRun::Screen("editor settings", FERaceDayManageStateManager::kPackage);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 10);
    SayEditor("editor events row");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FE_RaceDayDefineEvents_New.fng");
    PadRun::Screen("event editor", "FE_RaceDayDefineEvents_New.fng");

    // The first mode's first race as the one event, then the save line.
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    FERaceDayEventManageStateManager *events = FERaceDayEventManageStateManager::sInstance;
    bPrintf("test: events %d, row %d, first \"%s\", header \"%s\" \"%s\"\n",
            events && events->mRaceDayData ? events->mRaceDayData->mLastEvent : -1,
            events && events->mRaceDayData ? events->mRaceDayData->mCurrEvent : -1,
            Text("FE_RaceDayDefineEvents_New.fng", "EVENT_LIST_DATA_1").c_str(),
            Text("FE_RaceDayDefineEvents_New.fng", 0x73A61D51u).c_str(),
            Text("FE_RaceDayDefineEvents_New.fng", 0x4E4185EBu).c_str());
    PadRun::Screen("event editor one event", "FE_RaceDayDefineEvents_New.fng");
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 30);
    PadRun::Screen("event editor save line", "FE_RaceDayDefineEvents_New.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    bPrintf("test: save question %s\n", Await(run, "FeDialog.fng", 120) ? "yes" : "no");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 4);
    run.Press(SDL_CONTROLLER_BUTTON_A); // yes
    run.WaitThroughCardDialogs("FERaceDayHubMap.fng");
    GHub *slotHub = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCustomHubFromIndex(0) : nullptr;
    if (slotHub) {
        const Gameplay::GHubRecord &r = slotHub->GetCustomizationData();
        bPrintf("test: slot 1 saved %d, difficulty %u, markers %u, events %u, name \"%s\"\n",
                r.GetSaved() ? 1 : 0, r.GetDifficulty(), r.GetRepairMarkerCount(), r.GetEventCount(),
                r.GetSaveName());
    }
    map = FEMapScreen::sInstance;
    bPrintf("test: map slot %d, empty %d\n", map ? map->GetCustomHubSlotId() : -1,
            map && map->IsPreviewOnlyHubSelected() ? 1 : 0);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the race-day map's exit
    run.WaitFor("FeMainMenu.fng");

    // Options, credits: the roll goes up the screen.
    bPrintf("test: options row %s\n", ToRow(run, FeMainMenu::Get(), FEOPTION_OPTIONS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    bPrintf("test: credits row %s\n", ToRow(run, FeMainMenu::Get(), FEOPTION_OPTIONS_CREDITS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("Credits.fng");
    FeCreditsScreen *credits = FeCreditsScreen::sInstance;
    const int linesBefore = credits ? credits->GetNumActiveLines() : -1;
    const float firstBefore = FirstLineHeight();
    run.Passes(150);
    credits = FeCreditsScreen::sInstance;
    bPrintf("test: credits roll: %d line(s) read, %d then %d alive, next %u, first line at %.0f then %.0f\n",
            credits ? static_cast<int>(credits->GetLines().size()) : -1, linesBefore,
            credits ? credits->GetNumActiveLines() : -1, credits ? credits->mNextLine : 0u,
            static_cast<double>(firstBefore), static_cast<double>(FirstLineHeight()));
    PadRun::Screen("credits", "Credits.fng");
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.WaitFor("FeMainMenu.fng");
    run.Press(SDL_CONTROLLER_BUTTON_Y, 30);

    // The career's tree, code entry: the code typed, start, the reward.
    bPrintf("test: career row %s\n", ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.WaitFor("FEHubTree.fng");
    const int cashBefore = Cash();
    bPrintf("test: code row %s\n", ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_CODE_ENTRY) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("Keyboard.fng");
    PadRun::Screen("code keyboard", "Keyboard.fng");
    run.Type(kCode);
    bPrintf("test: typed \"%s\"\n", Text("Keyboard.fng", FEKeyboard::kMainText).c_str());
    run.Press(SDL_CONTROLLER_BUTTON_START);
    bPrintf("test: code answer %s\n", Await(run, "FeDialog.fng", 120) ? "yes" : "no");
    run.Passes(30);
    bPrintf("test: code item unlocked %d\n", gEasterEggs.IsEasterEggUnlocked(kCodeItem) ? 1 : 0);
    PadRun::Screen("code answer", "FeDialog.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitThroughCardDialogs("FEHubTree.fng");
    bPrintf("test: cash %d then %d\n", cashBefore, Cash());

    // The log ends here: what follows changes the career from the test.
    Ridero::Save();
    Ridero::StopCapturing();

    // The showdown king's tier and hub opened as the career's first tier
    // would open them; on the map, the king hub's introduction, its car
    // selection, back to the introduction and back to the map.
    GTier *kingTier = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetTier(kKingTier) : nullptr;
    GHub *king = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(kKingHub) : nullptr;
    if (kingTier && king) {
        GCareer::UnlockTier(kingTier);
        GCareer::UnlockHub(king);
    }
    bPrintf("test: select-hub row %s\n",
            ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_SELECT_HUB) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitForMap();
    map = FEMapScreen::sInstance;
    auto selected = [&] {
        return map && map->GetSelectedHub() ? map->GetSelectedHub()->mMapHubData.mHubKey : 0u;
    };
    // The triggers go from tier to tier once the info panel shows its
    // preview; the panel's mode is the front end's button 4, which no pad
    // button of the sample controller data gives yet: switched here.
    if (map && map->IsDetailsShown())
        map->ChangePopopWindowMode();
    run.Passes(30);
    for (int i = 0; i < 8 && map && selected() != kKingHub; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 30);
    bPrintf("test: king hub selected %s, once only %d\n", selected() == kKingHub ? "yes" : "no",
            map && map->IsHubDefeatOneTimeOnly() ? 1 : 0);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FEKingFlow.fng");
    FEShowdownKingStateManager *kingFlow = FEShowdownKingStateManager::sInstance;
    const FEImage *background = FE::Image::FindImage("FEKingFlow.fng", 0x69C5DF58u);
    bPrintf("test: king flow state %d, type %d, races %d, background %s\n",
            kingFlow ? kingFlow->GetCurState() : -1,
            kingFlow ? static_cast<int>(kingFlow->mKingHubData.mKingType) : -9,
            kingFlow ? kingFlow->mKingHubData.mNumRaces : -1,
            background && background->Handle == FEShowdownKingStateManager::sDynamicTexture &&
                    GetTextureInfo(background->Handle, 0, 0)
                ? "streamed in"
                : "missing");
    bPrintf("test: king texts \"%s\" \"%s\" \"%s\" \"%s\"\n", Text("FEKingFlow.fng", 0x1A6153E9u).c_str(),
            Text("FEKingFlow.fng", 0x749F0F67u).c_str(), Text("FEKingFlow.fng", "EVENT_01").c_str(),
            Text("FEKingFlow.fng", "EVENT_02").c_str());
    PadRun::Screen("king", "FEKingFlow.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // on to the hub's cars
    run.WaitFor("Car_Select.fng");
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.WaitFor("FEKingFlow.fng");
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.WaitForMap();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

// One line of the run's output that begins with `prefix`, or "".
std::string One(const std::string &output, const std::string &prefix) {
    const std::vector<std::string> lines = Lines(output, prefix);
    return lines.size() == 1 ? lines[0] : std::string();
}

TEST(SideFlowsRun, TheEditorSavesARaceDayCreditsRollACodePaysAndTheKingHubOpensItsIntroduction) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureSideFlows, disc, "tw-side-flows");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    for (const std::string &c : Lines(captured, "test: in control "))
        EXPECT_EQ(c.substr(c.size() - 3), "yes") << c << Tail(captured);
    for (const char *row : {"race-day row", "options row", "credits row", "career row", "code row"})
        EXPECT_EQ(One(captured, std::string("test: ") + row + " "), std::string("test: ") + row + " yes")
            << Tail(captured);

    // The race-day map's first custom slot is empty; accept asks for the
    // play mode and the editor opens on that slot's settings.
    EXPECT_EQ(One(captured, "test: custom slot "), "test: custom slot 0 selected, empty 1") << Tail(captured);
    EXPECT_EQ(One(captured, "test: play-mode dialog "), "test: play-mode dialog yes");
    const std::string opened = One(captured, "test: editor opened: ");
    ASSERT_NE(opened, "") << Tail(captured);
    EXPECT_EQ(opened.rfind("test: editor opened: slot 0, state 2, setting 0, options 0/", 0), 0u) << opened;
    // Right on the one location is refused; the difficulty and the markers
    // move by the presses, and their texts follow.
    const std::string set = One(captured, "test: editor set: ");
    unsigned locations = 0, difficulty = 9, difficulties = 0, markers = 9, counts = 0;
    ASSERT_EQ(std::sscanf(set.c_str(),
                          "test: editor set: slot 0, state 2, setting 3, options 0/%u 0/2 %u/%u %u/%u",
                          &locations, &difficulty, &difficulties, &markers, &counts),
              5)
        << set << Tail(captured);
    EXPECT_EQ(locations, 1u) << set;
    EXPECT_EQ(difficulty, 1u) << set;
    EXPECT_EQ(difficulties, 4u) << set;
    EXPECT_EQ(markers, 2u) << set;
    EXPECT_EQ(counts, 6u) << set;
    for (const std::string &where : {opened, set}) {
        EXPECT_EQ(where.find("\"\""), std::string::npos) << "every setting shows its option: " << where;
        EXPECT_EQ(where.find("[НЕТ"), std::string::npos) << where;
    }
    const auto shown = [](const std::string &l) { return l.substr(std::min(l.size(), l.find(", shown "))); };
    EXPECT_NE(shown(opened), shown(set)) << "the options' texts follow the presses";
    EXPECT_NE(One(captured, "test: editor events row: ").find(": slot 0, state 3,"), std::string::npos)
        << Tail(captured);
    // The event editor: one event (the first mode's first race) named on its row,
    // the header with the location and the chosen difficulty.
    const std::string events = One(captured, "test: events ");
    EXPECT_EQ(events.rfind("test: events 1, row 1, first \"", 0), 0u) << events << Tail(captured);
    EXPECT_EQ(events.find("\"\""), std::string::npos) << events;
    EXPECT_EQ(One(captured, "test: save question "), "test: save question yes");
    // The saved slot as the career holds it, and the map's slot no longer empty.
    const std::string saved = One(captured, "test: slot 1 saved ");
    EXPECT_EQ(saved.rfind("test: slot 1 saved 1, difficulty 2, markers 2, events 1, name \"", 0), 0u)
        << saved << Tail(captured);
    EXPECT_EQ(One(captured, "test: map slot "), "test: map slot 0, empty 0") << Tail(captured);
    const size_t question = captured.find("test: save question yes");
    ASSERT_NE(question, std::string::npos);
    EXPECT_GE(Lines(captured.substr(question), "Memcard: saved the career ").size(), 1u) << Tail(captured);

    // The editor's screens: readable texts, none over another, one row lit
    // (the event editor's row lights its mode's icon and marker with it).
    for (const char *where : {"editor", "editor settings", "event editor", "event editor one event",
                              "event editor save line", "credits", "code keyboard"}) {
        const std::string look = One(captured, std::string("look: ") + where + ": placeholders");
        EXPECT_NE(look.find(": placeholders 0, overlaps 0, "), std::string::npos) << look << Tail(captured);
        EXPECT_NE(look.find(", overflows 0"), std::string::npos) << look;
    }
    for (const char *where : {"editor", "editor settings", "event editor", "code keyboard"})
        EXPECT_NE(One(captured, std::string("look: ") + where + ": placeholders").find(", highlighted 1 of "),
                  std::string::npos)
            << where << Tail(captured);
    EXPECT_NE(One(captured, "look: event editor save line: placeholders").find(", highlighted 1 of "),
              std::string::npos)
        << "only the save line is lit once the panel is closed" << Tail(captured);

    // The credits roll: lines come one after another and go up the screen.
    const std::string credits = One(captured, "test: credits roll: ");
    int read = 0, before = -1, after = -1;
    unsigned next = 0;
    float first = 0, later = 0;
    ASSERT_EQ(std::sscanf(
                  credits.c_str(),
                  "test: credits roll: %d line(s) read, %d then %d alive, next %u, first line at %f then %f",
                  &read, &before, &after, &next, &first, &later),
              6)
        << credits << Tail(captured);
    EXPECT_GT(read, 2) << credits;
    EXPECT_GE(before, 1) << credits;
    EXPECT_GT(after, before) << credits;
    EXPECT_LE(after, FeCreditsScreen::kMaxActiveLines) << credits;
    EXPECT_LT(later, first) << "the oldest line went up: " << credits;

    // The code typed on the keyboard, its answer, the reward and the save.
    EXPECT_EQ(One(captured, "test: typed "), std::string("test: typed \"") + kCode + "\"") << Tail(captured);
    EXPECT_EQ(One(captured, "test: code item unlocked "), "test: code item unlocked 1") << Tail(captured);
    int cashBefore = 0, cashAfter = 0;
    ASSERT_EQ(
        std::sscanf(One(captured, "test: cash ").c_str(), "test: cash %d then %d", &cashBefore, &cashAfter),
        2)
        << Tail(captured);
    EXPECT_GT(cashAfter, cashBefore);
    const size_t typed = captured.find("test: typed ");
    ASSERT_NE(typed, std::string::npos);
    const std::vector<std::string> savedAfter = Lines(captured.substr(typed), "Memcard: saved the career ");
    ASSERT_FALSE(savedAfter.empty()) << Tail(captured);
    EXPECT_NE(savedAfter.back().find("cash " + std::to_string(cashAfter)), std::string::npos)
        << savedAfter.back();

    // The showdown king's hub opens its introduction: the streamed
    // background, the king's title and help, its two races named; accept
    // goes on to the hub's cars and back comes back to the map.
    EXPECT_EQ(One(captured, "test: select-hub row "), "test: select-hub row yes");
    EXPECT_EQ(One(captured, "test: king hub selected "), "test: king hub selected yes, once only 1")
        << Tail(captured);
    EXPECT_EQ(One(captured, "test: king flow state "),
              "test: king flow state 0, type 0, races 2, background streamed in")
        << Tail(captured);
    const std::string kingTexts = One(captured, "test: king texts ");
    EXPECT_NE(kingTexts, "") << Tail(captured);
    EXPECT_EQ(kingTexts.find("\"\""), std::string::npos) << kingTexts;
    const std::string kingLook = One(captured, "look: king: placeholders");
    EXPECT_NE(kingLook.find(": placeholders 0, overlaps 0, "), std::string::npos)
        << kingLook << Tail(captured);
    const size_t kingAt = captured.find("test: king texts ");
    ASSERT_NE(kingAt, std::string::npos);
    EXPECT_EQ(Lines(captured.substr(kingAt), "FEng: push Car_Select.fng").size(), 1u) << Tail(captured);
    EXPECT_EQ(Lines(captured.substr(kingAt), "FEng: push FEKingFlow.fng").size(), 1u)
        << "back from the cars" << Tail(captured);

    // The program plays the log back: the same screens in the same order.
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    // The log ends before the king's part, which the test sets up itself.
    const std::string logged = captured.substr(0, captured.find("test: select-hub row "));
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(logged, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Memcard: saved the career "), Lines(logged, "Memcard: saved the career "))
        << Tail(replay.Output);
}

} // namespace
