/*
 * Declares two state machines built on MCStateManager, one that loads at boot and one that saves
 * in the background. Each is given its file and entry point by its creator, then runs from Start
 * through ChangeState-style steps held in mCurState, with results, button presses and finished
 * child flows coming back through the Handle overrides. Both leave through ExitFlow, and the
 * overload with an argument records the exit code before the plain one runs. A platform variant of
 * the loader changes a single policy answer and inherits the rest.
 */
#pragma once
// The card flows the player does not ask for: the boot-time auto-load
// (profile, then career; what the card lacks is created, several careers
// are offered in the save-slot tree) and the autosave (profile, then
// career, with the autosave icon; a library autosave left off, as after a
// card was pulled, asks the player whether to go on autosaving).

#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

namespace Qiv::Memcard {
class IMemcardFile;
}

class FEMemcardAutoLoadStateManager : public Qiv::Memcard::MCStateManager {
public:
    enum eEntryPoints { ENTRY_DEFAULT = 0, ENTRY_AUTO_LOAD_BOTH = 1 };
    enum eFEMemcardState {
        MEMSTATE_AUTOLOAD_FIND_ENTRIES = 0,
        MEMSTATE_AUTOLOAD_PROFILE_TOO_MANY_ENTRIES = 1,
        MEMSTATE_IN_CREATE_FLOW = 2,
        MEMSTATE_IN_LOAD_FLOW = 3,
        MEMSTATE_IN_TREE_FLOW_BOOT = 4,
        MEMSTATE_POP_TO_EXIT = 5,
        MEMSTATE_PUSH_TREE = 6,
    };
    static constexpr unsigned int kTooManyProfilesHash = 0x30076B00u;

    FEMemcardAutoLoadStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    static FEMemcardAutoLoadStateManager *CreateInstance(FEStateManager *parent,
                                                         Qiv::Memcard::IMemcardFile *file, int entryPoint);
    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleScreenTick() override;
    void HandleChildFlowDone(int exitPoint) override;
    // Answers for load mode except while the create flow runs as a child, because that flow writes
    // to the card and itself answers for kModeSave. In state 2 a query for kModeLoad therefore
    // gives false; in state 3 it gives true.
    bool HandleIsGameMode(int mode) override {
        return mode == kModeLoad && mCurState != MEMSTATE_IN_CREATE_FLOW;
    }
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void ExitFlow() override;
    // The code is stored first because the overload without arguments can only learn it from
    // mExitPoint.
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    bool mPushTreeManager = false;

protected:
    // This console creates the profile when its auto-load fails.
    virtual bool CreateProfileOnFailure() const { return false; }
    void LoadFirstEntry();
    void PushTree();
};

// Inherits the constructors and the whole flow; the one difference is the answer given when an
// auto-load fails.
class PS2FEMemcardAutoLoadStateManager : public FEMemcardAutoLoadStateManager {
public:
    using FEMemcardAutoLoadStateManager::FEMemcardAutoLoadStateManager;

protected:
    // True here, where the base class says false, so the shared flow can ask this question without
    // knowing the platform.
    bool CreateProfileOnFailure() const override { return true; }
};

class FEMemcardAutoSaveStateManager : public Qiv::Memcard::MCStateManager {
public:
    enum eEntryPoints { ENTRY_DEFAULT = 0, ENTRY_AUTOSAVE_CAREER = 1, ENTRY_AUTOSAVE_PROFILE = 2 };
    enum eFEMemcardState {
        MEMSTATE_AUTOSAVING_WITH_ICON = 0,
        MEMSTATE_AUTOSAVING_WITHOUT_ICON = 1,
        MEMSTATE_CONFIRM_AUTOSAVE_DISABLED = 2,
        MEMSTATE_CONFIRM_CARD_REMOVED = 3,
        MEMSTATE_REENABLE_AUTOSAVE_FLOW = 4,
        MEMSTATE_REENABLE_AUTOSAVE_FLOW_TO_EXIT = 5,
        MEMSTATE_RETRYING_AUTOSAVE = 6,
        MEMSTATE_SAVING = 7,
        MEMSTATE_IN_SAVE_FLOW = 8,
    };
    static constexpr unsigned int kAutosaveDisabledHash = 0xB04DA4ADu;
    // The front end's pause reason of a card dialog during a race.
    static constexpr int AUTOSAVE_ERROR = 11;

    FEMemcardAutoSaveStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    static FEMemcardAutoSaveStateManager *CreateInstance(FEStateManager *parent,
                                                         Qiv::Memcard::IMemcardFile *file, int entryPoint) {
        return new FEMemcardAutoSaveStateManager(parent, file, entryPoint);
    }
    void Start() override;
    virtual void StartAutosaveFlow(bool useIcon);
    bool IsPauseNeeded() const override;
    void RequestPause() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleChildFlowDone(int exitPoint) override;
    // Unlike the loader, this manager answers for save mode in every state, the confirmation
    // dialogs included.
    bool HandleIsGameMode(int mode) override { return mode == kModeSave; }
    void HandleSaveDone(const char *name) override;
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleRetry(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void ExitFlow() override;
    // Overriding one overload would hide the other, so both are declared in this class and callers
    // can use either.
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    bool mUseAutosaveIcon = false;
    bool mJustEnableOnce = false;

private:
    void Answer(bool affirmative);
    // Covers states 0 and 1, the write with or without the icon. MEMSTATE_SAVING, value 7, is not
    // included in spite of its name, so a new state that counts as autosaving has to be added here
    // by hand.
    bool Saving() const {
        return mCurState == MEMSTATE_AUTOSAVING_WITH_ICON || mCurState == MEMSTATE_AUTOSAVING_WITHOUT_ICON;
    }
};
