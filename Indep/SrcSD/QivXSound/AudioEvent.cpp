#include "QivXSound/AudioEvent.hpp"

#include <cmath>

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

namespace Sound {

float DistanceToView(const bVector3 *position) {
    float best = 100000.0f;
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        View *view = View::GetView(id);
        CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
        Camera *camera = mover ? mover->GetCamera() : nullptr;
        if (!camera)
            continue;
        const bVector3 &c = camera->GetCurrentKey().Position;
        const float dx = position->x - c.x, dy = position->y - c.y, dz = position->z - c.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best)
            best = d;
    }
    return best;
}

} // namespace Sound
