#include "Render/View.hpp"

View View::sViews[NUM_RENDER_VIEWS];

bool View::AttachCameraMover(CameraMover *mover) {
    if (!mover || mNumMovers >= kMaxMovers)
        return false;
    mMovers[mNumMovers++] = mover;
    return true;
}

void View::DetachCameraMover(CameraMover *mover) {
    for (int i = 0; i < mNumMovers; ++i) {
        if (mMovers[i] != mover)
            continue;
        for (int j = i + 1; j < mNumMovers; ++j)
            mMovers[j - 1] = mMovers[j];
        mMovers[--mNumMovers] = nullptr;
        return;
    }
}
