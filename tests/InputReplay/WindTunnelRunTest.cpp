// The garage's wind tunnel in a run of the whole game on the sample disc,
// driven from a pad: a new career buys the hatch, whose front bumper is its
// only sculptable wind-tunnel part; from the customisation menu's root the
// wind tunnel opens on the bumper (by the option the menu sends: no menu
// root of the tree lists it), shows the data layer's figures for the car
// previewed, its first slider reshapes the bumper on the garage car and
// raises the downforce the bars show, and
// back keeps the shaped part in the cart. The option is no pad input, so the
// run's log is not played back.

#include "InputReplay/GarageCarPicture.hpp"
#include "InputReplay/HatchPurchase.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/WindTunnelRunCapture.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Generated/AttribSys/fecameras.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;
using PadRun::ToRow;

constexpr const char *kSculpt = "FE_Autosculpt.fng";

// The first number in a package's text object, -1 when it has none.
float NumberIn(const char *package, unsigned hash) {
    const FEString *text = FE::String::FindString(package, hash);
    std::string digits;
    for (const short *c = text ? text->GetString() : nullptr; c && *c; ++c) {
        const bool part = (*c >= '0' && *c <= '9') || (*c == '.' && !digits.empty());
        if (part)
            digits += static_cast<char>(*c);
        else if (!digits.empty())
            break;
    }
    return digits.empty() ? -1.0f : std::strtof(digits.c_str(), nullptr);
}

// A rating bar's share of its backing as drawn, -1 without the pair.
float BarShare(int n) {
    char bar[32], backing[32];
    std::snprintf(bar, sizeof bar, "STATS_BAR_%d", n);
    std::snprintf(backing, sizeof backing, "STATS_BACKING_%d", n);
    FEObject *b = FE::Object::FindObject(kSculpt, FEHashUpper(bar));
    FEObject *k = FE::Object::FindObject(kSculpt, FEHashUpper(backing));
    float w = 0, h = 0, bw = 0, bh = 0;
    if (!b || !k)
        return -1.0f;
    FE::Object::GetSize(b, w, h);
    FE::Object::GetSize(k, bw, bh);
    return bw > 0 ? w / bw : -1.0f;
}

// The wind tunnel's figures as the screen shows them and as the data layer
// rates the car previewed: "test: wind tunnel <when>: ...".
void SayWindTunnel(const char *when) {
    RideInfo ride;
    gCarCustomizeManager.CreatePreviewRideInfo(&ride);
    ride.SetWindTunnelParts();
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    // A gearing set on the ride stays through the figures' reading.
    const Attrib::RefSpec gearing(Attrib::StringToKey("physics_tuning_slider"),
                                  Attrib::StringToKey("gearing"));
    ride.SetTuning(gearing, 0.25f);
    DALVehicleCommands::GetWindTunnelCarStats stats(&ride, car ? car->VehicleKey : 0u);
    gTheDALManager.HandleCommand(&stats, -1);
    int units = -1;
    gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, units);
    const FEString *title = FE::String::FindString(kSculpt, FEHashUpper("TITLE_DATA"));
    bPrintf("test: wind tunnel %s: title 0x%08X, downforce %.4f, drag %.4f, grip %.3f, top speed %.3f mph, "
            "units %d; shown grip %.3f, top speed %.3f, bars %.3f %.3f; gearing %.2f\n",
            when, title ? title->LabelHash : 0u, stats.downforce, stats.drag, stats.lateralGrip,
            stats.topSpeedMPH, units, NumberIn(kSculpt, FE_Autosculpt::kLateralGrip),
            NumberIn(kSculpt, FE_Autosculpt::kTopSpeed), BarShare(1), BarShare(2),
            ride.GetTuning(gearing).position);
}

bool Shown(unsigned hash) {
    const FEObject *o = FE::Object::FindObject(kSculpt, hash);
    return o && (o->Flags & 1u) == 0;
}

// The menu root's rows: whether one is the wind tunnel.
bool RootListsTheTunnel() {
    FEAnimMenuLevel *root =
        FECustomizationMenu::mInstance ? FECustomizationMenu::mInstance->GetCurrentLevel() : nullptr;
    if (!root)
        return false;
    for (FETreeDataNode *node : root->GetNodes())
        if (node->mId == FEOPTION_CUST_WIND_TUNNEL)
            return true;
    return false;
}

// The garage car turned so that its nose points at what the screen's camera
// looks at: the tunnel's pictures then do not hang on the heading the real
// frame times left the turntable at. Gives the heading error left, in
// degrees (-1 without a car or a camera).
float FaceTheCamera(const PadRun::Pad &run, FeGarageMain *garage) {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    if (!garage || !car)
        return -1.0f;
    const Attrib::Gen::fecameras camera(garage->mCameraKey);
    float error = -1.0f;
    for (int i = 0; i < 4; ++i) {
        const float want = std::atan2(camera.cam_lookat_y() - car->Position.y, camera.cam_lookat_x() - car->Position.x);
        const float now = std::atan2(car->BodyMatrix.v0.y, car->BodyMatrix.v0.x);
        float turn = want - now;
        while (turn > 3.14159265f)
            turn -= 6.2831853f;
        while (turn < -3.14159265f)
            turn += 6.2831853f;
        error = std::fabs(turn) * 57.29578f;
        garage->mCarPosition.Angle =
            static_cast<uint16_t>(garage->mCarPosition.Angle + static_cast<int>(turn / 6.2831853f * 65536.0f));
        run.Passes(2);
    }
    return error;
}

// The next `n` frames as shown.
std::vector<Host::Display::Picture> Frames(const PadRun::Pad &run, int n) {
    Host::Gs::SetDrawPixels(true);
    std::vector<Host::Display::Picture> frames(static_cast<size_t>(n));
    for (Host::Display::Picture &p : frames) {
        run.Passes(1);
        Host::Display::ReadOutNow(&p);
    }
    return frames;
}

// The wind tunnel's trails on frames, by the hue of the trail model's
// texture: "test: trails <where>: hue H, N frame(s), the fewest to the most
// pixels of that hue a frame shows, the fewest of them in the car's box".
void SayTrails(const char *where, const std::vector<Host::Display::Picture> &frames, float hue) {
    int least = -1, most = -1, leastInCar = -1;
    for (const Host::Display::Picture &p : frames) {
        const GarageCarPicture::HueCount c = GarageCarPicture::CountHue(p, hue);
        least = least < 0 ? c.all : std::min(least, c.all);
        most = std::max(most, c.all);
        leastInCar = leastInCar < 0 ? c.inCar : std::min(leastInCar, c.inCar);
    }
    bPrintf("test: trails %s: hue %.0f, %d frame(s), %d to %d pixel(s), at least %d in the car's box\n", where,
            hue, static_cast<int>(frames.size()), least, most, leastInCar);
}

} // namespace

[[noreturn]] void CaptureWindTunnelRun(const std::string &disc, const std::string &logs,
                                       const std::string &out) {
    SDL_Joystick *pad = PadRun::StartOnCards(disc, logs, out);
    const PadRun::Pad run(pad);
    PadRun::BuyTheHatchAndCustomiseIt(run); // its front bumper is sculptable
    run.Passes(30);
    bPrintf("test: menu root lists the wind tunnel %s; sculptable parts %s\n",
            RootListsTheTunnel() ? "yes" : "no",
            FEAutosculptStateManager::HasAutosculptableParts() ? "yes" : "no");
    // The menu's frames before the tunnel, looked at once the tunnel has
    // loaded the trails' model and so their hue.
    const std::vector<Host::Display::Picture> menuBefore = Frames(run, 20);
    Host::Gs::SetDrawPixels(std::getenv("TW_WALK_FRAMES") != nullptr);

    // The tunnel, as the menu opens it on its option.
    const int items = ShoppingCart::sCarts[PLAYER_1].GetNumItems();
    FEManager::mInstance->OnOptionSelected(FEOPTION_CUST_WIND_TUNNEL, FEStateManager::PAD_BUTTON_PRESSED);
    run.WaitFor(kSculpt);
    run.Passes(150); // the camera settles
    const FEAutosculptStateManager *flow = FEAutosculptStateManager::sInstance;
    const FE_Autosculpt *screen = FE_Autosculpt::sInstance;
    AutosculptSelectablePart *part = screen ? screen->GetPart() : nullptr;
    bPrintf("test: wind tunnel screen %s, tunnel %s, %d part(s), zone %d, state %d, part of slot %d\n",
            screen ? "yes" : "no", flow && flow->IsWindTunnelMode() ? "yes" : "no",
            flow ? flow->GetNumWindTunnelParts() : -1, flow ? flow->GetWindTunnelIdx() : -1,
            flow ? flow->GetCurState() : -1, part ? static_cast<int>(part->GetSlotId()) : -1);
    int shownButtons = 0;
    for (unsigned b : FE_Autosculpt::kBumperButtons)
        shownButtons += Shown(b);
    for (unsigned b : FE_Autosculpt::kZoneSwitchPrompts)
        shownButtons += Shown(b);
    bPrintf("test: wind tunnel display %s, renderer slot %d (of %d-%d), bumper and zone buttons shown %d\n",
            AutoSculpt::mWindTunnelEnabled ? "on" : "off", DrawWindTunnel,
            static_cast<int>(GetRenderWindTunnelSlotID(0)), static_cast<int>(GetRenderWindTunnelSlotID(8)),
            shownButtons);
    // The turntable held still so that frames compare pixel by pixel, and
    // the car turned to the camera so that they show the same whatever
    // heading the real frame times left it at.
    FeGarageMain *garage = FeGarageMain::spInstance;
    if (garage)
        garage->mCarRotateSpeed = 0.0f;
    bPrintf("test: wind tunnel car faces the camera within %.1f degree(s)\n", FaceTheCamera(run, garage));
    const float trailHue = GarageCarPicture::TrailHue();
    SayTrails("in the menu before the tunnel", menuBefore, trailHue);
    SayTrails("in the tunnel opened", Frames(run, 10), trailHue);
    PadRun::Screen("wind tunnel", nullptr);
    GarageCarPicture::SayCarBody("wind tunnel");
    SayWindTunnel("opened");
    Host::Display::Picture before, after;
    Host::Display::ReadOutNow(&before);
    const float amountBefore =
        part ? part->GetSculptZoneAmount(AutoSculptRegion::SculptZone0, FeCust::REGION_FRONT_BUMPER) : -1.0f;
    for (int i = 0; i < 25; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 6);
    SayTrails("in the tunnel after the slider", Frames(run, 10), trailHue);
    Host::Display::ReadOutNow(&after);
    GarageCarPicture::SayBumperChange("wind tunnel slider", before, after, trailHue);
    PadRun::Screen("wind tunnel after the slider", nullptr);
    Host::Gs::SetDrawPixels(false);
    const float amountAfter =
        part ? part->GetSculptZoneAmount(AutoSculptRegion::SculptZone0, FeCust::REGION_FRONT_BUMPER) : -1.0f;
    bPrintf("test: wind tunnel amount %.2f -> %.2f\n", amountBefore, amountAfter);
    SayWindTunnel("after the slider");
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the part kept
    run.WaitFor("FECustomizationMenu.fng");
    run.Passes(30);
    SayTrails("in the menu after the tunnel", Frames(run, 20), trailHue);
    Host::Gs::SetDrawPixels(std::getenv("TW_WALK_FRAMES") != nullptr);
    bPrintf("test: after the wind tunnel, %d item(s) in the cart (was %d), body in the cart %s, tunnel %s, "
            "display %s\n",
            ShoppingCart::sCarts[PLAYER_1].GetNumItems(), items,
            ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(CARSLOTID_BODY) ? "yes" : "no",
            FEAutosculptStateManager::sInstance ? "still up" : "left",
            AutoSculpt::mWindTunnelEnabled ? "on" : "off");
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(WindTunnelRun, TheTunnelShowsTheCarsFiguresItsSliderReshapesTheBumperAndBackKeepsThePart) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureWindTunnelRun, disc, "tw-wind-tunnel");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: bought the hatch "),
              std::vector<std::string>{"test: bought the hatch yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: menu root lists the wind tunnel "),
              std::vector<std::string>{"test: menu root lists the wind tunnel no; sculptable parts yes"})
        << "the run opens the tunnel by its option because no root row offers it";
    // The tunnel opens on the bumper, the hatch's one wind-tunnel part: the
    // bumper and zone-switch buttons hidden, the renderer told the first
    // wind-tunnel slot.
    char opened[128];
    std::snprintf(opened, sizeof opened,
                  "test: wind tunnel screen yes, tunnel yes, 1 part(s), zone %d, state %d, "
                  "part of slot %d",
                  WIND_TUNNEL_FRONT_BUMPER, STATE_FRONTBUMPER, CARSLOTID_BODY);
    EXPECT_EQ(Lines(captured, "test: wind tunnel screen "), std::vector<std::string>{opened})
        << Tail(captured);
    char display[128];
    std::snprintf(
        display, sizeof display,
        "test: wind tunnel display on, renderer slot %d (of %d-%d), bumper and zone buttons shown 0",
        static_cast<int>(GetRenderWindTunnelSlotID(0)), static_cast<int>(GetRenderWindTunnelSlotID(0)),
        static_cast<int>(GetRenderWindTunnelSlotID(8)));
    EXPECT_EQ(Lines(captured, "test: wind tunnel display "), std::vector<std::string>{display});
    // The figures shown are the data layer's for the previewed car: grip as
    // is, the top speed in the units option's (1: km/h), and drag falls as
    // downforce rises, both from one sculpt share.
    float downforces[2] = {-1, -1}, drags[2] = {-1, -1};
    int at = 0;
    for (const char *when : {"opened", "after the slider"}) {
        SCOPED_TRACE(when);
        const std::string prefix = std::string("test: wind tunnel ") + when + ": ";
        const std::vector<std::string> rows = Lines(captured, prefix);
        ASSERT_EQ(rows.size(), 1u) << Tail(captured);
        unsigned title = 0;
        int units = -1;
        float downforce = -1, drag = -1, grip = -1, mph = -1, shownGrip = -1, shownSpeed = -1, bars[2] = {},
              gearing = -1;
        ASSERT_EQ(
            std::sscanf(rows[0].c_str() + prefix.size(),
                        "title 0x%X, downforce %f, drag %f, grip %f, top speed %f mph, units %d; shown grip "
                        "%f, top speed %f, bars %f %f; gearing %f",
                        &title, &downforce, &drag, &grip, &mph, &units, &shownGrip, &shownSpeed, &bars[0],
                        &bars[1], &gearing),
            11)
            << rows[0];
        EXPECT_FLOAT_EQ(gearing, 0.25f) << "reading the sculpt share leaves the gearing alone: " << rows[0];
        downforces[at] = downforce, drags[at] = drag, ++at;
        EXPECT_NEAR(bars[0], downforce, 0.01f) << "the downforce bar: " << rows[0];
        EXPECT_NEAR(bars[1], drag, 0.01f) << "the drag bar: " << rows[0];
        EXPECT_EQ(title, 0x550000E4u) << "the wind tunnel's title";
        EXPECT_GE(downforce, 0.2f - 1e-4f);
        EXPECT_LE(downforce, 0.9f + 1e-4f);
        EXPECT_NEAR(drag, 0.8f - (downforce - 0.2f) * 0.5f / 0.7f, 1e-3f) << rows[0];
        EXPECT_GT(grip, 0.5f) << rows[0];
        EXPECT_GT(mph, 50.0f) << rows[0];
        EXPECT_NEAR(shownGrip, grip, 0.006f) << rows[0];
        EXPECT_NEAR(shownSpeed, units == 1 ? mph * 1.60931f : mph, 0.06f) << rows[0];
    }
    // The bumper pushed out adds downforce and takes drag away.
    EXPECT_GE(downforces[1], downforces[0] + 0.1f);
    EXPECT_LE(drags[1], drags[0] - 0.05f);
    // The first slider moved half way: the garage car's bumper changes shape
    // and the rest of the car stays.
    EXPECT_EQ(Lines(captured, "test: wind tunnel amount "),
              std::vector<std::string>{"test: wind tunnel amount 0.00 -> 0.50"});
    const std::vector<std::string> slid = Lines(captured, "test: wind tunnel slider pixels: ");
    ASSERT_EQ(slid.size(), 1u) << Tail(captured);
    const GarageCarPicture::BumperChange change =
        GarageCarPicture::ReadBumperChange(slid[0], "wind tunnel slider");
    ASSERT_TRUE(change.ok) << slid[0];
    EXPECT_GT(change.bumperOf, 1000) << change.line;
    EXPECT_GE(change.bumper, 40) << "the bumper's shape changed: " << change.line;
    EXPECT_LE(change.rest * 10, change.bumper) << "the rest of the car stayed: " << change.line;
    // The car in the tunnel is lit in its paint; the screen's texts overlap
    // nothing and none is missing.
    const std::vector<std::string> body = Lines(captured, "test: wind tunnel car body: ");
    ASSERT_EQ(body.size(), 1u) << Tail(captured);
    int pixels = 0, dark = -1;
    ASSERT_EQ(std::sscanf(body[0].c_str(),
                          "test: wind tunnel car body: box (%*d,%*d)-(%*d,%*d), %d pixel(s), %d dark",
                          &pixels, &dark),
              2)
        << body[0];
    EXPECT_GT(pixels, 400) << body[0];
    EXPECT_LT(dark * 3, pixels) << body[0];
    for (const char *where : {"wind tunnel", "wind tunnel after the slider"}) {
        const std::vector<std::string> look =
            Lines(captured, std::string("look: ") + where + ": placeholders");
        ASSERT_EQ(look.size(), 1u) << where << Tail(captured);
        EXPECT_NE(look[0].find("placeholders 0, overlaps 0,"), std::string::npos) << look[0];
    }
    const std::vector<std::string> faced = Lines(captured, "test: wind tunnel car faces the camera within ");
    ASSERT_EQ(faced.size(), 1u) << Tail(captured);
    float headingError = -1;
    ASSERT_EQ(std::sscanf(faced[0].c_str(), "test: wind tunnel car faces the camera within %f", &headingError), 1);
    EXPECT_GE(headingError, 0.0f) << faced[0];
    EXPECT_LE(headingError, 2.0f) << faced[0];
    // The tunnel shows the air's trails over the car on every frame, in the
    // trail model's own hue; the garage's menu shows none before the tunnel
    // and none once it is left.
    float trailHue = -1;
    for (const char *where : {"in the menu before the tunnel", "in the tunnel opened",
                              "in the tunnel after the slider", "in the menu after the tunnel"}) {
        SCOPED_TRACE(where);
        const std::string prefix = std::string("test: trails ") + where + ": ";
        const std::vector<std::string> rows = Lines(captured, prefix);
        ASSERT_EQ(rows.size(), 1u) << Tail(captured);
        float hue = -1;
        int frames = 0, least = -1, most = -1, inCar = -1;
        ASSERT_EQ(std::sscanf(rows[0].c_str() + prefix.size(),
                              "hue %f, %d frame(s), %d to %d pixel(s), at least %d in the car's box", &hue,
                              &frames, &least, &most, &inCar),
                  5)
            << rows[0];
        EXPECT_GE(hue, 0.0f) << "the trail model and its texture are loaded: " << rows[0];
        if (trailHue < 0)
            trailHue = hue;
        EXPECT_EQ(hue, trailHue) << rows[0];
        EXPECT_GE(frames, 10) << rows[0];
        if (std::string(where).find("tunnel ") != std::string::npos) {
            EXPECT_GE(least, 300) << "every tunnel frame shows the trails: " << rows[0];
            EXPECT_GE(inCar * 3, least) << "over the car: " << rows[0];
        } else {
            EXPECT_EQ(most, 0) << "no trails outside the tunnel: " << rows[0];
        }
    }
    // Back keeps the shaped part: the body kit goes into the cart, the flow
    // leaves and the tunnel's display is off.
    const std::vector<std::string> after = Lines(captured, "test: after the wind tunnel, ");
    ASSERT_EQ(after.size(), 1u) << Tail(captured);
    int items = -1, was = -1;
    char rest[96] = {};
    ASSERT_EQ(std::sscanf(after[0].c_str(),
                          "test: after the wind tunnel, %d item(s) in the cart (was %d), %95[^\n]", &items,
                          &was, rest),
              3)
        << after[0];
    EXPECT_EQ(items, was + 1) << after[0];
    EXPECT_STREQ(rest, "body in the cart yes, tunnel left, display off");
}

} // namespace
