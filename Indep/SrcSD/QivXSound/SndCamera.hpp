#pragma once
// The listener side of game audio. Once per audio frame it samples, for each
// of the two player views, the view's camera and the player's car into
// static members that the 3D position controllers, the state managers and a
// few world readers use, and turns the camera director's current action
// into the mixer camera state. Index 0 is player 1, index 1 player 2.

#include "AttribSys/AttribStringKey.hpp"
#include "Nokra/bVector.hpp"

class Camera;
class QivXTunerCar;

class SndCamera {
public:
    static constexpr int kMaxPlayers = 2;
    // The mixer's jump camera state (DMIX_JYX_JUMP_CAM).
    static constexpr int kJumpCam = 3;

    // Players with a car that has a car state this frame.
    static int NumPlayers;
    static QivXTunerCar *m_PLayerCars[kMaxPlayers];
    static Camera *m_pCams[kMaxPlayers];
    static int m_CurCamState[kMaxPlayers];
    static int m_PrevCamState[kMaxPlayers];
    // The camera action in force, and the one last reported.
    static Attrib::StringKey m_CamAction[kMaxPlayers];
    static Attrib::StringKey m_NewCamAction[kMaxPlayers];
    static bVector3 m_CurCamPos[kMaxPlayers];
    static bVector3 m_CurCamDir[kMaxPlayers];
    static bVector3 m_CurCamTarget[kMaxPlayers];
    static bVector3 m_v3WorldCamVel[kMaxPlayers];
    static bVector2 m_NormCamDir[kMaxPlayers];
    static bVector2 m_AvergeCamDir[kMaxPlayers];
    static bVector2 m_WorldCamPos[kMaxPlayers];
    static bVector2 m_AveragedCamPos[kMaxPlayers];
    static bVector3 m_v3WorldCarPos[kMaxPlayers];
    static bVector3 m_v3WorldCarDir[kMaxPlayers];
    static bVector3 m_v3WorldCarVel[kMaxPlayers];
    static float m_WorldCarVel[kMaxPlayers]; // speed
    static bVector2 m_WorldCarPos[kMaxPlayers];
    static bVector2 m_CenteredCarPos[kMaxPlayers];
    static bVector2 m_NormCarDir[kMaxPlayers];
    static bVector2 m_CenteredCamPos[kMaxPlayers];
    static bVector2 m_AverageCarPos[kMaxPlayers];

    // The camera of the player's view; player 1's when that player has none.
    static Camera *GetCam(int player);
    // Once a frame from the audio root.
    static void UpdateCameras();

private:
    static void UpdateCamState(int p);
};

// Tells the sound camera of player view 1 or 2 which camera action runs;
// other views are ignored.
void SetNewSndCamAction(Attrib::StringKey action, int view);
