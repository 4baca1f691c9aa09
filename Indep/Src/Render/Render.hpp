#pragma once
// The render module: the renderer's start-up as the game calls it, the work
// just before and after the core draws a frame, and polygon statistics.

#include "Nokra/bVector.hpp"

class View;
class eView;
class eModel;

class Render {
public:
    // Last frame's police counts of player 1's view.
    static unsigned int NumCopsActiveView;
    static unsigned int NumCopsActiveTotal;
    static unsigned int NumCopsActiveCherry;
    // Read by the car render connections: 1.0 with no flagged police car,
    // never below 0.25.
    static float RenderModifier;
    static unsigned int WindowReflectionID[2];
    // Each player's car as last drawn: forward direction, position and its
    // vehicle render connection.
    static bVector3 Pdir[2];
    static bVector3 Ppos[2];
    static void *Pcar[2];

    // The renderer core, the flare pool, the display system, animation.
    static void Init();
    static void PostGlobalChunkInit();
    static void Close() {}
    static void PreDisplay();
    static void PostDisplay();
    static void RenderICE() {}
    static void RenderDebug(View *) {}
    static void RenderDebug(eView *view);
    static void RenderDebugTopology(View *) {}
    static void RenderDebugTopology(eView *view);
    // Seconds for scrolling textures: the wall clock in the front end, the
    // world clock elsewhere.
    static float GetScrollTime();

    static void SetWindowReflectionID(View *, unsigned int) {}
    static unsigned int GetWindowReflectionID(int player) {
        return player >= 0 && player < 2 ? WindowReflectionID[player] : 0;
    }
    static const bVector3 *GetRenderCarDir(int player) {
        return player >= 0 && player < 2 ? &Pdir[player] : nullptr;
    }
    static const bVector3 *GetRenderCarPos(int player) {
        return player >= 0 && player < 2 ? &Ppos[player] : nullptr;
    }
    static void *GetRenderCar(int player) { return player >= 0 && player < 2 ? Pcar[player] : nullptr; }
};

// The crash fade of the visual treatment (the over-cliff effect).
void Render_EnableCrashVisualTreatment(bool on);

// The render car information of one player view: direction, position and
// connection of the player's drawn car; left as they were when none.
void GetGlobalRenderCarInfo(View *view, bVector3 *dir, bVector3 *pos, void **car);

enum polyCountEnum {
    POLY_COUNT_MAIN_CAR = 0,
    POLY_COUNT_REFLECTION_CAR = 1,
    POLY_COUNT_RVM_CAR = 2,
    POLY_COUNT_MAIN_SCENERY = 3,
    POLY_COUNT_ENVMAP_SCENERY = 4,
    POLY_COUNT_REFLECTION_SCENERY = 5,
    POLY_COUNT_RVM_SCENERY = 6,
    POLY_COUNT_SHADOW_SCENERY = 7,
    POLY_COUNT_MAIN_WORLDMODEL = 8,
    POLY_COUNT_REFLECTION_WORLDMODEL = 9,
    POLY_COUNT_RVM_WORLDMODEL = 10,
    POLY_COUNT_OTHER = 11,
    NUM_POLY_COUNT_TYPES = 12,
};
extern int PolyCounts[NUM_POLY_COUNT_TYPES];
extern int ModelCounts[NUM_POLY_COUNT_TYPES];
void AddPolyCount(polyCountEnum category, eModel *model);

class PhotoListener;
struct PhotoMode {
    int mState;
    unsigned char *mBufferPtr;
    unsigned int mBufferSize;
    PhotoListener *mListener;
};
extern PhotoMode gPhotoMode;
