/*
 * Keeps two groups of float statistics, career as group 1 and profile as group 0, behind one
 * numbering. Reads and changes by number go through Slot, which maps a number to its array element
 * or refuses it. Each group is saved as its count followed by its values, and loading accepts only
 * the same count.
 */
#include "Database/FEStats.hpp"

namespace FE::Stats {

FEStats *FEStats::sInstance = nullptr;

void FEStats::CreateInstance() {
    if (!sInstance)
        sInstance = new FEStats();
}

FEStats::FEStats() {
    RegisterForSave("CareerStats", 1);
    // The arrays have no initialisers, so these two calls give them their first values.
    DefaultData(1);
    RegisterForSave("ProfileStats", 0);
    DefaultData(0);
}

// Stat 17 maps to mProfileStats[17 - 16], element 1. Number 15 is the career count and lies in
// neither range, so it gives null like any number outside the table.
float *FEStats::Slot(Stats s) {
    if (s >= 0 && s < NUM_CAREER_STATS)
        return &mCareerStats[s];
    if (s >= START_OF_PROFILE_STATS && s < NUM_TOTAL_STATS)
        return &mProfileStats[s - START_OF_PROFILE_STATS];
    return nullptr;
}

// An unknown stat reads as 0, which a caller cannot tell from a real zero.
float FEStats::GetStat(Stats s) const {
    const float *slot = const_cast<FEStats *>(this)->Slot(s);
    return slot ? *slot : 0.0f;
}

void FEStats::SetStat(Stats s, float value) {
    if (float *slot = Slot(s))
        *slot = value;
}

void FEStats::IncStat(Stats s, float amount) {
    if (float *slot = Slot(s))
        *slot += amount;
}

void FEStats::SaveData(int group) {
    if (group == 0) {
        WriteIntToChunk(NUM_PROFILE_STATS, 0);
        for (float v : mProfileStats)
            WriteFloatToChunk(v, 0);
    } else if (group == 1) {
        WriteIntToChunk(NUM_CAREER_STATS, 0);
        for (float v : mCareerStats)
            WriteFloatToChunk(v, 0);
    }
}

bool FEStats::LoadData(int group) {
    float *values = group == 0 ? mProfileStats : group == 1 ? mCareerStats : nullptr;
    // A group other than 0 or 1 has nothing to load, so this counts as success.
    if (!values)
        return true;
    const int count = group == 0 ? NUM_PROFILE_STATS : NUM_CAREER_STATS;
    if (ReadInt(true) != count)
        return false;
    // Read whole before storing: a failed read keeps the statistics.
    float read[NUM_CAREER_STATS];
    for (int i = 0; i < count; ++i)
        read[i] = ReadFloat(true);
    if (AbortLoad() || sAbortLoad)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = read[i];
    return true;
}

void FEStats::DefaultData(int group) {
    if (group == 0)
        for (float &v : mProfileStats)
            v = 0.0f;
    else if (group == 1)
        for (float &v : mCareerStats)
            v = 0.0f;
}

} // namespace FE::Stats
