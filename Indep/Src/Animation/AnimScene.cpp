#include "Animation/AnimScene.hpp"

#include "Animation/AnimPlayer.hpp"

void CAnimPlayer::BreakFlagGirlLoop() {
    if (mGlobalScene)
        mGlobalScene->BreakFlagGirlLoop();
}
