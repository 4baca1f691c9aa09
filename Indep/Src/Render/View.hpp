#pragma once
// The render views: one per player and the front end's.

#include <cstddef>

#include "UTL/UTLVector.hpp"

class Camera;
class CameraMover;

enum eViewID {
    EVIEW_FIRST = 0,
    EVIEW_PLAYER1 = 1,
    EVIEW_PLAYER2 = 2,
    NUM_RENDER_VIEWS = 4,
};

class View {
public:
    static View sViews[NUM_RENDER_VIEWS];
    // The view of an id, or null.
    static View *GetView(int id) { return id >= 0 && id < NUM_RENDER_VIEWS ? &sViews[id] : nullptr; }

    Camera *pCamera = nullptr;
    // Movers in order; the first one drives the camera.
    CameraMover *GetFirstCameraMover() const { return mNumMovers > 0 ? mMovers[0] : nullptr; }
    bool AttachCameraMover(CameraMover *mover);
    void DetachCameraMover(CameraMover *mover);

private:
    static constexpr int kMaxMovers = 4;
    CameraMover *mMovers[kMaxMovers] = {};
    int mNumMovers = 0;
};
