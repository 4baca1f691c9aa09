/*
 * Waits until rendering is done, then counts the purge.
 */
#include "Animation/UCapAnimEntity.hpp"

#include "Lumivex/LumivexE.hpp"

void CUCapAnimEntity::Purge() {
    eWaitUntilRenderingDone();
    ++mPurges;
}
