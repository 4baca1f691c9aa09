/*
 * Turns face pixelation on with the event's size, or off, which leaves the last size stored.
 */
#include "generated/Events/ENISPixelate.hpp"

#include "World/WorldScenery.hpp"

void ENISPixelate::OnProcess() {
    if (fEnable != 0) {
        FacePixelation::mPixelationOn = 1;
        FacePixelation::mWidth = fWidth;
        FacePixelation::mHeight = fHeight;
    } else {
        FacePixelation::mPixelationOn = 0;
    }
}
