#pragma once
// Screen effects on the GS. They re-read frame, depth and palette memory
// under other pixel formats and draw it back through 256-entry CLUTs:
// uploads and palettes, channel copies, depth into the frame's alpha,
// distance fog and rain drops, depth of field, face pixelation, blur,
// white bloom and the speed smear. Every packet lives in frame memory.

#include <cstdint>

struct eDmaChain;
struct eRenderTarget;
class eView;
class View;

// ---- uploads, palettes, channel modify, depth into alpha

enum ChannelType {
    CHANNEL_RED = 0,
    CHANNEL_GREEN = 1,
    CHANNEL_BLUE = 2,
    CHANNEL_ALPHA = 3,
    CHANNEL_ALL = 4,
    CHANNEL_ALL_AND_ALPHA = 5,
};

extern int rchan, gchan, bchan, achan;
extern int EnableDepthIntoAlpha;
extern int diaNumSprites;
extern unsigned int diaFrameMask;
extern int diaHeight;
extern int CopyPrim, CopyPrimTME;
extern int CopyR, CopyG, CopyB, CopyA;
extern int alfaClear;

// Palettes of 256 RGBA entries, in the arena where the DMA reads them
// (null until eInitEnvEffects).
extern unsigned int *RampPalette, *LinearRampPalette, *LinearClut;

// The palettes and reference sprites; once, at renderer start-up.
void eInitEnvEffects();

// Bytes of an upload packet.
constexpr unsigned int kImageUploadBytes = 144;
void AttachImageDataPacketDMA(eDmaChain *chain, void *data, unsigned int dbp, unsigned int qwc,
                              unsigned int psm, unsigned int dbw, unsigned int width, unsigned int height,
                              int eop);
// A 256-entry palette at a GS byte address.
void AttachClutUpload(eDmaChain *chain, unsigned int *palette, unsigned int vram_address);
// Linear order into the GS's CSM1 order; input and output must not overlap.
void RemapLinearIntoClut8(unsigned int *output, unsigned int *input);
unsigned int *GetFogPalette(eView *view, int buffer);
unsigned int *GetAlphaPalette(eView *view);
unsigned int *GetFocusPalette(eView *view);
void CreateAlphaPalette(unsigned int *palette, float bias);
// The reference sprites of a source channel (96 sprites, 192 quadwords),
// built on first use; null for a channel that has none.
const uint64_t *GetChannelRefData(int source_channel);
// 1 when queued; 0 out of frame memory or for a source channel other
// than red, green, blue or alpha.
int eAttachChannelModify(eRenderTarget *render_target, eDmaChain *chain,
                         unsigned int palette_base_vram_address, ChannelType SrcChannel,
                         ChannelType DestChannel, unsigned int *palInRAM, unsigned char alphaA, int alphaB,
                         int alphaC, int alphaD, int alphaF);
// 1 when queued; 0 when disabled or out of frame memory.
int eAttachDepthIntoAlpha(eDmaChain *chain);
float MapPaletteIndexToScreenZ(int palette_index);
float MapScreenZToViewZ(float near_z, float far_z, float screen_z);

// ---- distance fog and rain drops

enum FogVolumeType {
    DISTANT_FOG = 0,
    HORIZON_FOG = 1,
    VOLUME_FOG = 2,
    HEADLIGHT_FOG = 3,
};

struct FogModeInfo {
    uint8_t AlphaA, AlphaB, AlphaC, AlphaD, AlphaF;
    float Start, End, R, G, B, A;
};
extern FogModeInfo FogModeInfos[6];

extern int FogMode1, FogMode2;
extern float FogPower, headpower;
extern float fogVPstart, fogVPend;
extern int DrawDistantFog;
extern int FogMeshResX, FogMeshResY;
extern int FogInner;
extern float hmul;
extern float dropRez, Dropz, shiftX, shiftY, DropColShift;
extern unsigned int DropCol;

void CreateFogPalette(eView *view, unsigned int *palette, int fog_palette_mode, unsigned int colour,
                      float power, float start, float end);
int eFogAtDistant(int x, int y, int xref, int yref, unsigned short Rotation, eView *view);
// Quadwords of the fog mesh.
inline unsigned int FogMeshQuadwords(int res_x, int res_y) {
    return static_cast<unsigned int>(6 * res_x * (res_y + 1));
}
unsigned int *eBuildFogMesh(int xpos, int ypos, unsigned short rotation, unsigned int *data, eView *view,
                            FogVolumeType fogType);
// 1 when done, 0 when stopped early.
int eAttachFog(eDmaChain *chain, unsigned int palette_vaddress, FogVolumeType fogType);
void RainDrop(eView *view, float x, float y, float amount, float size);

// ---- full-screen post effects

extern int DrawDepthOfField;
extern float FocusAlphaMin, FocusAlphaMax;
extern int dofNumTransitionSlots, dofNumPasses;
extern int JitterOffsets[5][2];
extern int JitterBlend;
extern int dofOffsetX, dofOffsetY;
extern int AddaA, AddaB, AddaC, AddaD, AddaF;
extern int FocusA, FocusB, FocusC, FocusD, FocusF;
extern int blooming3, bloomclear, skybaref, b3;
extern int Gx, Gy, Gu, Gv, ofu, ofv;
extern int bloomDS, bloomDSa, bloomDSmult, bloomDSmulta;
extern int downA, downB, downC, downD, downF;
extern int fupA, fupB, fupC, fupD, fupF, fupRGB;
extern int feupA, feupB, feupC, feupD, feupF, feupRGB, feupAlf;
extern int DrawSmear, SmearInvert;
extern int Smearalpha_a, Smearalpha_b, Smearalpha_c, Smearalpha_d, Smearalpha_f;
extern int SmearalphaDS_a, SmearalphaDS_b, SmearalphaDS_c, SmearalphaDS_d, SmearalphaDS_f;
extern float SmearBiasBASE, SmearBiasNOS, SmearDistModNOS;
extern int NOStimer;
extern int SmearStage0, SmearStage1, SmearStage2;
extern int num_smears;
constexpr int kSmearPasses = 6;
extern int SmearSubStageEnable[2][kSmearPasses];
extern float SmearDistances[2][kSmearPasses];
extern float SmearAlphas[2][kSmearPasses];
extern int SmearR, SmearG, SmearB, Rsub, Gsub, Bsub;
extern float SmearMinSpeed, SmearMaxSpeed;
extern float GlobAlphaScale, SmearMaxAlphaScale, SmearAlphaScale;
extern int clearMe, clearMe2;
// Per player: 0 idle, 1 rising, 2 falling, 3 held.
extern int NOSfade[2], NOStime[2];
extern int SmearRGBs[2][kSmearPasses][3];

// 1 when a palette was made.
int CreateFocusPalette(eView *view, unsigned int *palette);
// 1 when queued.
int eAttachDepthOfField(eDmaChain *chain, unsigned int vram_sample_buffer, unsigned int vram_palette_base);
void eAttachPIXELATE(View *view, eDmaChain *chain, eDmaChain *solid_chain);
void eAttachBlur(eView *view, eDmaChain *chain, eDmaChain *solid_chain, float INz, float depth, int bloom);
void eAttachWhiteBloom(eView *view, eDmaChain *chain, eDmaChain *solid_chain, float amount,
                       unsigned char threshold);
// 1 when done; 0 when disabled, blocked or out of frame memory.
int eAttachSmear2(eDmaChain *chain, unsigned int palette_base_vram_address, float multiplier);
// The smear alpha scale of a speed (before the per-pass alphas).
float SmearAlphaScaleOf(float speed);
