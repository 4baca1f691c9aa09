/*
 * Takes camera control away from the animation scene of an NIS, but only while that NIS is
 * playing.
 */
#include "generated/Events/ECameraKillICE.hpp"

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"

void ECameraKillICE::OnProcess() {
    CAnimScene *scene =
        INIS::mInstance && INIS::mInstance->IsPlaying() ? INIS::mInstance->GetAnimScene() : nullptr;
    if (scene)
        scene->mControllingCamera = false;
}
