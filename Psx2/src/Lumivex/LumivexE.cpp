/*
 * Starts the PS2 render engine, wires the views to their cameras and targets, and builds and
 * submits one picture per call of eDisplayFrame. A frame runs in a fixed order: SetUpFrame
 * prepares targets, matrices and DMA chains, ScenePasses adds the world and cars, OverlayPasses
 * adds mirror, screen effects and the front-end layer, and PresentFrame waits for the previous
 * picture, swaps buffers and executes the queue. The stages share a Frame record, the current
 * render target and the texture downloader's region, so moving a pass also changes which target
 * and texture memory it uses. Drawing calls queue polygons, and Flush attaches them to the chains.
 */
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eTextureE.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Window.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"
#include "Camera/Camera.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Render.hpp"
#include "PSX2Platform.hpp"
#include "Render/View.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "World/Rain.hpp"
#include "World/ScreenEffects.hpp"
#include "World/WorldScenery.hpp"

#include "AI/GPS.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"
#include "Render/LensFlare.hpp"
#include "Render/FrameTrace.hpp"
#include "World/CarRender.hpp"
#include "World/WorldRender.hpp"

#include <cmath>
#include <new>

#include <cstdint>
#include <cstring>

namespace {

// Counts calls of eDisplayFrame, including those that found no idle queue. eFrameCounter advances
// separately, in PresentFrame.
unsigned int sDisplayedFrames = 0;

constexpr uint32_t kGifMode = 0x10003010;

} // namespace

// Negative until a mode has been set, which is how eDisplayFrame knows to call eSetDisplaySystem
// first.
int eCurrentVideoMode = -1;
int PreviousVIFHandlerID = -1;
int ScreenWidth = 512, ScreenHeight = 448, ScreenDepth = 32;
sceDmaChan *dmaGif = nullptr, *dmaVif0 = nullptr, *dmaVif1 = nullptr, *dmaToSPR = nullptr,
           *dmaFromSPR = nullptr;
eRenderTargetMatrixPack DefaultMatrixPack;
int CurrentZWriteState = 1;

// Sets up the DMA and queue structures before the channels, and the channels before the microcode
// download. It always returns 1, so a failed step is not reported through the result.
int eInitEnginePlat() {
    eDmaInit();
    eInitRenderStageQueues();
    eInitTextureDownloader();
    eInitActiveTextures();
    eInitAlphaLists();
    SetScreenBuffers();
    // The channel pointers have to be fetched before the chcr writes below dereference them.
    dmaGif = sceDmaGetChan(SCE_DMA_GIF);
    dmaVif0 = sceDmaGetChan(SCE_DMA_VIF0);
    dmaVif1 = sceDmaGetChan(SCE_DMA_VIF1);
    dmaToSPR = sceDmaGetChan(SCE_DMA_toSPR);
    dmaFromSPR = sceDmaGetChan(SCE_DMA_fromSPR);
    // The VIFs take their codes from the upper half of each tag.
    dmaGif->chcr.TTE = 0;
    dmaVif0->chcr.TTE = 1;
    dmaVif1->chcr.TTE = 1;
    dmaToSPR->chcr.TTE = 0;
    dmaFromSPR->chcr.TTE = 0;
    // eSetDisplaySystem writes the same value again, because it resets the graphics path after
    // this point.
    Host::Hw::Write32(kGifMode, 4);
    // The host's stand-ins for the microcode's entries, then the microcode.
    Host::Vu::RegisterStripPrograms();
    Host::Vu::Cull::RegisterCullPrograms();
    DownloadVUCode();
    TestSort();
    DmaTest();
    VRAMView();
    DefaultMatrixPack = eRenderTargetMatrixPack();
    // Created once: a second run of this function keeps the existing pool and the slots in use.
    // With the zeroing flag cleared, users of the pool must initialise a slot themselves.
    if (!eAnimTextureSlotPool) {
        eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
        if (eAnimTextureSlotPool)
            eAnimTextureSlotPool->ClearFlags(SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY);
    }
    eInitStripRendering();
    eInitViewOverlays();
    eInitStaticTextures();
    eInitEnvEffects();
    return 1;
}

namespace {

// Which GS memory arrangement was applied last.
int inFE = 0, inGM = 0;

// The views' effect objects live in the arena with the rest of the game.
template <class T, class... Args> T *ArenaNew(Args... args) {
    // Returns null when the arena is full, so callers have to test the result before using it. The
    // object is built in place on a 16-byte boundary, which means a plain delete does not match
    // this allocation.
    void *p = bMalloc(sizeof(T), bMemoryAlignmentFlags(16));
    return p ? new (p) T(args...) : nullptr;
}

// Dereferences the view without a test, so the id must name an existing view. The target id is
// used directly as an index into RenderTargets.
void Wire(int id, TARGET_ID target, Camera *camera) {
    View *view = View::GetView(id);
    view->SetRenderTarget(&RenderTargets[target]);
    view->pCamera = camera;
}

} // namespace

// Player 1 and player 2 get their own effect objects, and the dependent views then borrow those
// pointers. Both players therefore have to be wired first, and a borrowed pointer must not be
// freed through the borrowing view.
void epInitViews() {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    View *p2 = View::GetView(EVIEW_PLAYER2);
    Wire(EVIEW_PLAYER1, TARGET_PLAYER1, &Player1Camera);
    p1->ScreenEffects = ArenaNew<ScreenEffectDB>();
    if (p1->ScreenEffects)
        p1->ScreenEffects->MyView = p1;
    p1->Precipitation = ArenaNew<Rain>(p1, RAIN);
    p1->mFacePixelation = ArenaNew<FacePixelation>(static_cast<eView *>(p1));
    Wire(EVIEW_PLAYER2, TARGET_PLAYER2, &Player2Camera);
    p2->ScreenEffects = ArenaNew<ScreenEffectDB>();
    if (p2->ScreenEffects)
        p2->ScreenEffects->MyView = p2;
    p2->Precipitation = ArenaNew<Rain>(p2, RAIN);
    // OverlayPasses reads the pixelation object of player 1 alone.
    p2->mFacePixelation = nullptr;

    Wire(EVIEW_FLAILER, TARGET_FLAYER, &FlailerCamera);
    // The same object as player 1's, not a second one, so an effect switched on through either
    // view is seen by both.
    View::GetView(EVIEW_FLAILER)->ScreenEffects = p1->ScreenEffects;
    View::GetView(EVIEW_FLAILER)->Active = 1;
    Wire(EVIEW_PLAYER1_RVM, TARGET_PLAYER1_RVM, &Player1RVMCamera);
    View::GetView(EVIEW_PLAYER1_RVM)->Precipitation = p1->Precipitation;
    View::GetView(EVIEW_PLAYER1_RVM)->Active = 0;
    // No target of its own exists for the inset: it draws into the mirror's,
    // which it takes over while a picture-in-picture shot plays.
    Wire(EVIEW_PLAYER1_PIP, TARGET_PLAYER1_RVM, &Player1PIPCamera);
    View::GetView(EVIEW_PLAYER1_PIP)->Precipitation = p1->Precipitation;
    View::GetView(EVIEW_PLAYER1_PIP)->Active = 0;
    // Each row ties a secondary view to the player whose camera and rain it shares. Only the first
    // player's specular view starts active.
    const struct {
        int Id;
        TARGET_ID Target;
        View *Player;
        int Active;
    } followers[] = {
        {EVIEW_PLAYER1_SPECULAR, TARGET_PLAYER1_SPECULAR, p1, 1},
        {EVIEW_PLAYER2_SPECULAR, TARGET_PLAYER2_SPECULAR, p2, 0},
        {EVIEW_PLAYER1_SMOKE, TARGET_PLAYER1_SMOKE16_BUFFER, p1, 0},
        {EVIEW_PLAYER2_SMOKE, TARGET_PLAYER2_SMOKE16_BUFFER, p2, 0},
    };
    for (const auto &f : followers) {
        Wire(f.Id, f.Target, f.Player == p1 ? &Player1Camera : &Player2Camera);
        View::GetView(f.Id)->Precipitation = f.Player->Precipitation;
        View::GetView(f.Id)->Active = static_cast<int8_t>(f.Active);
    }
    Wire(EVIEW_ANTI_ALIAS, TARGET_FRAMEBUFFER2, &Player1Camera);
    View::GetView(EVIEW_ANTI_ALIAS)->Active = 1;
    // The views are as the front end's arrangement leaves them: the next
    // frame applies its own, whichever came before.
    inFE = inGM = 0;
}

// Can be called repeatedly: the id returns to -1 after removal, so a handler is never removed
// twice.
void RemoveVIFHandler() {
    if (PreviousVIFHandlerID != -1) {
        KernelRemoveIntcHandler(KERNEL_INTC_VIF1, PreviousVIFHandlerID);
        PreviousVIFHandlerID = -1;
    }
}

// Returns 1 at once when the mode is already set. Otherwise it waits for drawing to end before
// resetting the graphics path, DMA and VU0, since a reset under a running transfer would cut the
// picture off.
int eSetDisplaySystem(int vide_mode) {
    if (vide_mode == eCurrentVideoMode)
        return 1;
    eCurrentVideoMode = vide_mode;
    eWaitUntilRenderingDone();
    sceGsResetPath();
    sceDmaReset(1);
    sceDevVu0Reset();
    ScreenWidth = 512;
    // Any mode other than MODE_NTSC gets 512 lines; the width is 512 in both cases.
    ScreenHeight = vide_mode == MODE_NTSC ? 448 : 512;
    // Full reset, interlaced, frame mode.
    sceGsResetGraph(0, 1, vide_mode == MODE_NTSC ? 2 : 3, 1);
    RegisterPSX2VBlankHandler();
    // VIF1 interrupts stay off while the handler is exchanged, so none can arrive between removing
    // the old one and adding the new one. The old id must be used up before it is overwritten.
    KernelDisableIntc(KERNEL_INTC_VIF1);
    RemoveVIFHandler();
    PreviousVIFHandlerID = KernelAddIntcHandler(KERNEL_INTC_VIF1, Vif1InteruptHandler, nullptr);
    if (PreviousVIFHandlerID < 0)
        return 0;
    KernelEnableIntc(KERNEL_INTC_VIF1);
    SetScreenBuffers();
    Host::Hw::Write32(kGifMode, 4);
    return 1;
}

int eGetZWriteState() {
    return CurrentZWriteState;
}

// Any nonzero argument is stored as 1. The earlier state is returned so that a caller can put it
// back.
int eSetZWriteState(int on_off) {
    int previous = CurrentZWriteState;
    CurrentZWriteState = on_off ? 1 : 0;
    return previous;
}

void PatchVUCode() {}

eTexture TextureFEEnvMap;

namespace {

// Falls back to GARAGETYPE_NONE while no front-end manager exists.
eGarageType CurrentGarageType() {
    return FEManager::mInstance ? FEManager::mInstance->GetGarageType() : GARAGETYPE_NONE;
}

// Writes the name into the caller's buffer and hashes that text, so the buffer must hold the whole
// name: a truncated one would hash differently. For a prefix X the text is X_CARSELECTENVMAP.
unsigned int FEEnvMapNameHash(eGarageType type, char *name, int size) {
    bSNPrintf(name, size, "%s_%s", FEManager::GetGaragePrefixFromType(type), "CARSELECTENVMAP");
    return bStringHash(name);
}

} // namespace

// Works the name out again from the garage type at the time of the callback rather than taking it
// from the request, then binds the shared texture handle to that hash.
void EnvMapTextureLoadedCallback(void *) {
    char name[64];
    const unsigned int hash = FEEnvMapNameHash(CurrentGarageType(), name, sizeof(name));
    TextureFEEnvMap.SetNameHash(hash, nullptr);
    if (PrintChunkLoading)
        bPrintf("Lumivex: front-end environment map \"%s\" %s\n", name,
                TextureFEEnvMap.GetTextureInfo() ? "loaded" : "missing");
}

void eInitFEEnvMapPlat() {
    char name[64];
    unsigned int hash = FEEnvMapNameHash(CurrentGarageType(), name, sizeof(name));
    eLoadStreamingTexture(&hash, 1, EnvMapTextureLoadedCallback, nullptr, 0, -1);
}

// The garage may have changed since the map was loaded, so both the previous and the current type
// are tried. Types without a garage and textures that cannot be found are passed over. The handle
// is cleared at the end so that it no longer refers to an unloaded texture.
void eRemoveFEEnvMapPlat() {
    char name[64];
    const eGarageType previous =
        FEManager::mInstance ? FEManager::mInstance->mPreviousGarageType : GARAGETYPE_NONE;
    for (eGarageType type : {previous, CurrentGarageType()}) {
        if (type == GARAGETYPE_NONE)
            continue;
        unsigned int hash = FEEnvMapNameHash(type, name, sizeof(name));
        if (GetTextureInfo(hash, 0, 0))
            eUnloadStreamingTexture(&hash, 1);
    }
    TextureFEEnvMap.SetNameHash(0);
}

int EnableLODZ = 1;
int MinimalEnvironmentMappingEnable = 0;
int DrawWorld = 1;
int AreAnyFrontEndCarsVisible = 0;
float FocalDistance = 0.0f, DepthOfField = 0.0f;
int targ_x = 8, targ_y = 8, targ_u = 8, targ_v = 8;
int LastGifTagsFast = 0;
int LockTo30FPS = 0;
float BackgroundNearZ = 0.7f;

// The last frame number for which the targets' packets are rebuilt in full. SetUpFrame compares it
// with eFrameCounter.
unsigned int nextframe = 0;

namespace {

int wideFlip = 0;
float ASrat = 1.0f;
int ovM = -1;
int oCurrentViewMode = 0;
// The inset takes the mirror's target over without a change of view mode.
int oPIPActive = 0;

bool GameFlowIs(GameFlowState state) {
    return TheGameFlowManager.CurrentGameFlowState == state;
}

// The frame buffers, when the front end or the game takes GS memory over.
void ArrangeFrameBuffers(int layout, int zbuffer_mode) {
    // Runs before the loop, whose own addresses and depth format for the two frame buffers have to
    // be the last ones written.
    SetScreenBuffers();
    for (TARGET_ID id : {TARGET_FRAMEBUFFER0, TARGET_FRAMEBUFFER1}) {
        eRenderTarget &t = RenderTargets[id];
        t.ZBufferMode = zbuffer_mode;
        // Divides by 8192 to turn a byte address into the GS's frame page number: an area at
        // 917504 becomes page 112. Both frame buffers are given the same depth buffer.
        t.FrameAddress =
            eVRAM.GetArea(id == TARGET_FRAMEBUFFER0 ? VRAM_FRAMEBUFFER0 : VRAM_FRAMEBUFFER1, layout) / 8192;
        t.ZBufferAddress = eVRAM.GetArea(VRAM_ZBUFFER, layout) / 8192;
    }
}

// Watches one of the settings the targets' packets depend on.
template <class T> void Watch(T now, T &seen) {
    // A change forces full packets for three frames. If a setting changes at frame 100, nextframe
    // becomes 102; frames 100, 101 and 102 are built in full, and frame 103 is the first for which
    // nextframe is smaller than the counter.
    if (now != seen) {
        seen = now;
        nextframe = static_cast<unsigned int>(eFrameCounter) + 2;
    }
}

// Accepts a null view. Both the view and its target must be active, and the target's flag is
// copied from the view in SetUpFrame, so the answer is current only after that step.
bool Drawable(eView *view) {
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    return view && view->Active && target && target->Active;
}

void Flush(eDmaChain *dma, eDmaChain *tex) {
    // Solid polygons go first so that the transparent ones blend over them.
    AttachSolidPolys(dma, tex);
    AttachAlphaPolys(dma, tex);
}

void Path3Gate(eDmaChain *dma, eDmaChain *tex) {
    // The dummy texture goes onto the texture chain only when a gate tag was really added, which
    // keeps the two chains in step. Once Path3TextureTransferEnabled is 0 this does nothing.
    if (Path3TextureTransferEnabled && TextureDownloader.AddPath3GateDmaTag(dma, dma))
        AttachDummyTexture(tex, 1);
}

View *V(int id) {
    return View::GetView(id);
}

void MakeCurrent(eView *view) {
    eSetCurrentRenderTarget(view ? view->GetRenderTarget() : nullptr);
}

// A view's target takes another's matrices.
void CopyMatrices(eRenderTarget &to, const eRenderTarget &from, bool all_from_2) {
    to.WorldClipGB = from.WorldClipGB;
    to.WorldView = from.WorldView;
    to.ClipGBScreen = from.ClipGBScreen;
    // With all_from_2 false, the first two screen matrices both come from the source's second and
    // the third from its third. With it true, all three are the source's third.
    to.VUClipGBScreen0 = all_from_2 ? from.VUClipGBScreen2 : from.VUClipGBScreen1;
    to.VUClipGBScreen1 = all_from_2 ? from.VUClipGBScreen2 : from.VUClipGBScreen1;
    to.VUClipGBScreen2 = from.VUClipGBScreen2;
    // The packs are rebuilt last because they have to reflect the matrices just assigned.
    to.SetupMatrixPacks();
}

// View ids in the order their sky is queued. ScenePasses picks out the players and the specular
// views, and treats the remaining ids as environment map faces.
constexpr int kSkyViewsList[] = {1, 2, 16, 17, 41, 42, 43, 44, 45, 46};
constexpr int kPlayerViews[] = {EVIEW_PLAYER1, EVIEW_PLAYER2};

int Area(int area, int layout) {
    return eVRAM.GetArea(area, layout);
}

// What the four stages of one frame pass along. The queue and chain pointers are borrowed from the
// render stage queue. The mode flags are read once in eDisplayFrame, so all stages agree even if
// the game state changes during the frame.
struct Frame {
    eRenderStageQueue *Queue;
    eDmaChain *Dma, *Tex;
    GrandSceneryCullInfo Cull;
    int DownloadStart;
    bool FrontEndCars;
    bool Fe, Movie, Racing;
};

void SetUpFrame(Frame &f) {
    // The order here is a chain of dependencies: memory arrangement and video mode first, then the
    // active flags, then the targets' packets and view matrices, and finally the DMA chains that
    // later passes append to.
    eRenderStageQueue *queue = f.Queue;
    CurrentSolidNum = -1;
    // Screen position of the picture.
    if (eGetWidescreenOption()) {
        float x = 0.0f, y = 0.0f;
        gTheDALManager.GetFloat(DAL_OPTIONS_SCREEN_OFFSET_X, x, -1, -1, -1);
        gTheDALManager.GetFloat(DAL_OPTIONS_SCREEN_OFFSET_Y, y, -1, -1, -1);
        eSetScreenDisplayOffsets(static_cast<int>(x), static_cast<int>(y));
    }
    testCam = Player1Camera;

    const bool fe = f.Fe;
    // Runs on a change between front end and game, not each frame. After epInitViews both flags
    // are 0, so one of the branches is certain to run on the next frame. The anti-alias view is
    // active in the front end alone, where the cars are rendered twice.
    if (fe && !inFE) {
        inFE = 1;
        inGM = 0;
        View::GetView(EVIEW_ANTI_ALIAS)->Active = 1;
        ArrangeFrameBuffers(1, PSMZ16S);
    } else if (!fe && !inGM) {
        inGM = 1;
        inFE = 0;
        View::GetView(EVIEW_ANTI_ALIAS)->Active = 0;
        ArrangeFrameBuffers(0, PSMZ24);
    }
    PolyNum = 0;
    ModelNum = 0;
    if (Attrib::Database::sThis)
        Render::PreDisplay();

    // Decided before the environment cameras are updated further down, because the minimal setting
    // switches that update off, as it does the face rendering in ScenePasses.
    if (ViewMode::GetCurrent() == EVIEWMODE_TWOH) {
        EnableLODZ = 0;
        MinimalEnvironmentMappingEnable = 1;
    } else {
        EnableLODZ = 1;
        MinimalEnvironmentMappingEnable = 0;
    }
    f.FrontEndCars = IsAnyFrontEndCars();
    AreAnyFrontEndCarsVisible = f.FrontEndCars ? 1 : 0;

    // The texture-download region of the frame, to the end of GS memory.
    f.DownloadStart = f.Movie ? Area(VRAM_START_TEXTURES_MV, 2)
                      : fe    ? Area(VRAM_START_TEXTURES_FE, CurrentVramLayout())
                              : Area(VRAM_START_TEXTURES, 0);
    TextureDownloader.Print("-------------------------------------------------\n");
    TextureDownloader.Print("Texture Downloader:\n");
    TextureDownloader.Print("\n");
    // The downloader counts in blocks of 256 bytes. The end value 0x4000 is 16384 blocks, or
    // 4194304 bytes, which is the whole 4 MB of GS memory.
    TextureDownloader.Init(f.DownloadStart / 256, 0x4000);

    if (GetVideoMode() != eCurrentVideoMode)
        eSetDisplaySystem(GetVideoMode());
    ViewMode::MaybeChange();

    if (PreviousDisplayBufferMode != DisplayBufferMode) {
        // GS memory is rewritten: nothing may be drawing or shown from it.
        CurrentBufferParameters = &BufferParameters[0][0];
        ePutDisplayEnvironment();
        eWaitUntilRenderingDone();
        eClearVram(0);
        eSwapScreenBuffers();
        ePutDisplayEnvironment();
    }
    PreviousDisplayBufferMode = DisplayBufferMode;
    // A mode outside 0 to 4 would index past the parameter table, so a value such as 7 is treated
    // as EDISP_NONE. PreviousDisplayBufferMode still keeps the raw value.
    const int mode = DisplayBufferMode >= 0 && DisplayBufferMode < 5 ? DisplayBufferMode : EDISP_NONE;
    // The low bit of CurrentHalfOffset picks one of the mode's two sets of offsets.
    CurrentBufferParameters = &BufferParameters[mode][CurrentHalfOffset & 1];
    const BufferParams &offsets = *CurrentBufferParameters;

    if (EnvironmentMappingEnable && !MinimalEnvironmentMappingEnable)
        UpdateEnvironmentMapCameras();
    elBeginFrame();

    for (int id = 0; id < NUM_EVIEWS; ++id) {
        View *view = View::GetView(id);
        // The idle inset leaves the mirror's target to the mirror.
        if (id == EVIEW_PLAYER1_PIP && !view->Active)
            continue;
        if (eRenderTarget *t = view->GetRenderTarget())
            t->Active = view->Active;
    }

    int fast = 0;
    // The front end never takes the fast path. The margin carries over into the game: if its last
    // frame is 100, nextframe is 103, so frames 101 to 103 are still built in full.
    if (fe) {
        nextframe = static_cast<unsigned int>(eFrameCounter) + 3;
    } else {
        Watch(eGetWidescreenOption(), wideFlip);
        Watch(NTSCAspectRatio3dx, ASrat);
        Watch(static_cast<int>(GetVideoMode()), ovM);
        Watch(ViewMode::CurrentViewMode, oCurrentViewMode);
        Watch(static_cast<int>(V(EVIEW_PLAYER1_PIP)->Active), oPIPActive);
        fast = nextframe < static_cast<unsigned int>(eFrameCounter) ? 1 : 0;
    }
    LastGifTagsFast = fast;
    // Comes after the active flags were copied from the views; an inactive target keeps its old
    // packets.
    for (eRenderTarget &t : RenderTargets)
        if (t.Active)
            t.UpdateGifTags(offsets.HalfOffsetX, offsets.HalfOffsetY, offsets.QuarterOffsetX,
                            offsets.QuarterOffsetY, queue, fast);

    for (int id = 0; id < NUM_EVIEWS; ++id) {
        View *view = View::GetView(id);
        float near_z = BackgroundNearZ, far_z = 50000.0f;
        if (id >= EVIEW_ENVMAP0F && id <= EVIEW_ENVMAP0D) {
            // Indexed by distance from the first face view, so the six face ids have to stay
            // consecutive and in the order of this table.
            static const float kFaceFarZ[ENVMAP_NUM_FACES] = {30.0f, 30.0f, 0.0f, 30.0f, 30.0f, 30.0f};
            near_z = 0.0f;
            far_z = kFaceFarZ[id - EVIEW_ENVMAP0F];
        } else if (id == EVIEW_PLAYER1_SPECULAR || id == EVIEW_PLAYER2_SPECULAR) {
            near_z = 0.5f;
            far_z = 700.0f;
        } else if (id == EVIEW_PLAYER1_RVM || id == EVIEW_PLAYER1_PIP) {
            // The two share a target, whose matrices the active one sets.
            if (id == EVIEW_PLAYER1_PIP && !view->Active)
                continue;
            near_z = 0.5f;
            far_z = 300.0f;
        } else {
            // The front end takes precedence over a running NIS, and the NIS over normal play:
            // 0.21, 0.5 and 0.7. The value is written back to the global, replacing whatever it
            // held.
            BackgroundNearZ = fe ? 0.21f : INIS::mInstance ? 0.5f : 0.7f;
            near_z = BackgroundNearZ;
        }
        if (view->PlatInfo)
            view->PlatInfo->CalculateViewMatricies(view, near_z, far_z, 0.0f);
    }
    if (fe) {
        // The second rendering of the front-end cars sees what view 1 sees.
        if (const eRenderTarget *from = V(EVIEW_PLAYER1)->GetRenderTarget())
            CopyMatrices(RenderTargets[TARGET_FRAMEBUFFER2], *from, false);
    }

    eDmaChain *dma = f.Dma, *tex = f.Tex;
    // Both chains are emptied before the first packet of the frame is attached; a later Init would
    // discard what had been added.
    dma->Init();
    tex->Init();
    AttachTestSet(dma);
    // The VU1 constant block comes before anything that calls the
    // microcode; then path 3 may run.
    AttachMicroCode(dma);
    AttachDrawEnvironment(dma);
    TextureDownloader.AddPath3GateDmaTag(dma, tex);
    if (f.Racing) {
        eClearRenderTarget(&RenderTargets[TARGET_PLAYER1_SPECULAR], dma, 255, 255, 255, 128);
        if (ViewMode::GetCurrent() == EVIEWMODE_TWOH)
            eClearRenderTarget(&RenderTargets[TARGET_PLAYER2_SPECULAR], dma, 255, 255, 255, 128);
    }
    // Starts the download region over at the same address, so the scene's textures are allocated
    // from its beginning.
    TextureDownloader.Init(f.DownloadStart / 256, 0x4000);
    f.Cull.Init();
    f.Cull.NumCullInfos = 0;
    // Static textures: go with the first batch of downloads.
    eAddStaticTexturesForDownload();
}

// Steps 21 to 36: the scene.
void ScenePasses(Frame &f) {
    // Passes run from back to front: sky, scenery, fog and pre-car look, cars, then flares and
    // particles. Flush separates them, so a later pass draws over the finished result of an
    // earlier one.
    eDmaChain *dma = f.Dma, *tex = f.Tex;
    const bool fe = f.Fe, movie = f.Movie, racing = f.Racing;
    const bool env = EnvironmentMappingEnable && !MinimalEnvironmentMappingEnable;
    if (!movie) {
        // The sky is drawn without depth writes so that it cannot hide scenery drawn afterwards.
        // Writing is switched on again only after the Flush.
        eSetZWriteState(0);
        for (int id : kSkyViewsList) {
            View *view = V(id);
            if (!Drawable(view))
                continue;
            MakeCurrent(view);
            if (id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2)
                StuffSkyLayer(view, SKY_LAYER_CLOUDS);
            else if (id == EVIEW_PLAYER1_SPECULAR || id == EVIEW_PLAYER2_SPECULAR)
                StuffSpecular(view);
            else if (IsFaceEnabled(GetEnvmapFace(id)) && !MinimalEnvironmentMappingEnable)
                StuffSkyLayer(view, SKY_LAYER_LOWREZ);
        }
        Flush(dma, tex);
        eSetZWriteState(1);
    }
    // Runs during a movie too, and asks for an active view rather than a drawable one.
    for (int id : kPlayerViews) {
        View *view = V(id);
        if (!view->Active)
            continue;
        view->SetupWorldLightContext();
        if (pVisualTreatmentPlat)
            pVisualTreatmentPlat->Update(view);
    }
    if (!movie) {
        // While a region or track is loading no view is registered, and DoCulling then works on
        // the empty list left by SetUpFrame.
        if (DrawWorld && !GameFlowIs(GAMEFLOW_STATE_LOADING_REGION) &&
            !GameFlowIs(GAMEFLOW_STATE_LOADING_TRACK)) {
            for (int id : kPlayerViews)
                if (Drawable(V(id)))
                    f.Cull.SetupSceneryCullInfo(V(id), 0);
            if (Drawable(V(EVIEW_PLAYER1_PIP)))
                f.Cull.SetupSceneryCullInfo(V(EVIEW_PLAYER1_PIP), 0);
            if (env)
                for (int id = EVIEW_ENVMAP0F; id <= EVIEW_ENVMAP0D; ++id)
                    if (Drawable(V(id)) && IsFaceEnabled(GetEnvmapFace(id)))
                        f.Cull.SetupSceneryCullInfo(V(id), 0);
        }
        f.Cull.DoCulling();
    }
    if (fe) {
        eRenderTarget &fb2 = RenderTargets[TARGET_FRAMEBUFFER2];
        eClearRenderTarget(&fb2, dma, 255, 255, 255, 128);
        // Front-end cars are drawn twice, first into view 1 and then into the second frame buffer.
        // The target has to be changed between the two calls, with the solids attached in between.
        MakeCurrent(V(EVIEW_PLAYER1));
        SetFeCarRenderFlagsGlob(1, 0, 0);
        RenderFrontEndCars(V(EVIEW_PLAYER1), 0, 0);
        AttachSolidPolys(dma, tex);
        if (const eRenderTarget *from = V(EVIEW_PLAYER1)->GetRenderTarget())
            CopyMatrices(fb2, *from, false);
        eSetCurrentRenderTarget(&fb2);
        SetFeCarRenderFlagsGlob(1, 0, 0);
        RenderFrontEndCars(V(EVIEW_ANTI_ALIAS), 0, 0);
        Flush(dma, tex);
        // The second rendering, one texel apart, blended at half over the
        // frame buffer, smooths the cars' edges.
        eAttachTargetMoveSprites(dma, MainDraw0Context, &fb2, 0, 0, 1, 1, 100, 64, 1, 128, 128, 128, 128, 0,
                                 0x30000);
    }
    if (!movie) {
        // Faces are refreshed during racing only. Each one gets flares, scenery and world models,
        // but no cars.
        if (env && racing)
            for (int face = 0; face < ENVMAP_NUM_FACES; ++face) {
                View *view = V(GetEnvmapViewID(face));
                if (!Drawable(view))
                    continue;
                MakeCurrent(view);
                if (!IsFaceEnabled(face))
                    continue;
                eRenderWorldLightFlares(view, FLARE_ENV);
                RenderVehicleFlares(view, 0, 1);
                f.Cull.StuffScenery(view, 0x4081);
                eRenderLightFlarePool(view);
                RenderWorldModels(view, f.Cull.GetExcludeFlags(view), false, true);
            }
        for (int id : kPlayerViews) {
            View *view = V(id);
            if (!Drawable(view))
                continue;
            MakeCurrent(view);
            f.Cull.StuffScenery(view, 0);
            // During a NIS the world models are held back here and drawn after the cars instead.
            if (!INIS::mInstance)
                RenderWorldModels(view, f.Cull.GetExcludeFlags(view), false, true);
            RenderTrackMarkers(view);
            DrawMissionComponents();
            RenderTrackRoutes(view);
            RenderVisibleZones(view);
            RenderCameraMovers(view);
            RenderClans(view);
            RenderBestLine(view);
        }
    }
    Flush(dma, tex);
    if (!movie && ((env && racing) || f.FrontEndCars) && !fe && Drawable(V(EVIEW_FLAILER))) {
        MakeCurrent(V(EVIEW_FLAILER));
        eCreateEnvMapPrims(&RenderTargets[TARGET_ENVMAP0_FULL]);
    }
    MakeCurrent(V(EVIEW_PLAYER1));
    eDisplayEnvRenderTargets(V(EVIEW_PLAYER1));
    Flush(dma, tex);
    Path3Gate(dma, tex);
    if (!movie && racing) {
        const int fog = Area(VRAM_FOG_PALETTE_START, 0);
        // Fog and the first smear depend on depth having been copied into the alpha channel, so
        // both are skipped when that step reports failure.
        if (eAttachDepthIntoAlpha(dma)) {
            eAttachFog(dma, fog, DISTANT_FOG);
            // The smear is left out when an accumulation flush is pending. It also needs the
            // treatment's own blur to be negligible or gRadialBlur to exceed 0.01: with a
            // RadialBlur of 0.5 and a gRadialBlur of 0, this smear is skipped.
            if (!QueryFlushAccumulationBuffer() &&
                (!pVisualTreatmentPlat || std::fabs(pVisualTreatmentPlat->RadialBlur) <= 0.01f ||
                 std::fabs(gRadialBlur) > 0.01f))
                eAttachSmear2(dma, fog, 1.0f);
        }
        if (pVisualTreatmentPlat) {
            int blurred = 0;
            for (int id : kPlayerViews)
                if (eRenderTarget *t = V(id)->GetRenderTarget())
                    blurred = pVisualTreatmentPlat->Radialblur(t, dma);
            if (blurred)
                eAttachSmear2(dma, Area(VRAM_FOG_PALETTE_START, 3),
                              pVisualTreatmentPlat->PursuitBreakerBlend == 0.0f ? 1.0f : 10.0f);
            // Comes ahead of the car pass, so the cars are drawn over this treatment rather than
            // altered by it.
            for (int id : kPlayerViews)
                if (Drawable(V(id)))
                    pVisualTreatmentPlat->RenderVisualLookPreCar(V(id), dma, tex);
        }
    }
    Path3Gate(dma, tex);
    if (!movie) {
        // Cars in the game get their own download region. In the front end the region chosen in
        // SetUpFrame stays in force.
        if (!fe)
            TextureDownloader.Init(Area(VRAM_START_TEXTURES_CAR, 0) / 256, 0x4000);
        for (int id : kPlayerViews) {
            View *view = V(id);
            if (!Drawable(view))
                continue;
            MakeCurrent(view);
            RenderFEFlares(view, 0);
            RenderGpsArrows(view);
            RenderCars(view, 0, 0);
            RenderWorldModels(view, 0, true, false);
            if (fe) {
                if (eRenderTarget *t = V(EVIEW_PLAYER1)->GetRenderTarget()) {
                    // Makes view 1 use its third screen matrix throughout before the front-end
                    // cars are drawn. The change lasts for the rest of the frame, and the packs
                    // must be rebuilt for it to take effect.
                    t->VUClipGBScreen0 = t->VUClipGBScreen2;
                    t->VUClipGBScreen1 = t->VUClipGBScreen2;
                    t->SetupMatrixPacks();
                }
                SetFeCarRenderFlagsGlob(0, 1, 1);
                RenderFrontEndCars(view, 0, 0);
            }
            Rain::UpdateWind();
        }
        Flush(dma, tex);
    }
    // The counterpart of the test in the scenery pass: these are the world models that were held
    // back, now drawn over the cars.
    if (INIS::mInstance)
        for (int id : kPlayerViews) {
            View *view = V(id);
            if (!Drawable(view))
                continue;
            MakeCurrent(view);
            RenderWorldModels(view, f.Cull.GetExcludeFlags(view), false, true);
            Flush(dma, tex);
        }
    if (!movie) {
        for (int id : kPlayerViews) {
            View *view = V(id);
            if (!Drawable(view))
                continue;
            MakeCurrent(view);
            // For player 1 the source and destination are the same target, so the copy simply sets
            // its first two screen matrices to the third.
            if (fe)
                if (const eRenderTarget *from = V(EVIEW_PLAYER1)->GetRenderTarget())
                    if (eRenderTarget *to = view->GetRenderTarget())
                        CopyMatrices(*to, *from, true);
            eRenderLightFlarePool(view);
            eRenderWorldLightFlares(view, FLARE_NORM);
            RenderVehicleFlares(view, 0, 0);
            if (gEmitterSystem)
                gEmitterSystem->Render(view, EmitterPostProcessingEffect_NONE);
            gLightStreakManager.Render(view);
            NGSpriteManager.RenderAll(view);
        }
        Flush(dma, tex);
    }
    Path3Gate(dma, tex);
}

// A view without a camera gives 0, which the caller reads as no depth of field.
float DepthOfFieldOf(int id, bool focal) {
    View *view = V(id);
    if (!view || !view->pCamera)
        return 0.0f;
    const CameraParams &key = view->pCamera->GetCurrentKey();
    return focal ? key.FocalDistance : key.DepthOfField;
}

// Steps 37 to 44: mirror, sun, screen effects, the front-end layer.
void OverlayPasses(Frame &f) {
    eDmaChain *dma = f.Dma, *tex = f.Tex;
    // Mirror and inset render into one shared target. Each copies its picture onto the player's
    // view before returning, so the second can overwrite the target without losing the first.
    eRenderRVMirror(dma, tex, &f.Cull);
    eRenderPIPView(dma, tex, &f.Cull);
    for (int id : kPlayerViews) {
        View *view = V(id);
        if (!Drawable(view))
            continue;
        MakeCurrent(view);
        StuffSun(view);
        TestLensFlare();
        eRenderOccludedFlares(dma, tex);
        Flush(dma, tex);
    }
    if (!f.Movie) {
        if (f.Racing) {
            // A nonzero global overrides the camera's value; at 0 the current camera key of player
            // 1 decides. These two numbers only settle whether the effect is attached and are not
            // passed on.
            const float focal = FocalDistance != 0.0f ? FocalDistance : DepthOfFieldOf(EVIEW_PLAYER1, true);
            const float depth = DepthOfField != 0.0f ? DepthOfField : DepthOfFieldOf(EVIEW_PLAYER1, false);
            if ((focal > 0.0f || depth > 0.0f || DepthOfFieldOf(EVIEW_PLAYER2, true) > 0.0f ||
                 DepthOfFieldOf(EVIEW_PLAYER2, false) > 0.0f) &&
                eAttachDepthIntoAlpha(dma))
                eAttachDepthOfField(dma, Area(VRAM_DOF_SAMPLEBUFFER, 0), Area(VRAM_FOG_PALETTE_START, 0));
            Path3Gate(dma, tex);
            Flush(dma, tex);
            // Drops are stored as fractions of the picture. With x and y at 0.5 and a scissor
            // height of 224, the drop lands at 256, 112.
            for (int id : kPlayerViews) {
                View *view = V(id);
                MakeCurrent(view);
                if (Drawable(view) && view->Precipitation) {
                    eRenderTarget *target = view->GetRenderTarget();
                    OnScreenRain &rain = view->Precipitation->OSrain;
                    for (int i = 0; i < rain.NumOnScreen; ++i) {
                        // The query writes nothing: a drop starts at 0 and
                        // one of size 0 is not drawn.
                        float x = 0.0f, y = 0.0f, decay = 0.0f, size = 0.0f;
                        rain.GetData(i, &x, &y, &decay, &size, nullptr);
                        RainDrop(view, x * 512.0f, y * static_cast<float>(target->ScissorH), decay, size);
                    }
                }
                // Transparent first in this pass.
                AttachAlphaPolys(dma, tex);
                AttachSolidPolys(dma, tex);
            }
        }
        if (!GameFlowIs(GAMEFLOW_STATE_LOADING_REGION) && !GameFlowIs(GAMEFLOW_STATE_LOADING_TRACK)) {
            Path3Gate(dma, tex);
            // Screen effects take their textures from a separate region, which stays set until the
            // reset to 0, 0 below.
            TextureDownloader.setStartEnd(Area(VRAM_START_SPECIAL, 3) / 256, 0);
            View *v1 = V(EVIEW_PLAYER1);
            if (v1->mFacePixelation)
                v1->mFacePixelation->Render();
            eAttachPIXELATE(v1, dma, tex);
            for (int id : kPlayerViews) {
                View *view = V(id);
                if (!Drawable(view) || !pVisualTreatmentPlat)
                    continue;
                eRenderTarget *target = view->GetRenderTarget();
                if (ScreenEffectDB *fx = view->ScreenEffects) {
                    if (fx->SE_inf[SE_TINT].active) {
                        const ScreenEffectDef &tint = fx->SE_data[SE_TINT];
                        // Scales intensity to the GS's range, where 128 is full: 0.5 gives 64. The
                        // cast truncates, so an intensity below 1/128 becomes 0 and no sprite is
                        // attached.
                        const int alpha = static_cast<int>(tint.intensity * 128.0f);
                        if (alpha > 0)
                            eAttachTargetMoveSprites(
                                dma, target, target, targ_x, targ_y, targ_u, targ_v, 100, alpha, 1,
                                static_cast<int>(static_cast<unsigned int>(tint.r)),
                                static_cast<int>(static_cast<unsigned int>(tint.g)),
                                static_cast<int>(static_cast<unsigned int>(tint.b)), 0, 0, 0x30000);
                    }
                }
                pVisualTreatmentPlat->RenderVisualLook(view, dma, tex);
            }
        }
    }
    Path3Gate(dma, tex);
    TextureDownloader.setStartEnd(0, 0);
    // Turns Path3Gate off for the rest of the frame. PresentFrame sets it back to 1 for the next
    // one.
    Path3TextureTransferEnabled = 0;
    if (f.Fe)
        TextureDownloader.setStartEnd(Area(VRAM_START_TEXTURES_FE, CurrentVramLayout()) / 256, 0);
    if (ScreenEffectDB *fx = V(EVIEW_PLAYER1)->ScreenEffects)
        if (fx->SE_inf[SE_FE_BLUR].active)
            eAttachBlur(V(EVIEW_FLAILER), dma, tex, fx->SE_data[SE_FE_BLUR].intensity, 1.0f, 0);
    // The front-end layer, with the letterboxes under it.
    if (Drawable(V(EVIEW_FLAILER))) {
        MakeCurrent(V(EVIEW_FLAILER));
        DisplayLetterBoxes();
        // Publishes the chains while the front-end manager renders, so that
        // FinishedRenderingFEngLayer can attach polygons between layers. They are withdrawn after
        // the Flush, and from then on that call does nothing.
        GiganticPSX2Hack(dma, tex);
        if (FEManager::mInstance)
            FEManager::mInstance->Render();
        Flush(dma, tex);
        GiganticPSX2Hack(nullptr, nullptr);
        Flush(dma, tex);
    }
    MakeCurrent(V(EVIEW_PLAYER1));
    Render::RenderDebugTopology(V(EVIEW_PLAYER1));
    Flush(dma, tex);
    MakeCurrent(V(EVIEW_FLAILER));
    Render::RenderICE();
    Render::RenderDebug(V(EVIEW_FLAILER));
    Flush(dma, tex);
}

} // namespace

// Draws the mirror's picture into its own target and then composes it onto player 1's view. When
// the mirror is hidden or not drawable it returns before changing any state. Without cull data the
// scenery and world models are left out, while sky and cars are still drawn.
void eRenderRVMirror(eDmaChain *dma_chain, eDmaChain *tex_chain, GrandSceneryCullInfo *cull) {
    View *mirror = View::GetView(EVIEW_PLAYER1_RVM);
    if (!FEngHud::ShouldRearViewMirrorBeVisible(EVIEW_PLAYER1) || !Drawable(mirror))
        return;
    FrameTraceNote("eRenderRVMirror", EVIEW_PLAYER1_RVM);
    eRenderTarget *target = mirror->GetRenderTarget();
    eSetCurrentRenderTarget(target);
    // Depth and colour are cleared first because the target still holds what was last drawn into
    // it, which may be the inset's picture.
    AttachZbufClear(dma_chain, mirror);
    eClearRenderTarget(target, dma_chain, 255, 255, 255, 255);
    StuffSkyLayer(mirror, SKY_LAYER_LOWREZ);
    if (cull) {
        cull->StuffScenery(mirror, 0x81);
        RenderWorldModels(mirror, cull->GetExcludeFlags(mirror), false, true);
    }
    // Scenery is attached before the cars are queued, so their transparent parts blend over it.
    Flush(dma_chain, tex_chain);
    RenderCars(mirror, 0, 0);
    RenderVehicleFlares(mirror, 0, 0);
    eRenderLightFlarePool(mirror);
    eRenderWorldLightFlares(mirror, FLARE_NORM);
    Flush(dma_chain, tex_chain);
    OverlayRVMImages();
    Flush(dma_chain, tex_chain);
    // The target has to be player 1's again before the mirror picture is placed on the screen;
    // with the mirror's target still current it would be drawn into itself.
    eSetCurrentRenderTarget(View::GetView(EVIEW_PLAYER1)->GetRenderTarget());
    DisplayRVMs(View::GetView(EVIEW_PLAYER1));
    Flush(dma_chain, tex_chain);
    eSetZWriteState(1);
}

// Follows the same steps as the mirror but needs a camera on the view, sets up its own lighting
// and draws no overlay images or light flares. It too leaves player 1's target current and depth
// writing on.
void eRenderPIPView(eDmaChain *dma_chain, eDmaChain *tex_chain, GrandSceneryCullInfo *cull) {
    View *inset = View::GetView(EVIEW_PLAYER1_PIP);
    if (!Drawable(inset) || !inset->GetCamera())
        return;
    FrameTraceNote("eRenderPIPView", EVIEW_PLAYER1_PIP);
    // Its cars are lit as the race view's are.
    inset->SetupWorldLightContext();
    eRenderTarget *target = inset->GetRenderTarget();
    eSetCurrentRenderTarget(target);
    AttachZbufClear(dma_chain, inset);
    eClearRenderTarget(target, dma_chain, 255, 255, 255, 255);
    StuffSkyLayer(inset, SKY_LAYER_LOWREZ);
    if (cull) {
        cull->StuffScenery(inset, 0x81);
        RenderWorldModels(inset, cull->GetExcludeFlags(inset), false, true);
    }
    Flush(dma_chain, tex_chain);
    RenderCars(inset, 0, 0);
    RenderVehicleFlares(inset, 0, 0);
    Flush(dma_chain, tex_chain);
    eSetCurrentRenderTarget(View::GetView(EVIEW_PLAYER1)->GetRenderTarget());
    DisplayPIP(View::GetView(EVIEW_PLAYER1));
    Flush(dma_chain, tex_chain);
    eSetZWriteState(1);
}

namespace {

// Steps 45 to 52: hands the frame to the hardware once the last one has
// been drawn.
void PresentFrame(Frame &f) {
    eRenderStageQueue *queue = f.Queue;
    Path3TextureTransferEnabled = 1;
    // Ends the chain with the interrupt variant. Nothing may be appended to either chain after
    // these two calls.
    queue->DataDmaChain.Terminate(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    queue->TextureDmaChain.Terminate(TERMINATE_DEFAULT);
    eSetCurrentRenderTarget(nullptr);

    const unsigned int wait_start = KernelGetCycleCount();
    // Drawing of the previous frame must be over before the buffers are swapped and this queue is
    // started. The cycle counts around the call record how long the CPU stood waiting.
    eWaitUntilRenderingDone();
    WaitBufferSwapTime = MyGetFixTickerDifference(wait_start, KernelGetCycleCount());
    if (INIS::mInstance)
        WaitUntilVSync();
    // Holds the frame until two vertical blanks have passed since the last one. If the previous
    // count was 100 and the counter stands at 101, it waits once more and goes on at 102. A frame
    // that already took longer does not wait.
    if (GameFlowIs(GAMEFLOW_STATE_RACING) && LockTo30FPS)
        while (eVBlankCounter - PreviousVBLCount < 2)
            WaitUntilVSync();
    PreviousVBLCount = eVBlankCounter;

    // What this frame draws into is shown at the field after it ends.
    eSwapScreenBuffers();
    VRAMView();

    // Reaching the end exactly counts as failure too, since the position alone cannot tell a full
    // buffer from an overrun one.
    if (CurrentBufferPos >= CurrentBufferEnd) {
        FrameMallocFailed = 1;
        FrameTimingStage0.FrameMallocEnd = 0;
    } else {
        FrameTimingStage0.FrameMallocEnd =
            static_cast<unsigned int>(reinterpret_cast<uintptr_t>(CurrentBufferPos));
    }
    FrameTimingStage0.TotalFrameMallocSize =
        FrameTimingStage0.FrameMallocEnd - FrameTimingStage0.FrameMallocStart;

    // Keeps this frame's figures as a copy before stage 0 is filled again.
    FrameTimingStage1 = FrameTimingStage0;
    // Writes the data cache back to memory. DMA reads memory directly, so without this it could
    // fetch stale chain data.
    FlushCache(0);
    ExecuteRenderStageQueue(queue, 1);

    PatchVUCode();
    Render::PostDisplay();
    ResetDmaStats();
    UpdateDmaStats();
    // Drops the targets' packet pointers so that the next frame starts with none, before the frame
    // memory is swapped below.
    for (eRenderTarget &t : RenderTargets) {
        t.ClearZBufferData = nullptr;
        for (int i = 0; i < 4; ++i)
            t.DrawContextData[i] = nullptr;
    }
    TextureDownloader.Close();
    eSwapFrameMallocBuffers();
    eSwapDynamicFrameMemory();
    // Advanced last, so the whole frame sees one number and the nextframe comparison holds for all
    // of its targets.
    eFrameCounter += 1;
}

} // namespace

// Carries out any missing start-up step on demand, then takes the frame through its four stages in
// order. If no idle queue exists the stages are skipped, but the window is still refreshed and a
// request to quit is still noticed.
void eDisplayFrame() {
    sDisplayedFrames += 1;
    if (eCurrentVideoMode < 0)
        eSetDisplaySystem(GetVideoMode());
    if (!SentinelDmaTags)
        eDmaInit();
    if (!IdleRenderStageQueue)
        eInitRenderStageQueues();
    if (eRenderStageQueue *queue = IdleRenderStageQueue) {
        // The flags start false and are filled in before the first stage, which already depends on
        // them for the memory layout and download region.
        Frame f{queue, &queue->DataDmaChain, &queue->TextureDmaChain, {}, 0, false, false, false, false};
        f.Movie = MoviePlayer::IsMoviePlaying();
        f.Fe = TheGameFlowManager.IsInFrontend();
        f.Racing = GameFlowIs(GAMEFLOW_STATE_RACING);
        SetUpFrame(f);
        ScenePasses(f);
        OverlayPasses(f);
        PresentFrame(f);
    }
    Host::Display::ShowFrame();
    // Closing the window ends the game as the console's power button would.
    if (Host::Display::QuitRequested())
        ExitTheGameFlag = 1;
}

unsigned int eGetDisplayedFrameCount() {
    return sDisplayedFrames;
}

eDmaChain *GiganticPSX2HackDMAPtr = nullptr;
eDmaChain *GiganticPSX2HackTEXPtr = nullptr;

// Stores the two chains for FinishedRenderingFEngLayer; passing null for both switches that
// function off. The arguments are cast without a check, so they must really be eDmaChain pointers.
void GiganticPSX2Hack(void *dma, void *tex) {
    GiganticPSX2HackDMAPtr = static_cast<eDmaChain *>(dma);
    GiganticPSX2HackTEXPtr = static_cast<eDmaChain *>(tex);
}

// Attaches what has been queued so far, solids before transparents, so polygons queued later go
// into the chain behind it. Outside the front-end pass the pointers are null and it returns at
// once.
void FinishedRenderingFEngLayer() {
    if (!GiganticPSX2HackDMAPtr || !GiganticPSX2HackTEXPtr)
        return;
    AttachSolidPolys(GiganticPSX2HackDMAPtr, GiganticPSX2HackTEXPtr);
    AttachAlphaPolys(GiganticPSX2HackDMAPtr, GiganticPSX2HackTEXPtr);
}

#include "Lumivex/GSRegNames.inc"
