/*
 * Turns integer queries about units, positions, rankings, labels and track locations into
 * localization keys, and converts distances and speeds into the player's units. GetInt does the
 * work: it asks the options interface, through the global manager, whether the player uses metric
 * units, then picks a key from the included tables or computes a number. GetString builds on it,
 * fetching a key from GetInt and having the localization code write the text. The data is
 * read-only here, so the setters refuse.
 */
#include "Database/DAL/DALLangHash.hpp"

#include <cstring>

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/AttribSys/gameplay.hpp"

namespace {
#include "Database/DAL/DALLangHashTables.inc"

// Keys use all 32 bits while the data layer carries int, so a key such as 0x881F8EFA travels as a
// negative number. Callers must cast it back to unsigned, as GetString does, and must not test it
// for being positive.
int AsInt(uint32_t key) {
    return static_cast<int>(key);
}
} // namespace

// The id 5052 routes to slot 5, so before the manager's Init has filled that slot the answer is
// imperial.
bool DALLangHash::IsMetric() {
    int units = 0;
    gTheDALManager.GetInt(INT_DISTANCE_UNITS, units, -1, -1, -1);
    return units == 1;
}

bool DALLangHash::GetFloat(int, float &, int, int, int) {
    return false;
}
bool DALLangHash::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALLangHash::SetInt(int, int, int, int, int) {
    return false;
}
bool DALLangHash::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALLangHash::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALLangHash::SetString(int, const char *, int, int, int, int) {
    return false;
}

// False means only that the track has no gameplay collection. A location without a row, or a row
// whose key is 0, still answers true and leaves out as the caller set it.
bool DALLangHash::GetTrackLocation(int id, int &out, int trackKey) {
    const Attrib::Gen::gameplay track(static_cast<uint32_t>(trackKey));
    if (!track.GetConstCollection())
        return false;
    const auto *location = static_cast<const int *>(track.GetAttributePointer(kTrackLocationKey, 0));
    // A track without the attribute counts as location 0, which is then looked up like any other
    // number.
    const int number = location ? *location : 0;
    for (const LocationRow &row : kLocations) {
        if (row.mLocation != number)
            continue;
        const uint32_t key = id == INT_LOC_TRACK_LOCATION      ? row.mName
                             : id == INT_LOC_TRACK_LOCATION_MC ? row.mMixedCase
                                                               : row.mDescription;
        if (key)
            out = AsInt(key);
        break;
    }
    return true;
}

bool DALLangHash::GetInt(int id, int &out, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1))
        return false;
    const bool metric = IsMetric();
    switch (id) {
    case INT_LOCUNITS_KPH:
        out = AsInt(metric ? kSpeedUnitMetric : kSpeedUnitImperial);
        return true;
    case INT_LOCUNITS_POINTS:
        out = AsInt(kPointsLabel);
        return true;
    case INT_LOCUNITS_METERS:
        out = AsInt(metric ? kDistanceUnitMetric : kDistanceUnitImperial);
        return true;
    case INT_LOCUNITS_POUNDS:
        out = AsInt(metric ? kWeightUnitMetric : kWeightUnitImperial);
        return true;
    case INT_LOC_RACETYPE:
        out = AsInt(kEmptyTextKey);
        return true;
    case INT_LOC_RACE_POSITION:
        // Positions count from 1, so position 1 reads entry 0 and position 12 reads entry 11.
        // Outside that range out still receives the empty text's key, although the answer is
        // false.
        if (i1 < 1 || i1 > 12) {
            out = AsInt(kEmptyTextKey);
            return false;
        }
        out = AsInt(kRacePositions[i1 - 1]);
        return true;
    case INT_LOC_PHYSICS_UPGRADE_LABEL:
        // Unlike positions and rankings, this index counts from 0, and a bad one leaves out
        // untouched.
        if (i1 < 0 || i1 > 6)
            return false;
        out = AsInt(kUpgradeLabels[i1]);
        return true;
    case INT_LOC_TRACK_LOCATION:
    case INT_LOC_TRACK_LOCATION_MC:
    case INT_LOC_TRACK_LOCATION_DESC:
        return GetTrackLocation(id, out, i1);
    case INT_CONVERT_TO_LOCALIZED_DISTANCE:
        // Metres in, whole metres or feet out. The cast drops the fraction: 100 gives 328.084 and
        // so 328.
        out = metric ? i1 : static_cast<int>(static_cast<float>(i1) * 3.28084f);
        return true;
    case INT_CONVERT_TO_LOCALIZED_SPEED:
        // Metres per second in, km/h or mph out, also truncated: 20 in imperial units gives
        // 44.7398 and so 44.
        out = static_cast<int>(static_cast<float>(i1) * (metric ? 3.6f : 2.23699f));
        return true;
    case INT_LOC_PLAYER_RANKING:
        if (i1 < 1 || i1 > 8) {
            out = 0;
            return false;
        }
        out = AsInt(kPlayerRankings[i1 - 1]);
        return true;
    case INT_LOC_PACKAGE_SLOTID_HASH:
        for (const SlotLabelRow &row : kSlotLabels) {
            if (row.mSlot == i1) {
                out = AsInt(row.mLabel);
                return true;
            }
        }
        out = 0;
        return false;
    default:
        return false;
    }
}

bool DALLangHash::GetString(int id, char *buffer, int bufferSize, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1) || !buffer || bufferSize <= 0)
        return false;
    // The ticker has no text: the buffer is emptied, yet the answer is false.
    if (id == STR_GET_QIV_TUNQ_TICKER) {
        buffer[0] = '\0';
        return false;
    }
    if (id != INT_LOCUNITS_KPH)
        return false;
    int key = 0;
    // Going through GetInt makes the text follow the player's choice of units.
    if (!GetInt(INT_LOCUNITS_KPH, key, -1, -1, -1))
        return false;
    Localize::GetLocalizedString(buffer, static_cast<unsigned int>(bufferSize),
                                 static_cast<unsigned int>(key));
    return true;
}
