/*
 * Declares the value ids, the enumerations and the class through which callers read and write
 * event data by number. A caller hands an id and up to three integer arguments to a typed
 * accessor, which returns a bool and passes the value through a reference or a text buffer. Static
 * converters translate race types, variants and modes into the enumerations, and event types back
 * into race types. The class has no instance fields of its own; its one stored value, the
 * split-screen flag, is static and so shared. A separate command object takes an event key in and
 * carries scores and records out.
 */
#pragma once
// The data layer's event interface: what kind of event is raced or offered
// (type, variant, mode, context), its length, laps and rules, its names,
// icons and minimaps, and the records on its track.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"

// A forward declaration is enough because only pointers to the race parameters appear below.
class GRaceParameters;

// The prefix tells which accessor an id belongs to, and the ids are grouped the same way: floats
// from 3000 to 3005, integers from 3006 to 3060, text from 3061 to 3068. The numbers skipped here
// are taken by the manager's list, so a new id must not fill a gap such as 3013 or 3050.
enum DAL_EVENT {
    FLT_LENGTH_LOCALIZED = 3000,
    FLT_LENGTH_METERS = 3001,
    FLT_EVENT_CASH = 3002,
    FLT_EVENT_HEAT = 3003,
    FLT_EVENT_TIME_LIMIT = 3004,
    FLT_EVENT_LOADED_SHADOW_SCORE = 3005,
    INT_NUM_LAPS = 3006,
    INT_NUM_HEATS = 3007,
    INT_NUM_SPLITS = 3008,
    INT_NUM_RACERS = 3009,
    INT_NUM_RACERS_IN_SAME_CLASS = 3010,
    INT_NUM_RACERS_FINISHED = 3011,
    INT_EVENT_CURRENT_HEAT = 3012,
    // 3013 INT_EVENT_TYPE and 3015 INT_EVENT_IS_CAREER are in the manager's list.
    INT_EVENT_VARIANT = 3014,
    INT_EVENT_IS_QUICKRACE = 3016,
    INT_EVENT_IS_QUICKRACE_LOCKED = 3017,
    INT_EVENT_IS_CHALLENGE = 3018,
    INT_EVENT_IS_TIME_LIMITED = 3019,
    INT_EVENT_IS_LOADED_TRACK = 3020,
    INT_EVENT_IS_LOOPING = 3021,
    INT_EVENT_IS_PURSUIT = 3022,
    INT_EVENT_HASH = 3023,
    INT_EVENT_HASH_FROM_KEY = 3024,
    INT_EVENT_IS_RANKED = 3025,
    INT_EVENT_REP_REWARD = 3026,
    INT_EVENT_IS_DDAY = 3027,
    INT_EVENT_IS_REWARD_CARD_RACE = 3028,
    INT_EVENT_IS_CAR_CLASS_SELECT_RACE = 3029,
    INT_EVENT_IS_NEWLY_COMPLETED = 3030,
    INT_EVENT_LOCALIZATION_TAG = 3031,
    INT_EVENT_LOCALIZATION_TAG_FROM_KEY = 3032,
    INT_EVENT_HAS_CASH = 3033,
    INT_EVENT_HAS_DAMAGE = 3034,
    // 3035-3037 are in the manager's list.
    INT_EVENT_ALLOWS_VEHICLE_COLLISIONS = 3038,
    INT_EVENT_ICON = 3039,
    INT_EVENT_ALLOWS_NOS = 3040,
    INT_EVENT_ALLOWS_SPEED_BREAKER = 3041,
    INT_EVENT_ALLOWS_RESET = 3042,
    INT_IS_COPS_IN_EVENT = 3043,
    INT_IS_FREE_ROAM = 3044,
    INT_WAS_FULL_SHADOW_RECORDED = 3045,
    INT_EVENT_UNLOCKABLE_REWARDS_COUNT = 3046,
    INT_EVENT_NAME_HASH = 3047,
    INT_EVENT_NAME_HASH_MC = 3048,
    INT_EVENT_NAME_HASH_SHORT = 3049,
    // 3050 INT_EVENT_IS_PRACTICE_RACE is in the manager's list.
    INT_TRACKINFO_ICON = 3051,
    INT_TRACK_ICON = 3052,
    INT_TRACKINFO_LAPS = 3053,
    INT_TRACKINFO_SCORE = 3054,
    INT_TRACKINFO_RECORD = 3055,
    INT_TRACKINFO_PLAYER_RECORD = 3056,
    INT_EVENT_MODE = 3057,
    INT_EVENT_MODE_ICON = 3058,
    INT_EVENT_MODE_FROM_EVENT_TYPE = 3059,
    INT_EVENT_TYPE_NAME_LANG_HASH = 3060,
    STR_EVENT_ACTIVECREW_NAME = 3061,
    STR_EVENT_ID = 3062,
    STR_EVENT_ALL_UNLOCKABLE_REWARD = 3063,
    STR_EVENT_LOADED_SHADOW_CAR_NAME = 3064,
    STR_EVENT_NAME = 3065,
    STR_MINIMAP_TEXTURE_PREFIX = 3066,
    STR_TRACKINFO_ROUTE = 3067,
    STR_TRACK_MINIMAP = 3068,
};

// Values 0 to 10 are single types. From 11 on, the types come in threes, in the fixed order
// HEADSUP, MIXED, CLASS.
enum DAL_EVENT_TYPE {
    DAL_EVENT_TYPE_NONE = 0,
    DAL_EVENT_TYPE_CIRCUIT = 1,
    DAL_EVENT_TYPE_SPRINT = 2,
    DAL_EVENT_TYPE_DRIFT = 3,
    DAL_EVENT_TYPE_DRAG = 4,
    DAL_EVENT_TYPE_SPEEDTRAP = 5,
    DAL_EVENT_TYPE_CANYON = 6,
    DAL_EVENT_TYPE_RANDOM_ENCOUNTER = 7,
    DAL_EVENT_TYPE_CHALLENGE = 8,
    DAL_EVENT_TYPE_RACE_WARS = 9,
    DAL_EVENT_TYPE_CHECKPOINT = 10,
    // The last explicit number: every later type counts up from it, so an insertion shifts all
    // that follow. With the groups of three, type 30 is 19 past this one; 19 / 3 is group 6 with
    // remainder 1, which is DRAG_WHEELIE_MIXED.
    DAL_EVENT_TYPE_SPEEDCHALLENGE_HEADSUP = 11,
    DAL_EVENT_TYPE_SPEEDCHALLENGE_MIXED,
    DAL_EVENT_TYPE_SPEEDCHALLENGE_CLASS,
    DAL_EVENT_TYPE_TOPSPEED_HEADSUP,
    DAL_EVENT_TYPE_TOPSPEED_MIXED,
    DAL_EVENT_TYPE_TOPSPEED_CLASS,
    DAL_EVENT_TYPE_CIRCUIT_HEADSUP,
    DAL_EVENT_TYPE_CIRCUIT_MIXED,
    DAL_EVENT_TYPE_CIRCUIT_CLASS,
    DAL_EVENT_TYPE_SECTORSHOOTOUT_HEADSUP,
    DAL_EVENT_TYPE_SECTORSHOOTOUT_MIXED,
    DAL_EVENT_TYPE_SECTORSHOOTOUT_CLASS,
    DAL_EVENT_TYPE_TIMEATTACK_HEADSUP,
    DAL_EVENT_TYPE_TIMEATTACK_MIXED,
    DAL_EVENT_TYPE_TIMEATTACK_CLASS,
    DAL_EVENT_TYPE_DRAG_HEADSUP,
    DAL_EVENT_TYPE_DRAG_MIXED,
    DAL_EVENT_TYPE_DRAG_CLASS,
    DAL_EVENT_TYPE_DRAG_WHEELIE_HEADSUP,
    DAL_EVENT_TYPE_DRAG_WHEELIE_MIXED,
    DAL_EVENT_TYPE_DRAG_WHEELIE_CLASS,
    DAL_EVENT_TYPE_DRIFT_SOLO_HEADSUP,
    DAL_EVENT_TYPE_DRIFT_SOLO_MIXED,
    DAL_EVENT_TYPE_DRIFT_SOLO_CLASS,
    DAL_EVENT_TYPE_DRIFT_TANDEM_HEADSUP,
    DAL_EVENT_TYPE_DRIFT_TANDEM_MIXED,
    DAL_EVENT_TYPE_DRIFT_TANDEM_CLASS,
    DAL_EVENT_TYPE_DRIFT_RACE_HEADSUP,
    DAL_EVENT_TYPE_DRIFT_RACE_MIXED,
    DAL_EVENT_TYPE_DRIFT_RACE_CLASS,
    // Comes out as 41, the count including NONE. It has to stay last to remain the upper bound.
    DAL_EVENT_TYPE_NUM_TYPES,
};

// The drag wheelie types, whose events the map and the car lists mark.
inline bool IsDragWheelieEventType(int type) {
    // An inclusive range test over 29, 30 and 31, so 28 and 32 fail. It holds only while the three
    // wheelie types stay next to each other with HEADSUP first and CLASS last.
    return type >= DAL_EVENT_TYPE_DRAG_WHEELIE_HEADSUP && type <= DAL_EVENT_TYPE_DRAG_WHEELIE_CLASS;
}
// Stops the build when a type is added to or removed from the unnumbered run above. Swapping two
// types inside the run still gives 40 and passes.
static_assert(DAL_EVENT_TYPE_DRIFT_RACE_CLASS == 40);

// One value per group of three in DAL_EVENT_TYPE, but not in the same order: here DRIFT_RACE comes
// before DRIFT_TANDEM, there after it. Arithmetic on the type therefore fails: type 38,
// DRIFT_RACE_HEADSUP, would give (38 - 11) / 3 + 1 = 10, which is DRIFT_TANDEM.
enum DAL_EVENT_VARIANT {
    DAL_EVENT_VARIANT_INVALID = -1,
    DAL_EVENT_VARIANT_NONE = 0,
    DAL_EVENT_VARIANT_SPEEDCHALLENGE = 1,
    DAL_EVENT_VARIANT_TOPSPEED = 2,
    DAL_EVENT_VARIANT_CIRCUIT = 3,
    DAL_EVENT_VARIANT_SECTORSHOOTOUT = 4,
    DAL_EVENT_VARIANT_TIMEATTACK = 5,
    DAL_EVENT_VARIANT_DRAG = 6,
    DAL_EVENT_VARIANT_DRAG_WHEELIE = 7,
    DAL_EVENT_VARIANT_DRIFT_SOLO = 8,
    DAL_EVENT_VARIANT_DRIFT_RACE = 9,
    DAL_EVENT_VARIANT_DRIFT_TANDEM = 10,
    // Written out by hand, unlike the type count, so it must be raised together with any new
    // variant.
    DAL_EVENT_VARIANT_NUMTYPES = 11,
};

enum DAL_EVENT_MODE {
    DAL_EVENT_MODE_NONE = 0,
    DAL_EVENT_MODE_GRIP = 1,
    DAL_EVENT_MODE_DRIFT = 2,
    DAL_EVENT_MODE_DRAG = 3,
    DAL_EVENT_MODE_SPEED = 4,
    DAL_EVENT_MODE_NUM_MODES = 5,
};

class DALEvent : public DALInterface {
public:
    DALEvent() : DALInterface(DAL_INTERFACE_EVENT) {}

    bool IsInterfaceValid(int id, int i1, int i2, int i3) override;
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

    static int ConvertRaceTypeToDALEventType(const GRaceParameters *race);
    // The argument type picks the overload: nullptr goes to the pointer version, a literal 0 to
    // this one.
    static int ConvertRaceTypeToDALEventType(int raceType);
    // Event types and race types both travel as plain int, so the compiler does not notice when
    // one is passed for the other.
    static int ConvertDALEventTypeToGRaceType(int eventType);
    static int ConvertRaceVariantToDALEventVariant(const GRaceParameters *race);
    static int ConvertRaceModeToDALEventMode(const GRaceParameters *race);
    static int ConvertRaceModeToDALEventMode(int raceMode);

    // The last split-screen flag written through INT_EVENT_IS_SPLITSCREEN.
    static inline int m_IsSplitScreen = 0;

private:
    // -1: the running race, else the start-up race; otherwise the race of
    // that event hash.
    static const GRaceParameters *GetRaceParameters(int index);
    static const GRaceParameters *GetRunningRace();
    bool GetLaps(int &out, int hubIndex);
    bool GetMinimapPrefix(char *buffer, int bufferSize);
};

namespace DALEventCommands {

// The scores and records of one event for the hub's track preview.
class GetEventScoresRecordsInfo : public DLCommandObject {
public:
    // Explicit, so that a bare integer does not silently turn into a command.
    explicit GetEventScoresRecordsInfo(uint32_t eventKey) : mEventKey(eventKey) {}
    void Execute() override;

    // The results start at zero and false, so reading them before Execute has run looks like an
    // event without scores or records.
    uint32_t OwnerNameHash = 0;
    uint32_t EventRecord = 0;
    uint32_t PlayerRecord = 0;
    uint32_t PlayerScore = 0;
    uint32_t AIRecord = 0;
    uint32_t AIRecordHolderNameHash = 0;
    bool HasRaced = false;
    int32_t PlayerRanking = 0;
    // The one field without a default; the constructor has to supply it.
    uint32_t mEventKey;
};

} // namespace DALEventCommands
