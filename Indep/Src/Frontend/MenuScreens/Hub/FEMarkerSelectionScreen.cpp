/*
 * Lets the player pick one face-down marker, grants it and turns it over. Init fills the scroller
 * from the ScreenData, the scroller's messages move the highlight, and UtilizeMarker pays out the
 * highlighted place. The win and dominate displays are linked through FEMarkerManager: a pick made
 * after a win is stored there, and a later dominate display shows it face up and out of reach. A
 * marker is identified throughout by its place in allMarkers, not by its position in the scroller.
 */
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"

FeMarkerSelectionScreen *FeMarkerSelectionScreen::mInstance = nullptr;

namespace {

void Localised(const char *package, const char *object, unsigned label) {
    FE::String::Printf(package, FEHashUpper(object), "{0:s}", Localize::GetLocalizedString(label));
}

FEImage *MarkerImage(const char *package, int place) {
    // Places count from 0 and the package's images from 1, so place 0 is MARKER_1.
    return FE::Image::FindImage(package, FE::String::HashString("MARKER_%d", place + 1));
}

// A text key's text, or nothing when the key has none.
const char *TextOrEmpty(unsigned key) {
    return Localize::DoesStringExist(key) ? Localize::GetLocalizedString(key) : "";
}

// The car a part is for, as the race day names it (none without the hub).
unsigned CarNameHash(const FEHubStateManager *hub, uint32_t carHandle) {
    return hub ? hub->GetCarNameHash(static_cast<int>(carHandle), 0) : 0;
}

} // namespace

FeMarkerSelectionScreen::FeMarkerSelectionScreen(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, kMaxMarkers, 1, true, false) {
    mInstance = this;
}

FeMarkerSelectionScreen::~FeMarkerSelectionScreen() {
    // The two icon handles are created on demand, so either may still be unset when the screen
    // closes.
    if (mStreamedIconHandle)
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandle);
    if (mStreamedIconHandleSelectedItem)
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandleSelectedItem);
    if (mInstance == this)
        mInstance = nullptr;
}

void FeMarkerSelectionScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                  unsigned param2) {
    // The base class goes first because it handles the navigation; the highlight read afterwards
    // is then the new one.
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    mIndexHighlighted = GetSelectedIndex();
    if (msg == PAD_ACCEPT)
        FESound::Play("SOUND_HUB_MARKER_SELECT");
}

int FeMarkerSelectionScreen::GetSelectedIndex() const {
    // Init stores each marker's place as the datum's description. Since places can be skipped,
    // this may differ from the scroller position. Without a current datum the result is -1, which
    // UtilizeMarker rejects.
    const ArrayDatum *datum = GetCurrentDatum();
    return datum ? static_cast<int>(datum->GetDesc()) : -1;
}

void FeMarkerSelectionScreen::Init(const ScreenData &data) {
    mScreenData = data;
    const bool dominate = mScreenData.reasonToDisplay == REASON_DOMINATE;
    const char *pkg = PackageFilename;
    Localised(pkg, "FONT_JYX_TITLE", dominate ? 0x28A34713u : 0x3343C112u);
    Localised(pkg, "FONT_JYX_BODY", dominate ? 0x95CF6414u : 0x19CD6D13u);

    // Cleared first, so a pick kept from an earlier Init cannot carry over into a win display.
    mWinScreenSelectedMarker = {};
    if (dominate && FEMarkerManager::sInstance) {
        mWinScreenSelectedMarker = FEMarkerManager::sInstance->GetWinSelectedMarker();
        // The remembered place comes from the save: one outside the row is
        // no remembered marker at all.
        const int place = mWinScreenSelectedMarker.mIndex;
        if (mWinScreenSelectedMarker.mMarkerSelected.markerType == FEMarkerManager::MARKER_NONE ||
            place < 0 || place >= kMaxMarkers)
            mWinScreenSelectedMarker = {};
    }
    const bool remembered =
        mWinScreenSelectedMarker.mMarkerSelected.markerType != FEMarkerManager::MARKER_NONE;

    // One texture for the whole row, so the cards do not give away what they hold.
    const unsigned faceDown = dominate && DALInt(DALHub::INT_IS_SHOWDOWN)
                                  ? FE::String::HashString("HUB_37")
                                  : FE::String::HashString("CROWNSMALL");

    // The old entries go before the row is rebuilt; otherwise a second Init would add to the first
    // one's.
    ClearData();
    slots.DeleteAllElements();
    for (int i = 0; i < kMaxMarkers; ++i) {
        if (mScreenData.allMarkers[i].markerType == FEMarkerManager::MARKER_NONE)
            continue;
        // The earlier pick is shown face up and gets no datum, so it cannot be chosen again. With
        // markers at places 0, 1 and 2 and place 1 remembered, the scroller holds two entries, and
        // the second one reports place 2.
        if (remembered && mWinScreenSelectedMarker.mIndex == i) {
            if (!mStreamedIconHandle)
                mStreamedIconHandle = FEStreamedIcon::CreateStreamedIcon(MarkerImage(pkg, i));
            if (FEStreamedIcon *icon = FEStreamedIcon::Get(mStreamedIconHandle))
                icon->ShowIcon(mWinScreenSelectedMarker.mTextureHash);
            continue;
        }
        AddDatum(new ArrayDatum(faceDown, static_cast<unsigned>(i)));
        AddSlot(new ImageArraySlot(MarkerImage(pkg, i)));
    }
    SetInitialPosition(0, 0);
    mIndexHighlighted = GetSelectedIndex();
    RefreshHeader();
    SetClickToSelectMode(false);
    FE::Object::SetScript(pkg, kShownGroup, FEHashUpper("SHOW"), true);
}

void FeMarkerSelectionScreen::UtilizeMarker(FEHubStateManager *hub) {
    const int place = GetSelectedIndex();
    // With nothing highlighted the call ends before mSelectionMade is set or anything is granted.
    if (place < 0 || place >= kMaxMarkers)
        return;
    mSelectionMade = true;
    // The other cards are disabled and the chosen one stays enabled; UpdateSlots then passes the
    // new state to the slots.
    for (int i = 0; i < GetNumData(); ++i)
        if (ArrayDatum *d = GetDatumAt(i); d != GetCurrentDatum())
            d->SetEnabled(false);
    UpdateSlots();

    const FEMarkerManager::BasketType basket = GetBasket();
    const MarkerInfo &m = mScreenData.allMarkers[place];
    if (FEMarkerManager::sInstance)
        FEMarkerManager::sInstance->AddPlayerMarker(m.markerType, m.param1, m.param2, basket);

    // This hub reward is paid whatever marker was chosen, and is separate from the amount a cash
    // marker carries in param1. The sum added to the career cash is also the one reported by the
    // command.
    if (mScreenData.cashRewardHub > 0) {
        gTheDALManager.IncrementInt(DAL_CAREER_CASH, mScreenData.cashRewardHub);
        DALOnlineCommands::SendRVarCareerWinnings winnings(mScreenData.cashRewardHub);
        gTheDALManager.HandleCommand(&winnings, -1);
    }

    const char *pkg = PackageFilename;
    // The icon is set up on the chosen card's own image, to be given its picture once that is
    // known.
    if (FEImage *image = MarkerImage(pkg, place))
        if (!mStreamedIconHandleSelectedItem)
            mStreamedIconHandleSelectedItem = FEStreamedIcon::CreateStreamedIcon(image);

    const unsigned body = FEHashUpper("FONT_JYX_BODY");
    bool hasPicture = false;
    int picture = 0;
    // Each case writes the body text and says whether a picture should be looked up. The
    // performance part does its own lookup, as its key differs from the others.
    switch (m.markerType) {
    case FEMarkerManager::MARKER_CASH:
        FE::String::Printf(pkg, body, Localize::GetLocalizedString(0xEAD7915Du), static_cast<int>(m.param1));
        hasPicture = true;
        break;
    case FEMarkerManager::MARKER_FREEREPAIR:
        FE::String::Printf(pkg, body, "{0:s}", Localize::GetLocalizedString(0x96DC0382u));
        hasPicture = true;
        break;
    case FEMarkerManager::MARKER_FREETOTALREPAIR:
        FE::String::Printf(pkg, body, "{0:s}", Localize::GetLocalizedString(0x6025AC26u));
        hasPicture = true;
        break;
    case FEMarkerManager::MARKER_FREECAR:
        FE::String::Printf(pkg, body, "{0:s}", Localize::GetLocalizedString(0x85853AB5u));
        hasPicture = true;
        break;
    case FEMarkerManager::MARKER_PERFORMANCEPART: {
        FEMarkerManager::PackageMarkerInfo info = {};
        // Text and picture both depend on the package details; if these cannot be found, the body
        // keeps its former text and the card gets no picture.
        if (FEMarkerManager::sInstance &&
            FEMarkerManager::sInstance->GetPackageMarkerInfo(basket, m.param2, info)) {
            int slotKey = 0;
            gTheDALManager.GetInt(INT_LOC_PACKAGE_SLOTID_HASH, slotKey, info.slotID);
            // For a part, param2 is the car's handle. Without a hub the name hash is 0, and
            // TextOrEmpty decides whether that has a text.
            const unsigned carName = CarNameHash(hub, m.param2);
            FE::String::Printf(pkg, body, Localize::GetLocalizedString(0x1D541FE6u), info.partLevel,
                               TextOrEmpty(static_cast<unsigned>(slotKey)), TextOrEmpty(carName));
            // Keyed by basket as the last index, where the shared lookup below uses param2.
            if (gTheDALManager.GetInt(DALRewards::DAL_REWARDS_ICON, picture, m.markerType,
                                      static_cast<int>(m.param1), basket))
                hasPicture = true;
        }
        break;
    }
    default:
        break;
    }
    // The shared picture lookup for the other marker types. It runs as part of the condition, so a
    // failed read clears the flag and no icon is shown.
    if (hasPicture && m.markerType != FEMarkerManager::MARKER_PERFORMANCEPART &&
        !gTheDALManager.GetInt(DALRewards::DAL_REWARDS_ICON, picture, m.markerType,
                               static_cast<int>(m.param1), static_cast<int>(m.param2)))
        hasPicture = false;
    if (hasPicture)
        if (FEStreamedIcon *icon = FEStreamedIcon::Get(mStreamedIconHandleSelectedItem))
            icon->ShowIcon(static_cast<unsigned>(picture));

    // Stored with its place and picture, so that Init can show this pick again when the reason is
    // dominate.
    if (mScreenData.reasonToDisplay == REASON_WIN && FEMarkerManager::sInstance) {
        FEMarkerManager::WinScreenSelectedMarker chosen = {};
        chosen.mMarkerSelected = {m.markerType, m.param1, m.param2};
        chosen.mIndex = place;
        chosen.mTextureHash = static_cast<uint32_t>(picture);
        FEMarkerManager::sInstance->SetWinSelectedMarker(chosen);
    }
}

void FeMarkerSelectionScreen::ClearMarkers() {
    // Emptied before UpdateSlots, so the slots are refreshed against a row without data. The
    // manager is then told to clear the same basket that UtilizeMarker adds to.
    ClearData();
    UpdateSlots();
    if (FEMarkerManager::sInstance)
        FEMarkerManager::sInstance->ClearMarkersForLaterSelection(GetBasket());
}
