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
#include "Animation/AnimScene.hpp"
#include "Database/DAL/DALManager.hpp"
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
#include "World/Rain.hpp"
#include "World/ScreenEffects.hpp"
#include "World/WorldScenery.hpp"

#include <new>

#include <cstdint>
#include <cstring>

namespace {

unsigned int sDisplayedFrames = 0;

constexpr uint32_t kGifMode = 0x10003010;

} // namespace

int eCurrentVideoMode = -1;
int PreviousVIFHandlerID = -1;
int ScreenWidth = 512, ScreenHeight = 448, ScreenDepth = 32;
sceDmaChan *dmaGif = nullptr, *dmaVif0 = nullptr, *dmaVif1 = nullptr, *dmaToSPR = nullptr,
           *dmaFromSPR = nullptr;
eRenderTargetMatrixPack DefaultMatrixPack;
int CurrentZWriteState = 1;

int eInitEnginePlat() {
    eDmaInit();
    eInitRenderStageQueues();
    eInitTextureDownloader();
    eInitActiveTextures();
    eInitAlphaLists();
    SetScreenBuffers();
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
    Host::Hw::Write32(kGifMode, 4);
    // The host's stand-ins for the microcode's entries, then the microcode.
    Host::Vu::RegisterStripPrograms();
    Host::Vu::Cull::RegisterCullPrograms();
    DownloadVUCode();
    TestSort();
    DmaTest();
    VRAMView();
    DefaultMatrixPack = eRenderTargetMatrixPack();
    if (!eAnimTextureSlotPool) {
        eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
        if (eAnimTextureSlotPool)
            eAnimTextureSlotPool->ClearFlags(SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY);
    }
    eInitStripRendering();
    eInitViewOverlays();
    eInitDetailTextures();
    return 1;
}

namespace {

// The views' effect objects live in the arena with the rest of the game.
template <class T, class... Args> T *ArenaNew(Args... args) {
    void *p = bMalloc(sizeof(T), bMemoryAlignmentFlags(16));
    return p ? new (p) T(args...) : nullptr;
}

void Wire(int id, TARGET_ID target, Camera *camera) {
    View *view = View::GetView(id);
    view->SetRenderTarget(&RenderTargets[target]);
    view->pCamera = camera;
}

} // namespace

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
    p2->mFacePixelation = nullptr;

    Wire(EVIEW_FLAILER, TARGET_FLAYER, &FlailerCamera);
    View::GetView(EVIEW_FLAILER)->ScreenEffects = p1->ScreenEffects;
    View::GetView(EVIEW_FLAILER)->Active = 1;
    Wire(EVIEW_PLAYER1_RVM, TARGET_PLAYER1_RVM, &Player1RVMCamera);
    View::GetView(EVIEW_PLAYER1_RVM)->Precipitation = p1->Precipitation;
    View::GetView(EVIEW_PLAYER1_RVM)->Active = 0;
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
}

void RemoveVIFHandler() {
    if (PreviousVIFHandlerID != -1) {
        KernelRemoveIntcHandler(KERNEL_INTC_VIF1, PreviousVIFHandlerID);
        PreviousVIFHandlerID = -1;
    }
}

int eSetDisplaySystem(int vide_mode) {
    if (vide_mode == eCurrentVideoMode)
        return 1;
    eCurrentVideoMode = vide_mode;
    eWaitUntilRenderingDone();
    sceGsResetPath();
    sceDmaReset(1);
    sceDevVu0Reset();
    ScreenWidth = 512;
    ScreenHeight = vide_mode == MODE_NTSC ? 448 : 512;
    // Full reset, interlaced, frame mode.
    sceGsResetGraph(0, 1, vide_mode == MODE_NTSC ? 2 : 3, 1);
    RegisterPSX2VBlankHandler();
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

int eSetZWriteState(int on_off) {
    int previous = CurrentZWriteState;
    CurrentZWriteState = on_off ? 1 : 0;
    return previous;
}

void PatchVUCode() {}

eTexture TextureFEEnvMap;

namespace {

eGarageType CurrentGarageType() {
    return FEManager::mInstance ? FEManager::mInstance->GetGarageType() : GARAGETYPE_NONE;
}

unsigned int FEEnvMapNameHash(eGarageType type, char *name, int size) {
    bSNPrintf(name, size, "%s_%s", FEManager::GetGaragePrefixFromType(type), "CARSELECTENVMAP");
    return bStringHash(name);
}

} // namespace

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
int LockTo30FPS = 0;
float BackgroundNearZ = 0.7f;

namespace {

// Which GS memory arrangement was applied last.
int inFE = 0, inGM = 0;
// Up to this frame the targets' packets are rebuilt in full.
unsigned int nextframe = 0;
int wideFlip = 0;
float ASrat = 1.0f;
int ovM = -1;
int oCurrentViewMode = 0;

bool GameFlowIs(GameFlowState state) {
    return TheGameFlowManager.CurrentGameFlowState == state;
}

// The frame buffers, when the front end or the game takes GS memory over.
void ArrangeFrameBuffers(int layout, int zbuffer_mode) {
    SetScreenBuffers();
    for (TARGET_ID id : {TARGET_FRAMEBUFFER0, TARGET_FRAMEBUFFER1}) {
        eRenderTarget &t = RenderTargets[id];
        t.ZBufferMode = zbuffer_mode;
        t.FrameAddress =
            eVRAM.GetArea(id == TARGET_FRAMEBUFFER0 ? VRAM_FRAMEBUFFER0 : VRAM_FRAMEBUFFER1, layout) / 8192;
        t.ZBufferAddress = eVRAM.GetArea(VRAM_ZBUFFER, layout) / 8192;
    }
}

// Watches one of the settings the targets' packets depend on.
template <class T> void Watch(T now, T &seen) {
    if (now != seen) {
        seen = now;
        nextframe = static_cast<unsigned int>(eFrameCounter) + 2;
    }
}

void SetUpFrame(eRenderStageQueue *queue) {
    CurrentSolidNum = -1;
    // Screen position of the picture.
    if (eGetWidescreenOption()) {
        float x = 0.0f, y = 0.0f;
        gTheDALManager.GetFloat(DAL_OPTIONS_SCREEN_OFFSET_X, x, -1, -1, -1);
        gTheDALManager.GetFloat(DAL_OPTIONS_SCREEN_OFFSET_Y, y, -1, -1, -1);
        eSetScreenDisplayOffsets(static_cast<int>(x), static_cast<int>(y));
    }
    testCam = Player1Camera;

    const bool fe = TheGameFlowManager.IsInFrontend();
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
    // The texture-download region of the frame, to the end of GS memory.
    const int download_start =
        eVRAM.GetArea(fe ? VRAM_START_TEXTURES_FE : VRAM_START_TEXTURES, fe ? CurrentVramLayout() : 0);
    TextureDownloader.Print("-------------------------------------------------\n");
    TextureDownloader.Print("Texture Downloader:\n");
    TextureDownloader.Print("\n");
    TextureDownloader.Init(download_start / 256, 0x4000);

    if (ViewMode::GetCurrent() == EVIEWMODE_TWOH) {
        EnableLODZ = 0;
        MinimalEnvironmentMappingEnable = 1;
    } else {
        EnableLODZ = 1;
        MinimalEnvironmentMappingEnable = 0;
    }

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
    const int mode = DisplayBufferMode >= 0 && DisplayBufferMode < 5 ? DisplayBufferMode : EDISP_NONE;
    CurrentBufferParameters = &BufferParameters[mode][CurrentHalfOffset & 1];
    const BufferParams &offsets = *CurrentBufferParameters;

    elBeginFrame();

    for (int id = 0; id < NUM_EVIEWS; ++id) {
        View *view = View::GetView(id);
        if (eRenderTarget *t = view->GetRenderTarget())
            t->Active = view->Active;
    }

    int fast = 0;
    if (fe) {
        nextframe = static_cast<unsigned int>(eFrameCounter) + 3;
    } else {
        Watch(eGetWidescreenOption(), wideFlip);
        Watch(NTSCAspectRatio3dx, ASrat);
        Watch(static_cast<int>(GetVideoMode()), ovM);
        Watch(ViewMode::CurrentViewMode, oCurrentViewMode);
        fast = nextframe < static_cast<unsigned int>(eFrameCounter) ? 1 : 0;
    }
    for (eRenderTarget &t : RenderTargets)
        if (t.Active)
            t.UpdateGifTags(offsets.HalfOffsetX, offsets.HalfOffsetY, offsets.QuarterOffsetX,
                            offsets.QuarterOffsetY, queue, fast);

    for (int id = 0; id < NUM_EVIEWS; ++id) {
        View *view = View::GetView(id);
        float near_z = BackgroundNearZ, far_z = 50000.0f;
        if (id >= EVIEW_ENVMAP0F && id <= EVIEW_ENVMAP0D) {
            static const float kFaceFarZ[NUM_ENVMAP_FACES] = {30.0f, 30.0f, 0.0f, 30.0f, 30.0f, 30.0f};
            near_z = 0.0f;
            far_z = kFaceFarZ[id - EVIEW_ENVMAP0F];
        } else if (id == EVIEW_PLAYER1_SPECULAR || id == EVIEW_PLAYER2_SPECULAR) {
            near_z = 0.5f;
            far_z = 700.0f;
        } else if (id == EVIEW_PLAYER1_RVM) {
            near_z = 0.5f;
            far_z = 300.0f;
        } else {
            BackgroundNearZ = fe ? 0.21f : INIS::mInstance ? 0.5f : 0.7f;
            near_z = BackgroundNearZ;
        }
        if (view->PlatInfo)
            view->PlatInfo->CalculateViewMatricies(view, near_z, far_z, 0.0f);
    }
    if (fe) {
        // The second rendering of the front-end cars sees what view 1 sees.
        eRenderTarget &to = RenderTargets[TARGET_FRAMEBUFFER2];
        if (const eRenderTarget *from = View::GetView(EVIEW_PLAYER1)->GetRenderTarget()) {
            to.WorldClipGB = from->WorldClipGB;
            to.WorldView = from->WorldView;
            to.ClipGBScreen = from->ClipGBScreen;
            to.VUClipGBScreen0 = from->VUClipGBScreen1;
            to.VUClipGBScreen1 = from->VUClipGBScreen1;
            to.VUClipGBScreen2 = from->VUClipGBScreen2;
            to.SetupMatrixPacks();
        }
    }

    eDmaChain *dma = &queue->DataDmaChain, *tex = &queue->TextureDmaChain;
    dma->Init();
    tex->Init();
    AttachTestSet(dma);
    // The VU1 constant block comes before anything that calls the
    // microcode; then path 3 may run.
    AttachMicroCode(dma);
    TextureDownloader.AddPath3GateDmaTag(dma, tex);
    AttachDrawEnvironment(dma);
    TextureDownloader.Init(download_start / 256, 0x4000);
    // Static textures: go with the first batch of downloads.
    eAddDetailTexturesForDownload();
}

bool Drawable(eView *view) {
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    return view && view->Active && target && target->Active;
}

void Flush(eDmaChain *dma, eDmaChain *tex) {
    AttachSolidPolys(dma, tex);
    AttachAlphaPolys(dma, tex);
}

} // namespace

void eRenderRVMirror(eDmaChain *dma_chain, eDmaChain *tex_chain, GrandSceneryCullInfo *) {
    eView *mirror = View::GetView(EVIEW_PLAYER1_RVM);
    if (!FEngHud::ShouldRearViewMirrorBeVisible(EVIEW_PLAYER1) || !Drawable(mirror))
        return;
    eRenderTarget *target = mirror->GetRenderTarget();
    eSetCurrentRenderTarget(target);
    AttachZbufClear(dma_chain, mirror);
    eClearRenderTarget(target, dma_chain, 255, 255, 255, 255);
    // The sky, scenery, cars and flares of the mirror come with their
    // subsystems.
    OverlayRVMImages();
    Flush(dma_chain, tex_chain);
    eSetCurrentRenderTarget(View::GetView(EVIEW_PLAYER1)->GetRenderTarget());
    DisplayRVMs(View::GetView(EVIEW_PLAYER1));
    Flush(dma_chain, tex_chain);
    eSetZWriteState(1);
}

namespace {

// Hands the frame to the hardware once the last one has been drawn.
void PresentFrame(eRenderStageQueue *queue) {
    eDmaChain *dma = &queue->DataDmaChain, *tex = &queue->TextureDmaChain;
    // The scene's flush: what the drawing modules recorded this frame.
    Flush(dma, tex);
    eRenderRVMirror(dma, tex, nullptr);
    // The front-end layer, with the letterboxes under it.
    if (Drawable(View::GetView(EVIEW_FLAILER))) {
        eSetCurrentRenderTarget(View::GetView(EVIEW_FLAILER)->GetRenderTarget());
        DisplayLetterBoxes();
        GiganticPSX2Hack(dma, tex);
        Flush(dma, tex);
        GiganticPSX2Hack(nullptr, nullptr);
        Flush(dma, tex);
    }
    Path3TextureTransferEnabled = 1;
    queue->DataDmaChain.Terminate(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    queue->TextureDmaChain.Terminate(TERMINATE_DEFAULT);
    eSetCurrentRenderTarget(nullptr);

    const unsigned int wait_start = KernelGetCycleCount();
    eWaitUntilRenderingDone();
    WaitBufferSwapTime = MyGetFixTickerDifference(wait_start, KernelGetCycleCount());
    if (INIS::mInstance)
        WaitUntilVSync();
    if (GameFlowIs(GAMEFLOW_STATE_RACING) && LockTo30FPS)
        while (eVBlankCounter - PreviousVBLCount < 2)
            WaitUntilVSync();
    PreviousVBLCount = eVBlankCounter;

    // What this frame draws into is shown at the field after it ends.
    eSwapScreenBuffers();
    VRAMView();

    if (CurrentBufferPos >= CurrentBufferEnd) {
        FrameMallocFailed = 1;
        FrameTimingStage0.FrameMallocEnd = 0;
    } else {
        FrameTimingStage0.FrameMallocEnd =
            static_cast<unsigned int>(reinterpret_cast<uintptr_t>(CurrentBufferPos));
    }
    FrameTimingStage0.TotalFrameMallocSize =
        FrameTimingStage0.FrameMallocEnd - FrameTimingStage0.FrameMallocStart;

    FrameTimingStage1 = FrameTimingStage0;
    FlushCache(0);
    ExecuteRenderStageQueue(queue, 1);

    PatchVUCode();
    Render::PostDisplay();
    ResetDmaStats();
    UpdateDmaStats();
    for (eRenderTarget &t : RenderTargets) {
        t.ClearZBufferData = nullptr;
        for (int i = 0; i < 4; ++i)
            t.DrawContextData[i] = nullptr;
    }
    TextureDownloader.Close();
    eSwapFrameMallocBuffers();
    eSwapDynamicFrameMemory();
    eFrameCounter += 1;
}

} // namespace

void eDisplayFrame() {
    sDisplayedFrames += 1;
    if (eCurrentVideoMode < 0)
        eSetDisplaySystem(GetVideoMode());
    if (!SentinelDmaTags)
        eDmaInit();
    if (!IdleRenderStageQueue)
        eInitRenderStageQueues();
    if (eRenderStageQueue *queue = IdleRenderStageQueue) {
        SetUpFrame(queue);
        PresentFrame(queue);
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

void GiganticPSX2Hack(void *dma, void *tex) {
    GiganticPSX2HackDMAPtr = static_cast<eDmaChain *>(dma);
    GiganticPSX2HackTEXPtr = static_cast<eDmaChain *>(tex);
}

void FinishedRenderingFEngLayer() {
    if (!GiganticPSX2HackDMAPtr || !GiganticPSX2HackTEXPtr)
        return;
    AttachSolidPolys(GiganticPSX2HackDMAPtr, GiganticPSX2HackTEXPtr);
    AttachAlphaPolys(GiganticPSX2HackDMAPtr, GiganticPSX2HackTEXPtr);
}
