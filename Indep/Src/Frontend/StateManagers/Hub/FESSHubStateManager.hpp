#pragma once
// Two players on one console share a race day: the menu has only race and
// quit, both players pick assists and transmission on arrival, an event is
// playable only when both have a car for it, each may repair before the
// race, missing cars give the other player bonus points, and when nothing
// is left the winner is announced and the day ends or starts again.

#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"

class FESSHubStateManager : public FEHubStateManager {
public:
    static constexpr int kNoCarsBonusPoints = 1000;
    static constexpr int kWinnerTextSize = 256;

    FESSHubStateManager(FEStateManager *parent, int entryPoint);
    ~FESSHubStateManager() override = default;

    void UpdateScoresAndConditions() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleScreenConstructed() override;
    void HandleShowDialog() override;
    void HandleStateChange() override;
    void HandlePadBack() override;
    bool IsRepairCarsScreenNeeded() override { return false; }
    void InitMainRootMenu() override;
    bool InitialOptionHighlightAction() override;

    bool CheckSSPostEventState();
    bool EventPlayable(int player, unsigned eventIndex);
    int GetNoCarsBonusPoints() const { return kNoCarsBonusPoints; }
    void InitWinnerDialog();
    void ExitWinnerDialog(unsigned button);
    void SetDriverAidsFromDialogOption(int button, int player);
    void SetDriverTransmissionFromDialogOption(int button, int player);

    // 1 or 2 for the player with the higher score, 0 for a tie.
    int GetWinner() const;
    // The winner text of the current scores (the tie text when equal).
    void GetWinnerText(char *out, int size) const;
    unsigned GetLangHashEventNotAvailable() const { return mLangHashEventNotAvailable; }

protected:
    int mSSRepairPlayerIndex = 0;
    int mSSSetDriverAidsPlayerIndex = 0;
    int mSSSetDriverTransmissionPlayerIndex = 0;
    unsigned mLangHashEventNotAvailable = 0;
};
