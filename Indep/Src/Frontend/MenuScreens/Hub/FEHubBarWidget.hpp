#pragma once
// The hub's score bar: a dominate bar that fills towards the dominate
// threshold, a win bar up to the win threshold with its mark, and a crown
// that plays once the bar has filled. The fill advances one step per
// message the screen receives.

class FEImage;
class FEObject;
class FEString;

class FEHubBarWidget {
public:
    enum CrownStatus {
        CROWNSTATUS_NONE = 0,
        CROWNSTATUS_JUST_DOMINATED = 1,
        CROWNSTATUS_DOMINATED = 2,
        CROWNSTATUS_JUST_WON = 3,
        CROWNSTATUS_WON = 4,
    };
    // Package messages and the crown's script.
    static constexpr unsigned kDominatedMessage = 0x6C9DB7ACu;
    static constexpr unsigned kWonMessage = 0x9FA43445u;
    static constexpr unsigned kCrownAnimate = 0x5079C8F8u;
    // The texture window of both bars: its left U slides over this range.
    static constexpr float kBarSlide = 216.0f;
    static constexpr float kBarWidthUV = 256.0f;

    FEHubBarWidget(const char *packageName, FEImage *winBar, FEImage *dominateBar, FEObject *scoreBacking,
                   FEString *winData, FEString *dominateData, FEObject *endMarker, FEObject *winGroup,
                   FEObject *crownDefault, FEObject *crownWin, FEObject *crownDominate);

    void Init(int score, int win, int dominate, CrownStatus crown);
    void Update();
    void StartWinDominateCrownAnimations();

    bool IsAnimationDone() const { return mAnimationDone; }
    int GetScoreCurrent() const { return mScoreCurrent; }
    int GetScoreToReach() const { return mScoreToReach; }
    int GetWinThreshold() const { return mWinThreshold; }
    int GetDominateThreshold() const { return mDominateThreshold; }
    CrownStatus GetCrownStatus() const { return mCrownStatus; }

private:
    FEImage *mpWinBar;
    FEImage *mpDominateBar;
    FEObject *mpScoreBacking;
    FEString *mpWinData;
    FEString *mpDominateData;
    FEObject *mpEndMarker;
    FEObject *mpWinGroup;
    FEObject *mpCrownDefault;
    FEObject *mpCrownWin;
    FEObject *mpCrownDominate;
    bool mAnimationDone = true;
    int mScoreToReach = -1;
    int mScoreCurrent = -1;
    int mDominateThreshold = -1;
    int mWinThreshold = -1;
    CrownStatus mCrownStatus = CROWNSTATUS_NONE;
    char mPackageName[256] = {};
};
