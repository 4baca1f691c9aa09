#pragma once
// The texture downloader: streams the textures a frame uses into a region
// of GS memory batch by batch while the frame is drawn, on path 3 gated by
// VIF1 so that drawing never reads a texture being overwritten, or inside
// the VIF1 stream when path 3 is off; and a few static textures at fixed
// addresses once a frame.

#include "Lumivex/eTextureE.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>

struct eDmaChain;
struct sDmaSrcTag;

struct eStaticTexture : public bTNode<eStaticTexture> {
    TextureInfo *Texture;
    unsigned short ImageDownloadAddress;
    unsigned short PaletteDownloadAddress;
};

struct VramFillInfo {
    int StartAddress;
    int DesiredEndAddress; // no texture starts beyond it
    int EndAddress;        // hard limit
    int FillAddress;       // where the batch ended
};

class eTextureDownloader {
public:
    int VramBlockStart = 0, VramBlockTop = 0;
    int oldVramBlockStart = 0, oldVramBlockTop = 0;
    int VramBlockBoundary = 0;
    int DownloadingPhase = 0;
    int LockedVramBlockStart = 0, LockedVramBlockEnd = 0;
    int SyncRequired = 0;
    bTList<eActiveTexture> DownloadingTextureList;
    SlotPool *StaticTextureSlotPool = nullptr;
    bTList<eStaticTexture> StaticTextureList;
    int NumTextures = 0, NumPalettes = 0, NumTextureBytes = 0, NumPaletteBytes = 0, NumUnalignedTextures = 0,
        Less8k = 0, NumSwizzled = 0, NumSyncs = 0, NumBatches = 0;
    int PrevNumTextures = 0, PrevNumPalettes = 0, PrevNumTextureBytes = 0, PrevNumPaletteBytes = 0,
        PrevNumUnalignedTextures = 0, PrevLess8k = 0, PrevNumSwizzled = 0, PrevNumSyncs = 0,
        PrevNumBatches = 0;

    void GlobalInit();
    void Init(int vram_block_start, int vram_block_end);
    void setStartEnd(int start, int end);
    void Close();
    void Print(const char *) {}
    void AddTexturesUnsorted(bTList<eActiveTexture> *active_texture_list);
    void AddTexturesSorted(bTList<eActiveTexture> *active_texture_list);
    // Removes and destroys the textures before `last_active_texture` (all
    // for null or the list end); their images are no longer resident.
    void DeleteDownloadedTextures(bNode *last_active_texture);
    void AddStaticTextureForDownload(TextureInfo *texture, unsigned short image_address,
                                     unsigned short palette_address);
    void FillVramWithStaticTextures(eDmaChain *chain);
    int AddPath3GateDmaTag(eDmaChain *dma_chain, eDmaChain *tex_chain);
    // One batch. Returns the first texture not downloaded, EndOfList() of
    // the downloading list when all were, null when frame memory ran out.
    bNode *DownloadSingleBuffered(eDmaChain *dma_chain, eDmaChain *tex_chain);
    bNode *DownloadDoubleBuffered(eDmaChain *dma_chain, eDmaChain *tex_chain, bool forcePageAlign);
    bNode *FillVramWithTextures(eDmaChain *tex_chain, eDmaChain *dma_chain2, bNode *current_texture,
                                VramFillInfo *vram_fill_info, bool forcePageAlign);
    bNode *EndOfList() { return DownloadingTextureList.EndOfList(); }

private:
    bool StartStep(eDmaChain *dma_chain, eDmaChain *tex_chain, bool single);
    void SyncCheck(int start, int kind);
};

extern eTextureDownloader TextureDownloader;
// The largest image transfer is dmaheight x 2,048 bytes.
extern int dmaheight;
extern uint8_t *Path3GateVifCmdBuffer;
extern uint8_t *Path3GateBuffer;
constexpr int kPath3GateBytes = 880;

void eInitTextureDownloader();
// The GS memory layout of this frame: 2 while a movie plays, 1 in the front
// end, else 0.
int CurrentVramLayout();

// Ends a GIF packet on path 3 at a known point (the texture chain);
// nothing while path 3 is off.
int AttachDummyTexture(eDmaChain *chain, int eop);
