#pragma once
// The render connections of cars and of the pieces that break off them.
// A car connection makes its car's ride (stock parts) and has the car loader
// load it; once loaded, it keeps the last packet its car served, which is
// what the car renderer will draw from.

#include <cstddef>

#include "Interfaces/Simables/IVehicle.hpp"
#include "World/RenderConn.hpp"
#include "World/VehicleRenderConn.hpp"

// Tyre smoke of the car renderer: the cinematic smoke override and the
// development switches and slip-time limit a cinematic's smoke channel
// saves, overrides and restores.
extern bool NISSmokeOverride;
extern int Tweak_DoFXSmoke;
extern int Tweak_DoFXSlip;
extern int Tweak_DoFXSlide;
extern int Tweak_DoFXDrive;
extern float Tweak_MaxTimeSlippingToEmitSmoke;

class CarRenderConn : public VehicleRenderConn {
public:
    // The factory function of "CarRenderConn": null for an unknown car type.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    CarRenderConn(const Sim::ConnectionData &data, CarType type, const RenderConn::Pkt_Car_Open &open);
    ~CarRenderConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    CarType GetCarType() const { return mCarType; }
    CarRenderUsage GetUsage() const { return mUsage; }
    const RenderConn::Pkt_Car_Service &GetLastService() const { return mLast; }
    // Frames fetched, and of them the frames the car served.
    unsigned int GetFetchCount() const { return mFetched; }
    unsigned int GetServedCount() const { return mServed; }
    const RideInfo *GetRide() const { return mRideInfo; }

protected:
    void OnFetch(float dT) override;
    void OnLoaded() override;
    // Says how many frames the car was drawn from, then goes.
    void OnClose() override;

private:
    CarType mCarType;
    CarRenderUsage mUsage;
    RenderConn::Pkt_Car_Service mLast;
    unsigned int mFetched = 0;
    unsigned int mServed = 0;
};

class VehicleFragmentConn : public Sim::Connection, public UTL::Listable<VehicleFragmentConn, 64> {
public:
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    VehicleFragmentConn(const Sim::ConnectionData &data, const RenderConn::Pkt_VehicleFragment_Open &open);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Lets every fragment pull this frame's packet.
    static void FetchData(float dT);

    WUID GetVehicleWorldID() const { return mVehicleWorldID; }
    WUID GetWorldID() const { return mWorldID; }
    int GetPartSlot() const { return mPartSlot; }
    bool IsHidden() const { return mHide; }

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return Sim::CONNSTATUS_READY; }

private:
    WUID mVehicleWorldID;
    WUID mWorldID;
    int mPartSlot;
    UCrc32 mColName;
    bool mHide = true;
};
