#pragma once
// The main-menu flow and the way into the career: the main menu's tree
// with the career and profile branches, the card's profile and career
// operations, the career intro, the options, and the hub map flow.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FETreeDataList;

class FEMainStateManager : public FEStateManager {
public:
    enum eFEMainState {
        STATE_AUTOLOGIN = 0,
        STATE_AUTOSAVE = 1,
        STATE_MAIN = 2,
        STATE_CAREER = 3,
        STATE_CAREER_INTRO = 4,
        STATE_MEMCARD_ALIAS_SAVE = 5,
        STATE_MEMCARD_ALIAS_LOAD = 6,
        STATE_MEMCARD_ALIAS_NEW = 7,
        STATE_MEMCARD_ALIAS_FIND = 8,
        STATE_MEMCARD_CAREER_SAVE = 9,
        STATE_MEMCARD_CAREER_LOAD = 10,
        STATE_MEMCARD_CAREER_NEW = 11,
        STATE_MEMCARD_SET_ACTIVE_CARD = 12,
        STATE_MUST_LOAD_ALIAS = 13,
        STATE_RACE_DAY = 14,
        STATE_OPTIONS = 15,
        STATE_CODE_ENTRY = 16,
        STATE_QUIT_GAME_CONFIRM = 17,
        NUM_STATES = 18,
    };
    static constexpr unsigned int kMenuTitle = 0x30cda579u;
    static constexpr unsigned int kMustLoadAliasText = 0xc21e4cb5u;
    static constexpr unsigned int kQuitGameText = 0x67cb327bu;
    // The race day is entered in the front end (the hub's flows take over).
    static constexpr int kExitToHub = 2;

    FEMainStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {}
    static FEMainStateManager *CreateMainStateManager(FEStateManager *parent, int entryPoint) {
        return new FEMainStateManager(parent, entryPoint);
    }

    void Start() override;
    void ContinueCareer();
    void StartCareer();
    void BuildCareerBranch(FETreeDataList *list);
    void BuildAliasBranch(FETreeDataList *list);
    void SetupHelp();

    void HandleChildFlowDone(int result) override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleScreenConstructed() override;
    void HandlePadBack() override;
    void HandlePadLeft(unsigned) override { HandlePadBack(); }
    void HandlePadAccept() override {}
    void HandlePadStart() override {}
    void HandlePadButton5() override {}
    void HandleEnterComplete() override {}
    void HandleMovieComplete() override {}

    bool mJustLoadedCareer = false;
    bool mbDidJustFindEntries = false;

private:
    void PushMemcard(int entryPoint, int state);
    void EnableMenuInput();
};
