#pragma once
// Photo mode's screen over "FePhotoMode.fng": the controls text, the d-pad
// help for wheel players and the take-photo button, which stays hidden
// (photo mode takes no photos). Its flow drives the camera.

#include "FEng/FEHash.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class ActionQueue;
class SelectCarCameraMover;

class FePhotoModeMenuScreen : public MenuScreen {
public:
    static constexpr unsigned int kControlsString = 0x9183058Bu;
    static constexpr unsigned int kControlsShownText = 0x936AA493u;
    static constexpr unsigned int kControlsHiddenText = 0xCF46ADDAu;
    static constexpr unsigned int kTakePhotoButton = 0x4530BBA3u;
    static constexpr unsigned int kDPadHelp = 0x00148E38u;
    static constexpr unsigned int kStickHelp = 0x1B0FAA5Du;

    static inline FePhotoModeMenuScreen *sInstance = nullptr;
    // The package's layouts by the display's aspect.
    static inline const unsigned int kPhotoModeWideScreen = FEHashUpper("SET_WIDESCREEN");
    static inline const unsigned int kPhotoModeStandardScreen = FEHashUpper("SET_STANDARD");

    explicit FePhotoModeMenuScreen(ScreenConstructorData *data);
    ~FePhotoModeMenuScreen() override;

    void SetIsShowingControls(bool showing);
    void HideTakePhotoButton();
    void ShowDPadHelp(bool show);

    ActionQueue *mActionQ = nullptr;
    SelectCarCameraMover *mpCameraMover = nullptr;
    int mViewID = 1;
};
