/*
 * Plays a movie by fetching decoded pictures from an AV_PLAYER and copying each into one 32-bit
 * raster that the movie texture points at. Initialize() must come first, as it installs the memory
 * hooks the player and the shapes allocate through. Play() then fetches the first picture and
 * sizes the raster from it, Update() swaps in later pictures when their time comes, and Shutdown()
 * frees player and raster. Decoding runs on the main memory stack, with the scratchpad saved and
 * put back around it.
 */
#include "MoviePlayer/MoviePlayerRcmp.hpp"

#include "Frontend/FEManager.hpp"
#include "Host/ipu/Bt601.hpp"
#include "Host/kernel/Scratchpad.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/RCMP/AvPlayer.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"

#include <cstring>
#include <new>

unsigned int *RCMPDecodeBuffer = nullptr;
TextureInfo *MovieTextureInfo = nullptr;
TextureInfoPlatInfo *MovieTextureInfoPlatInfo = nullptr;
ShapeMemoryAllocator gShapeMemoryAllocator;

namespace {

// Packs alignment and offset for bMalloc in units of 4 bytes, 11 bits each: the alignment from bit
// 8, the offset from bit 19. An alignment of 128 with no offset gives 32 << 8, or 0x2000.
int AlignFlags(int alignment, int offset) {
    return ((alignment / 4) & 0x7FF) << 8 | ((offset / 4) & 0x7FF) << 19;
}

// The blocks of a 64 x 32 page of 32-bit texels, in the GS's order.
constexpr uint8_t kBlockOrder[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21},
                                       {2, 3, 6, 7, 18, 19, 22, 23},
                                       {8, 9, 12, 13, 24, 25, 28, 29},
                                       {10, 11, 14, 15, 26, 27, 30, 31}};

int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The kit's YV12 picture (with its borders) as 32-bit rows, in the kit's
// row order.
void FillFromYv12(unsigned int *buffer, const uint8_t *yv12, int w, int h) {
    // Each plane has a border, 48 wide for luma and 24 for chroma, and V is stored before U. At
    // 320 x 240 the luma stride is 416 and the chroma stride 208, and the first visible luma byte
    // is at 48 * 416 + 48 = 20016. Two picture rows share one chroma row, hence r / 2 below.
    const int b = 48, ys = w + 2 * b, cs = ys / 2;
    const uint8_t *y0 = yv12 + b * ys + b;
    const uint8_t *v0 = yv12 + ys * (h + 2 * b) + (b / 2) * cs + b / 2;
    const uint8_t *u0 = yv12 + ys * (h + 2 * b) + cs * (h / 2 + b) + (b / 2) * cs + b / 2;
    for (int r = 0; r < h; ++r)
        Bt601::Row(buffer + static_cast<ptrdiff_t>(r) * w, y0 + static_cast<ptrdiff_t>(r) * ys,
                   u0 + static_cast<ptrdiff_t>(r / 2) * cs, v0 + static_cast<ptrdiff_t>(r / 2) * cs, w, 1);
}

bool gInUpdate = false;

} // namespace

TextureInfo *GetMovieTextureInfo() {
    // The two records are made as a pair: if either allocation fails both are given back and null
    // is returned, so a later call tries again.
    if (!MovieTextureInfo) {
        void *t = bMalloc(static_cast<int>(sizeof(TextureInfo)), bMemoryAlignmentFlags(16));
        void *p = bMalloc(static_cast<int>(sizeof(TextureInfoPlatInfo)), bMemoryAlignmentFlags(16));
        if (!t || !p) {
            bFree(t);
            bFree(p);
            return nullptr;
        }
        std::memset(t, 0, sizeof(TextureInfo));
        std::memset(p, 0, sizeof(TextureInfoPlatInfo));
        MovieTextureInfo = new (t) TextureInfo();
        MovieTextureInfoPlatInfo = static_cast<TextureInfoPlatInfo *>(p);
    }
    return MovieTextureInfo;
}

// ---- memory hooks

void *RCMP_PlayerAllocAlign(const char *name, int size, int alignment, int alignmentOffset, int) {
    if (!name || !name[0])
        name = "RCMP_Mem";
    size += alignmentOffset;
    if (alignment == 0)
        alignment = 128;
    // Large requests try the car loader's pool first, and only if its largest free block is above
    // 1024000 bytes. Next comes the track streamer's user memory, and the general heap is last.
    if (size > 921600 && CarLoaderMemoryPoolNumber >= 0 &&
        bLargestMalloc(CarLoaderMemoryPoolNumber) > 1024000)
        return bMalloc(size, CarLoaderMemoryPoolNumber | AlignFlags(alignment, alignmentOffset));
    if (TheTrackStreamer.GetMemoryPool())
        return TheTrackStreamer.AllocateUserMemory(size, name, alignmentOffset);
    return bMalloc(size, 0 | AlignFlags(alignment, alignmentOffset) | 0x40);
}

// The block may have come from any of the places RCMP_PlayerAllocAlign() tries, so the streamer is
// asked whether it owns the block before bFree() gets it.
void RCMP_PlayerFree(void *p) {
    if (!p)
        return;
    if (TheTrackStreamer.GetMemoryPool() && TheTrackStreamer.IsUserMemory(p)) {
        TheTrackStreamer.FreeUserMemory(p);
        return;
    }
    bFree(p);
}

void *ShapeMemoryAllocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) {
    using namespace Qiv::Allocator;
    int flags = 0x40;
    int offset = 0;
    const char *name = "";
    // Walks the linked list of tags and folds the ones it knows into bMalloc flags; others are
    // ignored. The flags count only on the bMalloc path, while the streamer is given just the size
    // and the offset.
    for (const TagValuePair *t = tags; t; t = t->mNext) {
        switch (t->mTag) {
        case ATT_NAME:
            name = static_cast<const char *>(t->mValue.mPointer);
            break;
        case ATT_ALIGNMENT:
            flags |= ((t->mValue.mInt / 4) & 0x7FF) << 8;
            break;
        case ATT_ALIGNMENT_OFFSET:
            offset = t->mValue.mInt;
            flags |= ((offset / 4) & 0x7FF) << 19;
            break;
        case ATT_ALLOC_HIGH:
            flags &= ~0x40;
            break;
        default:
            break;
        }
    }
    (void)name;
    if (TheTrackStreamer.GetMemoryPool())
        return TheTrackStreamer.AllocateUserMemory(static_cast<int>(size), "shape_mem", offset);
    return bMalloc(static_cast<int>(size), flags);
}

void ShapeMemoryAllocator::Free(void *p, size_t) {
    if (TheTrackStreamer.GetMemoryPool() && (!p || TheTrackStreamer.IsUserMemory(p))) {
        TheTrackStreamer.FreeUserMemory(p);
        return;
    }
    bFree(p);
}

int ShapeMemoryAllocator::Release() {
    // The one instance is a static: it is never taken down.
    if (--mRefcount <= 0)
        return 0;
    return mRefcount;
}

// ---- the player

MoviePlayerRcmp::MoviePlayerRcmp(const MoviePlayer::Settings &settings)
    : MoviePlayerImplBase(settings), fPlayer(nullptr), CurFrame(nullptr), fCurFrameNum(0) {
    mMoviePaused = false;
    fStatus = fLiveStatus = MoviePlayer::eERROR;
}

// Releases nothing: the player and the raster go in Shutdown(), which has to run before the object
// is deleted.
MoviePlayerRcmp::~MoviePlayerRcmp() {}

void MoviePlayerRcmp::Initialize(int memClass) {
    // AV_PLAYER gives up during its own set-up if either hook is absent, so these must be in place
    // before Play().
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    rcmp_sys.m_DefaultMemDir = memClass;
    CurFrame = nullptr;
    fPlayer = nullptr;
    OvurShape::GraphObject::SetAllocator(&gShapeMemoryAllocator);
}

int MoviePlayerRcmp::GetMillisecondsPerFrame() {
    // One display refresh in whole milliseconds: 20 at 50 Hz, 16 (cut from 16.7) at 60 Hz.
    // GetFirstFrame() passes twice this as the video latency, so pictures fall due 40 or 32 ms
    // early.
    return GetVideoMode() == MODE_PAL ? 20 : 16;
}

void MoviePlayerRcmp::GetFirstFrame() {
    CurFrame = fPlayer ? fPlayer->GetFirstFrame(RCMP_GetMaxFramesOutStanding(), 2 * GetMillisecondsPerFrame())
                       : nullptr;
}

// Runs on the main memory stack and finds its object through gPlayer, not through an argument;
// Play() therefore takes this way only when gPlayer is this object.
void MoviePlayerRcmp::GetFirstFrameBridge(void *, void *) {
    auto *p = static_cast<MoviePlayerRcmp *>(MoviePlayer::gPlayer);
    if (!p)
        return;
    void *pad = KernelGetScratchpad();
    // The 16 KB scratchpad is copied out before decoding and back after it, so its contents look
    // untouched to the code that resumes. StackCopy must stay as large as the scratchpad.
    std::memcpy(p->StackCopy, pad, sizeof(p->StackCopy));
    p->GetFirstFrame();
    std::memcpy(pad, p->StackCopy, sizeof(p->StackCopy));
}

MoviePlayer::STATUS MoviePlayerRcmp::Play(const char *) {
    fStatus = fLiveStatus = MoviePlayer::eERROR;
    fPlayer = RCMP::New<RCMP::AV_PLAYER>("", mSettings.filename, static_cast<int>(mSettings.bufferSize),
                                         mSettings.preload ? RCMP::PRELOAD : RCMP::STREAM,
                                         mSettings.sound ? RCMP::SOUND_ON : RCMP::SOUND_OFF);
    HandleFatalError();
    if (!fPlayer)
        return fStatus;
    if (MoviePlayer::gPlayer == this) {
        DoWithMainMemoryStack(GetFirstFrameBridge, nullptr, nullptr);
    } else {
        GetFirstFrame();
    }
    // The volume has to wait until here: the audio player is made while the first frame is
    // fetched, and AV_PLAYER::SetVol() drops the value when there is none.
    if (mSettings.sound)
        fPlayer->SetVol(mSettings.volume);
    fCurFrameNum += 1;
    fPlayer->Pause();
    OvurShape::TextureElement *t = CurFrame && CurFrame->m_Shp ? CurFrame->m_Shp->GetTexture() : nullptr;
    // Without a first picture the front end is told that the movie is over, so it does not wait
    // for one, and the status stays eERROR. fPlayer is kept until Shutdown().
    if (!CurFrame || !t) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnMovieComplete();
        return fStatus;
    }
    // The renderer turns VP6 pictures (kept bottom row first) the right way up.
    mSettings.type = CurFrame->m_FrameType == RCMP::FRAME_VP6 ? eVP6 : eMPC;
    // Sized from the first picture at 4 bytes a texel, 307200 bytes for 320 x 240, and reused for
    // each later picture until Shutdown().
    if (!RCMPDecodeBuffer)
        RCMPDecodeBuffer = static_cast<unsigned int *>(
            RCMP_PlayerAllocAlign("RCMPDecodeBuffer", t->mWidth * t->mHeight * 4, 128, 0, 0));
    if (RCMPDecodeBuffer)
        FillInTextureInfo(RCMPDecodeBuffer, GetMovieTextureInfo(), CurFrame->m_Shp);
    SubTitler::NotifyFirstFrame();
    if (FEManager::mInstance)
        FEManager::mInstance->OnMovieStarted();
    // Set only after the texture has been filled, because GetTexture() hands out the movie texture
    // as soon as fStatus is ePLAYING.
    fStatus = fLiveStatus = MoviePlayer::ePLAYING;
    fPlayer->UnPause();
    return fStatus;
}

// Does the same scratchpad swap as GetFirstFrameBridge(), but takes its object from the argument.
void MoviePlayerRcmp::UpdateBridgeFunction(void *player, void *) {
    auto *p = static_cast<MoviePlayerRcmp *>(player);
    void *pad = KernelGetScratchpad();
    std::memcpy(p->StackCopy, pad, sizeof(p->StackCopy));
    p->UpdateFunction();
    std::memcpy(pad, p->StackCopy, sizeof(p->StackCopy));
}

void MoviePlayerRcmp::Update() {
    DoWithMainMemoryStack(UpdateBridgeFunction, this, nullptr);
}

void MoviePlayerRcmp::UpdateFunction() {
    // gInUpdate turns away a nested call made while the tasks or threads run below are having
    // their turn. Every path past this point must clear it again.
    if (gInUpdate || !fPlayer)
        return;
    gInUpdate = true;
    SYNCTASK_run();
    THREAD_yield(0);
    bool finished = false, fresh = false;
    // IsTimeForDecode() also works out the goal frame that GetFrame() is given below, so it has to
    // be called first. Once CurFrame is null no more pictures are fetched, and only the end of the
    // sound is awaited.
    if (CurFrame && fPlayer->IsTimeForDecode()) {
        // The old picture goes back before the next is requested, since the decoder was set up for
        // a single outstanding frame.
        if (RCMP::DECODER *d = fPlayer->GetDecoder())
            d->ReleaseFrame(CurFrame);
        CurFrame = fPlayer->GetFrame(fPlayer->GetGoalFrame());
        fresh = CurFrame != nullptr;
    }
    if (!CurFrame)
        finished = fPlayer->IsAudioFinished();
    else if (fresh && RCMPDecodeBuffer)
        FillInTextureInfo(RCMPDecodeBuffer, GetMovieTextureInfo(), CurFrame->m_Shp);
    HandleFatalError();
    if (finished) {
        // Whoever sees eCOMPLETED may call Shutdown(), which frees the raster the texture points
        // at, so drawing has to finish first. fStatus is left at ePLAYING, and GetTexture() goes
        // on returning the last picture.
        eWaitUntilRenderingDone();
        fLiveStatus = MoviePlayer::eCOMPLETED;
    }
    gInUpdate = false;
}

void MoviePlayerRcmp::FillInTextureInfo(unsigned int *buffer, TextureInfo *texture, OvurShape::Shape *shape) {
    OvurShape::TextureElement *t = shape ? shape->GetTexture() : nullptr;
    if (!buffer || !texture || !t)
        return;
    const int w = t->mWidth, h = t->mHeight;
    const auto *texels = static_cast<const uint8_t *>(t->GetData());
    if (t->GetType() == OvurShape::SSH_YV12) {
        // The size test covers all three planes with their borders: 320 x 240 needs 3 * 416 * 336
        // / 2 = 209664 bytes. A shorter picture is not converted, and the raster keeps what it
        // had.
        if (texels && t->mDataSize >= 3 * (w + 96) * (h + 96) / 2)
            FillFromYv12(buffer, texels, w, h);
    } else if (texels) {
        // Macroblocks of 16 rows of 64 bytes, column by column.
        const int cols = w / 16, rows = h / 16;
        for (int bx = 0; bx < cols; ++bx)
            for (int by = 0; by < rows; ++by) {
                // Blocks run down each column first, 1024 bytes apiece. At 320 x 240 there are 15
                // to a column, so column 2, row 3 is block 33, at byte 33792.
                const uint8_t *block = texels + static_cast<ptrdiff_t>(bx * rows + by) * 1024;
                unsigned int *dst = buffer + static_cast<ptrdiff_t>(by) * 16 * w + bx * 16;
                for (int r = 0; r < 16; ++r)
                    std::memcpy(dst + static_cast<ptrdiff_t>(r) * w, block + r * 64, 64);
            }
    }
    // Called for its side effect: it makes the platform record if the caller brought a texture of
    // its own.
    GetMovieTextureInfo();
    if (!MovieTextureInfoPlatInfo)
        return;
    texture->SetPlatInfo(MovieTextureInfoPlatInfo);
    texture->Setup("MovieTexture", buffer, w, h, TEXCOMP_32BIT, nullptr, 0, 0, 0, 0);
    TextureInfoPlatInfo &p = *MovieTextureInfoPlatInfo;
    // Wipes the whole record after Setup(), so any field that must be other than zero has to be
    // set below this line.
    std::memset(&p, 0, sizeof(p));
    p.MMag = 1;
    p.MMin = 2;
    p.PixelStorageMode = 0;
    p.ClutPixelStorageMode = 0;
    p.TextureFx = 0;
    p.MipMapL = 0;
    p.MipMapK = 0;
    p.AlphaBits = 0;
    // The cast keeps the bits 0x80 in a signed byte, where they read as -128.
    p.AlphaFix = static_cast<int8_t>(128);
    p.ImageInfos[0].Width = static_cast<int16_t>(w);
    p.ImageInfos[0].Height = static_cast<int16_t>(h);
    p.ImageInfos[0].TBP = 0;
    // The GS lays the image out at the buffer width: its video memory is
    // counted at that width, or rows past it would fall on the next texture.
    const int tbw = NextPowerOfTwo(w) / 64 > 0 ? NextPowerOfTwo(w) / 64 : 1;
    // In units of 64 texels, from the width rounded up to a power of two: 320 becomes 512 and
    // gives 8, and widths below 64 give 1.
    p.ImageInfos[0].TBW = static_cast<int8_t>(tbw);
    p.ImageInfos[0].IsSwizzled = 0;
    // For 320 x 240 this counts 512 x 240 and gives 2040 blocks; counting at 320 would give only
    // 1272.
    p.ImageVramBlocksRequired = static_cast<int16_t>(GetPS2VramSize(tbw * 64, h, 32));
    p.PaletteVramBlocksRequired = 0;
    p.ImageVramAddress = 0;
    p.PaletteVramAddress = 0;
    p.pActiveTexture.set(nullptr);
    texture->ApplyAlphaSorting = 1;
}

// Counts up to the highest block number the image touches, not the blocks it covers: all pages
// before the last, then the bottom right block's number plus one. In kBlockOrder that corner has
// the highest number of its rectangle. A 64 x 8 image covers 8 blocks but ends on number 21, so it
// needs 22.
int MoviePlayerRcmp::GetPS2VramSize(int width, int height, int) {
    if (width <= 0 || height <= 0)
        return 0;
    const int pagesX = (width + 63) / 64, pagesY = (height + 31) / 32;
    const int pages = pagesX * pagesY;
    const int row = (height - (pagesY - 1) * 32 + 7) / 8 - 1;
    const int col = (width - (pagesX - 1) * 64 + 7) / 8 - 1;
    return (pages - 1) * 32 + kBlockOrder[row][col] + 1;
}

void MoviePlayerRcmp::Shutdown() {
    // The current frame belongs to the player and goes with it, so CurFrame is cleared too. The
    // two texture records are kept for the next movie.
    RCMP::Delete(fPlayer);
    fPlayer = nullptr;
    CurFrame = nullptr;
    RCMP_PlayerFree(RCMPDecodeBuffer);
    RCMPDecodeBuffer = nullptr;
}

TextureInfo *MoviePlayerRcmp::GetTexture(int) {
    if (fStatus == MoviePlayer::ePLAYING && GetMovieTextureInfo())
        return MovieTextureInfo;
    return GetTextureInfo(0, 1, 0);
}

// Returns the old volume so that a caller can restore it. The new one is stored even without a
// player, for Play() to apply.
int MoviePlayerRcmp::SetVolume(int volume) {
    const int previous = static_cast<int>(mSettings.volume);
    mSettings.volume = static_cast<unsigned int>(volume);
    if (fPlayer)
        fPlayer->SetVol(static_cast<unsigned int>(volume));
    return previous;
}

void MoviePlayerRcmp::Pause() {
    // Speed 0 stops the player's clock, so no new picture falls due while Update() keeps being
    // called; 4096 in Unpause() is normal speed.
    if (fPlayer)
        fPlayer->SetSpeed(0);
    if (SubTitler::s_pCurrentSubtitler)
        SubTitler::s_pCurrentSubtitler->Pause();
}

void MoviePlayerRcmp::Unpause() {
    if (fPlayer)
        fPlayer->SetSpeed(4096);
    if (SubTitler::s_pCurrentSubtitler)
        SubTitler::s_pCurrentSubtitler->UnPause();
}
