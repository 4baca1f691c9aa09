/*
 * Swaps a texture's picture by pointer: CreateAnimData records the current image and palette
 * pointers in a pool slot, SetAnimData puts a recorded pair back and ReleaseAnimData returns the
 * slot to the pool.
 */
#include "Lumivex/TextureInfoPlat.hpp"

#include "Lumivex/Texture.hpp"
#include "Nokra/bSlotPool.hpp"

SlotPool *eAnimTextureSlotPool = nullptr;

void TextureInfoPlatInterface::Init() {
    if (TextureInfoPlatInfo *info = PlatInfo.get()) {
        info->pActiveTexture.Offset = 0;
        info->ImageVramAddress = 0;
        info->PaletteVramAddress = 0;
    }
}

void *TextureInfoPlatInterface::CreateAnimData() {
    if (!eAnimTextureSlotPool)
        return nullptr;
    auto *frame = static_cast<TextureAnimFrameData *>(bMalloc(eAnimTextureSlotPool));
    if (!frame)
        return nullptr;
    // The downcast relies on this interface being the base of TextureInfo. The record holds two
    // pointers, not pixels, so the image and palette must outlive it.
    const TextureInfo *texture = static_cast<const TextureInfo *>(this);
    frame->ImageData = texture->ImageData;
    frame->PaletteData = texture->PaletteData;
    return frame;
}

void TextureInfoPlatInterface::ReleaseAnimData(void *data) {
    if (data && eAnimTextureSlotPool)
        bFree(eAnimTextureSlotPool, data);
}

void TextureInfoPlatInterface::SetAnimData(void *data) {
    if (!data)
        return;
    const auto *frame = static_cast<const TextureAnimFrameData *>(data);
    TextureInfo *texture = static_cast<TextureInfo *>(this);
    texture->ImageData = frame->ImageData;
    texture->PaletteData = frame->PaletteData;
}

// The lock type plays no part: the caller gets the texture's own pointer, so writes land directly
// and unlocking has nothing to copy back.
void *TextureInfoPlatInterface::LockImage(TextureLockType) {
    return static_cast<TextureInfo *>(this)->ImageData.get();
}
void TextureInfoPlatInterface::UnlockImage(void *) {}
void *TextureInfoPlatInterface::LockPalette(TextureLockType) {
    return static_cast<TextureInfo *>(this)->PaletteData.get();
}
void TextureInfoPlatInterface::UnlockPalette(void *) {}
