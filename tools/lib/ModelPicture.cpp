/*
 * Draws a model, a scene, a texture or front-end quads into a small picture in GS memory and reads
 * the pixels back. Each drawing call builds a Frame, which borrows the renderer's global target
 * and starts one DMA chain; the drawers then record into the renderer's lists, and Frame::Run
 * turns those lists into the chain, sends it and copies out the pixels. The chain and the matrices
 * of the last camera picture sit in one static State, so pictures have to be made one at a time.
 * The loading functions bring in the models and textures to be drawn.
 */
#include "tools/lib/ModelPicture.hpp"

#include "Camera/Camera.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Host/vu/StripContract.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/View.hpp"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace ModelPicture {

namespace {

// The picture is centred on 2048 in both directions of the GS's 4096 x 4096 drawing space. A width
// of 512 puts its left edge at 2048 - 256 = 1792.
constexpr int kPixelSpace = 2048;

// Lives as long as the process. DrawInView sets the matrices and the size together and PixelOf
// reads them together; texture and front-end pictures leave them alone.
struct State {
    bool Started = false;
    eDmaChain *Chain = nullptr; // in the arena, where the DMA reads its first tag
    bMatrix4 WorldView{}, ViewScreen{};
    int Width = 0, Height = 0;
};

State &S() {
    static State s;
    return s;
}

// Quadwords of one VIF1 transfer: CNT tags with DIRECT, GIF A+D writes.
struct Packet {
    uint64_t *Q;
    void Put(uint64_t lo, uint64_t hi) {
        *Q++ = lo;
        *Q++ = hi;
    }
    // A+D data has the value in the low half and the register number in the high half, hence the
    // swapped order.
    void Ad(uint32_t reg, uint64_t value) { Put(value, reg); }
};

// Positions are 12.4 fixed point, X in bits 0 to 15 and Y in bits 16 to 31; the caller adds the
// depth from bit 32. Pixel 1792 becomes 28672.
uint64_t Xyz(int x, int y) {
    return uint64_t(x * 16) | uint64_t(y * 16) << 16;
}

// The picture's frame and depth buffer where the game's first frame buffer
// and its depth buffer are, their scissor and offset, cleared to black and
// the farthest depth (with no depth test: the buffers hold what was there
// before); z-tested drawing.
bool AddFrameEnvironment(eDmaChain *chain, int w, int h) {
    // The frame and depth registers count memory in pages of 8192 bytes and the buffer width in
    // units of 64 pixels, so the width must divide by 64.
    const uint64_t fbp = static_cast<uint64_t>(eVRAM.GetArea(VRAM_FRAMEBUFFER0, 0) / 8192);
    const uint64_t zbp = static_cast<uint64_t>(eVRAM.GetArea(VRAM_ZBUFFER, 0) / 8192);
    const uint64_t fbw = static_cast<uint64_t>(w / 64);
    const int x0 = kPixelSpace - w / 2, y0 = kPixelSpace - h / 2;
    // Exactly 24 quadwords are written: a tag with its 18, then a tag with its 4. One more
    // register write means changing this size, the DMA tag's count, the DIRECT count, the GIF
    // tag's loop count and, in the first part, the offset of the second tag given to the chain.
    auto *q = static_cast<uint64_t *>(FrameMalloc(16 * 24));
    if (!q)
        return false;
    Packet p{q};
    p.Put(18 | uint64_t(eDMA_CNT) << 28, 0);
    // DIRECT data must start on a quadword boundary, so the code goes in the last word, after
    // words of zero that VIF1 takes as NOPs. The 17 quadwords are the GIF tag and 16 register
    // writes.
    p.Put(0, uint64_t(VifCode(DIRECT, 0, 17)) << 32);
    p.Put(16 | 1ull << 15 | 1ull << 60, 0xE);
    // One sprite clears both buffers: the depth as whole 32-bit words of
    // 0x80000000, the farthest (0) in the 24 bits the drawing tests, as a
    // black frame view of the buffer would hold them.
    p.Ad(0x4C, fbp | fbw << 16);                               // FRAME_1, CT32
    p.Ad(0x4E, zbp | uint64_t(PSMZ32 & 0xF) << 24);            // ZBUF_1, for the clear
    // Scissor bounds are inclusive, hence the width and height less one.
    p.Ad(0x40, uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48); // SCISSOR_1
    p.Ad(0x18, uint64_t(x0) * 16 | uint64_t(y0) * 16 << 32);   // XYOFFSET_1
    p.Ad(0x47, 0x30000);                                       // TEST_1: z ALWAYS
    p.Ad(0x1A, 1);                                             // PRMODECONT
    p.Ad(0x00, 6);                                             // sprite
    p.Ad(0x01, 0x80000000u);                                   // black
    p.Ad(0x05, Xyz(x0, y0) | 0x80000000ull << 32);
    p.Ad(0x05, Xyz(x0 + w, y0 + h) | 0x80000000ull << 32);
    p.Ad(0x3F, 0); // TEXFLUSH
    // Context 2 (second passes) on the same buffers, without depth writes.
    p.Ad(0x4D, fbp | fbw << 16);
    p.Ad(0x4F, zbp | uint64_t(PSMZ24 & 0xF) << 24 | 1ull << 32);
    p.Ad(0x41, uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48);
    p.Ad(0x19, uint64_t(x0) * 16 | uint64_t(y0) * 16 << 32);
    p.Ad(0x48, 0x50000);
    // Then the 24-bit depth the drawing tests.
    p.Put(4 | uint64_t(eDMA_CNT) << 28, uint64_t(VifCode(DIRECT, 0, 3)) << 32);
    p.Put(2 | 1ull << 15 | 1ull << 60, 0xE);
    p.Ad(0x4E, zbp | uint64_t(PSMZ24 & 0xF) << 24); // ZBUF_1
    p.Ad(0x47, 0x50000);                            // TEST_1: z GEQUAL
    p.Put(0, 0);
    // Two CNT tags: the chain links on from the second.
    chain->Add(q, q + 2 * 19);
    return true;
}

// The renderer's drawing state around one picture.
class Frame {
public:
    // Takes over renderer-wide state for one picture, and the destructor gives it back, so two
    // Frames must not overlap. The target is copied whole before its first field changes.
    Frame(int w, int h, int frame_bytes = 512 * 1024)
        : mTarget(eGetRenderTarget(TARGET_PLAYER1)), mSaved(*mTarget) {
        eAllocateFrameMallocBuffers(frame_bytes, 0);
        // Cleared so that Run reports only a shortage of this picture's own.
        FrameMallocFailed = 0;
        mPath3 = Path3TextureTransferEnabled;
        // Downloads go on path 2 with the drawing.
        Path3TextureTransferEnabled = 0;
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        eRenderTarget &t = *mTarget;
        t.ID = TARGET_PLAYER1;
        t.Active = 1;
        t.ScissorX = t.ScissorY = 0;
        t.ScissorW = w, t.ScissorH = h;
        t.AspectRatioX = t.AspectRatioY = 1.0f;
        t.ZBufferMode = PSMZ24;
        t.ZMax = 16777215.0f;
        // No draw contexts: the picture's own environment stays.
        t.ClearZBufferData = nullptr;
        for (uint64_t *&c : t.DrawContextData)
            c = nullptr;
        // Sixteen steps make one pixel. The offsets equal those written to XYOFFSET_1 by
        // AddFrameEnvironment, which puts coordinate 0 on the picture's left and top edges; the
        // two must change together.
        t.ScaleX = t.ScaleY = 16.0f;
        t.OffsetX = static_cast<float>((kPixelSpace - w / 2) * 16);
        t.OffsetY = static_cast<float>((kPixelSpace - h / 2) * 16);
        mView.SetRenderTarget(mTarget);
        mView.Active = 1;
        eSetCurrentRenderTarget(mTarget);
        eDmaChain *chain = S().Chain;
        chain->Init();
        // The constant block and the picture's buffers come before anything
        // drawn; front-end layers flush into the chain as they are drawn.
        AttachMicroCode(chain);
        // A constructor has no result to return, so a failure waits here until Run reports it.
        mReady = AddFrameEnvironment(chain, w, h);
        TextureDownloader.Init(eVRAM.GetArea(VRAM_START_TEXTURES, 0) / 256, 0x4000);
        GiganticPSX2Hack(chain, chain);
    }
    // Runs on each way out, after a failed draw too. The lists are emptied before the frame memory
    // they were recorded with is released.
    ~Frame() {
        GiganticPSX2Hack(nullptr, nullptr);
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        eSetCurrentRenderTarget(nullptr);
        *mTarget = mSaved;
        Path3TextureTransferEnabled = mPath3;
        eFreeFrameMallocBuffers();
    }
    // A copy would put the target back and free the frame memory a second time.
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    ::View &View() { return mView; }
    ::Camera &Cam() { return mCamera; }
    eRenderTarget *Target() { return mTarget; }

    // The recorded lists through the passes into one VIF1 chain, run.
    bool Run(int w, int h, Picture *picture, std::string *error) {
        eDmaChain *chain = S().Chain;
        GiganticPSX2Hack(nullptr, nullptr);
        if (!mReady) {
            *error = "no frame memory for the picture's buffers";
            return false;
        }
        // The frame's static textures to their own areas.
        eAddStaticTexturesForDownload();
        // The order is that of drawing: static textures first, then the solid polys, then the
        // alpha polys, which blend with what the solid ones left in the frame.
        TextureDownloader.FillVramWithStaticTextures(chain);
        AttachSolidPolys(chain, chain);
        AttachAlphaPolys(chain, chain);
        TextureDownloader.Close();
        // Tested after the last step that records and before anything is sent, so a chain with
        // pieces missing does not reach the DMA.
        if (FrameMallocFailed) {
            *error = "frame memory ran out while drawing";
            return false;
        }
        chain->Terminate(TERMINATE_DEFAULT);
        sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
        // Makes the DMA pass the upper half of each tag on to VIF1, where AddFrameEnvironment's
        // second DIRECT lies.
        vif1->chcr.TTE = 1;
        if (sceDmaSend(vif1, &chain->BeginingDmaTag) != 0) {
            *error = "the VIF1 chain was refused";
            return false;
        }
        // The chain and its data must stay in place until the transfer is over; only after this
        // may the pixels be read or the Frame go.
        sceDmaSync(vif1, 0, 0);
        if (!picture)
            return true;
        const Host::Gs::PsmLayout &l = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
        // Reading counts memory in blocks of 256 bytes, so this is 32 times the page number given
        // to FRAME_1.
        const uint32_t fbp = static_cast<uint32_t>(eVRAM.GetArea(VRAM_FRAMEBUFFER0, 0) / 256);
        picture->Width = w, picture->Height = h;
        picture->Rgba.assign(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture->Rgba[static_cast<size_t>(y) * w + x] =
                    Host::Gs::Memory().Read(l, fbp, static_cast<uint32_t>(w / 64), static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y));
        return true;
    }

private:
    eRenderTarget *mTarget;
    eRenderTarget mSaved;
    int mPath3 = 1;
    bool mReady = false;
    // A game view, so the game's own drawers (the car renderer) can draw in it.
    ::View mView;
    ::Camera mCamera;
};

// With the default limit 512 x 480 is refused, while DrawInView's own limit of 512 lets it
// through; 640 x 448 fails either way on its width.
bool CheckSize(int w, int h, std::string *error, int max_h = 448) {
    if (w >= 64 && h >= 32 && w <= 512 && h <= max_h && w % 64 == 0 && h % 32 == 0)
        return true;
    *error = "a picture is 64 to 512 pixels wide in steps of 64 and 32 to " + std::to_string(max_h) +
             " high in steps of 32";
    return false;
}

} // namespace

// Hands each chunk to its loader in file order. Damage is noticed only where the walk stops, so
// the chunks before it have already been loaded when this returns false.
bool LoadBundle(const std::string &path, std::string *skipped, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The upper limit keeps the size within the int used below.
    if (bytes.empty() || bytes.size() > 0x7FFFFFF0u) {
        *error = path + " is empty or too large";
        return false;
    }
    Start();
    // Where the loader keeps bundles: the arena, as aligned as texture pixels.
    const int size = static_cast<int>(bytes.size());
    // Not freed here, not even when the file turns out damaged: chunk loaders have been given
    // pointers into it.
    void *data = bMalloc(size, bMemoryAlignmentFlags(128));
    if (!data) {
        *error = "no room for " + path;
        return false;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    bChunkWalker walker(data, size);
    while (bChunk *chunk = walker.Next())
        if (!CallChunkLoader(chunk, path.c_str())) {
            // Chunks after an odd-sized one need not be aligned.
            uint32_t value;
            std::memcpy(&value, chunk, sizeof(value));
            char id[16];
            std::snprintf(id, sizeof(id), "0x%08X", value);
            *skipped += (skipped->empty() ? "" : " ") + std::string(id);
        }
    if (walker.Failed()) {
        *error = path + " is damaged at offset " + std::to_string(walker.GetErrorOffset());
        return false;
    }
    return true;
}

bool LoadGlobalBundle(std::string *skipped, std::string *error) {
    // Loaded once for the process: its chunks stay loaded, and loading it
    // again would register a second set of its records (light materials,
    // textures) on top of the first until the loaders' tables are full.
    static bool loaded = false;
    static std::string skippedFirst;
    if (!loaded) {
        const char *build = std::getenv("TW_BUILD_DIR");
        // Collected apart from the caller's text, so that only this bundle's own list is kept for
        // later calls. A failed load leaves `loaded` false, and the next call tries again.
        std::string first;
        if (!LoadBundle(std::string(build ? build : ".") + "/bundles/GLOBAL/GLOBALA.BUN", &first, error))
            return false;
        loaded = true;
        skippedFirst = first;
    }
    *skipped += skippedFirst;
    return true;
}

// Works in two rounds: first the header, which brings the table of entry hashes, then all the
// entries by hash. Both are waited for, so the call blocks until the loader is done.
bool LoadStreamingPack(const std::string &name, bool textures, std::string *error) {
    Start();
    eStreamPackLoader &loader = textures ? StreamingTexturePackLoader : StreamingSolidPackLoader;
    const bool asked = textures ? eLoadStreamingTexturePack(name.c_str(), nullptr, nullptr, 0)
                                : eLoadStreamingSolidPack(name.c_str(), nullptr, nullptr, 0);
    loader.WaitForLoadingToFinish(name.c_str());
    eStreamingPack *pack = loader.GetLoadedStreamingPack(name.c_str());
    if (!asked || !pack || !pack->HeaderLoaded) {
        *error = "the streaming pack " + name + " does not load";
        return false;
    }
    std::vector<unsigned int> hashes;
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i)
        hashes.push_back(pack->StreamingEntryTable[i].NameHash);
    if (textures)
        eLoadStreamingTexture(hashes.data(), static_cast<int>(hashes.size()), nullptr, nullptr, 0, -1);
    else
        eLoadStreamingSolid(hashes.data(), static_cast<int>(hashes.size()), nullptr, nullptr, 0, -1);
    loader.WaitForLoadingToFinish(name.c_str());
    // Success is read from the table itself: an entry without chunk data did not arrive. A pack
    // with no entries counts as loaded.
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i)
        if (!pack->StreamingEntryTable[i].ChunkData.get()) {
            *error = "an entry of the streaming pack " + name + " does not load";
            return false;
        }
    return true;
}

namespace {

// What the drawing path needs of the renderer, started once.
void StartOnce() {
    State &s = S();
    if (s.Started)
        return;
    s.Started = true;
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(40960);
    // World quads (flares, skids, sparks) refer to the arena's identity.
    eMathInit();
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
    eInitActiveTextures();
    eInitAlphaLists();
    eDmaInit();
    InitVRAM();
    eInitTextureDownloader();
    eInitStripRendering();
    eInitStaticTextures();
    eBuildMicroCode();
    // DMA tags must lie on 16-byte boundaries, and the chain object holds the first tag itself.
    void *chain = bMalloc(sizeof(eDmaChain), bMemoryAlignmentFlags(16));
    s.Chain = chain ? new (chain) eDmaChain() : nullptr;
}

bool DrawPlaced(eModel *model, const bMatrix4 *places, int count, const Camera &camera, int width, int height,
                Picture *picture, std::string *error);
bool DrawInView(const std::function<bool(::View *, std::string *)> &draw, int frame_bytes,
                const Camera &camera, int width, int height, Picture *picture, std::string *error);

} // namespace

bool DrawScene(const std::function<bool(::View *, std::string *)> &draw, const Camera &camera, int width,
               int height, Picture *picture, std::string *error) {
    // Checked ahead of Start, so that a refused size does not reset the GS.
    if (!CheckSize(width, height, error))
        return false;
    Start();
    // The game's drawers size things by the camera's direction.
    const bVector3 d(camera.Target.x - camera.Eye.x, camera.Target.y - camera.Eye.y,
                     camera.Target.z - camera.Eye.z);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The default camera gives a difference of (0, 0, 10), a length of 10 and the direction (0, 0,
    // 1). With eye and target on one point there is nothing to normalise, and +X stands in.
    const bVector3 direction =
        len > 0.0f ? bVector3(d.x / len, d.y / len, d.z / len) : bVector3(1.0f, 0.0f, 0.0f);
    return DrawInView(
        [&](::View *view, std::string *why) {
            view->pCamera->GetCurrentKey().Direction = direction;
            return draw(view, why);
        },
        2 * 1024 * 1024, camera, width, height, picture, error);
}

// Each call wipes GS memory, which makes a picture independent of those before it; textures
// downloaded earlier have to be downloaded again.
void Start() {
    StartOnce();
    Host::Gs::PowerOnReset();
    Host::Vu::RegisterStripPrograms();
}

bool DrawModel(eModel *model, const bMatrix4 *local_world, const Camera &camera, int width, int height,
               Picture *picture, std::string *error) {
    bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    if (!CheckSize(width, height, error))
        return false;
    Start();
    return DrawPlaced(model, local_world ? local_world : &identity, 1, camera, width, height, picture, error);
}

// The size is left to DrawInView, since CheckSize's default limit would refuse the heights from
// 480 to 512 that are allowed here.
bool DrawModels(eModel *model, const bMatrix4 *places, int count, const Camera &camera, int width, int height,
                Picture *picture, std::string *error) {
    // The frame clears its buffers and downloads its textures: GS memory
    // keeps what it holds, as from one game frame to the next.
    StartOnce();
    Host::Gs::PowerOnReset(false);
    Host::Vu::RegisterStripPrograms();
    return DrawPlaced(model, places, count, camera, width, height, picture, error);
}

namespace {

bool DrawPlaced(eModel *model, const bMatrix4 *places, int count, const Camera &camera, int width, int height,
                Picture *picture, std::string *error) {
    if (!model || !model->GetSolid()) {
        *error = "the model has no solid";
        return false;
    }
    // The count also sizes the frame memory: 512 KB and 1 KB more for each copy, so 4096 copies
    // ask for 4.5 MB.
    if (count < 1 || count > 4096) {
        *error = "a picture holds 1 to 4096 copies of a model";
        return false;
    }
    return DrawInView(
        [&](::View *view, std::string *why) {
            // The DMA reads the matrices: they live in frame memory.
            for (int i = 0; i < count; ++i) {
                auto *placed = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
                // Returning false makes DrawInView skip Run, so a picture with only some of its
                // copies is not sent.
                if (!placed) {
                    *why = "out of frame memory";
                    return false;
                }
                *placed = places[i];
                view->Render(model, placed, nullptr, 0, nullptr, nullptr, nullptr);
            }
            return true;
        },
        512 * 1024 + count * 1024, camera, width, height, picture, error);
}

// The common path of all camera pictures: it sets up the Frame and the view, lets `draw` record,
// and runs the chain only if `draw` succeeded.
bool DrawInView(const std::function<bool(::View *, std::string *)> &draw, int frame_bytes,
                const Camera &camera, int width, int height, Picture *picture, std::string *error) {
    if (!CheckSize(width, height, error, 512))
        return false;
    if (!S().Chain) {
        *error = "no room for the chain";
        return false;
    }
    Frame frame(width, height, frame_bytes);
    CameraParams &key = frame.Cam().GetCurrentKey();
    eCreateLookAtMatrix(&key.Matrix, camera.Eye, camera.Target, camera.Up);
    key.Position = camera.Eye;
    key.NearZ = camera.NearZ, key.FarZ = camera.FarZ;
    key.FieldOfView = camera.FieldOfView;
    ::View &view = frame.View();
    view.pCamera = &frame.Cam();
    // A view of no player: the guard band of the other views.
    view.SetID(30, "PICTURE");
    view.Active = 1;
    // PlatInfo is reached through a pointer, so what is calculated into it would outlast this
    // view. It is put back after success and failure alike.
    eViewPlatInfo saved = *view.PlatInfo;
    view.PlatInfo->CalculateViewMatricies(&view, camera.NearZ, camera.FarZ, 0.0f);
    // Copied by value, because PixelOf is called after PlatInfo has been put back and the frame
    // memory freed. A draw that fails later has still changed them.
    S().WorldView = *view.PlatInfo->WorldViewMatrix;
    S().ViewScreen = *view.PlatInfo->ViewScreenMatrix;
    S().Width = width, S().Height = height;
    bool ok = draw(&view, error);
    if (ok)
        ok = frame.Run(width, height, picture, error);
    *view.PlatInfo = saved;
    return ok;
}

} // namespace

bool DrawTexture(TextureInfo *texture, int width, int height, Picture *picture, std::string *error) {
    return DrawMaskedTexture(texture, nullptr, width, height, picture, error);
}

// Needs no camera: the quad's corners are given in picture pixels, from the top left round to the
// bottom left, and Frame's scale and offset do the rest.
bool DrawMaskedTexture(TextureInfo *texture, TextureInfo *mask, int width, int height, Picture *picture,
                       std::string *error) {
    if (!CheckSize(width, height, error))
        return false;
    if (!texture) {
        *error = "no texture";
        return false;
    }
    Start();
    if (!S().Chain) {
        *error = "no room for the chain";
        return false;
    }
    Frame frame(width, height);
    ePoly poly;
    poly.flags = 0;
    const float c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        poly.Vertices[i] =
            bVector3(c[i][0] * static_cast<float>(width), c[i][1] * static_cast<float>(height), 1.0f);
        // The GS takes 128 as 1.0 when it multiplies a texel by the vertex colour, so the texture
        // keeps its own colours.
        for (int k = 0; k < 4; ++k)
            poly.Colours[i][k] = 128;
        poly.UVsMask[i][0] = poly.UVs[i][0], poly.UVsMask[i][1] = poly.UVs[i][1];
    }
    if (mask)
        frame.View().Render(&poly, texture, mask, 0);
    else
        frame.View().Render(&poly, texture, 0);
    return frame.Run(width, height, picture, error);
}

bool DrawFrontEnd(const std::function<void()> &draw, int width, int height, Picture *picture,
                  std::string *error) {
    if (!CheckSize(width, height, error))
        return false;
    Start();
    if (!S().Chain) {
        *error = "no room for the chain";
        return false;
    }
    Frame frame(width, height);
    // Front-end quads map the virtual screen through the aspect scale.
    eRenderTarget &t = *frame.Target();
    // At a width of 512 this is 16 * 512 / 640 = 12.8 steps per virtual unit, so virtual x 640
    // lands on step 8192, which is pixel 512. It must be set before `draw` runs, as layers are
    // flushed during it.
    t.ScaleAspectX = 16.0f * static_cast<float>(width) / 640.0f;
    t.ScaleAspectY = 16.0f * static_cast<float>(height) / 480.0f;
    t.OffsetAspectX = t.OffsetX;
    t.OffsetAspectY = t.OffsetY;
    draw();
    return frame.Run(width, height, picture, error);
}

// An empty result means success in both modes, so a written file looks like a match to the caller.
std::string CompareWithPng(const std::string &path, const Picture &p, bool update) {
    if (update) {
        Host::Display::Picture out;
        out.Width = static_cast<uint32_t>(p.Width), out.Height = static_cast<uint32_t>(p.Height);
        out.Pixels = p.Rgba;
        return Host::Display::WritePng(path.c_str(), out) ? "" : "cannot write " + path;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return "cannot read " + path;
    // Bytes come as R, G, B, A, which on a little-endian host puts red in the low byte, as Picture
    // has it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> golden(static_cast<size_t>(image.width) * image.height);
    const bool read = png_image_finish_read(&image, nullptr, golden.data(), 0, nullptr) != 0;
    const bool same_size =
        static_cast<int>(image.width) == p.Width && static_cast<int>(image.height) == p.Height;
    png_image_free(&image);
    if (!read || !same_size)
        return path + " cannot be read or has another size";
    // Row by row from the top, so the pixel reported is the topmost difference and the leftmost in
    // its row. Alpha is masked off: full is 128 in the GS but 255 in a PNG.
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if ((p.At(x, y) & 0xFFFFFF) != (golden[static_cast<size_t>(y) * p.Width + x] & 0xFFFFFF))
                return path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return "";
}

const bMatrix4 &LastWorldView() {
    return S().WorldView;
}

const bMatrix4 &LastViewScreen() {
    return S().ViewScreen;
}

// The point goes as a row vector through both matrices and is divided by w. At a width of 512 a
// screen x of 2048 gives 2048 - 1792 = 256, the middle. Where s.w is 0 the division gives no
// usable pixel.
bVector3 PixelOf(const bVector3 &world) {
    bVector4 p(world.x, world.y, world.z, 1.0f), v, s;
    eMulVector(&v, &S().WorldView, &p);
    eMulVector(&s, &S().ViewScreen, &v);
    return bVector3(s.x / s.w - static_cast<float>(kPixelSpace - S().Width / 2),
                    s.y / s.w - static_cast<float>(kPixelSpace - S().Height / 2), s.z / s.w);
}

} // namespace ModelPicture
