#include "World/CarSkinManager.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

constexpr float kInv255 = 0.003921569f;

uint8_t Byte(uint32_t c, int i) {
    return static_cast<uint8_t>(c >> (8 * i));
}

// The pixel count of a texture with an image, or 0.
int Pixels(const TextureInfo *t) {
    return t && t->ImageData && t->Width > 0 && t->Height > 0 ? t->Width * t->Height : 0;
}
bool SameSize(const TextureInfo *a, const TextureInfo *b, const TextureInfo *c) {
    return Pixels(a) && Pixels(b) && Pixels(c) && a->Width == b->Width && a->Width == c->Width &&
           a->Height == b->Height && a->Height == c->Height;
}

} // namespace

void SkinAllocationManager::Init() {
    const struct {
        const char *base;
        SkinAllocType type;
        int count;
    } groups[] = {
        {"DUMMY_SKIN", eSAT_Normal, 8}, {"DUMMY_SKIN_FE", eSAT_FE, 2}, {"DUMMY_SKIN_LITE", eSAT_LowRez, 30}};
    int n = 0;
    for (const auto &g : groups)
        for (int i = 1; i <= g.count; ++i) {
            char digits[16];
            std::snprintf(digits, sizeof(digits), "%d", i);
            m_Skins[n++] = SkinAllocInfo{bStringHash(digits, bStringHash(g.base)), 0, g.type, 0};
        }
    m_NumSkins = n;
    std::sort(m_Skins, m_Skins + n,
              [](const SkinAllocInfo &a, const SkinAllocInfo &b) { return a.namehash < b.namehash; });
}

void SkinAllocationManager::Reset() {
    for (SkinAllocInfo &s : m_Skins)
        s.checksum = s.allocated = 0;
}

const SkinAllocInfo *SkinAllocationManager::Find(uint32_t name) const {
    const SkinAllocInfo *end = m_Skins + m_NumSkins;
    const SkinAllocInfo *it = std::lower_bound(
        m_Skins, end, name, [](const SkinAllocInfo &s, uint32_t h) { return s.namehash < h; });
    return it != end && it->namehash == name ? it : nullptr;
}

SkinAllocInfo *SkinAllocationManager::Find(uint32_t name) {
    return const_cast<SkinAllocInfo *>(static_cast<const SkinAllocationManager *>(this)->Find(name));
}

uint32_t SkinAllocationManager::AllocateSkinWithChecksum(SkinAllocType type, uint32_t checksum) {
    for (int i = 0; i < m_NumSkins; ++i)
        if (m_Skins[i].type == type && m_Skins[i].checksum == checksum) {
            ++m_Skins[i].allocated;
            return m_Skins[i].namehash;
        }
    return 0;
}

uint32_t SkinAllocationManager::AllocateSkin(SkinAllocType type) {
    for (int i = 0; i < m_NumSkins; ++i)
        if (m_Skins[i].type == type && m_Skins[i].allocated == 0) {
            m_Skins[i].allocated = 1;
            return m_Skins[i].namehash;
        }
    return 0;
}

void SkinAllocationManager::DeAllocateSkin(uint32_t name) {
    // The checksum stays: an identical configuration can take the skin again.
    if (SkinAllocInfo *s = Find(name))
        if (s->allocated > 0)
            --s->allocated;
}

bool SkinAllocationManager::SkinChecksumMatch(uint32_t name, uint32_t checksum) const {
    const SkinAllocInfo *s = Find(name);
    return s && s->checksum == checksum;
}

void SkinAllocationManager::UpdateChecksum(uint32_t name, uint32_t checksum) {
    if (SkinAllocInfo *s = Find(name))
        s->checksum = checksum;
}

void SkinAllocationManager::ResetChecksum(uint32_t name) {
    UpdateChecksum(name, 0);
}

uint32_t ScaleColours(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |=
            static_cast<uint32_t>(static_cast<float>(Byte(a, i)) * kInv255 * static_cast<float>(Byte(b, i)))
            << (8 * i);
    return out;
}

uint32_t GetBlendColour(const uint32_t *colours, const float *weights, int n, bool maxAlpha) {
    if (n < 1 || !colours || !weights)
        return 0;
    uint32_t sum[4] = {};
    for (int k = 0; k < n; ++k) {
        const float w = weights[k];
        if (!(w > kInv255))
            continue;
        for (int i = 0; i < 3; ++i)
            sum[i] += static_cast<uint32_t>(w * static_cast<float>(Byte(colours[k], i)));
        const uint32_t alpha = static_cast<uint32_t>(w * static_cast<float>(Byte(colours[k], 3)));
        sum[3] = maxAlpha ? std::max(sum[3], alpha) : sum[3] + alpha;
    }
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= std::min(sum[i], 255u) << (8 * i);
    return out;
}

VinylSystem::ColorPlat GetOppositeColor(VinylSystem::ColorPlat c) {
    float hsv[3];
    RGB2HSV(kInv255 * c.r, kInv255 * c.g, kInv255 * c.b, &hsv[0], &hsv[1], &hsv[2]);
    for (float &x : hsv) {
        x += 0.5f;
        if (x >= 1.0f)
            x -= 1.0f;
    }
    float rgb[3];
    HSV2RGB(hsv[0], hsv[1], hsv[2], &rgb[0], &rgb[1], &rgb[2]);
    auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    return VinylSystem::ColorPlat{channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), c.a};
}

bool CompositeWheel32(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour) {
    if (!SameSize(dest, wheel, mask))
        return false;
    const int n = Pixels(dest);
    uint32_t *out = reinterpret_cast<uint32_t *>(dest->ImageData.get());
    const uint32_t *w = reinterpret_cast<const uint32_t *>(wheel->ImageData.get());
    const uint32_t *m = reinterpret_cast<const uint32_t *>(mask->ImageData.get());
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(Byte(m[i], 1)) / 255.0f;
        const uint32_t colours[2] = {w[i], ScaleColours(w[i], colour)};
        const float weights[2] = {1.0f - t, t};
        out[i] = (GetBlendColour(colours, weights, 2, false) & 0x00FFFFFFu) | (w[i] & 0xFF000000u);
    }
    return true;
}

bool CompositeWheel8(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour) {
    if (!SameSize(dest, wheel, mask))
        return false;
    const int n = Pixels(dest);
    for (TextureInfo *t : {dest, wheel, mask})
        if (!t->PaletteData || t->NumPaletteEntries < 256)
            return false;
    unsigned int *dp = reinterpret_cast<unsigned int *>(dest->PaletteData.get());
    unsigned int *wp = reinterpret_cast<unsigned int *>(wheel->PaletteData.get());
    unsigned int *mp = reinterpret_cast<unsigned int *>(mask->PaletteData.get());
    eUnSwizzle8bitPalette(dp);
    eUnSwizzle8bitPalette(wp);
    eUnSwizzle8bitPalette(mp);
    // Row i of the destination palette is the wheel's 16 colours tinted by i/15.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const float t = static_cast<float>(i) / 15.0f;
            const uint32_t colours[2] = {wp[j], ScaleColours(wp[j], colour)};
            const float weights[2] = {1.0f - t, t};
            dp[16 * i + j] =
                (GetBlendColour(colours, weights, 2, false) & 0x00FFFFFFu) | (wp[j] & 0xFF000000u);
        }
    eSwizzle8bitPalette(dp);
    eSwizzle8bitPalette(wp);
    uint8_t *out = dest->ImageData.get();
    const uint8_t *w = wheel->ImageData.get();
    const uint8_t *m = mask->ImageData.get();
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((Byte(mp[m[i]], 0) & 0xF0) + w[i]);
    eSwizzle8bitPalette(mp);
    return true;
}
