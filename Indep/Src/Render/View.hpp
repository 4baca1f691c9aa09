#pragma once
// The game's 47 fixed views (players, rear-view mirror, reflections,
// environment-map faces, ...), each an eView with the game's own records.

#include "Lumivex/eView.hpp"

class Rain;
class ScreenEffectDB;
class FacePixelation;

enum EVIEW_ID {
    EVIEW_NONE = -1,
    EVIEW_FLAILER = 0,
    EVIEW_PLAYER1 = 1,
    EVIEW_PLAYER2 = 2,
    EVIEW_PLAYER1_RVM = 3,
    EVIEW_SNAP = 4,
    EVIEW_PLAYER1_REFLECTION = 5,
    EVIEW_PLAYER2_REFLECTION = 6,
    EVIEW_PLAYER1_GLOW = 7,
    EVIEW_PLAYER2_GLOW = 8,
    EVIEW_PLAYER1_TIREBLUR0 = 9,
    EVIEW_PLAYER1_TIREBLUR1 = 10,
    EVIEW_PLAYER1_TIREBLUR2 = 11,
    EVIEW_PLAYER1_TIREBLUR3 = 12,
    EVIEW_PLAYER1_SMOKE = 13,
    EVIEW_PLAYER2_SMOKE = 14,
    EVIEW_PLAYER1_PIP = 15,
    EVIEW_PLAYER1_SPECULAR = 16,
    EVIEW_PLAYER2_SPECULAR = 17,
    EVIEW_ANTI_ALIAS = 18,
    EVIEW_HEADLIGHT_P1 = 19,
    EVIEW_HEADLIGHT_P2 = 20,
    EVIEW_QUADRANT_TOP_LEFT = 21,
    EVIEW_QUADRANT_TOP_RIGHT = 22,
    EVIEW_QUADRANT_BOTTOM_LEFT = 23,
    EVIEW_QUADRANT_BOTTOM_RIGHT = 24,
    EVIEW_DEPTHTEXTURE = 25,
    EVIEW_HDR_SCENE = 26,
    EVIEW_SHADOWMAP1 = 27,
    EVIEW_SHADOWMAP2 = 28,
    EVIEW_SHADOWPROJ1 = 29,
    EVIEW_SHADOWPROJ2 = 30,
    EVIEW_LIGHTPROJ1 = 31,
    EVIEW_LIGHTPROJ2 = 32,
    EVIEW_SHADOWMAPCAR1 = 33,
    EVIEW_SHADOWMAPCAR2 = 34,
    EVIEW_SHADOWPROJCAR1 = 35,
    EVIEW_SHADOWPROJCAR2 = 36,
    EVIEW_LIGHTPROJCAR1 = 37,
    EVIEW_LIGHTPROJCAR2 = 38,
    EVIEW_LIGHTSTREAKS = 39,
    EVIEW_SHADOWMATTE = 40,
    EVIEW_ENVMAP0F = 41,
    EVIEW_ENVMAP0R = 42,
    EVIEW_ENVMAP0B = 43,
    EVIEW_ENVMAP0L = 44,
    EVIEW_ENVMAP0U = 45,
    EVIEW_ENVMAP0D = 46,
    EVIEW_FIRST = 0,
    EVIEW_LAST = 46,
    EVIEW_FIRST_RENDER = 1,
    EVIEW_LAST_RENDER = 46,
    EVIEW_FIRST_PLAYER = 1,
    EVIEW_LAST_PLAYER = 2,
    EVIEW_FIRST_RVM = 3,
    EVIEW_LAST_RVM = 3,
    EVIEW_FIRST_ENVMAP = 41,
    EVIEW_LAST_ENVMAP = 46,
    NUM_EVIEWS = 47,
    NUM_RENDER_VIEWS = 46,
    NUM_PLAYER_VIEWS = 2,
    NUM_RVM_VIEWS = 1,
};

class View : public eView {
public:
    static View sViews[NUM_EVIEWS];
    static const char *const sViewNames[NUM_EVIEWS];

    View();

    // The view of an id, or null.
    static View *GetView(int id) { return id >= 0 && id < NUM_EVIEWS ? &sViews[id] : nullptr; }
    static View *Get(int id) { return GetView(id); }

    // The front mover drives the camera; the latest attached is in front,
    // and a mover is on at most one view.
    bool AttachGameCameraMover(CameraMover *mover);
    void UnattachGameCameraMover(CameraMover *mover);

    unsigned int NumCopsInView = 0;
    unsigned int NumCopsTotal = 0;
    unsigned int NumCopsCherry = 0;
    Rain *Precipitation = nullptr;
    ScreenEffectDB *ScreenEffects = nullptr;
    // From the view's rain state: flag 0 asks for a tunnel only, any other
    // flag for a tunnel or an overpass; 0 without rain state.
    int AmIinATunnel(int flag) const;
    FacePixelation *mFacePixelation = nullptr;
};
