#include "Animation/AnimChooser.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRacer.hpp"

#include <cstring>
#include <strings.h>

int CAnimChooser::eTypeStringToEnum(const char *name) {
    static const struct {
        const char *mName;
        int mType;
    } kTypes[] = {
        {"Intro", 1},   {"Arrest", 2},         {"Outro", 3},         {"Moment", 5},
        {"PIP", 6},     {"UcapPIP", 7},        {"Ucap", 8},          {"Countdown", 9},
        {"Career", 10}, {"MomentDynamic", 11}, {"FinishCam", 12},    {"HUB", 13},
        {"Replay", 14}, {"HUB_Challenge", 15}, {"HUB_Pinkslip", 16}, {"Crowd", 17},
    };
    if (!name)
        return 0;
    for (const auto &t : kTypes)
        if (strcasecmp(t.mName, name) == 0)
            return t.mType;
    return 0;
}

void CAnimChooser::ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack) {
    if (!sceneName)
        return;
    if (eTypeStringToEnum(typeName) == NIS::Countdown && std::strcmp(sceneName, mAutomaticFlag) == 0) {
        std::memcpy(sceneName, mLinkedCountdown, kSceneNameSize);
        sceneName[kSceneNameSize - 1] = 0;
        cameraTrack = mLinkedCountdownCamera;
    }
}

bool CAnimChooser::PlayerWon() {
    int position = 1;
    gTheDALManager.GetInt(DAL_RACER_POSITION, position, 0, -1, -1);
    return position == 1;
}

bool AnimChooser_IsPlayerOnRightSide() {
    return false;
}

bool AnimChooser_IsPlayerFrontWheelDrive() {
    return false;
}
