#pragma once
// The parameters of a race.

#include <cstdint>

#include "UMath/UMath.hpp"

class GMarker;
class ISimable;
namespace Attrib::Gen {
class gameplay;
}

namespace GRace {
enum Type : int32_t {
    kRaceType_None = -1,
    kRaceType_P2P = 0,
    kRaceType_Circuit = 1,
    kRaceType_Drag = 2,
};
enum Variant {
    kRaceVariant_None = 0,
    kRaceVariant_SpeedChallenge = 1,
    kRaceVariant_TopSpeed = 2,
    kRaceVariant_Circuit = 3,
    kRaceVariant_SectorShootout = 4,
    kRaceVariant_TimeAttack = 5,
    kRaceVariant_Drag = 6,
    kRaceVariant_Drag_Wheelie = 7,
    kRaceVariant_Drift_Solo = 8,
    kRaceVariant_Drift_Race = 9,
    kRaceVariant_Drift_Tandem = 10,
};
// The race modes the AI tunes itself for; types of a mode lie in one range.
enum Mode {
    kRaceMode_None = 0,
    kRaceMode_Grip = 1,
    kRaceMode_HighSpeedChallenge = 2,
    kRaceMode_Drag = 3,
    kRaceMode_Drift = 4,
};
constexpr int kRaceType_P2P_Min = 0;
constexpr int kRaceType_P2P_Max = 6;
constexpr int kRaceType_Drag_Min = 16;
constexpr int kRaceType_Drag_Max = 23;
enum AI_AggressionLevel : int {
    kAggression_Careful = 0,
    kAggression_Intermediate = 1,
    kAggression_Aggressive = 2,
};
enum AI_MistakeLevel : int {
    kMistake_Rookie = 0,
    kMistake_Intermediate = 1,
    kMistake_Veteran = 2,
};
enum Difficulty {
    kRaceDifficulty_Easy = 0,
    kRaceDifficulty_Medium = 1,
    kRaceDifficulty_Hard = 2,
};
enum Context {
    kRaceContext_QuickRace = 0,
    kRaceContext_Career = 1,
};
} // namespace GRace

class GRaceParameters {
public:
    enum HandicapMode {
        kHandicap_None = 0,
        kHandicap_Performance = 1,
        kHandicap_Group = 2,
    };
    virtual HandicapMode GetHandicapMode() const { return kHandicap_None; }
    virtual GRace::Type GetRaceType() const { return GRace::kRaceType_None; }
    // The variant of a race type; the gameplay data's table decides.
    virtual bool GetIsLoopingRace() const { return false; }
    virtual GRace::Variant GetRaceVariant(GRace::Type type) const {
        (void)type;
        return GRace::kRaceVariant_None;
    }
    virtual ~GRaceParameters() {}
    // The mode of a race type: point-to-point types run high-speed, then
    // grip, drag and drift ranges.
    static GRace::Mode GetRaceMode(int type) {
        if (type >= 0 && type <= 5)
            return GRace::kRaceMode_HighSpeedChallenge;
        if (type >= 6 && type <= 15)
            return GRace::kRaceMode_Grip;
        if (type >= 16 && type <= 22)
            return GRace::kRaceMode_Drag;
        if (type >= 23 && type <= 31)
            return GRace::kRaceMode_Drift;
        return GRace::kRaceMode_None;
    }
    virtual bool GetIsTutorialRace() const { return false; }
    // Seconds the race may last; 0 for no limit.
    virtual float GetTimeLimit() const { return 0.0f; }
    virtual bool GetIsSlotcarRace() const { return false; }
    virtual bool GetIsPracticeMode() const { return false; }
    virtual bool GetIsDDayRace() const { return false; }
    virtual uint32_t GetEventHash() const { return 0; }
    // The track layout's shortcut and barrier-exemption markers.
    virtual unsigned int GetNumShortcuts() const { return 0; }
    virtual GMarker *GetShortcut(unsigned int index) const {
        (void)index;
        return nullptr;
    }
    virtual unsigned int GetNumBarrierExemptions() const { return 0; }
    virtual GMarker *GetBarrierExemption(unsigned int index) const {
        (void)index;
        return nullptr;
    }

    // A gameplay collection's world Position in simulation axes.
    static void ExtractPosition(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out);
    // (0, 0, 1) turned about the vertical by -(Rotation + angleOffset) degrees.
    static void ExtractDirection(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out,
                                 float angleOffset);
};

// A race made from another with changed settings (the quick race of the
// start-up switches).
class GRaceCustom : public GRaceParameters {
public:
    explicit GRaceCustom(const GRaceParameters *from) : mFrom(from) {}
    void SetReversed(bool reversed) { mReversed = reversed; }
    void SetNumLaps(int laps) { mNumLaps = laps; }
    void SetIsPracticeMode(bool practice) { mPractice = practice; }
    void SetIsSlotcarRace(bool slotcar) { mSlotcar = slotcar; }
    void SetTrafficDensity(int percent) { mTrafficDensity = percent; }
    void SetNumOpponents(int count) { mNumOpponents = count; }
    void SetDifficulty(GRace::Difficulty difficulty) { mDifficulty = difficulty; }
    void SetCopsEnabled(bool enabled) { mCopsEnabled = enabled; }

    const GRaceParameters *mFrom;
    bool mReversed = false;
    int mNumLaps = 1;
    bool mPractice = false;
    bool mSlotcar = false;
    int mTrafficDensity = 0;
    int mNumOpponents = 0;
    GRace::Difficulty mDifficulty = GRace::kRaceDifficulty_Medium;
    bool mCopsEnabled = true;
};
