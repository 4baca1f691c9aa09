#pragma once
// Sample cars on the sample track's grid in a racing frame: section A1 (the
// start straight, from the track bundle's description) under the sky, the
// kestrel and the vantor in turn on a grid of two columns 5 m apart and rows
// 8 m apart facing down the straight (+x), the front row at x = 8 * (rows -
// 1), each drawn lit through CarRenderInfo::Render with its shadow, glass
// and glows by a module of the player view's world pass. The frame goes
// through the whole frame display and the software GS at 512 x 448.
//
// The disc's car types, attribute database and flare set stay loaded once
// loaded: one grid a process. The disc is TW_BUILD_DIR's disc.iso (the
// working directory's without it); the scenery comes from TW_SOURCE_DIR.

#include "Camera/Camera.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Host/display/Display.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/SampleScenery.hpp"
#include "Support/TrackSky.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RideInfo.hpp"
#include "World/Scenery.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/DiscCars.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace RaceGrid {

struct Car {
    std::unique_ptr<RideInfo> Ride;
    std::unique_ptr<CarRenderInfo> Info;
    bMatrix4 Place;
};

struct State {
    std::vector<Car> Cars;
    bool Draw = true;
    bool Glows = true; // the lamps' glows
    int Drawn = 0;     // cars drawn since last cleared
};

inline State &Grid() {
    static State s;
    return s;
}

inline void DrawGrid(View *view) {
    State &g = Grid();
    if (!g.Draw || !view || view->GetID() != EVIEW_PLAYER1)
        return;
    for (Car &c : g.Cars)
        if (c.Info)
            g.Drawn += DiscCars::Render(*c.Info, view, c.Place, g.Glows);
}

// A grid car's render record with every level of detail, lamps lit.
inline void MakeCar(Car &c) {
    c.Info = std::make_unique<CarRenderInfo>(c.Ride.get());
    DiscCars::SwitchLampsOn(*c.Info);
}

// The first `count` of the grid's render records go, giving their part
// models back to the car pool for cars drawn another way (the rides and
// places stay), and come back.
inline void DropCars(int count) {
    for (size_t i = 0; i < Grid().Cars.size() && i < static_cast<size_t>(count); ++i)
        Grid().Cars[i].Info.reset();
}
inline void RemakeCars() {
    for (Car &c : Grid().Cars)
        if (!c.Info)
            MakeCar(c);
}

// The player camera from `eye` looking at `at`, z up.
inline void Aim(const bVector3 &eye, const bVector3 &at) {
    CameraParams &key = Player1Camera.GetCurrentKey();
    eCreateLookAtMatrix(&key.Matrix, eye, at, bVector3(0.0f, 0.0f, 1.0f));
    const bVector3 d(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    key.Direction = bVector3(d.x / l, d.y / l, d.z / l);
    key.Position = eye;
    key.NearZ = 0.5f, key.FarZ = 1000.0f, key.FieldOfView = 0x4000;
}

// The grid of `count` (even) cars, the scenery, the sky and the racing
// state, the camera behind the last row a driver's height up looking down
// the straight. Once a process; false with the reason.
inline bool Start(int count, std::string *error) {
    static int started = 0;
    static std::string why;
    if (started > 0 && static_cast<int>(Grid().Cars.size()) != count) {
        *error = "the grid has " + std::to_string(Grid().Cars.size()) + " cars";
        return false;
    }
    if (started) {
        *error = why;
        return started > 0;
    }
    started = -1;
    ModelPicture::Start();
    const char *build = std::getenv("TW_BUILD_DIR");
    static DiscMount mount;
    if (!mount.Mount(std::string(build ? build : ".") + "/disc.iso", "RaceGrid")) {
        why = *error = "no disc.iso in the working directory (or TW_BUILD_DIR)";
        return false;
    }
    if (!DiscCars::LoadShared(mount, error)) {
        why = *error;
        return false;
    }
    epInitViews();
    eInitViewOverlays();
    Host::Display::SetHeadless(true);
    eAllocateFrameMallocBuffers(4 * 1024 * 1024, 0);
    const char *names[2] = {"kestrel", "vantor"};
    const int rows = count / 2;
    for (int i = 0; i < count; ++i) {
        const CarTypeInfo *type = DiscCars::FindCarType(names[i % 2]);
        if (!type || !DiscCars::LoadCar(*type, error)) {
            why = *error = type ? *error : std::string("the disc has no ") + names[i % 2];
            return false;
        }
        Car c;
        c.Ride = DiscCars::StockRide(*type, 0);
        if (!c.Ride) {
            why = *error = std::string(names[i % 2]) + " has no parts";
            return false;
        }
        // Every level of detail the car's size on screen picks.
        c.Ride->mMinLodLevel = CARPART_LOD_A;
        c.Ride->mMaxLodLevel = CARPART_LOD_D;
        MakeCar(c);
        c.Place = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                           bVector4(8.0f * static_cast<float>(rows - 1 - i / 2), i % 2 ? -2.5f : 2.5f, 0, 1)};
        Grid().Cars.push_back(std::move(c));
    }
    static ScenerySectionSource section;
    if (!SampleScenery(section, *error)) {
        why = *error;
        return false;
    }
    ChunkWriter w;
    WriteScenerySection(w, section);
    static ArenaChunk scenery(w.Bytes());
    if (LoaderScenery(scenery.Chunk()) != 1) {
        why = *error = "the sample scenery did not load";
        return false;
    }
    // The day race's track bundle brings the sky dome (kept to the process's end).
    static TrackSky *sky = new TrackSky;
    if (!sky->Load("L6R_A.BUN", error)) {
        why = *error;
        return false;
    }
    NotifySkyLoader();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    ViewMode::TweakerViewMode = 0;
    Aim(bVector3(-9.0f, 0.0f, 2.2f), bVector3(30.0f, 0.0f, 0.0f));
    WorldModelsHook = DrawGrid;
    started = 1;
    return true;
}

// Where a world point lands in the player view's picture; false outside it.
inline bool Pixel(const bVector3 &world, int *x, int *y) {
    bVector3 screen;
    View::GetView(EVIEW_PLAYER1)->GetScreenPosition(&screen, &world);
    if (!(screen.x >= 0.0f && screen.y >= 0.0f && screen.x < 512.0f && screen.y < 448.0f))
        return false;
    *x = static_cast<int>(screen.x), *y = static_cast<int>(screen.y);
    return true;
}

} // namespace RaceGrid
