/*
 * Builds the fixed table of views and handles what a single view owns. Each element of the table
 * takes its ID and name from its own position when it is constructed. Camera movers are hooked
 * into and out of a view's list, with their link pointers telling whether they are attached, and
 * the tunnel query reads the view's rain record when there is one.
 */
#include "Render/View.hpp"

#include "Camera/Camera.hpp"
#include "World/Rain.hpp"

#include <cstddef>

// Indexed by EVIEW_ID, so the order has to follow that enum.
const char *const View::sViewNames[NUM_EVIEWS] = {
    "EVIEW_FLAILER",
    "EVIEW_PLAYER1",
    "EVIEW_PLAYER2",
    "EVIEW_PLAYER1_RVM",
    "EVIEW_SNAP",
    "EVIEW_PLAYER1_REFLECTION",
    "EVIEW_PLAYER2_REFLECTION",
    "EVIEW_PLAYER1_GLOW",
    "EVIEW_PLAYER2_GLOW",
    "EVIEW_PLAYER1_TIREBLUR0",
    "EVIEW_PLAYER1_TIREBLUR1",
    "EVIEW_PLAYER1_TIREBLUR2",
    "EVIEW_PLAYER1_TIREBLUR3",
    "EVIEW_PLAYER1_SMOKE",
    "EVIEW_PLAYER2_SMOKE",
    "EVIEW_PLAYER1_PIP",
    "EVIEW_PLAYER1_SPECULAR",
    "EVIEW_PLAYER2_SPECULAR",
    "EVIEW_ANTI_ALIAS",
    "EVIEW_HEADLIGHT_P1",
    "EVIEW_HEADLIGHT_P2",
    "EVIEW_QUADRANT_TOP_LEFT",
    "EVIEW_QUADRANT_TOP_RIGHT",
    "EVIEW_QUADRANT_BOTTOM_LEFT",
    "EVIEW_QUADRANT_BOTTOM_RIGHT",
    "EVIEW_DEPTHTEXTURE",
    "EVIEW_HDR_SCENE",
    "EVIEW_SHADOWMAP1",
    "EVIEW_SHADOWMAP2",
    "EVIEW_SHADOWPROJ1",
    "EVIEW_SHADOWPROJ2",
    "EVIEW_LIGHTPROJ1",
    "EVIEW_LIGHTPROJ2",
    "EVIEW_SHADOWMAPCAR1",
    "EVIEW_SHADOWMAPCAR2",
    "EVIEW_SHADOWPROJCAR1",
    "EVIEW_SHADOWPROJCAR2",
    "EVIEW_LIGHTPROJCAR1",
    "EVIEW_LIGHTPROJCAR2",
    "EVIEW_LIGHTSTREAKS",
    "EVIEW_SHADOWMATTE",
    "EVIEW_ENVMAP0F",
    "EVIEW_ENVMAP0R",
    "EVIEW_ENVMAP0B",
    "EVIEW_ENVMAP0L",
    "EVIEW_ENVMAP0U",
    "EVIEW_ENVMAP0D",
};

View View::sViews[NUM_EVIEWS];

View::View() {
    // The index comes from the element's address: sViews[3] gets ID 3 and the name
    // "EVIEW_PLAYER1_RVM".
    const ptrdiff_t id = this - sViews;
    if (id >= 0 && id < NUM_EVIEWS)
        SetID(static_cast<int>(id), sViewNames[id]);
}

bool View::AttachGameCameraMover(CameraMover *mover) {
    // A non-null Next means the mover is already in a list; adding it again would break that
    // list's links.
    if (!mover || mover->Next)
        return false;
    CameraMoverList.AddHead(mover);
    return true;
}

void View::UnattachGameCameraMover(CameraMover *mover) {
    if (!mover || !mover->Next)
        return;
    mover->Remove();
    // Null links mark the mover as free, which is what the checks in attach and unattach test.
    mover->Next = mover->Prev = nullptr;
}

int View::AmIinATunnel(int flag) const {
    if (!Precipitation)
        return 0;
    if (flag == 0)
        return Precipitation->inTunnel;
    return Precipitation->inTunnel || Precipitation->inOverpass;
}
