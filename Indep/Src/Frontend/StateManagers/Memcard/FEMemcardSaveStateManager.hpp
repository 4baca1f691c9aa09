/*
 * Declares three state machines built on MCStateManager, which supplies the current state, the
 * exit point and the child handling they share. The card library's replies arrive through the
 * overridden handlers, and each class keeps the file it works on in mpFile. Save and load have a
 * generic base and a console subclass that CreateInstance picks, with virtual methods for the
 * points where they differ. The autosave flow is a single class that the other two push as their
 * last step.
 */
#pragma once
// The flows of one card operation on one save file: the save, the load and
// the autosave switch. A save turns the card monitor off, the library's
// autosave off, writes, then switches the autosave back on; a load turns
// the monitor off, reads, then switches the autosave back on.

#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

namespace Qiv::Memcard {
// A forward declaration is enough, since this header handles the file by pointer and does not look
// inside it.
class IMemcardFile;
}

class FEMemcardSaveStateManager : public Qiv::Memcard::MCStateManager {
public:
    // Entry points travel as plain int, and the flows number them differently: ENTRY_DEFAULT is 4
    // here but 0 in the load flow. A caller has to take the value from the enum of the flow it
    // creates.
    enum eEntryPoints {
        ENTRY_SAVE = 0,
        ENTRY_SAVE_AUTOLOGIN = 1,
        ENTRY_SAVE_CHANGES = 2,
        ENTRY_SAVE_CREATE_FLOW = 3,
        ENTRY_DEFAULT = 4,
    };
    // States are numbered per flow as well. MEMSTATE_POP_TO_EXIT is 3 here and 6 in the load flow,
    // so a state number means nothing without its class.
    enum eFEMemcardState {
        MEMSTATE_CONFIRM_SAVE = 0,
        MEMSTATE_CONFIRM_SAVE_PROMPT = 1,
        MEMSTATE_SAVING = 2,
        MEMSTATE_POP_TO_EXIT = 3,
        MEMSTATE_DISABLING_AUTOSAVE_FOR_SAVE = 4,
        MEMSTATE_REENABLE_AUTOSAVE_FLOW = 5,
    };
    // The file is kept as a bare pointer that the flow does not delete, so it must outlive the
    // flow.
    FEMemcardSaveStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    static FEMemcardSaveStateManager *CreateInstance(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file,
                                                     int entryPoint);
    // The generic flow saves without asking; a subclass overrides this to put the question before
    // the write.
    virtual bool ShowDestructiveSavePromt() const { return false; }
    unsigned int GetConfirmSaveMsgHash() const;
    unsigned int GetSavePromtHash() const;

    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleChildFlowDone(int exitPoint) override;
    bool HandleIsGameMode(int mode) override { return mode == kModeSave; }
    void HandleSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) override;
    void HandleSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                               OvurmcIface::AutosaveState) override;
    void HandleSaveDone(const char *name) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void HandleCardRemoved() override;
    // A changed card is handled as a removed one, because the card the operation was meant for is
    // gone either way.
    void HandleCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override { HandleCardRemoved(); }
    void ExitFlow() override;
    // The exit point is stored first because ExitFlow() may only pop a dialog and finish in a
    // later pass; the value has to survive until then. Both overloads are overridden here, as
    // overriding one alone would hide the other in this class.
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    // True once the write has been requested. From then on HandleCardRemoved does nothing and the
    // end of the flow depends on HandleSaveDone or HandleFailed.
    bool mbStartedSave = false;

protected:
    // With false, a RESULT_RETRY during the write is treated like any other failure.
    virtual bool RetryOnFailure() const { return false; }
    void ReenableAutosave();
};

// This console's save flow: a file already on the card asks before it is
// overwritten, and a retry writes again.
class PS2SaveStateManager : public FEMemcardSaveStateManager {
public:
    using FEMemcardSaveStateManager::FEMemcardSaveStateManager;
    bool ShowDestructiveSavePromt() const override;

protected:
    // No count is kept, so the write is repeated for as long as the library answers with
    // RESULT_RETRY.
    bool RetryOnFailure() const override { return true; }
};

class FEMemcardLoadStateManager : public Qiv::Memcard::MCStateManager {
public:
    enum eEntryPoints { ENTRY_DEFAULT = 0, ENTRY_SILENT_LOAD = 1, ENTRY_LOAD_HEADER = 2 };
    enum eFEMemcardState {
        MEMSTATE_ABORTED_LOAD = 0,
        MEMSTATE_ABORTED_LOAD_WRONG_GAME_VERSION = 1,
        MEMSTATE_CONFIRM_DESTRUCTIVE_LOAD = 2,
        MEMSTATE_DISABLING_AUTOSAVE_FOR_LOAD = 3,
        MEMSTATE_DISABLING_MONITOR = 4,
        MEMSTATE_LOADING = 5,
        MEMSTATE_POP_TO_EXIT = 6,
        MEMSTATE_SET_MONITOR = 7,
        MEMSTATE_REENABLE_AUTOSAVE_FLOW = 8,
    };
    static constexpr unsigned int kAbortedLoadHash = 0x8838942Du;
    static constexpr unsigned int kWrongVersionHash = 0x99C1B48Au;

    FEMemcardLoadStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    static FEMemcardLoadStateManager *CreateInstance(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file,
                                                     int entryPoint);
    // Depends on the entry point as well as on the file, since silent and header loads must not
    // stop for a question.
    virtual bool ShowDestructiveLoadPromt() const;
    virtual unsigned int GetDestructiveLoadHash() const;

    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleChildFlowDone(int exitPoint) override;
    bool HandleIsGameMode(int mode) override { return mode == kModeLoad; }
    void HandleSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) override;
    void HandleSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                               OvurmcIface::AutosaveState) override;
    void HandleLoadDone(const char *name) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void HandleCardRemoved() override;
    void HandleCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override { HandleCardRemoved(); }
    void ExitFlow() override;
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    // Counterpart of mbStartedSave: once the read is requested, a card removal is left to
    // HandleFailed.
    bool mbLoadStarted = false;

protected:
    // Consulted for a RESULT_RETRY while in MEMSTATE_LOADING; a retry asked for in another state
    // ends the load.
    virtual bool RetryOnFailure() const { return false; }
    void Answer(bool affirmative);
};

// Differs from the generic load in one point: a retry result starts the read again instead of
// ending the flow.
class PS2LoadStateManager : public FEMemcardLoadStateManager {
public:
    using FEMemcardLoadStateManager::FEMemcardLoadStateManager;

protected:
    bool RetryOnFailure() const override { return true; }
};

// Switches the library's autosave back on after a save or load, or lets the
// player switch the autosave option on. Always ends successfully: the option
// tells whether autosave is on afterwards.
class FEMemcardEnableAutosaveStateManager : public Qiv::Memcard::MCStateManager {
public:
    // ENTRY_RE_ENABLE is what save and load use and it asks nothing. ENTRY_ENABLE puts the
    // question to the player first, and ENTRY_ENABLE_AUTOMATICALLY skips the question but still
    // resets the tracking values.
    enum eEntryPoints { ENTRY_RE_ENABLE = 0, ENTRY_ENABLE = 1, ENTRY_ENABLE_AUTOMATICALLY = 2 };
    enum eFEMemcardState {
        MEMSTATE_CONFIRM_ENABLE_AUTOSAVE_OPTION = 0,
        MEMSTATE_REENABLE_AUTOSAVE = 1,
        MEMSTATE_CONFIRM_AUTOSAVE_DISABLED = 2,
        MEMSTATE_ENABLING_AUTOSAVE_OPTION = 3,
    };
    static constexpr unsigned int kConfirmEnableHash = 0xB33794E9u;
    static constexpr unsigned int kAutosaveDisabledHash = 0xB04DA4ADu;

    FEMemcardEnableAutosaveStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file,
                                        int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    // Made directly, with no console subclass. The parent hands the new object on as its child
    // flow.
    static FEMemcardEnableAutosaveStateManager *
    CreateInstance(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint) {
        return new FEMemcardEnableAutosaveStateManager(parent, file, entryPoint);
    }
    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandleSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                               OvurmcIface::AutosaveState state) override;
    void HandleFailed(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override;

    // May be null. Enabling the option then resets the autosave tracking of all files the
    // interface knows, not of one.
    Qiv::Memcard::IMemcardFile *mpFile = nullptr;

private:
    void Answer(bool affirmative);
};

// The autosave option (0 or 1).
bool MemcardAutosaveOptionOn();
// Changes the stored option alone; the library's own autosave is switched by SetAutosave requests
// to the manager.
void MemcardSetAutosaveOption(bool on);
