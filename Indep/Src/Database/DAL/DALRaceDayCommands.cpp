#include "Database/DAL/DALRaceDayCommands.hpp"

#include "Database/DAL/DALRaceDay.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

namespace DALRaceDayCommands {

namespace {

// The data-layer ids of the rows, in row order.
constexpr int kRowIds[kNumSettings] = {INT_RACEDAY_GAME_TYPE, INT_RACEDAY_AI_OPPONENTS,
                                       INT_RACEDAY_COLLISIONS, INT_RACEDAY_MIN_PLAYERS,
                                       INT_RACEDAY_PRIVATE_RACE};

void Add(FESettingsList &list, const char *text, int value) {
    FESettingsListOption o;
    std::snprintf(o.mString, sizeof o.mString, "%s", text);
    o.mData = value;
    list.push_back(o);
}

void AddLabel(FESettingsList &list, const char *label, int value) {
    Add(list, Localize::GetLocalizedString(bStringHash(label)), value);
}

void OnOff(FESettingsList &list) {
    AddLabel(list, "RACEDAY_SETTING_OFF", 0);
    AddLabel(list, "RACEDAY_SETTING_ON", 1);
}

} // namespace

void DefaultRaceDaySettings::Execute() {
    ++sRuns;
    gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, 0);
    gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, 1);
    gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
    gTheDALManager.SetInt(INT_RACEDAY_MIN_PLAYERS, mEntryPoint == 2 ? 2 : 1);
    gTheDALManager.SetInt(INT_RACEDAY_PRIVATE_RACE, 0);
}

void GetRaceDaySettingsScreenOptions::Execute() {
    if (!mpLists)
        return;
    for (int i = 0; i < kNumSettings; ++i)
        mpLists[i].clear();
    AddLabel(mpLists[0], "RACEDAY_SETTING_UNRANKED", 0);
    AddLabel(mpLists[0], "RACEDAY_SETTING_RANKED", 1);
    OnOff(mpLists[1]);
    OnOff(mpLists[2]);
    for (int n = 1; n <= 8; ++n) {
        char text[12];
        std::snprintf(text, sizeof text, "%d", n);
        Add(mpLists[3], text, n);
    }
    OnOff(mpLists[4]);
}

void GetRaceDaySettingsScreenOptionsSD::Execute() {
    if (!mpLists)
        return;
    for (int i = 0; i < kNumSettings; ++i)
        mpLists[i].clear();
    OnOff(mpLists[0]);
}

void GetRaceDaySettingsScreenData::Execute() {
    for (int i = 0; i < kNumSettings && mpValues; ++i) {
        mpValues[i] = 0;
        gTheDALManager.GetInt(kRowIds[i], mpValues[i]);
    }
}

void GetRaceDaySettingsScreenDataSD::Execute() {
    for (int i = 0; i < kNumSettings && mpValues; ++i)
        mpValues[i] = 0;
    if (mpValues)
        gTheDALManager.GetInt(INT_RACEDAY_AI_OPPONENTS, mpValues[0]);
}

} // namespace DALRaceDayCommands
