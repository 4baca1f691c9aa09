#pragma once
// The top memory-card flow, the one the rest of the front end starts: its
// entry point names the card operation. This is its least form: the boot
// check, the boot-time auto-load (profile, then career; a file the card does
// not have yet is created and written at once) and the saves (autosave and
// plain save of the profile and the career) run in this flow itself, without
// dialogs of their own; a library question is answered as a player going on
// would, once per request. The other
// entry points end the flow as failed. With no card in use it writes the
// profile through the savable records into a body of its own and ends at
// once (exit point 1 saved, 0 not), as callers that only need a save's body
// rely on.

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <vector>

namespace Qiv::Memcard {
class IMemcardFile;
class MemcardManager;
} // namespace Qiv::Memcard

class FEMemcardStateManager : public FEStateManager, public Qiv::Memcard::MCStateManager {
public:
    enum eEntryPoints {
        ENTRY_AUTOLOAD = 0,
        ENTRY_AUTOSAVE = 1,
        ENTRY_AUTOSAVE_CAREER = 2,
        ENTRY_AUTOSAVE_PROFILE = 3,
        ENTRY_BOOTCHECK = 4,
        ENTRY_DELETE_SHADOW = 5,
        ENTRY_ENABLE_AUTOSAVE_OPTION = 6,
        ENTRY_FIND_NUM_ALIAS = 7,
        ENTRY_FIND_NUM_CAREER = 8,
        ENTRY_FIND_OLD_ENTRIES = 9,
        ENTRY_LOAD_CURRENT = 10,
        ENTRY_LOAD_SHADOW = 11,
        ENTRY_NEW_ALIAS = 12,
        ENTRY_NEW_CAREER = 13,
        ENTRY_PROMPT_CREATE_CAREER = 14,
        ENTRY_SAVE_AUTOLOGIN = 15,
        ENTRY_SAVE_CHANGES = 16,
        ENTRY_SAVE_CHANGES_PROFILE_ONLY = 17,
        ENTRY_SAVE_CHANGES_CAREER_ONLY = 18,
        ENTRY_SAVE_CAREER = 19,
        ENTRY_SAVE_PROFILE = 20,
        ENTRY_SAVE_SHADOW = 21,
        ENTRY_SET_ACTIVE_CARD = 22,
        ENTRY_TREE_CAREER = 23,
        ENTRY_TREE_SAVE_ALIAS = 24,
        ENTRY_TREE_LOAD_ALIAS = 25,
        ENTRY_TREE_SAVE_CAREER = 26,
        ENTRY_TREE_LOAD_CAREER = 27,
        ENTRY_TREE_HUB = 28,
    };
    enum eFEMemcardState {
        MEMSTATE_BOOTCHECK = 0,
        MEMSTATE_IN_AUTOLOAD_FLOW = 1,
        MEMSTATE_IN_AUTOSAVE_FLOW = 2,
        MEMSTATE_IN_CREATE_FLOW_CAREER = 3,
        MEMSTATE_IN_CREATE_FLOW_PROFILE = 4,
        MEMSTATE_IN_SAVING_FLOW_PROFILE = 8,
        MEMSTATE_IN_SAVING_FLOW_CAREER = 9,
        MEMSTATE_POP_TO_EXIT = 19,
    };
    // The states of the landed least form with no card in use.
    enum { STATE_SAVING = 1, STATE_DONE = 2 };

    FEMemcardStateManager(FEStateManager *parent, int entryPoint);
    ~FEMemcardStateManager() override;
    // The card flow that exists, or null.
    static inline FEMemcardStateManager *sInstance = nullptr;
    static FEMemcardStateManager *CreateInstance(FEStateManager *parent, int entryPoint);
    // A card flow has started and not ended yet.
    static bool IsRunning() { return sInstance && !sInstance->mEnded; }
    void Start() override;
    // Once per front-end frame, before the manager's update.
    void Update();
    virtual void ProcessEntryPoint();
    virtual void ExitFlow();
    void ExitFlow(int exitPoint) {
        mExitPoint = exitPoint;
        ExitFlow();
    }

    // Card events (each ends its task once handled).
    void OnBootupCheckDone(OvurmcIface::CardStatus status, const OvurmcIface::BootupCheckResults &) override;
    void OnFindEntriesDone(OvurmcIface::CardStatus status) override;
    void OnLoadDone(const char *name) override;
    void OnSaveDone(const char *name) override;
    void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) override;
    void OnClearMessage() override;
    void OnRetry(OvurmcIface::CardStatus status) override;
    void OnCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override;
    void OnCardChecked(const OvurmcIface::CardInfo *) override;
    void OnCardRemoved() override;
    void OnDeleteDone(const char *) override;
    void OnSaveCheckDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override;
    void OnSetActiveCardDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override;
    void OnSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                           OvurmcIface::AutosaveState) override;
    void OnSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) override;

    // The body of the last profile saved without a card (empty before any),
    // and how many such saves ran.
    static const std::vector<char> &GetLastSavedProfile() { return sLastProfile; }
    static int GetNumSaves() { return sNumSaves; }
    static int GetLastEntryPoint() { return sLastEntryPoint; }
    static void ResetSaves();

private:
    // What the flow is doing with mpFile while its state is an auto-load,
    // autosave or save state.
    enum Step { STEP_NONE, STEP_FINDING, STEP_LOADING, STEP_CREATING, STEP_SAVING };

    enum Request { REQUEST_NONE, REQUEST_FIND, REQUEST_LOAD, REQUEST_SAVE, REQUEST_SAVE_SILENT };
    void Ask(Request request, Qiv::Memcard::IMemcardFile *file);

    static Qiv::Memcard::MemcardManager *Manager();
    static bool CardInUse();
    void SaveWithoutCard();
    Qiv::Memcard::IMemcardFile *Profile() const;
    Qiv::Memcard::IMemcardFile *Career() const;
    static const char *Kind(const Qiv::Memcard::IMemcardFile *file);
    static bool AutosaveOn();
    static void PrintCareer(const char *what, const Qiv::Memcard::IMemcardFile *file);

    void AutoLoadStart();
    void CreateFile(Qiv::Memcard::IMemcardFile *file);
    void AutoSaveStart();
    void SaveFile(Qiv::Memcard::IMemcardFile *file, bool silent);
    // One save flow (profile or career) ended successfully.
    void SavingDone();

    Qiv::Memcard::IMemcardFile *mpFile = nullptr;
    Step mStep = STEP_NONE;
    // The file named by an autosave entry point; null: profile and career.
    Qiv::Memcard::IMemcardFile *mpAutosaveFile = nullptr;
    bool mEnded = false;
    Request mRequest = REQUEST_NONE;
    Qiv::Memcard::IMemcardFile *mpRequestFile = nullptr;
    // A library question waits for its answer.
    bool mAnswer = false;
    unsigned int mChoices = 0;
    int mQuestions = 0;

    static std::vector<char> sLastProfile;
    static int sNumSaves;
    static int sLastEntryPoint;
};
