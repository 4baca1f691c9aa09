#pragma once
// Photo mode: a showcase of a car under a free orbiting camera, opened by
// the car-lot, paint and customisation flows (entry 1, with a car handle).
// The pad orbits, focuses, tilts and rolls the garage's camera (or a
// camera of its own without the garage); accept asks for a photo, which
// is never taken.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Misc/Timer.hpp"

class ActionQueue;
class FeGarageMain;
class SelectCarCameraMover;

class FEPhotoModeStateManager : public FEStateManager {
public:
    enum eFEPhotoModeState {
        PHOTOMODE_NORMAL = 0,
        PHOTOMODE_SHOWCASE = 1,
        PHOTOMODE_LOOK_ONLY = 2,
        PHOTOMODE_TAKEPICTURE_ONLY = 3,
        TAKING_PHOTO = 4,
        NUM_STATES = 5
    };
    enum ePhotoModeOptionsExit { PHOTOMODE_BACK = 0, PHOTOMODE_FORWARD = 1, PHOTOMODE_SUCCESS = 2 };
    static constexpr const char *kPackageName = "FePhotoMode.fng";
    static constexpr unsigned int kWidescreenOption = 5065; // DAL_OPTIONS_WIDESCREEN

    static inline FEPhotoModeStateManager *sInstance = nullptr;
    static inline bool sIsInFE = true;

    FEPhotoModeStateManager(FEStateManager *parent, int entry, unsigned int carHandle);
    ~FEPhotoModeStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadUp() override;
    void HandlePadDown() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandlePadStart() override;
    void HandlePadButton4() override;
    void HandleOnlineDisconnect() override;

    bool CanTakePhoto() const;
    void TakePhoto() {}
    void GoToReplayMode() {}
    bool IsPlayerUsingAWheel() const;

    // The camera the flow drives: the garage's, or its own.
    SelectCarCameraMover *GetCameraMover() const;
    ActionQueue *GetActionQueue(int port) const { return port == 0 || port == 1 ? mActionQ[port] : nullptr; }
    int GetViewID() const { return mViewID; }
    bool IsScreenConstructed() const { return mbScreenConstructed; }
    bool IsShowingControls() const { return mbIsShowingControls; }
    unsigned int GetCarHandle() const { return mCarHandle; }
    // Photos asked for and taken (none ever is).
    int mPhotoRequests = 0;

    void SetupScreen();
    void SetupCamera();
    void SetupActionQueues();
    void UpdateActionQueues();

private:
    void EnterShowcase();

    ActionQueue *mActionQ[2] = {nullptr, nullptr};
    unsigned int mCarHandle;
    FeGarageMain *mGarage = nullptr;
    Timer mTimer;
    SelectCarCameraMover *mpCameraMover = nullptr;
    int mViewID = 1;
    bool mbScreenConstructed = false;
    bool mbIsShowingControls = false;
};
