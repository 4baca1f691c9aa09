#include "QivXSound/SndCamera.hpp"

int SndCamera::NumPlayers = 0;
bVector3 SndCamera::m_v3WorldCarPos[kMaxPlayers];
bVector3 SndCamera::m_v3WorldCarDir[kMaxPlayers];
float SndCamera::m_WorldCarVel[kMaxPlayers];
bVector3 SndCamera::m_CurCamPos[kMaxPlayers];
QivXTunerCar *SndCamera::m_PLayerCars[kMaxPlayers];
int SndCamera::m_CurCamState[kMaxPlayers];
unsigned int SndCamera::m_CurCamAction[kMaxPlayers];

void SetNewSndCamAction(Attrib::StringKey action, int view) {
    if (view == 1 || view == 2)
        SndCamera::m_CurCamAction[view - 1] = action.mHash32;
}
