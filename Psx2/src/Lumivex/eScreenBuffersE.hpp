#pragma once
// The screen: the render targets set up for the screen size and video
// mode, how the player views split it, the two frame buffers flipped
// between display and drawing, the GS display registers, and the packets
// that open every frame.

struct eDmaChain;
struct eRenderTarget;
class eView;

enum EVIEWMODE {
    EVIEWMODE_NONE = 0,
    EVIEWMODE_ONE = 1,
    EVIEWMODE_ONE_RVM = 2,
    EVIEWMODE_TWOH = 3,
    EVIEWMODE_TWOV = 4,
    EVIEWMODE_QUAD = 5,
};

class ViewMode {
public:
    static int CurrentViewMode;
    static int RenderingViewMode;
    static int TweakerViewMode;

    static int GetCurrent() { return CurrentViewMode; }
    // From the camera movers of the player and mirror views.
    static void Update();
    // Lays the views out for this frame's mode.
    static void MaybeChange();
};

enum EDISPLAY_MODE { EDISP_NONE = 0, EDISP_FULLHEIGHT = 1, EDISP_HALFHEIGHT_NEW = 2 };
extern int DisplayBufferMode;
extern int PreviousDisplayBufferMode;

struct tagBufferParams {
    int HalfOffsetX, HalfOffsetY, QuarterOffsetX, QuarterOffsetY;
    int enable1, sdx1, sdy1, dbx1, dby1, magh1, magv1, dw1, dh1;
    int enable2, sdx2, sdy2, dbx2, dby2, magh2, magv2, dw2, dh2;
    int blend;
};
using BufferParams = tagBufferParams;
extern BufferParams BufferParameters[5][2];
extern BufferParams *CurrentBufferParameters;

// Tunable: the frame display rebuilds the targets' packets when they change.
extern float NTSCAspectRatio3dx, NTSCAspectRatio3dxWide, NTSCAspectRatio3dy, NTSCAspectRatio2dx,
    NTSCAspectRatio2dxWide, NTSCAspectRatio2dy;
extern float PALAspectRatio3dx, PALAspectRatio3dxWide, PALAspectRatio3dy, PALAspectRatio2dx,
    PALAspectRatio2dxWide, PALAspectRatio2dy;
extern float ClipGBVolumeScaleXNORM, ClipGBVolumeScaleXNWIDE;
// The horizontal clip volume scale of the player views.
extern float ClipGBVolumeScaleXDisp;

extern eRenderTarget *MainDisp0Context, *MainDisp1Context, *MainDraw0Context, *MainDraw1Context;
extern int AttachTestingSets;
extern int EnvironmentMappingEnable;

// The GS memory layout in use: the front end's or the game's (no movies
// play in this program).
int CurrentVramLayout();
// The widescreen option of the data layer (0 until it is served).
int eGetWidescreenOption();
// Sets every render target up for the screen size, video mode and layout.
void SetScreenBuffers();
// Flips display and drawing between the two frame buffers.
void eSwapScreenBuffers();
// Writes the GS display registers for the frame buffers shown.
void ePutDisplayEnvironment();
// Debug view of any region of GS memory (frame base pointer in 8 KiB
// units, pixel format, size, magnification, position), switched by
// ViewVRAM (once, until the next swap) or held by HoldViewVRAM.
extern int HoldViewVRAM, ViewVRAM;
extern int vrFBP, vrPixelMode, vrWidth, vrHeight, vrMagH, vrMagV, vrX, vrY;
// Programs the display circuits for the region.
void SetVRAMView();
// After each buffer swap and at start-up.
void VRAMView();
// Debug: zero into every GS register, when AttachTestingSets is set.
void AttachTestSet(eDmaChain *dma_chain);
// The frame's fixed drawing environment and the clears of its targets.
void AttachDrawEnvironment(eDmaChain *dma_chain);
// The clear of a view's target's z-buffer.
void AttachZbufClear(eDmaChain *dma_chain, eView *view);
