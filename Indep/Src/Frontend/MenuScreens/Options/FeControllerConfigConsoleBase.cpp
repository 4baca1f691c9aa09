/*
 * Fills the controller options screen for one player and keeps the streamed picture of the device
 * in step with it. Setup drives the rest: it resolves the player's port, swaps the picture if the
 * device calls for another one, stores the preset and writes a glyph and an action name into each
 * row. The picture arrives later through a static callback, which checks sInstance before it
 * touches the screen. Row objects and preset texts are cached, so repeated Setup calls skip the
 * lookups.
 */
#include "Frontend/MenuScreens/Options/FeControllerConfigConsoleBase.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigHashes.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

using namespace FeControllerConfigHashes;

FeControllerConfigConsoleBase *FeControllerConfigConsoleBase::sInstance = nullptr;

namespace ControllerOptions {

// The value starts at 0, so a read that leaves it untouched gives 0.
int GetInt(int id, int player, int i2) {
    int v = 0;
    gTheDALManager.GetInt(id, v, player, i2, -1);
    return v;
}

void SetInt(int id, int value, int player, int i2) {
    gTheDALManager.SetInt(id, value, player, i2, -1);
}

} // namespace ControllerOptions

namespace {

constexpr int kLanguageWithOwnPadPicture = 11;
// The event interface's free-roam question.
constexpr int kIntIsFreeRoam = 3044;

bool IsWheel(int port) {
    return IsJoystickTypeWheel(static_cast<JoystickPort>(port));
}

} // namespace

FeControllerConfigConsoleBase::FeControllerConfigConsoleBase(ScreenConstructorData *data, int numDropDowns)
    : FEDropDownMenu(data, numDropDowns) {
    sInstance = this;
    if (!TheGameFlowManager.IsInFrontend() && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kIceCameraDone, nullptr, nullptr);
}

FeControllerConfigConsoleBase::~FeControllerConfigConsoleBase() {
    // The stream must be idle before the picture is unloaded. sInstance is cleared only after
    // that, so a callback during the wait still finds the screen, and the unload then hides what
    // it showed.
    eWaitForStreamingTexturePackLoading(kDynamicTexturePack);
    UnloadControllerConfig();
    if (sInstance == this)
        sInstance = nullptr;
}

void FeControllerConfigConsoleBase::Script(unsigned object, const char *script) {
    FE::Object::SetScript(GetPackageName(), object, FEHashUpper(script), true);
}

void FeControllerConfigConsoleBase::Show(unsigned object, bool visible) {
    if (visible)
        FE::Object::SetVisible(GetPackageName(), object);
    else
        FE::Object::SetInvisible(GetPackageName(), object);
}

// Turns the manager's answer into a port that can be used as an index: "all ports" becomes 0,
// while no port, or no manager, becomes 1. Other values pass through.
int FeControllerConfigConsoleBase::GetResolvedJoystickPortForPlayer(int player) const {
    const int port = FEManager::mInstance ? FEManager::mInstance->GetPlayersJoystickPort(player) : -1;
    if (port == JOYSTICK_PORT_ALL)
        return 0;
    return port == -1 ? 1 : port;
}

// A wheel has the single preset 0, whatever is stored for the player.
int FeControllerConfigConsoleBase::GetConfig(int player, JoystickPort port) {
    return IsWheel(port) ? 0 : ControllerOptions::GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, player);
}

// The first letter matters beyond the name: Rows picks its cache by whether this format starts
// with 'G'. An override has to keep to that.
const char *FeControllerConfigConsoleBase::GetPlatCButtonLabel(int port) {
    return IsWheel(port) && SteeringWheelDevice::GetWheelType(port) == 3 ? "G25_CButton_%d" : "CButton_%d";
}

const char *FeControllerConfigConsoleBase::GetPlatButtonLabel(int port) {
    return IsWheel(port) && SteeringWheelDevice::GetWheelType(port) == 3 ? "G25_BUTTON_%d" : "BUTTON_%d";
}

unsigned FeControllerConfigConsoleBase::CalcControllerTextureToLoad(int player, int port) {
    if (IsWheel(port)) {
        switch (SteeringWheelDevice::GetWheelType(port)) {
        case 2:
            return kWheelType2Picture;
        case 3:
            return kWheelType3Picture;
        case 1:
            return kWheelType1Picture;
        default:
            return kWheelPicture;
        }
    }
    // The language is tested before the analog option, so in this language both settings of the
    // option give the same picture.
    if (static_cast<int>(Localize::GetCurrentLanguage()) == kLanguageWithOwnPadPicture)
        return kPadPictureLanguage11;
    return ControllerOptions::GetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, player) ? kPadPictureAnalog
                                                                            : kPadPictureDigital;
}

// Runs when the picture has streamed in. The pointer is compared with sInstance before it is used,
// since it may belong to a screen already destroyed.
void FeControllerConfigConsoleBase::FinishedLoadingTexture_Callback(void *screen) {
    auto *self = static_cast<FeControllerConfigConsoleBase *>(screen);
    // The screen may have gone while the picture streamed in.
    if (!self || self != sInstance)
        return;
    self->ShowControllerConfig();
    self->mIsLoadingImage = false;
}

void FeControllerConfigConsoleBase::LoadControllerConfig() {
    // Set before the load is asked for, because the callback clears it: set afterwards, it would
    // stay true for good if the callback came at once. Both pictures get the new texture but stay
    // hidden until ShowControllerConfig.
    mIsLoadingImage = true;
    for (unsigned image : {kPicture1, kPicture2}) {
        FE::Image::SetTextureHash(GetPackageName(), image, mControllerTexture);
        Show(image, false);
    }
    unsigned hash = mControllerTexture;
    eLoadStreamingTexture(&hash, 1, FinishedLoadingTexture_Callback, this, 0, -1);
}

void FeControllerConfigConsoleBase::ShowControllerConfig() {
    Show(kControllerGroup, true);
    Script(kShowGroup, "SHOW");
    Show(kPicture1, true);
    Show(kPicture2, true);
    Show(kShownWithPicture, true);
}

void FeControllerConfigConsoleBase::HideControllerConfig() {
    Show(kControllerGroup, false);
    Show(kShownWithPicture, false);
}

// Also runs before the first picture, when the hash is still 0; then it only hides the group. The
// hash is left as it is, and Setup overwrites it straight after the call.
void FeControllerConfigConsoleBase::UnloadControllerConfig() {
    HideControllerConfig();
    if (mControllerTexture) {
        unsigned hash = mControllerTexture;
        eUnloadStreamingTexture(&hash, 1);
    }
}

const FeControllerConfigConsoleBase::RowSet &FeControllerConfigConsoleBase::Rows(int port) {
    const char *actionFormat = GetPlatCButtonLabel(port);
    const char *glyphFormat = GetPlatButtonLabel(port);
    // "CButton_%d" selects set 0 and "G25_CButton_%d" set 1, so changing device never hands out
    // rows found for the other labels.
    RowSet &rows = mRowSets[actionFormat[0] == 'G' ? 1 : 0];
    if (rows.mFound)
        return rows;
    // The row objects live as long as the package: found once.
    for (int i = 0; i < kNumButtons; ++i) {
        char name[32];
        // Object names count from 1: row 0 is CButton_1 with BUTTON_1, and row 16 is CButton_17
        // with BUTTON_17.
        std::snprintf(name, sizeof name, actionFormat, i + 1);
        rows.mActions[i] = FE::String::FindString(GetPackageName(), FEHashUpper(name));
        std::snprintf(name, sizeof name, glyphFormat, i + 1);
        rows.mGlyphs[i] = FE::Image::FindImage(GetPackageName(), FEHashUpper(name));
    }
    rows.mFound = true;
    return rows;
}

const unsigned *FeControllerConfigConsoleBase::RowTexts(int config, int port) {
    const bool wheel = IsWheel(port);
    // Kind 0 is a pad, 2 a wheel of type 3 and 1 any other wheel. Together with the preset it
    // forms the cache key.
    const int kind = !wheel ? 0 : SteeringWheelDevice::GetWheelType(port) == 3 ? 2 : 1;
    for (RowTextSet &t : mRowTexts)
        if (t.mValid && t.mConfig == config && t.mKind == kind)
            return t.mTexts;
    // A preset's action names do not change while the screen is up.
    RowTextSet &t = mRowTexts[mNextRowTexts];
    // Slots are reused in turn: 0, 1, 2, 3, then 0 again, so a fifth distinct pair of preset and
    // kind replaces the oldest. A returned pointer therefore holds good only until its slot comes
    // round.
    mNextRowTexts = (mNextRowTexts + 1) % kRowTextSets;
    t.mValid = true;
    t.mConfig = config;
    t.mKind = kind;
    for (int i = 0; i < kNumButtons; ++i) {
        unsigned text = FindButtonNameHashForFEString(config, i, static_cast<JoystickPort>(port));
        // Row 5 of preset 1 is shown as having no action even when the lookup finds a name for it.
        if (text == 0 || (config == 1 && i == 5))
            text = kNoAction;
        t.mTexts[i] = text;
    }
    return t.mTexts;
}

// Can be called again at any time the player, preset or device changes. It ends in the pure
// virtual SetupPlatSpecificLabels, so it must not be called from this class's constructor or
// destructor.
void FeControllerConfigConsoleBase::Setup(int player) {
    const char *pkg = GetPackageName();
    const bool inFrontend = TheGameFlowManager.IsInFrontend();
    if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_RACING &&
        ControllerOptions::GetInt(kIntIsFreeRoam, -1) == 0 && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kRaceMessage, pkg, nullptr);
    const unsigned shown = bStringHash(inFrontend ? "FE_SHOW_GROUP" : "INGAME_SHOW_GROUP");
    const unsigned hidden = bStringHash(inFrontend ? "INGAME_SHOW_GROUP" : "FE_SHOW_GROUP");
    Script(shown, "SHOW");
    Show(hidden, false);

    const int port = GetResolvedJoystickPortForPlayer(player);
    const unsigned texture = CalcControllerTextureToLoad(player, port);
    // The picture is streamed again only when its hash differs; a mere change of preset keeps the
    // one on screen.
    if (texture != mControllerTexture) {
        UnloadControllerConfig();
        mControllerTexture = texture;
        LoadControllerConfig();
    }
    const int config = GetConfig(player, static_cast<JoystickPort>(port));
    // Writes back the preset actually used. For a wheel that is 0, so a pad preset of 2 stored
    // earlier is replaced by 0 here.
    ControllerOptions::SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, player);

    const RowSet &rows = Rows(port);
    const unsigned *texts = RowTexts(config, port);
    const unsigned init = FEHashUpper("INIT");
    for (int i = 0; i < kNumButtons; ++i) {
        FEString *action = rows.mActions[i];
        FEImage *glyph = rows.mGlyphs[i];
        FE::Object::SetScript(action, init, true);
        FE::Object::SetScript(glyph, init, true);
        if (action)
            FE::String::SetLanguageHash(action, texts[i]);
        if (glyph)
            FE::Image::SetTextureHash(glyph, FindButtonTextureForLanguage(i));
    }
    Show(kHideAfterSetup1, false);
    Show(kHideAfterSetup2, false);
    Show(kHideAfterSetup3, false);
    SetupPlatSpecificLabels(config, static_cast<JoystickPort>(port));
}
