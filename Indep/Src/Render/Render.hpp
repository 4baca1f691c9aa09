#pragma once
// The render module: the renderer's start-up as the game calls it.

namespace Render {
// The renderer core, then the display system for the video mode.
void Init();
} // namespace Render
