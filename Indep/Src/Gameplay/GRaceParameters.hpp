/*
 * Game code asks about one race through these enums, packed number types and classes, and changes
 * a custom race through them too. GRaceIndexData packs the often-read values into 64 bytes, with
 * cash as decimal16 and the rival's best time as udecfix16. GRaceParameters keeps a pointer to
 * such a summary beside the race record and the vaults, and its getters draw on the summary, the
 * race record or the track layout. Protected helpers turn an attribute key and an element index
 * into a value. GRaceCustom embeds a summary of its own and adds setters, to be used before
 * CreateRaceActivity.
 */
#pragma once
// The definition of one race: a read-only view over its gameplay collection,
// with a compact summary that answers the often-read fields without loading
// the race's vaults.

#include <cstdint>

#include "Nokra/bFloatToInt.hpp"
#include "UMath/UMath.hpp"

class GActivity;
class GMarker;
class GTrigger;
class GVault;
class GRuntimeInstance;
class ISimable;
namespace Attrib {
class Instance;
}
namespace Attrib::Gen {
class gameplay;
}

namespace GRace {
// kRaceVariant_NumTypes counts the values from None (0) to Drift_Tandem (10). Invalid is -1 and
// lies outside that count, so a table of NumTypes entries must not be indexed with it.
enum Variant {
    kRaceVariant_Invalid = -1,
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
    kRaceVariant_NumTypes = 11,
};
// Race types are 32-bit values wherever they are stored.
enum Type : int32_t {
    kRaceType_None = -1,
    // Each three-way family is laid out as HeadsUp, Mixed, Class on consecutive numbers, so a
    // family's base plus 0, 1 or 2 gives the type: 16 + 1 = 17 is kRaceType_Drag_Mixed. The
    // numbers 15, 22 and 32 have no race type of their own.
    kRaceType_SpeedChallenge_HeadsUp = 0,
    kRaceType_SpeedChallenge_Mixed = 1,
    kRaceType_SpeedChallenge_Class = 2,
    kRaceType_TopSpeed_HeadsUp = 3,
    kRaceType_TopSpeed_Mixed = 4,
    kRaceType_TopSpeed_Class = 5,
    kRaceType_Circuit_HeadsUp = 6,
    kRaceType_Circuit_Mixed = 7,
    kRaceType_Circuit_Class = 8,
    kRaceType_SectorShootout_HeadsUp = 9,
    kRaceType_SectorShootout_Mixed = 10,
    kRaceType_SectorShootout_Class = 11,
    kRaceType_TimeAttack_HeadsUp = 12,
    kRaceType_TimeAttack_Mixed = 13,
    kRaceType_TimeAttack_Class = 14,
    kRaceType_Drag_HeadsUp = 16,
    kRaceType_Drag_Mixed = 17,
    kRaceType_Drag_Class = 18,
    kRaceType_Drag_Wheelie_HeadsUp = 19,
    kRaceType_Drag_Wheelie_Mixed = 20,
    kRaceType_Drag_Wheelie_Class = 21,
    kRaceType_Drift_Solo_HeadsUp = 23,
    kRaceType_Drift_Solo_Mixed = 24,
    kRaceType_Drift_Solo_Class = 25,
    kRaceType_Drift_Race_HeadsUp = 26,
    kRaceType_Drift_Race_Mixed = 27,
    kRaceType_Drift_Race_Class = 28,
    kRaceType_Drift_Tandem_HeadsUp = 29,
    kRaceType_Drift_Tandem_Mixed = 30,
    kRaceType_Drift_Tandem_Class = 31,
    kRaceType_Knockout = 33,
    kRaceType_SpeedTrap = 34,
    kRaceType_Checkpoint = 35,
    kRaceType_Challenge = 36,
    kRaceType_NumTypes = 37,
    // From here on the names are aliases for range tests, not further types. Each Min is inclusive
    // and each Max is one past the end: circuit is type >= 6 && type < 9. Since aliases share
    // numbers with real types (P2P equals SpeedChallenge_HeadsUp, both 0), a switch cannot have a
    // case for both.
    kRaceType_P2P = 0,
    kRaceType_P2P_Min = 0,
    kRaceType_P2P_Max = 6,
    kRaceType_SpeedChallenge_Min = 0,
    kRaceType_SpeedChallenge_Max = 3,
    kRaceType_TopSpeed_Min = 3,
    kRaceType_TopSpeed_Max = 6,
    kRaceType_Grip_Min = 6,
    kRaceType_Circuit_Min = 6,
    kRaceType_Circuit_Max = 9,
    kRaceType_SectorShootout_Min = 9,
    kRaceType_SectorShootout_Max = 12,
    kRaceType_TimeAttack_Min = 12,
    kRaceType_TimeAttack_Max = 15,
    // The grip range is 6 to 15, so it also takes in 15, which no family claims. Drag_Max does the
    // same with 22, one past the wheelie types.
    kRaceType_Grip_Max = 16,
    kRaceType_Drag_Min = 16,
    kRaceType_Drag_Time_Min = 16,
    kRaceType_Drag_Time_Max = 19,
    kRaceType_Drag_Wheelie_Min = 19,
    kRaceType_Drag_Wheelie_Max = 22,
    kRaceType_Drag_Max = 23,
    kRaceType_Drift_Min = 23,
    kRaceType_Drift_Solo_Min = 23,
    kRaceType_Drift_Solo_Max = 26,
    kRaceType_Drift_Race_Min = 26,
    kRaceType_Drift_Race_Max = 29,
    kRaceType_Drift_Tandem_Min = 29,
    kRaceType_Drift_Tandem_Max = 32,
    kRaceType_Drift_Max = 32,
};
// kRaceMode_NumTypes counts None as well, so an array with one slot per mode needs five entries.
enum Mode {
    kRaceMode_None = 0,
    kRaceMode_Grip = 1,
    kRaceMode_HighSpeedChallenge = 2,
    kRaceMode_Drag = 3,
    kRaceMode_Drift = 4,
    kRaceMode_NumTypes = 5,
};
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
enum Difficulty : int {
    kRaceDifficulty_Easy = 0,
    kRaceDifficulty_Medium = 1,
    kRaceDifficulty_Hard = 2,
    kRaceDifficulty_Insane = 3,
    kRaceDifficulty_NumDifficulties = 4,
};
// Fixed underlying types: values read from data may lie outside the names.
enum OpponentType : int {
    kOpponentType_Default = 0,
    kOpponentType_Challenge = 1,
    kOpponentType_Rival = 2,
    kOpponentType_King = 3,
};
enum Context {
    kRaceContext_QuickRace = 0,
    kRaceContext_TimeTrial = 1,
    kRaceContext_Online = 2,
    kRaceContext_Career = 3,
    kRaceContext_Count = 4,
};
// Races store numbers past the named modes (any of them races by class):
// every int32 is a value of the type.
enum HandicapMode : int32_t {
    kHandicap_None = 0,
    kHandicap_Performance = 1,
    kHandicap_Group = 2,
};
enum EventStyle {
    kEventStyle_BestRound = 0,
    kEventStyle_Elimination = 1,
};
// There is no enumerator for 0, so a zero-initialised Behaviour matches neither name.
enum Behaviour {
    kRaceBehaviour_Single = 1,
    kRaceBehaviour_Dual = 2,
};
} // namespace GRace

enum ScoreUnitType {
    kScore_None = 0,
    kScore_Time = 1,
    kScore_Speed = 2,
    kScore_Points = 3,
};

// A decimal floating-point number in an integer: the low ExpBits are a
// two's-complement exponent, the high MantBits a two's-complement mantissa
// kept to Digits significant digits; the value is mantissa x Base^exponent.
template <class T, int Base, int Digits, int ExpBits, int MantBits> class FloatingPoint {
public:
    // The two fields must fill T exactly. The top bit of the mantissa is then the sign bit of T,
    // which is what lets a plain right shift recover a negative mantissa. T therefore has to be
    // signed.
    static_assert(ExpBits + MantBits == int(sizeof(T) * 8));

    FloatingPoint() : mValue(0) {}
    // Explicit, so a float does not turn into the packed form unnoticed; assignment from a float
    // is still allowed. The way back is implicit, so arithmetic and comparisons on packed values
    // are done in float.
    explicit FloatingPoint(float value) : mValue(Encode(value)) {}
    FloatingPoint &operator=(float value) {
        mValue = Encode(value);
        return *this;
    }
    operator float() const { return Decode(mValue); }

    T Raw() const { return mValue; }
    int Exponent() const { return ExponentOf(mValue); }
    // Widening to int first extends the sign, and the shift then drops the exponent bits: raw 8030
    // >> 5 gives 250.
    int Mantissa() const { return static_cast<int>(mValue) >> ExpBits; }

    static T Encode(float value) {
        const bool negative = value < 0.0f;
        // The sign is set aside so that the range tests and the truncating division below work on
        // a magnitude; it is put back when the mantissa is packed.
        float x = negative ? -value : value;
        // Written as a negated test so that NaN takes this exit along with zero. Zero must not go
        // on: multiplied by Base it stays zero, and the loop below would never end.
        if (!(x > 0.0f))
            return 0;
        int e = 0;
        // Small values are scaled up while still floats, because the digits after the point would
        // be lost in the conversion to int. For decimal16, 2.5 becomes 25 and then 250, with e =
        // -2.
        while (x < Lower()) {
            x = x * static_cast<float>(Base);
            --e;
        }
        int32_t m = bFloatToInt(x);
        // Large values are cut down as integers, and each division drops a digit without rounding.
        // For decimal16, 12345 becomes 1234 and then 123 with e = 2, which reads back as 12300.
        while (m >= Upper()) {
            m /= Base;
            ++e;
        }
        const uint32_t mantissa = static_cast<uint32_t>(negative ? -m : m);
        // The mask keeps a negative exponent from spilling ones into the mantissa: with five bits,
        // -2 is stored as 30. For 2.5 the result is 30 | (250 << 5) = 8030.
        return static_cast<T>((static_cast<uint32_t>(e) & kExpMask) | (mantissa << ExpBits));
    }
    static float Decode(T raw) {
        const int e = ExponentOf(raw);
        const float m = static_cast<float>(static_cast<int>(raw) >> ExpBits);
        // The scale is built as a positive power and divided by when the exponent is negative.
        // Powers such as 100 are exact in float while 0.01 is not, so 250 with exponent -2 comes
        // back as exactly 2.5.
        float scale = 1.0f;
        for (int i = 0; i < (e < 0 ? -e : e); ++i)
            scale = scale * static_cast<float>(Base);
        return e < 0 ? m / scale : m * scale;
    }

private:
    static constexpr uint32_t kExpMask = (1u << ExpBits) - 1u;
    static int ExponentOf(T raw) {
        const int e = static_cast<int>(static_cast<uint32_t>(raw) & kExpMask);
        // Sign extension by hand: with five bits, fields 0 to 15 stand for themselves and 16 to 31
        // mean -16 to -1, so 30 gives 30 - 32 = -2.
        return e >= (1 << (ExpBits - 1)) ? e - (1 << ExpBits) : e;
    }
    static constexpr int Power(int n) { return n <= 0 ? 1 : Base * Power(n - 1); }
    // The normalised mantissa lies in [Lower, Upper).
    static float Lower() {
        // This is Base^(Digits - 1), the smallest magnitude with Digits digits: 10 * 10 = 100 for
        // decimal16.
        static const float lower = static_cast<float>(Power(Digits - 2) * Base);
        return lower;
    }
    static int Upper() {
        // This is Base^Digits, 1000 for decimal16. The largest mantissa, 999, fits the signed
        // 11-bit field (-1024 to 1023); raising Digits needs a wider MantBits to match.
        static const int upper = Power(Digits - 1) * Base;
        return upper;
    }

    T mValue;
};

// An unsigned fixed-point number: a count of Base^-Places units.
template <class T, int Base, int Places> class FixedPoint {
public:
    FixedPoint() : mValue(0) {}
    explicit FixedPoint(float value) : mValue(Encode(value)) {}
    FixedPoint &operator=(float value) {
        mValue = Encode(value);
        return *this;
    }
    // The conversion divides by the scale: a count of 7525 in hundredths reads as 75.25.
    operator float() const { return static_cast<float>(mValue) / Scale(); }
    T Raw() const { return mValue; }

    // Truncated; values outside what T holds are held at its ends.
    static T Encode(float value) {
        const int32_t count = bFloatToInt(value * Scale());
        // All bits set is the largest value of an unsigned T, 65535 for unsigned short. T must be
        // narrower than 32 bits, or this would not fit the int32_t it is compared in.
        const int32_t most = static_cast<int32_t>(static_cast<T>(~T(0)));
        // Clamping comes before the narrowing cast, which would otherwise wrap. With two places,
        // 700.0 gives a count of 70000, is held at 65535 and reads back as 655.35; a negative
        // count becomes 0.
        return static_cast<T>(count < 0 ? 0 : count > most ? most : count);
    }

private:
    static constexpr float Scale() {
        float s = 1.0f;
        for (int i = 0; i < Places; ++i)
            s = s * static_cast<float>(Base);
        return s;
    }
    T mValue;
};

// Two bytes holding three significant decimal digits, a mantissa up to 999 either way and an
// exponent from -16 to 15.
typedef FloatingPoint<short, 10, 3, 5, 11> decimal16;
// Two bytes covering 0 to 655.35 in steps of 0.01.
typedef FixedPoint<unsigned short, 10, 2> udecfix16;

// The summary of a race, built once with the race database.
struct GRaceIndexData {
    // Default-initialising a summary clears only mCash and mRivalBest, whose types have
    // constructors. The other members stay indeterminate until they are written.
    uint32_t mKey;
    // The text is held inline, so it does not depend on the memory it was copied from. Ten bytes
    // leave room for nine characters and a terminator.
    char mEventID[10];
    uint32_t mRaceHash;
    uint32_t mFlags;
    float mLength;
    int16_t mLocalizationTag;
    decimal16 mCash;
    udecfix16 mRivalBest;
    uint8_t mNumLaps;
    // Signed on purpose: kRaceType_None is -1 and has to survive the trip through one byte. The
    // named types, up to 36, fit easily.
    int8_t mRaceType;
    int8_t mNumHeats;
    uint32_t mPlayerCarTypeHash;
    float mTrackRecord;
    uint32_t mTrack;
    uint32_t mTrackLayout;
    uint32_t mParentKey;
    uint32_t mTrackRecordHolder;

    // mFlags.
    enum : uint32_t {
        // Each constant is a mask, not a bit number. Bits 3 and 6 have no name here.
        kFlag_InitiallyUnlockedQuickRace = 1u << 0,
        kFlag_InitiallyUnlockedOnline = 1u << 1,
        kFlag_InitiallyUnlockedChallenge = 1u << 2,
        kFlag_DDayRace = 1u << 4,
        kFlag_BossRace = 1u << 5,
        kFlag_PursuitRace = 1u << 7,
        kFlag_LoopingRace = 1u << 8,
        kFlag_RankPlayersByPoints = 1u << 9,
        kFlag_RankPlayersByDistance = 1u << 10,
        kFlag_CopsEnabled = 1u << 11,
        kFlag_ScriptedCopsInRace = 1u << 12,
        kFlag_NeverInQuickRace = 1u << 13,
        kFlag_ChallengeSeriesRace = 1u << 14,
        kFlag_CollectorsEditionRace = 1u << 15,
        kFlag_TutorialRace = 1u << 16,
        kFlag_OnlineOnlyRace = 1u << 17,
        kFlag_RaceWarsRace = 1u << 18,
        kFlag_UsePresetRide = 1u << 19,
        kFlag_PracticeMode = 1u << 20,
        kFlag_SlotcarRace = 1u << 21,
        kFlag_Custom = 1u << 22,
    };
};
// The 64 bytes include alignment padding after mEventID and after mNumHeats. Adding, resizing or
// reordering members can change the size and trip this check.
static_assert(sizeof(GRaceIndexData) == 64);

class GRaceParameters {
public:
    GRaceParameters(uint32_t collectionKey, GRaceIndexData *index);
    GRaceParameters(const GRaceParameters &) = delete;
    GRaceParameters &operator=(const GRaceParameters &) = delete;

    // Only the two checkpoint queries and the destructor are virtual. Through a GRaceParameters
    // reference they reach the GRaceCustom versions, while the other getters run the base code
    // whatever the object is.
    virtual void GetCheckpointPosition(unsigned int index, UMath::Vector3 &position) const;
    virtual void GetCheckpointDirection(unsigned int index, UMath::Vector3 &direction) const;
    virtual ~GRaceParameters();

    // The caller supplies the record to be written, so it can be any GRaceIndexData and need not
    // be the one mIndex points to.
    void GenerateIndex(GRaceIndexData *record) const;
    void EnsureLoaded() const;
    void BlockUntilLoaded();
    void NotifyParentVaultUnloading();
    void NotifyParentVaultLoaded();

    Attrib::Gen::gameplay *GetGameplayObj() const { return mRaceRecord; }
    GVault *GetParentVault() const { return mParentVault; }
    GVault *GetChildVault() const { return mChildVault; }
    GVault *GetTrackVault() const { return mTrackVault; }
    GVault *GetRegionVault() const { return mRegionVault; }
    GActivity *GetActivity() const;
    uint32_t GetCollectionKey() const;
    const GRaceIndexData *GetIndex() const { return mIndex; }

    // From the summary when there is one.
    int GetNumRaceLaps() const;
    // A second name for GetNumRaceLaps, so a change there reaches both.
    int GetNumLaps() const { return GetNumRaceLaps(); }
    const char *GetEventID() const;
    uint32_t GetEventHash() const;
    // A time taken from the summary has passed through udecfix16: it is cut to hundredths and
    // cannot exceed 655.35.
    float GetRivalBestTime() const;
    float GetTrackRecord() const;
    int GetNumHeats() const;
    // An amount taken from the summary has passed through decimal16 and keeps three significant
    // digits, so 12345 is reported as 12300.
    float GetCashValue() const;
    int GetLocalizationTag() const;
    float GetRaceLengthMeters() const;
    GRace::Type GetRaceType() const;
    uint32_t GetPlayerCarTypeHash() const;
    uint32_t GetTrackLayout() const;
    uint32_t GetTrack() const;
    uint32_t GetTrackRecordHolder() const;

    bool GetInitiallyUnlockedQuickRace() const;
    bool GetInitiallyUnlockedOnline() const;
    bool GetInitiallyUnlockedChallenge() const;
    bool GetIsDDayRace() const;
    bool GetIsBossRace() const;
    bool GetIsPursuitRace() const;
    bool GetIsLoopingRace() const;
    bool GetRankPlayersByPoints() const;
    bool GetRankPlayersByDistance() const;
    bool GetCopsEnabled() const;
    bool GetScriptedCopsInRace() const;
    bool GetNeverInQuickRace() const;
    bool GetIsChallengeSeriesRace() const;
    bool GetIsCollectorsEditionRace() const;
    bool GetIsTutorialRace() const;
    bool GetIsOnlineOnlyRace() const;
    bool GetIsRaceWarsRace() const;
    bool GetUsePresetRide() const;
    bool GetIsPracticeMode() const;
    bool GetIsSlotcarRace() const;

    // Always from the race record.
    float GetTimeLimit() const;
    bool GetNoPostRaceScreen() const;
    float GetInitialPlayerSpeed() const;
    bool GetIsRollingStart() const;
    int GetKnockoutsPerLap() const;
    bool GetCatchUp() const;
    const char *GetCatchUpSkill() const;
    const char *GetCatchUpSpread() const;
    float GetCatchUpIntegral() const;
    float GetCatchUpDerivative() const;
    bool GetCheckpointsVisible() const;
    const char *GetTrafficPattern() const;
    int GetTrafficDensity() const;
    float GetStartTime() const;
    uint32_t GetForcePlayerAtGridPosition() const;
    uint32_t GetWheelsAllowedOffTrack() const;
    float GetPointsPerSecond() const;
    float GetSectorDominationPoints() const;
    bool GetIsFinalKingRace() const;
    bool GetIsPinkSlipRace() const;
    bool GetHeadsupStart() const;
    uint32_t GetPerformanceMatchOverrideMaxPercent() const;
    uint32_t GetPerformanceMatchOverrideMinPercent() const;
    GRace::EventStyle GetEventStyle() const;
    GRace::Behaviour GetBehaviour() const;
    const char *GetTutorialMovie() const;
    const char *GetIntroNIS() const;
    const char *GetQuickRaceNIS() const;
    float GetTargetTime() const;
    GRace::HandicapMode GetHandicapMode() const;
    GRace::Difficulty GetDifficulty() const;
    // This is the race record's own number. For a custom race the count asked for through
    // SetNumOpponents is a separate value, read with GetWantedOpponents.
    int GetNumOpponents() const;

    // Course geometry, from the track layout.
    unsigned int GetNumCheckpoints() const;
    GTrigger *GetCheckpoint(unsigned int index) const;
    unsigned int GetCheckpointIndex(const GRuntimeInstance *instance) const;
    unsigned int GetNumShortcuts() const;
    GMarker *GetShortcut(unsigned int index) const;
    unsigned int GetNumBarrierExemptions() const;
    GMarker *GetBarrierExemption(unsigned int index) const;
    bool HasFinishLine() const;
    GTrigger *GetFinishTrigger() const;
    void GetStartPosition(UMath::Vector3 &position) const;
    void GetStartDirection(UMath::Vector3 &direction) const;
    void GetFinishPosition(UMath::Vector3 &position) const;
    void GetFinishDirection(UMath::Vector3 &direction) const;
    unsigned int GetEnabledSelectionSetCount() const;
    const char *GetEnabledSelectionSetName(unsigned int index) const;
    unsigned int GetBarrierCount() const;
    // The name cut to fit `size` bytes, always terminated.
    void GetBarrierName(unsigned int index, char *buffer, unsigned int size) const;
    bool GetBarrierIsFlipped(unsigned int index) const;

    ScoreUnitType GetScoreUnitType() const;
    // Opponents per heat of the race's grid; 0: one heat for the whole grid.
    int GetHeatSize() const;
    // Static, as is GetRaceMode: both work from the type alone and need no race object.
    static GRace::Variant GetRaceVariant(GRace::Type type);
    static GRace::Mode GetRaceMode(GRace::Type type);
    // A gameplay collection's world Position in simulation axes.
    static void ExtractPosition(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out);
    // (0, 0, 1) turned about the vertical by -(Rotation + angleOffset) degrees.
    static void ExtractDirection(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out,
                                 float angleOffset);
    // Element `index` of a text attribute; null when absent or when the
    // attribute is of another type (its bytes are no text pointer).
    static const char *TextOf(const Attrib::Instance &instance, uint32_t key, uint32_t index = 0);

protected:
    // An element of an attribute of the race record (0 when absent).
    const void *RecordPointer(uint32_t key, uint32_t index) const;
    uint32_t RecordLength(uint32_t key) const;
    // T must be the type the attribute is stored as, since the bytes are read as they stand. The
    // float 1.0 read as a 32-bit int would come out as 1065353216.
    template <class T> T Record(uint32_t key, uint32_t index = 0) const {
        const void *p = RecordPointer(key, index);
        // An absent attribute or element gives T(), so the result cannot tell a stored zero from a
        // missing one; test RecordPointer where that matters.
        return p ? *static_cast<const T *>(p) : T();
    }
    bool RecordFlag(uint32_t key) const;
    const char *RecordText(uint32_t key, uint32_t index = 0) const;
    // Element `index` of a key list of the track layout, 0 when absent.
    uint32_t LayoutKey(uint32_t listKey, uint32_t index) const;
    // Use this as the bound when walking a key list with LayoutKey.
    uint32_t LayoutLength(uint32_t listKey) const;
    // Position and direction of a collection of the class (zero when absent).
    static void PositionOf(uint32_t collectionKey, UMath::Vector3 &position);
    static void DirectionOf(uint32_t collectionKey, UMath::Vector3 &direction, float angleOffset);
    // Takes the same setting in both its forms, a kFlag_ mask for mFlags and an attribute key for
    // the race record. The two must name the same setting, or the answer would depend on whether a
    // summary exists.
    bool SummaryFlag(uint32_t flag, uint32_t key) const;

    // Can be null, so code in this class must check it before reading a field and fall back on the
    // race record.
    GRaceIndexData *mIndex;
    Attrib::Gen::gameplay *mRaceRecord;
    GVault *mParentVault;
    GVault *mChildVault;
    GVault *mTrackVault;
    GVault *mRegionVault;
};

// A run-time copy of a race whose settings can be changed before it runs:
// a private collection that inherits from the race, with its own summary.
class GRaceCustom : public GRaceParameters {
public:
    // Copying is deleted in the base class, so this constructor is the way to derive a race from
    // another one. It is explicit, which keeps a GRaceParameters from turning into a custom race
    // by accident.
    explicit GRaceCustom(const GRaceParameters &from);
    void GetCheckpointPosition(unsigned int index, UMath::Vector3 &position) const override;
    void GetCheckpointDirection(unsigned int index, UMath::Vector3 &direction) const override;
    ~GRaceCustom() override;

    // Because this is noexcept, a null return makes the new expression yield null without running
    // the constructor. Code that creates a GRaceCustom must therefore check the pointer.
    static void *operator new(std::size_t size) noexcept;
    // The virtual destructor makes this run even when the object is deleted through a
    // GRaceParameters pointer, and size is then that of the full object.
    static void operator delete(void *p, std::size_t size);

    // Finalises the opponents and the heat level and makes the race's activity.
    void CreateRaceActivity();
    // Returns the stored pointer and creates nothing; CreateRaceActivity is the call that makes
    // the activity.
    GActivity *GetRaceActivity() const { return mRaceActivity; }

    // The summary keeps laps in a uint8_t, so it can represent 0 to 255 only.
    void SetNumLaps(int laps);
    void SetTrafficDensity(int density);
    void SetDifficulty(GRace::Difficulty difficulty);
    void SetCopsEnabled(bool enabled);
    void SetIsPracticeMode(bool practice);
    void SetIsSlotcarRace(bool slotcar);
    void SetForceHeatLevel(int level);
    // Changes only the member; neither the summary nor the private collection is written here.
    void SetReversed(bool reversed) { mReversed = reversed; }
    // Also just a stored number. CreateRaceActivity is what finalises the opponents, so set it
    // before that call.
    void SetNumOpponents(unsigned int count) { mNumOpponents = count; }
    // The summary has ten bytes for the id, enough for nine characters and a terminator.
    void SetEventId(const char *id);

    bool GetReversed() const { return mReversed; }
    unsigned int GetWantedOpponents() const { return mNumOpponents; }
    int GetHeatLevel() const { return mHeatLevel; }
    bool IsFreedByOwner() const { return mFreedByOwner; }
    // One-way: it raises the flag, and no method here lowers it again.
    void SetFreedByOwner() { mFreedByOwner = true; }

    // Writes one value into the private collection; nothing when the
    // attribute cannot be added or is not the collection's own.
    template <class T> bool SetAttribute(uint32_t key, T value, uint32_t element = 0);

    // This and the members down to mCustomIndexData are public, so code outside can change them
    // without going through the setters.
    GActivity *mRaceActivity;
    unsigned int mNumOpponents;
    bool mReversed;
    bool mFreedByOwner;
    bool mNosEnabled;
    bool mTakeCrew;
    int mHeatLevel;
    bool mPracticeMode;
    // Held by value, so it lives exactly as long as the race and pointers into it end with it. As
    // a member it is constructed after the GRaceParameters base, so the base constructor must not
    // read it.
    GRaceIndexData mCustomIndexData;

private:
    // Expects one of the kFlag_ masks, for example kFlag_CopsEnabled (1 << 11 = 2048), not the bit
    // number 11.
    void SetSummaryFlag(uint32_t flag, bool on);
    unsigned int CourseIndex(unsigned int index) const;
};
