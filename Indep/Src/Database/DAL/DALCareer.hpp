#pragma once
// The career values of the data layer: current cars, cash, reputation, the
// career's flags, tips, repair markers, car damage and its cost, and names
// for display. Most live in the career record; a few are asked of the
// running career.

#include "Database/DAL/DALManager.hpp"
#include "Database/VehicleDB.hpp"

class DALCareer : public DALInterface {
public:
    // int, as VehicleDB's: script numbers are range-checked as this type.
    enum eCarDamageLevel : int { DAMAGE_REPAIRED = 0, DAMAGE_LEVEL1 = 1, DAMAGE_LEVEL2 = 2, DAMAGE_TOTALED = 3 };
    static constexpr int kCarNameSize = 64;
    // The opening challenge hub and the career start car's preset.
    static constexpr uint32_t kFirstChallengeHub = 0x055DB9CA;
    static constexpr uint32_t kStartCarPreset = 0x54C61724;

    DALCareer() : DALInterface(DAL_INTERFACE_CAREER) {}
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;
    bool GetDefaultInt(int id, int &out, int i1, int i2, int i3) override;

    // In a career hub (the hub interface's answer), and in a challenge.
    static bool InCareerHub();
    static bool InChallenge();

private:
    bool GetFloatDamage(uint32_t car, int player, float &out);
    bool SetFloatDamage(uint32_t car, int player, float value);
    bool GetDamageLevel(uint32_t car, int player, int &out);
    bool GetRepairMarkers(bool total, int player, int &out);
    bool SetRepairMarkers(bool total, int player, int value);
    bool IncRepairMarkers(bool total, int player, int amount);
    bool GetRaceWeekendCanShow(int &out);
    bool GetIsCarUnlocked(uint32_t frontendKey, int &out);
    bool GetAllKingsDefeated(int &out);

    char mCareerCarName[kCarNameSize] = {};
};

namespace DALCareerHelpers {
DALCareer::eCarDamageLevel DamageFloatToLevel(float damage);
float DamageLevelToFloat(DALCareer::eCarDamageLevel level);
DALCareer::eCarDamageLevel DamageVehicleDBToDALCareerLevel(VehicleDB::eCarDamageLevel level);
} // namespace DALCareerHelpers
