/*
 * Freezes or releases the running cinematic's scene; the frozen frame goes back to zero in both
 * cases.
 */
#include "generated/Events/ENISStopMotion.hpp"

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"

void ENISStopMotion::OnProcess() {
    CAnimScene *scene = INIS::mInstance ? INIS::mInstance->GetAnimScene() : nullptr;
    if (!scene)
        return;
    scene->mFrozenFrame = 0;
    scene->mFrozen = fFreeze != 0;
}
