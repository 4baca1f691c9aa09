#pragma once
// The race-day settings commands: the defaults of an entry point, and the
// option lists and stored values of the settings screen in its full form
// (five rows) and its plain form (the AI opponents only).

#include "Database/DAL/DALManager.hpp"

#include <cstdint>
#include <vector>

struct FESettingsListOption {
    char mString[64] = {};
    int32_t mData = 0;
};
using FESettingsList = std::vector<FESettingsListOption>;

namespace DALRaceDayCommands {

constexpr int kNumSettings = 5;

class DefaultRaceDaySettings : public DLCommandObject {
public:
    explicit DefaultRaceDaySettings(int entryPoint) : mEntryPoint(entryPoint) {}
    int mEntryPoint;
    // How many times defaults were written.
    static inline int sRuns = 0;

protected:
    void Execute() override;
};

// Fills the five lists (cleared first).
class GetRaceDaySettingsScreenOptions : public DLCommandObject {
public:
    explicit GetRaceDaySettingsScreenOptions(FESettingsList *lists) : mpLists(lists) {}
    FESettingsList *mpLists;

protected:
    void Execute() override;
};

class GetRaceDaySettingsScreenOptionsSD : public GetRaceDaySettingsScreenOptions {
public:
    using GetRaceDaySettingsScreenOptions::GetRaceDaySettingsScreenOptions;

protected:
    void Execute() override;
};

// The stored value of each row.
class GetRaceDaySettingsScreenData : public DLCommandObject {
public:
    explicit GetRaceDaySettingsScreenData(int *values) : mpValues(values) {}
    int *mpValues;

protected:
    void Execute() override;
};

class GetRaceDaySettingsScreenDataSD : public GetRaceDaySettingsScreenData {
public:
    using GetRaceDaySettingsScreenData::GetRaceDaySettingsScreenData;

protected:
    void Execute() override;
};

} // namespace DALRaceDayCommands
