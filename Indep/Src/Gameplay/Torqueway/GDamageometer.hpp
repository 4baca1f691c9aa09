#pragma once
// Damage carried through the career: each racer's damage level lives in its
// opponent, kept in step with its car while gameplay runs, warned about on
// the heads-up display, and carried between the race day and its races.

#include "eventsys/Zodeze.hpp"

class GIOpponent;
class ISimable;
class MNotifyCarDamage;

// Turns totalling off (development switch).
extern bool g_DisableTotalledState;

// A car's opponent and its damage values; 0.0 or nothing without one.
GIOpponent *GetOpponentForRacer(ISimable *car);
float GetOpponentDamage(GIOpponent *opponent);
float GetOpponentInitialDamage(GIOpponent *opponent);
void SetOpponentDamage(GIOpponent *opponent, float damage);
void SetOpponentInitialDamage(GIOpponent *opponent, float damage);
float GetRacerDamageLevel(ISimable *car);
void SetRacerDamageLevel(ISimable *car, float damage);
void SetRacerInitialDamageLevel(ISimable *car, float damage);

class GDamageometer {
public:
    GDamageometer();
    ~GDamageometer();
    GDamageometer(const GDamageometer &) = delete;
    GDamageometer &operator=(const GDamageometer &) = delete;

    void OnDamageDetected(const MNotifyCarDamage &msg);
    void CheckIfRacerIsTotalled(ISimable *car, float damage);
    void RepairDamage(ISimable *car);
    // Also forgets the damage the car came into the race with.
    void RepairCareerDamage(ISimable *car);
    // Damage taken in this race as a fraction of a total loss (at most 1).
    float GetDamageForResults(GIOpponent *opponent);
    float GoingIntoRaceFromHub(GIOpponent *opponent, float stored);
    float GoingIntoHubFromRace(GIOpponent *opponent);
    void GoingIntoRaceFromRace(GIOpponent *opponent);

private:
    Zodeze::HHANDLER mMsgDamageNotify{};
};
