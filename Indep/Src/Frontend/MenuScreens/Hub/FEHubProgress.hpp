#pragma once
// The race day's progress screen: the score, what is left to win and to
// dominate, and the best score.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubProgress : public MenuScreen {
public:
    struct HubProgressData {
        int mCurScore = 0;
        int mWinTarget = 0;
        int mDominateTarget = 0;
        int mTopScore = 0;
    };

    static FEHubProgress *spInstance;

    explicit FEHubProgress(ScreenConstructorData *data);
    ~FEHubProgress() override;

    void Update(const HubProgressData &data, bool noWin);
    void HideTopFriendScoreData();
};
