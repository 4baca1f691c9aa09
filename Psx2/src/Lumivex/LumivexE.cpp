#include "Lumivex/LumivexE.hpp"

#include "Host/display/Window.hpp"
#include "Misc/Startup.hpp"

namespace {
unsigned int sDisplayedFrames = 0;
} // namespace

void eDisplayFrame() {
    sDisplayedFrames += 1;
    if (!Host::Display::IsWindowOpen())
        return;
    Host::Display::PresentClearedFrame(0x000000);
    // Closing the window ends the game as the console's power button would.
    if (Host::Display::QuitRequested())
        ExitTheGameFlag = 1;
}

unsigned int eGetDisplayedFrameCount() {
    return sDisplayedFrames;
}
