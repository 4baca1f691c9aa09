/*
 * Sets the fade colour of the first player's camera to zero in each component; without a view,
 * mover or camera nothing happens.
 */
#include "generated/Events/EMagicBlackCurtainOff.hpp"

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

void EMagicBlackCurtainOff::OnConstruct() {
    View *view = View::GetView(EVIEW_PLAYER1);
    CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
    if (Camera *camera = mover ? mover->GetCamera() : nullptr)
        camera->GetCurrentKey().FadeColor = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
}
