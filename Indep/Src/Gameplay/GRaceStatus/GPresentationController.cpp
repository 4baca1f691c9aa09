/*
 * Runs the hurry-up countdown and decides which scenery groups are shown. Messages on the Gameplay
 * port start and stop the timer; Update counts it down, shows the time to each local player and
 * posts a race-finished message when it runs out. The presentation controller gathers group hashes
 * from the selection set providers, then switches the scenery to match and, for a race, refreshes
 * what depends on it.
 */
#include "Gameplay/GRaceStatus/GPresentationController.hpp"

#include <cstdio>
#include <cstring>

#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifyRaceFinished.hpp"
#include "Generated/Messages/MStartHurryUpTimer.hpp"
#include "Generated/Messages/MStopHurryUpTimer.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/WorldScenery.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "generated/Events/EResetProps.hpp"

namespace {

constexpr unsigned int kHurryUpFlasher = 0xC83CE988u;
constexpr unsigned int kFinishedText = 0x751C3445u;
constexpr unsigned int kRacingText = 0x03334328u;
constexpr const char kPrefix[] = "SCENERY_GROUP_";
// sizeof counts the closing zero, so 15 - 1 leaves the 14 visible characters.
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

// Shared by all timers and players: a returned string lasts until the next one is built.
char gDisplay[64];
char gTime[64];

} // namespace

GHurryUpTimer::GHurryUpTimer() {
    mStartHurryUpTimer =
        Zodeze::Handler::MemberHandler<MStartHurryUpTimer, GHurryUpTimer>(this, &GHurryUpTimer::OnStart)
            ._AddToPort(EventSys::Hash32("Gameplay"));
    mStopHurryUpTimer =
        Zodeze::Handler::MemberHandler<MStopHurryUpTimer, GHurryUpTimer>(this, &GHurryUpTimer::Stop)
            ._AddToPort(EventSys::Hash32("Gameplay"));
}

GHurryUpTimer::~GHurryUpTimer() {
    // The handlers are bound to this object, so they must go with it, or a later message would
    // call a dead timer.
    Zodeze::Handler::Destroy(mStartHurryUpTimer);
    Zodeze::Handler::Destroy(mStopHurryUpTimer);
}

bool GHurryUpTimer::Start(const MStartHurryUpTimer &message) {
    // A second start does not extend the countdown: with 12 seconds left, a new message for 30
    // leaves 12.
    if (mIsRunning)
        return true;
    mIsRunning = true;
    mTimeRemaining = message.fCountdownTime;
    return true;
}

void GHurryUpTimer::Stop(const MStopHurryUpTimer &) {
    HideDisplay();
    mIsRunning = false;
}

void GHurryUpTimer::Update(float dT) {
    if (!mIsRunning)
        return;
    mTimeRemaining -= dT;
    // Running out only posts the message; the running flag and the display are cleared in Stop.
    if (mTimeRemaining <= 0.0f)
        MNotifyRaceFinished(GRaceStatus::kFinish_HurryUp).Post(EventSys::Hash32("Gameplay"));
    else
        DisplayTimeRemaining();
}

void GHurryUpTimer::DisplayTimeRemaining() {
    GRaceStatus *race = GRaceStatus::fObj;
    // The null test sits in the loop condition, so nothing happens without a race status.
    for (int i = 0; race && i < race->GetNumRacers(); ++i) {
        GRacerInfo *r = race->GetRacerInfo(i);
        if (r && r->GetIsLocalPlayer())
            FEngHud::ShowFlasher(GetDisplayString(*r), kHurryUpFlasher, MESSAGE_PRIORITY_THREE,
                                 r->GetPlayer(), true);
    }
}

void GHurryUpTimer::HideDisplay() {
    GRaceStatus *race = GRaceStatus::fObj;
    for (int i = 0; race && i < race->GetNumRacers(); ++i) {
        GRacerInfo *r = race->GetRacerInfo(i);
        if (r && r->GetIsLocalPlayer())
            EHideLoopingFlasherGeneric::Create(GetSettingsIndex(*r), 1, 2);
    }
}

// The label depends on the racer, so a local player who has finished reads another text than one
// still driving.
const char *GHurryUpTimer::GetDisplayString(const GRacerInfo &racer) {
    const char *label = Localize::GetLocalizedString(
        racer.IsFinishReason(GRacerInfo::kReason_Completed) ? kFinishedText : kRacingText);
    // "\n<label>\n<time>", cut to the shared buffer.
    size_t n = 0;
    // A null label is skipped. The n + 1 test keeps a byte for the closing zero, so at most 63
    // characters are written.
    for (const char *part : {"\n", label, "\n", GetFormattedTimeRemaining()})
        for (const char *c = part; c && *c && n + 1 < sizeof(gDisplay); ++c)
            gDisplay[n++] = *c;
    gDisplay[n] = 0;
    return gDisplay;
}

const char *GHurryUpTimer::GetFormattedTimeRemaining() {
    const float left = mTimeRemaining > 0.0f ? mTimeRemaining : 0.0f;
    // Timer counts 4000 units a second here, and the added half rounds to the nearest one: 12.5
    // seconds become 50000.
    Timer(static_cast<int32_t>(left * 4000.0f + 0.5f)).PrintToString(gTime, sizeof(gTime), 4);
    return gTime;
}

int GHurryUpTimer::GetSettingsIndex(const GRacerInfo &racer) {
    const IPlayer *player = racer.GetPlayer();
    return player ? player->GetSettingsIndex() : 0;
}

// Selection sets.

void GPresentationController::Init() {
    if (!mObj)
        new GPresentationController;
}

// "PARK" and "SCENERY_GROUP_PARK" both become "SCENERY_GROUP_PARK_SD". False, with out untouched,
// means there is no set to name. A result too long for out is cut but still terminated.
bool GPresentationController::ResolveSelectionSetName(const char *name, char *out, unsigned int size) {
    if (!name || !out || size == 0 || std::strcmp(name, "NONE") == 0)
        return false;
    const size_t length = std::strlen(name);
    const size_t n = length < kPrefixLength ? length : kPrefixLength;
    if (std::strncmp(name, kPrefix, n) == 0)
        std::snprintf(out, size, "%s%s", name, "_SD");
    else
        std::snprintf(out, size, "%s%s%s", kPrefix, name, "_SD");
    return true;
}

// 0xFFFFFFFF stands for no set, and EnableSelectionSet does nothing on it.
unsigned int GPresentationController::ResolveSelectionSet(const char *name) {
    char full[128];
    return ResolveSelectionSetName(name, full, sizeof(full)) ? bStringHash(full) : 0xFFFFFFFFu;
}

void GPresentationController::EnableSelectionSet(const char *name, bool on) {
    const unsigned int hash = ResolveSelectionSet(name);
    if (hash == 0xFFFFFFFFu)
        return;
    if (on)
        EnableSceneryGroup(hash, false);
    else
        DisableSceneryGroup(hash);
}

// Answers from mList, which UpdateSelectionSets fills before the scenery update and empties at its
// end.
bool GPresentationController::FilterSelectionSet(unsigned int hash) const {
    for (unsigned int h : mList)
        if (h == hash)
            return true;
    return false;
}

void GPresentationController::UpdateSelectionSets(bool forRace) {
    mList.clear();
    for (ISelectionSet *provider : ISelectionSet::GetList())
        provider->GetEnabledSelectionSets(*this, mList, forRace);
    // Copied because mList is emptied below; this keeps the last answer of the providers.
    mLastList = mList;
    // A group is on exactly when a provider asked for it.
    static const GPresentationController *sFiltering = nullptr;
    // The lambda captures nothing and finds this object through the static pointer, which is set
    // just for the call. Two updates must therefore not overlap.
    sFiltering = this;
    UpdateAllSceneryGroups([](unsigned int hash) { return sFiltering->FilterSelectionSet(hash); });
    sFiltering = nullptr;
    // Comes after the group update, so that colliders, barriers and props are refreshed against
    // the new groups.
    if (forRace) {
        // Colliders gathered with the old groups would keep them.
        if (WCollisionAssets::sWCollisionAssets)
            WCollisionAssets::sWCollisionAssets->SetExclusionFlags();
        WRoadNetwork::ResolveBarriers();
        EResetProps::Create();
    }
    mList.clear();
}
