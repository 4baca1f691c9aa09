#pragma once
// The render module: the renderer's start-up as the game calls it.

namespace Render {
// The renderer core, then the display system for the video mode.
void Init();
// After the frame is started: the texture animations.
void PostDisplay();
} // namespace Render
