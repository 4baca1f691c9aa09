#include "Lumivex/LumivexE.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Window.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Frontend/FEManager.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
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

namespace {

unsigned int sDisplayedFrames = 0;
// The clear packet lives in the arena: the DMA controller reads it there.
uint64_t *sClearPacket = nullptr;

constexpr uint64_t kClearColour = 0x80000000; // black, alpha 0x80
constexpr int kClearWrites = 10;
constexpr uint32_t kGifMode = 0x10003010;
constexpr int kClearQuadwords = 2 + kClearWrites;

void AddRegister(uint64_t *&p, uint64_t address, uint64_t value) {
    *p++ = value;
    *p++ = address;
}

// One END tag carrying a GIF packet that sets the frame and draws a sprite
// over it.
void BuildClearPacket(uint64_t width, uint64_t height) {
    uint64_t *p = sClearPacket;
    *p++ = 0x70000000ull | (kClearQuadwords - 1);                 // END, qwc
    *p++ = uint64_t(0x50000000u | (kClearQuadwords - 1)) << 32;   // VIF NOP, DIRECT
    *p++ = kClearWrites | 1ull << 15 | 1ull << 60;                // NLOOP, EOP, PACKED, NREG 1
    *p++ = 0xE;                                                   // A+D
    AddRegister(p, 0x4C, 0 | (width / 64) << 16);                 // FRAME_1: page 0, PSMCT32
    AddRegister(p, 0x4E, 1ull << 32);                             // ZBUF_1: no depth writes
    AddRegister(p, 0x18, 0);                                      // XYOFFSET_1
    AddRegister(p, 0x40, (width - 1) << 16 | (height - 1) << 48); // SCISSOR_1
    AddRegister(p, 0x47, 0x30000);                                // TEST_1: depth test always passes
    AddRegister(p, 0x1A, 1);                                      // PRMODECONT
    AddRegister(p, 0x00, 6);                                      // PRIM: sprite
    AddRegister(p, 0x01, kClearColour | 0x3F800000ull << 32);     // RGBAQ, Q 1.0
    AddRegister(p, 0x05, 0);                                      // XYZ2
    AddRegister(p, 0x05, (width * 16) | (height * 16) << 16);
}

void SetDisplay(uint64_t width, uint64_t height) {
    using namespace Host::Gs;
    Host::Hw::Write64(GS_PMODE, 1 | 0x20 | 0xFFull << 8); // circuit 1 alone at full alpha
    Host::Hw::Write64(GS_SMODE2, 1);                      // interlaced, every line of the frame
    Host::Hw::Write64(GS_DISPFB1, (width / 64) << 9);
    Host::Hw::Write64(GS_DISPLAY1,
                      652 | 50ull << 12 | 4ull << 23 | (width * 5 - 1) << 32 | (height - 1) << 44);
    Host::Hw::Write64(GS_BGCOLOR, 0);
}

// The frame: the clear packet on the data chain, nothing on the texture
// chain; the data chain ends with the interrupt that completes the frame.
void BuildFrame(eRenderStageQueue *queue) {
    queue->DataDmaChain.Init();
    queue->TextureDmaChain.Init();
    if (sClearPacket)
        queue->DataDmaChain.Add(sClearPacket);
    queue->TextureDmaChain.Terminate(TERMINATE_DEFAULT);
    queue->DataDmaChain.Terminate(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
}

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
    DefaultMatrixPack = eRenderTargetMatrixPack();
    if (!eAnimTextureSlotPool) {
        eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
        if (eAnimTextureSlotPool)
            eAnimTextureSlotPool->ClearFlags(SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY);
    }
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
    Host::Hw::Write32(kGifMode, 4);
    if (!sClearPacket)
        sClearPacket = static_cast<uint64_t *>(bMalloc(kClearQuadwords * 16, bMemoryAlignmentFlags(16)));
    if (sClearPacket)
        BuildClearPacket(ScreenWidth, ScreenHeight);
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

void ePutDisplayEnvironment() {
    SetDisplay(ScreenWidth, ScreenHeight);
}

void eDisplayFrame() {
    sDisplayedFrames += 1;
    if (eCurrentVideoMode < 0)
        eSetDisplaySystem(GetVideoMode());
    if (!SentinelDmaTags)
        eDmaInit();
    if (!IdleRenderStageQueue)
        eInitRenderStageQueues();
    // The last frame's chains are read until it is shown.
    eWaitUntilRenderingDone();
    if (IdleRenderStageQueue) {
        BuildFrame(IdleRenderStageQueue);
        ExecuteRenderStageQueue(IdleRenderStageQueue, 1);
    }
    eFrameCounter += 1;
    Host::Display::ShowFrame();
    Render::PostDisplay();
    // Closing the window ends the game as the console's power button would.
    if (Host::Display::QuitRequested())
        ExitTheGameFlag = 1;
}

unsigned int eGetDisplayedFrameCount() {
    return sDisplayedFrames;
}
