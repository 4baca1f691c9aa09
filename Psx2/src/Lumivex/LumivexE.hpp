#pragma once
// The console drawing path: platform start-up, the display system, the
// frame display and the waits for the hardware.

#include <cstdint>

struct TextureInfo;
class eTexture;

// Platform start-up, last step of the renderer's (display system, video
// memory, microcode).
int eInitEnginePlat();
// Wires the fixed views to their render targets, cameras and effects.
void epInitViews();

struct sceDmaChan;
struct eRenderTargetMatrixPack;

extern int eCurrentVideoMode; // -1 until the first mode is set
extern int PreviousVIFHandlerID;
extern int ScreenWidth, ScreenHeight, ScreenDepth;
extern sceDmaChan *dmaGif, *dmaVif0, *dmaVif1, *dmaToSPR, *dmaFromSPR;
extern eRenderTargetMatrixPack DefaultMatrixPack;
extern int CurrentZWriteState;

// Sets the display system for a video mode when it changes: the hardware
// reset, the screen size, the vertical-blank and VIF1 handlers. 0 when the
// VIF1 handler cannot be installed.
int eSetDisplaySystem(int vide_mode);
void RemoveVIFHandler();
int eGetZWriteState();
// Returns the previous state.
int eSetZWriteState(int on_off);
void PatchVUCode();
// The renderer's share of a vertical blank (interrupt context).
void eVblCallback();

// Returns when the hardware no longer reads the last frame's chains.
void eWaitUntilRenderingDone();
// Description 0 of the render target whose texture name hash that is.
TextureInfo *eGetRenderTargetTextureInfo(int name_hash);
// The front-end car environment map, when the front end loads and unloads.
void eInitFEEnvMapPlat();
void eRemoveFEEnvMapPlat();
// Points TextureFEEnvMap at the map once its streamed texture is in.
void EnvMapTextureLoadedCallback(void *param);
extern eTexture TextureFEEnvMap;

// Switches of the frame display.
extern int EnableLODZ;
extern int MinimalEnvironmentMappingEnable;
extern int DrawWorld;
extern int LockTo30FPS;
extern float BackgroundNearZ;
extern int AreAnyFrontEndCarsVisible;
extern float FocalDistance, DepthOfField;
extern int targ_x, targ_y, targ_u, targ_v;
// 1 when the last frame updated the targets' GS packets on the fast path.
extern int LastGifTagsFast;
// Up to this frame the targets' packets are rebuilt in full.
extern unsigned int nextframe;

// The renderer's frame: the targets set up and the frame's chains built in
// the idle render stage queue (drawing environment and clears), then,
// once the last frame has been drawn, the buffers swapped and the chains
// handed to the hardware; shown in the window, or as PNG files when frames
// are captured; headless a frame shown is one vertical blank.
void eDisplayFrame();
// Frames eDisplayFrame has been asked for since start.
unsigned int eGetDisplayedFrameCount();

// The chains front-end drawing flushes into while the front-end layer is
// drawn; null otherwise.
struct eDmaChain;
extern eDmaChain *GiganticPSX2HackDMAPtr;
extern eDmaChain *GiganticPSX2HackTEXPtr;
void GiganticPSX2Hack(void *dma, void *tex);
// Flushes the lists gathered so far into the stored chains, so that the
// layers of the interface keep their order; nothing outside that layer.
void FinishedRenderingFEngLayer();
// The rear-view mirror's picture, composited into player 1's view, when the
// mirror is shown and its view can be drawn.
class GrandSceneryCullInfo;
void eRenderRVMirror(eDmaChain *dma_chain, eDmaChain *tex_chain,
                     GrandSceneryCullInfo *grand_scenery_cull_info);
// The picture-in-picture view, drawn into the mirror's target and shown at
// the mirror's place, while a picture-in-picture shot plays.
void eRenderPIPView(eDmaChain *dma_chain, eDmaChain *tex_chain,
                    GrandSceneryCullInfo *grand_scenery_cull_info);

// Names printed by the DMA chain dumper: GS registers by number ("<error>"
// where no register is), GIF tag primitive types and data formats.
extern const char *const GSRegNames[256];
extern const char *const GifTagPrimTypes[8];
extern const char *const GifTagFlagTypes[4];
