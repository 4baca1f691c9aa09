#pragma once
// The top memory-card flow, the one the rest of the front end starts: its
// entry point names the card operation. It runs the boot check itself and
// starts the child flows for the rest (auto-load, autosave, save, load,
// create, the save-slot tree, the autosave switch), chains profile before
// career, and ends with an exit point for its parent. With no card in use
// it writes the profile through the savable records into a body of its own
// and ends at once (exit point 1 saved, 0 not), as callers that only need a
// save's body rely on.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

#include <vector>

namespace Qiv::Memcard {
class IMemcardFile;
} // namespace Qiv::Memcard

class FEMemcardStateManager : public Qiv::Memcard::MCStateManager, public IUnplugErrorAllowable {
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
        MEMSTATE_IN_DELETE_SHADOW_FLOW = 5,
        MEMSTATE_IN_LOAD_FLOW = 6,
        MEMSTATE_IN_SAVE_FLOW = 7,
        MEMSTATE_IN_SAVING_FLOW_PROFILE = 8,
        MEMSTATE_IN_SAVING_FLOW_CAREER = 9,
        MEMSTATE_IN_SHADOW_FLOW = 10,
        MEMSTATE_IN_TREE_FLOW_ALIAS = 11,
        MEMSTATE_IN_TREE_FLOW_BOOT = 12,
        MEMSTATE_IN_TREE_FLOW_CAREER = 13,
        MEMSTATE_IN_TREE_FLOW_CAREER_HUB = 14,
        MEMSTATE_REENABLE_AUTOSAVE_FLOW = 15,
        MEMSTATE_ENABLE_AUTOSAVE_FLOW = 16,
        MEMSTATE_SET_ACTIVE_CARD = 17,
        MEMSTATE_FIND_CAREERS = 18,
        MEMSTATE_POP_TO_EXIT = 19,
        MEMSTATE_NUM_STATES = 20,
    };
    // The states of the flow with no card in use.
    enum { STATE_SAVING = 100, STATE_DONE = 101 };
    static constexpr unsigned int kFindingProfilesHash = 0x1F2BF631u;

    FEMemcardStateManager(FEStateManager *parent, int entryPoint);
    ~FEMemcardStateManager() override;
    // The card flow that exists, or null.
    static inline FEMemcardStateManager *sInstance = nullptr;
    static FEMemcardStateManager *CreateInstance(FEStateManager *parent, int entryPoint);
    // A card flow has started and not ended yet.
    static bool IsRunning() { return sInstance && !sInstance->mEnded; }
    // A running card flow that is not waiting for the player's answer.
    static bool IsBusy();
    void Start() override;
    virtual void ProcessEntryPoint();
    virtual bool ShowAutosaveOverwriteConfirmDialog() const { return false; }
    void ExitFlow() override;
    void ExitFlow(int exitPoint) override {
        mExitPoint = exitPoint;
        ExitFlow();
    }
    bool IsUnplugMessageAllowed() override { return OnUnplugMessageAllowed(); }

    void HandleStateChange() override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandleButtonPressed(unsigned int buttonHash) override;
    void HandleBootupCheckDone(OvurmcIface::CardStatus status,
                               const OvurmcIface::BootupCheckResults &) override;
    void HandleSetActiveCardDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) override;
    void HandleFindEntriesDone(OvurmcIface::CardStatus status) override;
    void HandleFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void HandleCardChecked(const OvurmcIface::CardInfo *) override {}

    // The body of the last profile saved without a card (empty before any),
    // and how many such saves ran.
    static const std::vector<char> &GetLastSavedProfile() { return sLastProfile; }
    static int GetNumSaves() { return sNumSaves; }
    static int GetLastEntryPoint() { return sLastEntryPoint; }
    static void ResetSaves();

private:
    static bool CardInUse();
    void SaveWithoutCard();
    Qiv::Memcard::IMemcardFile *Profile() const;
    Qiv::Memcard::IMemcardFile *Career() const;
    void StartSaveChanges();
    void PushCreate(Qiv::Memcard::IMemcardFile *file, int state);

    bool mEnded = false;
    static std::vector<char> sLastProfile;
    static int sNumSaves;
    static int sLastEntryPoint;
};

// One line per save file the card flows wrote or read: what a career file
// carries of the player's progress.
void MemcardReportFile(const char *what, const Qiv::Memcard::IMemcardFile *file);
