// A sample car drawn by its render connection with its driver in it, seen
// from above its left side: the disc's kestrel with its driver slot's model
// on the driver marker, and with an animated driver seated by a cinematic
// (the disc's SAMPLE_DRIVER figure), which takes the slot model's place at
// the car's ride height. Compared with
// tests/SampleDisc/pictures/racing_frame_car_driver.png (written again with
// TW_UPDATE_SCENES=1) and checked where the player view's matrices put the
// driver.
//
// The disc's cars stay loaded once loaded: drawn in a process of their own.
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Lumivex/eSolid.hpp"
#include "Support/DiscCarConnection.hpp"
#include "Support/DisplayPicture.hpp"
#include "Support/RaceGrid.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class StillCar : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        return packet->Type() == RenderConn::Pkt_Car_Service::SType();
    }
};

using DiscCarConnection::Frame;

// The screen box of a world box, a few pixels wider; false when a corner
// is out of the picture.
struct Box {
    int lx = 1 << 30, ly = 1 << 30, hx = -1, hy = -1;
    bool In(int x, int y) const { return x >= lx - 3 && x <= hx + 3 && y >= ly - 3 && y <= hy + 3; }
};
bool ScreenBox(const bVector3 &lo, const bVector3 &hi, Box *b) {
    for (int k = 0; k < 8; ++k) {
        const bVector3 c(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        int x = 0, y = 0;
        if (!RaceGrid::Pixel(c, &x, &y))
            return false;
        b->lx = std::min(b->lx, x), b->ly = std::min(b->ly, y);
        b->hx = std::max(b->hx, x), b->hy = std::max(b->hy, y);
    }
    return true;
}

int DrawAndCheck() {
    DisplayPicture::Checks check;
    constexpr WUID kId = 9;
    const bVector3 place(12.0f, 0.0f, 0.0f);
    StillCar car;
    const DiscCarConnection::Opened opened = DiscCarConnection::OpenKestrel(&car, kId, place, check);
    CarRenderConn *conn = opened.Conn;
    if (!conn || !opened.Body)
        return 1;
    CarRenderInfo *info = conn->mRenderInfo;
    check(info && info->DriverPositionMarker, "the kestrel has no driver marker");
    if (!info || !info->DriverPositionMarker)
        return 1;
    const bMatrix4 &marker = info->DriverPositionMarker->Matrix;
    const bVector3 seat(marker.v3.x, marker.v3.y, marker.v3.z);
    // From above the car's left, looking down at the driver's seat.
    RaceGrid::Aim(bVector3(place.x + seat.x - 0.6f, 3.2f, 2.6f), bVector3(place.x + seat.x, seat.y, 0.7f));

    const Host::Display::Picture slot = Frame();
    check(conn->CanRender(), "the car is not drawable (state " + std::to_string(conn->mState) + ")");
    SetNISRaceDriverVisible(0);
    const Host::Display::Picture none = Frame();
    SetNISRaceDriverVisible(1);

    // The disc's driver figure as a cinematic seats it: its own world
    // model switched off, the car drawing it.
    bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    WorldModel *figure = new WorldModel(bStringHash("SAMPLE_DRIVER"), &identity, false, false);
    check(figure && figure->GetModel(), "the disc has no SAMPLE_DRIVER model");
    if (!figure || !figure->GetModel())
        return 1;
    figure->SetEnabledFlag(false);
    CBasicCharacterAnimEntity driver(figure), passenger(nullptr, true);
    conn->SetAnimatedDriver(&driver, &passenger);
    check(conn->GetAnimatedDriver() == &driver, "the connection does not hand back its driver");
    const Host::Display::Picture seated = Frame();
    const std::string golden = DisplayPicture::Compare("racing_frame_car_driver", seated);
    check(golden.empty(), golden);
    check(!figure->IsEnabled(), "placing the driver switched its world model on");

    // The occupants' matrix: the driver marker on the car, raised by the
    // car's ride height (its ecar bounds in inches).
    const bMatrix4 &render = conn->GetPose().mRenderMatrix;
    const float lo = info->mAttributes.MinRideHeight(), hi = info->mAttributes.MaxRideHeight();
    const float ride = info->GetRideInfo() ? info->GetRideInfo()->GetRideHeight() : 0.0f;
    const float lift = (lo + ride * (hi - lo)) * 0.0254f;
    check(lift > 0.005f, "the kestrel has no ride height to raise its driver by");
    // The parts are drawn 1.4 cm over the render matrix.
    constexpr float kPartsLift = 0.014f;
    bVector3 expected;
    bMulMatrix(&expected, &render, &seat);
    expected.z += kPartsLift + lift;
    const bVector4 &got = driver.GetDriverMatrix().v3;
    char where[160];
    std::snprintf(where, sizeof where, "driver at (%.3f %.3f %.3f), expected (%.3f %.3f %.3f)", got.x, got.y,
                  got.z, expected.x, expected.y, expected.z);
    check(std::fabs(got.x - expected.x) < 0.002f && std::fabs(got.y - expected.y) < 0.002f &&
              std::fabs(got.z - expected.z) < 0.002f,
          where);
    const bVector4 &rider = passenger.GetDriverMatrix().v3;
    check(rider.x == got.x && rider.y == got.y && rider.z == got.z,
          "the passenger has not the driver's matrix");

    if (slot.Pixels.size() != none.Pixels.size() || seated.Pixels.size() != none.Pixels.size())
        return 1;
    // Where each driver can show: the slot's box (0.3 x 0.4 x 0.95 m with its head, on
    // the marker) and the figure's (0.24 x 0.4 x 0.82 m, raised).
    auto boxAt = [&](const bVector3 &at, float halfX, float halfY, float top, Box *b) {
        return ScreenBox(bVector3(at.x - halfX, at.y - halfY, at.z),
                         bVector3(at.x + halfX, at.y + halfY, at.z + top), b);
    };
    bVector3 slotAt;
    bMulMatrix(&slotAt, &render, &seat);
    slotAt.z += kPartsLift;
    Box slotBox, figureBox;
    check(boxAt(slotAt, 0.15f, 0.2f, 0.95f, &slotBox) && boxAt(expected, 0.12f, 0.2f, 0.82f, &figureBox),
          "the driver is out of the picture");
    // Pixels the slot's model and the figure change from the car without a
    // driver: some, and all of them in their own box; the figure's in its
    // orange suit (red well above blue).
    int slotIn = 0, slotOut = 0, figIn = 0, figOut = 0, orange = 0;
    for (int y = 0; y < static_cast<int>(none.Height); ++y)
        for (int x = 0; x < static_cast<int>(none.Width); ++x) {
            const uint32_t n = DisplayPicture::At(none, x, y), s = DisplayPicture::At(slot, x, y),
                           f = DisplayPicture::At(seated, x, y);
            if (s != n)
                (slotBox.In(x, y) ? slotIn : slotOut) += 1;
            if (f != n) {
                (figureBox.In(x, y) ? figIn : figOut) += 1;
                const int r = static_cast<int>(f & 0xFF), b = static_cast<int>(f >> 16 & 0xFF);
                orange += r > b + 40;
            }
        }
    check(slotIn > 30, "only " + std::to_string(slotIn) + " pixels of the driver slot's model");
    check(slotOut <= 8, std::to_string(slotOut) + " pixels changed outside the driver slot's model");
    check(figIn > 30, "only " + std::to_string(figIn) + " pixels of the seated figure");
    check(figOut <= 8, std::to_string(figOut) + " pixels changed outside the seated figure");
    check(orange * 3 > figIn,
          std::to_string(orange) + " of " + std::to_string(figIn) + " figure pixels orange");
    // With the driver gone the slot's model is back.
    conn->SetAnimatedDriver(nullptr, nullptr);
    const Host::Display::Picture back = Frame();
    check(back.Pixels == slot.Pixels, "the driver slot's model did not come back");
    Sim::CloseService(opened.Service);
    WorldConn::RestoreServices();
    delete figure;
    return check.Failed ? 1 : 0;
}

TEST(CarDriverPictureDeathTest, AnAnimatedDriverTakesTheDriverSlotsPlaceAtTheRideHeight) {
    ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawAndCheck()), ::testing::ExitedWithCode(0), "");
}

} // namespace
