#pragma once
// What the sound cameras keep of each player's car, in the renderer's frame.

#include "AttribSys/AttribStringKey.hpp"
#include "Nokra/bVector.hpp"

class QivXTunerCar;

class SndCamera {
public:
    static constexpr int kMaxPlayers = 2;

    static int NumPlayers;
    static bVector3 m_v3WorldCarPos[kMaxPlayers];
    static bVector3 m_v3WorldCarDir[kMaxPlayers];
    static float m_WorldCarVel[kMaxPlayers]; // speed
    // Each view's listener position, and its player's car sound state (null
    // when there is none).
    static bVector3 m_CurCamPos[kMaxPlayers];
    static QivXTunerCar *m_PLayerCars[kMaxPlayers];
    // Each view's listener camera state; kJumpCam while the jump camera plays.
    static constexpr int kJumpCam = 3;
    static int m_CurCamState[kMaxPlayers];
    // The camera action each player view runs (its name key; 0 for none).
    static unsigned int m_CurCamAction[kMaxPlayers];
    // Once a frame from the audio root; the cameras' states come with the
    // sound cameras.
    static void UpdateCameras() {}
};

// Tells the sound camera of player view 1 or 2 which camera action runs;
// other views are ignored.
void SetNewSndCamAction(Attrib::StringKey action, int view);
