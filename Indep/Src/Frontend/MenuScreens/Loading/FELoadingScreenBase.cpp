/*
 * Holds the loading-texture bundle while a loading screen is up and decides when the screen may
 * leave. The constructor looks up the tip and asks the track streamer for room; the streamer's
 * callback starts the load, and BundleLoaderCallback then shows the pictures. The bundle pointer
 * and the loading flags are static, so they outlast a screen, and the callbacks work on whichever
 * screen is live. A tip that needs a button press keeps the exit flag down until the tick handler
 * has shown the prompt and a press arrives.
 */
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackStreamer.hpp"

bool LoadingScreenBase::mDoneLoading = false;
bool LoadingScreenBase::mAllowLoadingScreenToExit = false;
ResourceFile *LoadingScreenBase::spBundle = nullptr;
bool LoadingScreenBase::sbLoadingBundle = false;
bool LoadingScreenBase::sbBundleMissing = false;
LoadingScreenBase *LoadingScreenBase::sLoadingScreen = nullptr;
int bSawLoadingScreen = 0;

namespace {
constexpr unsigned kTick = 0xC98356BAu;

void ReleaseBundle() {
    UnloadResourceFile(LoadingScreenBase::spBundle);
    LoadingScreenBase::spBundle = nullptr;
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
}
} // namespace

LoadingScreenBase::LoadingScreenBase(ScreenConstructorData *data) : MenuScreen(data) {
    mDisplayTime = static_cast<uint32_t>(RealTimer.GetPackedTime());
    mPressAcceptMsgIsShown = false;
    bAllowUnplug = false;
    sLoadingScreen = this;
    mTipInfo = FELoadingScreenSelector::GetGameTip(data ? data->Arg : GAME_TIP_NONE);
    mDoneLoading = false;
    // Needs mTipInfo, set above. A tip without the 0x400 flag lets the screen go from the start;
    // with it, HandleButtonPressed has to raise the flag.
    mAllowLoadingScreenToExit = !IsButtonPressToContinueRequired();
    SetDuplicateTextureWarning(0);
    // A bundle that is loaded, on its way or known to be missing is not asked for again.
    if (!spBundle && !sbLoadingBundle && !sbBundleMissing) {
        const int size = bFileSize(kBundleName);
        if (size <= 0) {
            // Once: the loads go on with the plain screens.
            sbBundleMissing = true;
            bReleasePrintf("ERROR: \"%s\": missing from the disc; the loading screens show without it\n",
                           kBundleName);
            return;
        }
        sbLoadingBundle = true;
        TheTrackStreamer.MakeSpaceInPool(size, TrackStreamerMakeSpaceCallback, this, NO_FORCE_DEFRAG);
    }
}

void LoadingScreenBase::TrackStreamerMakeSpaceCallback(void *) {
    // The screen that asked may be gone by now. Clearing the flag then lets the next screen ask
    // again.
    if (sLoadingScreen)
        sLoadingScreen->TrackStreamerCallbackHook();
    else
        sbLoadingBundle = false;
}

void LoadingScreenBase::TrackStreamerCallbackHook() {
    spBundle = CreateResourceFile(kBundleName, RESOURCE_FILE_TRACK, RESOURCE_FLAG_MOVABLE, 0, 0);
    spBundle->SetAllocationParams(0x2047, kBundleName);
    spBundle->BeginLoading(BundleLoaderCallback, nullptr);
}

void LoadingScreenBase::BundleLoaderCallback(void *) {
    sbLoadingBundle = false;
    // A screen that went while its bundle loaded left the bundle to this
    // callback: nothing waited for it.
    if (!sLoadingScreen) {
        if (spBundle)
            ReleaseBundle();
        return;
    }
    FE::Object::SetScript(GetLoadingScreenPackageName(), FEHashUpper("IMAGE_GROUP"), FEHashUpper("SHOW"),
                          true);
    // The screen was drawn before its pictures came: its images look again.
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
}

LoadingScreenBase::~LoadingScreenBase() {
    if (sLoadingScreen == this)
        sLoadingScreen = nullptr;
    // A load still running is left alone: BundleLoaderCallback releases the bundle when it finds
    // no live screen.
    if (spBundle && !sbLoadingBundle)
        ReleaseBundle();
    SetDuplicateTextureWarning(1);
}

void LoadingScreenBase::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    switch (msg) {
    case PAD_ACCEPT:
    case BUTTON_PRESSED:
        HandleButtonPressed();
        break;
    case kTick:
        HandleMaybeAllowInput();
        break;
    default:
        break;
    }
}

void LoadingScreenBase::HandleMaybeAllowInput() {
    if (!mDoneLoading || mPressAcceptMsgIsShown || !IsButtonPressToContinueRequired())
        return;
    const uint32_t now = static_cast<uint32_t>(RealTimer.GetPackedTime());
    // The factor counts 4000 ticks to a second (1 / 0.00025), so the prompt waits about 20000
    // ticks. The unsigned difference stays right if the counter wraps once.
    if (static_cast<float>(now - mDisplayTime) * 0.00025f <= kPromptDelaySeconds)
        return;
    mPressAcceptMsgIsShown = true;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kShowAccept, nullptr, nullptr);
    bAllowUnplug = true;
}

void LoadingScreenBase::HandleButtonPressed() {
    // A press before the prompt is up is dropped, so an early tap does not skip the tip.
    if (!mPressAcceptMsgIsShown)
        return;
    mAllowLoadingScreenToExit = true;
    bAllowUnplug = false;
}

bool LoadingScreenBase::IsButtonPressToContinueRequired() const {
    return mTipInfo && (mTipInfo->Flags & 0x400) != 0;
}
