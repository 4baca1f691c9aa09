/*
 * Carries a package's messages and sound requests to the rest of the front end. A message enters
 * at BaseNotify, goes through the virtual NotificationMessage and by default ends as a call on the
 * FEManager instance. A sound request enters at BaseNotifySound, is looked up in an attribute
 * table and can be changed by the manager and then by the screen before it plays. Interface
 * objects are found by PackageFilename and a name hash, while the package pointer serves to read
 * the package's priority, error flag and controllers.
 */
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

constexpr unsigned kMouseState = 0x9803F6E2u;
constexpr unsigned kPadQuit = 0x912342F6u;
constexpr unsigned kMouseWheelUp = 0x1301F220u;
constexpr unsigned kMouseWheelDown = 0xDB3DAEF3u;
constexpr unsigned kTick = 0xC98356BAu;
constexpr unsigned kEnterStarted = 0xA6EC3873u;
constexpr unsigned kEnterComplete = 0x5B481ED5u;
constexpr unsigned kExitComplete = 0xE1FDE1D1u;
constexpr unsigned kShowScreen = 0xF7FBF050u;
constexpr unsigned kHideScreen = 0xA310E4C9u;
constexpr unsigned kMovieFinished = 0xC3960EB9u;
constexpr unsigned kGarageMessage = 0x84378BEFu;

struct GlyphImage {
    const char *Name;
    int Glyph;
};
// The L1 and R1 objects take the L2 and R2 glyphs.
constexpr GlyphImage kGlyphImages[] = {
    {"L1_SCALER", 0},          {"L1_CENTER", 0},
    {"R1_SCALER", 2},          {"R1_CENTER", 2},
    {"LEFT_TOGGLE", 0},        {"RIGHT_TOGGLE", 2},
    {"RIGHT_ANALOG", 17},      {"LEFT_ANALOG", 1},
    {"RIGHT_ANALOGPRESS", 24}, {"RIGHT_ANALOGPRESS_SCALER", 24},
};

struct MsgToTrigger {
    uint32_t Msg;
    int32_t Trigger;
};
// Rows are read whole from the attribute table into this struct, so its layout has to stay a
// 32-bit message followed by a 32-bit trigger, 8 bytes in all.
static_assert(sizeof(MsgToTrigger) == 8);

// Error screens and packages of priority 100 or more stay off the chain: 99 counts, 100 does not.
// A screen without a package counts.
bool CountsOnTheChain(const FEPackage *pkg) {
    return !pkg || (!pkg->bErrorScreen && pkg->Priority < 100);
}

} // namespace

// The data struct is copied, so it may go away after the call, but only the pointer to the file
// name is kept: the text itself must outlive the screen. Null data leaves the name null and skips
// the glyphs.
MenuScreen::MenuScreen(ScreenConstructorData *data) {
    if (data) {
        ConstructData = *data;
        PackageFilename = data->PackageFilename;
    }
    if (!PackageFilename)
        return;
    // A package need not contain all of the standard button images; names it lacks are passed
    // over.
    for (const GlyphImage &g : kGlyphImages) {
        FEImage *image = FE::Image::FindImage(PackageFilename, bStringHash(g.Name));
        if (image)
            FE::Image::SetTextureHash(image, FindButtonTextureForLanguage(g.Glyph));
    }
}

MenuScreen::~MenuScreen() {
    // Derived parts are already destroyed here, so virtual calls the manager makes on this pointer
    // reach MenuScreen's own versions. The null test covers a screen that is deleted when there is
    // no manager.
    if (FEManager::mInstance && CountsOnTheChain(GetPackage()))
        FEManager::mInstance->OnScreenDestructing(this);
}

// Kept apart from the constructor because SetAspectRatio is virtual: called during base
// construction, it would not reach a derived screen's override.
void MenuScreen::InitInstance() {
    RefreshTitleBar();
    SetAspectRatio();
}

void MenuScreen::ShowScreen(bool show) {
    if (show)
        FE::Object::SetVisible(PackageFilename, kMainGroup);
    else
        FE::Object::SetInvisible(PackageFilename, kMainGroup);
}

void MenuScreen::SetAspectRatio() {
    // Starting at 0 means that a read which leaves the value untouched selects the standard
    // layout.
    int wide = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_WIDESCREEN, wide, -1, -1, -1);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(wide ? kSetWidescreen : kSetStandard, PackageFilename, nullptr);
}

void MenuScreen::BaseNotify(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
    // Recorded before the filter below, so GetLastNotified also reports a mouse message that was
    // dropped.
    mLastNotified = msg;
    const FEPackage *pkg = GetPackage();
    // Mouse state is withheld from a package with no controllers; a screen without a package still
    // receives it.
    if (msg == kMouseState && pkg && pkg->Controllers == 0)
        return;
    (void)param2;
    NotificationMessage(msg, obj, param1, 0);
}

void MenuScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned) {
    FEManager *root = FEManager::mInstance;
    if (!root)
        return;
    // Here param1 is a controller mask. Both 0 and 255 fall outside the range, so a message sent
    // with mask 0xFF leaves the last used joyport as it was.
    if (param1 >= 1 && param1 <= 254)
        root->SetLastUsedFeJoyport(cFEng::MapControlMaskToJoyport(param1));
    // Without an object the hash is 0. Left and right still go out with that 0, whereas button
    // presses, releases and highlights are dropped.
    const unsigned objHash = obj ? obj->NameHash : 0;
    const auto button = FEStateManager::TranslateFEButtonHash(msg);
    switch (msg) {
    case PAD_ACCEPT:
        root->OnPadAccept();
        return;
    case PAD_BACK:
        root->OnPadBack();
        return;
    case PAD_UP:
        root->OnPadUp();
        return;
    case PAD_DOWN:
        root->OnPadDown();
        return;
    case PAD_LEFT:
        root->OnPadLeft(objHash);
        return;
    case PAD_RIGHT:
        root->OnPadRight(objHash);
        return;
    case PAD_START:
        root->OnPadStart();
        return;
    case kPadQuit:
        root->OnPadQuit();
        return;
    case PAD_LTRIGGER:
    case PAD_RTRIGGER:
        root->OnPadButton(button);
        return;
    case PAD_LTRIGGER_RELEASED:
    case PAD_RTRIGGER_RELEASED:
        root->OnPadButtonRelease(button);
        return;
    case BUTTON_PRESSED:
        if (obj)
            root->OnButtonPressed(objHash);
        return;
    case BUTTON_RELEASED:
        // The object's own hash is passed as the button here, not the value translated from the
        // message.
        if (obj)
            root->OnPadButtonRelease(static_cast<FEStateManager::ePadButton>(objHash));
        return;
    case BUTTON_HIGHLIGHT:
        if (obj)
            root->OnButtonHighlight(objHash);
        return;
    case kMouseWheelUp:
        root->OnMouseWheelUp();
        return;
    case kMouseWheelDown:
        root->OnMouseWheelDown();
        return;
    case kMouseState:
        root->OnMouseChanged();
        return;
    case kTick:
        root->OnScreenTick();
        return;
    case kEnterStarted:
        root->OnEnterStarted();
        return;
    case kEnterComplete:
        root->OnEnterComplete();
        return;
    case kExitComplete:
        root->OnExitComplete();
        return;
    case kShowScreen:
        root->OnShowScreen();
        return;
    case kHideScreen:
        root->OnHideScreen();
        return;
    case kMovieFinished:
        root->OnMovieComplete();
        return;
    case kGarageMessage:
        // This message bypasses the manager and is queued again for the garage package.
        if (cFEng::mInstance)
            cFEng::mInstance->QueueGameMessage(kGarageMessage, "FeGarageMain.fng", 0xFF);
        return;
    default:
        break;
    }
    // The range test relies on PAD_BUTTON0 to PAD_BUTTON9 having consecutive values.
    if (msg >= PAD_BUTTON0 && msg <= PAD_BUTTON9) {
        root->OnPadButton(button);
        return;
    }
    // The digit presses have already returned above, so a remaining message that translates to 0
    // to 9 is treated as a release.
    if (button <= 9)
        root->OnPadButtonRelease(button);
}

// Searches the rows in order and stops at the first match, so a later row for the same message has
// no effect. A match on the third row sets index to 2; with no match, index is left untouched.
eMenuSoundTriggers MenuScreen::GetSoundTriggerFromFEMsg(unsigned msg, int *index) const {
    const Attrib::Collection *c = Attrib::FindCollection(FESound::kClassKey, FESound::kMappingCollection);
    if (!c)
        return UISND_NONE;
    Attrib::Instance mapping(c, 0);
    const Attrib::Attribute a = mapping.Get(kMessageSoundsKey);
    if (!a.IsValid())
        return UISND_NONE;
    const uint32_t n = a.GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        MsgToTrigger row{};
        a.Get(i, row);
        if (row.Msg == msg) {
            if (index)
                *index = static_cast<int>(i);
            return static_cast<eMenuSoundTriggers>(row.Trigger);
        }
    }
    return UISND_NONE;
}

// The table proposes a trigger, the manager may replace it and the screen has the last word.
// UISND_NONE is tested only at the end, so either of them can supply a sound for a message the
// table does not list.
void MenuScreen::BaseNotifySound(unsigned msg, FEObject *, unsigned, FEPackage *) {
    int index = -1;
    eMenuSoundTriggers trigger = GetSoundTriggerFromFEMsg(msg, &index);
    if (FEManager::mInstance)
        trigger = FEManager::mInstance->OnNotifySound(msg, trigger);
    trigger = NotifySoundMessage(msg, trigger);
    if (trigger != UISND_NONE)
        FESound::PlayTrigger(trigger);
}

// Stretches the grower until it ends 10 units past the text. With the grower spanning 100 to 200
// and the text ending at 250, the width becomes 100 + 50 + 10 = 160, reaching 260. Text ending at
// 85 gives 95, short of the left edge at 100, so the grower is hidden.
void MenuScreen::RefreshTitleBar() {
    FEString *title = FE::String::FindString(PackageFilename, bStringHash("TITLE_DATA"));
    FEObject *grower = FE::Object::FindObject(PackageFilename, bStringHash("TITLE_GROWER"));
    if (!title || !grower)
        return;
    float left = 0, top = 0, right = 0, bottom = 0, textRight = 0, textBottom = 0;
    FE::Object::GetTopLeft(grower, left, top);
    FE::Object::GetBottomRight(grower, right, bottom);
    FE::Object::GetBottomRight(title, textRight, textBottom);
    if (textRight + 10.0f < left) {
        FE::Object::SetInvisible(grower);
    } else if (left < textRight + 10.0f) {
        float w = 0, h = 0;
        FE::Object::GetSize(grower, w, h);
        FE::Object::SetSize(grower, w + (textRight - right) + 10.0f, h);
        // A resize may shift the object, so the left edge saved beforehand is put back, while the
        // vertical position is read afresh and kept.
        float x = 0, y = 0;
        FE::Object::GetTopLeft(grower, x, y);
        FE::Object::SetTopLeft(grower, left, y);
    }
}

// The refresh has to follow the text change, because the fit is measured from the title's current
// extent.
void MenuScreen::SetTitle(unsigned hash) {
    FE::String::SetLanguageHash(PackageFilename, bStringHash("TITLE_DATA"), hash);
    RefreshTitleBar();
}
