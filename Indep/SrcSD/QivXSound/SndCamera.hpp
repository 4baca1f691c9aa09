#pragma once
// What the sound cameras keep of each player's car, in the renderer's frame.

#include "Nokra/bVector.hpp"

class SndCamera {
public:
    static constexpr int kMaxPlayers = 2;

    static int NumPlayers;
    static bVector3 m_v3WorldCarPos[kMaxPlayers];
    static bVector3 m_v3WorldCarDir[kMaxPlayers];
    static float m_WorldCarVel[kMaxPlayers]; // speed
    // Each view's listener camera state; kJumpCam while the jump camera plays.
    static constexpr int kJumpCam = 3;
    static int m_CurCamState[kMaxPlayers];
};
