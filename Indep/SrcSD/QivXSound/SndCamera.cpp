#include "QivXSound/SndCamera.hpp"

int SndCamera::NumPlayers = 0;
bVector3 SndCamera::m_v3WorldCarPos[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCarDir[kMaxPlayers];
float SndCamera::m_WorldCarVel[kMaxPlayers];
int SndCamera::m_CurCamState[kMaxPlayers];
