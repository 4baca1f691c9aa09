/*
 * Shows career progress on a menu screen: a percentage text, a scaled bar with a marker, and one
 * package message per king type for the number defeated. Construction sets up the streamed icon
 * and publishes the instance; Init then fills in the figures and starts the clock. Tick messages
 * compare that clock with the auto-close delay and, once it has passed, tell the career overview
 * state manager that the animation has finished.
 */
#include "Frontend/MenuScreens/Career/FECareerOverview.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"
#include "Misc/Timer.hpp"

#include <algorithm>

FECareerOverview::FECareerOverview(ScreenConstructorData *data) : MenuScreen(data) {
    FEImage *icon = FE::Image::FindImage(PackageFilename, kIcon);
    FE::Object::SetInvisible(icon);
    mStreamedIconHandle = FEStreamedIcon::CreateStreamedIcon(icon);
    // The screen keeps a handle, not a pointer, and looks the icon up when needed, so a failed
    // lookup just skips the call.
    if (FEStreamedIcon *streamed = FEStreamedIcon::Get(mStreamedIconHandle))
        streamed->ShowIcon(kIcon);
    sInstance = this;
}

FECareerOverview::~FECareerOverview() {
    // Clears the pointer only if it still refers to this screen, so a newer instance that has
    // registered itself stays published.
    if (sInstance == this)
        sInstance = nullptr;
    if (mStreamedIconHandle)
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandle);
}

void FECareerOverview::Init(const DALCareerCommands::CalcCareerProgression &progress, bool autoClose) {
    const int percent = progress.mCareerProgression;
    FE::String::Printf(PackageFilename, kPercent, Localize::GetLocalizedString(kPercentFormat), percent);
    const float p = static_cast<float>(percent) * 0.01f;
    if (FEObject *bar = FE::Object::FindObject(PackageFilename, kBar)) {
        FE::Object::SetScaleX(bar, p);
        float left = 0, top = 0, right = 0, bottom = 0, x = 0, y = 0;
        FE::Object::GetTopLeft(bar, left, top);
        FE::Object::GetBottomRight(bar, right, bottom);
        if (FEObject *marker = FE::Object::FindObject(PackageFilename, kMarker)) {
            FE::Object::GetCenter(marker, x, y);
            // Blends between the bar's edges and keeps the marker's own height: with left 100,
            // right 300 and p 0.25, x becomes 75 + 75 = 150.
            FE::Object::SetCenter(marker, left * (1.0f - p) + right * p, y);
        }
    }
    struct King {
        const char *format;
        int count;
        int limit;
    };
    const King kings[] = {{"SPEED_DEFEATED_%d", progress.mSpeedKingHubsDefeated, 4},
                          {"DRIFT_DEFEATED_%d", progress.mDriftKingHubsDefeated, 4},
                          {"GRIP_DEFEATED_%d", progress.mGripKingHubsDefeated, 4},
                          {"DRAG_DEFEATED_%d", progress.mDragKingHubsDefeated, 4},
                          {"SHOWDOWN_DEFEATED_%d", progress.mShowdownKingHubsDefeated, 5}};
    bool all = true;
    for (const King &k : kings) {
        // The clamped count becomes part of the message name, so it must stay within 0 to the
        // limit: a speed count of 6 gives SPEED_DEFEATED_4, and a count of 0 still sends
        // SPEED_DEFEATED_0.
        const int n = std::clamp(k.count, 0, k.limit);
        all = all && n == k.limit;
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(FE::String::HashString(k.format, n), PackageFilename,
                                                  nullptr);
    }
    if (all && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("ALL_KINGS_DEFEAT"), PackageFilename, nullptr);
    mStartTime = RealTimer.GetSeconds();
    mAutoClose = autoClose;
}

void FECareerOverview::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // mDone lets the close fire once; later ticks go to the base class like other messages.
    if (msg == kTick && mAutoClose && !mDone && RealTimer.GetSeconds() - mStartTime >= kAutoCloseSeconds) {
        mDone = true;
        if (FECareerOverviewStateManager::sInstance)
            FECareerOverviewStateManager::sInstance->CrownAnimationFinished();
        return;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}
