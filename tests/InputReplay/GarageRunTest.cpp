// The garage in a run of the whole game on the sample disc, driven from a
// pad: the random garage car turns lit in its paint behind the main menu,
// the hub map's cars rows open the car lot, a stock car the cash pays for is
// bought for grip racing, the new car is shown on the cars and blueprints
// screen, its blueprint's customisation menu buys a power package into the
// cart, its body kit is taken to the sculpt screen and its front bumper
// sculpted, the garage car's bumper changing shape with the slider, then
// discarded; backing out pays for the package, and leaving saves the
// career, which the card then holds; the run's input log plays back with
// the same screens.

#include "InputReplay/GarageCarPicture.hpp"
#include "InputReplay/GarageRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "World/RideInfo.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizePaintStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CardFileSupport.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Render/View.hpp"
#include "World/CarPart.hpp"
#include "World/CarRender.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "VinylSystem/VinylData.hpp"
#include "Lumivex/Texture.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

int Cash() {
    int v = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, v);
    return v;
}

int NumCustomizableCars() {
    DALVehicleCommands::GetCustomizableCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    return static_cast<int>(cars.mVector.size());
}

using PadRun::ToRow;

// To the first row whose option lies in [first, last] (the custom upgrade
// roots differ by car).
bool ToRowIn(const PadRun::Pad &run, FEAnimMenu *menu, int first, int last) {
    auto level = [&] { return menu ? menu->GetCurrentLevel() : nullptr; };
    auto in = [&] {
        return level() && level()->GetHighlightedId() >= first && level()->GetHighlightedId() <= last;
    };
    for (int i = 0; i < 12 && level() && level()->GetHighlightedIndex() > 0; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    for (int i = 0; i < 12 && level() && !in(); ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    return in();
}

// A screen's frame drawn and looked at.
void Look(const PadRun::Pad &run, const char *where, const char *menu) {
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen(where, menu);
    bPrintf("test: %s is frame %d\n", where, Host::Display::CapturedFrames());
    Host::Gs::SetDrawPixels(false);
}

using GarageCarPicture::SayBumperChange;
using GarageCarPicture::SayCarBody;

// The stored blueprint's performance in its mode, as the data layer rates a
// ride built from it.
float StoredPerformance(uint32_t handle, BLUEPRINT_NUMBER bp) {
    FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    const FECustomizationRecord *record = car ? car->GetCustomizationRec() : nullptr;
    if (!record)
        return -1.0f;
    RideInfo ride;
    stable->BuildRideForPlayer(handle, 0, &ride, bp);
    Attrib::Gen::pvehicle vehicle(car->VehicleKey);
    vehicle.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"),
                   0);
    ride.WriteTo(vehicle, true);
    DALVehicleCommands::GetVehiclePerformance rating(
        &ride, vehicle, static_cast<DALVehicleCommands::RaceMode>(record->GetMode()));
    gTheDALManager.HandleCommand(&rating, -1);
    return rating.Performance;
}

void SayRecord(const char *when, uint32_t handle) {
    FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    const FECustomizationRecord *record = car ? car->GetCustomizationRec() : nullptr;
    if (!record)
        return;
    const uint32_t bp = record->GetActiveBlueprint();
    DALVehicleCommands::GetTierForCustomizableCar tier(handle, record->GetMode());
    gTheDALManager.HandleCommand(&tier, -1);
    const Attrib::Gen::frontend fe(Attrib::StringToKey("customization"));
    bPrintf("test: record %s: performance %.6f, detuning %.6f, factor %.6f, tier %d, rated tier %d\n", when,
            StoredPerformance(handle, static_cast<BLUEPRINT_NUMBER>(bp)),
            bp < 3 ? record->mPerformanceDetuning[bp] : -1.0f,
            fe.GetConstCollection() ? fe.performance_detuning_factor() : -1.0f,
            bp < 3 ? record->mBlueprintTier[bp] : -1, tier.mTier);
}

// A lower trigger held past half way and let go, as the pad's button press.
void PressTrigger(const PadRun::Pad &run, SDL_GameControllerAxis axis) {
    SDL_JoystickSetVirtualAxis(run.Joystick, axis, 32767);
    run.Passes(4);
    SDL_JoystickSetVirtualAxis(run.Joystick, axis, -32768);
    run.Passes(8);
}

// The skin region the vinyl choice places its vinyls in: its name and
// quad in skin texels, as the car's region set gives them.
void SayVinylRegion(const FeVinylSelection *select) {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    const char *name = car ? GetCarTypeName(static_cast<CarType>(car->GetType())) : nullptr;
    uint32_t region = 0;
    VinylSystem::Quad quad{};
    if (!select || !name ||
        !VinylSystem::TheSkinRegionDatabase.GetRegion(
            CarPartDB.GetCarTypeNameHash(car->GetType()),
            bStringHashUpper((std::string("default_") + name).c_str()), select->mCurrentRegion, region,
            quad)) {
        bPrintf("test: vinyl region: none\n");
        return;
    }
    bPrintf("test: vinyl region %d of %d: 0x%08X, centre (%.1f,%.1f), sides %.1f %.1f\n",
            select->mCurrentRegion, select->mNumRegions, region, quad.center.x * 256, quad.center.y * 256,
            quad.width * 256, quad.height * 256);
}

// The garage car's vinyl skin as built: the box and middle of its drawn
// (not clear) pixels in skin texels, said as "test: vinyl skin <when>: ...";
// the hues its vinyls are drawn in.
std::vector<float> SayVinylSkin(const char *when) {
    const FrontEndRenderingCar *car =
        FrontEndRenderingCarList.IsEmpty() ? nullptr : FrontEndRenderingCarList.GetHead();
    const uint32_t hash = car ? car->mRideInfo.GetCompositeSkinNameHash() : 0;
    const TextureInfo *skin = hash ? GetTextureInfo(hash, 0, 0) : nullptr;
    const int n = skin ? skin->Width * skin->Height : 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(std::max(n, 0)));
    if (n <= 0 || !ReadSkinPixels(skin, pixels.data(), n)) {
        bPrintf("test: vinyl skin %s: none\n", when);
        return {};
    }
    int count = 0, x0 = skin->Width, y0 = skin->Height, x1 = -1, y1 = -1;
    double sx = 0, sy = 0;
    for (int y = 0; y < skin->Height; ++y)
        for (int x = 0; x < skin->Width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * skin->Width + x];
            if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 60)
                continue;
            ++count, sx += x, sy += y;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    bPrintf("test: vinyl skin %s: %dx%d, %d drawn, box (%d,%d)-(%d,%d), middle (%.1f,%.1f)\n", when,
            skin->Width, skin->Height, count, x0, y0, x1, y1, count ? sx / count : -1.0,
            count ? sy / count : -1.0);
    return GarageCarPicture::SkinHues(pixels);
}

// Stick steps that move the vinyl, and passes past the transform screen's
// hold time (3 s), after which the vinyl is drawn in its own colours again.
constexpr int kVinylSteps = 24;
constexpr int kHoldPasses = 200;

// From the customisation menu's root: the visual branch's body paint, a
// hue and a swatch picked and carted, then its vinyls: one chosen, coloured,
// moved and committed as a layer; back on the menu's visual level.
void PaintAndVinyl(const PadRun::Pad &run) {
    FECustomizationMenu *menu = FECustomizationMenu::mInstance;
    bPrintf("test: custom upgrade row %s\n",
            ToRowIn(run, menu, FEOPTION_CUST_CUSTOM_UPGRADE, FEOPTION_CUST_NO_VISUAL_CUSTOM_UPGRADE) ? "yes"
                                                                                                     : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: visuals row %s\n", ToRow(run, menu, FEOPTION_CUST_VISUALS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: body paint row %s\n", ToRow(run, menu, FEOPTION_CUST_PAINT_BODY) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FePaint.fng");
    FECustomizePaint *paint = FECustomizePaint::sInstance;
    bPrintf("test: paint screen of %d hue(s)\n", paint ? paint->GetNumHues() : -1);
    Look(run, "paint", nullptr);
    // Six hues on along the bar, then a swatch of the palette.
    for (int i = 0; paint && !paint->hueSelected && i < 10; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP, 4);
    const int hueBefore = paint ? paint->GetHuePosition() : -1;
    // Far from the stock hue and from the warm vinyls' colours (blue on
    // the sample cars' bars), so that a vinyl would stand out on the body.
    for (int i = 0; i < 6; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 4);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 10);
    // The hue under the bar's cursor and the swatch's steps, as the cart
    // takes them.
    PaintSelectablePart *hue = paint ? paint->GetHuePart(paint->GetHuePosition()) : nullptr;
    PaintSelectablePart *stock = paint ? paint->GetHuePart(hueBefore) : nullptr;
    const FeCust::ColourPartData colour = paint ? paint->GetSelectedColour() : FeCust::ColourPartData{};
    bPrintf("test: paint hue %d -> %d, swatch 0x%08X (was 0x%08X), steps %d %d, group %s\n", hueBefore,
            paint ? paint->GetHuePosition() : -1, hue ? hue->GetPart()->GetPartNameHash() : 0u,
            stock ? stock->GetPart()->GetPartNameHash() : 0u, static_cast<int>(colour.s),
            static_cast<int>(colour.b), colour.group.isValid ? "valid" : "none");
    Look(run, "paint after the pick", nullptr);
    // The body in the picked swatch's hue, on the paint screen and once carted.
    auto sayBody = [&](const char *where, Host::Display::Picture *picture = nullptr) {
        Host::Gs::SetDrawPixels(true);
        run.Passes(10);
        SayCarBody(where);
        if (picture) {
            Host::Display::ReadOutNow(picture);
            bPrintf("test: %s is frame %d\n", where, Host::Display::CapturedFrames());
        }
        Host::Gs::SetDrawPixels(false);
    };
    sayBody("picked paint");
    // Button 5, the right lower trigger, applies the picked paint.
    const bool appliedBefore = paint && paint->mPaintApplied;
    PressTrigger(run, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    const FECustomizePaintStateManager *paintFlow = FECustomizePaintStateManager::sInstance;
    bPrintf("test: paint apply: applied %s -> %s, change made %s\n", appliedBefore ? "yes" : "no",
            paint && paint->mPaintApplied ? "yes" : "no",
            paintFlow && paintFlow->IsChangeMade() ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A); // carts the paint and leaves
    run.WaitFor("FECustomizationMenu.fng");
    bPrintf("test: after the paint, %d item(s) in the cart\n", ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    // The painted body before any vinyl, for the vinyl's hues.
    Host::Display::Picture bare;
    sayBody("carted paint", &bare);

    bPrintf("test: vinyls row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_VINYLS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FeVinylSelect.fng");
    const FeVinylSelection *select = FeVinylSelection::sInstance;
    bPrintf("test: vinyl choice of %d group(s), %d vinyl(s) in the first\n",
            select ? select->mRealNumberOfGroups : -1, select ? select->GetGroupSize() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 30);
    Look(run, "vinyl choice", nullptr);
    SayVinylRegion(select);
    auto *vinyl = dynamic_cast<VinylSelectablePart *>(gCarCustomizeManager.GetTopPart(PLAYER_1));
    const uint32_t vinylName = vinyl ? vinyl->GetPart()->GetPartNameHash() : 0;
    run.Press(SDL_CONTROLLER_BUTTON_A); // its colour
    run.WaitFor("FePaint.fng");
    bPrintf("test: vinyl colour screen %s\n", FeVinylColourChooser::sInstance ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 10);
    Look(run, "vinyl colour", nullptr);
    run.Press(SDL_CONTROLLER_BUTTON_A); // its place
    run.WaitFor("FeVinylModify.fng");
    const FeVinylTransform *transform = FeVinylTransform::sInstance;
    const VinylSystem::VinylTransformPacked before = transform && transform->mVinylPart
                                                         ? transform->mVinylPart->GetTransform()
                                                         : VinylSystem::VinylTransformPacked{};
    // The vinyl on the car's skin where its region puts it, and on the
    // garage's picture in its own colours; then moved up by the stick, step
    // by step. While it moves it is drawn in the preview's one colour; once
    // the stick has been left alone for the hold time, in its own again.
    const std::vector<float> ownHues = GarageCarPicture::CarOwnHues();
    const std::vector<float> placedHues = GarageCarPicture::HuesApart(SayVinylSkin("placed"), ownHues);
    Host::Display::Picture placed, moving, moved;
    auto picture = [&](const char *what, Host::Display::Picture &p) {
        Host::Gs::SetDrawPixels(true);
        run.Passes(10);
        Host::Display::ReadOutNow(&p);
        bPrintf("test: vinyl %s is frame %d\n", what, Host::Display::CapturedFrames());
        Host::Gs::SetDrawPixels(false);
    };
    picture("placed", placed);
    for (int i = 0; i < kVinylSteps; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP, 4);
    run.Passes(10);
    const std::vector<float> previewHues = GarageCarPicture::HuesApart(SayVinylSkin("moving"), ownHues);
    picture("moving", moving);
    run.Passes(kHoldPasses);
    SayVinylSkin("moved");
    picture("moved", moved);
    GarageCarPicture::SayVinylPixels("bare body", bare, placedHues);
    GarageCarPicture::SayVinylPixels("placed", placed, placedHues);
    GarageCarPicture::SayVinylPixels("moved", moved, placedHues);
    GarageCarPicture::SayVinylPixels("bare body in the preview's", bare, previewHues);
    GarageCarPicture::SayVinylPixels("moving", moving, previewHues);
    const VinylSystem::VinylTransformPacked after = transform && transform->mVinylPart
                                                        ? transform->mVinylPart->GetTransform()
                                                        : VinylSystem::VinylTransformPacked{};
    bPrintf("test: vinyl transform screen %s, moved %s\n", transform ? "yes" : "no",
            std::memcmp(&before, &after, sizeof before) != 0 ? "yes" : "no");
    Look(run, "vinyl transform", nullptr);
    run.Press(SDL_CONTROLLER_BUTTON_A); // committed as a layer
    run.WaitFor("FeVinylsLayerList.fng");
    bPrintf("test: vinyl 0x%08X placed, %d vinyl layer(s) listed\n", vinylName,
            gCarCustomizeManager.GetNumVinylLayers(false));
    Look(run, "layer list", "FeVinylsLayerList.fng");
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back to the menu
    run.WaitFor("FECustomizationMenu.fng");
}

// From the menu's root: the custom upgrade branch's body kits, the stock
// kit chosen for sculpting, the front bumper's first slider moved right,
// then back (the sculpting discarded) level by level to the root.
void Sculpt(const PadRun::Pad &run) {
    FECustomizationMenu *menu = FECustomizationMenu::mInstance;
    bPrintf("test: sculpt custom upgrade row %s\n",
            ToRowIn(run, menu, FEOPTION_CUST_CUSTOM_UPGRADE, FEOPTION_CUST_NO_VISUAL_CUSTOM_UPGRADE) ? "yes"
                                                                                                     : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: body row %s\n",
            ToRowIn(run, menu, FEOPTION_CUST_BODY, FEOPTION_CUST_NO_SPOILER_BODY) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: body kits row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_BODY_KIT) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FeCustomizePart_LIST.fng");
    run.Passes(30);
    const FECustomizePartList *list = FECustomizePartList::sInstance;
    bPrintf("test: body kit list of %d choice(s)\n", list ? list->mNumChoices : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FE_Autosculpt.fng");
    run.Passes(150); // the sculpt camera settles on the bumper
    const FE_Autosculpt *screen = FE_Autosculpt::sInstance;
    AutosculptSelectablePart *part = screen ? screen->GetPart() : nullptr;
    const int zones = part ? part->GetValidZones(FeCust::REGION_FRONT_BUMPER) : -1;
    const float amountBefore =
        part ? part->GetSculptZoneAmount(AutoSculptRegion::SculptZone0, FeCust::REGION_FRONT_BUMPER) : -1.0f;
    // The zone's camera frames the garage: its key, the screen the garage
    // framed and the turntable's speed.
    const FeGarageMain *garage = FeGarageMain::spInstance;
    bPrintf("test: sculpt camera 0x%08X, garage framing 0x%08X, turntable %.3f\n",
            screen ? screen->GetCurrentSliderCam() : 0u, garage ? garage->mScreenKeyCamIsSetTo : 0u,
            garage ? garage->mCarRotateSpeed : -1.0f);
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("sculpt", nullptr);
    Host::Display::Picture unsculpted, still, sculpted;
    Host::Display::ReadOutNow(&unsculpted);
    // Ten frames more with nothing pressed: what changes by itself.
    run.Passes(10);
    Host::Display::ReadOutNow(&still);
    SayBumperChange("sculpt unmoved", unsculpted, still);
    for (int i = 0; i < 25; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 6);
    run.Passes(10);
    PadRun::Screen("sculpt after the slider", nullptr);
    Host::Display::ReadOutNow(&sculpted);
    SayBumperChange("sculpt slider", still, sculpted);
    Host::Gs::SetDrawPixels(false);
    const float amountAfter =
        part ? part->GetSculptZoneAmount(AutoSculptRegion::SculptZone0, FeCust::REGION_FRONT_BUMPER) : -1.0f;
    bPrintf("test: sculpt screen %s, %d front bumper zone(s), amount %.2f -> %.2f\n", screen ? "yes" : "no",
            zones, amountBefore, amountAfter);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // the sculpting discarded
    run.WaitFor("FeCustomizePart_LIST.fng");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.WaitFor("FECustomizationMenu.fng");
    run.Passes(30);
    // Back twice: the body branch, then the root.
    for (int i = 0; i < 2; ++i) {
        run.Press(SDL_CONTROLLER_BUTTON_Y);
        run.Passes(30);
    }
    const int state =
        FECustomizeStateManager::sInstance ? FECustomizeStateManager::sInstance->GetCurState() : -1;
    bPrintf("test: sculpt back on the root %s\n",
            state == CUSTSTATE_MENU && ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_QUICK_UPGRADE)
                ? "yes"
                : "no");
    bPrintf("test: after the sculpting, %d item(s) in the cart\n",
            ShoppingCart::sCarts[PLAYER_1].GetNumItems());
}

// A "test: <where> car body: ..." line of the run: the body's box, its
// pixels, how many are dark and of the paint's hue, and the paint's hue and
// saturation; `ok` false when the line is missing or malformed.
struct CarBodyLine {
    std::string line;
    int pixels = 0, dark = -1, inHue = -1;
    float paintHue = -1, paintSat = -1;
    bool ok = false;
};
CarBodyLine ReadCarBody(const std::string &captured, const std::string &where) {
    CarBodyLine b;
    const std::vector<std::string> lines = Lines(captured, "test: " + where + " car body: ");
    if (lines.size() != 1)
        return b;
    b.line = lines[0];
    int box[4] = {};
    b.ok = std::sscanf(b.line.c_str() + where.size() + 6,
                       " car body: box (%d,%d)-(%d,%d), %d pixel(s), %d dark, %d of hue %f (paint s %f)",
                       &box[0], &box[1], &box[2], &box[3], &b.pixels, &b.dark, &b.inHue, &b.paintHue,
                       &b.paintSat) == 9;
    return b;
}

} // namespace

[[noreturn]] void CaptureGarageRun(const std::string &disc, const std::string &logs, const std::string &out) {
    SDL_Joystick *pad = PadRun::StartOnCards(disc, logs, out);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    // Behind the menu the garage's random car, once loaded, turns on its stage.
    for (int i = 0; i < 300 && !(FeGarageMain::spInstance && FeGarageMain::spInstance->IsCarRendering()); ++i)
        run.Passes(1);
    const unsigned turnedFrom = FeGarageMain::spInstance ? FeGarageMain::spInstance->mCarPosition.Angle : 0u;
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    SayCarBody("main menu");
    Host::Gs::SetDrawPixels(false);
    bPrintf("test: main menu car turned %u -> %u\n", turnedFrom,
            FeGarageMain::spInstance ? FeGarageMain::spInstance->mCarPosition.Angle : 0u);
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue: the fresh career's map shows its first hubs
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the career's tree
    run.WaitFor("FEHubTree.fng");
    const int carsBefore = NumCustomizableCars();
    const int cashBefore = Cash();
    bPrintf("test: before the lot: %d car(s), cash %d\n", carsBefore, cashBefore);
    bPrintf("test: cars row %s\n", ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: car lot row %s\n",
            ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARLOT) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECarLot.fng");
    run.Passes(30);
    FECarLotStateManager *lot = FECarLotStateManager::sInstance;
    const int listed = lot ? static_cast<int>(lot->GetCurrentCarList().size()) : 0;
    bPrintf("test: car lot lists %d car(s)\n", listed);
    // To the first car the cash pays for that is unlocked; the garage shows each.
    uint32_t price = 0;
    for (int i = 0; lot && i < listed; ++i) {
        const DALVehicleCommands::CarInfo &car =
            lot->GetCurrentCarList()[static_cast<size_t>(lot->GetCurrentCarIndex())];
        const FeGarageMain *garage = FeGarageMain::spInstance;
        bPrintf("test: lot car %u, price %u, %s, garage car %u\n", car.handle, car.carCost,
                lot->IsCurrentCarLocked() ? "locked" : "unlocked", garage ? garage->mCarHandle : 0);
        if (!lot->IsCurrentCarLocked() && static_cast<int>(car.carCost) <= cashBefore) {
            price = car.carCost;
            break;
        }
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Passes(10);
    }
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    if (cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName)) {
        // A free-car marker is held: the first button pays with cash.
        bPrintf("test: pay with cash or marker\n");
        run.Press(SDL_CONTROLLER_BUTTON_A);
    }
    run.WaitFor("FE_ModeSelect.fng");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // grip, where the cursor starts
    run.WaitFor("FECarsBlueprints.fng");
    run.Passes(60);
    const FECarsBlueprints *screen = FECarsBlueprints::Get();
    const uint32_t bought = lot ? lot->GetBoughtCar() : 0;
    bPrintf("test: bought car %s, price %u, cash %d (was %d), %d car(s)\n", bought ? "yes" : "no", price,
            Cash(), cashBefore, NumCustomizableCars());
    bPrintf("test: blueprints screen shows the bought car %s, mode %d, garage car %s\n",
            screen && screen->GetSelectedCar().handle == bought ? "yes" : "no",
            screen ? static_cast<int>(screen->GetSelectedCar().mode) : -1,
            FeGarageMain::spInstance && FeGarageMain::spInstance->mCarHandle == bought ? "yes" : "no");
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("blueprints", "FECarsBlueprints.fng");
    SayCarBody("blueprints");
    Host::Gs::SetDrawPixels(false);
    // The blueprint's menu opens on "customise": the customisation menu.
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECustomizationMenu.fng");
    const FECustomizationMenu *menu = FECustomizationMenu::mInstance;
    const FEAnimMenuLevel *root = menu ? menu->GetCurrentLevel() : nullptr;
    bPrintf("test: customisation menu of %d row(s), row %d highlighted\n", root ? root->GetNumNodes() : -1,
            root ? root->GetHighlightedIndex() : -1);
    const FEString *lookAhead =
        FE::String::FindString("FECustomizationMenu.fng", FEHashUpper("LOOK_AHEAD_DESC"));
    bPrintf("test: look-ahead text 0x%08X\n", lookAhead ? lookAhead->LabelHash : 0u);
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("customisation menu", "FECustomizationMenu.fng");
    Host::Gs::SetDrawPixels(false);
    // The quick upgrade branch, then its power packages.
    bPrintf("test: quick upgrade row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_QUICK_UPGRADE) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(60);
    bPrintf("test: power packages row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_QUICK_POWER) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FeCustomizePart_LIST.fng");
    const FECustomizePartList *list = FECustomizePartList::sInstance;
    bPrintf("test: part list of %d choice(s)\n", list ? list->mNumChoices : -1);
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("part list", nullptr);
    Host::Gs::SetDrawPixels(false);
    // Down to the first choice not installed, and bought into the cart.
    for (int i = 0; list && i < list->mNumChoices; ++i) {
        ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
        if (top && FECustomizePartList::StatusTextOf(top) == 0)
            break;
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        run.Passes(10);
    }
    ISelectablePart *chosen = gCarCustomizeManager.GetTopPart(PLAYER_1);
    const int partPrice = chosen ? chosen->GetPrice() : -1;
    // The package's part: what the blueprint's slot holds once paid for.
    auto *package = dynamic_cast<PackageSelectablePart *>(chosen);
    const PackageCarPart *part =
        package && package->GetNumCachedParts() > 0 ? package->GetCachedPart(0) : nullptr;
    const int slot = part ? static_cast<int>(part->SlotID) : -1;
    const uint32_t partName = part ? part->Part.GetPartNameHash() : 0;
    const int cashBeforePart = Cash();
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECustomizationMenu.fng");
    bPrintf("test: part 0x%08X of slot %d, price %d, cash %d, %d item(s) in the cart\n", partName, slot,
            partPrice, cashBeforePart, ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("menu after the purchase", "FECustomizationMenu.fng");
    Host::Gs::SetDrawPixels(false);
    // The root again, for the paint and vinyl screens.
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.Passes(30);
    Sculpt(run);
    PaintAndVinyl(run);
    SayRecord("before the checkout", bought);
    // Back out: the question keeps the changes (its first button), paying.
    for (int i = 0; i < 4 && !cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName); ++i) {
        run.Press(SDL_CONTROLLER_BUTTON_Y);
        run.Passes(30);
    }
    bPrintf("test: leave question %s\n",
            cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECarsBlueprints.fng");
    const int cashAfterPart = Cash();
    bPrintf("test: checked out, cash %d, %d item(s) in the cart\n", cashAfterPart,
            ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    SayRecord("after the checkout", bought);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // leaves, saving
    const bool back = run.ReachThroughCardDialogs("FEHubTree.fng");
    for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
        run.Passes(1);
    run.Passes(30);
    bPrintf("test: back on the hub map %s, %d car(s), cash %d\n", back ? "yes" : "no", NumCustomizableCars(),
            Cash());
    Ridero::Save();
    Ridero::StopCapturing();
    // The career as the card holds it, read into a stable emptied first.
    const uint32_t careerSize = OvurmcIface::FileHeader::kSize + Qiv::Memcard::MemcardCareer::kHeaderSize +
                                Qiv::Memcard::MemcardCareer::kSaveSize;
    std::vector<std::string> careers = CardFileSupport::CardFilesOfSize(careerSize);
    for (int i = 0; i < 300 && careers.size() != 1; ++i) {
        run.Passes(1);
        careers = CardFileSupport::CardFilesOfSize(careerSize);
    }
    bool loaded = false;
    if (careers.size() == 1) {
        const std::vector<uint8_t> file = CardFileSupport::ReadCardFile(careers[0]);
        OvurmcIface::FileHeader header;
        uint8_t words[OvurmcIface::FileHeader::kSize] = {};
        if (file.size() >= sizeof words)
            std::memcpy(words, file.data(), sizeof words);
        header.Fetch(words);
        const bool sound = header.IsSound(static_cast<uint32_t>(file.size())) &&
                           header.mUserHeaderSize == Qiv::Memcard::MemcardCareer::kHeaderSize &&
                           header.mUserBodySize == Qiv::Memcard::MemcardCareer::kSaveSize &&
                           file.size() == sizeof words + header.mUserHeaderSize + header.mUserBodySize;
        if (FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable())
            if (FECarRecord *car = stable->GetCarRecordByHandle(bought))
                if (FECustomizationRecord *record = car->GetCustomizationRec())
                    record->Default();
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->CurrentCash = 0;
        Qiv::Memcard::MemcardCareer career;
        if (sound && career.CreateDataBuffers()) {
            std::memcpy(career.mpHeaderBuffer, file.data() + sizeof words, header.mUserHeaderSize);
            std::memcpy(career.mpDataBuffer, file.data() + sizeof words + header.mUserHeaderSize,
                        header.mUserBodySize);
            career.LoadData();
            loaded = career.mLoaded;
        }
    }
    DBCarPart installed{};
    bool has = false;
    if (FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable())
        if (FECarRecord *car = stable->GetCarRecordByHandle(bought))
            if (const FECustomizationRecord *record = car->GetCustomizationRec())
                has = slot >= 0 && record->GetInstalledPart(slot, car->GetActiveBlueprint(), installed);
    DBCarPart swatch{}, layer{};
    bool painted = false, placed = false;
    if (FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable())
        if (FECarRecord *car = stable->GetCarRecordByHandle(bought))
            if (const FECustomizationRecord *record = car->GetCustomizationRec()) {
                painted =
                    record->GetInstalledPart(CARSLOTID_BODY_PAINT_SWATCH, car->GetActiveBlueprint(), swatch);
                placed = record->GetInstalledVinyl(car->GetActiveBlueprint(), 0, layer, false);
            }
    bPrintf("test: card blueprint paint 0x%08X, vinyl layer 0 0x%08X\n",
            painted ? swatch.GetPartNameHash() : 0u, placed ? layer.GetPartNameHash() : 0u);
    SayRecord("from the card", bought);
    bPrintf("test: card career %s, %d file(s), cash %d, slot %d holds 0x%08X\n",
            loaded ? "loaded" : "not loaded", static_cast<int>(careers.size()), Cash(), slot,
            has ? installed.GetPartNameHash() : 0u);
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(GarageRun, TheCarLotSellsACarThatTheGarageShowsACustomisedPartIsPaidForAndTheCardKeepsBoth) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureGarageRun, disc, "tw-garage-run");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: cars row "), std::vector<std::string>{"test: cars row yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: car lot row "), std::vector<std::string>{"test: car lot row yes"});
    int before = -1, cashBefore = -1;
    const std::vector<std::string> start = Lines(captured, "test: before the lot: ");
    ASSERT_EQ(start.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(start[0].c_str(), "test: before the lot: %d car(s), cash %d", &before, &cashBefore),
              2);
    int listed = 0;
    const std::vector<std::string> lists = Lines(captured, "test: car lot lists ");
    ASSERT_EQ(lists.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(lists[0].c_str(), "test: car lot lists %d", &listed), 1);
    EXPECT_GT(listed, 0);
    // Each car browsed stands in the garage.
    for (const std::string &row : Lines(captured, "test: lot car ")) {
        unsigned handle = 0, cost = 0, garage = 1;
        char state[16] = {};
        ASSERT_EQ(std::sscanf(row.c_str(), "test: lot car %u, price %u, %15[a-z], garage car %u", &handle,
                              &cost, state, &garage),
                  4)
            << row;
        EXPECT_EQ(garage, handle) << row;
    }
    const std::vector<std::string> bought = Lines(captured, "test: bought car ");
    ASSERT_EQ(bought.size(), 1u) << Tail(captured);
    unsigned price = 0;
    int cash = -1, was = -1, cars = -1;
    ASSERT_EQ(std::sscanf(bought[0].c_str(), "test: bought car yes, price %u, cash %d (was %d), %d car(s)",
                          &price, &cash, &was, &cars),
              4)
        << bought[0] << Tail(captured);
    EXPECT_EQ(cash, was - static_cast<int>(price)) << bought[0];
    EXPECT_EQ(cars, before + 1);
    EXPECT_EQ(
        Lines(captured, "test: blueprints screen shows "),
        std::vector<std::string>{"test: blueprints screen shows the bought car yes, mode 0, garage car yes"})
        << Tail(captured);
    // The car behind the main menu and on the blueprints screen is lit in its
    // paint: the middle of its body's box is mostly not black and largely of
    // the body swatch's hue.
    for (const char *where : {"main menu", "blueprints"}) {
        SCOPED_TRACE(where);
        const CarBodyLine body = ReadCarBody(captured, where);
        ASSERT_TRUE(body.ok) << body.line << Tail(captured);
        EXPECT_GT(body.pixels, 400) << body.line;
        EXPECT_GE(body.paintSat, 0.25f) << "the stock swatch has a hue to look for: " << body.line;
        // Lit tyres, seats and glass are dark too: a body drawn black leaves
        // about half the box dark.
        EXPECT_LT(body.dark * 3, body.pixels) << body.line;
        EXPECT_GT(body.inHue * 3, body.pixels) << body.line;
    }
    // The blueprints screen: no text over another; lit are the race-mode
    // filter's icon of the bought car's mode (grip, the first) and the option
    // menu's first row.
    const std::vector<std::string> blueprintsLook = Lines(captured, "look: blueprints: placeholders");
    ASSERT_EQ(blueprintsLook.size(), 1u) << Tail(captured);
    EXPECT_NE(blueprintsLook[0].find("placeholders 0, overlaps 0, highlighted 2 of "), std::string::npos)
        << blueprintsLook[0];
    std::vector<std::string> lit;
    for (const std::string &row : Lines(captured, "look: blueprints:   highlighted: ")) {
        unsigned package = 0, object = 0;
        if (std::sscanf(row.c_str(), "look: blueprints:   highlighted: 0x%X/0x%X", &package, &object) == 2)
            lit.push_back(object == FEHashUpper("MODE_ICON_1")          ? "grip filter"
                          : object == FEHashUpper("OPTION_HIGHLIGHT_1") ? "first option"
                                                                        : row);
    }
    EXPECT_EQ(lit, (std::vector<std::string>{"first option", "grip filter"}));
    // The picked swatch shows on the body, on the paint screen and once
    // carted: a third of the body's box is of its hue, away from the stock
    // one's.
    {
        const CarBodyLine stock = ReadCarBody(captured, "blueprints");
        ASSERT_TRUE(stock.ok) << stock.line;
        const float stockHue = stock.paintHue;
        auto off = [](float a, float b) { return std::min(std::fabs(a - b), 360.0f - std::fabs(a - b)); };
        for (const char *where : {"picked paint", "carted paint"}) {
            SCOPED_TRACE(where);
            const CarBodyLine body = ReadCarBody(captured, where);
            ASSERT_TRUE(body.ok) << body.line << Tail(captured);
            EXPECT_GE(off(body.paintHue, stockHue), 20.0f)
                << "the pick's hue is the stock one: " << body.line;
            EXPECT_GT(body.pixels, 400) << body.line;
            EXPECT_GT(body.inHue * 3, body.pixels) << body.line;
            // The body's own colours moved to the pick's hue, off the stock one's.
            const size_t at = body.line.find("median hue ");
            ASSERT_NE(at, std::string::npos) << body.line;
            const float median = std::strtof(body.line.c_str() + at + 11, nullptr);
            EXPECT_LE(off(median, body.paintHue), 8.0f) << body.line;
            EXPECT_GE(off(median, stockHue), 12.0f) << body.line;
        }
    }
    // The turntable moved the car between the two looks.
    const std::vector<std::string> turned = Lines(captured, "test: main menu car turned ");
    ASSERT_EQ(turned.size(), 1u) << Tail(captured);
    unsigned turnedFrom = 0, turnedTo = 0;
    ASSERT_EQ(std::sscanf(turned[0].c_str(), "test: main menu car turned %u -> %u", &turnedFrom, &turnedTo),
              2);
    EXPECT_NE(turnedFrom, turnedTo) << turned[0];
    // The blueprint's menu opens the customisation menu with its rows, one
    // highlighted; the power packages list offers a package the cash left
    // pays for, it goes into the cart, and backing out keeps and pays it.
    const std::vector<std::string> menus = Lines(captured, "test: customisation menu of ");
    ASSERT_EQ(menus.size(), 1u) << Tail(captured);
    int rows = 0, highlighted = -1;
    ASSERT_EQ(
        std::sscanf(menus[0].c_str(), "test: customisation menu of %d row(s), row %d", &rows, &highlighted),
        2);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(highlighted, 0);
    for (const char *where : {"customisation menu", "part list", "menu after the purchase"}) {
        const std::vector<std::string> look =
            Lines(captured, std::string("look: ") + where + ": placeholders");
        ASSERT_EQ(look.size(), 1u) << where << Tail(captured);
        EXPECT_NE(look[0].find("placeholders 0, overlaps 0,"), std::string::npos)
            << look[0] << Tail(captured);
        if (std::string(where) != "part list") {
            EXPECT_NE(look[0].find("highlighted 1 of "), std::string::npos) << look[0];
        }
        EXPECT_EQ(look[0].find("bar astray"), std::string::npos) << look[0];
    }
    // The first row, quick upgrade, shows its look-ahead line.
    EXPECT_EQ(Lines(captured, "test: look-ahead text "),
              std::vector<std::string>{"test: look-ahead text 0x75EE4828"});
    EXPECT_EQ(Lines(captured, "test: quick upgrade row "),
              std::vector<std::string>{"test: quick upgrade row yes"});
    EXPECT_EQ(Lines(captured, "test: power packages row "),
              std::vector<std::string>{"test: power packages row yes"});
    const std::vector<std::string> partLists = Lines(captured, "test: part list of ");
    ASSERT_EQ(partLists.size(), 1u) << Tail(captured);
    EXPECT_EQ(partLists[0].find("test: part list of 0 "), std::string::npos) << partLists[0];
    const std::vector<std::string> parts = Lines(captured, "test: part 0x");
    ASSERT_EQ(parts.size(), 1u) << Tail(captured);
    unsigned partName = 0;
    int slot = -1, partPrice = -1, cashBeforePart = -1, items = -1;
    ASSERT_EQ(std::sscanf(parts[0].c_str(), "test: part 0x%X of slot %d, price %d, cash %d, %d item(s)",
                          &partName, &slot, &partPrice, &cashBeforePart, &items),
              5)
        << parts[0];
    EXPECT_NE(partName, 0u);
    EXPECT_GT(partPrice, 0);
    EXPECT_LE(partPrice, cashBeforePart) << "the cash check lets only what the cash pays for into the cart";
    EXPECT_EQ(cashBeforePart, cash);
    EXPECT_EQ(items, 1);
    // The visual branch: the body paint screen lists the car's hues, a
    // second hue and a swatch are picked and carted beside the package; a
    // vinyl is chosen, coloured, moved and committed as the car's first
    // layer. Each screen shows its texts, none over another.
    for (const char *row : {"custom upgrade", "visuals", "body paint", "vinyls"})
        EXPECT_EQ(Lines(captured, std::string("test: ") + row + " row "),
                  std::vector<std::string>{std::string("test: ") + row + " row yes"})
            << Tail(captured);
    int hues = 0;
    const std::vector<std::string> paintScreens = Lines(captured, "test: paint screen of ");
    ASSERT_EQ(paintScreens.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(paintScreens[0].c_str(), "test: paint screen of %d hue", &hues), 1);
    EXPECT_GE(hues, 3);
    const std::vector<std::string> picks = Lines(captured, "test: paint hue ");
    ASSERT_EQ(picks.size(), 1u) << Tail(captured);
    int hueBefore = -1, hueAfter = -1, s = -1, b = -1;
    unsigned swatch = 0, stockSwatch = 0;
    char group[8] = {};
    ASSERT_EQ(std::sscanf(picks[0].c_str(),
                          "test: paint hue %d -> %d, swatch 0x%X (was 0x%X), steps %d %d, group %7s",
                          &hueBefore, &hueAfter, &swatch, &stockSwatch, &s, &b, group),
              7)
        << picks[0];
    EXPECT_GE(hueBefore, 0) << "the bar starts on the car's own colour";
    EXPECT_NE(hueAfter, hueBefore) << picks[0];
    EXPECT_NE(swatch, 0u);
    EXPECT_NE(swatch, stockSwatch) << picks[0];
    EXPECT_STREQ(group, "valid") << "the paint kind finds its finish";
    EXPECT_EQ(Lines(captured, "test: paint apply: "),
              std::vector<std::string>{"test: paint apply: applied no -> yes, change made yes"})
        << "the pad's button 5 applies";
    EXPECT_EQ(Lines(captured, "test: after the paint, "),
              std::vector<std::string>{"test: after the paint, 2 item(s) in the cart"})
        << Tail(captured);
    int groups = 0, vinyls = 0;
    const std::vector<std::string> choices = Lines(captured, "test: vinyl choice of ");
    ASSERT_EQ(choices.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(choices[0].c_str(), "test: vinyl choice of %d group(s), %d", &groups, &vinyls), 2);
    EXPECT_GE(groups, 1);
    EXPECT_GE(vinyls, 2) << "the run steps to the group's second vinyl";
    EXPECT_EQ(Lines(captured, "test: vinyl colour screen "),
              std::vector<std::string>{"test: vinyl colour screen yes"});
    EXPECT_EQ(Lines(captured, "test: vinyl transform screen "),
              std::vector<std::string>{"test: vinyl transform screen yes, moved yes"});
    // The vinyl is drawn into the car's skin inside the region the choice
    // put it in, and the stick moves it up the skin.
    const std::vector<std::string> regions = Lines(captured, "test: vinyl region ");
    ASSERT_EQ(regions.size(), 1u) << Tail(captured);
    int region = -1, numRegions = 0;
    unsigned regionName = 0;
    float centre[2] = {}, sides[2] = {};
    ASSERT_EQ(std::sscanf(regions[0].c_str(),
                          "test: vinyl region %d of %d: 0x%X, centre (%f,%f), sides %f %f", &region,
                          &numRegions, &regionName, &centre[0], &centre[1], &sides[0], &sides[1]),
              7)
        << regions[0];
    EXPECT_GT(numRegions, 0) << "the car's region set is found";
    struct Skin {
        int drawn = -1, box[4] = {};
        float middle[2] = {};
    };
    auto skin = [&](const char *when) {
        Skin k;
        const std::string prefix = std::string("test: vinyl skin ") + when + ": ";
        const std::vector<std::string> rows = Lines(captured, prefix);
        EXPECT_EQ(rows.size(), 1u) << when << Tail(captured);
        if (rows.size() == 1) {
            EXPECT_EQ(std::sscanf(rows[0].substr(prefix.size()).c_str(),
                                  "%*dx%*d, %d drawn, box (%d,%d)-(%d,%d), middle (%f,%f)", &k.drawn,
                                  &k.box[0], &k.box[1], &k.box[2], &k.box[3], &k.middle[0], &k.middle[1]),
                      7)
                << rows[0];
        }
        return k;
    };
    const Skin onSkin = skin("placed"), moved = skin("moved");
    EXPECT_GT(onSkin.drawn, 100) << "the vinyl shows on the skin";
    const float reach = std::max(sides[0], sides[1]) * 0.5f;
    EXPECT_LT(std::hypot(onSkin.middle[0] - centre[0], onSkin.middle[1] - centre[1]), reach)
        << "the vinyl sits in its region: " << regions[0];
    // Which way of the skin the stick's up is follows the side of the car
    // the garage camera shows: along one of the skin's axes, not across.
    const float along[2] = {std::fabs(moved.middle[0] - onSkin.middle[0]),
                            std::fabs(moved.middle[1] - onSkin.middle[1])};
    EXPECT_GE(std::max(along[0], along[1]), 2.0f) << "moved on the skin";
    EXPECT_LE(std::min(along[0], along[1]), 1.5f) << "along one of its axes";
    EXPECT_NEAR(moved.drawn, onSkin.drawn, onSkin.drawn / 5) << "the same vinyl";
    // On the garage's pictures, in the hues the vinyl has and the car's own
    // textures lack: placed, it shows where the painted body showed none of
    // them; moved up by the stick, its preview colour's pixels rise.
    struct VinylPixels {
        std::string line;
        int count = -1;
        float x = -1, y = -1;
    };
    auto pixels = [&](const std::string &where) {
        VinylPixels v;
        const std::vector<std::string> rows = Lines(captured, "test: " + where + " vinyl pixels: ");
        EXPECT_EQ(rows.size(), 1u) << where << Tail(captured);
        if (rows.size() == 1) {
            v.line = rows[0];
            EXPECT_EQ(std::sscanf(v.line.c_str() + where.size() + 6,
                                  " vinyl pixels: %d of %*d, middle (%f,%f)", &v.count, &v.x, &v.y),
                      3)
                << v.line;
        }
        return v;
    };
    const VinylPixels bareBody = pixels("bare body"), placedOnCar = pixels("placed"),
                      movedOnCar = pixels("moved");
    for (const VinylPixels *v : {&placedOnCar, &movedOnCar}) {
        EXPECT_GE(v->count, 30) << v->line;
        EXPECT_GT(v->count, 8 * bareBody.count) << v->line << "\n" << bareBody.line;
    }
    EXPECT_LE(movedOnCar.y, placedOnCar.y - 5.0f) << "up by several pixels: " << placedOnCar.line << "\n"
                                                  << movedOnCar.line;
    EXPECT_GT(std::fabs(movedOnCar.y - placedOnCar.y), std::fabs(movedOnCar.x - placedOnCar.x))
        << "more up than across: " << placedOnCar.line << "\n"
        << movedOnCar.line;
    // While it moves, its preview colour shows on the car.
    const VinylPixels bareInPreview = pixels("bare body in the preview's"), moving = pixels("moving");
    EXPECT_GE(moving.count, 10) << moving.line;
    EXPECT_GT(moving.count, 4 * bareInPreview.count) << moving.line << "\n" << bareInPreview.line;
    const std::vector<std::string> placed = Lines(captured, "test: vinyl 0x");
    ASSERT_EQ(placed.size(), 1u) << Tail(captured);
    unsigned vinyl = 0;
    int layers = -1;
    ASSERT_EQ(std::sscanf(placed[0].c_str(), "test: vinyl 0x%X placed, %d", &vinyl, &layers), 2) << placed[0];
    EXPECT_NE(vinyl, 0u);
    EXPECT_EQ(layers, 1);
    for (const char *where :
         {"paint", "paint after the pick", "vinyl choice", "vinyl colour", "vinyl transform", "layer list"}) {
        const std::vector<std::string> look =
            Lines(captured, std::string("look: ") + where + ": placeholders");
        ASSERT_EQ(look.size(), 1u) << where << Tail(captured);
        EXPECT_NE(look[0].find("placeholders 0, overlaps 0,"), std::string::npos)
            << look[0] << Tail(captured);
        EXPECT_EQ(look[0].find("bar astray"), std::string::npos) << look[0];
    }
    const std::vector<std::string> layerList = Lines(captured, "look: layer list: placeholders");
    ASSERT_EQ(layerList.size(), 1u);
    EXPECT_NE(layerList[0].find("highlighted 1 of 2,"), std::string::npos)
        << "the add row and the new layer, one of them lit: " << layerList[0];
    // Sculpting: the body branch's kit list leads to the sculpt screen with
    // the front bumper's zones; its first slider moves right; backing out
    // discards the sculpting (the cart holds the package alone) and the menu
    // goes back with the flow, level by level, to its root.
    for (const char *row : {"sculpt custom upgrade", "body", "body kits"})
        EXPECT_EQ(Lines(captured, std::string("test: ") + row + " row "),
                  std::vector<std::string>{std::string("test: ") + row + " row yes"})
            << Tail(captured);
    const std::vector<std::string> sculpts = Lines(captured, "test: sculpt screen ");
    ASSERT_EQ(sculpts.size(), 1u) << Tail(captured);
    int zones = -1;
    float amountBefore = -1, amountAfter = -1;
    ASSERT_EQ(std::sscanf(sculpts[0].c_str(),
                          "test: sculpt screen yes, %d front bumper zone(s), amount %f -> %f", &zones,
                          &amountBefore, &amountAfter),
              3)
        << sculpts[0] << Tail(captured);
    EXPECT_EQ(zones, 3) << "the kestrel's bumper has three morph targets";
    // The sculpt screen's first zone names its camera; the garage frames
    // that screen and its turntable stands still.
    const std::vector<std::string> cameras = Lines(captured, "test: sculpt camera ");
    ASSERT_EQ(cameras.size(), 1u) << Tail(captured);
    unsigned camera = 0, framing = 0;
    float turntable = -1;
    ASSERT_EQ(std::sscanf(cameras[0].c_str(), "test: sculpt camera 0x%X, garage framing 0x%X, turntable %f",
                          &camera, &framing, &turntable),
              3)
        << cameras[0];
    EXPECT_EQ(camera, Attrib::StringToLowerCaseKey("sculpt_front_bumper_1")) << cameras[0];
    EXPECT_EQ(framing, camera) << cameras[0];
    EXPECT_EQ(turntable, 0.0f) << cameras[0];
    EXPECT_GT(amountAfter, amountBefore + 0.1f) << sculpts[0];
    EXPECT_EQ(Lines(captured, "test: sculpt back on the root "),
              std::vector<std::string>{"test: sculpt back on the root yes"})
        << "the flow and the menu go back level by level together";
    EXPECT_EQ(Lines(captured, "test: after the sculpting, "),
              std::vector<std::string>{"test: after the sculpting, 1 item(s) in the cart"})
        << Tail(captured);
    // The slider reshapes the garage car's bumper: between the slider's
    // start and half way many pixels change in the bumper's box and few in
    // the rest of the car's; ten frames with nothing pressed change neither.
    auto change = [&](const char *where) {
        const std::vector<std::string> rows = Lines(captured, std::string("test: ") + where + " pixels: ");
        EXPECT_EQ(rows.size(), 1u) << where << Tail(captured);
        const GarageCarPicture::BumperChange c =
            GarageCarPicture::ReadBumperChange(rows.empty() ? "" : rows[0], where);
        EXPECT_TRUE(c.ok) << c.line;
        return c;
    };
    const GarageCarPicture::BumperChange unmoved = change("sculpt unmoved"), slid = change("sculpt slider");
    EXPECT_GT(slid.bumperOf, 1000) << "the bumper fills part of the picture: " << slid.line;
    EXPECT_GE(slid.bumper, 40) << "the bumper's shape changed: " << slid.line;
    EXPECT_LE(slid.rest * 10, slid.bumper) << "the rest of the car stayed: " << slid.line;
    EXPECT_LE(unmoved.bumper + unmoved.rest, 5) << unmoved.line;
    for (const char *where : {"sculpt", "sculpt after the slider"}) {
        const std::vector<std::string> look =
            Lines(captured, std::string("look: ") + where + ": placeholders");
        ASSERT_EQ(look.size(), 1u) << where << Tail(captured);
        EXPECT_NE(look[0].find("placeholders 0,"), std::string::npos) << look[0];
    }
    EXPECT_EQ(Lines(captured, "test: leave question "), std::vector<std::string>{"test: leave question yes"});
    EXPECT_EQ(Lines(captured, "test: checked out, "),
              std::vector<std::string>{"test: checked out, cash " + std::to_string(cash - partPrice) +
                                       ", 0 item(s) in the cart"})
        << Tail(captured);
    cash -= partPrice;
    // Leaving saves the career once, with both purchases paid.
    const size_t leaving = captured.find("Customise: saving the career");
    ASSERT_NE(leaving, std::string::npos) << Tail(captured);
    const std::vector<std::string> saves = Lines(captured.substr(leaving), "Memcard: saved the career ");
    ASSERT_EQ(saves.size(), 1u) << Tail(captured);
    EXPECT_NE(saves[0].find(", cash " + std::to_string(cash) + ","), std::string::npos) << saves[0];
    EXPECT_EQ(Lines(captured, "test: back on the hub map "),
              std::vector<std::string>{"test: back on the hub map yes, " + std::to_string(before + 1) +
                                       " car(s), cash " + std::to_string(cash)})
        << Tail(captured);

    // The checkout stores the blueprint's performance change and tier: the
    // detuning grows by the factor of any gain in the stored blueprint's
    // rating, and the tier is the one the data layer rates the car at; the
    // card keeps both.
    struct Record {
        float performance = -1, detuning = -1, factor = -1;
        int tier = -1, rated = -1;
    };
    auto record = [&](const char *when) {
        Record r;
        const std::string prefix = std::string("test: record ") + when + ": ";
        const std::vector<std::string> rows = Lines(captured, prefix);
        EXPECT_EQ(rows.size(), 1u) << when << Tail(captured);
        if (rows.size() == 1) {
            EXPECT_EQ(std::sscanf(rows[0].substr(prefix.size()).c_str(),
                                  "performance %f, detuning %f, factor %f, tier %d, rated tier %d",
                                  &r.performance, &r.detuning, &r.factor, &r.tier, &r.rated),
                      5)
                << rows[0];
        }
        return r;
    };
    const Record stored = record("before the checkout"), after = record("after the checkout"),
                 card = record("from the card");
    EXPECT_GE(stored.performance, 0.0f);
    EXPECT_GT(after.factor, 0.0f);
    EXPECT_NEAR(after.detuning - stored.detuning,
                after.factor * std::max(0.0f, after.performance - stored.performance), 1e-4f);
    EXPECT_GE(after.tier, 0);
    EXPECT_EQ(after.rated, after.tier + 1) << "the record's tier counts from 0, the data layer's from 1";
    EXPECT_FLOAT_EQ(card.detuning, after.detuning);
    EXPECT_EQ(card.tier, after.tier);
    EXPECT_EQ(card.rated, after.rated);
    // The card's blueprint holds the paint and the vinyl layer.
    char painted[64];
    std::snprintf(painted, sizeof painted, "test: card blueprint paint 0x%08X, vinyl layer 0 0x%08X", swatch,
                  vinyl);
    EXPECT_EQ(Lines(captured, "test: card blueprint paint "), std::vector<std::string>{painted})
        << Tail(captured);

    // The career read back from the card: the cash lower by both prices and
    // the package's part in the blueprint's slot.
    char holds[32];
    std::snprintf(holds, sizeof holds, "0x%08X", partName);
    EXPECT_EQ(Lines(captured, "test: card career "),
              std::vector<std::string>{"test: card career loaded, 1 file(s), cash " + std::to_string(cash) +
                                       ", slot " + std::to_string(slot) + " holds " + holds})
        << Tail(captured);
    EXPECT_EQ(cash, cashBefore - static_cast<int>(price) - partPrice);

    // The program plays the log back: the same screens in the same order.
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Car lot: bought car ").size(), 1u) << Tail(replay.Output);
}

} // namespace
