/*
 * Animates a score towards its thresholds by sliding the texture window of two bars, then reveals
 * the matching crown. Init stores the scores, resets the crowns and places the win mark; each
 * Update then moves the fill one step until mAnimationDone is set. Before Init the stored scores
 * are -1 and Update does nothing. Both bars share the dominate threshold as their scale, so the
 * win bar simply stops earlier on the same range.
 */
#include "Frontend/MenuScreens/Hub/FEHubBarWidget.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

#include <algorithm>
#include <cstring>

namespace {

void Show(FEObject *obj) {
    FE::Object::SetScript(obj, FEHashUpper("SHOW"), true);
}

void Hide(FEObject *obj) {
    FE::Object::SetScript(obj, FEHashUpper("HIDE"), true);
}

// Moves the window sideways at constant width and keeps each corner's V. Fill 1 gives U 0 to 256,
// fill 0.5 gives 108 to 364, and fill 0 gives 216 to 472.
void SlideBar(FEImage *bar, float fill) {
    if (!bar)
        return;
    float u = 0.0f;
    float v = 0.0f;
    FE::Object::GetTopLeftUV(bar, u, v);
    const float left = (1.0f - fill) * FEHubBarWidget::kBarSlide;
    FE::Object::SetTopLeftUV(bar, left, v);
    FE::Object::GetBottomRightUV(bar, u, v);
    FE::Object::SetBottomRightUV(bar, left + FEHubBarWidget::kBarWidthUV, v);
}

} // namespace

FEHubBarWidget::FEHubBarWidget(const char *packageName, FEImage *winBar, FEImage *dominateBar,
                               FEObject *scoreBacking, FEString *winData, FEString *dominateData,
                               FEObject *endMarker, FEObject *winGroup, FEObject *crownDefault,
                               FEObject *crownWin, FEObject *crownDominate)
    : mpWinBar(winBar), mpDominateBar(dominateBar), mpScoreBacking(scoreBacking), mpWinData(winData),
      mpDominateData(dominateData), mpEndMarker(endMarker), mpWinGroup(winGroup),
      mpCrownDefault(crownDefault), mpCrownWin(crownWin), mpCrownDominate(crownDominate) {
    // Copies at most 255 characters; the array starts zeroed, so the last byte stays a terminator
    // even for a longer name.
    if (packageName)
        std::strncpy(mPackageName, packageName, sizeof(mPackageName) - 1);
}

void FEHubBarWidget::Init(int score, int win, int dominate, CrownStatus crown) {
    // A win mark sits strictly inside the bar; anything else means the race
    // day has no win threshold (a threshold of 0 leaves none either).
    if (win < 1 || win > dominate - 1)
        win = 0;
    mScoreCurrent = 0;
    mScoreToReach = score;
    mWinThreshold = win;
    mDominateThreshold = dominate;
    mCrownStatus = crown;

    // Back to the default crown, since StartWinDominateCrownAnimations only swaps it out and never
    // restores it.
    Show(mpCrownDefault);
    Hide(mpCrownWin);
    Hide(mpCrownDominate);

    cFEng *feng = cFEng::mInstance;
    if (feng) {
        // Dominating is tested first, so at most one message is queued. With no win threshold, a
        // score below the dominate mark still queues the won message.
        if (score >= dominate)
            feng->QueuePackageMessage(kDominatedMessage, mPackageName, nullptr);
        else if (win == 0 || score >= win)
            feng->QueuePackageMessage(kWonMessage, mPackageName, nullptr);
    }

    if (score > 0) {
        if (win > 0) {
            FE::Object::SetVisible(mpWinBar);
            // The dominate bar appears only past the win mark: with win 300, a score of 300 shows
            // the win bar alone and 301 shows both.
            FE::Object::SetVisibility(mpDominateBar, score > win);
        } else {
            FE::Object::SetInvisible(mpWinBar);
            FE::Object::SetVisible(mpDominateBar);
        }
    } else {
        FE::Object::SetInvisible(mpWinBar);
        FE::Object::SetInvisible(mpDominateBar);
    }

    if (win > 0) {
        FE::String::Printf(mpWinData, "{0:d}", win);
        // win > 0 implies dominate > 1, so the ratio is defined.
        float left = 0.0f;
        float top = 0.0f;
        FE::Object::GetTopLeft(mpScoreBacking, left, top);
        float end = left;
        float endY = 0.0f;
        FE::Object::GetCenter(mpEndMarker, end, endY);
        float x = 0.0f;
        float y = 0.0f;
        FE::Object::GetCenter(mpWinGroup, x, y);
        // Places the mark in proportion between the backing's left edge and the end marker's
        // centre: win 300 of 1000, with left 100 and end 500, gives x = 100 + 0.3 * 400 = 220. The
        // group keeps its own y.
        const float ratio = static_cast<float>(win) / static_cast<float>(dominate);
        FE::Object::SetCenter(mpWinGroup, left + ratio * (end - left), y);
    } else {
        FE::Object::SetInvisible(mpWinGroup);
    }

    // A score beyond the threshold replaces it in the label: dominate 1000 with score 1200 prints
    // 1200.
    FE::String::Printf(mpDominateData, "{0:d}", std::max(dominate, score));
    mAnimationDone = false;
}

void FEHubBarWidget::Update() {
    if (mAnimationDone || mScoreToReach == -1 || mScoreCurrent == -1 || mDominateThreshold == -1 ||
        mWinThreshold == -1)
        return;
    // Tested before the step, so the crown starts on the call after the bar arrives. With dominate
    // 1000 and score 1200 the step is 50: call 20 reaches 1000, and call 21 starts the crown and
    // still advances to 1050, where the clamp below holds the bar full.
    if (mScoreCurrent >= std::min(mScoreToReach, mDominateThreshold)) {
        StartWinDominateCrownAnimations();
        mAnimationDone = true;
    }
    // A threshold of 0 (a custom race day with no best yet) has no scale:
    // the bars stay empty rather than divide by it.
    if (mDominateThreshold <= 0) {
        SlideBar(mpDominateBar, 0.0f);
        if (mWinThreshold > 0)
            SlideBar(mpWinBar, 0.0f);
        return;
    }
    // One twentieth of the threshold, but at least 1: a threshold of 10 truncates to 0 and the
    // score would never move.
    const int step = std::max(1, static_cast<int>(static_cast<float>(mDominateThreshold) * 0.05f));
    // Widened: a score near the top of the range must not wrap.
    mScoreCurrent = static_cast<int>(std::min<long long>(static_cast<long long>(mScoreCurrent) + step,
                                                         static_cast<long long>(mScoreToReach)));
    const float dominate = static_cast<float>(mDominateThreshold);
    const float f = std::clamp(static_cast<float>(mScoreCurrent) / dominate, 0.0f, 1.0f);
    SlideBar(mpDominateBar, f);
    if (mWinThreshold > 0) {
        // The win bar follows the same fill until its own share is reached: with win 300 of 1000,
        // a fill of 0.2 gives 0.2 and a fill of 0.5 gives 0.3.
        const float g = std::min({1.0f, static_cast<float>(mWinThreshold) / dominate, f});
        SlideBar(mpWinBar, g);
    }
}

void FEHubBarWidget::StartWinDominateCrownAnimations() {
    // The JUST_ states play the crown's animation, while the plain ones show a crown earned
    // before. CROWNSTATUS_NONE leaves the default crown from Init in place.
    switch (mCrownStatus) {
    case CROWNSTATUS_JUST_DOMINATED:
        Hide(mpCrownDefault);
        FE::Object::SetScript(mpCrownDominate, kCrownAnimate, true);
        break;
    case CROWNSTATUS_DOMINATED:
        Hide(mpCrownDefault);
        Show(mpCrownDominate);
        break;
    case CROWNSTATUS_JUST_WON:
        Hide(mpCrownDefault);
        FE::Object::SetScript(mpCrownWin, kCrownAnimate, true);
        break;
    case CROWNSTATUS_WON:
        Hide(mpCrownDefault);
        Show(mpCrownWin);
        break;
    case CROWNSTATUS_NONE:
        break;
    }
}
