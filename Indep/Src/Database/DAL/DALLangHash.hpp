#pragma once
// Language keys of game values (units, positions, rankings, upgrade and slot
// labels, track locations) and distances and speeds in the player's units.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"

enum DAL_LANGHASH {
    INT_LOCUNITS_KPH = 4000,
    INT_LOCUNITS_POINTS = 4001,
    INT_LOCUNITS_METERS = 4002,
    INT_LOCUNITS_POUNDS = 4003,
    INT_LOC_RACETYPE = 4004,
    INT_LOC_RACE_POSITION = 4005,
    INT_LOC_RACING_RESOLUTION = 4006,
    INT_LOC_PHYSICS_UPGRADE_LABEL = 4007,
    INT_LOC_TRACK_LOCATION = 4008,
    INT_LOC_TRACK_LOCATION_MC = 4009,
    INT_LOC_TRACK_LOCATION_DESC = 4010,
    INT_CONVERT_TO_LOCALIZED_DISTANCE = 4011,
    INT_CONVERT_TO_LOCALIZED_SPEED = 4012,
    INT_LOC_PLAYER_RANKING = 4013,
    INT_LOC_PACKAGE_SLOTID_HASH = 4014,
    STR_GET_QIV_TUNQ_TICKER = 4015,
};

// The key of the empty text.
inline constexpr uint32_t kEmptyTextKey = 0x881F8EFA;
// The location attribute (TrackRegion) of a track's gameplay collection.
inline constexpr uint32_t kTrackLocationKey = 0xF77B36C2;

class DALLangHash : public DALInterface {
public:
    DALLangHash() : DALInterface(DAL_INTERFACE_LANGHASH) {}
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

    // 1 metric, anything else imperial (0 when the option does not answer).
    static bool IsMetric();

private:
    bool GetTrackLocation(int id, int &out, int trackKey);
};
