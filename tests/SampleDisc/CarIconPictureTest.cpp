// A sample car drawn by its render connection in a racing frame, with a
// race role's billboard icon above it: compared with
// tests/SampleDisc/pictures/racing_frame_car_icon.png (written again with
// TW_UPDATE_SCENES=1) and checked where the player view's matrices put the
// car and its icon. The car comes from the disc's kestrel, its body from a
// world record the test sets; the frame display draws it through the
// connection like the game's cars.
//
// The disc's cars stay loaded once loaded: drawn in a process of their own.
#include "Support/DiscCarConnection.hpp"
#include "Support/DisplayPicture.hpp"
#include "Support/RaceGrid.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A car that serves its render packets with an icon above it.
class IconCar : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (packet->Type() != RenderConn::Pkt_Car_Service::SType())
            return false;
        auto &p = *static_cast<RenderConn::Pkt_Car_Service *>(packet);
        p.mIcon = mIcon;
        p.mIconStatus = kCarIconStatus_Activated;
        p.mIconScale = 1.0f;
        return true;
    }
    eCarIcon mIcon = kCarIcon_Target;
};

using DiscCarConnection::Frame;

int DrawAndCheck() {
    DisplayPicture::Checks check;
    constexpr WUID kId = 7;
    const bVector3 place(12.0f, 0.0f, 0.0f);
    IconCar car;
    const DiscCarConnection::Opened opened = DiscCarConnection::OpenKestrel(&car, kId, place, check);
    CarRenderConn *conn = opened.Conn;
    if (!conn || !opened.Body)
        return 1;
    RaceGrid::Aim(bVector3(0.0f, -4.0f, 2.5f), bVector3(place.x, place.y, 1.0f));

    car.mIcon = kCarIcon_None;
    const Host::Display::Picture bare = Frame();
    check(conn->CanRender(), "the car is not drawable (state " + std::to_string(conn->mState) + ")");
    car.mIcon = kCarIcon_Target;
    const Host::Display::Picture p = Frame();
    check(conn->mIconTexture != nullptr, "no texture for the target icon");
    const std::string golden = DisplayPicture::Compare("racing_frame_car_icon", p);
    check(golden.empty(), golden);
    if (p.Pixels.size() != bare.Pixels.size())
        return 1;
    // The car's body is drawn over the road in both.
    int x = 0, y = 0;
    check(RaceGrid::Pixel(bVector3(place.x, place.y, 0.6f), &x, &y), "the car is out of the picture");
    // The icon: 1.2 m over the car, its half width 0.15 + 0.3 x (12 + 4) /
    // 100 = 0.198 m times (1 + scale 1), its middle one half width up.
    const float half = (0.15f + 0.3f * 0.16f) * 2.0f;
    const float pz = conn->GetPose().mRenderMatrix.v3.z + 1.2f + half;
    int ix = 0, iy = 0;
    const bool in = RaceGrid::Pixel(bVector3(place.x, place.y, pz), &ix, &iy);
    check(in, "the icon's middle is out of the picture");
    // Pixels that change from the frame without the icon: all of them
    // inside the icon's box on screen (its corners a quarter of it out, for
    // the perspective and the filtering), and yellow: the activated colour
    // 0x9BFF41 on the white ring, red and green past full (0x80), blue half.
    int lx = 0, ly = 0, hx = 0, hy = 0;
    RaceGrid::Pixel(bVector3(place.x, place.y - half * 1.25f, pz + half * 1.25f), &lx, &ly);
    RaceGrid::Pixel(bVector3(place.x, place.y + half * 1.25f, pz - half * 1.25f), &hx, &hy);
    int inside = 0, outside = 0, yellow = 0;
    for (int yy = 0; yy < static_cast<int>(p.Height); ++yy)
        for (int xx = 0; xx < static_cast<int>(p.Width); ++xx) {
            const uint32_t a = DisplayPicture::At(bare, xx, yy), b = DisplayPicture::At(p, xx, yy);
            if (a == b)
                continue;
            const bool box = xx >= std::min(lx, hx) - 2 && xx <= std::max(lx, hx) + 2 &&
                             yy >= std::min(ly, hy) - 2 && yy <= std::max(ly, hy) + 2;
            (box ? inside : outside) += 1;
            const int r = static_cast<int>(b & 0xFF), g = static_cast<int>(b >> 8 & 0xFF),
                      bl = static_cast<int>(b >> 16 & 0xFF);
            yellow += r > bl + 40 && g > bl + 40;
        }
    check(inside > 20, "only " + std::to_string(inside) + " pixels of icon");
    // Outside it only a far lamp's small glow may come or go (as when cars
    // are drawn: a few pixels; an icon in the wrong place changes some 150).
    check(outside <= 8, std::to_string(outside) + " pixels changed outside the icon");
    check(yellow * 2 > inside,
          std::to_string(yellow) + " of " + std::to_string(inside) + " icon pixels yellow");
    Sim::CloseService(opened.Service);
    WorldConn::RestoreServices();
    return check.Failed ? 1 : 0;
}

TEST(CarIconPictureDeathTest, ARaceRolesIconOverACarDrawnByItsConnection) {
    ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawAndCheck()), ::testing::ExitedWithCode(0), "");
}

} // namespace
