/*
 * Represents one hub on the map by the package objects found from its id, and shows its state by
 * running scripts on them. The constructor looks the objects up and hides the icon; later calls
 * run the resting, selected or animated script for the state flags and queue a message to show or
 * hide the hub's track. A hub also owns its events and the script copies it lends to its icon
 * objects, and both are given up in its destructor. Tiers in turn own their hubs.
 */
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

#include <cstdio>

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bString.hpp"
#include "FEng/FEGroup.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

void *FEFastMemObject::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "FEMapScreen");
}

// Free is given the size and the tag that Alloc got, which is why the sized form of delete is
// used.
void FEFastMemObject::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "FEMapScreen");
}

void FEMapHubData::SetHubName(const char *name) {
    bSafeStrCpy(mHubName, name ? name : "");
}

namespace FEMapScripts {
// Three families recur below: plain names are resting states, _SEL names run on the highlight
// object while it is selected, and _ANI names play the change on the hub itself.
const unsigned int kShowPopupScript = FEHashUpper("SHOW");
const unsigned int kHidePopupScript = FEHashUpper("HIDE");
const unsigned int kNormalPopupScript = FEHashUpper("NORMAL");
const unsigned int kPreviewOnlyPopupScript = FEHashUpper("LOCK");
const unsigned int kPreviewOnlySelPopupScript = FEHashUpper("LOCK_SEL");
const unsigned int kUnlockPopupScript = FEHashUpper("UNLOCK");
const unsigned int kUnlockSelPopupScript = FEHashUpper("UNLOCK_SEL");
const unsigned int kUnlockingPopupScript = FEHashUpper("UNLOCK_ANI");
const unsigned int kWinScript = FEHashUpper("WIN");
const unsigned int kWinSelScript = FEHashUpper("WIN_SEL");
const unsigned int kWinningPopupScript = FEHashUpper("WIN_ANI");
const unsigned int kDominateScript = FEHashUpper("DOMINATE");
const unsigned int kDominateSelScript = FEHashUpper("DOMINATE_SEL");
const unsigned int kDominatingPopupScript = FEHashUpper("DOMINATE_ANI");
const unsigned int kPopupInitScript = FEHashUpper("INIT");
const unsigned int kIconBacking = FEHashUpper("FULL_FIELD");
const unsigned int kIconEmptyBacking = FEHashUpper("EMPTY_FIELD");
const unsigned int kEventHightlighter = FEHashUpper("RACE_HIGHLIGHT");
const unsigned int kTrafficNoneScript = FEHashUpper("NONE");
const unsigned int kTrafficLowScript = FEHashUpper("LOW");
const unsigned int kTrafficMedScript = FEHashUpper("MEDIUM");
const unsigned int kTrafficHighScript = FEHashUpper("HIGH");
const unsigned int kHubIconsShow = FEHashUpper("FADE_IN");
const unsigned int kHubIconsHide = FEHashUpper("FADE_OUT");
} // namespace FEMapScripts

using namespace FEMapScripts;

namespace {

// The templates whose scripts an icon object without its own borrows.
constexpr unsigned int kTemplatesWithBacker[3] = {0x75829dbcu, 0xaa716813u, 0xfeb795c3u};
// The 0 in the last place means that this object has no template to borrow from.
constexpr unsigned int kTemplatesWithoutBacker[3] = {0x75829dbdu, 0xaa716814u, 0u};

// Builds an object name from a format and a number, so "HUB_%02u" with 7 looks for HUB_07. Null
// comes back without a package.
FEObject *Find(const char *package, const char *format, unsigned id) {
    if (!package)
        return nullptr;
    char name[40];
    std::snprintf(name, sizeof(name), format, id);
    return FE::Object::FindObject(package, FEHashUpper(name));
}

// Looks only at the group's direct children; a child inside a nested group is not found.
bool GroupHolds(const FEObject *group, const FEObject *child) {
    if (!group || !child || !group->IsGroup())
        return false;
    for (const FEMinNode *n = static_cast<const FEGroup *>(group)->Children.head; n && n != FENodeMarker;
         n = n->next)
        if (n == child)
            return true;
    return false;
}

// A missing object yields 0, 0, so callers can add centres without checking.
void Centre(const FEObject *obj, FEVector2 &out) {
    float x = 0.0f, y = 0.0f;
    if (obj)
        FE::Object::GetCenter(const_cast<FEObject *>(obj), x, y);
    out.x = x;
    out.y = y;
}

} // namespace

FEMapHub::FEMapHub(const char *packageName, int state, const FEMapHubData &data)
    : mPkgName(packageName), mMapHubData(data), mHubState(state) {
    // Ids past two digits would name no icon; the names stay bounded.
    const unsigned id = static_cast<unsigned>(mMapHubData.mHubId % 1000);
    mHub = Find(mPkgName, "HUB_%02u", id);
    mHubHighlight = Find(mPkgName, "HUB_HIGHLIGHT_%02u", id);
    mHubBacker = Find(mPkgName, "HUB_%02u_BACKER", id);
    mHubSelector = Find(mPkgName, "HUB_KEY_%02u", id);
    mHubMouseTarget = Find(mPkgName, "HUB_MOUSETARGET_%02u", id);
    // Searches the groups from 1 upwards for the one holding the selector and stops at the first
    // match; without a selector there is no search.
    for (unsigned g = 1; mHubSelector && g <= kPanGroups && !mHubSelectorPanGrp; ++g) {
        FEObject *pan = Find(mPkgName, "PAN_GROUP_%u", g);
        if (GroupHolds(pan, mHubSelector))
            mHubSelectorPanGrp = pan;
    }
    for (int i = 0; i < kIconObjects; ++i)
        Run(Icon(i), kHidePopupScript);
    // The lock is for hubs that can only be previewed; custom and preset hubs never show it, even
    // with that flag.
    if (Is(kHub_PreviewOnly) && !Is(kHub_Custom) && !Is(kHub_Preset))
        Run(Find(mPkgName, "LOCK_%02u", id), kShowPopupScript);
}

FEMapHub::~FEMapHub() {
    // Events go first, then the borrowed scripts, which must leave the icon objects' lists because
    // their storage is part of this hub.
    ClearAllEvents();
    ClearCopiedScripts();
}

void FEMapHub::Run(FEObject *obj, unsigned int script) const {
    if (obj)
        FE::Object::SetScript(obj, script, true);
}

// Queues a message that carries the hub's number, cut to the same range as in the constructor so
// that it matches the object names: hub 7 gives SHOW_TRACK_07.
void FEMapHub::QueueTrackMessage(const char *format) const {
    char name[40];
    std::snprintf(name, sizeof(name), format, static_cast<unsigned>(mMapHubData.mHubId % 1000));
    if (cFEng::mInstance && mPkgName)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(name), mPkgName, nullptr);
}

bool FEMapHub::IsHubSelectable() const {
    return IsOnMap() && (mHubState & (kHub_Unlocked | kHub_Won | kHub_Dominated | kHub_PreviewOnly)) != 0;
}

void FEMapHub::GetCenter(FEVector2 &out) const {
    Centre(mHub, out);
}

void FEMapHub::GetSize(FEVector2 &out) const {
    float w = 0.0f, h = 0.0f;
    if (mHub)
        FE::Object::GetSize(mHub, w, h);
    out.x = w;
    out.y = h;
}

void FEMapHub::GetAdjustedCenter(FEVector2 &out) const {
    GetCenter(out);
    if (const FEObjData *d = mHub ? mHub->GetObjData() : nullptr) {
        out.x += d->Pivot.x;
        out.y += d->Pivot.y;
    }
}

// The selector sits inside a pan group, so its own centre is relative to the group and the group's
// centre is added: 30, 10 in a group at 100, 50 gives 130, 60.
void FEMapHub::GetSelectionCenter(FEVector2 &out) const {
    FEVector2 pan;
    Centre(mHubSelector, out);
    Centre(mHubSelectorPanGrp, pan);
    out.x += pan.x;
    out.y += pan.y;
}

void FEMapHub::SetCompletedState() {
    if (!IsOnMap())
        return;
    // Dominated is tested before won, so a hub carrying both flags shows as dominated. A hub with
    // neither gets no script and no track message.
    if (Is(kHub_Dominated))
        Run(mHub, kDominateScript);
    else if (Is(kHub_Won))
        Run(mHub, kWinScript);
    else
        return;
    QueueTrackMessage("SHOW_TRACK_%02u");
}

void FEMapHub::SetUnlockState() {
    // A borrowed script on the first icon object, or a win or dominate script already set on the
    // hub, takes precedence and must not be overwritten by the plain unlocked look.
    if (!Is(kHub_Unlocked) || mActiveScripts[0] || FE::Object::IsScriptSet(mHub, kDominateScript) ||
        FE::Object::IsScriptSet(mHub, kWinScript))
        return;
    // A preview-only hub gets the locked look and no track message, unless it is a garage icon.
    if (Is(kHub_PreviewOnly) && !Is(kHub_GarageIcon)) {
        Run(mHub, kPreviewOnlyPopupScript);
        return;
    }
    Run(mHub, kUnlockPopupScript);
    QueueTrackMessage("SHOW_TRACK_%02u");
}

void FEMapHub::SetUnlockingState() {
    if (!IsOnMap())
        return;
    FESound::Play("SOUND_HUB_MAP_UNLOCKING");
    Run(mHub, kUnlockingPopupScript);
    QueueTrackMessage("SHOW_TRACK_%02u");
}

void FEMapHub::SetDominatingState() {
    if (!IsOnMap())
        return;
    FESound::Play("SOUND_HUB_MAP_DOMINATED");
    Run(mHub, kDominatingPopupScript);
    QueueTrackMessage("SHOW_TRACK_%02u");
}

void FEMapHub::SetWinningState() {
    if (!IsOnMap())
        return;
    Run(mHub, kWinningPopupScript);
    QueueTrackMessage("SHOW_TRACK_%02u");
}

// Hides the icon and its track without touching the state flags, so a later unlocking, winning or
// dominating call can bring the hub on.
void FEMapHub::ResetState() {
    if (!IsOnMap())
        return;
    for (int i = 0; i < kIconObjects; ++i)
        Run(Icon(i), kHidePopupScript);
    QueueTrackMessage("HIDE_TRACK_%02u");
}

void FEMapHub::Highlight() {
    if (!IsOnMap() || !mHubHighlight)
        return;
    // The flags can be combined, so the order decides: preview only, then dominated, won and
    // unlocked. UnHighlight must test in the same order, or a hub would be left in another state's
    // look.
    if (Is(kHub_PreviewOnly) && !Is(kHub_DefeatOneTimeOnly) && !Is(kHub_GarageIcon))
        Run(mHubHighlight, kPreviewOnlySelPopupScript);
    else if (Is(kHub_Dominated))
        Run(mHubHighlight, kDominateSelScript);
    else if (Is(kHub_Won))
        Run(mHubHighlight, kWinSelScript);
    else if (Is(kHub_Unlocked))
        Run(mHubHighlight, kUnlockSelPopupScript);
}

void FEMapHub::UnHighlight() {
    if (!IsOnMap() || !mHubHighlight)
        return;
    if (Is(kHub_PreviewOnly) && !Is(kHub_DefeatOneTimeOnly) && !Is(kHub_GarageIcon))
        Run(mHubHighlight, kPreviewOnlyPopupScript);
    else if (Is(kHub_Dominated))
        Run(mHubHighlight, kDominateScript);
    else if (Is(kHub_Won))
        Run(mHubHighlight, kWinScript);
    else if (Is(kHub_Unlocked))
        Run(mHubHighlight, kUnlockPopupScript);
}

// Runs one script on each icon object. An object that has the script uses its own; otherwise the
// script is copied from the template object into mScripts and linked into the object. If neither
// has it, the object is left alone.
void FEMapHub::ApplyCopiedScripts(unsigned int scriptHash) {
    // The slots in mScripts are about to be overwritten, so any copy still linked into an object
    // has to be taken out first.
    ClearCopiedScripts();
    const unsigned int *templates = mHubBacker ? kTemplatesWithBacker : kTemplatesWithoutBacker;
    for (int i = 0; i < kIconObjects; ++i) {
        FEObject *obj = Icon(i);
        if (!obj)
            continue;
        if (obj->FindScript(scriptHash)) {
            Run(obj, scriptHash);
            continue;
        }
        FEObject *source = templates[i] ? FE::Object::FindObject(mPkgName, templates[i]) : nullptr;
        const FEScript *script = source ? source->FindScript(scriptHash) : nullptr;
        if (!script)
            continue;
        mScripts[i] = *script;
        obj->Scripts.AddTail(&mScripts[i]);
        obj->SetScript(&mScripts[i], true);
        // The copy brings along the time the template's script had reached, so it is wound back to
        // the start.
        mScripts[i].CurTime = 0;
        mActiveScripts[i] = true;
    }
}

void FEMapHub::ClearCopiedScripts() {
    for (int i = 0; i < kIconObjects; ++i) {
        if (!mActiveScripts[i])
            continue;
        if (FEObject *obj = Icon(i)) {
            // The object must stop pointing at the copy before it is unlinked, or it would go on
            // playing a script that is no longer its own.
            if (obj->pCurrentScript == &mScripts[i])
                obj->pCurrentScript = nullptr;
            obj->Scripts.RemNode(&mScripts[i]);
        }
        mActiveScripts[i] = false;
    }
}

// Returns false and stores nothing when all kMaxEventsInHub places are taken. Otherwise the hub
// owns the new event until ClearAllEvents.
bool FEMapHub::AddEvent(uint32_t eventKey, const EventDisplayData &data) {
    if (mLastEvent >= kMaxEventsInHub)
        return false;
    FEMapEvent *event = new FEMapEvent;
    event->mKey = eventKey;
    event->mDisplayData = data;
    mEventList[mLastEvent++] = event;
    return true;
}

void FEMapHub::ClearAllEvents() {
    // Goes over the whole array, not just the first mLastEvent places; unused ones are null, and
    // deleting null does nothing.
    for (FEMapEvent *&event : mEventList) {
        delete event;
        event = nullptr;
    }
    mLastEvent = 0;
}

// The tier owns the hubs in its list, so pointers to them held elsewhere, such as a selection, are
// invalid after this.
FEMapTier::~FEMapTier() {
    for (FEMapHub *hub : mHubList)
        KillFEMapScreenHub(hub);
}

void KillFEMapScreenHub(FEMapHub *hub) {
    delete hub;
}

void KillFEMapScreenTier(FEMapTier *tier) {
    delete tier;
}
