/*
 * Runs the garage scene behind the front-end menus: it places the displayed car, swaps in newly
 * loaded cars and steers the camera. Update drives it in a fixed order: the car loader, then
 * HandleTick, then HandleICE. SetRideInfo hands a ride to the loader and marks the state as
 * waiting; a later HandleTick switches the loaded ride in and makes the car visible. HandleTick
 * also derives a camera collection key from the package in control and gives its pose to the mover
 * when the screen changes. PlayICECam starts a cinematic shot, which blocks that camera step until
 * CreateNewCameraMover clears mICECamPlaying. The position marker ties the parts together, since
 * its name selects the safehouse collection and its data places the car.
 */
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Camera/Camera.hpp"
#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FECarLoader.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Generated/AttribSys/fecameras.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "ICE/runtime/common/ICETake.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTempHeap.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Light.hpp"
#include "Render/View.hpp"
#include "World/AutoSculpt.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "World/ScreenEffects.hpp"
#include "generated/Events/ECinematicMoment.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The build stops if the generated class keys differ from these values, so regenerated attribute
// headers cannot change them unnoticed.
static_assert(Attrib::Gen::fecameras::ClassKey() == 0x38417B1Bu);
static_assert(Attrib::Gen::feicecameras::ClassKey() == 0x68AC8891u);

int DoVehicleDBPoolStats = 0;
// Set when the car types' table changes (a development reload).
int CarTypeInfoArrayUpdated = 0;
int MaxOutCarParts = 0;
int MaxOutVinyls = 0;
float CarSelectTireSteerAngle = 0.0f;

namespace {

// Fallback stage position, used by SetTrackPositionMarker and HandleICE when the marker asked for
// is not found.
constexpr const char *kMainMarker = "CarPosition_Main";
// Put in front of each collection's cinematic moment name before TryToPlayICECam hashes it, so the
// names given to PlayICECam must carry this prefix too.
constexpr const char *ICEFECameraPrefix = "FEICECAM_";

const unsigned ICECamStartEnterAnim = FEHashUpper("START_ENTER");
const unsigned ICECamFinishMessage = FEHashUpper("ICE_CAMERA_DONE");

// GetSafehouseType builds a list of hashes in this order and uses the matching index to read Kind
// from here, so both must keep the same order.
const struct {
    const char *Name;
    eSafehouse Kind;
} kSafehouses[] = {
    {"CarPosition_Muscle", eSafehouse_Muscle},
    {"CarPosition_Tuner", eSafehouse_Tuner},
    {"CarPosition_Exotic", eSafehouse_Exotic},
    {"CarPosition_CarLot_Muscle", eSafehouse_CarLot_Muscle},
    {"CarPosition_CarLot_Tuner", eSafehouse_CarLot_Tuner},
    {"CarPosition_CarLot_Exotic", eSafehouse_CarLot_Exotic},
    {"CarPosition_CarLot_Druvex", eSafehouse_CarLot_Druvex},
    {"CarPosition_Main", eSafehouse_Main},
    {"CarPosition_Generic", eSafehouse_Generic},
    {"CarPosition_CarClass", eSafehouse_CarClass},
};

bMatrix4 Identity() {
    bMatrix4 m;
    m.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
    m.v1 = bVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    m.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

// Degrees to 16-bit angle units, in integers as the stage's data gives them.
unsigned short DegreesToAngle(int degrees) {
    // The cast wraps modulo 65536, so a full turn equals zero: 90 gives 16384, 360 gives 65536 and
    // so 0, and -90 gives -16384, stored as 49152. The multiplication comes first because dividing
    // first would lose every angle below 360.
    return static_cast<unsigned short>(degrees * 65536 / 360);
}

// The shot event keeps the name's pointer until it is processed.
const char *KeepShotName(const char *name) {
    // Eight buffers are used in turn, so a returned name stays intact until the eighth call after
    // it. Names longer than 127 characters are cut.
    static char kept[8][128];
    static unsigned next = 0;
    char *slot = kept[next++ % 8];
    std::snprintf(slot, sizeof kept[0], "%s", name);
    return slot;
}

// Looks in the fecameras class alone. Key 0 stands for "no collection" throughout this code and is
// refused before the lookup.
bool CollectionExists(uint32_t key) {
    return key && Attrib::FindCollection(Attrib::Gen::fecameras::ClassKey(), key);
}

// A setting that cannot be read counts as not wide.
bool Widescreen() {
    int wide = 0;
    return gTheDALManager.GetInt(DAL_OPTIONS_WIDESCREEN, wide) && wide != 0;
}

bool InGameMode(int mode) {
    return FEManager::mInstance && FEManager::mInstance->IsGameMode(mode);
}

// Gives the first word of a framing collection's name. The table is searched from the top, so the
// earlier row wins if two modes are active together, and "main" covers any mode without a row.
const char *ModeWord() {
    static const struct {
        int Mode;
        const char *Word;
    } kWords[] = {
        {FE_GAME_MODE_CAR_CUSTOMIZE, "customize"}, {FE_GAME_MODE_CAREER, "career"},
        {FE_GAME_MODE_QUICK_RACE, "quickrace"},    {FE_GAME_MODE_ONLINE, "online"},
        {FE_GAME_MODE_OPTIONS, "options"},         {FE_GAME_MODE_CAR_LOT, "carlot"},
        {FE_GAME_MODE_STATISTICS, "statistics"},   {FE_GAME_MODE_CREW, "crew"},
    };
    for (const auto &w : kWords)
        if (InGameMode(w.Mode))
            return w.Word;
    return "main";
}

// The package's framing collection by its name: "<mode>_0_<name>", or its
// "_WS" one on a wide screen.
uint32_t ScreenInfoByName(const FEPackage *package) {
    const char *file = package ? package->GetName() : nullptr;
    if (!file)
        return 0;
    // The last four characters of the package name are dropped as its extension, without checking
    // what they are. In mode "main", a package called "Garage.fng" has length 10, keeps 6 and
    // gives "main_0_Garage". The key is then made from the lower-case form, so the case of the
    // package name does not matter.
    char name[128];
    const size_t len = std::strlen(file);
    const int keep = len > 4 ? static_cast<int>(len - 4) : 0;
    std::snprintf(name, sizeof name, "%s_%d_%.*s", ModeWord(), 0, keep, file);
    // The wide variant is optional: when its collection does not exist, the plain name below is
    // used.
    if (Widescreen()) {
        char wide[136];
        std::snprintf(wide, sizeof wide, "%s_WS", name);
        const uint32_t key = Attrib::StringToLowerCaseKey(wide);
        if (CollectionExists(key))
            return key;
    }
    const uint32_t key = Attrib::StringToLowerCaseKey(name);
    return CollectionExists(key) ? key : 0;
}

// The car type a preset's vehicle names, or 0 with a message when the
// disc has no such car.
int PresetCarType(uint32_t key, const Attrib::Gen::presetride &preset) {
    // A car type's number is the hash of its model name, so the type is computed from the
    // vehicle's MODEL and then accepted only if the car table has a name for it.
    const Attrib::Gen::pvehicle vehicle(preset.CarType());
    const char *model = vehicle.GetConstCollection() ? vehicle.MODEL().GetString() : nullptr;
    const uint32_t type = model ? bStringHash(model) : 0;
    if (type && GetCarTypeName(static_cast<CarType>(type)))
        return static_cast<int>(type);
    bPrintf("FeGarageMain: preset 0x%08X names no known car type (%s): left out\n", key,
            model ? model : "no vehicle");
    return 0;
}

} // namespace

// The order matters here. The mover must exist before SetTrackPositionMarker, which passes it the
// car position, and the marker name must be set before FindSafehouseInfo reads it. HandleTick
// comes last because it uses the loader, the rendering car and the mover.
FeGarageMain::FeGarageMain(ScreenConstructorData *data) : MenuScreen(data) {
    spInstance = this;
    const unsigned map =
        bEnableRightStickInFrontend ? cFEngJoyInput::kActionMapRightStick : cFEngJoyInput::kActionMap;
    for (int port = 0; port < 2; ++port) {
        mActionQ[port] = new ActionQueue(port, map, "FeGarageMain", false);
        mActionQ[port]->Enable(true);
    }
    mGarageCarLoader = GarageCarLoader::GetInstance();
    mGarageCarLoader->Init();
    mRenderingCar = new FrontEndRenderingCar(nullptr, ViewID);
    // Stays hidden until HandleTick has initialised it from a loaded ride; before that there is no
    // car to draw.
    mRenderingCar->Visible = 0;
    mpCameraMover = new SelectCarCameraMover(ViewID);
    SetTrackPositionMarker(kMainMarker);
    // With the second argument true the camera starts in this pose instead of travelling to it.
    ApplyCamera(FindSafehouseCameraInfo(FindSafehouseInfo()), true);
    SetSelectCarLighting(0, 0.0f, 0);
    HandleTick();
}

// Another instance may have taken over spInstance by now, so it is cleared only when it still
// points here. The mover, the rendering car and both queues are owned and deleted; the loader came
// from GetInstance and is left alone.
FeGarageMain::~FeGarageMain() {
    if (spInstance == this)
        spInstance = nullptr;
    sCarlotLocation = 0;
    delete mpCameraMover;
    mpCameraMover = nullptr;
    delete mRenderingCar;
    mRenderingCar = nullptr;
    for (ActionQueue *&q : mActionQ) {
        delete q;
        q = nullptr;
    }
}

// Cases that break go on to the base class afterwards. The two movie messages and 0x84378BEF
// return early, so MenuScreen does not see them.
void FeGarageMain::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    switch (msg) {
    case 0xC98356BA: // the tick
        HandleMouseInput();
        HandleJoyEvents();
        break;
    case 0xD0678849:
        HandleJoyEvents();
        break;
    case kHideForMovie:
        // The flag is needed besides hiding the car, because UpdateRenderingCarParameters checks
        // it on each tick and keeps the car hidden while it is set.
        HideEntireScreen = 1;
        DisableCarRendering();
        ShowScreen(false);
        return;
    case kShowAfterMovie:
        HideEntireScreen = 0;
        ShowScreen(true);
        return;
    case 0x84378BEF:
        return;
    default:
        break;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

// The loader goes first because HandleTick reads its IsDifferent flag to decide whether a car can
// be switched in.
void FeGarageMain::Update() {
    mGarageCarLoader->Update();
    HandleTick();
    HandleICE();
}

// The marker's name, in lower case, doubles as the key of its safehouse collection. Markers
// without such a collection use the default one.
uint32_t FeGarageMain::FindSafehouseInfo() const {
    const uint32_t key = Attrib::StringToLowerCaseKey(mTrackPositionMarkerName);
    return CollectionExists(key) ? key : kDefaultSafehouse;
}

// Two steps: the safehouse collection does not hold the pose itself, its cam_angle refers to a
// second fecameras collection that does. A missing link at either step gives the default camera.
uint32_t FeGarageMain::FindSafehouseCameraInfo(uint32_t key) const {
    if (!CollectionExists(key))
        return kDefaultCamera;
    const Attrib::Gen::fecameras screen(key);
    const uint32_t camera = screen.cam_angle().GetCollectionKey();
    return CollectionExists(camera) ? camera : kDefaultCamera;
}

// Takes the camera collection's orbit, look-at, roll and field of view as
// the mover's desired pose (and its current one too when asked).
void FeGarageMain::ApplyCamera(uint32_t cameraKey, bool current) {
    if (!mpCameraMover)
        return;
    const Attrib::Gen::fecameras cam(cameraKey);
    // This vector is not a point: it carries vertical orbit, horizontal orbit and radius, in that
    // order. The one below is a real look-at position.
    bVector3 angles(cam.cam_orbit_vertical(), cam.cam_orbit_horizontal(), cam.cam_orbit_radius());
    bVector3 look(cam.cam_lookat_x(), cam.cam_lookat_y(), cam.cam_lookat_z());
    if (current)
        mpCameraMover->SetCurrentOrientation(angles, cam.cam_roll_angle(), cam.cam_fov(), look);
    // After a jump the current and desired poses are equal, so the animation speed is 0. Otherwise
    // the collection's speed, damping and periods shape the move.
    mpCameraMover->SetDesiredOrientation(angles, cam.cam_roll_angle(), cam.cam_fov(), look,
                                         current ? 0.0f : cam.cam_anim_speed(), cam.cam_damping(),
                                         cam.cam_periods());
}

// Returns the key of the collection that frames this package, or 0. HandleTick takes 0 as "no
// framing": it stops the orbit and forgets the last screen.
uint32_t FeGarageMain::FindScreenInfo(FEPackage *package) {
    if (!package)
        return 0;
    if (InGameMode(FE_GAME_MODE_CAR_CUSTOMIZE) || InGameMode(FE_GAME_MODE_PART_SELECT) ||
        InGameMode(FE_GAME_MODE_COLOUR_CHOOSER_PAINT) || InGameMode(FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT) ||
        InGameMode(FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT)) {
        // Those screens give their own camera.
        uint32_t key = 0;
        // The sculpting screen is asked before the vinyl one, so its slider camera wins if both
        // exist.
        if (InGameMode(FE_GAME_MODE_CAR_CUSTOMIZE)) {
            if (FE_Autosculpt::sInstance)
                key = FE_Autosculpt::sInstance->GetCurrentSliderCam();
            else if (FeVinylSelection::sInstance)
                key = FeVinylSelection::sInstance->GetCurrentRegionCam();
        } else if (InGameMode(FE_GAME_MODE_PART_SELECT)) {
            if (FECustomizeStateManager::sInstance)
                key = FECustomizeStateManager::sInstance->mCameraKey;
        } else if (FECustomizePaint::sInstance) {
            key = FECustomizePaint::sInstance->mCameraKey;
        }
        // There is no fallback to the package name in these modes: a key that is 0 or unknown
        // gives 0 even if a collection named after the package exists.
        return CollectionExists(key) ? key : 0;
    }
    // The package's own framing comes first. A package without one, such as a dialog over a menu,
    // takes the framing of the package at the base of the stack.
    if (const uint32_t key = ScreenInfoByName(package))
        return key;
    FEPackage *base = cFEng::mInstance ? cFEng::mInstance->FindPackageAtBase() : nullptr;
    // The shot gradient frames nothing: the screen above it does.
    if (base && base->GetNameHash() == kGradientPackage)
        base = base->GetNext();
    // If the base is the package itself, its name has already been tried above.
    if (!base || base == package)
        return 0;
    return ScreenInfoByName(base);
}

// One step of the scene. The ride switch comes before the camera and the placement, so a car that
// has just arrived is placed in the same tick.
void FeGarageMain::HandleTick() {
    gCarCustomizeManager.UpdateGarageRideInfo(false);
    // Both conditions are needed: the state says this screen asked for a car, and IsDifferent says
    // the loader has one to give. Clearing the state makes the switch happen once per request.
    if (mCarState == GARAGE_CAR_WAITING_FOR_LOAD && mGarageCarLoader->IsDifferent) {
        mGarageCarLoader->Switch();
        mCarState = GARAGE_CAR_NONE;
        RideInfo *current = mGarageCarLoader->GetCurrentRideInfo();
        if (current && current->Type != 0 && mRenderingCar) {
            // Initialise first, then show; the other way round could draw the former car again.
            // The message tells the packages that the car is ready.
            mRenderingCar->ReInit(current);
            EnableCarRendering();
            if (cFEng::mInstance)
                cFEng::mInstance->QueuePackageMessage(kCarLoaded, nullptr, nullptr);
        }
    }
    FEPackage *control = cFEng::mInstance ? cFEng::mInstance->FindPackageWithControl() : nullptr;
    mScreenKey = FindScreenInfo(control);
    if (mScreenKey) {
        mCameraKey = FindScreenCameraInfo();
        // The pose is applied once per screen, not on each tick, so the player's own rotation is
        // not overwritten. While a shot plays, mScreenKeyCamIsSetTo is left unchanged, so the test
        // passes on a later tick once the shot has ended.
        if (mScreenKey != mScreenKeyCamIsSetTo && CollectionExists(mCameraKey) && !mICECamPlaying) {
            mScreenKeyCamIsSetTo = mScreenKey;
            const Attrib::Gen::fecameras screen(mScreenKey);
            // The screen's collection supplies the rotation rules, while the pose, blur and focus
            // come from the camera collection it leads to.
            bUserRotate = screen.UserRotate();
            mOrbitH = screen.OrbitSpeed();
            mCarRotateSpeed = screen.CarRotateSpeed();
            bUserHasRotatedThisScreen = false;
            ApplyCamera(mCameraKey, false);
            UpdateDepthOfField();
        }
    } else {
        // Forgetting the key means that the same screen gets its camera applied afresh when it
        // returns.
        mOrbitH = 0.0f;
        mScreenKeyCamIsSetTo = 0;
    }
    // The blur is added again on each tick, using the key of the last camera found, even when no
    // screen frames the view now.
    if (View *view = View::GetView(ViewID))
        if (view->ScreenEffects)
            view->ScreenEffects->AddScreenEffect(SE_FE_BLUR, Attrib::Gen::fecameras(mCameraKey).cam_blur(),
                                                 1.0f, 1.0f, 1.0f);
    // mOrbitH has two sources: the screen's own orbit speed, sent to the mover here, and the
    // stick, sent by HandleJoyEvents. This branch is left out when the user may rotate, so the two
    // do not compete.
    if (mOrbitH != 0.0f && !bUserRotate && !CarGuysCamera && mpCameraMover)
        mpCameraMover->SetHRotateSpeed(mOrbitH, false);
    // The speed is in turns per second. At 0.1 and a step of 0.05 seconds the turn is 0.1 * 0.05 *
    // 65535 = 327.675, cut to 327 angle units. The cast to 16 bits wraps a full circle back to
    // zero.
    if (mCarRotateSpeed != 0.0f) {
        const float turn = mCarRotateSpeed * RealTimeElapsed * 65535.0f;
        mCarPosition.Angle = static_cast<uint16_t>(mCarPosition.Angle + static_cast<int>(turn));
    }
    if (mRenderingCar)
        UpdateRenderingCarParameters(mRenderingCar);
    CheckTweakables();
}

void FeGarageMain::CheckTweakables() {
    if (DoVehicleDBPoolStats)
        DoVehicleDBPoolStats = 0;
    if (MaxOutCarParts)
        MaxOutCarParts = 0;
    if (MaxOutVinyls)
        MaxOutVinyls = 0;
}

// Reads mCameraKey, which HandleTick must have set before the call. Nothing changes while camera
// updates are stopped.
void FeGarageMain::UpdateDepthOfField() {
    View *view = View::GetView(ViewID);
    Camera *camera = view ? view->GetCamera() : nullptr;
    if (!camera || Camera::StopUpdating)
        return;
    const Attrib::Gen::fecameras cam(mCameraKey);
    camera->SetFocalDistance(cam.FocusNear());
    camera->SetDepthOfField(cam.FocusFar());
}

void FeGarageMain::HandleJoyEvents() {
    // With a split screen, only the pad that controls the front package may turn the camera;
    // otherwise both ports are read.
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split);
    int first = 0, last = 1;
    if (split) {
        FEPackage *control = cFEng::mInstance ? cFEng::mInstance->FindPackageWithControl() : nullptr;
        const int port = control ? cFEng::MapControlMaskToJoyport(control->Controllers) : -1;
        // When no single port can be found, the method leaves and the events stay in their queues.
        if (port != 0 && port != 1)
            return;
        first = last = port;
    }
    for (int port = first; port <= last; ++port) {
        ActionQueue *q = mActionQ[port];
        while (q && !q->IsEmpty()) {
            ActionRef action = q->GetAction();
            const int id = action.ID();
            // The id and value are read before PopAction removes the entry. A disconnected pad
            // counts as zero, so its leftover events cannot keep the camera turning.
            const float value = q->IsConnected() && action.IsValid() ? action->data : 0.0f;
            q->PopAction();
            // The event has already been popped, so input on a screen without user rotation is
            // thrown away and does not pile up for the next one.
            if (!bUserRotate && !CarGuysCamera)
                continue;
            // Until the player really moves something, zero readings are skipped while all speeds
            // are zero. After the first movement they must pass, because a zero is what stops the
            // rotation.
            if (!bUserHasRotatedThisScreen && value == 0.0f && mOrbitV == 0.0f && mOrbitH == 0.0f &&
                mZoom == 0.0f)
                continue;
            // Opposite directions share one signed field, so the latest event decides: up at 0.5
            // sets mOrbitV to 0.5, and down at 0.5 sets it to -0.5.
            switch (id) {
            case FRONTENDACTION_RUP:
                mOrbitV = value;
                break;
            case FRONTENDACTION_RDOWN:
                mOrbitV = -value;
                break;
            case FRONTENDACTION_RLEFT:
                mOrbitH = value;
                break;
            case FRONTENDACTION_RRIGHT:
                mOrbitH = -value;
                break;
            case FRONTENDACTION_LTRIGGER:
                ZoomCameraView(value, true);
                break;
            case FRONTENDACTION_RTRIGGER:
                ZoomCameraView(value, false);
                break;
            default:
                break;
            }
            if (mpCameraMover) {
                mpCameraMover->SetVRotateSpeed(mOrbitV, false);
                mpCameraMover->SetHRotateSpeed(mOrbitH, false);
            }
            if (mOrbitV != 0.0f || mOrbitH != 0.0f || mZoom != 0.0f)
                bUserHasRotatedThisScreen = true;
        }
    }
}

// Each trigger keeps its own value, positive for out and negative for in, and the stronger one
// sets the speed. With out at 0.3 and in at 0.8 the fields are 0.3 and -0.8, so mZoom is -0.8;
// letting go of "in" then gives 0.3. An equal, non-zero pair leaves mZoom as it was.
void FeGarageMain::ZoomCameraView(float value, bool out) {
    if (!bUserZoom)
        return;
    if (out)
        mZoomOut = value;
    else
        mZoomIn = -value;
    const float a = std::fabs(mZoomOut), b = std::fabs(mZoomIn);
    if (a == 0.0f && b == 0.0f)
        mZoom = 0.0f;
    else if (a > b)
        mZoom = mZoomOut;
    else if (b > a)
        mZoom = mZoomIn;
    if (mpCameraMover)
        mpCameraMover->SetZoomSpeed(mZoom, false);
}

float FeGarageMain::GetHorizontalCameraAngle() const {
    return mpCameraMover ? mpCameraMover->CurrentCameraData.OrbitHAngle : 0.0f;
}

// The hashes are computed once, on the first call. Numbered markers set by HandleICE have no row
// in the table, so they give eSafehouse_None.
eSafehouse FeGarageMain::GetSafehouseType() const {
    static std::vector<uint32_t> hashes = [] {
        std::vector<uint32_t> h;
        for (const auto &s : kSafehouses)
            h.push_back(bStringHash(s.Name));
        return h;
    }();
    const uint32_t mine = bStringHash(mTrackPositionMarkerName);
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] == mine)
            return kSafehouses[i].Kind;
    return eSafehouse_None;
}

// On failure the former position stays in place, which lets callers try a second name.
bool FeGarageMain::FindMarker(const char *name) {
    TrackPositionMarker *marker = GetTrackPositionMarker(bStringHash(name), 0);
    if (!marker)
        return false;
    mCarPosition = *marker;
    // The copy also took the marker's list links. They are cleared because the copy is not a
    // member of that list.
    mCarPosition.Next.set(nullptr);
    mCarPosition.Prev.set(nullptr);
    mTrackPosition = marker->Position;
    return true;
}

// If the marker is unknown, the car stands at the main one but the stored name stays as requested,
// so FindSafehouseInfo can still find a collection for it. A null name is stored as empty.
void FeGarageMain::SetTrackPositionMarker(const char *name) {
    std::snprintf(mTrackPositionMarkerName, sizeof mTrackPositionMarkerName, "%s", name ? name : "");
    if (!FindMarker(mTrackPositionMarkerName))
        FindMarker(kMainMarker);
    if (mpCameraMover)
        mpCameraMover->SetCarPosition(mTrackPosition);
}

void FeGarageMain::EnableCarRendering() {
    if (mRenderingCar)
        mRenderingCar->Visible = 1;
}

void FeGarageMain::DisableCarRendering() {
    if (mRenderingCar)
        mRenderingCar->Visible = 0;
}

bool FeGarageMain::IsCarRendering() const {
    return mRenderingCar && mRenderingCar->Visible;
}

AutoSculpt *FeGarageMain::GetAutosculpt() {
    return mRenderingCar ? mRenderingCar->GetAutoSculpt() : nullptr;
}

RideInfo *FeGarageMain::GetRideInfo() {
    return mGarageCarLoader->GetCurrentRideInfo();
}

RideInfo *FeGarageMain::GetLoadingRideInfo() {
    return mGarageCarLoader->GetLoadingRideInfo();
}

// Makes the other brake parts follow the front caliper. Its kit number is put into each name
// pattern, so kit 3 looks for "BRAKE_KIT03_BRAKE_REAR" and the two matching rotors. Without a
// valid caliper, or with kit 0, nothing changes.
void FeGarageMain::HandleSpecialCustomization(RideInfo *ride, FECustomizationRecord *record,
                                              BLUEPRINT_NUMBER blueprint) {
    DBCarPart *caliper = ride ? ride->GetPart(CARSLOTID_BRAKE_CALIPER_FRONT) : nullptr;
    if (!caliper || !caliper->isValid || caliper->kitNum == 0)
        return;
    static const struct {
        const char *Format;
        int Slot;
    } kMatching[] = {
        {"BRAKE_KIT%02d_BRAKE_REAR", CARSLOTID_BRAKE_CALIPER_REAR},
        {"BRAKEROTOR_KIT%02d_BRAKEROTOR_FRONT", CARSLOTID_BRAKE_ROTOR_FRONT},
        {"BRAKEROTOR_KIT%02d_BRAKEROTOR_REAR", CARSLOTID_BRAKE_ROTOR_REAR},
    };
    const int kit = caliper->kitNum;
    for (const auto &m : kMatching) {
        char name[64];
        std::snprintf(name, sizeof name, m.Format, kit);
        DBCarPart *part =
            CarPartDB.GetCarPart("SpecialCaseCustPart", ride->Type, m.Slot, bStringHash(name), nullptr, -1);
        // A kit may lack one of the parts; that slot then keeps what it has.
        if (!part || !part->isValid)
            continue;
        ride->SetPart(m.Slot, part, true);
        // Presets come without a record, so for them only the ride changes. For a stable car the
        // part is also stored as installed under this blueprint and added to the inventory.
        if (record) {
            record->SetInstalledPart(m.Slot, part, blueprint);
            record->AddPartToInventory(m.Slot, part);
        }
    }
}

void FeGarageMain::SetRideInfo(RideInfo *ride, FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    RideInfo *current = mGarageCarLoader->GetCurrentRideInfo();
    // The car is hidden and the loading message sent only when the car type changes. A new part on
    // the same type leaves the present car in view while the load runs.
    if (ride && (!current || current->Type != ride->Type)) {
        DisableCarRendering();
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(kCarLoading, nullptr, nullptr);
    }
    if (ride)
        ride->SetAutoSculptLoading(FEAutosculptStateManager::sInstance != nullptr);
    // Shape changes may take the short way only if no load is under way; otherwise the loaded ride
    // would later replace the car and the change with it.
    const bool pending = mCarState == GARAGE_CAR_WAITING_FOR_LOAD || mGarageCarLoader->GetLoadingRideInfo();
    if (ride && AutoSculpt::mFastSculptEnabled && !pending && current && current->Type == ride->Type &&
        mRenderingCar) {
        // Only the shape changed: no reload.
        AutoSculpt *sculpt = mRenderingCar->GetAutoSculpt();
        FE_Autosculpt *screen = FE_Autosculpt::sInstance;
        // The reset must come before the copy, since the copy puts the ride's shape over the whole
        // object. The screen's region number is first mapped to the part's own.
        if (mAutosculptResetHack && screen && screen->GetPart())
            sculpt->ResetAutosculptChanges(
                ride, screen->GetPart()->MapSelectableRegionToRegion(screen->GetCurrentRegion()));
        *sculpt = ride->mAutoSculpt;
        return;
    }
    // The matching brakes are fitted before the ride goes to the loader, so they are part of what
    // is loaded.
    HandleSpecialCustomization(ride, record, blueprint);
    mGarageCarLoader->LoadRideInfo(ride);
    // A null ride or type 0 leaves nothing to wait for, so HandleTick will not try to switch.
    mCarState = ride && ride->Type != 0 ? GARAGE_CAR_WAITING_FOR_LOAD : GARAGE_CAR_NONE;
}

// The handle may name a car in the player's stable or be the key of a presetride collection; the
// stable is tried first. mCarHandle changes only at the end, so each early return leaves the
// former handle in place.
void FeGarageMain::SetRideInfo(uint32_t handle, BLUEPRINT_NUMBER blueprint) {
    // No car is requested while a movie player exists.
    if (MoviePlayer::gPlayer)
        return;
    UserProfile *profile = UserProfile::Get(0);
    FEPlayerCarDB *stable = profile ? &profile->GetCarStable() : nullptr;
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    bTempHeapObject<RideInfo> temp;
    RideInfo *ride = temp.get();
    if (!ride)
        return;
    FECustomizationRecord *record = nullptr;
    if (car) {
        stable->BuildRideForPlayer(handle, 0, ride, blueprint);
        record = stable->GetCustomizationRecordByHandle(car->Customization);
    } else {
        // A garage preset that is not one of the stable's cars.
        const Attrib::Gen::presetride preset(handle);
        // The type is checked before Init, so a preset whose car is not in the car table is
        // refused here.
        if (!preset.GetConstCollection() || !PresetCarType(handle, preset))
            return;
        ride->Init(preset, CarRenderUsage_Player, 0, 0, 0, nullptr);
    }
    SetRideInfo(ride, record, blueprint);
    mCarHandle = handle;
}

void FeGarageMain::LoadSimCar(const Attrib::Gen::pvehicle &attributes, RideInfo *ride,
                              Physics::Info::PerformanceMatching *matching) {
    if (FESimActivity::sFESimActivity)
        FESimActivity::sFESimActivity->LoadSimCar(attributes, ride, matching);
}

void FeGarageMain::UnloadSimCar() {
    FESimActivity::UnloadSimCar();
}

// Collects the presets that can be shown and picks one by index.
void FeGarageMain::ShowRandomCar() {
    const Attrib::Class *presets = Attrib::Database::sThis
                                       ? Attrib::Database::Get().GetClass(Attrib::Gen::presetride::ClassKey())
                                       : nullptr;
    if (!presets)
        return;
    std::vector<uint32_t> keys;
    for (Attrib::Key key = presets->GetFirstCollection(); key; key = presets->GetNextCollection(key)) {
        const Attrib::Gen::presetride preset(presets->GetCollection(key));
        // The parent is compared first, so PresetCarType prints its message only for presets meant
        // for this list.
        if (preset.GetParent() == kRandomCarParent && PresetCarType(key, preset))
            keys.push_back(key);
    }
    // An empty list has no valid index, so the displayed car stays.
    if (keys.empty())
        return;
    SetRideInfo(keys[static_cast<size_t>(bRandom(static_cast<int>(keys.size())))], BLUEPRINT1);
}

// Resetting the state keeps HandleTick from switching in a ride that was on its way.
void FeGarageMain::CancelCarLoad() {
    mCarState = GARAGE_CAR_NONE;
    mGarageCarLoader->CancelCarLoad();
    mCarHandle = kNoCar;
}

// Turns the marker's data and the car's wheel layout into the matrices used for drawing. It runs
// at the end of each tick, after the heading has moved.
void FeGarageMain::UpdateRenderingCarParameters(FrontEndRenderingCar *car) {
    if (car->mRideInfo.Type == 0 || HideEntireScreen || !mGarageCarLoader->GetCurrentRideInfo()) {
        DisableCarRendering();
        return;
    }
    if (CarTypeInfoArrayUpdated)
        CarTypeInfoArrayUpdated = 0;
    bVector4 wheels[4];
    float radii[4];
    float sumR = 0.0f, sumZ = 0.0f;
    for (unsigned i = 0; i < 4; ++i) {
        if (!car->LookupWheelPosition(i, &wheels[i]))
            wheels[i] = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
        // The fourth component must be 1 because this vector later becomes the translation row of
        // the wheel matrix.
        wheels[i].w = 1.0f;
        if (!car->LookupWheelRadius(i, radii[i]))
            radii[i] = 1.5f;
        sumR += radii[i];
        sumZ += wheels[i].z;
    }
    // Height is the mean radius minus the mean wheel height, which is how far the body's origin
    // sits above the ground. Radii of 0.35 with wheels at z -0.25 give 0.35 + 0.25 = 0.6. With no
    // wheel data at all, the fallbacks give 1.5.
    car->Height = sumR * 0.25f - sumZ * 0.25f;
    bMatrix4 m = Identity();
    // Param packs two tilts in whole degrees: the low 16 bits turn about X, the high 16 bits about
    // Y. 0x00020005 means 5 degrees about X and 2 about Y.
    const unsigned param = static_cast<unsigned>(mCarPosition.Param);
    eRotateX(&m, &m, DegreesToAngle(static_cast<int>(param & 0xFFFF)));
    eRotateY(&m, &m, DegreesToAngle(static_cast<int>(param >> 16)));
    // The heading is cut to whole degrees, so a slowly turning car moves in steps of one degree:
    // 16384 gives 90, while 100 gives 0.
    const int headingDegrees = mCarPosition.Angle * 360 / 65536;
    eRotateZ(&m, &m, DegreesToAngle(headingDegrees));
    car->BodyMatrix = m;
    const float lift = car->Height - 0.275f;
    // The lift follows the body's own up axis, m.v2, and not the world's, so a tilted car still
    // rests on its wheels. With a height of 0.6 the lift is 0.325.
    car->Position = bVector4(mCarPosition.Position.x + m.v2.x * lift, mCarPosition.Position.y + m.v2.y * lift,
                             mCarPosition.Position.z + m.v2.z * lift, 1.0f);
    car->LightsOn = 0;
    car->CopLightsOn = 0;
    for (int i = 0; i < 4; ++i) {
        bMatrix4 w = Identity();
        // Only wheels 0 and 1 steer. The turn is made before the wheel's position is written, so
        // each one turns about its own centre.
        if (i < 2)
            eRotateZ(&w, &w, DegreesToAngle(static_cast<int>(CarSelectTireSteerAngle)));
        w.v3 = wheels[i];
        car->TireMatrices[i] = w;
        car->BrakeMatrices[i] = w;
    }
    // Comes last because the body matrix, position and wheel matrices must all be set by then.
    car->UpdateRenderMatrix();
}

// The name is put in upper case because TryToPlayICECam hashes its candidates that way. On a wide
// screen "feicecam_intro" is tried as "FEICECAM_INTRO_WS" and then as "FEICECAM_INTRO". A null
// name becomes an empty string.
bool FeGarageMain::PlayICECam(const char *name) {
    char upper[128];
    size_t n = 0;
    for (; name && name[n] && n < sizeof upper - 1; ++n)
        upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    upper[n] = 0;
    bool started = false;
    if (Widescreen()) {
        char wide[136];
        std::snprintf(wide, sizeof wide, "%s_WS", upper);
        started = TryToPlayICECam(bStringHash(wide));
    }
    if (!started)
        started = TryToPlayICECam(bStringHash(upper));
    // The sound goes by the plain name, even when the wide version of the shot was started.
    if (started)
        FESound::Play(upper);
    return started;
}

// Hashes cannot be turned back into names, so each collection's full name is built and hashed
// until one matches. The first match wins.
bool FeGarageMain::TryToPlayICECam(uint32_t hash) {
    const Attrib::Class *cls = Attrib::Database::sThis
                                   ? Attrib::Database::Get().GetClass(Attrib::Gen::feicecameras::ClassKey())
                                   : nullptr;
    if (!cls)
        return false;
    for (Attrib::Key key = cls->GetFirstCollection(); key; key = cls->GetNextCollection(key)) {
        const Attrib::Gen::feicecameras cam(cls->GetCollection(key));
        char name[128];
        std::snprintf(name, sizeof name, "%s%s", ICEFECameraPrefix,
                      cam.ECinematicMoment() ? cam.ECinematicMoment() : "");
        for (char *p = name; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (bStringHash(name) != hash)
            continue;
        // From here on HandleTick leaves the camera to the shot. Clearing the screen key makes it
        // apply the screen's own pose again afterwards.
        mICECamPlaying = true;
        mScreenKeyCamIsSetTo = 0;
        // These three values are kept for HandleICE, which acts on them as the shot advances.
        mCarPosMarkerId = cam.CarPositionMarker();
        mTimeToMoveCarPos = cam.TimeToMoveCar();
        mTimeToStartFEngEnter = cam.TimeToStartFEngEnter();
        // The name is a local array, so the event is given a copy that outlives this call.
        ECinematicMoment::Create(KeepShotName(name), 0, 14);
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(hash, "FEICEGradient.fng", nullptr);
        return true;
    }
    return false;
}

// Carries out the timed steps of the running shot. Without a camera take there is no time to
// compare with, and nothing happens.
void FeGarageMain::HandleICE() {
    ICETake *take = TheICEManager.GetCameraTake();
    if (!take)
        return;
    const float t = take->fParameter;
    // A time of 0 means that no step is due. Setting it back to 0 before acting makes the car move
    // once per shot, although t stays past the mark on later ticks.
    if (mTimeToMoveCarPos != 0.0f && t >= mTimeToMoveCarPos) {
        mTimeToMoveCarPos = 0.0f;
        char name[32];
        // Marker id 3 gives "CarPosition_3". If it is not found, the stored name is changed to the
        // main marker along with the position, unlike in SetTrackPositionMarker.
        std::snprintf(name, sizeof name, "CarPosition_%d", mCarPosMarkerId);
        std::snprintf(mTrackPositionMarkerName, sizeof mTrackPositionMarkerName, "%s", name);
        if (!FindMarker(name)) {
            std::snprintf(mTrackPositionMarkerName, sizeof mTrackPositionMarkerName, "%s", kMainMarker);
            FindMarker(kMainMarker);
        }
    }
    if (mTimeToStartFEngEnter != 0.0f && t >= mTimeToStartFEngEnter) {
        mTimeToStartFEngEnter = 0.0f;
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(ICECamStartEnterAnim, nullptr, nullptr);
    }
}

// The old mover is deleted, so pointers to it must not be kept. The playing flag has to be cleared
// before ICECamFinished, which returns at once while it is set.
SelectCarCameraMover *FeGarageMain::CreateNewCameraMover() {
    delete mpCameraMover;
    mpCameraMover = new SelectCarCameraMover(ViewID);
    bVector3 at;
    GetTrackPosition(at);
    mpCameraMover->SetCarPosition(at);
    mICECamPlaying = false;
    ICECamFinished();
    return mpCameraMover;
}

void FeGarageMain::ICECamFinished() {
    if (mICECamPlaying)
        return;
    FEPackage *control = cFEng::mInstance ? cFEng::mInstance->FindPackageWithControl() : nullptr;
    const char *name = control ? control->GetName() : nullptr;
    // The message is addressed to the package in control, so it is sent only if there is one with
    // a name.
    if (cFEng::mInstance && name) {
        cFEng::mInstance->QueuePackageMessage(ICECamFinishMessage, name, nullptr);
    }
    // If the shot ended before HandleICE reached the enter time, the enter animation is started
    // now; otherwise the menu would miss it. A time of 0 shows that it was already sent.
    if (mTimeToStartFEngEnter != 0.0f) {
        mTimeToStartFEngEnter = 0.0f;
        if (cFEng::mInstance && name)
            cFEng::mInstance->QueuePackageMessage(ICECamStartEnterAnim, name, nullptr);
    }
    // Sent whether or not a package was found, so the loading screen is told to go away in either
    // case.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
}

// The flag is set even without a package name, so it records the last request and not whether the
// script ran.
void FeGarageMain::ShowBlackPoly() {
    if (const char *package = GetPackageName())
        FE::Object::SetScript(package, FEHashUpper("BLACK_POLY_FRAME"), FEHashUpper("SHOW"), true);
    mBlackPolyVisible = true;
}

void FeGarageMain::HideBlackPoly() {
    if (const char *package = GetPackageName())
        FE::Object::SetScript(package, FEHashUpper("BLACK_POLY_FRAME"), FEHashUpper("HIDE"), true);
    mBlackPolyVisible = false;
}
