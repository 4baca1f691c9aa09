/*
 * Declares the tree-menu flow as a state machine over eFEMemcardState, plus a console-specific
 * subclass. The menu's events, the card library's answers and the ends of child flows all arrive
 * as Handle... overrides, and the current step is held in mCurState. Library answers reach these
 * hooks through the On... entries of MCStateManager, which pass them to a running child first.
 * PS2TreeStateManager keeps the same states and replaces just three hooks.
 */
#pragma once
// Picking a save on the card from a tree menu: the profile or a career to
// load, or a career slot to save into (an existing one to overwrite, or a
// new one while there is room). Button 4 shows a career save's details.

#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

// Forward declarations are enough here, because these types appear only as pointers and references
// in the declarations below.
class FEAnimMenu;
class FETreeDataList;

namespace Qiv::Memcard {
class IMemcardFile;
}

class FEMemcardTreeStateManager : public Qiv::Memcard::MCStateManager {
public:
    enum eEntryPoints {
        ENTRY_LOAD = 0,
        ENTRY_SAVE = 1,
        ENTRY_BOOT_LOAD = 2,
        ENTRY_HUB = 3,
        ENTRY_CAREER = 4
    };
    // The values run from 0 to 24 without a gap, so MEMSTATE_NUM_STATES is both one past the last
    // state and the number of states. A state added at the end has to move it up.
    enum eFEMemcardState {
        MEMSTATE_BACK_OUT_OF_TREE = 0,
        MEMSTATE_CHOOSING_OPTION = 1,
        MEMSTATE_CONFIRM_TOO_MANY_TO_LIST = 2,
        MEMSTATE_CONFIRM_AT_MAX_SAVE_LIMIT = 3,
        MEMSTATE_EXIT_WITHOUT_LOADING = 4,
        MEMSTATE_FINDING_ENTRIES = 5,
        MEMSTATE_FINDING_ENTRIES_DONE = 6,
        MEMSTATE_GOING_TO_POP_SCREEN = 7,
        MEMSTATE_ITEM_CHOSEN = 8,
        MEMSTATE_NO_SAVE_DATA_FOUND = 9,
        MEMSTATE_PUSHING_TREE = 10,
        MEMSTATE_POP_OFF_ALL_SCREENS = 11,
        MEMSTATE_POP_TO_PUSH_TREE = 12,
        MEMSTATE_RELOAD_SCREEN = 13,
        MEMSTATE_RELOAD_LIST = 14,
        MEMSTATE_SET_MONITOR = 15,
        MEMSTATE_SET_MONITOR_DONE = 16,
        MEMSTATE_SET_MONITOR_OFF_TO_EXIT = 17,
        MEMSTATE_SET_MONITOR_OFF_TO_RELOAD = 18,
        MEMSTATE_SET_ACTIVE_CARD = 19,
        MEMSTATE_BUILD_LIST = 20,
        MEMSTATE_IN_DELETE_FLOW = 21,
        MEMSTATE_IN_LOADING_FLOW = 22,
        MEMSTATE_IN_LOADING_HEADER_FLOW = 23,
        MEMSTATE_IN_SAVING_FLOW = 24,
        MEMSTATE_NUM_STATES = 25,
    };
    static constexpr unsigned int kMaxSavesHash = 0x21368B45u;
    static constexpr unsigned int kBackHelpHash = 0x1A294DADu;
    static constexpr unsigned int kCareerLabelHash = 0xF11632B6u;
    static constexpr unsigned int kNewSlotHash = 0xFEE4EF9Eu;
    static constexpr unsigned int kCompletionHash = 0xA65C822Bu;
    static constexpr unsigned int kEnterCompleteMessage = 0x08591BABu;
    static constexpr unsigned int kBootObject = 0x17B1F254u;
    static constexpr unsigned int kScriptShow = 0x1CA7C0u;
    static constexpr unsigned int kScriptHide = 0x16A259u;
    static constexpr unsigned int kPadBack = 0x911AB364u;
    static constexpr unsigned int kPadAccept = 0x406415E3u;
    static constexpr int kCareerLabelSize = 27;

    // The file is kept as a raw pointer, unchecked for null. The class declares no destructor, so
    // destroying the flow does not free the file.
    FEMemcardTreeStateManager(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file, int entryPoint)
        : MCStateManager(parent, entryPoint), mpFile(file) {}
    static FEMemcardTreeStateManager *CreateInstance(FEStateManager *parent, Qiv::Memcard::IMemcardFile *file,
                                                     int entryPoint);

    virtual void SetupHelp();
    // False in this class and true in PS2TreeStateManager, so code shared by both can ask this
    // instead of testing the concrete type.
    virtual bool ShowMaxSaveFilesReached() const { return false; }

    FEAnimMenu *GetScreen() const;
    unsigned int GetMaxNumberOfEntries() const;
    unsigned int GetLoadTitleHash() const;
    unsigned int GetTooManyMsgHash() const;
    unsigned int GetNoSaveDataFound() const;
    unsigned int GetExitWithoutLoadHash() const;
    bool IsCareerFile() const;
    // The rows of the list (built into `rows`), as the menu receives them.
    void BuildNodes(bool withNewSlot, FETreeDataList &rows) const;
    void BuildRoot();
    void BuildPreview();
    void SetupExpandedInfo();
    void RemoveExtraHelp() {}

    void Start() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandlePadBack() override;
    void HandlePadLeft(unsigned int) override;
    void HandlePadButton4() override;
    void HandleOptionSelected(unsigned int option, ePadButton button) override;
    void HandleOptionHighlighted(unsigned int option) override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandleEnterComplete() override;
    void HandleFlowDone() override;
    void HandleChildFlowDone(int exitPoint) override;
    bool HandleIsGameMode(int mode) override;
    // Unplug messages are let through only while the player stands in the tree. In the other
    // states, such as a running load or save, the answer is no.
    bool HandleIsUnplugMessageAllowed() override { return mCurState == MEMSTATE_CHOOSING_OPTION; }
    // Widens the base test, which knows only about dialogs. In MEMSTATE_CHOOSING_OPTION with
    // mExiting false the result is true even though no dialog is up; once ExitFlow has set
    // mExiting, only an open dialog still counts as waiting.
    bool IsWaitingForThePlayer() const override {
        return mWaitingForInput || (mCurState == MEMSTATE_CHOOSING_OPTION && !mExiting);
    }
    void HandleSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState monitor) override;
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void HandleCardRemoved() override;
    void HandleCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void ExitFlow() override;
    // Both ExitFlow overloads are declared here because overriding just one would hide the other
    // by name for callers that hold this type. The exit point is stored first, so it is already in
    // place when the flow ends.
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    int mNumLevels = 1;
    bool mAnimatingIn = false;
    bool mReloadRequest = false;
    bool mExtraInfoDisplayed = false;
    bool mbSafeToExit = false;

protected:
    // Protected rather than private, so that a subclass overriding HandleSetMonitorDone can still
    // reach it.
    void SetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState monitor);
    void SetTreeInput(bool on) const;
    void SendToScreen(unsigned int message) const;
    void HideFileInfo() const;
    int Highlighted() const;
    void BackOrLeft();
    void PopDialogTo(int state);
};

// This console's tree: the maximum-saves notice, an unformatted card that
// still offers a new slot, and a changed card read again.
class PS2TreeStateManager : public FEMemcardTreeStateManager {
public:
    using FEMemcardTreeStateManager::FEMemcardTreeStateManager;
    bool ShowMaxSaveFilesReached() const override { return true; }
    // These two are virtual in the base, so the routing in MCStateManager reaches the replacements
    // without knowing which tree is running.
    void HandleSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState monitor) override;
    void HandleCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
};
