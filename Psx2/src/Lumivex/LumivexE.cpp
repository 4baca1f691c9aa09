#include "Lumivex/LumivexE.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Window.hpp"
#include "Misc/Startup.hpp"
#include "PSX2Platform.hpp"

namespace {
unsigned int sDisplayedFrames = 0;
} // namespace

namespace Render {
void Init() {
    InitDisplaySystem();
}
} // namespace Render

void eSetDisplaySystem(int) {
    RegisterPSX2VBlankHandler();
}

void eVblCallback() {}

void eDisplayFrame() {
    sDisplayedFrames += 1;
    if (!Host::Display::IsWindowOpen()) {
        Host::Display::ShowHeadlessFrame();
        return;
    }
    Host::Display::PresentClearedFrame(0x000000);
    // Closing the window ends the game as the console's power button would.
    if (Host::Display::QuitRequested())
        ExitTheGameFlag = 1;
}

unsigned int eGetDisplayedFrameCount() {
    return sDisplayedFrames;
}
