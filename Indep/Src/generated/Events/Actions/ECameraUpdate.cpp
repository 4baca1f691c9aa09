#include "generated/Events/ECameraUpdate.hpp"

#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"

void ECameraUpdate::OnProcess() {
    // The directors choose first, then the movers place the cameras.
    CameraAI::Update(fRealTimeDelta);
    Camera::UpdateAll(fRealTimeDelta);
}
