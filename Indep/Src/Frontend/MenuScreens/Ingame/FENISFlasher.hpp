#pragma once
// The cinematic flashers, built from "HUD_NISFlashers.fng": a one-shot card of
// texts over the race (before and after drag staging, over the intro and
// finish cinematics and the totalled car) whose scripts play it and end it.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Physics/PerformanceTypes.hpp"

class GRacerInfo;
class IPlayer;
class IVehicle;

// Flasher kinds; the crash flasher is the one the pause rules ask about.
enum eNISFlasherState {
    ePreStagingNIS = 0,
    ePostStagingNIS = 1,
    eIntroNIS = 2,
    eOutroNIS = 3,
    eCrashNIS = 4,
};

class FENISFlasher : public MenuScreen {
public:
    static FENISFlasher *sInstance; // null until its package is built
    static int mCurrentState;       // flasher kind, an eNISFlasherState
    static bool mPackageIsLoading;

    explicit FENISFlasher(ScreenConstructorData *data = nullptr);
    ~FENISFlasher() override;
    // Fills the card of the current kind and starts it.
    virtual void Init();

    static const char *GetShortCarName(IVehicle *vehicle);
    static float GetHorsepower(IVehicle *vehicle, BluePrintType blueprint);
    // The grade text of a launch's drag boost.
    static unsigned int LaunchGrade(float boost);
    // The drag grid's pairs: 0 with 1, 2 with 3 and so on; -1 for a racer
    // off the grid.
    static int PartnerGrid(int grid);
    // The opponent takes the card's left side for an even grid number
    // unless the race day's lane attribute is 2.
    static bool OpponentOnLeft(int grid, int laneOrder) { return grid % 2 == 0 && laneOrder != 2; }
    static constexpr unsigned int kHubLaneOrder = 0x53C36D25u;

    IPlayer *mPlayer1 = nullptr;
    IPlayer *mPlayer2 = nullptr;
    int mRaceVariant = -1;
    GRacerInfo *mRacerInfo = nullptr;
    int mRacerIndex = -1;
    bool mIsSplitScreen = false;

private:
    void SetupPreStaging();
    void SetupPostStaging();
    void SetupIntro();
    void SetupOutro();
    void SetupCrash();
    void SetupMatchup(int heat);
    const char *Package() const;
};
