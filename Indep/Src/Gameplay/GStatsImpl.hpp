#pragma once
// The gameplay statistics kept in the profile file: 44 values, one per
// statistics key, shared by every request.

#include "Frontend/MemoryCard/MemcardSavable.hpp"

class GStatsImpl {
public:
    class SavableStats : public Qiv::Memcard::IMemcardSavable {
    public:
        static constexpr int kNumStats = 44;
        // Registers as "GStatsImpl::SavableStats" in the profile file.
        SavableStats();
        void SaveData(int) override;
        bool LoadData(int) override;
        void DefaultData(int) override;

        static float mStats[kNumStats];
    };

    static SavableStats mSavableStats;
};
