#pragma once
// A view's camera slot given a test camera of its own for the test's length.

#include "Camera/Camera.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"

#include <cstdint>

struct ViewSlot {
    explicit ViewSlot(int id)
        : view(View::GetView(id)), camera(view->pCamera), active(view->Active), rain(view->Precipitation) {
        view->pCamera = &own;
    }
    ~ViewSlot() {
        view->pCamera = camera;
        view->Active = active;
        view->Precipitation = rain;
    }
    ViewSlot(const ViewSlot &) = delete;
    ViewSlot &operator=(const ViewSlot &) = delete;
    View *view;
    Camera *camera;
    int8_t active;
    Rain *rain;
    Camera own;
};
