#pragma once
// Car skin compositing: the 40 shared skin textures found by checksum, the
// colour arithmetic of the compositor and the tinting of wheel rims through
// a mask.

#include <cstdint>

#include "VinylSystem/VinylTypes.hpp"

struct TextureInfo;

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
// The colour half way round in hue, saturation and value.
VinylSystem::ColorPlat GetOppositeColor(VinylSystem::ColorPlat c);
bool CompositeWheel32(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour);
bool CompositeWheel8(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour);
