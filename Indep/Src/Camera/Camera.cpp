#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Camera/Camera.hpp"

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

void CameraMover::Render(View *view) {
    FrameTraceNote("CameraMover::Render", view ? view->GetID() : -1, Type);
}

void RenderCameraMovers(View *view) {
    if (view && !view->CameraMoverList.IsEmpty())
        view->CameraMoverList.GetHead()->Render(view);
}
