#include "generated/Events/EPlayDriverNIS.hpp"

#include "Animation/AnimDriverManager.hpp"
#include "Animation/NIS.hpp"
#include "Camera/CameraAI.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"

namespace {
// NIS::eNIS_TYPE of a picture-in-picture driver scene.
constexpr int kNISUcapPIP = 7;
} // namespace

void EPlayDriverNIS::OnProcess() {
    if (!fSceneName || !fSceneName[0] || INIS::mInstance) {
        // A script waiting for the driver cinematic must not be left waiting.
        MDriverNISComplete(nullptr).Post(EventSys::Hash32("Gameplay"));
        return;
    }
    if (CAnimDriverManager::mEnableCameraCut) {
        CAnimDriverManager::EndCameraCut();
        return;
    }
    if (fPIP == 0)
        CameraAI::SetCarHandleOverride(1, fhSimable);
    if (fSceneType == kNISUcapPIP)
        CAnimDriverManager::TriggerAnim(fSceneName, fCameraTrack, fPIP);
}
