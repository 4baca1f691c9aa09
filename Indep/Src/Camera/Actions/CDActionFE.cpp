/*
 * Builds two camera actions, one for the garage and one for the race start. The garage action does
 * its work in its constructor, turning the view's last camera pose into orbit settings relative to
 * the car and giving them to a mover that the garage screen creates and keeps. The race start
 * action creates its own mover from the director's start position and angle, and deletes it.
 * Neither action has per-frame work; the director reaches the movers through GetMover.
 */
#include "Camera/Actions/CDActionFE.hpp"

#include "Camera/Camera.hpp"
#include "Camera/CameraVector.hpp"
#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "Camera/Movers/ShowcaseCameraMover.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "Render/View.hpp"

#include <cmath>

using namespace CameraVector;

namespace {

// A full turn is 65536 units, so 16384 becomes 90 degrees.
float AngleToDegrees(bAngle a) {
    return static_cast<float>(a) * 360.0f / 65536.0f;
}

} // namespace

FASTMEM_CLASS_OPERATORS(CDActionFE)
FASTMEM_CLASS_OPERATORS(CDActionRaceStart)

CameraAI::Action *CDActionFE::Construct(CameraAI::Director *director) {
    if (!director || !FeGarageMain::spInstance)
        return nullptr;
    // The first player whose render port is this view decides the result; without settings the
    // action is declined and no later player is tried.
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player->GetRenderPort() == director->GetViewID())
            return player->GetSettings() ? new CDActionFE(director) : nullptr;
    return nullptr;
}

CDActionFE::CDActionFE(CameraAI::Director *director) {
    FeGarageMain *garage = FeGarageMain::spInstance;
    View *view = View::GetView(director->GetViewID());
    const Camera *camera = view ? view->GetCamera() : nullptr;
    bVector3 car;
    garage->GetTrackPosition(car);
    // These defaults stand when the view has no camera: eye and target coincide, so the orbit
    // radius is 0 and the field of view stays 40 degrees.
    bVector3 eye(0.0f, 0.0f, 0.0f), target(0.0f, 0.0f, 0.0f), dir(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    float fov = 40.0f;
    if (camera) {
        // Eye and target are taken relative to the car, because the orbit is described around it.
        eye = Sub(*camera->GetPosition(), car);
        target = Sub(*camera->GetTarget(), car);
        dir = *camera->GetDirection();
        up = *camera->GetUpVec();
        fov = AngleToDegrees(camera->GetFieldOfView());
    }
    const float radius = Len(Sub(eye, target));
    const float V = AngleToDegrees(bATan(dir.z, std::sqrt(dir.x * dir.x + dir.y * dir.y)));
    const float H = AngleToDegrees(bATan(dir.y, dir.x));
    bVector3 right;
    const bVector3 z(0.0f, 0.0f, 1.0f);
    // The cross product with world up gives a level sideways axis; how far the camera's up vector
    // leans along it is the sine of the roll.
    bCross(&right, &z, &dir);
    right = Unit(right);
    const float lean = -(up.x * right.x + up.y * right.y + up.z * right.z);
    const float roll = AngleToDegrees(bASin(lean));
    bVector3 angles(V, H, radius);
    SelectCarCameraMover *mover = garage->CreateNewCameraMover();
    mover->SetCurrentOrientation(angles, roll, fov, target);
    // The desired pose equals the current one, so the orbit starts at rest where the last camera
    // stood.
    mover->SetDesiredOrientation(angles, roll, fov, target, 0.0f, 0.0f, 0);
}

Attrib::StringKey CDActionFE::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionFE");
    return key;
}

CameraMover *CDActionFE::GetMover() {
    return FeGarageMain::spInstance ? FeGarageMain::spInstance->GetCameraMover() : nullptr;
}

CameraAI::Action *CDActionRaceStart::Construct(CameraAI::Director *director) {
    return director ? new CDActionRaceStart(director) : nullptr;
}

CDActionRaceStart::CDActionRaceStart(CameraAI::Director *director) {
    mMover =
        new RaceStartCameraMover(director->GetViewID(), &director->mStartPosition, director->mStartAngle);
    mMover->ResetState();
}

CDActionRaceStart::~CDActionRaceStart() {
    delete mMover;
    mMover = nullptr;
}

Attrib::StringKey CDActionRaceStart::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionRaceStart");
    return key;
}

CameraMover *CDActionRaceStart::GetMover() {
    return mMover;
}
