#pragma once
// The render connection of the computer's helicopter: a vehicle connection
// whose model the car loader brings in as a car type; each served frame it
// places the model at the helicopter's body with the ground-shadow scale
// the simulation sends. It has no wheels, animation, effects or names.

#include <cstddef>
#include <cstdint>

#include "Nokra/bMatrix.hpp"
#include "World/RenderConn.hpp"
#include "World/VehicleRenderConn.hpp"

class HeliRenderConn : public VehicleRenderConn {
public:
    // The factory function of "HeliRenderConn": null for an unknown car
    // type or a full render table.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    HeliRenderConn(const Sim::ConnectionData &data, int carType, const RenderConn::Pkt_Heli_Open &open);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Update(const RenderConn::Pkt_Heli_Service &packet, float dT);
    const bMatrix4 &GetGeomMatrix() const { return mGeomMatrix; }
    float GetShadowScale() const { return mShadowScale; }
    float GetDistanceToView() const { return mDistanceToView; }

protected:
    void OnFetch(float dT) override;
    void OnRender(View *view, int reflection, unsigned int renderFlags) override;

private:
    bMatrix4 mMatrices[4];
    bMatrix4 mGeomMatrix;
    uint32_t mLastRenderFrame = 0;
    uint32_t mLastVisibleFrame = 0;
    float mDistanceToView = 0.0f;
    float mShadowScale = 1.0f;
};
