#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Camera/Camera.hpp"

#include <cmath>

int Camera::StopUpdating = 0;

Camera Player1Camera;
Camera Player2Camera;
Camera FlailerCamera;
Camera Player1RVMCamera;
Camera testCam;

namespace {
constexpr bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(0, 0, 0, 1)};
} // namespace

Camera::Camera() {
    CurrentKey.Matrix = PreviousKey.Matrix = VelocityKey.Matrix = kIdentity;
}

void Camera::SetCameraMatrix(const bMatrix4 &matrix, float) {
    PreviousKey = CurrentKey;
    CurrentKey.Matrix = matrix;
}

bool Camera::ProjectNormalized(const bVector3 *world, bVector2 *screen) const {
    const bMatrix4 &m = CurrentKey.Matrix;
    const bVector3 &p = *world;
    // Row vectors: p' = p x M.
    const float cx = p.x * m.v0.x + p.y * m.v1.x + p.z * m.v2.x + m.v3.x;
    const float cy = p.x * m.v0.y + p.y * m.v1.y + p.z * m.v2.y + m.v3.y;
    const float cz = p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + m.v3.z;
    screen->x = 0.0f;
    screen->y = 0.0f;
    const float half = std::tan(static_cast<float>(CurrentKey.FieldOfView) * (3.14159265f / 65536.0f));
    if (!(cz > 0.0f) || !(half > 0.0f))
        return false;
    screen->x = cx / (cz * half);
    screen->y = -cy / (cz * half * 0.75f);
    return true;
}

void CameraMover::Render(View *view) {
    FrameTraceNote("CameraMover::Render", view ? view->GetID() : -1, Type);
}

void RenderCameraMovers(View *view) {
    if (view && !view->CameraMoverList.IsEmpty())
        view->CameraMoverList.GetHead()->Render(view);
}
