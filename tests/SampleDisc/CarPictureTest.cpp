// The kestrel of the built disc drawn through the car renderer, as lumiview
// draws it: from six cameras, with its lamps lit and glowing, with every
// window cracked and at its farthest level of detail. Each picture is
// compared with tests/SampleDisc/pictures/car_kestrel_*.png (written again
// with TW_UPDATE_SCENES=1) and checked where the view's matrices put the
// wheel centres, the headlight glows, the glass and the shadow's footprint.
//
// The disc's car types, attribute database and light flares stay loaded
// once loaded, which other tests of this program load and unload
// themselves: the pictures are drawn in a process of their own.
#include "Nokra/bStringHash.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Render/Flares.hpp"
#include "Render/View.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/DiscCars.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/DisplayPicture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 224;

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

int Sum(uint32_t c) {
    return static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
}

// The picture's pixel of a world point; false outside the picture.
bool PixelAt(const ModelPicture::Picture &p, const bVector3 &world, uint32_t *colour) {
    const bVector3 s = ModelPicture::PixelOf(world);
    if (s.x < 0.0f || s.y < 0.0f || s.x >= static_cast<float>(p.Width) || s.y >= static_cast<float>(p.Height))
        return false;
    *colour = p.At(static_cast<int>(s.x), static_cast<int>(s.y));
    return true;
}

class Kestrel {
public:
    bool Load(std::string *error) {
        const char *build = std::getenv("TW_BUILD_DIR");
        ModelPicture::Start();
        if (!build || !mMount.Mount(std::string(build) + "/disc.iso", "CarPicture")) {
            *error = "no disc.iso under TW_BUILD_DIR";
            return false;
        }
        if (!DiscCars::LoadShared(mMount, error))
            return false;
        mType = DiscCars::FindCarType("kestrel");
        if (!mType) {
            *error = "the disc has no kestrel";
            return false;
        }
        return DiscCars::LoadCar(*mType, error);
    }
    // A fresh render info of the stock ride at that level (or keeping the
    // levels from it to `coarsest`).
    std::unique_ptr<CarRenderInfo> Info(int level, int coarsest = -1) {
        mRides.push_back(DiscCars::StockRide(*mType, level));
        if (mRides.back() && coarsest > level)
            mRides.back()->mMaxLodLevel = static_cast<CARPART_LOD>(coarsest);
        return mRides.back() ? std::make_unique<CarRenderInfo>(mRides.back().get()) : nullptr;
    }

private:
    DiscMount mMount;
    const CarTypeInfo *mType = nullptr;
    std::vector<std::unique_ptr<RideInfo>> mRides;
};

// The car at the origin, with or without its glows; the wheels may be moved
// far below it to see where they were.
bool Draw(CarRenderInfo &info, const ModelPicture::Camera &camera, bool glows, bool wheels,
          ModelPicture::Picture *p) {
    std::string error;
    return ModelPicture::DrawScene(
        [&](View *view, std::string *why) {
            view->PixelMinSize = 0;
            if (wheels) {
                if (DiscCars::Render(info, view, kIdentity, glows))
                    return true;
            } else {
                bMatrix4 away[4];
                for (bMatrix4 &m : away) {
                    m = kIdentity;
                    m.v3 = bVector4(0.0f, 0.0f, -100.0f, 1.0f);
                }
                const bVector3 at(0.0f, 0.0f, 0.0f);
                if (info.Render(view, &at, &kIdentity, &kIdentity, away, away, away, 0, 0, 0, 0, 1.0f,
                                CARPART_LOD_A, CARPART_LOD_A))
                    return true;
            }
            *why = "the car is not in the camera's view";
            return false;
        },
        camera, kWidth, kHeight, p, &error);
}

// Everything, in the drawing process; its exit status is the verdict.
int DrawAndCheck() {
    DisplayPicture::Checks check;
    Kestrel car;
    std::string error;
    if (!car.Load(&error)) {
        std::fprintf(stderr, "FAILED: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<CarRenderInfo> info = car.Info(0);
    if (!info) {
        std::fprintf(stderr, "FAILED: the kestrel has no parts\n");
        return 1;
    }
    const bVector3 lo(info->AABBMin.x, info->AABBMin.y, info->AABBMin.z);
    const bVector3 hi(info->AABBMax.x, info->AABBMax.y, info->AABBMax.z);
    const bVector3 mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    const float length = hi.x - lo.x;
    auto camera = [&](const bVector3 &offset, const bVector3 &up = bVector3(0, 0, 1)) {
        ModelPicture::Camera c;
        c.Target = mid;
        c.Eye = bVector3(mid.x + offset.x, mid.y + offset.y, mid.z + offset.z);
        c.Up = up;
        c.NearZ = 0.1f;
        return c;
    };
    const float d = 1.6f * length;
    struct Shot {
        const char *Name;
        ModelPicture::Camera Camera;
        int WheelSide; // the side whose wheel centres face the camera: +1 left, -1 right, 0 none
    } shots[] = {
        {"front", camera(bVector3(d, 0, 0.3f * d)), 0},
        {"rear", camera(bVector3(-d, 0, 0.3f * d)), 0},
        {"left", camera(bVector3(0, d, 0.15f * d)), 1},
        {"right", camera(bVector3(0, -d, 0.15f * d)), -1},
        {"above", camera(bVector3(0, 0, 2.0f * d), bVector3(1, 0, 0)), 0},
        {"front_left", DiscCars::FrontLeftCamera(*info), 0},
    };
    // From high above through a narrow lens: the bumper hides little of the
    // ground ahead of it.
    shots[4].Camera.FieldOfView = 0x2000;
    ModelPicture::Picture front, above;
    for (const Shot &s : shots) {
        const std::string name = std::string("car_kestrel_") + s.Name;
        ModelPicture::Picture p, bare;
        if (!Draw(*info, s.Camera, false, true, &p)) {
            check(false, name + " is not drawn");
            continue;
        }
        check(DisplayPicture::Compare(name, p).empty(), DisplayPicture::Compare(name, p));
        int lit = 0;
        for (uint32_t c : p.Rgba)
            lit += (c & 0xFFFFFF) != 0;
        check(lit > 2000, name + ": the car covers " + std::to_string(lit) + " pixels");
        if (s.WheelSide != 0) {
            check(Draw(*info, s.Camera, false, false, &bare), name + " without wheels is not drawn");
            // The outer face of each wheel on the camera's side, at its centre,
            // is the wheel; the roof's middle is the same without the wheels.
            int wheels = 0;
            for (const bVector4 &o : info->TireOffsets) {
                if ((o.y > 0) != (s.WheelSide > 0))
                    continue;
                const bVector3 centre(o.x, o.y + static_cast<float>(s.WheelSide) * 0.1f, o.z);
                uint32_t a = 0, b = 0;
                const bool in = PixelAt(p, centre, &a) && PixelAt(bare, centre, &b);
                check(in && a != b && (a & 0xFFFFFF) != 0,
                      name + ": the wheel at x " + std::to_string(o.x) + " is not at its centre's pixel");
                ++wheels;
            }
            check(wheels == 2, name + ": two wheels on the camera's side");
            uint32_t a = 0, b = 0;
            const bVector3 roof(mid.x, mid.y, hi.z - 0.02f);
            check(PixelAt(p, roof, &a) && PixelAt(bare, roof, &b) && a == b && (a & 0xFFFFFF) != 0,
                  name + ": the roof changes without the wheels");
        }
        if (std::string(s.Name) == "front")
            front = p;
        if (std::string(s.Name) == "above")
            above = p;
    }

    // The shadow's footprint, from above: the ground just ahead of the
    // bumper is shaded (the footprint is 1.19 times the car's length), the
    // ground a quarter of a length ahead is not.
    {
        uint32_t inside = 0, outside = 0;
        const bool in = PixelAt(above, bVector3(hi.x + 0.07f * length, mid.y, 0.0f), &inside);
        const bool out = PixelAt(above, bVector3(hi.x + 0.25f * length, mid.y, 0.0f), &outside);
        check(in && (inside & 0xFFFFFF) != 0, "the shadow ahead of the bumper");
        check(out && (outside & 0xFFFFFF) == 0, "no shadow a quarter of a length ahead");
    }

    // Lamps lit and glowing, from the front: each headlight's glow lies
    // over its flare's place, brighter than the lamp lit without glows.
    {
        std::unique_ptr<CarRenderInfo> lamps = car.Info(0);
        DiscCars::SwitchLampsOn(*lamps);
        const ModelPicture::Camera c = shots[0].Camera;
        ModelPicture::Picture glowing, plain;
        check(Draw(*lamps, c, true, true, &glowing) && Draw(*lamps, c, false, true, &plain),
              "the lit lamps are not drawn");
        check(DisplayPicture::Compare("car_kestrel_lights", glowing).empty(),
              DisplayPicture::Compare("car_kestrel_lights", glowing));
        int headlights = 0;
        // (The centre headlight's marker takes no strength: it never glows.)
        for (const eLightFlare &f : lamps->LightFlareList) {
            if (f.NameHash != bStringHash("HEADLIGHT_LEFT") && f.NameHash != bStringHash("HEADLIGHT_RIGHT"))
                continue;
            uint32_t a = 0, b = 0;
            const bVector3 at(f.PositionX, f.PositionY, f.PositionZ);
            check(PixelAt(glowing, at, &a) && PixelAt(plain, at, &b) && Sum(a) > Sum(b) + 30,
                  "the headlight glow at y " + std::to_string(f.PositionY));
            ++headlights;
        }
        check(headlights == 2, "two headlight flares");
    }

    // The glass: lit and see-through over the body behind it (some of the
    // red body shows through the blue glass); cracked, paler.
    {
        std::unique_ptr<CarRenderInfo> open = car.Info(0);
        for (int lod = 0; lod < CARPART_LOD_NUM; ++lod)
            if (CarPartModel *cell = open->GetCell(CARSLOTID_WINDOW_FRONT, lod))
                cell->Hide(true);
        ModelPicture::Picture without;
        check(Draw(*open, shots[0].Camera, false, true, &without), "the car without glass is not drawn");
        int glass = 0, throughGlass = 0;
        for (size_t i = 0; i < front.Rgba.size() && i < without.Rgba.size(); ++i) {
            const uint32_t g = front.Rgba[i], b = without.Rgba[i];
            if (g == b)
                continue;
            ++glass;
            throughGlass += 10 * (g & 0xFF) >= 3 * (b & 0xFF) && (g & 0xFFFFFF) != 0;
        }
        check(glass > 100, "the windows cover " + std::to_string(glass) + " pixels");
        check(throughGlass * 3 >= glass * 2,
              std::to_string(throughGlass) + " of " + std::to_string(glass) + " glass pixels show the body");

        std::unique_ptr<CarRenderInfo> cracked = car.Info(0);
        DiscCars::CrackAllGlass(*cracked);
        ModelPicture::Picture broken;
        check(Draw(*cracked, shots[0].Camera, false, true, &broken), "the cracked glass is not drawn");
        check(DisplayPicture::Compare("car_kestrel_glass", broken).empty(),
              DisplayPicture::Compare("car_kestrel_glass", broken));
        int paler = 0, darker = 0;
        for (size_t i = 0; i < front.Rgba.size(); ++i) {
            if (front.Rgba[i] == without.Rgba[i])
                continue;
            paler += Sum(broken.Rgba[i]) > Sum(front.Rgba[i]) + 60;
            darker += Sum(broken.Rgba[i]) < Sum(front.Rgba[i]);
        }
        check(paler * 2 > glass && darker == 0, "the cracked glass is paler than the whole glass");
    }

    // The face test: seen from behind on the left, the right rear tyre's
    // axle points away from the camera and it takes the next level's wheel;
    // with the test off only the pixels round that tyre change. (The next
    // level's wheel looks like the first from here: its cell lends the
    // body's model for the pictures, so the swap shows.)
    {
        // (A car of one level has no other wheel to take.)
        std::unique_ptr<CarRenderInfo> levels = car.Info(0, 3);
        CarPartModel *next = levels->GetCell(CARSLOTID_WHEEL_REAR, 1);
        const CarPartModel *body = levels->GetCell(CARSLOTID_BODY, 3);
        eModel *wheel = next->GetModel();
        next->SetModel(body->GetModel());
        const ModelPicture::Camera c = camera(bVector3(-d, 0.25f * d, -0.05f * d));
        ModelPicture::Picture faced, plain, one;
        // The tyres at the most detailed level, which the test applies to.
        ForceTireLOD = 0;
        TireFaceIt = 0;
        const bool drawnPlain = Draw(*levels, c, false, true, &plain);
        TireFaceIt = 1;
        check(drawnPlain && Draw(*levels, c, false, true, &faced) && Draw(*info, c, false, true, &one),
              "the face test's pictures are not drawn");
        ForceTireLOD = -1;
        next->SetModel(wheel);
        check(one.Rgba == plain.Rgba, "a car of one level changed by the face test");
        const bVector4 &o = info->TireOffsets[2];
        const bVector3 centre = ModelPicture::PixelOf(bVector3(o.x, o.y, o.z));
        const bVector3 top = ModelPicture::PixelOf(bVector3(o.x, o.y, o.z + 0.5f * length));
        // The lent body reaches half a car's length round the tyre.
        const bVector3 reach = ModelPicture::PixelOf(bVector3(o.x + 0.5f * length, o.y, o.z));
        const float r = std::fabs(top.y - centre.y) + std::fabs(reach.x - centre.x);
        int changed = 0, elsewhere = 0;
        for (int y = 0; y < faced.Height; ++y)
            for (int x = 0; x < faced.Width; ++x) {
                if (faced.At(x, y) == plain.At(x, y))
                    continue;
                ++changed;
                const float dx = static_cast<float>(x) - centre.x, dy = static_cast<float>(y) - centre.y;
                elsewhere += dx * dx + dy * dy > r * r;
            }
        check(changed > 0 && elsewhere == 0, "the face test changed " + std::to_string(changed) +
                                                 " pixels, " + std::to_string(elsewhere) +
                                                 " away from the right rear tyre");
    }

    // A ride with vinyls draws its window model a second time (the vinyl
    // over the glass) and leaves the plain window table on it.
    {
        std::unique_ptr<CarRenderInfo> plain = car.Info(0), skinned = car.Info(0);
        skinned->GetRideInfo()->InsertVinylLayer(0);
        ModelPicture::Picture a, b;
        const int before = ModelNum;
        check(Draw(*plain, shots[0].Camera, false, true, &a), "the car without vinyls is not drawn");
        const int between = ModelNum;
        check(Draw(*skinned, shots[0].Camera, false, true, &b), "the car with vinyls is not drawn");
        check(ModelNum - between == between - before + 1, "models drawn without vinyls " +
                                                              std::to_string(between - before) + ", with " +
                                                              std::to_string(ModelNum - between));
        const eModel *window = skinned->GetModel(CARSLOTID_WINDOW_FRONT, 0, CARPART_LOD_A);
        check(window && window->pReplacementTextureTable == &skinned->WindowsReplacementTextureTable,
              "the plain window table is back on the window");
    }

    // The farthest level: another, plainer model in the same place.
    {
        std::unique_ptr<CarRenderInfo> far = car.Info(3);
        ModelPicture::Picture p;
        check(far && Draw(*far, shots[5].Camera, false, true, &p), "the far level is not drawn");
        check(DisplayPicture::Compare("car_kestrel_far", p).empty(),
              DisplayPicture::Compare("car_kestrel_far", p));
        uint32_t c = 0;
        check(PixelAt(p, mid, &c) && (c & 0xFFFFFF) != 0, "the far level's middle is the car");
    }
    return check.Failed ? 1 : 0;
}

TEST(CarPictureDeathTest, SixCamerasLampsGlassAndTheFarLevel) {
    ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawAndCheck()), ::testing::ExitedWithCode(0), "");
}

} // namespace
