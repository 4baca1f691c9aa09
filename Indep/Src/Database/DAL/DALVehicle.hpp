#pragma once
// Slot 2: what the heads-up display and the front end read about a local
// player's car while it drives (speed, engine, boost, gears, staging,
// damage, control). The first index is the player's settings index; the
// interface only reads.

#include "Database/DAL/DALManager.hpp"

class IEngine;
class IEngineDamage;
class IHud;
class IHumanAI;
class IInductable;
class IInput;
class IInputPlayer;
class IPerpetrator;
class IPlayer;
class IRaceEngine;
class ISimable;
class ITransmission;
class IVehicle;

class DALVehicle : public DALInterface {
public:
    DALVehicle() : DALInterface(DAL_INTERFACE_VEHICLE) {}

    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;

    // The chain from a settings index to the car's parts; each is null when
    // the step before it is.
    static IPlayer *GetIPlayer(int n);
    static ISimable *GetISimable(int n);
    static IVehicle *GetIVehicle(int n);
    static IEngine *GetIEngine(int n);
    static IEngineDamage *GetIEngineDamage(int n);
    static IInductable *GetIInductable(int n);
    static IRaceEngine *GetIRaceEngine(int n);
    static ITransmission *GetITransmission(int n);
    static IHumanAI *GetIHumanAI(int n);
    static IInput *GetIInput(int n);
    static IInputPlayer *GetIInputPlayer(int n);
    static IPerpetrator *GetIPerpetrator(int n);
    static IHud *GetIHud(int n);

private:
    bool PerfectLaunch(int &out, int n);
    bool PlayerControlling(int &out, int n);
    bool DrivingCamera(int &out, int n);
    bool PlayerCarName(char *buffer, int bufferSize);
};
