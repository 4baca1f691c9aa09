#pragma once
// Car skin compositing: the 40 shared skin textures found by checksum, the
// colour arithmetic of the compositor and the tinting of wheel rims through
// a mask.

#include <cstdint>

#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/Rasterizer.hpp"
#include "VinylSystem/VinylTypes.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideLayers.hpp"

struct TextureInfo;
class RideInfo;

enum SkinAllocType : uint32_t {
    eSAT_Normal = 0,
    eSAT_FE = 1,
    eSAT_LowRez = 2,
};

struct SkinAllocInfo {
    uint32_t namehash;
    uint32_t checksum;  // all-layers checksum of the skin the texture holds; 0 none
    uint32_t type;      // SkinAllocType
    uint32_t allocated; // holders
};

class SkinAllocationManager {
public:
    static constexpr int kNumSkins = 40;

    // Names the 40 textures and sorts them by name hash.
    void Init();
    // Clears every checksum and holder.
    void Reset();
    uint32_t AllocateSkinWithChecksum(SkinAllocType type, uint32_t checksum);
    uint32_t AllocateSkin(SkinAllocType type);
    void DeAllocateSkin(uint32_t name);
    bool SkinChecksumMatch(uint32_t name, uint32_t checksum) const;
    void UpdateChecksum(uint32_t name, uint32_t checksum);
    void ResetChecksum(uint32_t name);
    SkinAllocInfo *Find(uint32_t name);
    const SkinAllocInfo *Find(uint32_t name) const;

    SkinAllocInfo m_Skins[kNumSkins] = {};
    int m_NumSkins = kNumSkins;
};

// Per byte, a x b / 255 truncated.
uint32_t ScaleColours(uint32_t a, uint32_t b);
// The weighted sum of colours (weights above 1/255 count), each channel
// clamped to 255; alpha the largest weighted alpha with maxAlpha.
uint32_t GetBlendColour(const uint32_t *colours, const float *weights, int n, bool maxAlpha);
bool CompositeWheel32(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour);
bool CompositeWheel8(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour);

// The working textures, loaded as temporary car textures.
constexpr uint32_t kSkinCanvasTexture = 0xA433C85A;
constexpr uint32_t kSkinLowerLayersTexture = 0x3BF21127;
constexpr uint32_t kSkinLowerLayersCompressedTexture = 0xA71CC43E;
constexpr uint32_t kSkinFillBufferTexture = 0x818BF68A;
constexpr uint32_t kSkinLineBufferTexture = 0x818F410B;
constexpr uint32_t kSkinStrokeBufferTexture = 0x33813FBB;
constexpr uint32_t kSkinBlendBufferTexture = 0xB2C3EDA8;

enum eCarSkinTask : int {
    eCST_Finished = 0,
    eCST_Started = 1,
    eCST_CanvasBasePaintFill = 2,
    eCST_LowerLayersBasePaintFill = 3,
    eCST_LowerLayersInitialize = 4,
    eCST_CanvasInitialize = 5,
    eCST_CanvasInitializeCompressed = 6,
    eCST_CompressLowerLayers = 7,
    eCST_StepRasterizer = 8,
    eCST_Finalize = 9,
    eCST_CopyLowerLayersToCanvas = 10,
    eCST_CopyLowerLayersToCanvasCompressed = 11,
    eCST_CopyToDestination = 12,
    eCST_CopyToDestinationNoCompression = 13,
};

// The rasteriser drawing one layer into a locked texture, and the locked
// working buffers it draws with.
class RasterizationManager {
public:
    bool Initialize(TextureInfo *target, int width, int height, RideInfo *ride, int layer, bool fast);
    bool InitializeCompressed(TextureInfo *target, int width, int height, RideInfo *ride, int layer,
                              uint8_t paletteIndex, VinylSystem::ColorPlat &fastColour);
    bool InitializeBuffers(VinylSystem::Rasterizer &rasterizer, bool withBlend);
    bool StepRasterizer(float budgetMs);
    // Releases every lock.
    void Finalize();

    VinylSystem::BitMap32 m_Target;
    VinylSystem::BitMap8 m_Target8Bit;
    VinylSystem::Rasterizer m_Rasterizer;
    TextureInfo *m_TargetTexture = nullptr;
    TextureInfo *m_BlendTexture = nullptr;
    TextureInfo *m_FillTexture = nullptr;
    TextureInfo *m_LineTexture = nullptr;
    TextureInfo *m_StrokeTexture = nullptr;
    void *m_pLockedTargetImageData = nullptr;
    void *m_pLockedBlendBuffer = nullptr;
    void *m_pLockedFillBuffer = nullptr;
    void *m_pLockedLineBuffer = nullptr;
    void *m_pLockedStrokeBuffer = nullptr;

private:
    // The layer's vinyl and its transform on a target of that size, with
    // the target locked; false (nothing locked) when the layer cannot be drawn.
    bool Begin(TextureInfo *target, int width, int height, int bytesPerPixel, RideInfo *ride, int layer,
               RasterizationLayer &out, VinylSystem::Vinyl *&vinyl, VinylSystem::VinylTransform &transform);
    // Starts the rasteriser on the bitmap with the layer's settings.
    bool Attach(VinylSystem::IBitMap *bitmap, int width, int height, RasterizationLayer &l,
                VinylSystem::Vinyl *vinyl, const VinylSystem::VinylTransform &transform, bool fast,
                bool withBlend, bool replaceColours);
};

class CarSkinManager {
public:
    using TickerFunction = unsigned int (*)();

    CarSkinManager();
    void Reset();
    uint32_t AllocateDummySkin(RideInfo *ride);
    void DeAllocateDummySkin(RideInfo *ride);
    bool Initialize(RideInfo *ride);
    // 2: finished (or nothing to do); 1: work remains; 0: the build failed.
    int DoTask();
    void TaskReset();
    void NotifyTemporaryTexturesUnloaded(const uint32_t *hashes, int n);
    void NotifyPermanentTexturesUnloaded(const uint32_t *hashes, int n);
    bool CheckAlreadyRasterized(uint32_t checksum, uint32_t skinHash) const;
    void UpdateAlreadyRasterized(uint32_t checksum, uint32_t skinHash);
    // The editing budget's clock (the ticker by default), for the manager
    // and its rasteriser.
    void SetTicker(TickerFunction ticker);

    RideInfo *m_pRide = nullptr;
    uint32_t m_CanvasTextureHash = 0, m_DestTextureHash = 0, m_LowerLayersTextureHash = 0,
             m_LowerLayersCompressedTextureHash = 0;
    VinylSystem::ColorPlat m_BasePaintColor{0, 0, 0, 0};
    int m_DestWidth = 0, m_DestHeight = 0;
    bool m_RasterizeLowerLayers = false;
    bool m_CopyLowerLayers = false;
    int m_NumLowerLayers = 0;
    int m_NumLayers = 0;
    bool m_FastVinyl = false;
    bool m_CompressLowerLayers = false;
    eCarSkinTask m_CurrentTask = eCST_Finished;
    int m_CurrentLayer = 0;
    bool m_InitializeSuccessful = false;
    bool m_RasterizerFinished = true;
    bool m_FastRasterizeCompressed = false;
    uint32_t m_LowerLayersChecksum = 0, m_LowerLayersCompressedChecksum = 0;
    SkinAllocationManager m_DummySkinAllocMan;
    RasterizationManager m_RasterizationManager;
    int m_CurrentFastPaletteColour = 0, m_NumFastPaletteColours = 0, m_NumPaletteColours = 256;
    VinylSystem::ColorPlat m_FastPaletteColours[2] = {};
    // Milliseconds of work per DoTask call while editing.
    float m_EditBudgetMs = 100.0f;

private:
    int DoCurrentTask(float budget);
    void NextTask();
    eCarSkinTask AfterLowerLayers() const;
    bool CopyToDestination();
    bool CopyToDestinationNoCompression();
    bool CompressLowerLayers();
    bool CompressTo8Bit(unsigned char *indices, unsigned int *palette, unsigned int *pixels32, int width,
                        int height);
    TickerFunction m_Ticker = nullptr;
};

extern CarSkinManager gCarSkinManager;

// Waits for the frame in flight, then tints the rims.
bool CompositeSkin(RideInfo *ride);
bool CompositeRim(RideInfo *ride);
bool CompositeWheel(RideInfo *ride, uint32_t destHash, uint32_t wheelHash, uint32_t maskHash,
                    CAR_SLOT_ID paintSlot);
uint32_t GetWheelTextureHash(RideInfo *ride, uint32_t wheel);
uint32_t GetWheelTextureMaskHash(RideInfo *ride, uint32_t wheel);
bool CopyTexture(TextureInfo *dest, TextureInfo *src);
bool FillTexture(TextureInfo *texture, VinylSystem::ColorPlat colour);
// A built skin's pixels as 32-bit colours in row order (8-bit skins through
// their palette); false for another format or a texture without data.
bool ReadSkinPixels(const TextureInfo *skin, uint32_t *out, int maxPixels);
// A 32-bit FNV-1a hash of colours' red, green and blue bytes (alpha left
// out, as the picture files keep none), to tell pictures apart in a log.
uint32_t PixelsHash(const uint32_t *pixels, int count);
