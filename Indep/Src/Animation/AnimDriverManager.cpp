#include "Animation/AnimDriverManager.hpp"

#include <cstdio>

bool CAnimDriverManager::mEnableCameraCut = false;
char CAnimDriverManager::mLastScene[32] = "";
int CAnimDriverManager::mLastCameraTrack = 0;
unsigned int CAnimDriverManager::mLastAudio = 0;

void CAnimDriverManager::TriggerAnim(const char *scene, int cameraTrack, unsigned int audio) {
    std::snprintf(mLastScene, sizeof(mLastScene), "%s", scene ? scene : "");
    mLastCameraTrack = cameraTrack;
    mLastAudio = audio;
}
