#pragma once
// The disc's kestrel alone in the racing frame of the sample grid, opened
// through the render server for a car the test serves, its packs loaded
// from the disc through the car loader, its body a world record the test
// places: the frame display then draws it through the connection like the
// game's cars.

#include "Support/DisplayPicture.hpp"
#include "Support/RaceGrid.hpp"
#include "World/CarRender.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"
#include "tools/lib/DiscMount.hpp"

#include <string>

namespace DiscCarConnection {

struct Opened {
    HSIMSERVICE Service = nullptr;
    CarRenderConn *Conn = nullptr;
    WorldConn::Server::Body *Body = nullptr;
};

// The grid started with its own cars not drawn, the kestrel opened and
// loaded, the body standing unturned at `place`; a failure goes to `check`
// and leaves Conn or Body null, or the car not loaded.
inline Opened OpenKestrel(Sim::IServiceable *car, WUID id, const bVector3 &place, DisplayPicture::Checks &check) {
    Opened o;
    std::string error;
    const bool grid = RaceGrid::Start(2, &error);
    check(grid, error);
    if (!grid)
        return o;
    RaceGrid::Grid().Draw = false; // only the connection's car
    WorldConn::InitServices();
    TheCarLoader.SetLoadingMode(MODE_IN_GAME, 0);
    RenderConn::Pkt_Car_Open open;
    open.mModelHash = bStringHash("kestrel");
    open.mPhysicsKey = Attrib::StringToKey("kestrel");
    open.mWorldID = id;
    open.mUsage = CarRenderUsage_AIRacer;
    o.Service = Sim::OpenService(UCrc32(RenderConn::kRenderServer), car, &open);
    o.Conn = static_cast<CarRenderConn *>(VehicleRenderConn::Find(id));
    o.Body = WorldConn::_Server ? WorldConn::_Server->Find(id) : nullptr;
    check(o.Service && o.Conn, "no render connection for the kestrel");
    check(o.Body != nullptr, "no world record for the car");
    if (!o.Conn || !o.Body)
        return o;
    CarRenderConn *conn = o.Conn;
    check(ServeDiscLoads([&] {
              TheCarLoader.ServiceLoading();
              RenderConn::UpdateLoading();
              return conn->mState >= VehicleRenderConn::S_Loaded;
          }),
          "the kestrel did not load (state " + std::to_string(conn->mState) + ")");
    o.Body->matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                              bVector4(place.x, place.y, place.z, 1)};
    return o;
}

// The picture after two frames of the connections' loading and service.
inline Host::Display::Picture Frame() {
    return DisplayPicture::Shown([] {
        RenderConn::UpdateLoading();
        CarRender_Service(1.0f / 60.0f);
    });
}

} // namespace DiscCarConnection
