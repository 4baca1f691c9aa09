/*
 * Drives a showcase camera from the pad while one screen is up. Start pushes the screen, and its
 * construction sets up the layout, the camera and one action queue per port. From then on each
 * screen tick drains the queues into rotation speeds and focus moves, while the pad handlers apply
 * tilt and roll in single steps. Both paths reach the camera through GetCameraMover, which may
 * return null. The destructor frees the queues and the flow's own camera mover and stops the
 * garage's.
 */
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"

#include "Camera/Camera.hpp"
#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FePhotoModeMenuScreen.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"

#include <cmath>

namespace {

// This is 360 / 65536, so a full turn is 65536 units and 16384 units give 90 degrees.
constexpr float kAngleToDegrees = 0.0054931640625f;

int ControllingPlayer() {
    return FEManager::mInstance ? FEManager::mInstance->mCurrControllingPlayer : 0;
}

float AngleDegrees(float x, float y) {
    // The cast to 16 bits wraps negative angles into the range from 0 up to but not including 360
    // degrees: -16384 becomes 49152, which gives 270.
    return static_cast<float>(static_cast<uint16_t>(bATan(x, y))) * kAngleToDegrees;
}

} // namespace

FEPhotoModeStateManager::FEPhotoModeStateManager(FEStateManager *parent, int entry, unsigned int carHandle)
    : FEStateManager(parent, entry), mCarHandle(carHandle) {
    sInstance = this;
}

FEPhotoModeStateManager::~FEPhotoModeStateManager() {
    // The loop takes each pointer by reference, so clearing q clears the array slot itself.
    for (ActionQueue *&q : mActionQ) {
        delete q;
        q = nullptr;
    }
    // The garage outlives its use here, so its rotate and zoom flags and both speeds are reset; a
    // speed left set would keep its camera turning after the flow has gone.
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        garage->bUserRotate = false;
        garage->bUserZoom = false;
        if (SelectCarCameraMover *mover = garage->GetCameraMover()) {
            mover->SetVRotateSpeed(0.0f, false);
            mover->SetHRotateSpeed(0.0f, false);
        }
    }
    // Only the mover made in SetupCamera is deleted; the garage's mover is borrowed.
    delete mpCameraMover;
    mpCameraMover = nullptr;
    // A newer photo mode flow may already have registered itself, since a finished flow is deleted
    // later than it ends. Its pointer must then stay.
    if (sInstance == this)
        sInstance = nullptr;
}

void FEPhotoModeStateManager::Start() {
    if (mEntryPoint == PHOTOMODE_SHOWCASE)
        EnterShowcase();
}

void FEPhotoModeStateManager::EnterShowcase() {
    Push(kPackageName, PHOTOMODE_SHOWCASE);
}

void FEPhotoModeStateManager::HandleScreenConstructed() {
    // The setup needs both the showcase state and a live screen object. Until it has run,
    // mbScreenConstructed stays false and HandleScreenTick does nothing.
    if (mCurState != PHOTOMODE_SHOWCASE || !FePhotoModeMenuScreen::sInstance)
        return;
    SetupScreen();
    mbScreenConstructed = true;
    SetupCamera();
    SetupActionQueues();
}

void FEPhotoModeStateManager::SetupScreen() {
    FePhotoModeMenuScreen *screen = FePhotoModeMenuScreen::sInstance;
    if (!screen)
        return;
    // Starts at 0 so that the standard layout is chosen when GetInt leaves the value alone.
    int widescreen = 0;
    gTheDALManager.GetInt(kWidescreenOption, widescreen);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(widescreen ? FePhotoModeMenuScreen::kPhotoModeWideScreen
                                                         : FePhotoModeMenuScreen::kPhotoModeStandardScreen,
                                              kPackageName, nullptr);
    screen->SetIsShowingControls(false);
    screen->HideTakePhotoButton();
}

// The flow's own mover wins over the garage's. Before SetupCamera has run neither is set and the
// result is null, so callers check it.
SelectCarCameraMover *FEPhotoModeStateManager::GetCameraMover() const {
    if (mpCameraMover)
        return mpCameraMover;
    return mGarage ? mGarage->GetCameraMover() : nullptr;
}

// Borrows the garage's camera when there is a garage. Otherwise it makes a mover, reads heading
// and pitch from the current camera key, and aims it at the local player's vehicle, or at the
// mover's own target when there is no vehicle.
void FEPhotoModeStateManager::SetupCamera() {
    mGarage = FeGarageMain::spInstance;
    if (mGarage) {
        // The orbit goes on from where the garage's camera is.
        mViewID = mGarage->ViewID;
        return;
    }
    mViewID = FEManager::mInstance && ControllingPlayer() == 1 ? 2 : 1;
    delete mpCameraMover;
    mpCameraMover = new SelectCarCameraMover(mViewID);
    Camera *camera = mpCameraMover->GetCamera();
    // Without a camera there is no key to read, so the new mover keeps the placement it was built
    // with.
    if (!camera)
        return;
    const bVector4 &r = camera->GetCurrentKey().Matrix.v0;
    const bVector3 eye = camera->GetCurrentKey().Position;
    const float heading = AngleDegrees(r.x, r.y);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    const float pitch = AngleDegrees(length, r.z);
    // This copy is the fallback car position; it is replaced below only if the local player has a
    // vehicle.
    bVector3 car = *mpCameraMover->GetTarget();
    mpCameraMover->SetCarPosition(car);
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *simable = player ? player->GetSimable() : nullptr;
    if (IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr) {
        const UMath::Vector3 &p = vehicle->GetPosition();
        // Reorders the vehicle's axes into the camera's: a position of (1, 2, 3) becomes (3, -1,
        // 2).
        car = bVector3(p.z, -p.x, p.y);
        mpCameraMover->SetCarPosition(car);
    }
    const float dx = car.x - eye.x, dy = car.y - eye.y, dz = car.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The third component carries the distance from eye to car, not an angle.
    bVector3 angles(pitch, heading, d);
    // Scales the offset to unit length, with a zero vector when eye and car coincide, to avoid
    // dividing by zero. An offset of (3, 4, 0) has d = 5 and gives (0.6, 0.8, 0).
    bVector3 lookAt = d > 0.0f ? bVector3(dx / d, dy / d, dz / d) : bVector3(0.0f, 0.0f, 0.0f);
    mpCameraMover->SetCurrentOrientation(angles, 0.0f, 50.0f, lookAt);
}

void FEPhotoModeStateManager::SetupActionQueues() {
    const unsigned map =
        bEnableRightStickInFrontend ? cFEngJoyInput::kActionMapRightStick : cFEngJoyInput::kActionMap;
    const int controlling =
        FEManager::mInstance ? FEManager::mInstance->GetCurrControllingPlayerJoyPort() : 0;
    for (int port = 0; port < 2; ++port) {
        // Deleting first lets the setup run again for a rebuilt screen without leaking the earlier
        // queue.
        delete mActionQ[port];
        mActionQ[port] = new ActionQueue(port, map, "FePhotoModeMenuScreen", false);
        mActionQ[port]->Enable(false);
        // Queues start disabled and only the controlling port's is enabled, but a controlling
        // value of 4 or more enables both. With 1 only the second queue listens; with -1 neither
        // does.
        if (port == controlling || controlling >= 4)
            mActionQ[port]->Enable(true);
    }
    if (FePhotoModeMenuScreen *screen = FePhotoModeMenuScreen::sInstance)
        screen->ShowDPadHelp(IsPlayerUsingAWheel());
}

void FEPhotoModeStateManager::UpdateActionQueues() {
    SelectCarCameraMover *mover = GetCameraMover();
    for (ActionQueue *q : mActionQ) {
        while (q && !q->IsEmpty()) {
            ActionRef action = q->GetAction();
            // The ID and value are read before PopAction removes the entry they come from.
            const int id = action.ID();
            const float value = action.IsValid() ? action->data : 0.0f;
            q->PopAction();
            // The queue is drained even without a mover, so old input does not pile up and play
            // back later.
            if (!mover)
                continue;
            // Opposite directions share one speed and differ in sign: a value of 0.5 on down sets
            // a vertical speed of -0.5. Because the speed is set and not added to, the last action
            // handled in a tick decides.
            switch (id) {
            case FRONTENDACTION_UP:
                mover->SetVRotateSpeed(value, false);
                break;
            case FRONTENDACTION_DOWN:
                mover->SetVRotateSpeed(-value, false);
                break;
            case FRONTENDACTION_LEFT:
                mover->SetHRotateSpeed(value, false);
                break;
            case FRONTENDACTION_RIGHT:
                mover->SetHRotateSpeed(-value, false);
                break;
            case FRONTENDACTION_LTRIGGER:
                mover->MoveFocus(value, FOCUS_LEFT);
                break;
            case FRONTENDACTION_RTRIGGER:
                mover->MoveFocus(value, FOCUS_RIGHT);
                break;
            default:
                break;
            }
        }
    }
}

void FEPhotoModeStateManager::HandleScreenTick() {
    if (mbScreenConstructed)
        UpdateActionQueues();
}

bool FEPhotoModeStateManager::CanTakePhoto() const {
    return ControllingPlayer() == 0;
}

bool FEPhotoModeStateManager::IsPlayerUsingAWheel() const {
    // Falls back to -1, unlike SetupActionQueues, which falls back to port 0. A negative port is
    // never cast to JoystickPort and counts as no wheel.
    const int port = FEManager::mInstance ? FEManager::mInstance->GetCurrControllingPlayerJoyPort() : -1;
    return port >= 0 && IsJoystickTypeWheel(static_cast<JoystickPort>(port));
}

void FEPhotoModeStateManager::HandlePadAccept() {
    // Counts every request, including those from a player who may not take a photo.
    ++mPhotoRequests;
    if (CanTakePhoto())
        TakePhoto();
}

void FEPhotoModeStateManager::HandlePadBack() {
    FESound::PlayId(2);
    // The exit point is stored now, but the parent receives it only after the pushed screen has
    // been destroyed.
    Exit(PHOTOMODE_BACK, true);
}

void FEPhotoModeStateManager::HandlePadUp() {
    // One press is one fixed step, with the direction in the enum and not in the sign, while the
    // queued actions set speeds that last.
    if (SelectCarCameraMover *mover = GetCameraMover())
        mover->Tilt(1.0f, TILT_UP);
}

void FEPhotoModeStateManager::HandlePadDown() {
    if (SelectCarCameraMover *mover = GetCameraMover())
        mover->Tilt(1.0f, TILT_DOWN);
}

void FEPhotoModeStateManager::HandlePadLeft(unsigned) {
    if (SelectCarCameraMover *mover = GetCameraMover())
        mover->Dutch(1.0f, DUTCH_LEFT);
}

void FEPhotoModeStateManager::HandlePadRight(unsigned) {
    if (SelectCarCameraMover *mover = GetCameraMover())
        mover->Dutch(1.0f, DUTCH_RIGHT);
}

void FEPhotoModeStateManager::HandlePadStart() {
    // The flag is kept here and then copied to the screen. It starts false, which matches what
    // SetupScreen tells the screen.
    mbIsShowingControls = !mbIsShowingControls;
    if (FePhotoModeMenuScreen *screen = FePhotoModeMenuScreen::sInstance)
        screen->SetIsShowingControls(mbIsShowingControls);
    FESound::PlayId(1);
}

void FEPhotoModeStateManager::HandlePadButton4() {
    GoToReplayMode();
}

void FEPhotoModeStateManager::HandleOnlineDisconnect() {
    if (FePhotoModeMenuScreen *screen = FePhotoModeMenuScreen::sInstance)
        screen->HideTakePhotoButton();
}
