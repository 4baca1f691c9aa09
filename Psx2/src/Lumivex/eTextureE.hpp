#pragma once
// Textures on the drawing path: the per-frame active texture that carries
// a texture's data lists and its GS context block, the image transfers that
// bring its pixels into GS memory, the GS memory size rules of the pixel
// formats, and the GS arrangement of 8-bit palettes and images.

#include "Nokra/bList.hpp"

#include <cstdint>

struct TextureInfo;
struct eDmaDataList;
struct eDmaChain;
struct SlotPool;

constexpr int kActiveTextureTargets = 20;
constexpr int kActiveTextureSlots = 400;

class eActiveTexture : public bTNode<eActiveTexture> {
public:
    TextureInfo *pTextureInfo;
    uint64_t *pPreviousDmaData; // this frame's texture context block
    eDmaDataList *pDmaDataList[kActiveTextureTargets];

    // Clears the texture's link to it and unlinks it; delete returns the slot.
    ~eActiveTexture();
    static void *operator new(size_t size);
    static void operator delete(void *slot);

    eDmaDataList *GetDmaDataList(int target) const { return pDmaDataList[target]; }
};

extern SlotPool *ActiveTextureSlotPool;
extern bTList<eActiveTexture> SolidTextureList;
extern bTList<eActiveTexture> AlphaTextureList;
// The frame whose draws found no active-texture slot, reported once.
extern unsigned int ActiveTextureShortageFrame;

void eInitActiveTextures();
// The texture's active texture, made on its first use in the frame; null
// when all slots are taken (the draw is then left out).
eActiveTexture *eCreateActiveTexture(TextureInfo *texture);
// Destroys every active texture of the list.
void eDeleteActiveTextures(bTList<eActiveTexture> *list);

// GS memory arrangement of one pixel size.
struct PS2VramInfo {
    int PixelsPerPageX, PixelsPerPageY;
    int PixelsPerBlockX, PixelsPerBlockY;
    int BlocksPerPageX, BlocksPerPageY;
    int BlockNumbers[32];
};
extern const PS2VramInfo PS2VramInfoPSMCT32, PS2VramInfoPSMCT16, PS2VramInfoPSMT8, PS2VramInfoPSMT4;

const PS2VramInfo &GetPS2VramInfo(int bit_depth);
// Bytes of GS memory an image of that size takes.
int GetPS2VramSize(int width, int height, int bit_depth);
// Buffer width in 64-pixel units.
int computeTBW(int width, int bit_depth);

extern int Path3TextureTransferEnabled;
// Tuning of texture-coordinate scrolling (0 speeds: the texture's own).
extern float TexAnimScrollSpeedS, TexAnimScrollSpeedT, TexAnimScrollTimeStep;
extern int TexAnimScrollType;
// Debug switch: every texture context gets this CLAMP.
extern int bClampOverRide;
extern uint64_t nClampOverRide;

constexpr int kTextureContextBytes = 176;
constexpr int kImagePacketBytes = 160;
constexpr unsigned int kVuTextureEnv = 701;

// The 11 quadwords of a texture's context block.
void BuildTextureContext(uint64_t *block, TextureInfo *texture, int TCC);
// The 9 quadwords of an image transfer.
void BuildImageDataPacket(uint64_t *packet, const void *image_data, unsigned int vram_address,
                          unsigned int qwsize, unsigned int psm, unsigned int tbw, unsigned int width,
                          unsigned int height, int eop);
uint64_t *CreateTextureContext(TextureInfo *texture, int TCC);
void AttachImageDataPacket(eDmaChain *chain, void *image_data, unsigned int vram_address, unsigned int qwsize,
                           unsigned int psm, unsigned int tbw, unsigned int width, unsigned int height,
                           int eop);
void rAttachTextureDownloadPacket(eDmaChain *chain, TextureInfo *texture,
                                  unsigned short image_download_address,
                                  unsigned short palette_download_address);
int AttachTextureEnvDirect(eDmaChain *chain, TextureInfo *texture, int TCC);
// GS TEX0 of a texture placed at those blocks; 0 for none.
uint64_t GetTex0(TextureInfo *texture, unsigned int vram_block_image, unsigned int vram_block_palette);
// TEX1 of a texture: its mip levels, filters, L and K.
uint64_t GetTex1(const TextureInfo *texture);
// MIPTBP1 (levels 1-3) or MIPTBP2 (levels 4-6) of a texture at that base.
uint64_t GetMipTbp(const TextureInfo *texture, unsigned int vram_block_image, int first_level);

// 8-bit palettes and images between linear order and the GS's.
extern uint8_t palette_index_map[256];
void eSwizzle8bitPalette(unsigned int *palette);
void eUnSwizzle8bitPalette(unsigned int *palette);
void eSwizzle8bitTexture(int width, int height, const unsigned char *src, unsigned int *dest);

bool eIsWidescreen();
