/*
 * Runs one frame of the game in MainLoop, and a reduced frame in MiniMainLoop that keeps input,
 * sound, streaming and the screen going during loads. Both set the real timestep first, do their
 * work, draw, and end with AdvanceRealTime. MainLoop feeds the simulation, or the plain update
 * events when there is none, and then flushes the event system twice, with the world, game flow
 * and front end serviced between the flushes. The tweak variables at the top change the simulation
 * step and whether a frame is drawn.
 */
#include "Misc/MainLoop.hpp"

#include "Damage/DamagePublic.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Host/kernel/Scratchpad.hpp"

#include "generated/Events/EAnimUpdate.hpp"
#include "generated/Events/ECameraUpdate.hpp"
#include "generated/Events/ERenderUpdate.hpp"
#include "World/EventManager.hpp"
#include "World/RenderConn.hpp"
#include "Frontend/FEManager.hpp"
#include "Input/IOModule.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bTicker.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Sim/common/Sim.hpp"
#include "World/TrackStreamer.hpp"
#include "World/TimeOfDay.hpp"
#include "World/World.hpp"
#include "eventsys/EventSys.hpp"
#include "ovurcore/system/SyncTask.hpp"

int Tweak_LockSimStep = 0;
int LOCK_TO_30 = 0;
int Tweak_FullSpeedMode = 0;
int Tweak_DisplayFrameInFullSpeedMode = 0;
int gFramesToSkip = 0;
unsigned int FrameTimingStartTime = 0;
unsigned int FrameTimingEndTime = 0;
unsigned int RenderTimingStart = 0;
unsigned int RenderTimingEnd = 0;

namespace {
unsigned int last_frame_count = 0;
// Ticker value of the last measured MiniMainLoop pass; 0 means there has been none, so that pass
// neither waits nor reports elapsed time.
unsigned int gMiniMainLoopPrevious = 0;
bool gWorkspaceHandedOver = false;
} // namespace

float MiniMainLoopFixedStepMs = 0.0f;

void SetMainLoopWorkspace() {
    // 0 and 2 lend the scratchpad to the simulation; other positive values
    // keep it for the main loop's stack (this host's loop always runs on its
    // own stack); negative values leave the workspace alone.
    if (StackOnScratchPad == 0 || StackOnScratchPad == 2)
        Sim::SetWorkspace(KernelGetScratchpad(), nullptr);
    else if (StackOnScratchPad > 0)
        Sim::SetWorkspace(nullptr, nullptr);
}

void MainLoopBreakpoint() {}
void CheckTweakerTriggers() {}
void MainLoopCheckForFatalDiscError() {}
void DisplayDebugScreenPrints() {}

void UpdateEssentials() {
    if (g_pQivXSound)
        g_pQivXSound->Update(RealTimeElapsed);
}

namespace {
void UpdateFEManager() {
    if (FEManager::mInstance)
        FEManager::mInstance->Update();
}
} // namespace

// A skipped frame returns before the timing variables are touched, so the next frame drawn shows
// an interval that covers the skipped ones as well.
void Main_DisplayFrame() {
    if (gFramesToSkip > 0) {
        gFramesToSkip -= 1;
        return;
    }
    // The old end becomes the new start, so the pair spans from one drawn frame to the next, while
    // the render pair brackets eDisplayFrame alone.
    FrameTimingStartTime = FrameTimingEndTime;
    FrameTimingEndTime = bGetTicker();
    RenderTimingStart = FrameTimingEndTime;
    eDisplayFrame();
    RenderTimingEnd = bGetTicker();
    DisplayDebugScreenPrints();
    EnableInterrupts();
}

void MainLoop(int hardware_ms_fix) {
    if (!gWorkspaceHandedOver) {
        SetMainLoopWorkspace();
        gWorkspaceHandedOver = true;
    }
    MainLoopBreakpoint();
    // The argument is milliseconds in 16.16 fixed point and the timestep is in seconds: 1048576 /
    // 65536 is 16 ms, which becomes 0.016.
    PrepareRealTimestep(static_cast<float>(hardware_ms_fix) / 65536.0f * 0.001f);
    bSyncTaskRun();
    IOModule::GetIOModule().Update();
    float step = RealTimeElapsed;
    // The overrides are applied in turn and the last one set wins, so full speed mode beats both
    // others. A Tweak_LockSimStep of 2 gives 2/60 of a second. They change only the step given to
    // the simulation; sound and the events below keep RealTimeElapsed.
    if (Tweak_LockSimStep)
        step = static_cast<float>(Tweak_LockSimStep) * (1.0f / 60.0f);
    if (LOCK_TO_30)
        step = 1.0f / 60.0f;
    if (Tweak_FullSpeedMode)
        step = 1.0f / 6.0f;
    if (Sim::Exists()) {
        Sim::QueueEvents(step);
    } else {
        EAnimUpdate::Create(RealTimeElapsed);
        ERenderUpdate::Create(RealTimeElapsed);
        ECameraUpdate::Create(RealTimeElapsed);
    }
    EventSys::Flush(1);
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    last_frame_count = FrameCounter;
    bMonitorService();
    bFunkService();
    ServicePlatform();
    ServiceRidero();
    CheckTweakerTriggers();
    TheGameFlowManager.Service();
    TheGameFlowManager.CheckForDemoDiscTimeout();
    emProcessAllEvents();
    if (Sim::Exists() || TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND)
        World_Service();
    UpdateFEManager();
    EventSys::Flush(0);
    if (g_pQivXSound)
        g_pQivXSound->Update(RealTimeElapsed);
    ServiceResourceLoading();
    MainLoopCheckForFatalDiscError();
    RenderConn::UpdateLoading();
    TheTrackStreamer.ServiceNonGameState();
    HandleTrackStreamerLoadingBar();
    TickOverTimeOfday();
    if (!Tweak_FullSpeedMode || Tweak_DisplayFrameInFullSpeedMode)
        Main_DisplayFrame();
    DamagePublic::Update();
    if (DALPauseStates::mPauseOnEndOfRender)
        DALPauseStates::PauseOnEndOfRender();
    Sim::CaptureProfile();
    VerifyRideroChecksum();
    AdvanceWorldTime();
    MaybeDoMemoryProfile();
    AdvanceRealTime();
    ReclaimCodeSpaceForFastMem(gCodeSpaceToRecycle, 32);
}

void MiniMainLoop() {
    bMonitorService();
    float waited = MiniMainLoopFixedStepMs;
    if (waited <= 0.0f) {
        // Holds passes at least 8 ms apart, yielding the thread meanwhile. A fixed step skips both
        // the wait and the clock.
        while (gMiniMainLoopPrevious != 0 && bGetTickerDifference(gMiniMainLoopPrevious) < 8.0f)
            bThreadYield(1);
        unsigned int now = bGetTicker();
        waited = gMiniMainLoopPrevious != 0 ? bGetTickerDifference(gMiniMainLoopPrevious, now) : 0.0f;
        gMiniMainLoopPrevious = now;
    }
    PrepareRealTimestep(waited * 0.001f);
    // Nothing drives the simulation while the game loads.
    Sim::Suspend();
    ServiceResourceLoading();
    ServiceFileStats();
    MainLoopCheckForFatalDiscError();
    IOModule::GetIOModule().Update();
    UpdateFEManager();
    // Only the reduced frame services the streamer's game state from here; MainLoop calls just the
    // other half.
    TheTrackStreamer.ServiceGameState();
    TheTrackStreamer.ServiceNonGameState();
    if (g_pQivXSound)
        g_pQivXSound->Update(RealTimeElapsed);
    eDisplayFrame();
    AdvanceRealTime();
}
