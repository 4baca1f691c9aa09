#pragma once
// The world of a loaded region or track: started and stopped with the
// simulation (its subsystem "World"), and serviced once per main-loop pass.

#include "Nokra/bList.hpp"
#include "Nokra/bVector.hpp"
#include "World/Car.hpp"

#include <cstdint>

class TrafficTeleporter;
class IExplosion;

// One per built world: the game flow creates it before the simulation starts
// and deletes it after the simulation stops.
class World {
public:
    World();
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    void ResetTimeScale();

    bTList<Car> CarList;
    int32_t TotalNumCars;
    int32_t AICarPos;
    int32_t CopCarPos;
    int32_t TrafficCarPos;
    int32_t ParkedCarPos;
    Car *CarTable[4];
    bVector3 PlayerPositions[6];
    float PlayerDATs[6];
    uint32_t WorldRandomSeed;
    float fTimeToRemainPaused;
    int32_t OnlinePauseWorld;
    float PreviousTimeToWaste;
    float fTimeScale;
    float fTimeScaleTimer;
    void (*TimeScaleCallback)(int);
    int TimeScaleCallbackParam;
    TrafficTeleporter *Teleporter;
    uint32_t CollisionPredictionID;
    uint32_t PotentialDriveTargetID;
};

// The world being run, or null between worlds.
extern World *pCurrentWorld;

// A new world starts with no puddles, a fresh world clock and its cameras at rest.
void World_Init();
// Nothing of the world's puddles outlives it.
void World_Shutdown();
// Once per main-loop pass while a simulation exists, or in the front end.
void World_Service();
// Kills the explosion's simulated object, when it has one.
void KillExplosion(IExplosion *explosion);
