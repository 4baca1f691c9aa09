#pragma once
// The movie player over the movie library: the stream player for the
// settings' file, pictures fetched at their time and turned into the movie
// texture, the library's and the shape library's memory hooks.

#include "MoviePlayer/MoviePlayerImplBase.hpp"
#include "Nokra/bAllocator.hpp"
#include "Lumivex/TextureInfoPlat.hpp"

#include <cstdint>

namespace RCMP {
class AV_PLAYER;
struct FRAME;
} // namespace RCMP
namespace OvurShape {
class Shape;
}

class MoviePlayerRcmp : public MoviePlayerImplBase {
public:
    explicit MoviePlayerRcmp(const MoviePlayer::Settings &settings);
    ~MoviePlayerRcmp() override;
    void Initialize(int memClass) override;
    void Shutdown() override;
    MoviePlayer::STATUS Play(const char *languageFilter) override;
    void Pause() override;
    void Unpause() override;
    void Update() override;
    int SetVolume(int volume) override;
    TextureInfo *GetTexture(int index) override;

    void UpdateFunction();
    static void UpdateBridgeFunction(void *player, void *);
    void GetFirstFrame();
    static void GetFirstFrameBridge(void *, void *);
    static int GetMillisecondsPerFrame();
    // The frame's picture into the raster buffer and the texture record.
    static void FillInTextureInfo(unsigned int *buffer, TextureInfo *texture, OvurShape::Shape *shape);
    // 256-byte blocks of GS memory a 32-bit texture of that size takes.
    static int GetPS2VramSize(int width, int height, int bitDepth);
    static unsigned int RCMP_GetMaxFramesOutStanding() { return 1; }
    RCMP::AV_PLAYER *GetAvPlayer() const { return fPlayer; }
    RCMP::FRAME *GetCurrentFrame() const { return CurFrame; }

    uint8_t StackCopy[16384];
    RCMP::AV_PLAYER *fPlayer;
    RCMP::FRAME *CurFrame;
    unsigned int fCurFrameNum;
};

class ShapeMemoryAllocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override;
    void Free(void *p, size_t size) override;
    int AddRef() override { return ++mRefcount; }
    int Release() override;

    int mRefcount = 1;
};

extern unsigned int *RCMPDecodeBuffer;
// The texture the front end draws and its platform record: in the arena,
// where the renderer's 32-bit references reach them (made on first use).
extern TextureInfo *MovieTextureInfo;
extern TextureInfoPlatInfo *MovieTextureInfoPlatInfo;
TextureInfo *GetMovieTextureInfo();
extern ShapeMemoryAllocator gShapeMemoryAllocator;

void *RCMP_PlayerAllocAlign(const char *name, int size, int alignment, int alignmentOffset, int memClass);
void RCMP_PlayerFree(void *p);
