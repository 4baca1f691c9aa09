#pragma once
// The base of every memory-card flow: a front-end state manager that drives
// the memory-card manager and hears the library's answers. An answer always
// reaches the innermost running flow; the library's own messages show in the
// modal dialog and the player's button goes back to the library.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

class MemcardManager;

class MCStateManager : public FEStateManager {
public:
    // How a memory-card flow ended, as its parent sees it.
    enum eExitPoints {
        EXIT_NONE = 0,
        EXIT_SUCCESSFUL = 1,
        EXIT_FAILED = 2,
        EXIT_CREATE_NO_MEMCARD = 3,
        EXIT_CONTINUE_CAREER = 4,
        EXIT_NEW_CAREER = 5,
        EXIT_CARD_REMOVED = 6,
        EXIT_USER_BACKED_OUT = 7,
    };
    // The game mode every memory-card flow answers.
    static constexpr int eFE_GAME_MODE_MEMCARD = 17;
    // The operation codes of a delete, a load and a save.
    static constexpr int kModeDelete = 24;
    static constexpr int kModeLoad = 25;
    static constexpr int kModeSave = 26;

    explicit MCStateManager(FEStateManager *parent = nullptr, int entryPoint = 0);
    ~MCStateManager() override;
    void Start() override {}
    bool HandleIsGameMode(int mode) override;
    void HandleScreenDestructed() override;

    // Callback entries: each goes to the deepest child flow.
    virtual void OnBootupCheckDone(OvurmcIface::CardStatus status,
                                   const OvurmcIface::BootupCheckResults &results);
    virtual void OnCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status);
    virtual void OnCardChecked(const OvurmcIface::CardInfo *info);
    virtual void OnCardRemoved();
    virtual void OnDeleteDone(const char *name);
    virtual void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status);
    virtual void OnFindEntriesDone(OvurmcIface::CardStatus status);
    virtual void OnLoadDone(const char *name);
    virtual void OnRetry(OvurmcIface::CardStatus status);
    virtual void OnSaveDone(const char *name);
    virtual void OnSaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status);
    virtual void OnSetActiveCardDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status);
    virtual void OnSetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                                   OvurmcIface::AutosaveState state);
    virtual void OnSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state);
    virtual void OnShowMessage(const char16_t *text, unsigned int numButtons, const char16_t *const *buttons);
    virtual void OnClearMessage();
    virtual bool OnMessageDone(unsigned int buttonHash);
    virtual bool OnUnplugMessageAllowed();

    // Hooks of the concrete flows.
    virtual void HandleBootupCheckDone(OvurmcIface::CardStatus, const OvurmcIface::BootupCheckResults &) {}
    virtual void HandleCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void HandleCardChecked(const OvurmcIface::CardInfo *) {}
    virtual void HandleCardRemoved() {}
    virtual void HandleDeleteDone(const char *) {}
    virtual void HandleFailed(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void HandleFindEntriesDone(OvurmcIface::CardStatus) {}
    virtual void HandleLoadDone(const char *) {}
    virtual void HandleRetry(OvurmcIface::CardStatus) {}
    virtual void HandleSaveDone(const char *) {}
    virtual void HandleSaveCheckDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void HandleSetActiveCardDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void HandleSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                                       OvurmcIface::AutosaveState) {}
    virtual void HandleSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) {}
    virtual void HandleShowMessage(const char16_t *text, unsigned int numButtons,
                                   const char16_t *const *buttons);
    virtual void HandleClearMessage();
    virtual void HandleMessageDone() {}
    virtual bool HandleIsUnplugMessageAllowed() { return false; }

    virtual bool IsMemcardDialogUp() const;
    virtual bool IsPauseNeeded() const { return false; }
    virtual void RequestPause() {}
    virtual void ExitFlow();
    virtual void ExitFlow(int exitPoint) {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    void PushMCChildManager(MCStateManager *child, int state);
    void SwitchMCChildManager(MCStateManager *child, int state);
    OvurmcIface::MessageChoices TranslateButtonHash(unsigned int buttonHash) const;
    void ShowAutosaveIcon();
    void HideAutosaveIcon();
    virtual void PushBackdrop() {}
    virtual void PopBackdrop() {}

    // The library's messages shown before a card operation.
    static void ShowLibraryMessages();
    static MemcardManager *Manager();
    MCStateManager *GetMCChild() const { return mpChild; }
    bool IsExiting() const { return mExiting; }
    bool IsWaitingForInput() const { return mWaitingForInput; }
    // Whether the flow stands still until the player answers: a dialog's
    // buttons here, a menu of saves in the tree flow.
    virtual bool IsWaitingForThePlayer() const { return mWaitingForInput; }
    bool IsWaitingForLibraryInput() const { return mWaitingForOvurMemcardInput; }
    bool IsAutosaveIconShowing() const { return mAutosaveIconShowing; }

    static constexpr const char *kAutosaveOverlay = "Autosave_Overlay.fng";
    static constexpr const char *kPausePackage = "X360_Pause.fng";
    static constexpr unsigned int kOverlayShow = 0x1B244EC4u;
    static constexpr unsigned int kOverlayHide = 0xBE3E422Bu;

protected:
    // The pause package's error screen goes before a dialog or an ending.
    static void PopPauseError();
    static void TaskDone();

    bool mExiting = false;
    bool mWaitingForInput = false;
    bool mOvurMemcardMessageUp = false;
    bool mAutosaveIconShowing = false;
    bool mPauseRequested = false;
    OvurmcIface::MessageChoices mLastchoice = OvurmcIface::CHOICE_NONE;
    MCStateManager *mpChild = nullptr;
    bool mWaitingForOvurMemcardInput = false;
};

} // namespace Qiv::Memcard
