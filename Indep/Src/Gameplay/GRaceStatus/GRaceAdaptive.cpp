// The career's adaptive-difficulty bonus, the catch-up data of a race and the
// computer racers' target times.

#include <cmath>
#include <cstring>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/target_time_overrides.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Sim/common/Sim.hpp"

namespace {

// Turns the outcome of a career race into a change of a stored bonus, parses the race's catch-up
// curves and gives the opponents target times. The bonus is loaded from the database into
// fCatchUpAdaptiveBonus, adjusted when a result allows it, and written back under the same key. A
// target time starts from the racer's lap estimates and is shortened by a percentage of an
// adjustment. That percentage comes from difficulty, race mode and a list of overrides, blended by
// the car's performance. The steps are ordered: estimates come before targets, and the mode's
// shift before the overrides, which may replace it.
constexpr uint32_t kTargetTimeOverrides = 0x0BADE6F6u;
constexpr float kDefaultIntegral = 5e-5f;
constexpr float kDefaultDerivative = 0.001f;
constexpr float kDefaultSkill = 0.2f;
constexpr float kDefaultSpread = 1000.0f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// Both ends are inclusive. Race types are tested as numeric ranges throughout, so renumbering them
// would silently move races into other rules.
bool In(int t, int lo, int hi) {
    return t >= lo && t <= hi;
}
bool Numeric(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}
// A leading "-" is stepped over; digits after the first "." scale by tenths.
float ParseFloat(const char *s, size_t n) {
    size_t i = 0;
    if (i < n && s[i] == '-')
        ++i;
    // A zero scale means that no point has been met yet. "1.25" gives 1, then the point sets the
    // scale to 0.1, the 2 adds 0.2, and the 5 adds 0.05 at scale 0.01.
    float value = 0.0f, scale = 0.0f;
    for (; i < n; ++i) {
        if (s[i] == '.') {
            // A later point is ignored, as the scale is already set; resetting it would give the
            // following digits too much weight.
            if (scale == 0.0f)
                scale = 0.1f;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            continue;
        const float digit = static_cast<float>(s[i] - '0');
        if (scale == 0.0f)
            value = value * 10.0f + digit;
        else {
            value += digit * scale;
            scale *= 0.1f;
        }
    }
    return value;
}

// The racer record bound to the opponent, or null.
GRacerInfo *RacerOf(const GIOpponent *o) {
    GRaceStatus *status = GRaceStatus::fObj;
    // The status test sits in the loop condition, so without a race status the loop does not run
    // and the result is null.
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        if (GRacerInfo *r = status->GetRacerInfo(i); r && r->GetOpponent() == o)
            return r;
    return nullptr;
}

// The car's first physics record names a nitrous record with stages.
bool HasNitrous(const GIOpponent *o) {
    // No opponent counts as no nitrous, which makes CheckForModeOverride add the extra drag shift.
    if (!o)
        return false;
    const Attrib::Gen::pvehicle car(o->GetVehicleKey());
    const Attrib::Gen::vehicle record(car.vehicle(0));
    if (!record.GetConstCollection())
        return false;
    const Attrib::Gen::nos nos(record.NOS(0));
    // The layout is tested first because the stage count is read through it.
    return nos.GetLayoutPointer() && nos.NOS_NUM_STAGES() != 0;
}

} // namespace

void GRaceStatus::SyncronizeAdaptiveBonus() {
    // Cleared before the read, so a bonus from an earlier career cannot linger if the database
    // supplies no value.
    fCatchUpAdaptiveBonus = 0.0f;
    gTheDALManager.GetFloat(DAL_CAREER_ADAPTIVE_DIFFICULTY, fCatchUpAdaptiveBonus);
}

// The bonus is loaded whatever the context is, so readers should come through here: outside the
// career it has to count as 0.
float GRaceStatus::GetAdaptiveDifficutly() const {
    return mRaceContext == GRace::kRaceContext_Career ? fCatchUpAdaptiveBonus : 0.0f;
}

// Two equal entries per curve make it flat: the same skill and spread apply wherever the curve is
// sampled.
void GRaceStatus::MakeDefaultCatchUpData() {
    fCatchUpIntegral = kDefaultIntegral;
    fCatchUpDerivative = kDefaultDerivative;
    nCatchUpSkillEntries = nCatchUpSpreadEntries = 2;
    aCatchUpSkillData[0] = aCatchUpSkillData[1] = kDefaultSkill;
    aCatchUpSpreadData[0] = aCatchUpSpreadData[1] = kDefaultSpread;
}

void GRaceStatus::MakeCatchUpData() {
    if (!mRaceParms) {
        MakeDefaultCatchUpData();
        return;
    }
    fCatchUpIntegral = mRaceParms->GetCatchUpIntegral();
    fCatchUpDerivative = mRaceParms->GetCatchUpDerivative();
    ParseCatchUpData(mRaceParms->GetCatchUpSkill(), mRaceParms->GetCatchUpSpread());
}

void GRaceStatus::ParseCatchUpData(const char *skill, const char *spread) {
    nCatchUpSkillEntries = ParseArray(skill, aCatchUpSkillData, kMaxCatchUpEntries);
    nCatchUpSpreadEntries = ParseArray(spread, aCatchUpSpreadData, kMaxCatchUpEntries);
}

// Splits the text into runs of number characters, with anything else acting as a separator, and
// returns how many entries of out are filled. Null or empty text gives 0 and leaves out untouched.
// Lists longer than max are resampled rather than cut off, so the last value still shapes the end
// of the curve.
int GRaceStatus::ParseArray(const char *text, float *out, int max) {
    std::vector<float> values;
    const size_t n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < n;) {
        while (i < n && !Numeric(text[i]))
            ++i;
        const size_t start = i;
        while (i < n && Numeric(text[i]))
            ++i;
        if (i > start)
            values.push_back(ParseFloat(text + start, i - start));
    }
    const int count = static_cast<int>(values.size());
    // The max > 1 test also keeps the division by max - 1 below from dividing by zero.
    if (count > max && max > 1) {
        // Spread the values evenly over the indices 0..max-1 and interpolate.
        for (int k = 0; k < max; ++k) {
            // Four values into three entries are sampled at 0, 1.5 and 3: the first and last are
            // kept, and the middle one is halfway between values[1] and values[2].
            const float at =
                static_cast<float>(k) * static_cast<float>(count - 1) / static_cast<float>(max - 1);
            const int i0 = static_cast<int>(at);
            // At the last sample i0 is already the final index, so i1 stays on it instead of
            // reading past the end.
            const int i1 = i0 + 1 < count ? i0 + 1 : i0;
            const float f = at - static_cast<float>(i0);
            out[k] = values[i0] + (values[i1] - values[i0]) * f;
        }
        return max;
    }
    for (int k = 0; k < count && k < max; ++k)
        out[k] = values[k];
    // A lone value is doubled into a flat curve, giving it the same two-entry shape as the
    // defaults.
    if (count == 1 && max >= 2) {
        out[1] = out[0];
        return 2;
    }
    return count;
}

// Works on a local copy of the bonus and stores it only if a branch below sets made. Once that
// happens mCaluclatedAdaptiveGain blocks further calls, so a race is not counted twice. A call
// that ends without a verdict leaves the flag clear, and a later one can still decide. Races of
// fewer than two racers, with more than one user, or without a positive length are left out.
void GRaceStatus::UpdateAdaptiveDifficulty(eAdaptiveGainReason reason, const ISimable *car) {
    if (mCaluclatedAdaptiveGain || mRaceContext != GRace::kRaceContext_Career || mRacerCount < 2 ||
        Sim::GetNumUsers() > 1 || mPlayMode != kPlayMode_Racing ||
        (mRaceParms && mRaceParms->GetNoPostRaceScreen()) || fRaceLength <= 0.0f)
        return;
    const int type = GetRaceType();
    const GRacerInfo *humanWinner = nullptr, *aiWinner = nullptr, *knockedOut = nullptr;
    for (int i = 0; i < mRacerCount; ++i) {
        const GRacerInfo &r = mRacerInfo[i];
        const bool human = r.GetIsHuman();
        // A busted human ends the evaluation with the bonus unchanged, whatever the other racers
        // did.
        if (human && r.IsFinishReason(GRacerInfo::kReason_Busted))
            return;
        const bool first = r.IsFinishReason(GRacerInfo::kReason_Completed) &&
                           !r.IsFinishReason(GRacerInfo::kReason_DidNotFinish) && r.GetRanking() == 1;
        if (first && human)
            humanWinner = &r;
        else if (first)
            aiWinner = &r;
        if (type == GRace::kRaceType_Knockout && human && r.IsFinishReason(GRacerInfo::kReason_KnockedOut))
            knockedOut = &r;
    }
    float bonus = fCatchUpAdaptiveBonus;
    bool made = false;
    // Clamped after each addition, so the stored bonus stays within -1 to 1 however many races add
    // to it.
    const auto add = [&bonus](float amount) { bonus = Clamp(bonus + amount, -1.0f, 1.0f); };
    const auto completion = [](const GRacerInfo &r) { return r.mStats.mLocal.mPctRaceComplete; };
    // Leaving the race early is tested before the race type and the winners, so a restart or a
    // wrecked car is judged by progress alone.
    if (reason == kAdaptiveGain_FromEngineBlown || reason == kAdaptiveGain_FromVehicleDestroyed ||
        reason == kAdaptiveGain_FromRestart) {
        // A wreck matters here only when it is the player's car; a restart needs no car at all.
        if (reason != kAdaptiveGain_FromRestart && !(car && car->IsPlayer()))
            return;
        float h = 0.0f, a = 0.0f;
        for (int i = 0; i < mRacerCount; ++i) {
            const GRacerInfo &r = mRacerInfo[i];
            if (r.GetIsKnockedOut())
                continue;
            // On a restart, racers already totalled or with a blown engine do not count towards
            // the best progress of their side.
            if (reason == kAdaptiveGain_FromRestart && (r.IsFinishReason(GRacerInfo::kReason_Totalled) ||
                                                        r.IsFinishReason(GRacerInfo::kReason_EngineBlown)))
                continue;
            float &best = r.GetIsHuman() ? h : a;
            best = std::max(best, completion(r));
        }
        // Set even when the human was not behind: the race is then used up with the bonus
        // unchanged.
        made = true;
        if (a > h && h > 0.0f) {
            // Completion is a percentage, hence the 0.01. With a length of 2000, the computer at
            // 60 and the human at 50, the lead is 200; the change is -0.4 * 0.667 * 0.5, about
            // -0.133. A lead of 300 or more gives the full share, and scaling by the human's own
            // progress keeps early exits cheap.
            const float lead = (a - h) * fRaceLength * 0.01f;
            add(-0.4f * Clamp(lead / 300.0f, 0.0f, 1.0f) * h * 0.01f);
        }
    } else if (type == GRace::kRaceType_SpeedTrap) {
        float p = 0.0f, q = 0.0f;
        for (int i = 0; i < mRacerCount; ++i) {
            const GRacerInfo &r = mRacerInfo[i];
            // Points are compared only when the whole field has completed; one racer still out
            // leaves the result open for a later call.
            if (!r.IsFinishReason(GRacerInfo::kReason_Completed))
                return;
            if (r.GetIsHuman())
                p = r.mStats.mArbitrated.mPointTotal;
            else
                q = std::max(q, r.mStats.mArbitrated.mPointTotal);
        }
        const float m = std::max(p, q);
        if (m > 0.0f && p > 0.0f && q > 0.0f) {
            made = true;
            // The difference is relative to the higher total. Points of 1000 against 900 give 0.1,
            // and (0.1 - 0.05) / 0.15 * 0.2 adds about 0.067; a win by 5 percent or less adds
            // nothing. Losing 900 to 1000 gives -0.1 and takes off 0.1, with no such margin.
            const float ratio = (p - q) / m;
            if (ratio > 0.0f)
                add(0.2f * Clamp((ratio - 0.05f) / 0.15f, 0.0f, 1.0f));
            else
                add(-0.2f * Clamp(-ratio / 0.2f, 0.0f, 1.0f));
        }
    } else if (humanWinner) {
        made = true;
        float c = 0.0f;
        for (int i = 0; i < mRacerCount; ++i) {
            const GRacerInfo &r = mRacerInfo[i];
            // Looks for the best progress among those still on the road. If the others have
            // completed too, c stays 0 and the win adds nothing, though it still uses up the race.
            if (&r == humanWinner || r.IsFinishReason(GRacerInfo::kReason_Completed))
                continue;
            c = std::max(c, completion(r));
        }
        // Distance left to the closest pursuer. With a length of 5000 and c at 92 it is 400, which
        // adds 0.4 * 0.5 = 0.2. Up to 200 adds nothing, 600 or more the full 0.4.
        const float gap = fRaceLength * (100.0f - c) * 0.01f;
        if (gap > 0.0f && c > 0.0f)
            add(0.4f * Clamp((gap - 200.0f) / 400.0f, 0.0f, 1.0f));
    } else if (aiWinner) {
        for (int i = 0; i < mRacerCount; ++i) {
            const GRacerInfo &r = mRacerInfo[i];
            // A human who completed behind the computer is passed over; if that leaves nobody,
            // made stays false and nothing is stored.
            if (!r.GetIsHuman() || r.IsFinishReason(GRacerInfo::kReason_Completed))
                continue;
            const float remaining = fRaceLength * (100.0f - completion(r)) * 0.01f;
            if (remaining > 0.0f) {
                made = true;
                // Losing costs at least 0.1 and at most 0.4 before it is scaled by progress. With
                // a length of 5000 and 97 percent done, 150 remain, so the change is -0.25 * 0.97,
                // about -0.24.
                add((-0.1f - 0.3f * Clamp(remaining / 300.0f, 0.0f, 1.0f)) * completion(r) * 0.01f);
            }
        }
    } else if (knockedOut) {
        // At least one lap, as the length is divided by it.
        const int laps = std::max(mRaceParms ? mRaceParms->GetNumLaps() : 1, 1);
        const float lap = std::fabs(fRaceLength / static_cast<float>(laps));
        const float remaining = fRaceLength * (100.0f - completion(*knockedOut)) * 0.01f;
        // Keeps the part of the remaining distance that belongs to the current lap, since that is
        // where the knockout was decided. For 6000 over three laps at 50 percent, 3000 remain, or
        // 1.5 laps, so 1000 are to go. Exactly on a lap line the result is 0 and no change is
        // made.
        const float toGo = lap > 0.0f ? (remaining / lap - std::floor(remaining / lap)) * lap : 0.0f;
        if (toGo > 0.0f) {
            made = true;
            add((-0.1f - 0.3f * Clamp(toGo / 300.0f, 0.0f, 1.0f)) * completion(*knockedOut) * 0.01f);
        }
    }
    if (!made)
        return;
    mCaluclatedAdaptiveGain = true;
    fCatchUpAdaptiveBonus = bonus;
    gTheDALManager.SetFloat(DAL_CAREER_ADAPTIVE_DIFFICULTY, bonus);
}

// Target times.

void GRaceStatus::GetDelta(const Attrib::Gen::gameplay *hub, const GIOpponent *opponent, float &minDelta,
                           float &maxDelta) const {
    const Attrib::Gen::target_time_overrides t(kTargetTimeOverrides);
    // Without a hub, or without the attribute, the level is 0, which selects the Easy pair.
    const void *p = hub ? hub->GetAttributePointer(EventKeys::kDifficultyLevel, 0) : nullptr;
    const int level = p ? *static_cast<const int32_t *>(p) : 0;
    const int type = GetRaceType();
    // The tables hold a minimum and a maximum for each level in turn: level 2 reads entries 4 and
    // 5, the Hard pair. A level outside 0 to 3 leaves the caller's deltas as they were.
    const auto pick = [&](const Attrib::Key(&keys)[8]) {
        if (level < 0 || level > 3)
            return;
        t.Get(keys[level * 2]).Get<float>(0, minDelta);
        t.Get(keys[level * 2 + 1]).Get<float>(0, maxDelta);
    };
    using T = Attrib::Gen::target_time_overrides;
    static const Attrib::Key kHub[8] = {
        T::HubDifficulty_Easy_MinDelta_Key(),   T::HubDifficulty_Easy_MaxDelta_Key(),
        T::HubDifficulty_Medium_MinDelta_Key(), T::HubDifficulty_Medium_MaxDelta_Key(),
        T::HubDifficulty_Hard_MinDelta_Key(),   T::HubDifficulty_Hard_MaxDelta_Key(),
        T::HubDifficulty_Insane_MinDelta_Key(), T::HubDifficulty_Insane_MaxDelta_Key()};
    static const Attrib::Key kAI[8] = {
        T::SSAI_HubDifficulty_Easy_MinDelta_Key(),   T::SSAI_HubDifficulty_Easy_MaxDelta_Key(),
        T::SSAI_HubDifficulty_Medium_MinDelta_Key(), T::SSAI_HubDifficulty_Medium_MaxDelta_Key(),
        T::SSAI_HubDifficulty_Hard_MinDelta_Key(),   T::SSAI_HubDifficulty_Hard_MaxDelta_Key(),
        T::SSAI_HubDifficulty_Insane_MinDelta_Key(), T::SSAI_HubDifficulty_Insane_MaxDelta_Key()};
    static const Attrib::Key kPlayer[8] = {
        T::SSPlayer_HubDifficulty_Easy_MinDelta_Key(),   T::SSPlayer_HubDifficulty_Easy_MaxDelta_Key(),
        T::SSPlayer_HubDifficulty_Medium_MinDelta_Key(), T::SSPlayer_HubDifficulty_Medium_MaxDelta_Key(),
        T::SSPlayer_HubDifficulty_Hard_MinDelta_Key(),   T::SSPlayer_HubDifficulty_Hard_MaxDelta_Key(),
        T::SSPlayer_HubDifficulty_Insane_MinDelta_Key(), T::SSPlayer_HubDifficulty_Insane_MaxDelta_Key()};
    // Types 9 to 11 have tables of their own. The player's table needs both a local human and a
    // hub; a human without a hub gets the computer's.
    if (!In(type, 9, 11))
        pick(kHub);
    else if (opponent && opponent->QueryInterface<GILocalHumanOpponent>() && hub)
        pick(kPlayer);
    else
        pick(kAI);
}

void GRaceStatus::CheckForModeOverride(const GIOpponent *opponent, float &shift) const {
    const Attrib::Gen::target_time_overrides t(kTargetTimeOverrides);
    const int type = GetRaceType();
    if (In(type, 16, 22)) {
        t.Get(Attrib::Gen::target_time_overrides::Drag_GlobalShift_Key()).Get<float>(0, shift);
        if (!HasNitrous(opponent)) {
            float noNitrous = 0.0f;
            t.Get(Attrib::Gen::target_time_overrides::Drag_NoNOSShift_Key()).Get<float>(0, noNitrous);
            // Added on top of the global drag shift, not in place of it. Types outside the three
            // ranges leave the shift alone.
            shift += noNitrous;
        }
    } else if (In(type, 0, 5))
        t.Get(Attrib::Gen::target_time_overrides::SpeedChallenge_GlobalShift_Key()).Get<float>(0, shift);
    else if (In(type, 12, 14))
        t.Get(Attrib::Gen::target_time_overrides::TimeAttack_GlobalShift_Key()).Get<float>(0, shift);
}

// Must run after GetDelta and CheckForModeOverride, because it replaces their results instead of
// adding to them. The first matching entry ends the search, so the order of the list sets the
// priority.
void GRaceStatus::CheckForTargetTimeOverride(const GIOpponent *opponent, float &minDelta, float &maxDelta,
                                             float &shift) const {
    const Attrib::Gen::target_time_overrides t(kTargetTimeOverrides);
    const Attrib::Attribute list = t.Get(Attrib::Gen::target_time_overrides::Overrides_Key());
    const unsigned int car = opponent ? opponent->GetVehicleKey() : 0;
    // The race's summary keeps only the first nine characters of its event
    // id; its event hash is taken over the whole id, so an override naming a
    // longer id is matched by that.
    const uint32_t event = mRaceParms ? mRaceParms->GetEventHash() : 0;
    for (uint32_t i = 0, n = list.GetLength(); i < n; ++i) {
        TargetTimeOverrides o;
        if (!list.Get<TargetTimeOverrides>(i, o))
            continue;
        const char *id = o.mEvent.get();
        const bool carMatches = o.mCar.GetCollectionKey() == car;
        // An entry without an event id applies to its car in any race. One with an id needs that
        // event, and also the car unless the opponent has no vehicle key.
        const bool match = (!id || !id[0])
                               ? carMatches
                               : (mRaceParms && Attrib::StringHash32(id) == event && (!car || carMatches));
        if (!match)
            continue;
        // Zero means not set. The deltas are replaced as a pair, so an entry with just one of them
        // filled keeps both earlier values, while its shift is judged separately.
        if (o.mMinDelta != 0.0f && o.mMaxDelta != 0.0f) {
            minDelta = o.mMinDelta;
            maxDelta = o.mMaxDelta;
        }
        if (o.mShift != 0.0f)
            shift = o.mShift;
        return;
    }
}

void GRaceStatus::SetTargetTimesForAllRacers() {
    const GEvent *event = GEvent::Get();
    // Later heats keep the target times set in the first one.
    if (event && event->GetCurrentHeat() != 0)
        return;
    GOpponentManager *m = GOpponentManager::sOpponentManager;
    const int type = GetRaceType();
    const int laps = mRaceParms ? mRaceParms->GetNumLaps() : 0;
    const size_t n = std::min(mOpponents.size(), static_cast<size_t>(mRacerCount));
    for (size_t i = 0; i < n; ++i) {
        GIOpponent *o = m ? m->Find(mOpponents[i]) : nullptr;
        if (!o)
            continue;
        // These types run without a target time, and this comes before the estimate so that none
        // is made for them.
        if (In(type, 19, 21) || In(type, 23, 31)) {
            o->SetDynamicTargetTime(0.0f);
            continue;
        }
        GRacerInfo *r = RacerOf(o);
        float first = 0.0f, later = 0.0f;
        if (r) {
            r->EstimateRacerLapTimes();
            first = r->GetFirstLapTimeEstimate();
            later = r->GetSubsequentLapTimesEstimate();
        }
        float estimate = 0.0f;
        // Types 12 to 14 are timed over a single lap, so the estimate for a later lap serves.
        // Otherwise the first lap is counted once: 62 and then 58 over three laps give 62 + 2 * 58
        // = 178.
        if (In(type, 12, 14))
            estimate = later;
        else if (laps > 0)
            estimate = first + static_cast<float>(laps - 1) * later;
        // A route the estimator cannot drive gives no time: the opponent keeps
        // the one it has rather than a negative one.
        if (estimate <= 0.0f)
            continue;
        const float delta = GetTargetDelta(o);
        const float adjustment =
            In(type, 16, 22) ? Attrib::Gen::target_time_overrides(kTargetTimeOverrides).DragAdjustment()
                             : TargetTimeAdjustment();
        // The delta acts as a percentage of the adjustment, and a larger one asks for a faster
        // time: an adjustment of 20 with a delta of 50 takes 10 off the estimate.
        o->SetDynamicTargetTime(estimate - adjustment * delta * 0.01f);
        if (!In(type, 9, 11) || !r)
            continue;
        // -1 matches no sector, so a local human has no bad sectors. Both draws may land on the
        // same number, leaving a computer driver with one instead of two.
        int bad[2] = {-1, -1};
        if (!o->QueryInterface<GILocalHumanOpponent>()) {
            bad[0] = static_cast<int>(bRandom(4));
            bad[1] = static_cast<int>(bRandom(4));
        }
        const Attrib::Gen::target_time_overrides t(kTargetTimeOverrides);
        for (int k = 0; k < GRacerInfo::kMaxSectors; ++k) {
            const float target = r->GetSectorDynamicTargetTime(k);
            if (target <= 0.0f)
                continue;
            float a = static_cast<float>(t.SectorShootoutAdjustment()) * delta * 0.01f;
            // In a bad sector the factor, a percentage, rescales the cut: at 50, a cut of 2
            // becomes 1.
            if (k == bad[0] || k == bad[1])
                a = a * t.SSAI_BadSector_AdjustmentFactor() * 0.01f;
            r->SetSectorDynamicTargetTime(k, target - a);
        }
    }
}

// A fixed part plus a part per thousand of race length: 10 and 2 over 6000 give 22. For types 12
// to 14 it is shared among the laps, 11 each for two, because the estimate there covers one lap.
float GRaceStatus::TargetTimeAdjustment() const {
    const Attrib::Gen::target_time_overrides t(kTargetTimeOverrides);
    float a = t.GripRaceAdjustment() + t.GripRaceAdjustmentSecondsPerKilo() * fRaceLength * 0.001f;
    const int laps = mRaceParms ? mRaceParms->GetNumLaps() : 1;
    if (In(GetRaceType(), 12, 14) && laps > 0)
        a /= static_cast<float>(laps);
    return a;
}

// Places the opponent between the two deltas by its current performance. Levels from 2 to 6 with 5
// as the current one give t = 0.75; deltas of 10 and 30 then make 25, plus the shift. Without an
// opponent the result is the minimum delta plus the shift.
float GRaceStatus::GetTargetDelta(const GIOpponent *o) const {
    float minDelta = 0.0f, maxDelta = 0.0f, shift = 0.0f;
    const GHub *hub = GTorquewayGame::CurrentHub();
    GetDelta(hub ? &hub->GetGameplayObj() : nullptr, o, minDelta, maxDelta);
    CheckForModeOverride(o, shift);
    CheckForTargetTimeOverride(o, minDelta, maxDelta, shift);
    const float pmin = o ? o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Min) : 0.0f;
    const float pmax = o ? o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Max) : 0.0f;
    const float pcur =
        o ? Clamp(o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Current), pmin, pmax) : 0.0f;
    // Equal levels leave the car at its minimum rather than dividing by zero.
    const float t = pmax - pmin > 0.0f ? (pcur - pmin) / (pmax - pmin) : 0.0f;
    return minDelta + (maxDelta - minDelta) * t + shift;
}
