#include "Gameplay/GStatsImpl.hpp"

float GStatsImpl::SavableStats::mStats[GStatsImpl::SavableStats::kNumStats] = {};
GStatsImpl::SavableStats GStatsImpl::mSavableStats;

GStatsImpl::SavableStats::SavableStats() : IMemcardSavable("GStatsImpl::SavableStats", 0) {}

void GStatsImpl::SavableStats::SaveData(int) {
    WriteIntToChunk(kNumStats, 0);
    for (float v : mStats)
        WriteFloatToChunk(v, 0);
}

bool GStatsImpl::SavableStats::LoadData(int) {
    if (ReadInt(true) != kNumStats)
        return false;
    float read[kNumStats];
    for (float &v : read)
        v = ReadFloat(true);
    if (sAbortLoad)
        return false;
    for (int i = 0; i < kNumStats; ++i)
        mStats[i] = read[i];
    return true;
}

void GStatsImpl::SavableStats::DefaultData(int) {
    for (float &v : mStats)
        v = 0.0f;
}
