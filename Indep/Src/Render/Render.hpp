#pragma once
// The render module: the renderer's start-up as the game calls it.

namespace Render {
// Police cars chasing the player this frame; the pursuit code sets it.
extern int NumCopsActiveCherry;
// The renderer core, then the display system for the video mode.
void Init();
// After the frame is started: the texture animations.
void PostDisplay();
} // namespace Render
