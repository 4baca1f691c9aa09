#pragma once
// A flow whose packages live in a bundle of their own: loads the bundle,
// starts the flow as its child once it is in memory, and unloads the
// bundle when it is destroyed.

#include "Frontend/StateManagers/FEStateManager.hpp"

class ResourceFile;

// Events that reach the flows' HandleEvent.
enum eFEEvents {
    FEEVENT_GARAGE_CAR_LOADED = 0,
    FEEVENT_CHAT_BUTTON_PRESSED = 1,
    FEEVENT_ANIMATION_DONE = 2,
    FEEVENT_CONTROLLER_ERROR_CLEARED = 3,
    FEEVENT_XENON_PAUSE_FINISHED = 4,
    FEEVENT_XENON_CONTENT_DOWNLOADED = 5,
};

class FEBundleStateManager : public FEStateManager {
public:
    enum eFEBundleState {
        STATE_LOADING_BUNDLE = 0,
        STATE_BUNDLE_LOADED = 1,
        STATE_WAITING_FOR_ERROR = 2,
    };
    // The newest bundle manager (cleared when that one goes).
    static FEBundleStateManager *spInstance;

    FEBundleStateManager(FEStateManager *parent, const char *bundleFileName, int trackStreamingSize);
    ~FEBundleStateManager() override;

    void Start() override { ChangeState(STATE_LOADING_BUNDLE); }
    void HandleStateChange() override;
    void HandleEvent(int event) override;
    void HandleChildFlowDone(int exitPoint) override;
    // The load of the manager given as param has ended (also the retry after an error screen).
    static void BundleLoaderCallback(void *param);

    FEStateManager *mpNextStateManager = nullptr;
    ResourceFile *mpBundle = nullptr;
    char *mpBundleFileName = nullptr;
    int mTrackStreamingSize = 0;

private:
    void BundleLoaded();
    bool mDestroying = false;
};
