// Four sample cars on the sample track's grid in a racing frame, from fixed
// cameras, through the whole frame display: compared with
// tests/SampleDisc/pictures/racing_frame_four_cars_*.png (written again
// with TW_UPDATE_SCENES=1) and checked where the player view's matrices put
// each car: its body's middle is drawn over the frame without cars, next to
// nothing outside the cars' boxes on screen changes, and the lamps' glows
// only brighten the frame.
//
// The disc's cars stay loaded once loaded, which other tests of this
// program load and unload themselves: drawn in a process of their own.
#include "Support/DisplayPicture.hpp"
#include "Support/RaceGrid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The picture shown after two frames, the cars drawn counted afresh.
Host::Display::Picture Frame() {
    return DisplayPicture::Shown([] { RaceGrid::Grid().Drawn = 0; });
}

int Sum(uint32_t c) {
    return static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
}

struct Box {
    int X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1;
    bool Has(int x, int y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
};

// The screen box of a car's room on the road: 7 m by 3.4 m round its
// place (its shadow included) and 2 m up, with a few pixels' room for the
// edges' filtering.
Box ScreenBox(const bMatrix4 &place) {
    Box b;
    for (int k = 0; k < 8; ++k) {
        const bVector3 corner(place.v3.x + (k & 1 ? 3.5f : -3.5f), place.v3.y + (k & 2 ? 1.7f : -1.7f),
                              k & 4 ? 2.0f : 0.0f);
        bVector3 s;
        View::GetView(EVIEW_PLAYER1)->GetScreenPosition(&s, &corner);
        b.X0 = std::min(b.X0, static_cast<int>(s.x)), b.X1 = std::max(b.X1, static_cast<int>(s.x));
        b.Y0 = std::min(b.Y0, static_cast<int>(s.y)), b.Y1 = std::max(b.Y1, static_cast<int>(s.y));
    }
    constexpr int kEdge = 2;
    b.X0 -= kEdge, b.Y0 -= kEdge, b.X1 += kEdge, b.Y1 += kEdge;
    return b;
}

int DrawAndCheck() {
    DisplayPicture::Checks check;
    std::string error;
    if (!RaceGrid::Start(4, &error)) {
        std::fprintf(stderr, "FAILED: %s\n", error.c_str());
        return 1;
    }
    RaceGrid::State &grid = RaceGrid::Grid();
    // Lamps glow along their beams: from the side no lamp faces the eye.
    const struct Shot {
        const char *Name;
        bVector3 Eye, At;
        bool FacesLamps;
    } shots[] = {
        {"racing_frame_four_cars_behind", {-12, 0, 3}, {8, 0, 0.5f}, true},
        {"racing_frame_four_cars_side", {4, -16, 4}, {4, 0, 0.5f}, false},
        {"racing_frame_four_cars_ahead", {22, 6, 3}, {2, 0, 0.5f}, true},
    };
    for (const Shot &s : shots) {
        const std::string name = s.Name;
        RaceGrid::Aim(s.Eye, s.At);
        grid.Draw = false;
        const Host::Display::Picture bare = Frame();
        check(grid.Drawn == 0, name + ": cars drawn without the grid");
        grid.Draw = true;
        grid.Glows = false;
        const Host::Display::Picture p = Frame();
        grid.Glows = true;
        const Host::Display::Picture glowing = Frame();
        check(grid.Drawn == 4, name + ": " + std::to_string(grid.Drawn) + " cars drawn, not 4");
        if (p.Pixels.size() != bare.Pixels.size() || p.Width != 512) {
            check(false, name + ": the pictures differ in size");
            continue;
        }
        const std::string golden = DisplayPicture::Compare(name, glowing);
        check(golden.empty(), golden);
        const auto at = [](const Host::Display::Picture &q, int x, int y) {
            return q.Pixels[static_cast<size_t>(y) * q.Width + static_cast<size_t>(x)];
        };
        std::vector<Box> boxes;
        for (size_t i = 0; i < grid.Cars.size(); ++i) {
            const bMatrix4 &m = grid.Cars[i].Place;
            boxes.push_back(ScreenBox(m));
            // The body's middle, half a metre up, is drawn over the road.
            int x = 0, y = 0;
            const bool in = RaceGrid::Pixel(bVector3(m.v3.x, m.v3.y, 0.5f), &x, &y);
            check(in, name + ": car " + std::to_string(i) + " is out of the picture");
            if (in && y < static_cast<int>(p.Height))
                check(at(p, x, y) != at(bare, x, y), name + ": car " + std::to_string(i) + "'s middle (" +
                                                         std::to_string(x) + "," + std::to_string(y) +
                                                         ") is the bare frame");
        }
        // Only the cars' boxes change.
        int outside = 0, inside = 0;
        for (int y = 0; y < static_cast<int>(p.Height); ++y)
            for (int x = 0; x < static_cast<int>(p.Width); ++x) {
                if (at(p, x, y) == at(bare, x, y))
                    continue;
                const bool in =
                    std::any_of(boxes.begin(), boxes.end(), [&](const Box &b) { return b.Has(x, y); });
                (in ? inside : outside) += 1;
            }
        // Outside them only the track lamps' small glows in the sky may come
        // or go (a few dozen pixels; a car drawn in the wrong place changes
        // hundreds).
        check(outside <= 64, name + ": " + std::to_string(outside) + " pixels changed outside the cars");
        check(inside > 2000, name + ": only " + std::to_string(inside) + " pixels of cars");
        // The glows only brighten: some pixels, and none darker.
        int brighter = 0, darker = 0;
        for (size_t i = 0; i < p.Pixels.size(); ++i) {
            const int before = Sum(p.Pixels[i]), after = Sum(glowing.Pixels[i]);
            brighter += after > before, darker += after < before;
        }
        check((brighter > 50) == s.FacesLamps && darker == 0,
              name + ": the glows brighten " + std::to_string(brighter) + " pixels and darken " +
                  std::to_string(darker));
    }
    return check.Failed ? 1 : 0;
}

TEST(RacingFrameCarsPictureDeathTest, FourCarsFromThreeFixedCameras) {
    ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawAndCheck()), ::testing::ExitedWithCode(0), "");
}

} // namespace
