#pragma once
// The race day's event settings: five rows (game type, AI opponents,
// collisions, minimum players, private race), each a list of options the
// player steps through with left and right; locked rows are skipped.

#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"

class FERaceDaySettingsScreen : public MenuScreen {
public:
    enum eFERaceDaySettings {
        GAME_TYPE = 0,
        AI_OPPONENTS = 1,
        COLLISIONS = 2,
        MIN_PLAYERS = 3,
        PRIVATE_RACE = 4,
        NUM_SETTINGS = 5,
    };
    static constexpr unsigned int kTitle = 0x1BEC60F0u;
    static constexpr unsigned int kTitleText = 0x77CB47CBu;
    static constexpr unsigned int kLeaderOnly = 0x4530BBA3u;
    static constexpr unsigned int kHeaderTexts[NUM_SETTINGS] = {0x53F95322u, 0xC46548C5u, 0x1CF11626u,
                                                                0x544755EAu, 0x8D78351Cu};

    static inline FERaceDaySettingsScreen *spInstance = nullptr;

    explicit FERaceDaySettingsScreen(ScreenConstructorData *data);
    ~FERaceDaySettingsScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // A row of 5 or more stands for row 0; a negative row is ignored.
    virtual void SetLocked(int row, bool locked);
    virtual bool GetLocked(int row) const;
    virtual void SetVisible(int row, bool visible);
    virtual bool GetVisible(int row) const;
    virtual void FindUnlockedWidgetPos(eScrollDir dir);
    virtual void ScrollPos(eScrollDir dir);
    virtual int FindNextUnlockedPos();
    virtual int FindPrevUnlockedPos();

    int GetSelectedSettingIndex() const { return mCurPos; }
    bool IsValidPos(int i) const { return i >= 0 && i < NUM_SETTINGS && !lockedWidgets[i]; }
    void Leave(int, int) {}
    void InitPlayMode(int entryPoint, int origin, bool isPlayerLeader, bool isNextGen);
    void Refresh(const int *values);
    void DisplaySlidersMainText();
    void HighlightCurPos();
    void ScrollLeft();
    void ScrollRight();
    // The chosen option's position in a row's list.
    int GetSelectedOption(int row) const {
        return row >= 0 && row < NUM_SETTINGS ? iSelectedOptions[row] : -1;
    }

    int mCurPos = 0;
    bool lockedWidgets[NUM_SETTINGS] = {};
    bool visibleWidgets[NUM_SETTINGS] = {};
    FESettingsList mpOptions[NUM_SETTINGS];
    int iSelectedOptions[NUM_SETTINGS] = {};
    bool mIsNextGen = false;

private:
    // The row a caller's index stands for, -1 for none.
    static int Row(int row) { return row < 0 ? -1 : row >= NUM_SETTINGS ? 0 : row; }
    bool AllLocked() const;
    bool PlaysSounds() const;
    void Step(bool next);
};
