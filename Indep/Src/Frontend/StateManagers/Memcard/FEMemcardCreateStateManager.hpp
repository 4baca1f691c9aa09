/*
 * Declares the creation flow, its platform variant and the child flow that looks for earlier
 * saves. The creation flow holds two file pointers, so it can make a profile and then return to
 * the career that was requested. Virtual questions such as ShowCreateConfirmation decide which
 * dialogs appear, while the state values drive HandleStateChange and HandleShowDialog. The child
 * reports back through HandleChildFlowDone, after which the career is written.
 */
#pragma once
// Making a new profile or career: the confirmation, room on the card, the
// autosave warnings, the profile's name on the on-screen keyboard, the
// driving-assist level, then the write. A career asked for without a loaded
// profile makes the profile first. A new career also looks for earlier
// titles' saves, each of which brings repair markers.

#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

namespace Qiv::Memcard {
class IMemcardFile;
}

class FEMemcardCreateStateManager : public Qiv::Memcard::MCStateManager {
public:
    // ENTRY_BOOT_CREATE skips the card search and relies on the entries the memcard manager
    // already knows.
    enum eEntryPoints { ENTRY_DEFAULT = 0, ENTRY_BOOT_CREATE = 1 };
    // The states with POP or BACK and FORWARD in their names are passed through after a dialog or
    // keyboard closes; the two IN states last while a child flow runs and identify it when it
    // ends.
    enum eFEMemcardState {
        MEMSTATE_ASSIST_LEVEL_PROMT = 0,
        MEMSTATE_AUTOSAVE_WARNING1 = 1,
        MEMSTATE_AUTOSAVE_WARNING2 = 2,
        MEMSTATE_CONFIRM_AUTOSAVE_DISABLED = 3,
        MEMSTATE_CONFIRM_CREATE = 4,
        MEMSTATE_CONTINUE_WITHOUT_SAVING = 5,
        MEMSTATE_ENTER_NAME = 6,
        MEMSTATE_ENTER_NAME_BACK = 7,
        MEMSTATE_ENTER_NAME_FORWARD = 8,
        MEMSTATE_EMPTY_NAME = 9,
        MEMSTATE_EMPTY_NAME_POP = 10,
        MEMSTATE_FINDING_ENTRIES = 11,
        MEMSTATE_FINDING_ENTRIES_DONE = 12,
        MEMSTATE_NOT_ENOUGH_SLOTS = 13,
        MEMSTATE_POP_TO_CONFIRM_CREATE = 14,
        MEMSTATE_POP_TO_CONTINUE_WITHOUT_SAVING = 15,
        MEMSTATE_SAVE = 16,
        MEMSTATE_IN_SAVING_FLOW = 17,
        MEMSTATE_IN_FINDING_OLD_ENTRIES = 18,
    };
    static constexpr unsigned int kProfileBeforeCareerHash = 0x5836B63Au;
    static constexpr unsigned int kDefaultNameHash = 0xDE2F0F6Fu;
    static constexpr unsigned int kKeyboardTitleHash = 0x91681B6Cu;
    static constexpr unsigned int kEmptyNameHash = 0x9467F974u;
    static constexpr unsigned int kAutosaveDisabledHash = 0xB04DA4ADu;
    static constexpr unsigned int kAssistLevelHash = 0x2B01FEECu;
    // The order matters: the position of a button, 0 to 2, is the assist level that gets stored.
    static constexpr unsigned int kAssistButtons[3] = {0xD18E484Eu, 0x8B139859u, 0xDD697FF5u};
    static constexpr unsigned int kProfileBeforeCareerButtons[2] = {0x1A294DADu, 0x8098A54Cu};
    static constexpr unsigned int kTextEntryHash = 0x8F095FD5u;
    // Size in bytes including the terminator, so a name has at most 30 single-byte characters.
    static constexpr int kProfileNameSize = 31;

    // Both pointers start on the same file; a difference between them later means a profile is
    // being made ahead of a career.
    FEMemcardCreateStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file), mpOriginalFile(file) {}
    static FEMemcardCreateStateManager *CreateInstance(FEStateManager *parent,
                                                       Qiv::Memcard::IMemcardFile *file, int entryPoint);

    virtual bool CanEnableAutosave() const;
    virtual bool ShowAssistDialogInCreateFlow() const { return true; }
    virtual bool ShowAutoSavePromptsInCreateFlow() const;
    // Also decides where backing out leads: to this question if it is shown, otherwise out of the
    // flow.
    virtual bool ShowCreateConfirmation() const;
    virtual bool ShowContinueWithoutSaving() const;
    virtual bool SaveInCreateFlow() const { return true; }
    // When false, accepting the first warning goes straight to the keyboard.
    virtual bool ShowSecondAutosaveWarning() const { return true; }
    virtual bool ResetToDefault();

    unsigned int GetConfirmCreateMsgHash() const;
    unsigned int GetContinueWithoutSaving() const;
    unsigned int GetNoFreeSlotsMsgHash() const;
    unsigned int GetMaxNumberOfEntries() const;

    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandlePadStart() override;
    void HandleScreenConstructed() override;
    void HandleChildFlowDone(int exitPoint) override;
    bool HandleIsGameMode(int mode) override { return mode == kModeSave; }
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void ExitFlow() override;
    // The code has to be in place first, since the plain overload compares mExitPoint with
    // EXIT_FAILED to decide whether a career follows.
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    // The file being worked on now, which Start may switch to the active profile.
    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    // The file the caller asked for. It keeps its value during the detour, as it is the way back
    // to the career.
    Qiv::Memcard::IMemcardFile *mpOriginalFile = nullptr;
    // Holds the suggested name handed to the keyboard; the text finally typed is read from
    // gKeyboardManager.
    char mProfileName[kProfileNameSize] = {};
    // Set once the profile half is over, whether or not it reached a card, so Start can tell a
    // fresh request from the career half.
    bool mJustSavedAlias = false;

private:
    bool ProfileBeforeCareer() const;
    void EnterNameForward();
    void AnswerDialog(int button, bool back);
};

// Adds nothing but the inherited constructors, so the base class answers apply unchanged.
class PS2FEMemcardCreateStateManager : public FEMemcardCreateStateManager {
public:
    using FEMemcardCreateStateManager::FEMemcardCreateStateManager;
};

class FEMemcardFindOldEntriesStateManager : public Qiv::Memcard::MCStateManager {
public:
    enum eFEMemcardState {
        MEMSTATE_FINDING_OLD_TITLE_A_ENTRIES = 0,
        MEMSTATE_FINDING_OLD_TITLE_A_COLLECTORS_ENTRIES = 1,
        MEMSTATE_FINDING_OLD_TITLE_B_ENTRIES = 2,
        MEMSTATE_FINDING_OLD_TITLE_B_COLLECTORS_ENTRIES = 3,
        MEMSTATE_CONFIRM_FOUND_OLD_ENTRY = 4,
        MEMSTATE_POP_TO_EXIT = 5,
    };
    static constexpr unsigned int kRewardHash = 0x84B62CBFu;
    // Markers for each earlier title found.
    static constexpr int kRepairsPerTitle = 3;
    // Multiplied by the number of titles found, not by the number of saves or editions.
    static constexpr int kTotalRepairsPerTitle = 1;

    // Passes 0 as the entry point, because this flow has a single way in.
    explicit FEMemcardFindOldEntriesStateManager(FEStateManager *parent) : MCStateManager(parent, 0) {}
    static FEMemcardFindOldEntriesStateManager *CreateInstance(FEStateManager *parent) {
        return new FEMemcardFindOldEntriesStateManager(parent);
    }
    virtual bool DoEarlierTitleBCheck() const { return true; }

    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleFlowDone() override;
    // Counts as save mode although it only searches, in line with the create flow that pushes it.
    bool HandleIsGameMode(int mode) override { return mode == kModeSave; }
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void HandleClearMessage() override;
    void ExitFlow() override;
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    // Set by either edition of the title; both flags together decide whether a reward is shown and
    // how large it is.
    bool mFoundEarlierTitleAEntries = false;
    bool mFoundEarlierTitleBEntries = false;
    // Asks ExitFlow to take one extra step through MEMSTATE_POP_TO_EXIT while a dialog screen is
    // still present.
    bool mShouldClearMessages = false;

private:
    // The common end of the searches, reached from more than one state, so the choice between
    // reward and plain exit is made in one place.
    void AfterTitleB();
};
