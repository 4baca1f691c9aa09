#pragma once
// The garage's car loader: loads the car the garage shows while the old one
// stays on screen, keeps the newest request that comes during a load, and
// alternates between two composite skins so that a car whose vinyls changed
// rasterises into the skin not on screen. One instance, made on first use.

#include "World/RideInfo.hpp"

#include <cstdint>

using CarLoaderHandle = int;

class GarageCarLoader {
public:
    static GarageCarLoader *GetInstance();
    // Unloads what it holds and goes; the front end's unload calls it.
    static void Destroy();

    // Forgets everything without unloading anything.
    void Init();
    // Unloads the loading and the current car.
    void CleanUp();
    void LoadRideInfo(RideInfo *ride);
    RideInfo *GetLoadingRideInfo() { return IsLoadingRide ? &LoadingRideInfo : nullptr; }
    RideInfo *GetCurrentRideInfo() { return IsCurrentRide ? &CurrentRideInfo : nullptr; }
    uint32_t GetCurrentRideInfoVinylCheckSum() const;
    // The garage has taken the new car.
    void Switch() { IsDifferent = false; }
    // A running load cannot be stopped; the garage only forgets it.
    void CancelCarLoad() {}
    void Update();

    RideInfo PendingRideInfo;
    RideInfo LoadingRideInfo;
    RideInfo CurrentRideInfo;
    bool IsRasterizingRide = false;
    bool IsPendingRide = false;
    bool IsLoadingRide = false;
    bool IsCurrentRide = false;
    CarLoaderHandle LoadingCar = 0;
    CarLoaderHandle CurrentCar = 0;
    bool IsDifferent = false;
    int CurrentSkinNumber = 1;
    bool VinylLayerOpened = false;
    uint32_t CurrentCompositeSkinNameHash = 0;

    static GarageCarLoader *mGarageCarLoader;

private:
    GarageCarLoader() = default;
    ~GarageCarLoader() { CleanUp(); }
    static void TellFrontEnd();
};
