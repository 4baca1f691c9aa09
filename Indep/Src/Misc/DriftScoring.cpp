/*
 * Turns a car's sliding into drift-race points, one UpdateScore call at a time. An update reads
 * slip, speed and road position, decides whether the chain at the back of mDriftChains starts,
 * goes on or breaks, and adds points to it. FinalizeLastDrift closes a broken chain: it converts
 * the points to shown units, files a copy in the lap and section report, recomputes the totals and
 * appends a fresh chain. Bonuses go either into the running chain or straight into the report as
 * external points. After Finalize, UpdateScore does nothing until Reset.
 */
#include "Misc/DriftScoring.hpp"

#include <cmath>
#include <cstdio>

#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "eventsys/EventHash.hpp"

int Tweak_DriftDeactivateBonuses = 0;
bool DriftScoring::mUseSectionsInDrift = false;
int32_t DriftScoring::mSectionMaxScores[DriftScoring::kMaxSections] = {};

namespace {

// Limit for the dot product of road and car direction; with unit vectors, -0.7 means turned about
// 134 degrees away from the road.
constexpr float kSpinOutDot = -0.7f;
constexpr float kSpinBlock = 1.0f;
constexpr float kMinSpeed = 5.0f;
// Slip thresholds in degrees. UpdateScore divides them by 360 to compare them with the slip angle,
// so 9 becomes 0.025 of a full turn.
constexpr float kWheelThreshold = 5.0f;
constexpr float kPadThreshold = 9.0f;
// Seconds without drifting that end a running chain; a shorter gap keeps it alive.
constexpr float kWheelTimeout = 5.0f;
constexpr float kPadTimeout = 1.5f;
constexpr float kNOSWindow = 2.0f;
constexpr float kSeamlessDuration = 15.0f;
constexpr float kHighSpeedMph = 75.0f;
// Speeds are in metres per second, so the 75 mph limit is passed at about 33.5.
constexpr float kMphPerMs = 2.2369f;
constexpr float kStayedOnTrackPct = 90.0f;

// Converting a float outside the uint32_t range is undefined, so both ends are clamped first; the
// upper bound is the largest float below 2^32.
uint32_t Truncate(float v) {
    return v <= 0.0f ? 0u : v >= 4294967040.0f ? 4294967040u : static_cast<uint32_t>(v);
}

// The race's record of the vehicle's car, null when it races in none.
GRacerInfo *RacerOf(const ISimable *simable) {
    return GRaceStatus::fObj && simable ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
}

// The factor comes from the first local racer in the list, whichever vehicle is being scored;
// without a race or a local racer points stay unchanged.
float FirstLocalDriftFactor() {
    GRaceStatus *race = GRaceStatus::fObj;
    for (int i = 0; race && i < race->GetNumRacers(); ++i)
        if (GRacerInfo *r = race->GetRacerInfo(i); r && r->GetIsLocalPlayer())
            return r->mStats.mLocal.mDriftFactor;
    return 1.0f;
}

} // namespace

// Uses find rather than operator[], so a query never inserts an empty section that
// GetNumberOfDriftSections would count.
DriftSectionReport *DriftLapReport::GetDriftSectionReport(int section) {
    auto it = driftSectionReports.find(section);
    return it == driftSectionReports.end() ? nullptr : &it->second;
}

DriftLapReport *DriftScoreReport::GetDriftLapReport(int lap) {
    auto it = driftLapReports.find(lap);
    return it == driftLapReports.end() ? nullptr : &it->second;
}

void DriftScoreReport::Reset() {
    *this = DriftScoreReport();
}

// Rebuilds every total from the filed chains instead of adding to the old values, so calling it
// repeatedly is harmless. The spin-out, wall and external counts are inputs kept elsewhere and are
// left alone.
void DriftScoreReport::Update() {
    totalPoints = 0;
    numberOfDriftChains = 0;
    // These point into the section vectors, whose elements can move when a chain is added, so they
    // are searched for afresh each time.
    bestDriftInDuration = bestDriftInLength = bestDriftInScore = nullptr;
    float length = 0.0f, duration = 0.0f;
    for (auto &[lapIndex, lap] : driftLapReports) {
        lap.lapScore = 0;
        for (auto &[sectionIndex, section] : lap.driftSectionReports) {
            section.sectionScore = 0;
            for (const DriftChainInfo &chain : section.driftChains) {
                section.sectionScore += chain.awardedPoints;
                lap.lapScore += chain.awardedPoints;
                totalPoints += chain.awardedPoints;
                length += chain.length;
                duration += chain.duration;
                ++numberOfDriftChains;
                // Ties go to the later chain.
                if (!bestDriftInScore || chain.awardedPoints >= bestDriftInScore->awardedPoints)
                    bestDriftInScore = &chain;
                if (!bestDriftInDuration || chain.duration >= bestDriftInDuration->duration)
                    bestDriftInDuration = &chain;
                if (!bestDriftInLength || chain.length >= bestDriftInLength->length)
                    bestDriftInLength = &chain;
            }
            // The maps iterate in key order, so this is the running sum over all earlier laps and
            // sections up to this one. External points are not yet in it.
            section.totalScoreAtThisSection = totalPoints;
        }
        lap.totalScoreAtThisLap = totalPoints;
    }
    if (numberOfDriftChains) {
        // Averages are taken before external points join the total, so they describe chains only.
        // The score average is an integer division: 500 points over 3 chains give 166.
        averageDriftScore = totalPoints / numberOfDriftChains;
        averageDriftLength = length / static_cast<float>(numberOfDriftChains);
        averageDriftDuration = duration / static_cast<float>(numberOfDriftChains);
    } else {
        averageDriftScore = 0;
        averageDriftLength = averageDriftDuration = 0.0f;
    }
    totalPoints += externalPoints;
}

// One chain must exist from the start, because Current() takes the back of the list without
// checking.
DriftScoring::DriftScoring() {
    mDriftChains.emplace_back();
}

void DriftScoring::Reset() {
    mHitAWall = mDriftScoringEngaged = mFinalized = mInDriftSection = mWasDrifting = mWentOffTrack = false;
    mStayedOnTrackBonusAwarded = mNOSBonusAwarded = mHighSpeedBonusAwarded = false;
    mNOSWasEngaged = mNOSTimerStarted = false;
    mTimeSinceLastDirectionChange = mCountDownAfterHitAWall = mCountDownAfterSpanOut = 0.0f;
    mTimeSinceDriftDisengaged = mTimeSinceNOSWasActivated = 0.0f;
    mCurrentSectionEntryBonusMultiplier = 0.0f;
    mDriftDirection = kNOT_DRIFTING;
    mCurrentLapIndex = -1;
    mCurrentSectionIndex = 0;
    // Sections are switched back on here, so UseSectionsInDrift(false) has a lasting effect only
    // when called after Reset. The maximum scores are kept.
    mUseSectionsInDrift = true;
    mDriftChains.clear();
    mDriftChains.emplace_back();
    mDriftScoreReport.Reset();
}

void DriftScoring::SetMaxScoreForSection(int section, int score) {
    if (section >= 0 && section < kMaxSections)
        mSectionMaxScores[section] = score;
}

// Entering section 0 starts a new lap. The index begins at -1, so the first such entry makes it
// lap 0.
void DriftScoring::DriftSectionEntered(int section, float bonusMultiplier) {
    mCurrentSectionEntryBonusMultiplier = bonusMultiplier;
    mInDriftSection = true;
    mCurrentSectionIndex = section;
    if (section == 0)
        ++mCurrentLapIndex;
}

// The section index stays as it was and the running chain is not ended. A chain that goes on past
// the exit is still filed under this section unless another is entered first.
void DriftScoring::DriftSectionExited(int) {
    mInDriftSection = false;
}

// Takes shown points, not the five times finer internal ones, and no chain multiplier is applied
// to them.
void DriftScoring::AwardExternalPoints(uint32_t points) {
    mDriftScoreReport.externalPoints += points;
    mDriftScoreReport.Update();
}

// The open chain is closed before the flag is set, so points still running at the finish are
// counted. Further calls change nothing, which keeps the last chain from being filed twice.
void DriftScoring::Finalize() {
    if (mFinalized)
        return;
    FinalizeLastDrift();
    mFinalized = true;
}

// One fifth of the internal points, rounded down and without the multiplier: 1234 internal points
// read as 246.
uint32_t DriftScoring::GetCurrentDriftScore() const {
    if (mDriftChains.empty() || mDriftChains.back().driftPoints.empty())
        return 0;
    return Truncate(static_cast<float>(mDriftChains.back().driftPoints.back()) * 0.2f);
}

uint32_t DriftScoring::GetCurrentDriftChainScore() const {
    return mDriftChains.empty() ? 0u : Truncate(static_cast<float>(mDriftChains.back().totalPoints) * 0.2f);
}

uint32_t DriftScoring::GetCurrentMultiplier() const {
    if (!mDriftScoringEngaged || mDriftChains.empty())
        return 1;
    const DriftChainInfo &c = mDriftChains.back();
    return static_cast<uint32_t>(c.driftPoints.size()) +
           (c.driftBeganInSectionEntryZone ? Truncate(mCurrentSectionEntryBonusMultiplier) : 0u);
}

// The back of the list is the open chain, so the last closed one is second from the end.
uint32_t DriftScoring::GetLastCompletedDriftChainAwardedMultiplier() const {
    // Before any chain is complete there is only the current one.
    if (mDriftChains.size() < 2)
        return 0;
    return static_cast<uint32_t>(std::prev(mDriftChains.end(), 2)->driftPoints.size());
}

// With a maximum score of 6000, 400 points scale to 200. A maximum that is zero or negative gives
// 0 instead of a division by zero.
float DriftScoring::GetScaledPoints(float points) {
    const int max = GetMaxScore();
    return max > 0 ? 3000.0f * points / static_cast<float>(max) : 0.0f;
}

float DriftScoring::GetCurrentTotalScoreScaled() const {
    return std::ceil(GetCurrentDriftScoreScaled() + GetTotalScoreScaled());
}

// Inverse of GetScaledPoints, rounded down: a bonus of 200 with a maximum of 6000 is worth 400
// shown points.
uint32_t DriftScoring::GetUnscaledPoints(float scaled) {
    return Truncate(static_cast<float>(GetMaxScore()) * scaled / 3000.0f);
}

// Counts the sections of the lowest-numbered lap on file. A section gets an entry only when a
// scoring chain is filed in it, so one driven without points is not counted.
int DriftScoring::GetNumberOfDriftSections() const {
    const auto &laps = mDriftScoreReport.driftLapReports;
    return laps.empty() ? 0 : static_cast<int>(laps.begin()->second.driftSectionReports.size());
}

// The extra one for kRUNNING applies only to a chain still open; FinalizeLastDrift replaces that
// reason before it asks for the multiplier.
uint32_t DriftScoring::ComputeAwardedMultiplier(const DriftChainInfo &chain) const {
    return static_cast<uint32_t>(chain.driftPoints.size()) +
           (chain.driftBeganInSectionEntryZone ? Truncate(mCurrentSectionEntryBonusMultiplier) : 0u) +
           (chain.reason == DriftChainInfo::kRUNNING ? 1u : 0u);
}

// Shows nothing for a vehicle without a player. A shownPoints of 0 selects the text without a
// value.
void DriftScoring::Flash(unsigned int textHash, IVehicle *vehicle, int priority, float shownPoints) const {
    ISimable *simable = vehicle ? vehicle->GetSimable() : nullptr;
    IPlayer *player = simable ? simable->GetPlayer() : nullptr;
    if (!player)
        return;
    char text[64];
    if (shownPoints > 0.0f) {
        // The localised text is data: only its value slot is filled.
        char value[24];
        std::snprintf(value, sizeof(value), "%.0f", static_cast<double>(shownPoints));
        Localize::SubstituteParams(text, sizeof(text), Localize::GetLocalizedString(textHash), value,
                                   static_cast<int>(shownPoints));
    } else {
        Localize::GetLocalizedString(text, sizeof(text), textHash);
    }
    FEngHud::ShowFlasher(text, bStringHash("ZOOMINWHITE"), static_cast<MESSAGE_PRIORITY>(priority), player,
                         false);
}

// Compares the score so far with the share of the maximum expected at this trigger, then shows and
// sends a rating from 1 (best) to 4. Practice races and vehicles without a player or racer record
// get neither.
void DriftScoring::DriftFeedbackTriggerEntered(int, float percent, ISimable *simable) {
    float share = percent / 100.0f;
    share = share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share;
    // With a maximum of 6000 and 50 percent the target is 3000 points, or 1500 scaled. Rating 1
    // then needs 1650, rating 2 needs 1200 and rating 3 needs 750.
    const float target =
        GetScaledPoints(static_cast<float>(Truncate(static_cast<float>(GetMaxScore()) * share)));
    const float current = GetCurrentTotalScoreScaled();
    IPlayer *player = simable ? simable->GetPlayer() : nullptr;
    if (!player || !RacerOf(simable) || DALInt(INT_EVENT_IS_PRACTICE_RACE) != 0)
        return;
    const int rating = current >= 1.1f * target   ? 1
                       : current >= 0.8f * target ? 2
                       : current >= 0.5f * target ? 3
                                                  : 4;
    static constexpr unsigned int kRatingTexts[] = {0x03DDCB81u, 0x28966162u, 0xC585FE5Bu, 0xEEDAE2B9u};
    FEngHud::ShowFlasher(Localize::GetLocalizedString(kRatingTexts[rating - 1]), bStringHash("ZOOMINWHITE"),
                         MESSAGE_PRIORITY_ONE, player, false);
    MMiscSound(rating).Send(EventSys::Hash32("PlayerDriftProgress"));
}

// Closes the chain at the back of the list. A caller that knows why the chain broke must set its
// reason beforehand, since afterwards Current() is already the next chain.
void DriftScoring::FinalizeLastDrift() {
    DriftChainInfo &chain = Current();
    // Covers every end without a reason of its own, including Finalize. It must come before
    // ComputeAwardedMultiplier, which adds one for kRUNNING.
    if (chain.reason == DriftChainInfo::kRUNNING)
        chain.reason = DriftChainInfo::kTIME_OUT;
    const uint32_t current = chain.driftPoints.empty() ? 0u : chain.driftPoints.back();
    // Drops the remainder that does not make a whole shown point: 1234 becomes 1230, shown as 246.
    chain.totalPoints += current - current % 5u;
    // A chain worth less than one shown point is not filed, and its spin-out or wall hit is not
    // counted.
    if (chain.totalPoints) {
        if (chain.reason == DriftChainInfo::kSPAN_OUT)
            ++mDriftScoreReport.numberOfSpinOuts;
        if (chain.reason == DriftChainInfo::kHIT_A_WALL)
            ++mDriftScoreReport.numberOfWallsHit;
        const uint32_t shown = Truncate(static_cast<float>(chain.totalPoints) * 0.2f);
        // Must be set before the push_back below, which stores a copy. The copy goes under the lap
        // and section current now, which can differ from those recorded when the chain began.
        chain.awardedPoints = shown * ComputeAwardedMultiplier(chain);
        DriftLapReport &lap = mDriftScoreReport.driftLapReports[mCurrentLapIndex];
        lap.driftSectionReports[mCurrentSectionIndex].driftChains.push_back(chain);
        mDriftScoreReport.Update();
    }
    mDriftChains.emplace_back();
}

// Runs in a fixed order: timers, spin-out and track checks, then the drift test that relies on
// them, then the chain's state, bonuses, points and finally the break. Values from the previous
// update are replaced only at the end.
void DriftScoring::UpdateScore(float dt, IVehicle *vehicle, bool facingWrongWay) {
    if (mFinalized || !vehicle)
        return;
    ISimable *simable = vehicle->GetSimable();
    if (!simable)
        return;
    const UMath::Vector3 position = simable->GetPosition();
    const float slip = vehicle->GetSlipAngle();
    const float speed = vehicle->GetSpeed();
    mCountDownAfterHitAWall -= dt;
    mCountDownAfterSpanOut -= dt;
    IPlayer *player = simable->GetPlayer();
    ISteeringWheel *wheel = player ? player->GetSteeringDevice() : nullptr;
    const bool onWheel = wheel && wheel->IsConnected();

    bool spunOut = false;
    // After a spin-out the test pauses for one second. The same countdown blocks drifting below,
    // so no new chain can start meanwhile.
    if (mCountDownAfterSpanOut <= 0.0f) {
        UMath::Vector3 velocity;
        simable->GetLinearVelocity(velocity);
        WRoadNav nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.SetPathType(WRoadNav::kPathPlayer);
        nav.SetLaneType(WRoadNav::kLaneAny);
        nav.SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
        nav.InitAtPoint(position, velocity, false, 0.0f);
        const IRigidBody *body = simable->GetRigidBody();
        if (nav.IsValid() && body) {
            UMath::Vector3 forward;
            body->GetForwardVector(forward);
            // A car going the wrong way faces against the road all the time, so its direction is
            // flipped to keep that from counting as a spin.
            if (facingWrongWay)
                forward = UMath::Vector3(-forward.x, -forward.y, -forward.z);
            const UMath::Vector3 &road = nav.GetForwardVector();
            if (road.x * forward.x + road.y * forward.y + road.z * forward.z < kSpinOutDot) {
                spunOut = true;
                mCountDownAfterSpanOut = kSpinBlock;
            }
        }
    }

    bool offTrack = false;
    if (const IChassis *chassis = simable->QueryInterface<IChassis>()) {
        const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
        const uint32_t allowed = parms ? parms->GetWheelsAllowedOffTrack() : 0u;
        // Without race parameters no wheel may leave the band, so a single one is enough; without
        // a chassis the car never counts as off the track.
        const int off = chassis->GetNumWheels() - static_cast<int>(chassis->GetNumWheelsOnBand());
        offTrack = off > static_cast<int>(allowed);
    }
    const GRacerInfo *racer = RacerOf(simable);
    // Also true during the first 0.1 percent of the race, so nothing scores right at the start.
    const bool backwards = racer && (racer->IsPctRaceCompleteBelowHighWaterMark() ||
                                     racer->mStats.mLocal.mPctRaceComplete < 0.1f);

    const float threshold = (onWheel ? kWheelThreshold : kPadThreshold) / 360.0f;
    // Both countdowns must have run out. A spin found above has just set its own to one second, so
    // drifting stops in the same update.
    const bool drifting = std::fabs(slip) > threshold && speed > kMinSpeed && slip != 0.0f &&
                          mCountDownAfterHitAWall <= 0.0f && mCountDownAfterSpanOut <= 0.0f;
    const eDriftDirection direction = slip > 0.0f ? kLEFT : kRIGHT;
    const bool usingSections = mUseSectionsInDrift;

    bool breaks = false;
    if (!mDriftScoringEngaged) {
        // With sections in use a chain can start only inside one. The chain at the back is already
        // fresh, so only its place and the timers need setting.
        if (drifting && (mInDriftSection || !usingSections)) {
            mDriftScoringEngaged = true;
            Current().sectionIndex = static_cast<uint32_t>(mCurrentSectionIndex);
            Current().lapIndex = static_cast<uint32_t>(mCurrentLapIndex);
            mDriftDirection = direction;
            mTimeSinceDriftDisengaged = 0.0f;
            mTimeSinceLastDirectionChange = 0.0f;
        }
    } else {
        if (drifting)
            mTimeSinceDriftDisengaged = 0.0f;
        else
            mTimeSinceDriftDisengaged += dt;
        const float timeout = onWheel ? kWheelTimeout : kPadTimeout;
        // A gap in the slide is tolerated up to the timeout, but each of the other causes ends the
        // chain at once.
        breaks = offTrack || spunOut || backwards || mHitAWall || mTimeSinceDriftDisengaged >= timeout;
        const bool hasPoints = !Current().driftPoints.empty() && Current().driftPoints.back() > 0;
        if (drifting && direction != mDriftDirection && hasPoints) {
            if (usingSections && !mInDriftSection) {
                // Outside a section a chain may finish its slide but not swing over to the other
                // side.
                breaks = true;
            } else if (mTimeSinceLastDirectionChange > 0.0f) {
                mDriftDirection = direction;
                // The finished side's time is kept because half of it counts towards the points of
                // the new side.
                Current().lastDriftDuration = Current().currentDriftDuration;
                Current().currentDriftDuration = 0.0f;
                mTimeSinceLastDirectionChange = 0.0f;
            }
        } else {
            mTimeSinceLastDirectionChange += dt;
        }
    }

    // A vehicle without this interface gets no points, and the values carried to the next update
    // stay as they are.
    if (!simable->QueryInterface<IVehicleAI>())
        return;
    {
        const bool bonuses = !Tweak_DriftDeactivateBonuses;
        if (bonuses && offTrack && !mWentOffTrack)
            Flash(0xA54C1386u, vehicle, MESSAGE_PRIORITY_TWO, 0.0f);
        // Stays set until Reset, so the message appears once and the stayed-on-track bonus is lost
        // for the whole race. It is tracked even with bonuses switched off.
        if (offTrack)
            mWentOffTrack = true;
        if (bonuses && !mStayedOnTrackBonusAwarded && !mWentOffTrack && racer &&
            racer->mStats.mLocal.mPctRaceComplete > kStayedOnTrackPct) {
            mStayedOnTrackBonusAwarded = true;
            AwardExternalPoints(GetUnscaledPoints(200.0f));
            Flash(0x099D7049u, vehicle, MESSAGE_PRIORITY_ONE, 200.0f);
        }
        if (bonuses) {
            const IEngine *engine = simable->QueryInterface<IEngine>();
            const bool nos = engine && engine->IsNOSEngaged();
            // Only the moment NOS comes on counts, and only outside a drift. It opens a two-second
            // window in which starting a drift earns the bonus once.
            if (nos && !mNOSWasEngaged && !drifting) {
                mNOSTimerStarted = true;
                mTimeSinceNOSWasActivated = 0.0f;
            }
            mNOSWasEngaged = nos;
            if (mNOSTimerStarted) {
                mTimeSinceNOSWasActivated += dt;
                if (mTimeSinceNOSWasActivated > kNOSWindow || offTrack || backwards) {
                    mNOSTimerStarted = false;
                } else if (drifting && !mWasDrifting && mDriftScoringEngaged && !mNOSBonusAwarded) {
                    mNOSBonusAwarded = true;
                    mNOSTimerStarted = false;
                    // The bonus is in scaled points; times five brings it to internal units.
                    // Inside the chain it is multiplied with the rest, unlike external points.
                    Current().driftPoints.back() += GetUnscaledPoints(100.0f) * 5u;
                    Flash(0xB813E30Bu, vehicle, MESSAGE_PRIORITY_ONE, 100.0f);
                }
            }
        }

        // Facing the wrong way only withholds points; it does not break the chain. An update that
        // breaks the chain adds no points either.
        if (mDriftScoringEngaged && !facingWrongWay && !offTrack && !backwards && drifting && !breaks) {
            DriftChainInfo &chain = Current();
            chain.duration += dt;
            chain.currentDriftDuration += dt;
            // Full value is reached at a ninth of a turn, 40 degrees; a slip of 20 degrees counts
            // half.
            float slipShare = std::fabs(slip) / 0.1111111f;
            slipShare = slipShare > 1.0f ? 1.0f : slipShare;
            // Points grow with the time spent on one side. After 2 seconds on one side, a switch
            // starts the new side at a weight of 1 second instead of 0.
            const float raw = (chain.currentDriftDuration + 0.5f * chain.lastDriftDuration) * dt *
                              std::pow(speed, 1.65f) * slipShare * 10000.0f;
            const uint32_t points = Truncate(static_cast<float>(Truncate(raw)) * FirstLocalDriftFactor());
            chain.driftPoints.back() += points;
            // Counts scored drift time over both sides, without the gaps, and can be earned once
            // in each chain.
            if (bonuses && !chain.seamlessBonusAchieved && chain.duration > kSeamlessDuration) {
                chain.seamlessBonusAchieved = true;
                chain.driftPoints.back() += GetUnscaledPoints(250.0f) * 5u;
                Flash(0xF7421274u, vehicle, MESSAGE_PRIORITY_ONE, 250.0f);
            }
            // Speed matters only in the first update of a slide; getting faster later in it does
            // not earn the bonus.
            if (bonuses && !mHighSpeedBonusAwarded && !mWasDrifting && speed * kMphPerMs > kHighSpeedMph) {
                mHighSpeedBonusAwarded = true;
                chain.driftPoints.back() += GetUnscaledPoints(250.0f) * 5u;
                Flash(0xAB835807u, vehicle, MESSAGE_PRIORITY_ONE, 250.0f);
            }
            const float dx = position.x - mLastPosition.x, dy = position.y - mLastPosition.y,
                        dz = position.z - mLastPosition.z;
            // The last position is also refreshed between slides, so ground covered without
            // drifting is not added.
            chain.length += std::sqrt(dx * dx + dy * dy + dz * dz);
        }

        if (mDriftScoringEngaged && breaks) {
            // When several causes coincide, a spin-out outranks a wall hit, which outranks leaving
            // the track. A timeout or a forbidden change of side keeps kRUNNING, which becomes
            // kTIME_OUT.
            if (spunOut)
                Current().reason = DriftChainInfo::kSPAN_OUT;
            else if (mHitAWall)
                Current().reason = DriftChainInfo::kHIT_A_WALL;
            else if (offTrack || backwards)
                Current().reason = DriftChainInfo::kOFF_BOUNDS;
            FinalizeLastDrift();
            mTimeSinceLastDirectionChange = 0.0f;
            mTimeSinceDriftDisengaged = 0.0f;
            mDriftScoringEngaged = false;
        }
    }
    // Replaced last, because the bonus tests above compare with the previous update to find the
    // start of a slide. Clearing mHitAWall makes one hit break at most one chain.
    mWasDrifting = drifting;
    mHitAWall = false;
    mLastPosition = position;
}
