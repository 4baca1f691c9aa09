#include "Render/FrameTrace.hpp"
#include "World/CrowdManager.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEngRender.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

void FinishedRenderingFEngLayer();

FEManager *FEManager::mInstance = nullptr;

FEManager::FEManager() : FEStateManager(nullptr) {
    mInstance = this;
    // The front end opens with the boot flow, unless the game started
    // straight into a race: then it opens at the main menu when it comes.
    mEntryPoint = SkipFE ? FEENTRY_MAIN_MENU : FEENTRY_BOOTFLOW;
}

FEManager::~FEManager() {
    if (mInstance == this)
        mInstance = nullptr;
}

int DrawFEng = 1;

// The engine's packages, bottom to top; the last layer's end flushes the
// polygons gathered for it.
void FEManager::Render() {
    if (!DrawFEng)
        return;
    FrameTraceNote("FEManager::Render");
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->BeginFrame();
    if (cFEng::mInstance)
        cFEng::mInstance->Render();
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->EndFrame();
    TheCrowdManager.DoDebugGraphs();
    FinishedRenderingFEngLayer();
}

void DetectMacroPause(int, const char *, ...) {}
