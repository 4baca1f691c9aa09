#pragma once
// The loading screens' base: the tip shown, the loading-texture bundle held
// while a loading screen is up, and the flags the loads wait on.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelectorTables.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"

#include <cstdint>

class ResourceFile;

class LoadingScreenBase : public MenuScreen, public IUnplugErrorAllowable {
public:
    static constexpr const char *kBundleName = "GLOBAL\\LOADINGTEXTURES.BUN";
    static constexpr unsigned kShowAccept = 0x9938A38Fu;
    static constexpr float kPromptDelaySeconds = 5.0f;

    explicit LoadingScreenBase(ScreenConstructorData *data);
    ~LoadingScreenBase() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    bool IsUnplugMessageAllowed() override { return bAllowUnplug; }

    virtual void FinishLoadingSteamedTextureCallback() {}
    virtual void StartLoadingStreamedTexture() {}
    virtual void UnloadStreamedTexture() {}

    void HandleMaybeAllowInput();
    void HandleButtonPressed();
    bool IsButtonPressToContinueRequired() const;

    static void TrackStreamerMakeSpaceCallback(void *param);
    static void BundleLoaderCallback(void *param);
    void TrackStreamerCallbackHook();

    bool bAllowUnplug = false;
    uint32_t mDisplayTime = 0;
    const GameTipInfo *mTipInfo = nullptr;
    bool mPressAcceptMsgIsShown = false;

    // Set by the game flow once loading has finished.
    static bool mDoneLoading;
    // Read by the game flow: the loading screen may go.
    static bool mAllowLoadingScreenToExit;
    static ResourceFile *spBundle;
    static bool sbLoadingBundle;
    // The bundle is not on the disc: it was reported and is not asked for again.
    static bool sbBundleMissing;
    static LoadingScreenBase *sLoadingScreen;
};

// Set by the loading screen when it is built.
extern int bSawLoadingScreen;
