#pragma once
// The controller options screen's common part: a drop-down menu (player,
// vibration, configuration), the controller's streamed picture and, for
// each of 17 buttons, its glyph and the action it has in the chosen preset.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Input/IOModule.hpp"

class FEImage;
class FEString;

class FeControllerConfigConsoleBase : public FEDropDownMenu {
public:
    static constexpr int kNumButtons = 17;
    static constexpr const char *kDynamicTexturePack = "GLOBAL\\DYNTEX.BIN";

    FeControllerConfigConsoleBase(ScreenConstructorData *data, int numDropDowns);
    ~FeControllerConfigConsoleBase() override;

    virtual int GetResolvedJoystickPortForPlayer(int player) const;
    virtual const char *GetPlatCButtonLabel(int port);
    virtual const char *GetPlatButtonLabel(int port);
    virtual unsigned CalcControllerTextureToLoad(int player, int port);
    virtual void SetupPlatSpecificLabels(int config, JoystickPort port) = 0;
    virtual int GetConfig(int player, JoystickPort port);

    void Setup(int player);
    void LoadControllerConfig();
    void ShowControllerConfig();
    void HideControllerConfig();
    void UnloadControllerConfig();
    static void FinishedLoadingTexture_Callback(void *screen);

    unsigned GetControllerTexture() const { return mControllerTexture; }
    bool IsLoadingImage() const { return mIsLoadingImage; }
    int GetJoyportToRumbleOn() const { return mJoyportToRumbleOn; }

    static FeControllerConfigConsoleBase *sInstance;

protected:
    void Script(unsigned object, const char *script);
    void Show(unsigned object, bool visible);

    struct RowSet {
        bool mFound = false;
        FEString *mActions[kNumButtons] = {};
        FEImage *mGlyphs[kNumButtons] = {};
    };
    struct RowTextSet {
        bool mValid = false;
        int mConfig = 0;
        int mKind = 0;
        unsigned mTexts[kNumButtons] = {};
    };
    static constexpr int kRowTextSets = 4;
    // The rows of the pad or wheel labels, and of the G25's.
    const RowSet &Rows(int port);
    // The action name of each row for a preset on a kind of device.
    const unsigned *RowTexts(int config, int port);

    uint32_t mControllerTexture = 0;
    bool mIsLoadingImage = false;
    int32_t mJoyportToRumbleOn = 0;

private:
    RowSet mRowSets[2];
    RowTextSet mRowTexts[kRowTextSets];
    int mNextRowTexts = 0;
};

// The data-layer values of a player's controller.
namespace ControllerOptions {
int GetInt(int id, int player, int i2 = -1);
void SetInt(int id, int value, int player, int i2 = -1);
} // namespace ControllerOptions
