#pragma once
// The platform half of a texture description: where the texture lives in
// video memory and how the GS samples it. The record is stored, one per
// texture, in the texture-pack header chunks and used in place.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

class eActiveTexture;

struct TexturePlatImageInfo {
    int16_t Width;
    int16_t Height;
    int16_t TBP;
    int8_t TBW;
    int8_t IsSwizzled;
};
static_assert(sizeof(TexturePlatImageInfo) == 8);

struct TextureInfoPlatInfo {
    int16_t ImageVramBlocksRequired;
    int16_t PaletteVramBlocksRequired;
    int8_t PixelStorageMode;
    int8_t ClutPixelStorageMode;
    int8_t TextureFx;
    int8_t AlphaBits;
    int8_t AlphaFix;
    int8_t MMag;
    int8_t MMin;
    int8_t MipMapL;
    int16_t MipMapK;
    int8_t AlphaUsage;
    int8_t Special;
    TexturePlatImageInfo ImageInfos[7];
    bPtr32<eActiveTexture> pActiveTexture;
    bPtr32<eActiveTexture> pStackedActiveTexture;
    int16_t PaletteVramAddress;
    int16_t ImageVramAddress;
};
static_assert(sizeof(TextureInfoPlatInfo) == 84);

// An animation frame: the image and palette a texture shows for it.
struct TextureAnimFrameData {
    bPtr32<uint8_t> ImageData;
    bPtr32<uint8_t> PaletteData;
};
static_assert(sizeof(TextureAnimFrameData) == 8);

struct SlotPool;
extern SlotPool *eAnimTextureSlotPool;

// Base of TextureInfo: its first field.
enum TextureLockType : int {
    TEXLOCK_READ = 0,
    TEXLOCK_WRITE = 1,
    TEXLOCK_READWRITE = 2,
};

struct TextureInfoPlatInterface {
    bPtr32<TextureInfoPlatInfo> PlatInfo;

    TextureInfoPlatInfo *GetPlatInfo() const { return PlatInfo.get(); }
    void SetPlatInfo(TextureInfoPlatInfo *info) { PlatInfo.set(info); }
    // Not in video memory yet.
    void Init();
    void Close() {}
    // A pooled record of the texture's current image and palette, or null
    // when the pool has no slot.
    void *CreateAnimData();
    void ReleaseAnimData(void *data);
    void SetAnimData(void *data);
    // CPU access to the image or palette in main memory (null when the
    // texture has none); the host reads the texture from there each frame.
    void *LockImage(TextureLockType type);
    void UnlockImage(void *image);
    void *LockPalette(TextureLockType type);
    void UnlockPalette(void *palette);
};
static_assert(sizeof(TextureInfoPlatInterface) == 4);
