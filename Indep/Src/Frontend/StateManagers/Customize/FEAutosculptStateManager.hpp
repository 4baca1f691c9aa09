#pragma once
// The sculpt flow: shapes one chosen part on the sculpt screen, or runs the
// wind tunnel, where the triggers step between the front bumper, the hood
// and the spoiler (each shaped part going into the cart) while downforce
// and drag follow. Its states only pick the sculpt region of the screen.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarSlotID.hpp"

#include <cstdint>

struct DBCarPart;
class RideInfo;

enum eFEAutosculptState {
    STATE_FRONTBUMPER = 0,
    STATE_REARBUMPER = 1,
    STATE_SKIRT = 2,
    STATE_EXHAUST = 3,
    STATE_HOODS = 4,
    STATE_ROOFSCOOPS = 5,
    STATE_SPOILERS = 6,
    STATE_FRONT_WHEEL = 7,
    STATE_REAR_WHEEL = 8,
    STATE_TOP = 9,
    STATE_MAIN = 10,
};

enum WindTunnelZone {
    WIND_TUNNEL_FRONT_BUMPER = 0,
    WIND_TUNNEL_HOOD = 1,
    WIND_TUNNEL_SPOILER = 2,
    NUM_WIND_TUNNEL_ZONES = 3,
};

struct WindTunnelPartDatum {
    AutoSculptRegionID RegionID;
    uint32_t RegionHash;
    CAR_SLOT_ID SlotID;
    eFEAutosculptState State;
};

class FEAutosculptStateManager : public FEStateManager {
public:
    static inline FEAutosculptStateManager *sInstance = nullptr;
    static const WindTunnelPartDatum WindTunnelData[NUM_WIND_TUNNEL_ZONES];

    FEAutosculptStateManager(FEStateManager *parent, const DALVehicleCommands::CarInfo &car, bool windTunnel);
    ~FEAutosculptStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleLTrigger() override { StepWindTunnelZone(false); }
    void HandleRTrigger() override { StepWindTunnelZone(true); }
    void HandlePadBack() override;
    void HandlePadAccept() override;
    eMenuSoundTriggers HandleNotifySound(unsigned message, eMenuSoundTriggers sound) override;

    // Whether the previewed car has something to show in the wind tunnel.
    static bool HasAutosculptableParts();
    static bool IsZoneAutosculptable(RideInfo *ride, int zone);
    // The cart's part of the slot, else the ride's; null when not valid.
    static DBCarPart *GetWindTunnelPart(RideInfo *ride, CAR_SLOT_ID slot);
    // The flow state that sculpts a slot's part; -1 for other slots.
    static int GetAutosculptState(CAR_SLOT_ID slot);

    bool IsWindTunnelMode() const { return mWindTunnelMode; }
    int GetWindTunnelIdx() const { return mWindTunnelIdx; }
    int GetNumWindTunnelParts() const { return mNumWindTunnelParts; }
    bool WindTunnelPartExists(int zone) const {
        return zone >= 0 && zone < NUM_WIND_TUNNEL_ZONES && mWindTunnelPartExist[zone];
    }

    static constexpr unsigned kSilentMessage = 0x610FB236u;

private:
    void SetupAutosculptScreen(AutoSculptRegionID region, uint32_t hash);
    void ResetWindTunnelScreen();
    void StepWindTunnelZone(bool forward);

    [[maybe_unused]] int mLastState = -1; // kept for the record; nothing reads it
    DALVehicleCommands::CarInfo mCarInfo;
    bool mWindTunnelMode = false;
    bool mWindTunnelPartExist[NUM_WIND_TUNNEL_ZONES] = {false, false, false};
    int mWindTunnelIdx = -1;
    int mNumWindTunnelParts = 0;
};
