/*
 * Fills and drives the hub map's info panel for one hub at a time. NewHubSelected stores the hub,
 * writes its headings, event slots, record and reward, then hands over to SetPopupHighlights,
 * DisplayInfo and LoadPreviewWindow; after that MoveHighlight steps through the hub's events and
 * refreshes the details. SetDisplayMode decides whether the details window or one of three preview
 * panels can be seen. Event pictures stream in one at a time: LoadTexturePreview starts a load and
 * the static callback finds the panel again through sInstance. Objects are reached by name hash
 * through Find, whose results are cached.
 */
#include "Frontend/MenuScreens/HubMap/FEMapHubPopupWindow.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectCallbacks.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bString.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// Objects and texts of the panel known by hash.
constexpr unsigned kPositionGroup = 0xe88b4c52u;
constexpr unsigned kModeHelp = 0xbc928ef5u, kModeHelpDetails = 0x9e800967u, kModeHelpBack = 0xbc666ae6u;
constexpr unsigned kSoundTemplate = 0x2a442c5cu;
constexpr unsigned kEventName = 0xecb3bfc0u;
// All four show the same status line; DisplayInfo writes them together.
constexpr unsigned kStatusStrings[] = {0x66538a30u, 0x495ee2a0u, 0x495ee2a1u, 0x495ee2a2u};
constexpr unsigned kStatusDominated = 0x28a34713u, kStatusWon = 0x3343c112u, kStatusUnlocked = 0x4966610du,
                   kStatusLocked = 0xec4f3284u;
// DisplayInfo puts these back to their initial script before it fills in the details.
constexpr unsigned kDetailObjects[] = {
    0x823ab8ddu, 0x1ca27318u, 0x3fc18335u, 0x3fc18336u, 0xfbcc708du, 0xcf0ba588u, 0xfbcc708fu, 0xcf0ba58au,
    0xfbcc708eu, 0xcf0ba589u, 0x3fc18337u, 0x3fc18338u, 0x3fc1833au, 0x37f1ea05u, 0x3fc1833cu, 0x3fc1833du};
constexpr unsigned kDetailGroup = 0x28ce6f87u;
constexpr unsigned kEventIcon = 0x08007b4cu;
constexpr unsigned kUnitKilometres = 0x61279603u, kUnitMiles = 0x49870db2u;
constexpr unsigned kLengthString = 0x072353f8u, kLengthFormat = 0x8ff0681du, kHeatsFormat = 0xcb807c71u,
                   kLapsFormat = 0x2b1d728cu;
constexpr unsigned kPreviewImage = 0x588c893au;
constexpr unsigned kGarageText = 0x4407a76fu, kGarageLabel = 0xf53a1c67u, kNotGarage = 0xadd92463u;
constexpr unsigned kHeader = 0xc99562b5u, kSubHeader = 0x292792f3u;
constexpr unsigned kChallengeHeader = 0x54782a98u, kChallengeSubHeader = 0xce6573f6u;
constexpr unsigned kHubHeader = 0x482d68b1u, kHubSubHeader = 0x4407a76fu;
constexpr unsigned kLockedHeader = 0x092a6562u, kLockedSubHeader = 0x648f4ba0u;
// Shown instead of a record holder's name when a custom hub is in split play mode.
constexpr unsigned kSplitRecordHolder = 0xf5b386c6u;
constexpr unsigned kRecordPoints = 0x30a0f138u, kRecordHolder = 0xa05cd9fcu;
constexpr unsigned kRewardHeadline = 0x4d329226u, kRewardValue = 0xc43e719eu;
constexpr unsigned kRewardGroupA = 0x694a7f6au, kRewardGroupB = 0x46bd7263u, kRewardGroupC = 0x3bb84d33u,
                   kRewardGroupD = 0xbe006c8au;
constexpr unsigned kChallengeReward = 0xd5b32aa4u, kDominateReward = 0x3034747fu, kCashFormat = 0xe97f5cfcu;
constexpr unsigned kRewardCopies[] = {0x8ace270au, 0x8ace270cu};
constexpr unsigned kAltNameCopies[] = {0x8ace270du, 0x8ace2709u};
constexpr unsigned kPresetValue = 0xcae2a442u, kPresetNote = 0xa8bff234u, kPresetNoteText = 0x8626b6e2u;
constexpr unsigned kPlaySolo = 0x29d67e79u, kPlaySplit = 0xd7a787a5u, kPlayMulti = 0xd7a786dcu;
constexpr unsigned kCustomChallengeNote = 0xd245f1f7u, kCustomNote = 0x4c231475u;
constexpr unsigned kTierBarsElite = 0xf70439ebu, kTierBarsWon = 0xecca2ed5u, kTierBarsDominated = 0x982b1d98u;
constexpr unsigned kWonCount = 0x420872b6u, kDominatedCount = 0x34558e99u, kCountFormat = 0x483f6065u;
constexpr unsigned kEliteCount = 0xd7898a9cu;
constexpr unsigned kPanel1 = 0x356e9c6au, kPanel2 = 0x63969463u, kPanel3 = 0xe7f68e6au;
constexpr unsigned kPanelLock = 0x8d9d88e3u, kChallengeMark = 0x88b24e96u, kPanelOther = 0xea82cb2du;
constexpr unsigned kLockedShow[] = {0xc046b71bu, 0x99639c72u};
constexpr unsigned kShowdownShow[] = {0x2cad4163u, 0x39c586bau};

unsigned Script(const char *name) {
    return FEHashUpper(name);
}

// A tier's counter as the bars show it: a count gone below zero is none.
int Count(uint32_t value) {
    // The counters are unsigned, so one taken below zero holds 0xFFFFFFFF; the signed cast makes
    // that -1 and max turns it into 0.
    return std::max(0, static_cast<int32_t>(value));
}

// Clamped before narrowing: 256 would otherwise wrap to 0 and draw an empty bar, while here it
// becomes 255.
uint8_t Cells(int n) {
    return static_cast<uint8_t>(std::clamp(n, 0, 255));
}

// Accepts a null hub. As Is() counts flags only on the map, a hub without its icon object answers
// false to every flag and is treated as locked and ordinary.
bool Kind(const FEMapHub *hub, int flag) {
    return hub && hub->Is(flag);
}

} // namespace

FEMapHubPopupWindow::FEMapHubPopupWindow(const char *packageName, float windowDelay)
    : mPkgName(packageName), mTimer(Timer::kUnset), mWindowDelayTime(windowDelay) {
    // The objects must be found before SetDisplayMode below, which runs a script on mPopupWindow.
    mPopupWindow = Find(FEHashUpper("INFO_PANEL_GROUP"));
    mPositionGroup = Find(kPositionGroup);
    mRaceDayInfo = Find(FEHashUpper("RACEWAY_INFO"));
    mEventDetails = Find(FEHashUpper("MAP_INFO"));
    mInfoPanelArrow = Find(FEHashUpper("INFOBOX_POINTER"));
    // From here on the texture callback is delivered to this panel; a panel built later takes the
    // place over.
    sInstance = this;
    mIsWidescreen = DALInt(DAL_OPTIONS_WIDESCREEN);
    SetDisplayMode(MODE_NONE);
}

FEMapHubPopupWindow::~FEMapHubPopupWindow() {
    // A newer panel may already have taken sInstance; clearing it then would cut that panel off
    // from its texture callbacks.
    if (sInstance == this)
        sInstance = nullptr;
    // Releases only a picture that has arrived. One still loading is released by
    // TextureLoadedCallback when it finds no panel.
    UnloadPreview();
    PopSoundTemplate();
}

// The type is checked before the downcast, so an object of another type gives null, just like a
// missing one.
FEImage *FEMapHubPopupWindow::FindImage(unsigned int hash) const {
    FEObject *obj = Find(hash);
    return obj && obj->Type == FE_Image ? static_cast<FEImage *>(obj) : nullptr;
}

FEObject *FEMapHubPopupWindow::Find(unsigned int hash) const {
    // The panel lives as long as its package: each object is looked up once.
    const auto known = mObjects.find(hash);
    if (known != mObjects.end())
        return known->second;
    FEObject *obj = mPkgName ? FE::Object::FindObject(mPkgName, hash) : nullptr;
    // A miss is stored as null too, so an object absent at the first lookup stays absent for this
    // panel and is not searched for again.
    mObjects.emplace(hash, obj);
    return obj;
}

void FEMapHubPopupWindow::Run(unsigned int object, unsigned int script) const {
    Run(Find(object), script);
}

// A null object is skipped, which lets callers run scripts on objects that a package may lack
// without checking first.
void FEMapHubPopupWindow::Run(FEObject *obj, unsigned int script) const {
    if (obj)
        FE::Object::SetScript(obj, script, true);
}

// The format takes one int, and the finished name is hashed: "MODE_ICON%d" with 3 runs the script
// on "MODE_ICON3". Slots and cells are numbered from 1, event indices from 0.
void FEMapHubPopupWindow::RunNumbered(const char *format, int n, unsigned int script) const {
    char name[32];
    std::snprintf(name, sizeof(name), format, n);
    Run(FEHashUpper(name), script);
}

void FEMapHubPopupWindow::ShowText(unsigned int object, const char *text) const {
    FEObject *obj = Find(object);
    if (!obj)
        return;
    // Null or empty text hides the object, so that a heading the hub doesn't have leaves no text
    // of an earlier hub on screen.
    if (text && *text) {
        FE::Object::SetVisible(obj);
        FE::String::PrintfText(obj, text);
    } else {
        FE::Object::SetInvisible(obj);
    }
}

void FEMapHubPopupWindow::ShowTextPair(unsigned int headerObject, unsigned int subHeaderObject,
                                       const char *header, const char *subHeader) const {
    ShowText(headerObject, header);
    ShowText(subHeaderObject, subHeader);
}

void FEMapHubPopupWindow::ShowLocalised(unsigned int object, unsigned int textHash) const {
    if (FEObject *obj = Find(object))
        FE::String::SetLanguageHash(obj, textHash);
}

// Called on every change to a mode other than details and again on destruction, so the flag limits
// it to one pop for each push.
void FEMapHubPopupWindow::PopSoundTemplate() {
    if (!mIsSoundTemplatePushed)
        return;
    mIsSoundTemplatePushed = false;
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
}

void FEMapHubPopupWindow::UnloadPreview() {
    if (mLoadedPreview == kNoTexture)
        return;
    unsigned int table[1] = {mLoadedPreview};
    eUnloadStreamingTexture(table, 1);
    // Marks the texture as gone, so a second call does nothing and each picture is unloaded once.
    mLoadedPreview = kNoTexture;
}

void FEMapHubPopupWindow::SetDisplayMode(uint8_t mode) {
    // Stored first because LoadPreviewWindow, called at the end, reads it to decide whether any
    // panel may show.
    mWindowMode = mode;
    if (mode == MODE_DETAILS) {
        ShowLocalised(kModeHelp, kModeHelpBack);
        Run(mPopupWindow, FEMapScripts::kShowPopupScript);
        // Entering the details mode twice in a row must not push twice: PopSoundTemplate pops once
        // and one template would stay behind.
        if (!mIsSoundTemplatePushed && FESound::mInstance) {
            FESound::mInstance->PushSoundTemplate(kSoundTemplate);
            mIsSoundTemplatePushed = true;
        }
    } else {
        ShowLocalised(kModeHelp, kModeHelpDetails);
        Run(mPopupWindow, FEMapScripts::kHidePopupScript);
        PopSoundTemplate();
    }
    LoadPreviewWindow(true);
}

// Moves only in details mode with a hub selected. The index never leaves the hub's events: with
// three events, a step right from index 2 stays at 2 and plays the other sound. With no events it
// stays at 0.
void FEMapHubPopupWindow::MoveHighlight(uint8_t direction) {
    if (mWindowMode != MODE_DETAILS || !mCurrentHub)
        return;
    const int n = mCurrentHub->GetNumEvents();
    // Kept so that SetPopupHighlights can put the slot being left back to normal.
    const int old = mCurrEventIndex;
    int index = old;
    switch (direction) {
    case MOVE_RIGHT:
        if (index < n - 1) {
            FESound::PlayId(14);
            ++index;
        } else {
            FESound::PlayId(29);
        }
        break;
    case MOVE_LEFT:
        if (index > 0) {
            FESound::PlayId(13);
            --index;
        } else {
            FESound::PlayId(28);
        }
        break;
    case MOVE_UP:
        // A row step is taken whole or not at all; a target outside the events leaves the index
        // alone, and no sound is played either way.
        if (index - kEventsPerRow >= 0)
            index -= kEventsPerRow;
        break;
    case MOVE_DOWN:
        if (index + kEventsPerRow < n)
            index += kEventsPerRow;
        break;
    default:
        break;
    }
    // Must be stored before the next two calls, which both take the new event from
    // mCurrEventIndex.
    mCurrEventIndex = static_cast<uint8_t>(index);
    SetPopupHighlights(static_cast<uint8_t>(old), false);
    DisplayInfo();
}

// The slot being left gets its normal script before the current one is highlighted. When both are
// the same slot, as after a blocked move, the highlight therefore comes last and stays.
void FEMapHubPopupWindow::SetPopupHighlights(uint8_t previous, bool keepPreviousIcon) {
    if (const FEMapEvent *event = mCurrentHub ? mCurrentHub->GetEvent(mCurrEventIndex) : nullptr)
        ShowLocalised(kEventName, static_cast<unsigned>(event->mDisplayData.mEventNameHash));
    const unsigned normal = FEMapScripts::kNormalPopupScript, highlight = Script("HIGHLIGHT");
    RunNumbered("RACE_BACKING%d", previous + 1, normal);
    // NewHubSelected keeps the previous icon out of this: it has just set the icons for the new
    // hub, where that slot may be empty, and the normal script would run over the hide script.
    if (!keepPreviousIcon)
        RunNumbered("MODE_ICON%d", previous + 1, normal);
    RunNumbered("RACE_BACKING%d", mCurrEventIndex + 1, highlight);
    // An empty slot's icon stays hidden: it still holds an earlier hub's icon.
    if (mCurrentHub && mCurrEventIndex < mCurrentHub->GetNumEvents())
        RunNumbered("MODE_ICON%d", mCurrEventIndex + 1, highlight);
}

// Places the window at a fixed spot that depends on the screen format, while the arrow follows the
// hub's height on the map. Does nothing without a hub.
void FEMapHubPopupWindow::SetPosition(const bVector2 &zoom, const bVector2 &pan) {
    if (!mCurrentHub)
        return;
    FEVector2 centre;
    mCurrentHub->GetAdjustedCenter(centre);
    // Zoom scales the hub's height and pan counts in screen heights of 480: a centre at 100 with
    // zoom 1.5 and pan 0.1 gives 150 + 48 = 198.
    const float y = centre.y * zoom.y + pan.y * 480.0f;
    if (mPopupWindow)
        FE::Object::SetCenter(mPopupWindow, mIsWidescreen ? 270.0f : 142.0f, -18.0f);
    if (mInfoPanelArrow) {
        float ax = 0.0f, ay = 0.0f;
        // The arrow's own x is read back so that only its height changes.
        FE::Object::GetCenter(mInfoPanelArrow, ax, ay);
        FE::Object::SetCenter(mInfoPanelArrow, ax, y);
    }
    if (mPositionGroup) {
        // The inverse scale cancels the map's zoom, 2 giving 0.5. A zero zoom is skipped to avoid
        // dividing by zero and leaves the old scale.
        if (zoom.x != 0.0f)
            FE::Object::SetScaleX(mPositionGroup, 1.0f / zoom.x);
        if (zoom.y != 0.0f)
            FE::Object::SetScaleY(mPositionGroup, 1.0f / zoom.y);
    }
}

// Cuts to whole hundreds of meters instead of rounding: 1690 becomes 16 hundreds, thus 1.6 km.
// Miles are worked out from that cut value and are not cut again.
float FEMapHubPopupWindow::DisplayLength(float meters, bool kilometres) {
    // Tenths are cut before the conversion.
    const float km = static_cast<float>(static_cast<int>(meters * 0.01f)) * 0.1f;
    return kilometres ? km : km * kMilesPerKilometre;
}

void FEMapHubPopupWindow::DisplayInfo() {
    const FEMapHub *hub = mCurrentHub;
    // Stays locked for no hub, or for one that is not on the map. The tests below go from the
    // highest state down, since a hub can carry several of these flags at once and the highest
    // should be named.
    unsigned status = kStatusLocked;
    if (Kind(hub, kHub_Dominated))
        status = kStatusDominated;
    else if (Kind(hub, kHub_Won))
        status = kStatusWon;
    else if (Kind(hub, kHub_Unlocked))
        status = kStatusUnlocked;
    for (unsigned s : kStatusStrings)
        ShowLocalised(s, status);
    for (unsigned o : kDetailObjects)
        Run(o, FEMapScripts::kPopupInitScript);
    if (FEObject *group = Find(kDetailGroup); group && group->Type == FE_Group) {
        ObjectDirtySetter dirty;
        static_cast<FEGroup *>(group)->ForAllChildren(&dirty);
    }
    FEMapScreen *screen = FEMapScreen::sInstance;
    // A hub that can only be previewed has its details switched off, and the return comes before
    // any event data is written or a picture is requested.
    if (Kind(hub, kHub_PreviewOnly)) {
        if (screen)
            screen->SetDetailsDisplay(false);
        return;
    }
    if (screen)
        screen->SetDetailsDisplay(true);
    // Null without a hub, and also for a hub with no events, where even index 0 is past the end;
    // the icon, picture and length are then not touched.
    const FEMapEvent *event = hub ? hub->GetEvent(mCurrEventIndex) : nullptr;
    if (event) {
        const EventDisplayData &d = event->mDisplayData;
        if (FEImage *icon = FindImage(kEventIcon))
            FE::Image::SetTextureHash(icon, static_cast<unsigned>(d.mIconHash));
        LoadTexturePreview(static_cast<unsigned>(d.mPreviewHash));
        const bool km = DALInt(DAL_OPTIONS_SPEEDO_UNITS) == 1;
        const float length = DisplayLength(d.mLengthMeters, km);
        const char *unit = Localize::GetLocalizedString(km ? kUnitKilometres : kUnitMiles);
        FEObject *line = Find(kLengthString);
        // With a count of 0 or 1 only the length and unit are printed. From 2 on the count comes
        // first, so the heats and laps formats take count, length, unit in that order.
        if (d.mNumLapsOrHeats < 2) {
            FE::String::Printf(line, Localize::GetLocalizedString(kLengthFormat), length, unit);
        } else {
            const bool heats = (d.mEventData & EventDisplayData::kCountsHeats) != 0;
            FE::String::Printf(line, Localize::GetLocalizedString(heats ? kHeatsFormat : kLapsFormat),
                               d.mNumLapsOrHeats, length, unit);
        }
    }
    Run(mEventDetails, FEMapScripts::kShowPopupScript);
    Run(mRaceDayInfo, FEMapScripts::kShowPopupScript);
}

// Makes the hash the shown picture. One already loaded is simply shown again; during a load the
// wish is only noted; otherwise the old picture is released and a new load begins. If C and then D
// are asked for while B loads, C is dropped and D is loaded once B has arrived.
void FEMapHubPopupWindow::LoadTexturePreview(unsigned int hash) {
    FEImage *image = FindImage(kPreviewImage);
    if (hash == mLoadedPreview) {
        if (image) {
            FE::Image::SetTextureHash(image, hash);
            FE::Object::SetVisible(image);
        }
        return;
    }
    if (mLoadingPreview != kNoTexture) {
        // Only the newest wish waits for the load under way.
        mDesiredLoadingPreview = hash;
        return;
    }
    // The image lets go of the old texture and is hidden before UnloadPreview releases it, so it
    // never points at an unloaded picture.
    if (image) {
        FE::Image::SetTextureHash(image, kNoTexture);
        FE::Object::SetInvisible(image);
    }
    UnloadPreview();
    // Set before the load starts, because ShowTexturePreview takes the arrived hash from here and
    // must find it even if the callback comes before the load call returns.
    mLoadingPreview = hash;
    unsigned int table[1] = {hash};
    // The callback gets the hash and not this panel's address, since the panel can be destroyed
    // before the texture arrives.
    eLoadStreamingTexture(table, 1, &FEMapHubPopupWindow::TextureLoadedCallback,
                          reinterpret_cast<void *>(static_cast<uintptr_t>(hash)), 0, 0);
}

void FEMapHubPopupWindow::TextureLoadedCallback(void *param) {
    const unsigned int hash = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(param));
    if (!sInstance) {
        // The panel went while the picture was on its way.
        unsigned int table[1] = {hash};
        // The destructor did not release this one, as it was not yet loaded, so it has to be given
        // back here.
        eUnloadStreamingTexture(table, 1);
        return;
    }
    sInstance->ShowTexturePreview(hash);
}

void FEMapHubPopupWindow::ShowTexturePreview(unsigned int hash) {
    // The arrived texture counts as loaded even if another is wanted by now; that way the next
    // LoadTexturePreview unloads it.
    mLoadedPreview = mLoadingPreview;
    mLoadingPreview = kNoTexture;
    if (mDesiredLoadingPreview == kNoTexture) {
        if (FEImage *image = FindImage(kPreviewImage)) {
            FE::Image::SetTextureHash(image, hash);
            FE::Object::SetVisible(image);
        }
        return;
    }
    const unsigned int wish = mDesiredLoadingPreview;
    // Cleared before the call, or the next arrival would take the same wish for a new one.
    mDesiredLoadingPreview = kNoTexture;
    // If the wish is the picture that has just arrived, this finds it loaded and shows it without
    // a second load.
    LoadTexturePreview(wish);
}

// Cells up to filled are active, those up to active inactive, the rest hidden: 2 and 5 give two
// lit cells, three dim ones and none beyond. The filled test comes first, so a filled count above
// active still lights its cells.
void FEMapHubPopupWindow::SetupShowDownBar(const char *format, uint8_t filled, uint8_t active) {
    for (int cell = 1; cell <= kBarCells; ++cell) {
        unsigned script = FEMapScripts::kHidePopupScript;
        if (cell <= filled)
            script = Script("ACTIVE");
        else if (cell <= active)
            script = Script("INACTIVE");
        RunNumbered(format, cell, script);
    }
}

// Called by NewHubSelected only for a hub shown with the locked heading. Tiers that are neither
// showdown nor elite leave the bars as they were.
void FEMapHubPopupWindow::ShowTierBars() {
    FEMapScreen *screen = FEMapScreen::sInstance;
    const FEMapTier *tier = screen ? screen->GetSelectedTier() : nullptr;
    if (!tier || !screen->mTierList)
        return;
    const FEMapTierList &tiers = *screen->mTierList;
    const int t = screen->mSelectedTierIter;
    const unsigned show = FEMapScripts::kShowPopupScript, hide = FEMapScripts::kHidePopupScript;
    const char *countFormat = Localize::GetLocalizedString(kCountFormat);
    // A showdown's bars show the progress in the tier before it, so the first tier, which has
    // none, is kept out by t > 0; without that test the index below would be -1.
    if (Kind(mCurrentHub, kHub_Showdown) && t > 0 && tier->mIsShowDown) {
        Run(kTierBarsElite, hide);
        Run(kTierBarsWon, show);
        Run(kTierBarsDominated, show);
        const FEMapTier *before = tiers[static_cast<size_t>(t - 1)];
        const int reqWon = Count(before->mHubReqWonCount), reqDominated = Count(before->mHubReqDominateCount);
        // Capped at the requirement: 7 won where 5 are needed reads as 5 of 5, and the bar gets no
        // more lit cells than it has in all.
        const int won = std::min(reqWon, Count(before->mHubWonCount));
        const int dominated = std::min(reqDominated, Count(before->mHubDominateCount));
        FE::String::Printf(Find(kWonCount), countFormat, won, reqWon);
        FE::String::Printf(Find(kDominatedCount), countFormat, dominated, reqDominated);
        SetupShowDownBar("ROW1_%d", Cells(won), Cells(reqWon));
        SetupShowDownBar("ROW2_%d", Cells(dominated), Cells(reqDominated));
    } else if (tier->mIsElite) {
        Run(kTierBarsWon, hide);
        Run(kTierBarsDominated, hide);
        Run(kTierBarsElite, show);
        const int n = std::min(kEliteBarCells, Count(tier->mTierTrackRecordReq));
        FE::String::Printf(Find(kEliteCount), countFormat, n, kEliteBarCells);
        SetupShowDownBar("ROW1_%d", Cells(n), kEliteBarCells);
        // An elite tier uses one row; 0 and 0 hide every cell of the second, which a showdown may
        // have left filled.
        SetupShowDownBar("ROW2_%d", 0, 0);
    }
}

// Needs a selected hub, which NewHubSelected ensures. The command object carries the hub's key in
// and the record's holder and points back.
void FEMapHubPopupWindow::ShowRecord() {
    DALHubCommands::GetHubRecordHolder record;
    record.mHubKey = mCurrentHub->mMapHubData.mHubKey;
    gTheDALManager.HandleCommand(&record, -1);
    // For a custom hub in split play the fetched name is overwritten with a general text and the
    // points with 0.
    if (Kind(mCurrentHub, kHub_Custom) && Kind(mCurrentHub, kHub_PlayModeSplit)) {
        Localize::GetLocalizedString(record.mRecordHolder, sizeof(record.mRecordHolder), kSplitRecordHolder);
        record.mPointRecord = 0;
    }
    FE::String::Printf(Find(kRecordPoints), "{0:d}", static_cast<int>(record.mPointRecord));
    FE::String::Printf(Find(kRecordHolder), "{0:s}", static_cast<const char *>(record.mRecordHolder));
}

// Needs a selected hub. The order of the branches decides for hubs with several flags: a challenge
// that is also custom is turned away by the first test and, unless it is a showdown or preset,
// reaches the custom branch, where it gets its own note.
void FEMapHubPopupWindow::ShowRewardLines() {
    const FEMapHub *hub = mCurrentHub;
    const FEMapHubData &data = hub->mMapHubData;
    const unsigned show = FEMapScripts::kShowPopupScript, hide = FEMapScripts::kHidePopupScript;
    const unsigned reward = data.mSpecificReward.mTextHash;
    const char *cashFormat = Localize::GetLocalizedString(kCashFormat);
    // The preset, custom and ordinary branches share this arrangement of the four groups. Each
    // branch sets all four, so nothing stays from the hub selected before.
    auto presetGroups = [&] {
        Run(kRewardGroupA, show);
        Run(kRewardGroupB, hide);
        Run(kRewardGroupC, hide);
        Run(kRewardGroupD, hide);
    };
    if (Kind(hub, kHub_Challenge) && !Kind(hub, kHub_Custom)) {
        Run(kRewardGroupC, show);
        Run(kRewardGroupB, show);
        Run(kRewardGroupD, hide);
        Run(kRewardGroupA, hide);
        ShowLocalised(kRewardHeadline, kChallengeReward);
        ShowLocalised(kRewardValue, reward);
        for (unsigned o : kRewardCopies)
            ShowLocalised(o, reward);
        for (unsigned o : kAltNameCopies)
            ShowLocalised(o, data.mAltNameHash);
    } else if (Kind(hub, kHub_Showdown)) {
        Run(kRewardGroupA, show);
        Run(kRewardGroupC, show);
        Run(kRewardGroupD, show);
        Run(kRewardGroupB, hide);
        ShowLocalised(kRewardHeadline, kDominateReward);
        // Cash is shown in whole units with the fraction cut: 12500.75 is passed on as 12500.
        FE::String::Printf(Find(kRewardValue), cashFormat, static_cast<int>(data.mDominateCash));
    } else if (Kind(hub, kHub_Preset)) {
        presetGroups();
        ShowLocalised(kRewardHeadline, reward);
        ShowLocalised(kRewardValue, kPresetValue);
        ShowLocalised(kPresetNote, kPresetNoteText);
    } else if (Kind(hub, kHub_Custom)) {
        presetGroups();
        ShowLocalised(kRewardHeadline, reward);
        // If more than one play mode flag is set, solo wins over split and split over multi.
        unsigned mode = 0;
        if (Kind(hub, kHub_PlayModeSolo))
            mode = kPlaySolo;
        else if (Kind(hub, kHub_PlayModeSplit))
            mode = kPlaySplit;
        else if (Kind(hub, kHub_PlayModeMulti))
            mode = kPlayMulti;
        if (mode)
            ShowLocalised(kRewardValue, mode);
        else
            ShowText(kRewardValue, "");
        ShowLocalised(kPresetNote, Kind(hub, kHub_Challenge) ? kCustomChallengeNote : kCustomNote);
    } else {
        presetGroups();
        ShowLocalised(kRewardHeadline, kDominateReward);
        FE::String::Printf(Find(kRewardValue), cashFormat, static_cast<int>(data.mDominateCash));
    }
}

// The panel keeps the pointer but does not own the hub, so the hub must outlive its selection.
// Null only clears the selection; the texts stay, and SetPosition and MoveHighlight do nothing
// until another hub comes.
void FEMapHubPopupWindow::NewHubSelected(const FEMapHub *hub) {
    mCurrentHub = hub;
    if (!hub)
        return;
    char position[24];
    // The hub's id, padded to two digits, names the position script: id 7 gives "PREV_POS_07".
    std::snprintf(position, sizeof(position), "PREV_POS_%02u", hub->mMapHubData.mHubId);
    // The garage icon has its label instead of headings, record and reward. It returns before the
    // state manager's active hub key is changed, so that key still names the last real hub.
    if (Kind(hub, kHub_GarageIcon)) {
        if (FEObject *text = Find(kGarageText)) {
            FE::Object::SetVisible(text);
            FE::String::SetLanguageHash(text, kGarageLabel);
        }
        Run(kNotGarage, FEMapScripts::kHidePopupScript);
        Run(mPositionGroup, FEHashUpper(position));
        DisplayInfo();
        LoadPreviewWindow(true);
        return;
    }
    Run(kNotGarage, FEMapScripts::kShowPopupScript);
    if (FEHubMapStateManager *flow = FEHubMapStateManager::sInstance)
        flow->mActiveHubKey = hub->mMapHubData.mHubKey;
    DALHubCommands::GetHubPreviewDisplay preview;
    preview.mHubKey = hub->mMapHubData.mHubKey;
    gTheDALManager.HandleCommand(&preview, -1);
    ShowTextPair(kHeader, kSubHeader, preview.mHeader, preview.mSubHeader);
    // The choice of headings follows the same tests as the choice of panel in LoadPreviewWindow:
    // challenge, preset and custom hubs go with kPanel2, locked ones with kPanel3, the others with
    // kPanel1. A change to one has to be made in both, or headings are written to a hidden panel.
    const bool previewOnly = Kind(hub, kHub_PreviewOnly), once = Kind(hub, kHub_DefeatOneTimeOnly);
    if (Kind(hub, kHub_Challenge) || Kind(hub, kHub_Preset) || Kind(hub, kHub_Custom)) {
        ShowTextPair(kChallengeHeader, kChallengeSubHeader, preview.mHeader, preview.mSubHeader);
    } else if (!previewOnly || once) {
        ShowTextPair(kHubHeader, kHubSubHeader, preview.mHeader, preview.mSubHeader);
    } else {
        ShowTextPair(kLockedHeader, kLockedSubHeader, preview.mHeader, preview.mSubHeader);
        ShowTierBars();
    }
    const unsigned normal = FEMapScripts::kNormalPopupScript;
    // Every slot is rewritten, whether the hub has an event for it or not, so none keeps the look
    // of the previous hub. Slot 3 takes event 2; past the last event GetEvent gives null and the
    // slot is drawn empty.
    for (int i = 1; i <= kEventSlots; ++i) {
        char backing[24], icon[24];
        std::snprintf(backing, sizeof(backing), "RACE_BACKING%d", i);
        std::snprintf(icon, sizeof(icon), "MODE_ICON%d", i);
        FEImage *backingImage = FindImage(FEHashUpper(backing));
        FEImage *iconImage = FindImage(FEHashUpper(icon));
        if (const FEMapEvent *event = hub->GetEvent(i - 1)) {
            FE::Image::SetTextureHash(backingImage, FEMapScripts::kIconBacking);
            FE::Image::SetTextureHash(iconImage, static_cast<unsigned>(event->mDisplayData.mIconHash));
            Run(iconImage, normal);
        } else {
            FE::Image::SetTextureHash(backingImage, FEMapScripts::kIconEmptyBacking);
            Run(backingImage, normal);
            Run(iconImage, FEMapScripts::kHidePopupScript);
        }
    }
    ShowRecord();
    ShowRewardLines();
    // Still the slot highlighted for the previous hub. It is saved before the index goes back to
    // 0, because SetPopupHighlights must return it to normal.
    const uint8_t old = mCurrEventIndex;
    mCurrEventIndex = 0;
    SetPopupHighlights(old, true);
    DisplayInfo();
    LoadPreviewWindow(true);
    Run(mPositionGroup, FEHashUpper(position));
}

// Picks the one panel that fits the hub and sets the marks inside it. With apply false the marks
// are updated but the panels' own visibility is left alone.
void FEMapHubPopupWindow::LoadPreviewWindow(bool apply) {
    const unsigned show = FEMapScripts::kShowPopupScript, hide = FEMapScripts::kHidePopupScript;
    const FEMapHub *hub = mCurrentHub;
    // Outside preview mode, or with no hub, all three panels are hidden whatever apply says.
    if (mWindowMode != MODE_PREVIEW || !hub) {
        Run(kPanel1, hide);
        Run(kPanel2, hide);
        Run(kPanel3, hide);
        return;
    }
    unsigned chosen = kPanel1;
    const bool previewOnly = Kind(hub, kHub_PreviewOnly);
    if (Kind(hub, kHub_Challenge) || Kind(hub, kHub_Preset) || Kind(hub, kHub_Custom)) {
        chosen = kPanel2;
        if (Kind(hub, kHub_Preset) || Kind(hub, kHub_Custom)) {
            // The lock and the note appear only when the hub is open to more than a preview.
            const bool visible = !previewOnly;
            for (unsigned o : {kPanelLock, kPresetNote})
                if (FEObject *obj = Find(o))
                    FE::Object::SetVisibility(obj, visible);
        } else {
            Run(kChallengeMark, show);
        }
        Run(kPanelOther, hide);
    } else if (Kind(hub, kHub_Showdown) || (previewOnly && !Kind(hub, kHub_GarageIcon))) {
        Run(kChallengeMark, hide);
        // A hub with preview only gets the locked panel, unless it can be defeated just once; that
        // one stays on kPanel1 with the showdown marks.
        if (previewOnly && !Kind(hub, kHub_DefeatOneTimeOnly)) {
            chosen = kPanel3;
            for (unsigned o : kLockedShow)
                Run(o, show);
        } else {
            for (unsigned o : kShowdownShow)
                Run(o, show);
        }
    } else {
        Run(kChallengeMark, hide);
        for (unsigned o : kShowdownShow)
            Run(o, hide);
    }
    if (!apply)
        return;
    // Hides the two others along with showing the chosen one, so that never more than one panel is
    // up.
    for (unsigned p : {kPanel1, kPanel2, kPanel3})
        Run(p, p == chosen ? show : hide);
}
