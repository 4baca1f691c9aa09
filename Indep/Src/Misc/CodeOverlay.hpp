#pragma once
// The front end's code region. On the PC code cannot be swapped, so the
// region is a reserved block of the same size: while a race loads it is an
// overflow pool of pool 0, as on the console. The file comparison and the
// reload have nothing to do.

constexpr int kCodeOverlaySize = 326872;

extern int EnableCodeOverlay;
extern int EnableCodeOverlayDebuggingOnly;
extern int CodeOverlayFirstTime;
extern int CodeOverlayMemoryPoolNumber;
// Blocks still allocated in the overlay pool when the region unload closed it.
extern int CodeOverlayLeakedBlocks;

void CodeOverlayLoadingFrontend(void (*callback)(void *), void *param);
void CodeOverlayUnloadingFrontend();
void CodeOverlayLoadingGame();
void CodeOverlayUnloadingGame();
void CodeOverlayFlushCaches();
void CodeOverlayLoadedFrontendCallback(void *param, int status);
// The region (reserved on first use), null when it could not be had.
unsigned char *GetCodeOverlayRegion();
