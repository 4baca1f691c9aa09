#pragma once
// One frame of the game, and the reduced frame that waits for loads run.

extern int Tweak_LockSimStep;
extern int LOCK_TO_30;
extern int Tweak_FullSpeedMode;
extern int Tweak_DisplayFrameInFullSpeedMode;
extern int gFramesToSkip;
extern unsigned int FrameTimingStartTime;
extern unsigned int FrameTimingEndTime;
extern unsigned int RenderTimingStart;
extern unsigned int RenderTimingEnd;

void MainLoop(int hardware_ms_fix);
void MiniMainLoop();
// When positive, every pass of the reduced frame takes this many
// milliseconds instead of the measured time (RunMainLoop's fixed step).
extern float MiniMainLoopFixedStepMs;
// Lends the scratchpad to the simulation, as StackOnScratchPad says; the
// first main-loop pass does it.
void SetMainLoopWorkspace();
void Main_DisplayFrame();
void UpdateEssentials();
void MainLoopBreakpoint();
void CheckTweakerTriggers();
void MainLoopCheckForFatalDiscError();
void DisplayDebugScreenPrints();
