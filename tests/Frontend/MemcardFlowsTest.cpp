// The memory-card flows as state tables: a recording manager stands in for
// the card, the test hands each flow the callbacks the library would make
// and answers the dialogs the flows put up (the shared dialog of the
// sample disc, over a recording front-end root).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/FECareer.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardAutoStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardCreateStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardTreeStateManager.hpp"
#include "Misc/GameFlow.hpp"
#include "PS2MemcardManager.hpp"
#include "Support/DALSupport.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {

// Narrows the string's 16-bit characters one by one with a plain cast, so it suits the ASCII texts
// the tests use. A null string, or one without characters, reads as "".
std::string Shown(const FEString *s) {
    std::string out;
    for (const short *p = s ? s->GetString() : nullptr; p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

// Writes down each request; the test answers in the library's place.
struct RecordingManager : PS2MemcardManager {
    // Appends one entry to requests, in the order the flows ask. Nothing is answered from here, so
    // a flow stays where it is until the test calls the matching On...Done itself.
    void Note(const std::string &s) { requests.push_back(s); }
    void BootupCheck() override { Note("bootcheck"); }
    void FindAllEntries(IMemcardFile *f, bool) override {
        // The file is kept as the current one, as Load and Save also do. A nonzero save type is
        // written down as a career; zero, or no file at all, as a profile.
        mpCurFile = f;
        Note(std::string("find ") + (f && f->GetSaveType() ? "career" : "profile"));
    }
    void Load(IMemcardFile *f, bool silent) override {
        mpCurFile = f;
        // The file name follows the blank directly. SetUp empties both names, so a request for an
        // unnamed file reads "load " with the blank at its end, and the expected texts must keep
        // that blank.
        Note(std::string(silent ? "load-silent " : "load ") + (f ? f->mFilename : ""));
    }
    void Save(IMemcardFile *f, bool silent) override {
        mpCurFile = f;
        Note(std::string(silent ? "save-silent " : "save ") + (f ? f->mFilename : ""));
    }
    void SetAutosave(AutosaveState s) override {
        Note(s == AUTOSAVE_ENABLE ? "autosave-on" : "autosave-off");
    }
    void SetMonitor(MonitorState s) override { Note(s == MONITOR_ON ? "monitor-on" : "monitor-off"); }
    // The choice is written as its number: 0 is no choice, 1 the first button and 2 the second.
    void MessageDone(MessageChoices c) override { Note("answer " + std::to_string(static_cast<int>(c))); }
    void SetActiveCard(CardId) override { Note("activecard"); }
    void FindEarlierTitleAEntries() override { Note("find-A"); }
    void FindEarlierTitleACollectorsEditionEntries() override { Note("find-A-ce"); }
    void FindEarlierTitleBEntries() override { Note("find-B"); }
    void FindEarlierTitleBCollectorsEditionEntries() override { Note("find-B-ce"); }
    // Answers from a plain flag, so a test decides whether the flows find the library's autosave
    // switched off when a save or load has ended.
    bool NeedToEnableAutosave() const override { return needEnable; }
    void OnExitFlow() override { Note("exitflow"); }
    // Entries as the card would have listed them.
    void List(const std::vector<std::string> &names, int saveType, uint32_t seconds = 86400) {
        // The manager holds the entries by raw pointer, so the old ones are deleted before the
        // list is cleared. Calling List again therefore replaces the card's contents rather than
        // adding to them.
        for (MemcardEntry *e : mpEntries)
            delete e;
        mpEntries.clear();
        for (const std::string &n : names)
            mpEntries.push_back(new MemcardEntry(n.c_str(), saveType, seconds));
        // The count is a field of its own beside mpEntries and must be set along with it, as flows
        // may go by the count alone.
        mNumEntries = static_cast<unsigned int>(names.size());
    }
    // Joins what was asked since the last call with ", " and forgets it, so a check sees the
    // requests of one step. Two requests read as "autosave-off, save "; none reads as "".
    std::string Take() {
        std::string all;
        for (const std::string &r : requests)
            all += (all.empty() ? "" : ", ") + r;
        requests.clear();
        return all;
    }
    std::vector<std::string> requests;
    bool needEnable = false;
};

// The parent the tests push their flows under. It keeps the exit code of the last child that
// ended, with -1 standing for a flow that is still running.
class Root : public Controls::RecordingRoot {
public:
    void Begin(FEStateManager *flow) {
        // Cleared before the push, because a flow can end inside it: with the cards switched off
        // the exit code is already there when Begin returns.
        exit = -1;
        PushChildManager(flow, 99);
    }
    void HandleChildFlowDone(int e) override { exit = e; }
    int exit = -1;
};

class MemcardFlowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        EventTest::Start();
        // A test of another suite may have left the cards switched off.
        cardWas = MemcardManager::mMemcardEnabled;
        // The cards have two switches, one in the manager and this global one. Both are saved,
        // turned on for the test and put back in TearDown.
        switchWas = IsMemcardEnabled;
        MemcardManager::mMemcardEnabled = true;
        IsMemcardEnabled = 1;
        for (const char *p : {"FeSharedLib.fng", "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        jyx = JyxMemcardInterface::sInstance;
        real = MemcardManager::spInstance;
        // A test that ran earlier with cards switched off made the manager
        // without starting the library: the language's load starts it now.
        if (!real->mpIMemcard)
            real->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        ASSERT_NE(real->mpIMemcard, nullptr);
        // The recording manager borrows the interface and the library object of the real one, then
        // takes its place as the instance the flows look up. TearDown undoes this and clears both
        // pointers before rec is destroyed.
        rec.mpFeInterface = jyx;
        rec.mpIMemcard = real->mpIMemcard;
        MemcardManager::spInstance = &rec;
        profile = jyx->GetCurrentlyActiveProfile();
        career = jyx->GetCurrentlyActiveCareer();
        // Profile first, career second: TearDown walks the same order and picks the kept values by
        // index, so the two loops must stay alike.
        for (IMemcardFile *f : {profile, career}) {
            // The two files outlive the test, so their flags and name are kept. The name is an
            // array and cannot be set from the list, hence the empty braces and the copy that
            // follows.
            keep.push_back({f->mLoaded, f->mSaved, f->mJustSaved, {}});
            std::memcpy(keep.back().name, f->mFilename, sizeof(keep.back().name));
            // Every test starts with nameless files that were neither loaded nor saved. A test
            // sets the flags that make its flow ask a question or skip a file.
            f->mFilename[0] = 0;
            f->mLoaded = f->mSaved = f->mJustSaved = false;
            f->ResetAutosaveTrackingVars();
        }
        // Several tests turn the autosave option on, or have a flow turn it off, so the player's
        // value is read here and written back in TearDown.
        gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
        jyx->SetDidJustLoad(false);
        FE::Career::FECareer::sInstance->GetCareerName(careerName, sizeof(careerName));
    }
    void TearDown() override {
        // The screens go first, while the recording manager is still the instance, so that
        // anything they set off on the way out does not reach the real one.
        mRig.Clear();
        MemcardManager::spInstance = real;
        rec.mpIMemcard = nullptr;
        rec.mpFeInterface = nullptr;
        jyx->RegisterInterface(nullptr);
        int i = 0;
        for (IMemcardFile *f : {profile, career}) {
            f->mLoaded = keep[i].loaded;
            f->mSaved = keep[i].saved;
            f->mJustSaved = keep[i].justSaved;
            std::memcpy(f->mFilename, keep[i].name, sizeof(keep[i].name));
            ++i;
        }
        gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
        MemcardManager::mMemcardEnabled = cardWas;
        IsMemcardEnabled = switchWas;
        IMemcardSavable::sAbortLoad = false;
        FE::Career::FECareer::sInstance->SetCareerName(careerName);
        // Ended flows are deleted by an event.
        root.DeleteChildManagers(false);
        // Runs the deletions now, while the root and the recording manager still exist; both are
        // members and are destroyed after TearDown returns.
        EventTest::FlushRecorded(0);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The engine moves on by one step and then the queued events run, so what one frame
            // posts is carried out before the next begins. Dialogs and flow deletions need such
            // frames to take effect.
            mRig.mEngine.Update(20, 0);
            EventTest::FlushRecorded(0);
        }
    }
    static MCStateManager *Deepest(FEStateManager &root) {
        // The child at the end of the chain, which is the one that hears the library's callbacks.
        // Null if that manager is not a memory-card flow.
        return dynamic_cast<MCStateManager *>(root.GetDeepest());
    }
    // The text of the dialog that is up ("" for none).
    static std::string Dialog() {
        if (!FEDialogScreen::Get())
            return "";
        return Shown(FE::String::FindString(FEDialogScreen::kPackageName, FEDialogScreen::kMainString));
    }
    void Press(int button) {
        // Frames before the press let a dialog that was just asked for come up, and those after it
        // let the dialog close and the flow go on.
        Frame(2);
        // An ASSERT in a helper leaves the helper alone: without a dialog the press is skipped and
        // the test is marked as failed, but its body runs on.
        ASSERT_NE(FEDialogScreen::Get(), nullptr) << "a dialog to answer";
        // Buttons count from 0. In the yes/no questions 0 is No and 1 is Yes; a notice with a
        // single button is answered with 0.
        root.OnButtonPressed(FEDialogScreen::GetButtonHash(button));
        Frame(3);
    }
    void Back() {
        Frame(2);
        root.OnPadBack();
        Frame(3);
    }
    // Begins the flow under the root and runs two frames, enough for a flow that ends at once to
    // be deleted as well. After Start a flow pointer may be used only if the flow is known to be
    // still running.
    void Start(FEStateManager *flow) {
        root.Begin(flow);
        Frame(2);
    }
    // The recording manager's end clears the card library's message
    // callback, which every manager shares: it is given back after it.
    struct KeepMessages {
        // Members are destroyed in reverse order of declaration, so this one must stay above rec:
        // its destructor then runs after the recording manager's.
        ~KeepMessages() { Ovurmc::Locale::SetLocaleGetStrCallback(&MemcardManager::StaticGetOvurmcMsg); }
    } keepMessages;
    Controls::Rig mRig;
    Root root;
    RecordingManager rec;
    MemcardManager *real = nullptr;
    JyxMemcardInterface *jyx = nullptr;
    IMemcardFile *profile = nullptr;
    IMemcardFile *career = nullptr;
    struct Kept {
        bool loaded, saved, justSaved;
        // Sized from the field itself, so copying the whole array in either direction cannot run
        // past its end.
        char name[sizeof(IMemcardFile::mFilename)];
    };
    std::vector<Kept> keep;
    int autosave = 0;
    bool cardWas = true;
    int switchWas = 1;
    char careerName[64] = {};
};

// Texts of the dialogs the tests read back.
std::vector<LanguageWriter::Label> Labels() {
    // Pairs the hashes the flows look up with short texts of the test's own, so that Dialog() can
    // be compared with a literal. The braces in a text are places for numbers: 6 and 2 give
    // "REPAIRS 6 TOTAL 2".
    return {LanguageWriter::MakeLabel(FEDialogScreen::kLabelNo, u"No"),
            LanguageWriter::MakeLabel(FEDialogScreen::kLabelYes, u"Yes"),
            LanguageWriter::MakeLabel(FEDialogScreen::kLabelOk, u"OK"),
            LanguageWriter::MakeLabel(0x2FA2E96Cu, u"REPLACE PROFILE?"),
            LanguageWriter::MakeLabel(0xE3E7A6C6u, u"OVERWRITE PROFILE?"),
            LanguageWriter::MakeLabel(0x8838942Du, u"ABORTED"),
            LanguageWriter::MakeLabel(0xB04DA4ADu, u"AUTOSAVE DISABLED"),
            LanguageWriter::MakeLabel(0x41F38747u, u"NO CAREER SLOT"),
            LanguageWriter::MakeLabel(0x5836B63Au, u"PROFILE FIRST?"),
            LanguageWriter::MakeLabel(0x9467F974u, u"EMPTY NAME"),
            LanguageWriter::MakeLabel(0x84B62CBFu, u"REPAIRS {0:d} TOTAL {1:d}"),
            LanguageWriter::MakeLabel(0x21368B45u, u"MAX SAVES"),
            LanguageWriter::MakeLabel(0x7731A040u, u"GO ON AUTOSAVING?")};
}

// ---- The framework

TEST_F(MemcardFlowsTest, LibraryMessagesWaitOnlyWithButtonsAndTheButtonIsTheLibrarysChoice) {
    Controls::Texts texts(Labels());
    // The silent entry puts up no question of its own, so the dialogs seen below are the
    // library's.
    FEMemcardLoadStateManager *flow = FEMemcardLoadStateManager::CreateInstance(
        &root, profile, FEMemcardLoadStateManager::ENTRY_SILENT_LOAD);
    Start(flow);
    EXPECT_EQ(rec.Take(), "monitor-off");
    // No buttons: nothing waits, and the dialog going answers nothing.
    flow->OnShowMessage(u"Checking", 0, nullptr);
    Frame(3);
    ASSERT_NE(FEDialogScreen::Get(), nullptr);
    EXPECT_EQ(Dialog(), "Checking");
    EXPECT_FALSE(flow->IsWaitingForInput());
    EXPECT_FALSE(flow->IsWaitingForLibraryInput());
    // Two buttons: the second hands the library its second choice; an
    // unknown hash hands it none.
    const char16_t *two[] = {u"No", u"Yes"};
    // Each round puts up a fresh question, since one answer ends the waiting. Button index 1 must
    // arrive as choice 2, because the library's choices count from 1 and 0 means none.
    for (const bool second : {true, false}) {
        flow->OnShowMessage(u"Overwrite?", 2, two);
        Frame(3);
        EXPECT_TRUE(flow->IsWaitingForLibraryInput());
        EXPECT_TRUE(flow->IsWaitingForInput());
        // No frame is run before the check: the answer goes to the library inside the button call
        // itself. A hash that matches no button still ends the waiting, with choice 0.
        root.OnButtonPressed(second ? FEDialogScreen::GetButtonHash(1) : 0x1234u);
        EXPECT_EQ(rec.Take(), second ? "answer 2" : "answer 0");
        EXPECT_FALSE(flow->IsWaitingForLibraryInput());
    }
}

TEST_F(MemcardFlowsTest, AnExitAskedForDuringALibraryQuestionLeavesWhenTheDialogGoes) {
    // Made with new and handed to the root, which deletes its flows later through an event; the
    // test must not delete it.
    auto *flow = new FEMemcardEnableAutosaveStateManager(
        &root, profile, FEMemcardEnableAutosaveStateManager::ENTRY_ENABLE_AUTOMATICALLY);
    Start(flow);
    EXPECT_EQ(rec.Take(), "autosave-on");
    const char16_t *one[] = {u"OK"};
    flow->OnShowMessage(u"Card?", 1, one);
    Frame(3);
    // The qualified name runs the base class's ExitFlow whatever the flow overrides. While a
    // library question is open it stores the exit point and does not leave yet, as the -1 below
    // shows.
    flow->MCStateManager::ExitFlow(MCStateManager::EXIT_FAILED);
    Frame(3);
    EXPECT_EQ(root.exit, -1) << "the player must answer first";
    // The dialog goes without a button (as when the library clears it).
    FEDialogScreen::Get()->GetPackage();
    // Neither the back button nor the clearing picks a choice. The flow is then told by hand that
    // its screen is gone, and that makes it send the one answer and take the exit it had stored.
    root.OnPadBack();
    mRig.Clear();
    flow->HandleScreenDestructed();
    EXPECT_EQ(rec.Take(), "answer 0") << "the library hears no choice";
    EXPECT_EQ(root.exit, MCStateManager::EXIT_FAILED) << "the stored exit point";
}

TEST_F(MemcardFlowsTest, OnlyTheDeepestChildHearsCallbacksUntilItEnds) {
    FEMemcardSaveStateManager *save =
        FEMemcardSaveStateManager::CreateInstance(&root, profile, FEMemcardSaveStateManager::ENTRY_DEFAULT);
    Start(save);
    EXPECT_EQ(rec.Take(), "monitor-off");
    // A save is a chain in which one callback brings on the next request: the monitor goes off,
    // then the autosave, and then the file is written.
    save->OnSetMonitorDone(STATUS_OK, MONITOR_OFF);
    save->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_DISABLE);
    // Both callbacks were handed over before this look, so both requests show up in one text.
    EXPECT_EQ(rec.Take(), "autosave-off, save ");
    // The write's end starts the autosave switch as a child.
    rec.needEnable = true;
    // With needEnable set, the end of the write does not end the flow. It starts a child that
    // switches the autosave back on, and the parent waits in its re-enable state.
    save->OnSaveDone("AMarlo");
    EXPECT_EQ(rec.Take(), "autosave-on");
    ASSERT_NE(save->GetMCChild(), nullptr);
    EXPECT_EQ(save->GetCurState(), FEMemcardSaveStateManager::MEMSTATE_REENABLE_AUTOSAVE_FLOW);
    // A find completion reaches only the child (which ignores it).
    save->OnFindEntriesDone(STATUS_OK);
    EXPECT_EQ(save->GetCurState(), FEMemcardSaveStateManager::MEMSTATE_REENABLE_AUTOSAVE_FLOW);
    // This one call goes down to the child, ends it and lets the parent end too, with no frame in
    // between.
    save->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_ENABLE);
    EXPECT_EQ(save->GetMCChild(), nullptr) << "the child ended";
    EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL);
}

// ---- Save and load

TEST_F(MemcardFlowsTest, ASaveAsksOnlyForAFileOnTheCardAndBackTouchesNothing) {
    Controls::Texts texts(Labels());
    FEMemcardSaveStateManager *flow =
        FEMemcardSaveStateManager::CreateInstance(&root, profile, FEMemcardSaveStateManager::ENTRY_DEFAULT);
    Start(flow);
    EXPECT_EQ(rec.Take(), "monitor-off") << "never saved: no question";
    EXPECT_EQ(FEDialogScreen::Get(), nullptr);
    // This flag alone makes the difference from the first flow: a file known to be on the card
    // brings the overwrite question.
    profile->mSaved = true;
    flow =
        FEMemcardSaveStateManager::CreateInstance(&root, profile, FEMemcardSaveStateManager::ENTRY_DEFAULT);
    Start(flow);
    Frame(2);
    EXPECT_EQ(Dialog(), "OVERWRITE PROFILE?");
    // Nothing is asked of the card before the player has answered, not even to turn the monitor
    // off, so backing out has nothing to undo.
    EXPECT_EQ(rec.Take(), "");
    Back();
    Frame(4);
    EXPECT_EQ(root.exit, MCStateManager::EXIT_USER_BACKED_OUT);
    EXPECT_EQ(rec.Take(), "") << "no card call";
}

TEST_F(MemcardFlowsTest, CardRemovedDuringTheSaveQuestionEndsTheFlowCardRemoved) {
    profile->mSaved = true;
    FEMemcardSaveStateManager *flow =
        FEMemcardSaveStateManager::CreateInstance(&root, profile, FEMemcardSaveStateManager::ENTRY_DEFAULT);
    Start(flow);
    Frame(2);
    ASSERT_NE(FEDialogScreen::Get(), nullptr);
    // The player has not answered, and no card operation is under way. The removal alone must
    // close the question and then end the flow, which takes a few frames.
    flow->OnCardRemoved();
    Frame(5);
    EXPECT_EQ(FEDialogScreen::Get(), nullptr) << "the dialog is popped first";
    EXPECT_EQ(root.exit, MCStateManager::EXIT_CARD_REMOVED);
}

TEST_F(MemcardFlowsTest, LoadPromptsHeaderOnlyAndTheAbortedLoad) {
    Controls::Texts texts(Labels());
    // The field first does two jobs: it is the request expected after the start, and when empty it
    // says that the question must come up instead.
    struct Case {
        const char *what;
        int entry;
        bool loaded;
        const char *first;
    } cases[] = {
        {"loaded profile: asks", FEMemcardLoadStateManager::ENTRY_DEFAULT, true, ""},
        {"silent: never asks", FEMemcardLoadStateManager::ENTRY_SILENT_LOAD, true, "monitor-off"},
        {"header only: no monitor", FEMemcardLoadStateManager::ENTRY_LOAD_HEADER, true, "load-silent "},
    };
    // No real header is read in this test, so the version that goes with a read is set by hand to
    // the running game's own. A difference in version then cannot be what decides the outcome.
    IMemcardSavable::sGameVersion = jyx->GetGameVersion();
    for (const Case &c : cases) {
        profile->mLoaded = c.loaded;
        Start(FEMemcardLoadStateManager::CreateInstance(&root, profile, c.entry));
        Frame(2);
        EXPECT_EQ(rec.Take(), c.first) << c.what;
        EXPECT_EQ(Dialog(), c.first[0] ? "" : "REPLACE PROFILE?") << c.what;
        // Button 0 is No, and refusing to replace the loaded profile counts as backing out, not as
        // a failure.
        if (!c.first[0]) {
            Press(0);
            Frame(3);
            EXPECT_EQ(root.exit, MCStateManager::EXIT_USER_BACKED_OUT) << c.what;
        }
        mRig.Clear();
    }
    // The header-only read ends right after the read, without re-enabling.
    auto *header = static_cast<FEMemcardLoadStateManager *>(Deepest(root));
    ASSERT_NE(header, nullptr);
    // Set so that an attempt to switch the autosave back on would show up as a request. The empty
    // text after the callback proves there was none.
    rec.needEnable = true;
    header->OnLoadDone("AMarlo");
    EXPECT_EQ(rec.Take(), "");
    EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL);

    // A read that left the file unloaded (a header of another library
    // version) shows the aborted-load notice and fails.
    profile->mLoaded = false;
    IMemcardSavable::sGameVersion = jyx->GetGameVersion();
    FEMemcardLoadStateManager *load =
        FEMemcardLoadStateManager::CreateInstance(&root, profile, FEMemcardLoadStateManager::ENTRY_DEFAULT);
    Start(load);
    load->OnSetMonitorDone(STATUS_OK, MONITOR_OFF);
    // Unlike a save, a load does not turn the autosave off first: the read follows the monitor
    // directly.
    EXPECT_EQ(rec.Take(), "monitor-off, load ");
    // The callback reports an ended read, but the file's loaded flag is still false. The flow goes
    // by the flag, shows the notice and ends as failed once it is answered.
    load->OnLoadDone("AMarlo");
    Frame(3);
    EXPECT_EQ(Dialog(), "ABORTED");
    Press(0);
    Frame(3);
    EXPECT_EQ(root.exit, MCStateManager::EXIT_FAILED);
}

TEST_F(MemcardFlowsTest, AutosaveStillDisabledShowsTheNoticeAndTurnsTheOptionOff) {
    Controls::Texts texts(Labels());
    // Turned on first, so that the check at the end can see the flow turn it off.
    MemcardSetAutosaveOption(true);
    // The flow gets no file of its own. That the profile's tracking is cleared all the same shows
    // that the reset is not tied to the flow's file.
    auto *flow = new FEMemcardEnableAutosaveStateManager(
        &root, nullptr, FEMemcardEnableAutosaveStateManager::ENTRY_ENABLE_AUTOMATICALLY);
    Start(flow);
    EXPECT_EQ(rec.Take(), "autosave-on");
    profile->mAutosaveEntryFound = true;
    // The call itself succeeded, but the state it reports is still disabled. The flow goes by that
    // state, not by the result.
    flow->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_DISABLE);
    Frame(3);
    EXPECT_FALSE(profile->mAutosaveEntryFound) << "every file's tracking is reset";
    EXPECT_EQ(Dialog(), "AUTOSAVE DISABLED");
    Press(0);
    Frame(3);
    EXPECT_FALSE(MemcardAutosaveOptionOn());
    // The flow ends well even so: the player was told and the option now agrees with the card.
    EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL);
}

// ---- The save-slot tree

TEST_F(MemcardFlowsTest, TheTreeListsTheSlotsAndTheMaximumNoticeComesFirst) {
    Controls::Texts texts(Labels());
    career->mLoaded = true;
    // Three careers from the hub: the notice, and no new slot.
    auto *tree =
        FEMemcardTreeStateManager::CreateInstance(&root, career, FEMemcardTreeStateManager::ENTRY_HUB);
    Start(tree);
    // The tree wants the monitor on while the player chooses, and it searches the card once the
    // monitor has answered.
    EXPECT_EQ(rec.Take(), "monitor-on");
    tree->OnSetMonitorDone(STATUS_OK, MONITOR_ON);
    EXPECT_EQ(rec.Take(), "find career");
    // The second argument is the save type: 1 for careers, 0 for profiles.
    rec.List({"01", "02", "03"}, 1);
    tree->OnFindEntriesDone(STATUS_OK);
    Frame(3);
    EXPECT_EQ(Dialog(), "MAX SAVES");
    FETreeDataList rows;
    // Builds the rows straight from the manager's current entries, so List followed by BuildNodes
    // tries another card without walking the flow again.
    tree->BuildNodes(true, rows);
    EXPECT_EQ(rows.CountElements(), 3) << "no new slot at the maximum";
    // Two careers in a save mode: a new slot with id 2.
    rec.List({"01", "02"}, 1);
    FETreeDataList two;
    tree->BuildNodes(true, two);
    // Two saves and the new slot make three rows. Ids count from 0, so the saves are 0 and 1 and
    // the new slot is 2.
    ASSERT_EQ(two.CountElements(), 3);
    EXPECT_EQ(two.GetTail()->mId, 2);
    // Too many to list: the first three only.
    rec.List({"01", "02", "03", "04"}, 1);
    FETreeDataList four;
    tree->BuildNodes(true, four);
    // Four saves give three rows, none of them a new slot.
    EXPECT_EQ(four.CountElements(), 3);
    // The new slot gives the career a new file name.
    rec.List({"01", "02"}, 1);
    // The notice must be answered before a row can be chosen. By now the card lists two saves
    // again, so id 2 is the new slot and not a third career.
    Press(0);
    tree->HandleOptionSelected(2, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_IN_SAVING_FLOW);
    // The name made for the new slot must differ from both listed ones, or the save would write
    // over an existing career.
    EXPECT_STRNE(career->GetNonPrefixFilename(), "01");
    EXPECT_STRNE(career->GetNonPrefixFilename(), "02");
}

TEST_F(MemcardFlowsTest, TheTreeExitWalksTheMonitorOffThenTheLevelsBack) {
    auto *tree =
        FEMemcardTreeStateManager::CreateInstance(&root, profile, FEMemcardTreeStateManager::ENTRY_LOAD);
    Start(tree);
    tree->OnSetMonitorDone(STATUS_OK, MONITOR_ON);
    rec.List({"Marlo"}, 0);
    tree->OnFindEntriesDone(STATUS_OK);
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_CHOOSING_OPTION);
    // Drops the requests of the way in, so that the next look holds what the back button asked
    // for.
    rec.Take();
    root.OnPadBack();
    // Back does not leave the tree directly. The monitor is turned off first, and the flow ends
    // when the library reports that done.
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_SET_MONITOR_OFF_TO_EXIT);
    EXPECT_EQ(rec.Take(), "monitor-off");
    EXPECT_EQ(root.exit, -1);
    tree->OnSetMonitorDone(STATUS_OK, MONITOR_OFF);
    // Leaving the tree by the back button reaches the parent as EXIT_FAILED, unlike backing out of
    // the save question, which gives EXIT_USER_BACKED_OUT.
    EXPECT_EQ(root.exit, MCStateManager::EXIT_FAILED);
}

// Button 4 on a listed career reads its header alone, then shows the
// save's time, its location and its completion; on the new slot, or with
// the details up, it does nothing.
TEST_F(MemcardFlowsTest, ButtonFourShowsACareerSavesTimeLocationAndCompletion) {
    std::vector<LanguageWriter::Label> labels = Labels();
    // These are added for this test alone: the details are built from labels, and the placeholder
    // in the second one takes the percentage.
    labels.push_back(LanguageWriter::MakeLabel(MemcardCareerHeader::kFrontEndLocation, u"THE GARAGE"));
    labels.push_back(LanguageWriter::MakeLabel(0xA65C822Bu, u"{0:d} PERCENT"));
    labels.push_back(LanguageWriter::MakeLabel(0xF11632B6u, u"CAREER"));
    Controls::Texts texts(labels);
    ASSERT_TRUE(mRig.AddSample("FeMainMenu.fng"));
    ASSERT_NE(mRig.Push("FeMainMenu.fng"), nullptr);
    ASSERT_NE(FeMainMenu::Get(), nullptr);
    // The menu's row the save was chosen from; the tree opens below it.
    FETreeDataList rows;
    rows.AddTail(new FETreeDataNode(1, "SAVE", -1, 0xFFFFFFFFu));
    FeMainMenu::Get()->SetRootLevel(&rows);
    Frame(20);
    const char *menu = "FeMainMenu.fng";
    career->mLoaded = true;
    auto *tree =
        FEMemcardTreeStateManager::CreateInstance(&root, career, FEMemcardTreeStateManager::ENTRY_SAVE);
    Start(tree);
    tree->OnSetMonitorDone(STATUS_OK, MONITOR_ON);
    // Two saves made 2007-11-01 09:30:05, and the new slot after them.
    rec.List({"C01", "C02"}, 1, 247224605u);
    tree->OnFindEntriesDone(STATUS_OK);
    Frame(40);
    ASSERT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_CHOOSING_OPTION);
    // Button 4 works on the highlighted row. After the frames the new level needs, the highlight
    // has to be on row 0, which is C01.
    ASSERT_EQ(FeMainMenu::Get()->GetOptionHighlighted(), 0);
    rec.Take();
    tree->HandlePadButton4();
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_IN_LOADING_HEADER_FLOW);
    // The tree has put the row's name into the career before asking, so the request carries the
    // full file name; without its prefix it is C01.
    EXPECT_EQ(rec.Take(), "load-silent " + std::string(career->mFilename)) << "the header alone";
    EXPECT_STREQ(career->GetNonPrefixFilename(), "C01");
    // The read fills the header as the card held it (a header-only read
    // loads no records).
    MemcardCareerHeader held;
    // Values that can be told apart on the screen: 37 comes back as "37 PERCENT" and the location
    // as the text of its label.
    held.mPercentCompelete = 37;
    held.mLocationHash = MemcardCareerHeader::kFrontEndLocation;
    // Without a streaming pool the body comes from the default one.
    career->CreateDataBuffers();
    ASSERT_NE(career->mpHeaderBuffer, nullptr);
    // Lays the header out in the career's own buffer in its stored form, so that LoadData below
    // takes it from there as after a real read.
    held.Write(reinterpret_cast<uint8_t *>(career->mpHeaderBuffer));
    // The old value is kept and put back right after the one LoadData that has to skip the
    // records, so the career is left as the flow had set it.
    const bool dontLoad = career->mDontLoad;
    career->mDontLoad = true;
    career->LoadData();
    career->mDontLoad = dontLoad;
    // The buffers may go now: the values read from the header are still shown further down, until
    // DeleteHeader is called.
    career->DeleteDataBuffers();
    IMemcardSavable::sGameVersion = jyx->GetGameVersion();
    // The callback goes to the header read, which is the tree's child. When that ends, the tree
    // fills in the details and returns to choosing.
    Deepest(root)->OnLoadDone(career->mFilename);
    Frame(3);
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_CHOOSING_OPTION);
    const std::string stamp = Controls::TextOf(menu, FEHashUpper("TIME_STAMP"));
    // 247224605 seconds are 2861 whole days (247190400) and 34205 seconds, which is 9:30:05.
    // Counted from the start of 2000, 2861 days lead to 1 November 2007. Parts of the text are
    // looked for, so the order of the date does not matter.
    EXPECT_NE(stamp.find("9:30:05"), std::string::npos) << stamp;
    EXPECT_NE(stamp.find("2007"), std::string::npos) << stamp;
    EXPECT_EQ(Controls::TextOf(menu, FEHashUpper("HUB_LOCATION")), "THE GARAGE");
    EXPECT_EQ(Controls::TextOf(menu, FEHashUpper("COMPLETE_GROUP_TEXT")), "37 PERCENT");
    EXPECT_EQ(Controls::TextOf(menu, FEHashUpper("FONT_JYX_BODY_3")), "CAREER C01");
    const FEObject *group = FE::Object::FindObject(menu, FEHashUpper("FILE_INFO_GROUP"));
    ASSERT_NE(group, nullptr);
    // Whether the details are up is told by the script that runs on their group. A group without a
    // script counts as 0 and fails the comparison.
    EXPECT_EQ(group->pCurrentScript ? group->pCurrentScript->ID : 0u, FEMemcardTreeStateManager::kScriptShow);
    // With the details up, and on the new slot, button 4 reads nothing.
    tree->HandlePadButton4();
    EXPECT_EQ(rec.Take(), "");
    // A move of the highlight has two sides: the menu's level must hold the new row, and the tree
    // must be told of it. Rows 0 and 1 are the saves, so row 2 is the new slot.
    FeMainMenu::Get()->GetCurrentLevel()->SetHighlighted(2, true);
    tree->HandleOptionHighlighted(2);
    tree->HandlePadButton4();
    EXPECT_EQ(rec.Take(), "") << "the new slot has no header";
    EXPECT_EQ(tree->GetCurState(), FEMemcardTreeStateManager::MEMSTATE_CHOOSING_OPTION);
    // The career is shared with later tests and TearDown does not restore its header, so the one
    // read here is removed.
    career->DeleteHeader();
}

// ---- Creation and old entries

TEST_F(MemcardFlowsTest, AnEmptyNameGoesBackToTheKeyboard) {
    Controls::Texts texts(Labels());
    for (const char *p : {"Keyboard.fng"})
        ASSERT_TRUE(mRig.AddSample(p)) << p;
    auto *flow = FEMemcardCreateStateManager::CreateInstance(&root, profile,
                                                             FEMemcardCreateStateManager::ENTRY_BOOT_CREATE);
    // With no card in place, creation goes from the yes straight to the name without searching for
    // entries.
    rec.mCardStatus = STATUS_NO_CARD;
    Start(flow);
    Press(1);
    EXPECT_EQ(flow->GetCurState(), FEMemcardCreateStateManager::MEMSTATE_ENTER_NAME);
    Frame(3);
    ASSERT_TRUE(gKeyboardManager.IsCapturing());
    // 8 is the backspace character. Twenty of them empty the field of any name the keyboard offers
    // at the start.
    for (int i = 0; i < 20; ++i)
        gKeyboardManager.NotifyChar(8);
    ASSERT_NE(FEKeyboard::mpInstance, nullptr);
    // Start on the pad accepts the name.
    struct StartPad : cFEngGameInterface {
        // Reports the test's own button bits for the first pad and nothing for the others, so the
        // press travels through the engine's input as a real one would.
        unsigned int GetJoyPadMask(unsigned char pad) override { return pad == 0 ? bits : 0; }
        unsigned int bits = 0;
    } pad;
    pad.pEngine = &mRig.mEngine;
    // The engine holds a bare pointer to its host, and the pad is a local. The old host is kept
    // here and put back before the pad goes out of scope.
    FEGameInterface *host = mRig.mEngine.pInterface;
    mRig.mEngine.pInterface = &pad;
    mRig.mEngine.SetNumJoyPads(1);
    // Frames with no button held come before the press and after it, so the engine sees a press
    // and a release rather than a button that was down all along.
    Frame(5);
    pad.bits = 1u << 6;
    Frame(2);
    pad.bits = 0;
    Frame(2);
    mRig.mEngine.pInterface = host;
    Frame(6);
    EXPECT_EQ(Dialog(), "EMPTY NAME");
    Press(0);
    Frame(6);
    // The notice does not end the flow. Its answer leads back to entering a name.
    EXPECT_EQ(flow->GetCurState(), FEMemcardCreateStateManager::MEMSTATE_ENTER_NAME);
    rec.mCardStatus = STATUS_OK;
}

TEST_F(MemcardFlowsTest, ThreeCareersLeaveNoSlotAndACareerWithoutAProfileMakesTheProfileFirst) {
    Controls::Texts texts(Labels());
    // Both files count as loaded, so the first question is about the career itself, and button 1
    // accepts it.
    profile->mLoaded = true;
    career->mLoaded = true;
    auto *flow = FEMemcardCreateStateManager::CreateInstance(&root, career,
                                                             FEMemcardCreateStateManager::ENTRY_DEFAULT);
    Start(flow);
    Press(1);
    EXPECT_EQ(rec.Take(), "find career");
    rec.List({"01", "02", "03"}, 1);
    // Three careers are the maximum, the same limit the tree keeps. The flow shows its notice and
    // fails instead of asking for a name.
    flow->OnFindEntriesDone(STATUS_OK);
    Frame(3);
    EXPECT_EQ(Dialog(), "NO CAREER SLOT");
    Press(0);
    Frame(4);
    EXPECT_EQ(root.exit, MCStateManager::EXIT_FAILED);

    // A career needs a profile. With neither loaded, the same entry asks for the profile first.
    profile->mLoaded = false;
    career->mLoaded = false;
    flow = FEMemcardCreateStateManager::CreateInstance(&root, career,
                                                       FEMemcardCreateStateManager::ENTRY_DEFAULT);
    Start(flow);
    Frame(2);
    EXPECT_EQ(Dialog(), "PROFILE FIRST?");
    // The flow's file has already changed from the career to the profile while the question is
    // still up.
    EXPECT_EQ(flow->mpFile, profile) << "the profile is made first";
}

TEST_F(MemcardFlowsTest, EarlierTitlesBringRepairMarkers) {
    Controls::Texts texts(Labels());
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    ASSERT_NE(markers, nullptr);
    // A title found brings 3 repairs and 1 total repair, however many entries it has: both titles
    // give 6 and 2, one gives 3 and 1. The collector's edition of a title is searched for only if
    // its plain search found nothing, so found must hold one count for each search made.
    struct Case {
        const char *what;
        std::vector<int> found; // entries found by the searches in order
        const char *searches;
        int repairs, totals;
    } cases[] = {
        {"both titles", {1, 2}, "find-A, find-B", 6, 2},
        {"title B's collector's edition", {0, 0, 0, 1}, "find-A, find-A-ce, find-B, find-B-ce", 3, 1},
        {"none", {0, 0, 0, 0}, "find-A, find-A-ce, find-B, find-B-ce", 0, 0},
    };
    for (const Case &c : cases) {
        // The marker manager is shared and keeps what earlier cases added, so the checks compare
        // the counts before and after.
        const int repairs = markers->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR);
        const int totals = markers->GetNumMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR);
        auto *flow = FEMemcardFindOldEntriesStateManager::CreateInstance(&root);
        Start(flow);
        EXPECT_TRUE(jyx->IsFindingOldEntries()) << c.what;
        for (int n : c.found) {
            // The flow goes by the number of entries alone, so the count is set without listing
            // any. Every callback answers one search and sets off the next, or ends the searching.
            rec.mNumEntries = static_cast<unsigned int>(n);
            flow->OnFindEntriesDone(STATUS_OK);
        }
        rec.mNumEntries = 0;
        EXPECT_EQ(rec.Take(), c.searches) << c.what;
        EXPECT_EQ(markers->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR) - repairs, c.repairs) << c.what;
        EXPECT_EQ(markers->GetNumMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR) - totals, c.totals)
            << c.what;
        // Without markers there is no notice, and the flow has already ended when the searches are
        // over.
        if (c.repairs) {
            Frame(3);
            EXPECT_EQ(Dialog(), "REPAIRS " + std::to_string(c.repairs) + " TOTAL " + std::to_string(c.totals))
                << c.what;
            Press(0);
            Frame(4);
        }
        // Finding nothing is a good end as well.
        EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL) << c.what;
        EXPECT_FALSE(jyx->IsFindingOldEntries()) << c.what;
        mRig.Clear();
    }
}

// ---- Auto-load and autosave

TEST_F(MemcardFlowsTest, TheAutoLoadCreatesLoadsOrOffersTheTree) {
    // One profile and one career: both load without a question.
    auto *flow = FEMemcardAutoLoadStateManager::CreateInstance(
        &root, nullptr, FEMemcardAutoLoadStateManager::ENTRY_AUTO_LOAD_BOTH);
    Start(flow);
    EXPECT_EQ(rec.Take(), "find profile");
    rec.List({"Marlo"}, 0);
    // A single profile needs no choice: a silent load starts as a child, and its first request is
    // to turn the monitor off.
    flow->OnFindEntriesDone(STATUS_OK);
    EXPECT_EQ(rec.Take(), "monitor-off");
    flow->OnSetMonitorDone(STATUS_OK, MONITOR_OFF);
    EXPECT_EQ(rec.Take(), "load-silent AMarlo") << "the boot's load shows no completion notice";
    // Nothing is really read, so the test sets the flag a good read would leave. Without it the
    // load would end as aborted and the career would not be looked for.
    profile->mLoaded = true;
    IMemcardSavable::sGameVersion = jyx->GetGameVersion();
    flow->OnLoadDone("AMarlo");
    EXPECT_EQ(rec.Take(), "find career") << "the profile's load goes on to the career";
    // Several careers: the tree at the next screen tick.
    rec.List({"01", "02"}, 1);
    // The tree is not pushed from inside the callback. The flow marks that it wants one, and the
    // screen tick below pushes it.
    flow->OnFindEntriesDone(STATUS_OK);
    EXPECT_EQ(flow->GetCurState(), FEMemcardAutoLoadStateManager::MEMSTATE_PUSH_TREE);
    EXPECT_TRUE(flow->mPushTreeManager);
    flow->HandleScreenTick();
    EXPECT_EQ(flow->GetCurState(), FEMemcardAutoLoadStateManager::MEMSTATE_IN_TREE_FLOW_BOOT);
    EXPECT_EQ(rec.Take(), "monitor-on");

    // An empty card leads to creation.
    profile->mLoaded = false;
    flow = FEMemcardAutoLoadStateManager::CreateInstance(&root, nullptr,
                                                         FEMemcardAutoLoadStateManager::ENTRY_AUTO_LOAD_BOTH);
    Start(flow);
    rec.Take();
    // An empty list, not a failed search: the search succeeds and finds no profile, so the flow
    // goes over to creating one.
    rec.List({}, 0);
    flow->OnFindEntriesDone(STATUS_OK);
    EXPECT_EQ(flow->GetCurState(), FEMemcardAutoLoadStateManager::MEMSTATE_IN_CREATE_FLOW);
    EXPECT_EQ(rec.Take(), "") << "the card is not searched again";
}

TEST_F(MemcardFlowsTest, AnAutosavePulledCardAsksAndADialogInARacePausesTheGame) {
    Controls::Texts texts(Labels());
    MemcardSetAutosaveOption(true);
    // The autosave takes files that are loaded and already on the card and that were not just
    // saved, the profile before the career.
    profile->mLoaded = profile->mSaved = true;
    career->mLoaded = career->mSaved = true;
    auto *flow = FEMemcardAutoSaveStateManager::CreateInstance(&root, nullptr,
                                                               FEMemcardAutoSaveStateManager::ENTRY_DEFAULT);
    Start(flow);
    EXPECT_EQ(rec.Take(), "save-silent " + std::string(profile->mFilename));
    EXPECT_TRUE(flow->IsAutosaveIconShowing());
    // The card was pulled: the library's autosave is off, so the next file asks.
    rec.needEnable = true;
    // The mark a finished write would leave. It is set before the callback so that the flow goes
    // on to the career instead of writing the profile again.
    profile->mJustSaved = true;
    flow->OnSaveDone(profile->mFilename);
    Frame(3);
    EXPECT_EQ(Dialog(), "GO ON AUTOSAVING?");
    EXPECT_FALSE(flow->IsAutosaveIconShowing());
    EXPECT_TRUE(career->mLoaded) << "nothing is lost";
    Press(1);
    EXPECT_EQ(rec.Take(), "autosave-on");
    // The library's autosave is about to be reported as on again, so the flag must agree, or the
    // career would bring the same question.
    rec.needEnable = false;
    // The answer belongs to the child that switches the autosave on, hence the deepest manager.
    // Its end lets the silent save of the career go ahead.
    Deepest(root)->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_ENABLE);
    EXPECT_EQ(rec.Take(), "save-silent " + std::string(career->mFilename));
    flow->OnSaveDone(career->mFilename);
    career->mJustSaved = true;
    // This is the flow's own Start, not the fixture's. With both files marked as just saved there
    // is nothing left to write, and the flow ends well.
    flow->Start();
    Frame(4);
    EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL);

    // During a race the dialog pauses the game first; the flow's end lets it go.
    const GameFlowState state = TheGameFlowManager.GetState();
    TheGameFlowManager.SetState(GAMEFLOW_STATE_RACING);
    // Cleared so that there is something to write again; with the marks still set the flow would
    // end before it could fail.
    profile->mJustSaved = career->mJustSaved = false;
    flow = FEMemcardAutoSaveStateManager::CreateInstance(&root, nullptr,
                                                         FEMemcardAutoSaveStateManager::ENTRY_DEFAULT);
    Start(flow);
    rec.Take();
    // Set to a value that is no reason, so the check after the failure sees what the flow asked
    // for.
    root.mPendingPauseReason = -1;
    flow->OnFailed(RESULT_FAILED, STATUS_CARD_REMOVED);
    EXPECT_EQ(root.mPendingPauseReason, FEMemcardAutoSaveStateManager::AUTOSAVE_ERROR);
    // Pins the number itself, so renumbering the reasons fails here.
    EXPECT_EQ(FEMemcardAutoSaveStateManager::AUTOSAVE_ERROR, 11);
    // The pause asked for is only pending until the end of a frame's drawing. Nothing is drawn
    // here, so that step is called by hand.
    DALPauseStates::PauseOnEndOfRender();
    EXPECT_TRUE(DALPauseStates::IsPaused());
    Frame(3);
    EXPECT_EQ(Dialog(), "AUTOSAVE DISABLED");
    Press(0);
    Frame(3);
    EXPECT_FALSE(DALPauseStates::IsPaused()) << "the answer resumes the race";
    EXPECT_FALSE(MemcardAutosaveOptionOn());
    TheGameFlowManager.SetState(state);
}

TEST_F(MemcardFlowsTest, ACareerMadeWithoutACardIsNeverAutosavedOverACardsEntry) {
    MemcardSetAutosaveOption(true);
    profile->mLoaded = profile->mSaved = true;
    // Leaves the career as the one file that could still be due.
    profile->mJustSaved = true;
    career->mLoaded = true;
    // Loaded but never written to a card: a silent save could replace an entry of the same name
    // that the player did not choose to give up, so the flow skips it and ends well.
    career->mSaved = false;
    Start(FEMemcardAutoSaveStateManager::CreateInstance(&root, nullptr,
                                                        FEMemcardAutoSaveStateManager::ENTRY_DEFAULT));
    Frame(2);
    EXPECT_EQ(rec.Take(), "") << "nothing written";
    EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL);
}

// ---- The top flow

TEST_F(MemcardFlowsTest, TheTopFlowsEntryPoints) {
    // A state of -1 says that the flow must have ended already. Any other value is the state it
    // must be waiting in.
    struct Case {
        int entry;
        bool autosaveOn, cardsOn;
        const char *requests;
        int state;
    } cases[] = {
        {FEMemcardStateManager::ENTRY_SAVE_CHANGES, true, true, "save-silent ",
         FEMemcardStateManager::MEMSTATE_IN_AUTOSAVE_FLOW},
        {FEMemcardStateManager::ENTRY_SAVE_CHANGES, false, true, "monitor-off",
         FEMemcardStateManager::MEMSTATE_IN_SAVING_FLOW_PROFILE},
        {FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY, true, true, "save-silent ",
         FEMemcardStateManager::MEMSTATE_IN_AUTOSAVE_FLOW},
        {FEMemcardStateManager::ENTRY_LOAD_SHADOW, true, true, "exitflow", -1},
        {77, true, true, "exitflow", -1}, // no such entry
        {FEMemcardStateManager::ENTRY_AUTOLOAD, true, false, "", -1},
        {FEMemcardStateManager::ENTRY_BOOTCHECK, true, false, "", -1},
    };
    for (const Case &c : cases) {
        MemcardSetAutosaveOption(c.autosaveOn);
        profile->mLoaded = career->mLoaded = career->mSaved = true;
        // A profile that was never saved brings no overwrite question. The row with the autosave
        // option off can then go straight to "monitor-off".
        profile->mSaved = false;
        profile->mJustSaved = career->mJustSaved = false;
        // The switch is set before the flow is made and stays so through its start. It goes back
        // on before the checks, ready for the next row.
        MemcardManager::mMemcardEnabled = c.cardsOn;
        auto *top = FEMemcardStateManager::CreateInstance(&root, c.entry);
        Start(top);
        MemcardManager::mMemcardEnabled = true;
        const std::string got = rec.Take();
        // Compares the beginning of the text, as "save-silent " may be followed by a name. An
        // empty text matches anything, so the rows with the cards off are judged by their exit
        // code.
        EXPECT_EQ(got.substr(0, std::string(c.requests).size()), c.requests) << c.entry << ": " << got;
        if (c.state >= 0) {
            // The pointer is used only in rows whose flow is still running; one that has ended may
            // already be deleted by the frames in Start.
            EXPECT_EQ(top->GetCurState(), c.state) << c.entry;
            EXPECT_EQ(root.exit, -1) << c.entry;
        } else {
            // The same early end means two things: with the cards on, an entry the flow does not
            // handle is a failure, while with the cards off there was simply nothing to do.
            EXPECT_EQ(root.exit, c.cardsOn ? MCStateManager::EXIT_FAILED : MCStateManager::EXIT_SUCCESSFUL)
                << c.entry;
        }
        if (c.entry == FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY) {
            // The career-only entry is turned into the plain autosave entry when the option is on,
            // and the flow reports the new one.
            EXPECT_EQ(top->GetEntryPoint(), FEMemcardStateManager::ENTRY_AUTOSAVE);
        }
        mRig.Clear();
    }
}

// With the card switched off every entry, known or not, ends at once and
// well: the saving entries keep the profile's body in memory.
TEST_F(MemcardFlowsTest, WithTheCardSwitchedOffEveryEntryEndsAtOnceAndWell) {
    profile->mLoaded = career->mLoaded = true;
    MemcardManager::mMemcardEnabled = false;
    // Walks the entries by number, so they must stay consecutive with the hub's tree last. The one
    // past it stands for an entry that does not exist.
    for (int entry = FEMemcardStateManager::ENTRY_AUTOLOAD;
         entry <= FEMemcardStateManager::ENTRY_TREE_HUB + 1; ++entry) {
        // Begin is called without the fixture's frames, so the exit code must be there as soon as
        // the push returns.
        root.Begin(FEMemcardStateManager::CreateInstance(&root, entry));
        EXPECT_EQ(root.exit, MCStateManager::EXIT_SUCCESSFUL) << "entry " << entry;
        EXPECT_FALSE(FEMemcardStateManager::IsRunning()) << "entry " << entry;
        // Lets the ended flow be deleted before the next one is made.
        Frame(1);
    }
    MemcardManager::mMemcardEnabled = true;
    EXPECT_EQ(rec.Take(), "") << "no card call";
    EXPECT_EQ(FEDialogScreen::Get(), nullptr);
}

} // namespace
