/*
 * Runs the hub map screen: it turns stick input into a choice of hub, slides and zooms the map to
 * that hub's pan group, and keeps the info panel in step. Update is driven by the tick message: it
 * drains the input queues, advances the map streamer, places the panel and only then looks for a
 * new hub. Tiers and hubs are borrowed: HubsLoaded hands the list in and ReleaseHubs must drop it
 * before it dies. The selected hub and tier index are the shared state that pan, zoom, tier
 * buttons and panel derive from, so they are set before those are refreshed.
 */
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubAnimController.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHubPopupWindow.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapStreamer.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/Timer.hpp"

#include <cmath>
#include <cstdio>

// Pan target used while mZoomState is 1, whichever hub is selected.
float Twk_default_pan_x = 2.0f;
float Twk_default_pan_y = 0.45f;
// Zoom for career pan groups 1 to 3; the later groups take theirs from kZoom.
float Twk_default_zoom_in = 1.0f;
// Zoom used while mZoomState is 3, on both map kinds.
float Twk_default_zoom_out = 0.5f;

namespace {

// Row 0 is pan group 1 (and no group); the race-day map has rows for
// groups 1 to 5 and uses row 0 past them.
const bVector2 kZoom1(1.0f, 1.0f);
const bVector2 kPan1(1.36f, 0.5f);
const bVector2 kZoom1RaceDay(1.1f, 1.1f);
const bVector2 kPan1RaceDay(1.15f, 0.505f);
const bVector2 kZoom[FEMapHub::kPanGroups] = {
    kZoom1,         {1.0f, 1.0f},   {1.0f, 1.0f},   {0.96f, 0.96f}, {0.96f, 0.96f}, {0.96f, 0.96f},
    {0.93f, 0.93f}, {0.93f, 0.93f}, {0.93f, 0.93f}, {0.93f, 0.93f}, {0.93f, 0.93f},
};
// Indexed by pan group minus one: group 4 reads row 3 and pans to (0.32, 0.5). Rows here and in
// kZoom must stay in the same order, since both are read with the same index.
const bVector2 kPan[FEMapHub::kPanGroups] = {
    kPan1,          {0.85f, 0.5f},  {0.7f, 0.5f},   {0.32f, 0.5f},  {0.0f, 0.5f},    {-0.2f, 0.5f},
    {-0.5f, 0.55f}, {-0.5f, 0.55f}, {-0.6f, 0.55f}, {-0.6f, 0.55f}, {-0.75f, 0.55f},
};
constexpr int kRaceDayRows = 5;
const bVector2 kZoomRaceDay[kRaceDayRows] = {
    kZoom1RaceDay, {1.1f, 1.1f}, {1.1f, 1.1f}, {1.1f, 1.1f}, {1.1f, 1.1f},
};
const bVector2 kPanRaceDay[kRaceDayRows] = {
    kPan1RaceDay, {0.89f, 0.505f}, {0.38f, 0.505f}, {0.1f, 0.505f}, {-0.24f, 0.505f},
};

// Both search constants by the map's kind: the career's, then the race day's.
constexpr float kMinCosine[2] = {0.95f, 0.72f};
// Limits the vertical offset between the two hubs' centres. The cosines above allow about 18
// degrees off the push on the career map and about 44 on the race day's, so the wider angle goes
// with the looser vertical limit.
constexpr float kMaxVertical[2] = {40.0f, 100.0f};
// Starting search distance when leaving a tier's first hub; other hubs start from kRadius.
constexpr float kFirstHubRadius[2] = {600.0f, 150.0f};
constexpr float kRadius = 92.5f;
// Hub ids 16 to 20 are the race-day slots 0 to 4.
constexpr int kCustomHubFirstId = 16;
constexpr int kRaceDaySlots = 5;

float Now() {
    return RealTimer.GetSeconds();
}

// Exact comparison with no tolerance: any difference between the current and the wanted value
// counts as a camera move.
bool SameVector(const bVector2 &a, const bVector2 &b) {
    return a.x == b.x && a.y == b.y;
}

// The longest result, ten letters plus an eleven-character int and the terminator, fits the 24
// bytes.
unsigned PanGroupHash(int group) {
    char name[24];
    std::snprintf(name, sizeof(name), "PAN_GROUP_%d", group);
    return FEHashUpper(name);
}

} // namespace

FEMapScreen::FEMapScreen(ScreenConstructorData *data) : MenuScreen(data) {
    mTagGroup = FE::Object::FindObject(GetPackageName(), FEHashUpper("TAG_MAIN_GROUP"));
    mPopupBacking = FE::Object::FindObject(GetPackageName(), kPopupBacking);
    // Starts the selection delay now, so a stick already held when the screen opens can't change
    // the hub until kSelectionWait has passed.
    mSelectionWait = Now();
    mLastZoom = bVector2(Twk_default_zoom_in, Twk_default_zoom_in);
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
    // Set before Setup, because the streamer made there gets a callback that ignores a screen
    // other than sInstance.
    sInstance = this;
    Setup();
    MControlRouteweaver(true, 0, 9, 0).Post(EventSys::Hash32("FrontendScreen"));
}

// ReleaseHubs comes first because it still talks to the panel, which is deleted further down. The
// sound template pushed by the constructor is popped here, so the two must stay paired.
FEMapScreen::~FEMapScreen() {
    ReleaseHubs();
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    // Cleared only if it still points here, so a newer screen's registration survives. It happens
    // before the streamer is deleted, so a picture callback arriving from then on is dropped by
    // the bridge.
    if (sInstance == this)
        sInstance = nullptr;
    delete mMapStreamer;
    mMapStreamer = nullptr;
    delete mPopWindow;
    mPopWindow = nullptr;
    for (ActionQueue *&q : mActionQ) {
        delete q;
        q = nullptr;
    }
}

void FEMapScreen::Setup() {
    const char *pkg = GetPackageName();
    // The package name decides the map's kind for the screen's whole life; a null name means the
    // career map. The flag picks the picture, the pan and zoom tables and the search limits.
    mRaceDay = pkg && FEHashUpper(pkg) == FEHashUpper("FERaceDayHubMap.fng");
    FEObject *image = FE::Object::FindObject(pkg, FEHashUpper("MAP_BACKGROUND"));
    FEObject *group = FE::Object::FindObject(pkg, FEHashUpper("MAP_SLIDE_GROUP"));
    const unsigned picture = FEHashUpper(mRaceDay ? "RACEDAYMAP_BACKING" : "CAREERMAP_CE_BACKING");
    mMapStreamer = new FEMapStreamer(group, image, picture, &FEMapScreen::MapBackingStreamedInBridge, this);
    mMapStreamer->SetZoomSpeed(0.5f);
    mMapStreamer->SetPanSpeed(0.5f);
    // Starts at the pan group 1 view without animation, before a hub is known.
    mMapStreamer->SetZoom(mRaceDay ? kZoom1RaceDay : kZoom1);
    mMapStreamer->SetPan(mRaceDay ? kPan1RaceDay : kPan1);
    mPopWindow = new FEMapHubPopupWindow(pkg, 0.0f);
    const unsigned map =
        bEnableRightStickInFrontend ? cFEngJoyInput::kActionMapRightStick : cFEngJoyInput::kActionMap;
    const int controlling =
        FEManager::mInstance ? FEManager::mInstance->GetCurrControllingPlayerJoyPort() : 0;
    for (int port = 0; port < 2; ++port) {
        mActionQ[port] = new ActionQueue(port, map, "FEMapScreen", false);
        // Player 0 or 1 enables only the matching port, while a negative value or 4 and above
        // enables both. With no manager the value is 0, so only the first port listens.
        mActionQ[port]->Enable(controlling >= 4 || controlling == port || controlling < 0);
    }
}

// The base class sees each message first. The tick message is what drives Update.
void FEMapScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg == kScreenEntered)
        mScreenEntered = true;
    else if (msg == kTick)
        Update();
}

namespace {
// Without a flow manager the map counts as being in its main state, so selection works without
// one.
bool FlowInMain() {
    FEHubMapStateManager *flow = FEHubMapStateManager::sInstance;
    return !flow || flow->IsMapMain();
}
bool FlowWaitsOnDiscError() {
    FEHubMapStateManager *flow = FEHubMapStateManager::sInstance;
    return flow && flow->mWaitingOnDiskError;
}
} // namespace

// Sums this frame's input from both ports into one direction, starting from zero each time.
// Outside the main state the actions are still popped but not counted, so input made then can't
// move the selection later.
void FEMapScreen::UpdateActionQueues() {
    mActionQDirection = bVector2(0.0f, 0.0f);
    mPopupEventDir = 0;
    const bool main = FlowInMain();
    for (ActionQueue *q : mActionQ) {
        while (q && !q->IsEmpty()) {
            ActionRef action = q->GetAction();
            const int id = action.ID();
            const float value = action.IsValid() ? action->data : 0.0f;
            q->PopAction();
            if (!main)
                continue;
            // Scaled by frame time, so the sum depends on how long the push lasts rather than on
            // the frame rate: a value of 1 gives 2 at 60 frames a second and 4 at 30. Down is
            // positive y, matching the hub centres.
            const float step = value * RealTimeElapsedFrame * 120.0f;
            switch (id) {
            case FRONTENDACTION_LEFT:
                mActionQDirection.x -= step;
                break;
            case FRONTENDACTION_RIGHT:
                mActionQDirection.x += step;
                break;
            case FRONTENDACTION_UP:
                mActionQDirection.y -= step;
                break;
            case FRONTENDACTION_DOWN:
                mActionQDirection.y += step;
                break;
            default:
                break;
            }
        }
    }
}

void FEMapScreen::Update() {
    // Pushed under the loading screen, the package reports its entry before
    // this screen exists: in control, it has been entered.
    if (!mScreenEntered && cFEng::mInstance && GetPackageName() &&
        cFEng::mInstance->IsPackageInControl(GetPackageName()))
        mScreenEntered = true;
    // Runs even before the screen is entered or the hubs are loaded, so early input is thrown away
    // instead of piling up.
    UpdateActionQueues();
    if (mMapStreamer)
        mMapStreamer->UpdateAnimation();
    // Checked right after the streamer advances. Clearing the flag makes the stop sound play once
    // per move and lets SetMapPanZoom play the start sound again.
    if (mCameraMoving && mMapStreamer && mMapStreamer->IsMoveDone()) {
        FESound::Play("SOUND_MAP_PAN_STOP");
        mCameraMoving = false;
    }
    // The map picture keeps animating above this point; the hubs, panel and selection wait for a
    // tier list and for the disc error to clear.
    if (!mScreenEntered || !mTierList || FlowWaitsOnDiscError())
        return;
    if (mHubAnimController)
        mHubAnimController->Update();
    if (mPopWindow && mMapStreamer) {
        bVector2 zoom, pan;
        // Takes the streamer's current values, not the targets, so the panel follows the map while
        // it is still moving.
        mMapStreamer->GetZoom(zoom);
        mMapStreamer->GetPan(pan);
        mPopWindow->Update(zoom, pan);
    }
    if (!FlowInMain())
        return;
    const float len =
        std::sqrt(mActionQDirection.x * mActionQDirection.x + mActionQDirection.y * mActionQDirection.y);
    if (len <= 0.001f)
        return;
    // Remembered first, because a successful search has already replaced mSelectedHub when it
    // returns, and the old hub must still lose its highlight.
    FEMapHub *old = mSelectedHub;
    if (SelectHubGivenDirection(mActionQDirection)) {
        if (old)
            old->UnHighlight();
        mSelectedHub->Highlight();
        // Must follow the selection: the targets come from the new hub's pan group.
        SetMapPanZoom(true, true, true);
    }
}

// Compares pointers only and never reads through hub, so a hub remembered from an earlier list can
// be tested. Gives -1 when there is no list or no match.
int FEMapScreen::TierOf(const FEMapHub *hub) const {
    if (!mTierList || !hub)
        return -1;
    for (size_t t = 0; t < mTierList->size(); ++t)
        for (const FEMapHub *h : (*mTierList)[t]->mHubList)
            if (h == hub)
                return static_cast<int>(t);
    return -1;
}

// Null when no tier is selected, as after ReleaseHubs sets the index to -1. A non-null result also
// proves that the list exists and the index is in range, which the tier searches rely on.
FEMapTier *FEMapScreen::GetSelectedTier() const {
    if (!mTierList || mSelectedTierIter < 0 || mSelectedTierIter >= static_cast<int>(mTierList->size()))
        return nullptr;
    return (*mTierList)[mSelectedTierIter];
}

// A hub found in no tier still becomes the selection, but the tier index keeps its old value.
void FEMapScreen::SelectHub(FEMapHub *hub) {
    mSelectedHub = hub;
    const int tier = TierOf(hub);
    if (tier >= 0)
        mSelectedTierIter = tier;
}

// Picks the hub lying in the pushed direction, makes it the selection and refreshes the panel and
// tier buttons. Highlights and camera are left to the caller, which still knows the old hub.
// Returns null, with the selection unchanged, when the delay is running, the push is weak or
// nothing fits.
FEMapHub *FEMapScreen::SelectHubGivenDirection(const bVector2 &d) {
    if (!mSelectedHub || !mTierList)
        return nullptr;
    const float now = Now();
    if (now - mSelectionWait < kSelectionWait)
        return nullptr;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < kMinPush)
        return nullptr;
    const int kind = mRaceDay ? 1 : 0;
    // Unit vector, so the dot product below is the cosine of the angle to each hub. The length is
    // at least kMinPush here; a positive kMinPush is what keeps the division from zero.
    const bVector2 n(d.x / len, d.y / len);
    FEVector2 o;
    mSelectedHub->GetSelectionCenter(o);
    float radius = kRadius;
    // Leaving a tier's first hub searches farther: 600 instead of 92.5 on the career map, 150 on
    // the race day's.
    for (const FEMapTier *tier : *mTierList)
        if (tier->mFirstHub == mSelectedHub->mMapHubData.mHubKey)
            radius = kFirstHubRadius[kind];
    FEMapHub *best = nullptr;
    float bestDot = 0.0f;
    for (FEMapTier *tier : *mTierList) {
        for (FEMapHub *hub : tier->mHubList) {
            if (hub == mSelectedHub || !hub->IsHubSelectable())
                continue;
            FEVector2 c;
            hub->GetSelectionCenter(c);
            const float dx = c.x - o.x, dy = c.y - o.y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // A hub at the same centre gives no direction.
            if (dist <= 0.0f)
                continue;
            const float p = n.x * (dx / dist) + n.y * (dy / dist);
            // A later hub must be aligned at least as well as the best so far and also be nearer,
            // so list order matters. On the career map, after a hub at distance 50 with cosine
            // 0.96, one at 80 with 0.99 is refused as farther, and one at 40 with 0.95 as less
            // aligned.
            if (p >= kMinCosine[kind] && p >= bestDot && dist < radius &&
                std::fabs(dy) < kMaxVertical[kind]) {
                best = hub;
                bestDot = p;
                radius = dist;
            }
        }
    }
    if (!best) {
        FESound::PlayId(22);
        return nullptr;
    }
    FESound::PlayId(7);
    SelectHub(best);
    // The delay restarts only after a successful move; a push that finds nothing leaves it as it
    // was.
    mSelectionWait = now;
    UpdatedDetailsForSelectedHub();
    UpdateTierButtons();
    return best;
}

// Matches the group object's name hash against PAN_GROUP_1 onwards. Groups count from 1, so 0
// means no hub, no group object or an unknown name.
int FEMapScreen::PanGroupOfSelected() const {
    if (!mSelectedHub || !mSelectedHub->mHubSelectorPanGrp)
        return 0;
    for (int g = 1; g <= FEMapHub::kPanGroups; ++g)
        if (mSelectedHub->mHubSelectorPanGrp->NameHash == PanGroupHash(g))
            return g;
    return 0;
}

void FEMapScreen::GetDesiredPan(bVector2 &out) const {
    if (mZoomState == 1) {
        out = bVector2(Twk_default_pan_x, Twk_default_pan_y);
        return;
    }
    if (mZoomState == 3) {
        out = bVector2(0.6f, 0.45f);
        return;
    }
    // The hash only tells whether a group was found at the last refresh; the group itself is
    // looked up again. No group falls back to row 0, the same as group 1. On the race-day map
    // group 5 uses row 4, while group 6 goes back to row 0.
    const int g = mTierPanGroupHash == 0xFFFFFFFFu ? 0 : PanGroupOfSelected();
    const int row = g > 0 ? g - 1 : 0;
    if (mRaceDay)
        out = kPanRaceDay[row < kRaceDayRows ? row : 0];
    else
        out = kPan[row];
}

void FEMapScreen::GetDesiredZoom(bVector2 &out) const {
    if (mZoomState == 3) {
        out = bVector2(Twk_default_zoom_out, Twk_default_zoom_out);
        return;
    }
    // State 1 has a fixed pan but no fixed zoom, so it comes through here. A career hub in group 4
    // reads row 3 and gets 0.96.
    const int g = mTierPanGroupHash == 0xFFFFFFFFu ? 0 : PanGroupOfSelected();
    const int row = g > 0 ? g - 1 : 0;
    if (mRaceDay)
        out = kZoomRaceDay[row < kRaceDayRows ? row : 0];
    else
        out = row < 3 ? bVector2(Twk_default_zoom_in, Twk_default_zoom_in) : kZoom[row];
}

void FEMapScreen::SetDesiredPan(bool animate) {
    const int g = PanGroupOfSelected();
    // Refreshed before GetDesiredPan, which reads it; otherwise the target could follow the
    // previous hub's lack of a group.
    mTierPanGroupHash = g ? PanGroupHash(g) : 0xFFFFFFFFu;
    bVector2 pan;
    GetDesiredPan(pan);
    if (!mMapStreamer)
        return;
    if (animate)
        mMapStreamer->PanTo(pan);
    else
        mMapStreamer->SetPan(pan);
}

void FEMapScreen::SetDesiredZoom(bool animate) {
    const int g = PanGroupOfSelected();
    mTierPanGroupHash = g ? PanGroupHash(g) : 0xFFFFFFFFu;
    bVector2 zoom;
    GetDesiredZoom(zoom);
    if (!mMapStreamer)
        return;
    if (animate)
        mMapStreamer->ZoomTo(zoom);
    else
        mMapStreamer->SetZoom(zoom);
}

// Sends the map to the selected hub's view; the last argument has no effect. A start sound plays
// only if the map was at rest and is not already at its target, so changing hubs during a move
// doesn't play it again.
void FEMapScreen::SetMapPanZoom(bool animatePan, bool animateZoom, bool) {
    const bool wasMoving = mCameraMoving;
    SetDesiredPan(animatePan);
    SetDesiredZoom(animateZoom);
    if (wasMoving || !mMapStreamer)
        return;
    bVector2 pan, zoom, wantPan, wantZoom;
    mMapStreamer->PanCubic.GetVal(pan);
    mMapStreamer->GetZoom(zoom);
    GetDesiredPan(wantPan);
    GetDesiredZoom(wantZoom);
    if (!SameVector(pan, wantPan) || !SameVector(zoom, wantZoom)) {
        FESound::Play("SOUND_MAP_PAN_START");
        // Stays set until Update sees the streamer's move finish, which then plays the stop sound.
        mCameraMoving = true;
    }
}

int FEMapScreen::GetCustomHubSlotId() const {
    if (!IsCustomHubSelected())
        return -1;
    // Only the five race-day slots have custom hubs.
    const int slot = static_cast<int>(mSelectedHub->mMapHubData.mHubId) - kCustomHubFirstId;
    return slot >= 0 && slot < kRaceDaySlots ? slot : -1;
}

bool FEMapScreen::IsDetailsShown() const {
    return mSelectedHub && GetPopupMode() == FEMapHubPopupWindow::MODE_DETAILS;
}

int FEMapScreen::GetPopupMode() const {
    return mPopWindow ? static_cast<int>(mPopWindow->GetMode())
                      : static_cast<int>(FEMapHubPopupWindow::MODE_NONE);
}

void FEMapScreen::QueueMessage(unsigned msg) const {
    if (cFEng::mInstance && GetPackageName())
        cFEng::mInstance->QueuePackageMessage(msg, GetPackageName(), nullptr);
}

// Null when the tier has no hub with that key; the tier itself must not be null.
FEMapHub *FEMapScreen::FindHub(const FEMapTier *tier, uint32_t key) {
    for (FEMapHub *h : tier->mHubList)
        if (h->mMapHubData.mHubKey == key)
            return h;
    return nullptr;
}

// Looks for the nearest later tier with a higher id whose first hub exists and can be selected,
// stepping over tiers that don't qualify. The outputs are written only on success.
bool FEMapScreen::GetNextTier(int &tierIndex, FEMapHub *&hub) const {
    const FEMapTier *current = GetSelectedTier();
    if (!current)
        return false;
    for (size_t t = static_cast<size_t>(mSelectedTierIter) + 1; t < mTierList->size(); ++t) {
        const FEMapTier *tier = (*mTierList)[t];
        FEMapHub *first = FindHub(tier, tier->mFirstHub);
        if (tier->mTierId > current->mTierId && first && first->IsHubSelectable()) {
            tierIndex = static_cast<int>(t);
            hub = first;
            return true;
        }
    }
    return false;
}

bool FEMapScreen::GetPrevTier(int &tierIndex, FEMapHub *&hub) const {
    const FEMapTier *current = GetSelectedTier();
    if (!current)
        return false;
    // Walks down with a signed index, so starting from tier 0 ends the loop at once.
    for (int t = mSelectedTierIter - 1; t >= 0; --t) {
        const FEMapTier *tier = (*mTierList)[t];
        FEMapHub *first = FindHub(tier, tier->mFirstHub);
        if (tier->mTierId < current->mTierId && first && first->IsHubSelectable()) {
            tierIndex = t;
            hub = first;
            return true;
        }
    }
    return false;
}

// Needs a non-null hub. The old hub loses its highlight before the pointer is replaced, and the
// new selection is in place before the panel, camera and buttons read it.
void FEMapScreen::MoveToTier(int tierIndex, FEMapHub *hub) {
    if (mSelectedHub)
        mSelectedHub->UnHighlight();
    mSelectedHub = hub;
    mSelectedTierIter = tierIndex;
    hub->Highlight();
    UpdatedDetailsForSelectedHub();
    SetMapPanZoom(true, true, true);
    UpdateTierButtons();
}

bool FEMapScreen::NextTier() {
    int t = -1;
    FEMapHub *hub = nullptr;
    if (!GetNextTier(t, hub)) {
        FESound::PlayId(23);
        return false;
    }
    MoveToTier(t, hub);
    FESound::PlayId(8);
    return true;
}

bool FEMapScreen::PrevTier() {
    int t = -1;
    FEMapHub *hub = nullptr;
    if (!GetPrevTier(t, hub)) {
        FESound::PlayId(22);
        return false;
    }
    MoveToTier(t, hub);
    FESound::PlayId(7);
    return true;
}

// Only the two results matter here; the tier and hub written by the searches are discarded. The
// hints also depend on the panel's mode, so call this after a mode change, not before.
void FEMapScreen::UpdateTierButtons() {
    int t = -1;
    FEMapHub *hub = nullptr;
    const bool prev = GetPrevTier(t, hub);
    const bool next = GetNextTier(t, hub);
    const char *pkg = GetPackageName();
    if (FEObject *l1 = FE::Object::FindObject(pkg, FEHashUpper("L1")))
        FE::Object::SetScript(l1, prev ? kTierScript : kNoTierScript, true);
    if (FEObject *r1 = FE::Object::FindObject(pkg, FEHashUpper("R1")))
        FE::Object::SetScript(r1, next ? kTierScript : kNoTierScript, true);
    QueueMessage((prev || next) && !IsDetailsShown() ? kShowTierHints : kHideTierHints);
}

void FEMapScreen::ShowNavigation() {
    QueueMessage(kShowNavigation);
    if (mSelectedHub && !IsPreviewOnlyHubSelected()) {
        QueueMessage(kShowDetailsHint);
        QueueMessage(kShowDetails);
    }
    if (!IsDetailsShown())
        QueueMessage(kShowTierHints);
}

void FEMapScreen::HideNavigation() {
    QueueMessage(kHideNavigation);
    QueueMessage(kHideNavigation2);
    QueueMessage(kHideDetails);
    QueueMessage(kHideTierHints);
}

void FEMapScreen::SetDetailsDisplay(bool show) {
    if (show) {
        QueueMessage(kShowDetails);
    } else {
        QueueMessage(kHideDetails);
        // ChangePopopWindowMode is a toggle, so it is called only when details are open; from the
        // preview it would open them instead.
        if (IsDetailsShown())
            ChangePopopWindowMode();
    }
    if (!mSelectedHub)
        return;
    // Preview-only hubs lose the navigation hints, except the garage and custom hubs, which keep
    // the details hint.
    if (IsPreviewOnlyHubSelected() && !IsGarageSelected() && !IsCustomHubSelected())
        QueueMessage(kHideNavigation);
    else
        QueueMessage(kShowDetailsHint);
}

void FEMapScreen::ChangePopopWindowMode() {
    if (!mPopWindow)
        return;
    // Toggles between the two views; a panel with no mode yet goes to the preview. The buttons are
    // updated after the switch because they read the new mode.
    if (mPopWindow->GetMode() != FEMapHubPopupWindow::MODE_PREVIEW) {
        mPopWindow->SetDisplayMode(FEMapHubPopupWindow::MODE_PREVIEW);
        UpdateTierButtons();
    } else {
        QueueMessage(kHideTierHints);
        mPopWindow->SetDisplayMode(FEMapHubPopupWindow::MODE_DETAILS);
    }
}

void FEMapScreen::MoveHightLightLeft() {
    if (mPopWindow)
        mPopWindow->MoveHighlight(FEMapHubPopupWindow::MOVE_LEFT);
}
void FEMapScreen::MoveHightLightRight() {
    if (mPopWindow)
        mPopWindow->MoveHighlight(FEMapHubPopupWindow::MOVE_RIGHT);
}

void FEMapScreen::UpdatedDetailsForSelectedHub() {
    if (mPopWindow)
        mPopWindow->NewHubSelected(mSelectedHub);
}

void FEMapScreen::HubsLoaded(FEMapTierList *tierList, bool animate) {
    mTierList = tierList;
    // Made once per screen. ReleaseHubs deletes the controller but leaves this flag set, so a list
    // loaded afterwards gets no controller and goes straight to showing the navigation.
    if (!mAnimControllerMade) {
        mAnimControllerMade = true;
        mHubAnimController = new FEHubAnimController(this, animate ? tierList : nullptr);
    }
    if (!HubsToAnimate())
        ShowNavigation();
}

bool FEMapScreen::HubsToAnimate() const {
    return mHubAnimController && mHubAnimController->HubsToAnimate();
}
void FEMapScreen::StartAnim() {
    if (mHubAnimController)
        mHubAnimController->Start();
}
// No controller counts as finished, so a caller waiting on the animation isn't held up.
bool FEMapScreen::IsAnimDone() const {
    return !mHubAnimController || mHubAnimController->IsDone();
}

void FEMapScreen::ReleaseHubs() {
    // The panel shows no hub of the tiers about to go.
    if (mPopWindow)
        mPopWindow->NewHubSelected(nullptr);
    // Borrowed scripts live in the package's lists: they go while it exists.
    if (mTierList)
        for (FEMapTier *tier : *mTierList)
            for (FEMapHub *hub : tier->mHubList)
                hub->ClearCopiedScripts();
    delete mHubAnimController;
    mHubAnimController = nullptr;
    // Only forgotten, not deleted: the list belongs to its supplier. The selection is cleared with
    // it, since it points into those tiers.
    mTierList = nullptr;
    mSelectedHub = nullptr;
    mSelectedTierIter = -1;
}

void FEMapScreen::RestoreHubs() {
    if (mTierList)
        for (FEMapTier *tier : *mTierList)
            for (FEMapHub *hub : tier->mHubList) {
                hub->SetCompletedState();
                hub->SetUnlockState();
            }
    // The icons' show script is started only when neither it nor the popup's initial script is
    // already set on the group.
    if (mTagGroup && !FE::Object::IsScriptSet(mTagGroup, FEMapScripts::kHubIconsShow) &&
        !FE::Object::IsScriptSet(mTagGroup, FEMapScripts::kPopupInitScript))
        FE::Object::SetScript(mTagGroup, FEMapScripts::kHubIconsShow, true);
}

void FEMapScreen::RestoreScreen(uint32_t hubKey) {
    if (FEObject *dim = FE::Object::FindObject(GetPackageName(), FEHashUpper("DIM_PANEL")))
        FE::Object::SetScript(dim, FEMapScripts::kShowPopupScript, true);
    mSelectionWait = Now();
    RestoreHubs();
    // A key of 0 leaves the selection and camera alone. Otherwise the matching hub is selected
    // first, and SelectInitialHub then keeps it, because it chooses a hub only when none is
    // selected.
    if (hubKey && mTierList) {
        for (size_t t = 0; t < mTierList->size(); ++t) {
            if (FEMapHub *hub = FindHub((*mTierList)[t], hubKey)) {
                if (mSelectedHub)
                    mSelectedHub->UnHighlight();
                mSelectedHub = hub;
                mSelectedTierIter = static_cast<int>(t);
                hub->Highlight();
                break;
            }
        }
        SelectInitialHub(false, false);
    }
    ShowNavigation();
}

void FEMapScreen::SelectInitialHub(bool animatePan, bool animateZoom) {
    if (!mSelectedHub && mTierList && !mTierList->empty()) {
        FEHubMapStateManager *flow = FEHubMapStateManager::sInstance;
        FEMapHub *last = flow ? flow->mLastHubEntered : nullptr;
        // The last entered hub is reused only if it is still in the current tiers. Otherwise the
        // front tier's first hub is taken, or the last hub in that tier's list if the key matches
        // none.
        if (last && TierOf(last) >= 0) {
            SelectHub(last);
        } else {
            FEMapTier *tier = mTierList->front();
            FEMapHub *hub = FindHub(tier, tier->mFirstHub);
            if (!hub && !tier->mHubList.empty())
                hub = tier->mHubList.back();
            mSelectedHub = hub;
            mSelectedTierIter = 0;
        }
    }
    if (!mSelectedHub)
        return;
    // Hubs that have more than a preview open directly in the details view.
    const uint8_t mode =
        IsPreviewOnlyHubSelected() ? FEMapHubPopupWindow::MODE_PREVIEW : FEMapHubPopupWindow::MODE_DETAILS;
    if (mode == FEMapHubPopupWindow::MODE_PREVIEW)
        SetDetailsDisplay(false);
    SetMapPanZoom(animatePan, animateZoom, true);
    mSelectedHub->Highlight();
    // The panel gets its hub before its mode.
    UpdatedDetailsForSelectedHub();
    if (mPopWindow)
        mPopWindow->SetDisplayMode(mode);
    UpdateTierButtons();
    if (mPopWindow) {
        bVector2 zoom, pan;
        GetDesiredZoom(zoom);
        GetDesiredPan(pan);
        // Places the panel at once for the target view instead of waiting for the next Update.
        // Half is taken off both pan axes: career group 1, at (1.36, 0.5), is passed as (0.86, 0).
        mPopWindow->Update(zoom, bVector2(pan.x - 0.5f, pan.y - 0.5f));
    }
}

// Compares the pointer with the live instance before using it, so a picture that finishes loading
// after its screen has gone is ignored.
void FEMapScreen::MapBackingStreamedInBridge(void *screen) {
    if (screen && screen == sInstance)
        static_cast<FEMapScreen *>(screen)->MapBackingStreamedIn();
}

// Takes the garage's black cover away once the map picture has arrived, if a garage exists.
void FEMapScreen::MapBackingStreamedIn() {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->HideBlackPoly();
}
