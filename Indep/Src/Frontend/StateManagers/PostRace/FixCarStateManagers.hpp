/*
 * Declares two child flows of the same shape, each started by its parent, driven by dialog buttons
 * and ended by an exit reason. Each keeps a plain pointer to a damage record it does not own and
 * carries its progress in the state inherited from the base. The state numbers belong to one flow
 * only and must not be mixed between the two.
 */
#pragma once
// The repair flows before a restart: a damaged car may be repaired with a
// repair marker or cash, or restarted as it is; a totalled car only with a
// totalled-repair marker. They work on the parent's damage record and
// answer the parent with their exit point (restart or cancel).

#include "Frontend/StateManagers/FEStateManager.hpp"

namespace DALCareerCommands {
// A forward declaration is enough here, since the flows hold only a pointer; code that reads the
// record must include its header.
class CarDamageInfoFromRace;
}

class FixDamagedCarStateManager : public FEStateManager {
public:
    // The confirm and dialog states wait for a button; the go-to, cancel and restart states are
    // passed through in HandleStateChange.
    enum eFixDamagedCarFlowState {
        STATE_MAIN = 0,
        STATE_REPAIR_DIALOG = 1,
        STATE_CREATING_DAMAGE_DIALOG = 2,
        STATE_GO_TO_REPAIR_DIALOG = 3,
        STATE_GO_TO_RESTART_ANYWAY = 4,
        STATE_REPAIR_CONFIRM = 5,
        STATE_RESTART_DAMAGED_CONFIRM = 6,
        STATE_CANCEL = 7,
        STATE_RESTART = 8,
    };
    // The values must stay equal to eFixCarExitReason in the post-race base, since the parent
    // compares the plain number.
    enum eFixDamagedCarExitReason { EXIT_RESTART = 0, EXIT_CANCEL = 1 };

    FixDamagedCarStateManager(FEStateManager *parent, DALCareerCommands::CarDamageInfoFromRace *record)
        : FEStateManager(parent), mpDamageInfo(record) {}
    // The record must outlive the flow.
    static FixDamagedCarStateManager *CreateInstance(FEStateManager *parent,
                                                     DALCareerCommands::CarDamageInfoFromRace *record) {
        return new FixDamagedCarStateManager(parent, record);
    }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandleStateChange() override;
    // Only the dialogs' buttons leave a repair flow.
    void HandleEnterComplete() override {}
    void HandleScreenTick() override {}
    void HandleFlowDone() override {}
    void HandlePadAccept() override {}
    void HandlePadBack() override {}

    bool CanRepairCar() const;
    void HandleDamageDialogConstructed();
    void HandleDamageButtonPressed(unsigned buttonHash);

    // At most one of the two flags gets set, when the dialog is filled; both false means the
    // three-button layout.
    bool mbCanOnlyRepairWithMarker = false;
    bool mbCanOnlyRepairWithCash = false;
    // Borrowed, never deleted here, and checked for null before use.
    DALCareerCommands::CarDamageInfoFromRace *mpDamageInfo;
};

class FixTotaledCarStateManager : public FEStateManager {
public:
    // The numbers differ from the damaged flow's: the repair dialog is 5 here and 1 there.
    enum eFixTotaledCarFlowState {
        STATE_MAIN = 0,
        STATE_RESTART_WITH_TOTALED_MARKER = 1,
        STATE_NO_TOTALED_MARKER = 2,
        STATE_GO_TO_REPAIR_DIALOG = 3,
        STATE_SHOW_REPAIR_DIALOG = 4,
        STATE_REPAIR_DIALOG = 5,
        STATE_RESTART = 6,
        STATE_CANCEL = 7,
    };
    enum eFixTotaledCarExitReason { EXIT_RESTART = 0, EXIT_CANCEL = 1 };

    FixTotaledCarStateManager(FEStateManager *parent, DALCareerCommands::CarDamageInfoFromRace *record)
        : FEStateManager(parent), mpDamageInfo(record) {}
    // As in the damaged flow, the record has to outlive the new object.
    static FixTotaledCarStateManager *CreateInstance(FEStateManager *parent,
                                                     DALCareerCommands::CarDamageInfoFromRace *record) {
        return new FixTotaledCarStateManager(parent, record);
    }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandleStateChange() override;
    void HandleEnterComplete() override {}
    void HandleScreenTick() override {}
    void HandleFlowDone() override {}
    void HandlePadAccept() override {}
    void HandlePadBack() override {}

    void HandleDamageDialogConstructed();
    void HandleDamageButtonPressed(unsigned buttonHash);

    bool mbCanOnlyRepairWithMarker = false;
    bool mbCanOnlyRepairWithCash = false;
    DALCareerCommands::CarDamageInfoFromRace *mpDamageInfo;
};
