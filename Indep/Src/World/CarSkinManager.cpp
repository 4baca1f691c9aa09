/*
 * Draws a car's layered livery into a skin texture one task at a time, tints wheel rims, and hands
 * out a pool of shared skin textures. CarSkinManager::Initialize picks the textures and decides
 * what can be reused; repeated DoTask calls then advance through NextTask and DoCurrentTask, while
 * RasterizationManager draws one layer at a time and keeps its texture locks between calls. The
 * finished canvas is converted to the skin's own format. Checksums kept per skin and per
 * lower-layer cache let unchanged work be skipped.
 */
#include "World/CarSkinManager.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTicker.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/RideInfo.hpp"

namespace {

// Serves both as the byte-to-unit factor in ScaleColours and as the smallest weight that counts in
// GetBlendColour.
constexpr float kInv255 = 0.003921569f;

uint8_t Byte(uint32_t c, int i) {
    return static_cast<uint8_t>(c >> (8 * i));
}

// The pixel count of a texture whose image holds them at that many bytes
// each, or 0.
int Pixels(const TextureInfo *t, int bytesPerPixel) {
    if (!t || !t->ImageData || t->Width <= 0 || t->Height <= 0)
        return 0;
    const int n = t->Width * t->Height;
    return static_cast<int64_t>(n) * bytesPerPixel <= t->BaseImageSize ? n : 0;
}
// Beyond equal dimensions, each texture must have an image large enough for the format. A null or
// undersized texture gives 0 from Pixels and so fails here, which lets the wheel compositors index
// all three images with one counter.
bool SameSize(const TextureInfo *a, const TextureInfo *b, const TextureInfo *c, int bytesPerPixel) {
    return Pixels(a, bytesPerPixel) && Pixels(b, bytesPerPixel) && Pixels(c, bytesPerPixel) &&
           a->Width == b->Width && a->Width == c->Width && a->Height == b->Height && a->Height == c->Height;
}

} // namespace

// Fills the table with 8 + 2 + 30 = 40 free entries, so m_Skins needs room for that many. Numbers
// start at 1 and each is hashed together with its group's base name, as with "DUMMY_SKIN" and "1".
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
    // Find does a binary search on namehash, so the table must stay in this order. Entries are
    // afterwards changed only in their checksum and count, which keeps the order intact.
    std::sort(m_Skins, m_Skins + n,
              [](const SkinAllocInfo &a, const SkinAllocInfo &b) { return a.namehash < b.namehash; });
}

// Names, types and order stay, so Init need not run again. Skins still in use by a ride are
// forgotten too, as their counts drop to 0.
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

// Reuses the const search; the cast is allowed because this overload is only called on a non-const
// manager, whose table is writable.
SkinAllocInfo *SkinAllocationManager::Find(uint32_t name) {
    return const_cast<SkinAllocInfo *>(static_cast<const SkinAllocationManager *>(this)->Find(name));
}

// Shares a skin that was already drawn with this configuration. It matches whether or not the skin
// is in use, so allocated is a reference count: two rides with the same livery bring it to 2, and
// it takes two DeAllocateSkin calls to free it. Checksums are recorded only when drawing ends, so
// a skin still being drawn is not found by its new checksum. Returns 0 when nothing matches.
uint32_t SkinAllocationManager::AllocateSkinWithChecksum(SkinAllocType type, uint32_t checksum) {
    for (int i = 0; i < m_NumSkins; ++i)
        if (m_Skins[i].type == type && m_Skins[i].checksum == checksum) {
            ++m_Skins[i].allocated;
            return m_Skins[i].namehash;
        }
    return 0;
}

// Takes the first unused skin of the type, in hash order, and returns 0 if all are taken. The old
// checksum is left in place; it won't match a different configuration, so the skin is drawn again
// before it counts as up to date.
uint32_t SkinAllocationManager::AllocateSkin(SkinAllocType type) {
    for (int i = 0; i < m_NumSkins; ++i)
        if (m_Skins[i].type == type && m_Skins[i].allocated == 0) {
            m_Skins[i].allocated = 1;
            return m_Skins[i].namehash;
        }
    return 0;
}

// An unknown name is ignored, and the count never goes below 0, so an extra release can't make a
// free skin look used.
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

// Multiplies two packed colours byte by byte, with 255 standing for 1, and cuts off the fraction.
// 128 by 128 gives 64.25 and so 64, while a byte scaled by 255 comes back unchanged.
uint32_t ScaleColours(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |=
            static_cast<uint32_t>(static_cast<float>(Byte(a, i)) * kInv255 * static_cast<float>(Byte(b, i)))
            << (8 * i);
    return out;
}

// Adds up weighted colours byte by byte. Each product is truncated before it is added, so two
// halves of 255 give 127 + 127 = 254, not 255. With maxAlpha the largest weighted alpha wins
// instead of the sum. Sums above 255 are clamped so they can't spill into the next byte.
uint32_t GetBlendColour(const uint32_t *colours, const float *weights, int n, bool maxAlpha) {
    if (n < 1 || !colours || !weights)
        return 0;
    uint32_t sum[4] = {};
    for (int k = 0; k < n; ++k) {
        const float w = weights[k];
        // Written as a negated comparison so that a NaN weight is skipped as well. Negative
        // weights also stop here, before the conversion to an unsigned integer, which would be
        // undefined for them.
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

// Tints the wheel where the mask says so: 0 in the mask's second byte keeps the wheel's colour,
// 255 gives the fully tinted one, and values between blend the two. The wheel's alpha is carried
// over untouched.
bool CompositeWheel32(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour) {
    if (!SameSize(dest, wheel, mask, 4))
        return false;
    const int n = Pixels(dest, 4);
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

// Does the same tint without touching a colour per pixel. The destination palette is rebuilt as 16
// tint strengths of the wheel's 16 colours, and each pixel then picks a strength from the mask and
// a colour from the wheel. The wheel's indices must therefore be below 16.
bool CompositeWheel8(TextureInfo *dest, TextureInfo *wheel, TextureInfo *mask, uint32_t colour) {
    if (!SameSize(dest, wheel, mask, 1))
        return false;
    const int n = Pixels(dest, 1);
    // All three palettes are checked before the first one is unswizzled. The source palettes are
    // rearranged in place, so leaving halfway would hand them back in the wrong order.
    for (TextureInfo *t : {dest, wheel, mask})
        if (!t->PaletteData || t->NumPaletteEntries < 256 || t->PaletteSize < 1024)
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
    // The top four bits of the mask colour's lowest byte choose the palette row. A mask value of
    // 0xA7 gives 0xA0 = 160, which is row 10 with a tint of 10/15; wheel index 5 then makes the
    // stored index 165.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((Byte(mp[m[i]], 0) & 0xF0) + w[i]);
    // The mask palette goes back to its swizzled order last, because the loop above still reads it
    // in linear order.
    eSwizzle8bitPalette(mp);
    return true;
}

// ---------------------------------------------------------------------------
// Textures

namespace {

using VinylSystem::ColorPlat;

constexpr uint32_t kTextureNameKey = 0x10C98090;
const ColorPlat sBlackPaint = {0, 0, 0, 0};

// Hash 0 means that no texture was chosen, so hashes which Initialize left at 0 can be passed here
// and come back as null.
TextureInfo *Texture(uint32_t hash) {
    return hash ? GetTextureInfo(hash, 0, 0) : nullptr;
}
// Copies the bytes rather than casting the pointer, which avoids an aliasing problem. ColorPlat
// has to be at least four bytes for this.
uint32_t Word(ColorPlat c) {
    uint32_t w;
    std::memcpy(&w, &c, sizeof(w));
    return w;
}
// The bytes a texture's image holds.
int64_t ImageBytes(const TextureInfo *t) {
    return t && t->ImageData ? static_cast<int64_t>(t->BaseImageSize) : 0;
}
// A request for zero bytes fails too, so empty dimensions are refused along with null textures and
// short images.
bool Holds(const TextureInfo *t, int64_t bytes) {
    return bytes > 0 && ImageBytes(t) >= bytes;
}
// A whole 256-entry palette.
uint32_t *Palette256(TextureInfo *t) {
    return t && t->PaletteData && t->NumPaletteEntries == 256 && t->PaletteSize >= 1024
               ? reinterpret_cast<uint32_t *>(t->LockPalette(TEXLOCK_WRITE))
               : nullptr;
}
// The layout the 8-bit swizzle rearranges whole pages of.
bool SwizzleFits(const TextureInfo *t, int w, int h) {
    return w > 0 && h > 0 && w % 128 == 0 && h % 64 == 0 && Holds(t, static_cast<int64_t>(w) * h);
}
// The layer transform followed by a scale about the canvas centre.
VinylSystem::VinylTransform ThenScale(const VinylSystem::VinylTransform &a, const bVector2 &scale) {
    VinylSystem::VinylTransform s;
    s.CreateScaleFromCentre(scale.x, scale.y);
    auto apply = [&](const bVector2 &v, bool point) {
        return bVector2(s.m1.x * v.x + s.m2.x * v.y + (point ? s.t.x : 0.0f),
                        s.m1.y * v.x + s.m2.y * v.y + (point ? s.t.y : 0.0f));
    };
    return VinylSystem::VinylTransform(apply(a.m1, false), apply(a.m2, false), apply(a.t, true));
}

} // namespace

// Having nothing to fill counts as success here, so a caller that needs the texture must test for
// null itself, as DoCurrentTask does. Writes are bounded by both the pixel count and the image
// size, and formats not listed are left as they are.
bool FillTexture(TextureInfo *texture, ColorPlat colour) {
    if (!texture || !texture->ImageData || texture->Width <= 0 || texture->Height <= 0)
        return true;
    const int64_t pixels = static_cast<int64_t>(texture->Width) * texture->Height;
    void *image = texture->LockImage(TEXLOCK_WRITE);
    switch (texture->ImageCompressionType) {
    case 0x20: {
        const int64_t n = std::min(pixels, ImageBytes(texture) / 4);
        std::fill_n(static_cast<uint32_t *>(image), n, Word(colour));
        break;
    }
    // Every pixel is set to index 0 and the colour goes into palette entry 0. The palette is
    // stored swizzled, so it is put in linear order around the write. Without a full 256-entry
    // palette only the indices are cleared.
    case 8: {
        std::memset(image, 0, static_cast<size_t>(std::min(pixels, ImageBytes(texture))));
        if (uint32_t *palette = Palette256(texture)) {
            eUnSwizzle8bitPalette(palette);
            palette[0] = Word(colour);
            eSwizzle8bitPalette(palette);
            texture->UnlockPalette(palette);
        }
        break;
    }
    // Works on blocks of 16 pixels in 8 bytes each. The factors are 31/255 and 63/255, so a
    // channel of 255 becomes 31 in five bits or 63 in six. The same 16-bit colour is stored in
    // both halves of the first word.
    case 0x22: {
        const uint32_t c565 = static_cast<uint32_t>(colour.r * 0.121568635f) << 11 |
                              static_cast<uint32_t>(colour.g * 0.24705884f) << 5 |
                              static_cast<uint32_t>(colour.b * 0.121568635f);
        const uint32_t block[2] = {c565 | c565 << 16, 0xFFFFFFFFu};
        const int64_t n = std::min(pixels / 16, ImageBytes(texture) / 8);
        for (int64_t i = 0; i < n; ++i)
            std::memcpy(static_cast<uint8_t *>(image) + 8 * i, block, 8);
        break;
    }
    default:
        break;
    }
    texture->UnlockImage(image);
    return true;
}

// Needs equal size and format. Anything that isn't 8-bit is taken as four bytes a pixel, so a
// texture with fewer bytes than that is refused by Holds. An 8-bit copy takes the palette along in
// its stored order, with no swizzling needed.
bool CopyTexture(TextureInfo *dest, TextureInfo *src) {
    if (!dest || !src || dest->Width != src->Width || dest->Height != src->Height ||
        dest->ImageCompressionType != src->ImageCompressionType)
        return false;
    const bool eightBit = src->ImageCompressionType == 8;
    const int64_t bytes = static_cast<int64_t>(src->Width) * src->Height * (eightBit ? 1 : 4);
    if (!Holds(dest, bytes) || !Holds(src, bytes))
        return false;
    if (eightBit && (dest->PaletteSize != src->PaletteSize || !dest->PaletteData || !src->PaletteData))
        return false;
    std::memcpy(dest->LockImage(TEXLOCK_WRITE), src->LockImage(TEXLOCK_READ), static_cast<size_t>(bytes));
    if (eightBit)
        std::memcpy(dest->PaletteData.get(), src->PaletteData.get(), static_cast<size_t>(src->PaletteSize));
    return true;
}

// ---------------------------------------------------------------------------
// Rasterisation of one layer

bool RasterizationManager::Begin(TextureInfo *target, int w, int h, int bytesPerPixel, RideInfo *ride,
                                 int layer, RasterizationLayer &out, VinylSystem::Vinyl *&vinyl,
                                 VinylSystem::VinylTransform &transform) {
    if (!target || !ride || w <= 0 || h <= 0 || target->Width < w || target->Height < h)
        return false;
    // A target whose image is too small for the bitmap is never drawn into.
    if (!Holds(target, static_cast<int64_t>(w) * h * bytesPerPixel))
        return false;
    if (!ride->GetRasterizationLayer(layer, out))
        return false;
    vinyl = VinylSystem::gVinylManager.GetVinyl(out.vinylNameHash);
    if (!vinyl)
        return false;
    // A layer with a valid location is fitted to that quad using the vinyl's aspect ratio;
    // otherwise its own transform is used.
    transform =
        out.locationValid
            ? out.location.FitVinylToQuad(VinylSystem::gVinylManager.GetVinylAspectRatio(out.vinylNameHash))
            : out.transform;
    // Starts as the identity, so the layer keeps its size if the lookup leaves the value alone.
    bVector2 scale(1.0f, 1.0f);
    VinylSystem::TheSkinRegionDatabase.GetSkinScale(CarPartDB.GetCarTypeNameHash(ride->Type), scale);
    transform = ThenScale(transform, scale);
    m_TargetTexture = target;
    m_pLockedTargetImageData = target->LockImage(TEXLOCK_WRITE);
    return m_pLockedTargetImageData != nullptr;
}

// Connects the rasterizer to its buffers, target and layer settings. If a buffer is missing or
// refused, Finalize releases the target locked by Begin as well as the buffers locked so far, so a
// false return leaves nothing held.
bool RasterizationManager::Attach(VinylSystem::IBitMap *bitmap, int w, int h, RasterizationLayer &l,
                                  VinylSystem::Vinyl *vinyl, const VinylSystem::VinylTransform &transform,
                                  bool fast, bool withBlend, bool replaceColours) {
    m_Rasterizer.Initialize(w, h);
    if (!InitializeBuffers(m_Rasterizer, withBlend)) {
        Finalize();
        return false;
    }
    // One rasterizer serves all layers, so the case without replacement colours is set explicitly
    // instead of relying on what the previous layer left.
    if (replaceColours)
        m_Rasterizer.SetReplacementColors(l.compareColors, l.replaceColors, l.numReplaceColors);
    else
        m_Rasterizer.SetReplacementColors(nullptr, nullptr, 0);
    m_Rasterizer.SetTarget(bitmap);
    m_Rasterizer.SetVinyl(vinyl);
    m_Rasterizer.SetTransform(transform);
    m_Rasterizer.SetMirror(l.mirror);
    m_Rasterizer.SetFast(fast);
    m_Rasterizer.SetFastColor(l.fastColour);
    return true;
}

// Prepares a layer for a 32-bit target. Fast mode goes without the blend buffer. The bitmap is a
// member because drawing happens in later StepRasterizer calls, after this method has returned.
bool RasterizationManager::Initialize(TextureInfo *target, int w, int h, RideInfo *ride, int layer,
                                      bool fast) {
    RasterizationLayer l;
    VinylSystem::Vinyl *vinyl = nullptr;
    VinylSystem::VinylTransform transform;
    if (!Begin(target, w, h, 4, ride, layer, l, vinyl, transform)) {
        Finalize();
        return false;
    }
    // Rows are packed at w pixels even if the texture is wider. CompressTo8Bit and
    // CopyToDestination read the canvas with the same spacing, so the two must change together.
    m_Target.Initialize(w, h, static_cast<unsigned int *>(m_pLockedTargetImageData), w);
    return Attach(&m_Target, w, h, l, vinyl, transform, fast, !fast, true);
}

// Prepares a layer for an 8-bit target, where it is drawn with the single index paletteIndex. The
// layer's colour is handed back so that the caller can put it in that palette entry later; if
// Begin fails, fastColour keeps the caller's value.
bool RasterizationManager::InitializeCompressed(TextureInfo *target, int w, int h, RideInfo *ride, int layer,
                                                uint8_t paletteIndex, ColorPlat &fastColour) {
    RasterizationLayer l;
    VinylSystem::Vinyl *vinyl = nullptr;
    VinylSystem::VinylTransform transform;
    if (!Begin(target, w, h, 1, ride, layer, l, vinyl, transform)) {
        Finalize();
        return false;
    }
    fastColour = l.fastColour;
    m_Target8Bit.Initialize(w, h, static_cast<unsigned char *>(m_pLockedTargetImageData), w, paletteIndex);
    return Attach(&m_Target8Bit, w, h, l, vinyl, transform, true, false, false);
}

// Locks the work buffers and passes on their sizes in bytes, so that the rasterizer can refuse one
// that is too small. A false return may leave some of them locked; Attach then calls Finalize.
bool RasterizationManager::InitializeBuffers(VinylSystem::Rasterizer &r, bool withBlend) {
    m_FillTexture = Texture(kSkinFillBufferTexture);
    m_LineTexture = Texture(kSkinLineBufferTexture);
    m_StrokeTexture = Texture(kSkinStrokeBufferTexture);
    m_BlendTexture = withBlend ? Texture(kSkinBlendBufferTexture) : nullptr;
    if (!m_FillTexture || !m_LineTexture || !m_StrokeTexture || (withBlend && !m_BlendTexture))
        return false;
    m_pLockedFillBuffer = m_FillTexture->LockImage(TEXLOCK_WRITE);
    m_pLockedLineBuffer = m_LineTexture->LockImage(TEXLOCK_WRITE);
    m_pLockedStrokeBuffer = m_StrokeTexture->LockImage(TEXLOCK_WRITE);
    bool ok = r.SetFillBuffer(m_pLockedFillBuffer, static_cast<int>(ImageBytes(m_FillTexture))) &&
              r.SetLineBuffer(m_pLockedLineBuffer, static_cast<int>(ImageBytes(m_LineTexture))) &&
              r.SetStrokeBuffer(m_pLockedStrokeBuffer, static_cast<int>(ImageBytes(m_StrokeTexture)));
    if (ok && withBlend) {
        m_pLockedBlendBuffer = m_BlendTexture->LockImage(TEXLOCK_WRITE);
        ok = r.SetBlendBuffer(m_pLockedBlendBuffer, static_cast<int>(ImageBytes(m_BlendTexture)));
    }
    return ok;
}

bool RasterizationManager::StepRasterizer(float budgetMs) {
    return m_Rasterizer.Step(budgetMs);
}

// Holds references to the members, so the loop clears the members themselves. Entries without a
// lock are only set to null, which makes this fine to call after a partial setup or twice in a
// row.
void RasterizationManager::Finalize() {
    const struct {
        TextureInfo *&texture;
        void *&lock;
    } held[] = {{m_TargetTexture, m_pLockedTargetImageData},
                {m_BlendTexture, m_pLockedBlendBuffer},
                {m_FillTexture, m_pLockedFillBuffer},
                {m_LineTexture, m_pLockedLineBuffer},
                {m_StrokeTexture, m_pLockedStrokeBuffer}};
    for (const auto &h : held) {
        if (h.texture && h.lock)
            h.texture->UnlockImage(h.lock);
        h.texture = nullptr;
        h.lock = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The skin manager

CarSkinManager gCarSkinManager;

CarSkinManager::CarSkinManager() {
    m_DummySkinAllocMan.Init();
    Reset();
}

// Drops the job, the cache checksums and the skin pool's use counts. The ticker is not touched.
// Locks held by the rasterization manager are not released here; TaskReset does that.
void CarSkinManager::Reset() {
    m_pRide = nullptr;
    m_CanvasTextureHash = m_DestTextureHash = m_LowerLayersTextureHash = m_LowerLayersCompressedTextureHash =
        0;
    m_BasePaintColor = sBlackPaint;
    m_DestWidth = m_DestHeight = 0;
    m_RasterizeLowerLayers = m_CopyLowerLayers = m_FastVinyl = m_CompressLowerLayers = false;
    m_NumLowerLayers = m_NumLayers = 0;
    m_CurrentTask = eCST_Finished;
    m_CurrentLayer = 0;
    m_InitializeSuccessful = false;
    m_RasterizerFinished = true;
    m_FastRasterizeCompressed = false;
    m_LowerLayersChecksum = m_LowerLayersCompressedChecksum = 0;
    m_DummySkinAllocMan.Reset();
    m_NumPaletteColours = 256;
    m_NumFastPaletteColours = m_CurrentFastPaletteColour = 0;
    m_FastPaletteColours[0] = m_FastPaletteColours[1] = sBlackPaint;
}

// The rasterizer gets the same clock as DoTask, so the budget handed to a step is measured in the
// same way on both sides. With a null ticker DoTask falls back to bGetTicker.
void CarSkinManager::SetTicker(TickerFunction ticker) {
    m_Ticker = ticker;
    m_RasterizationManager.m_Rasterizer.SetTicker(ticker);
}

// Prefers a skin that already shows this livery and takes a free one otherwise. Only the normal
// and low-resolution groups are used here, so eSAT_FE skins are never handed out by this method. 0
// means no layers to draw or no skin left.
uint32_t CarSkinManager::AllocateDummySkin(RideInfo *ride) {
    if (!ride || ride->GetNumRasterizationLayers() <= 0)
        return 0;
    const SkinAllocType type = ride->ForceLowRez ? eSAT_LowRez : eSAT_Normal;
    const uint32_t checksum = ride->GetRasterizationAllLayersChecksum();
    if (const uint32_t name = m_DummySkinAllocMan.AllocateSkinWithChecksum(type, checksum))
        return name;
    return m_DummySkinAllocMan.AllocateSkin(type);
}

void CarSkinManager::DeAllocateDummySkin(RideInfo *ride) {
    if (ride)
        m_DummySkinAllocMan.DeAllocateSkin(ride->GetCompositeSkinNameHash());
}

bool CarSkinManager::CheckAlreadyRasterized(uint32_t checksum, uint32_t skinHash) const {
    return m_DummySkinAllocMan.SkinChecksumMatch(skinHash, checksum);
}

void CarSkinManager::UpdateAlreadyRasterized(uint32_t checksum, uint32_t skinHash) {
    m_DummySkinAllocMan.UpdateChecksum(skinHash, checksum);
}

// Ends the job and releases the rasterizer's locks. The checksums stay as they are, and the next
// DoCurrentTask returns 2.
void CarSkinManager::TaskReset() {
    m_RasterizerFinished = true;
    m_CurrentTask = eCST_Finished;
    m_CurrentLayer = 0;
    m_RasterizationManager.Finalize();
}

// Plans a job without drawing anything. True with the task at Finished means there is nothing to
// do; false means a needed texture is missing. The ride is kept by pointer and read by later
// tasks, so it must outlive the job.
bool CarSkinManager::Initialize(RideInfo *ride) {
    m_pRide = ride;
    m_CanvasTextureHash = m_DestTextureHash = m_LowerLayersTextureHash = m_LowerLayersCompressedTextureHash =
        0;
    m_FastVinyl = ride && ride->GetFastVinyl() > 0;
    if (!ride || ride->HasPreRasterizedLivery() || ride->GetNumRasterizationLayers() <= 0 ||
        ride->GetCompositeSkinNameHash() == 0 ||
        CheckAlreadyRasterized(ride->GetRasterizationAllLayersChecksum(), ride->GetCompositeSkinNameHash())) {
        TaskReset();
        return true;
    }
    m_DestTextureHash = ride->GetCompositeSkinNameHash();
    TextureInfo *dest = Texture(m_DestTextureHash);
    if (!dest) {
        TaskReset();
        return false;
    }
    m_DestWidth = dest->Width;
    m_DestHeight = dest->Height;
    m_CanvasTextureHash = kSkinCanvasTexture;
    TextureInfo *canvas = Texture(m_CanvasTextureHash);
    if (!canvas) {
        TaskReset();
        return false;
    }
    m_BasePaintColor = ride->GetRasterizationBasePaint();
    m_BasePaintColor.a = 0;
    // The canvas and the cache always start black and clear.
    m_BasePaintColor = sBlackPaint;

    const int open = ride->IsRasterizationLayerOpen() ? ride->GetNumOpenRasterizationLayers() : 0;
    const bool eightBitCanvas = canvas->ImageCompressionType == 8;
    // The fast 8-bit mode has palette places for two open layers; with more
    // the skin is drawn in 32 bits and compressed, in the cache's texture.
    const bool tooManyOpen = eightBitCanvas && m_FastVinyl && open > 2;
    if (ride->IsRasterizationLayerOpen() && !tooManyOpen) {
        // The layers below the open ones are kept in a cache texture, so editing an open layer
        // need not redraw them. A checksum of 0 never counts as a match, which lets 0 stand for an
        // empty cache.
        m_LowerLayersTextureHash = kSkinLowerLayersTexture;
        if (!Texture(m_LowerLayersTextureHash)) {
            TaskReset();
            return false;
        }
        const uint32_t c = ride->GetRasterizationLowerLayersChecksum();
        m_RasterizeLowerLayers = c != m_LowerLayersChecksum || c == 0;
        m_CopyLowerLayers = !m_RasterizeLowerLayers;
        m_CompressLowerLayers = m_FastRasterizeCompressed = false;
        // The compressed cache has its own checksum, and that one decides here, replacing the
        // choice made from the 32-bit cache above.
        if (eightBitCanvas && m_FastVinyl) {
            m_LowerLayersCompressedTextureHash = kSkinLowerLayersCompressedTexture;
            if (!Texture(m_LowerLayersCompressedTextureHash)) {
                TaskReset();
                return false;
            }
            const bool redraw = c != m_LowerLayersCompressedChecksum || c == 0;
            m_RasterizeLowerLayers = redraw;
            m_CopyLowerLayers = !redraw;
            m_CompressLowerLayers = redraw;
            m_FastRasterizeCompressed = true;
        }
        // Drawing stops after the open layers. With the first open layer at 10 and two open,
        // layers 0 to 9 are lower layers, m_NumLayers is 12, and the palette keeps 254 colours for
        // the picture, leaving entries 254 and 255 for the open layers.
        m_NumLowerLayers = ride->GetOpenRasterizationLayer();
        m_NumLayers = m_NumLowerLayers + open;
        m_NumPaletteColours = 256 - open;
        m_NumFastPaletteColours = std::min(2, std::max(0, open));
    } else {
        m_RasterizeLowerLayers = m_CopyLowerLayers = m_CompressLowerLayers = m_FastRasterizeCompressed =
            false;
        m_NumLowerLayers = 0;
        m_NumLayers = ride->GetNumRasterizationLayers();
        m_NumPaletteColours = 256;
        m_NumFastPaletteColours = 0;
        if (tooManyOpen) {
            if (!Texture(kSkinLowerLayersTexture)) {
                TaskReset();
                return false;
            }
            // The cache's texture becomes the canvas and is about to be overwritten. Clearing its
            // checksum forces a redraw next time; otherwise a later job could copy this picture as
            // if it were the lower layers.
            m_CanvasTextureHash = kSkinLowerLayersTexture;
            m_LowerLayersChecksum = 0;
        }
    }
    m_CurrentFastPaletteColour = 0;
    m_CurrentTask = eCST_Started;
    return true;
}

// Without fast vinyl each call runs exactly one task. In fast mode tasks run until the time is
// used up or the job is finished, and at least one always runs. Only the rasterizer step is given
// the remaining time, so any other task can overrun it.
int CarSkinManager::DoTask() {
    if (!m_FastVinyl)
        return DoCurrentTask(0.0f);
    const TickerFunction ticker = m_Ticker ? m_Ticker : &bGetTicker;
    const unsigned int start = ticker();
    int result;
    float elapsed;
    do {
        elapsed = bGetTickerDifference(start, ticker());
        // Passes on what is left: with a budget of 10 ms and 4 ms gone, the task gets 6.
        result = DoCurrentTask(m_EditBudgetMs - elapsed);
        elapsed = bGetTickerDifference(start, ticker());
    } while (result != 2 && elapsed < m_EditBudgetMs);
    return result;
}

eCarSkinTask CarSkinManager::AfterLowerLayers() const {
    return m_CompressLowerLayers ? eCST_CompressLowerLayers : eCST_CopyLowerLayersToCanvas;
}

// Chooses the next task from the one just run and the flags it left. For 3 lower layers, 1 open
// layer and an outdated 32-bit cache: fill, then initialize, step and finalize for layers 0 to 2,
// copy to the canvas, the same three tasks for layer 3, copy to the destination, finished.
void CarSkinManager::NextTask() {
    switch (m_CurrentTask) {
    case eCST_Finished:
    case eCST_CopyToDestination:
    case eCST_CopyToDestinationNoCompression:
        m_CurrentTask = eCST_Finished;
        break;
    case eCST_Started:
        if (m_RasterizeLowerLayers) {
            m_CurrentTask = eCST_LowerLayersBasePaintFill;
            m_CurrentLayer = 0;
        } else if (m_CopyLowerLayers) {
            // The cached layers are already drawn, so counting starts at the first open layer.
            m_CurrentLayer = m_NumLowerLayers;
            m_CurrentTask = m_FastRasterizeCompressed ? eCST_CopyLowerLayersToCanvasCompressed
                                                      : eCST_CopyLowerLayersToCanvas;
        } else {
            m_CurrentTask = eCST_CanvasBasePaintFill;
            m_CurrentLayer = 0;
        }
        break;
    case eCST_CanvasBasePaintFill:
    case eCST_CopyLowerLayersToCanvas:
        m_CurrentTask = eCST_CanvasInitialize;
        break;
    case eCST_LowerLayersBasePaintFill:
        m_CurrentTask = m_CurrentLayer < m_NumLowerLayers ? eCST_LowerLayersInitialize : AfterLowerLayers();
        break;
    case eCST_LowerLayersInitialize:
    case eCST_CanvasInitialize:
    case eCST_CanvasInitializeCompressed:
        // A layer that couldn't be set up goes straight to Finalize and is skipped, so the rest of
        // the livery is still drawn.
        m_RasterizerFinished = !m_InitializeSuccessful;
        m_CurrentTask = m_InitializeSuccessful ? eCST_StepRasterizer : eCST_Finalize;
        break;
    case eCST_CompressLowerLayers:
        m_CurrentTask = eCST_CopyLowerLayersToCanvasCompressed;
        break;
    // Stays on this task until the rasterizer reports that it is done, so one layer can spread
    // over many calls.
    case eCST_StepRasterizer:
        if (!m_InitializeSuccessful || m_RasterizerFinished)
            m_CurrentTask = eCST_Finalize;
        break;
    case eCST_Finalize:
        ++m_CurrentLayer;
        // The count has just moved to the next layer. Reaching m_NumLowerLayers means the cache is
        // complete; one above it means an open layer was finished, and the tests below apply.
        if (m_RasterizeLowerLayers && m_CurrentLayer <= m_NumLowerLayers) {
            m_CurrentTask =
                m_CurrentLayer == m_NumLowerLayers ? AfterLowerLayers() : eCST_LowerLayersInitialize;
        } else if (m_CurrentLayer >= m_NumLayers) {
            m_CurrentTask =
                m_FastRasterizeCompressed ? eCST_CopyToDestinationNoCompression : eCST_CopyToDestination;
        } else {
            m_CurrentTask = m_FastRasterizeCompressed && m_CurrentLayer >= m_NumLowerLayers
                                ? eCST_CanvasInitializeCompressed
                                : eCST_CanvasInitialize;
        }
        break;
    case eCST_CopyLowerLayersToCanvasCompressed:
        m_CurrentTask = eCST_CanvasInitializeCompressed;
        break;
    }
}

// Moves on first and then runs the new task, so its result is judged at the start of the next
// call. Returns 2 when finished, 1 when there is more to do and 0 after a failure. NextTask always
// leaves Started, so that case does no work.
int CarSkinManager::DoCurrentTask(float budget) {
    NextTask();
    bool ok = true;
    RasterizationManager &rm = m_RasterizationManager;
    switch (m_CurrentTask) {
    case eCST_Finished:
        return 2;
    case eCST_Started:
        break;
    case eCST_CanvasBasePaintFill:
    case eCST_LowerLayersBasePaintFill: {
        TextureInfo *t = Texture(m_CurrentTask == eCST_CanvasBasePaintFill ? m_CanvasTextureHash
                                                                           : m_LowerLayersTextureHash);
        // The null test is needed because FillTexture reports success for a missing texture.
        ok = t && FillTexture(t, m_BasePaintColor);
        break;
    }
    case eCST_LowerLayersInitialize:
        m_InitializeSuccessful = rm.Initialize(Texture(m_LowerLayersTextureHash), m_DestWidth, m_DestHeight,
                                               m_pRide, m_CurrentLayer, false);
        break;
    case eCST_CanvasInitialize:
        m_InitializeSuccessful = rm.Initialize(Texture(m_CanvasTextureHash), m_DestWidth, m_DestHeight,
                                               m_pRide, m_CurrentLayer, m_FastVinyl);
        break;
    case eCST_CanvasInitializeCompressed: {
        ColorPlat fast = sBlackPaint;
        // The first open layer draws with index m_NumPaletteColours and the next with the one
        // after it: 254 and 255 when two are open.
        m_InitializeSuccessful = rm.InitializeCompressed(
            Texture(m_CanvasTextureHash), m_DestWidth, m_DestHeight, m_pRide, m_CurrentLayer,
            static_cast<uint8_t>(m_NumPaletteColours + m_CurrentFastPaletteColour), fast);
        if (m_CurrentFastPaletteColour < 2)
            m_FastPaletteColours[m_CurrentFastPaletteColour] = fast;
        // Counts up even if the layer failed, so a following layer still gets its own entry.
        ++m_CurrentFastPaletteColour;
        break;
    }
    case eCST_CompressLowerLayers:
        ok = CompressLowerLayers();
        break;
    case eCST_StepRasterizer:
        m_RasterizerFinished = rm.StepRasterizer(budget);
        break;
    case eCST_Finalize:
        rm.Finalize();
        break;
    case eCST_CopyLowerLayersToCanvas:
        ok = CopyTexture(Texture(m_CanvasTextureHash), Texture(m_LowerLayersTextureHash));
        if (ok)
            m_LowerLayersChecksum = m_pRide->GetRasterizationLowerLayersChecksum();
        break;
    case eCST_CopyLowerLayersToCanvasCompressed: {
        TextureInfo *canvas = Texture(m_CanvasTextureHash),
                    *cache = Texture(m_LowerLayersCompressedTextureHash);
        // Only the indices are copied. The matching palette is fetched from the cache in
        // CopyToDestinationNoCompression.
        ok = canvas && cache && Holds(canvas, ImageBytes(cache));
        if (ok)
            std::memcpy(canvas->LockImage(TEXLOCK_WRITE), cache->LockImage(TEXLOCK_READ),
                        static_cast<size_t>(ImageBytes(cache)));
        break;
    }
    case eCST_CopyToDestination:
        ok = CopyToDestination();
        break;
    case eCST_CopyToDestinationNoCompression:
        // Leaves without TaskReset; the next call still ends the job, because NextTask goes from
        // this task to Finished.
        if (!Texture(m_DestTextureHash) || !Texture(m_CanvasTextureHash))
            return 0;
        ok = CopyToDestinationNoCompression();
        break;
    }
    if (!ok) {
        TaskReset();
        return 0;
    }
    return 1;
}

// Reduces a 32-bit picture to palette indices, using at most m_NumPaletteColours entries and
// placing the fast colours after them. The second half of the blend buffer is the workspace, so no
// layer may be using that buffer. The palette comes out in linear order, and callers swizzle it.
bool CarSkinManager::CompressTo8Bit(unsigned char *indices, unsigned int *palette, unsigned int *pixels32,
                                    int w, int h) {
    TextureInfo *blend = Texture(kSkinBlendBufferTexture);
    if (!blend || !blend->ImageData)
        return false;
    const int half = blend->BaseImageSize / 2;
    VinylSystem::BitMap32 image;
    image.Initialize(w, h, pixels32, w);
    if (!image.CompressTo8Bit(indices, palette, m_NumPaletteColours, blend->ImageData.get() + half, half))
        return false;
    for (int i = 0; i < m_NumFastPaletteColours && m_NumPaletteColours + i < 256; ++i)
        palette[m_NumPaletteColours + i] = Word(m_FastPaletteColours[i]);
    // The hardware's full alpha is 0x80.
    for (int i = 0; i < 256; ++i)
        palette[i] = (palette[i] & 0x00FFFFFFu) | ((palette[i] >> 25) << 24);
    return true;
}

// Turns the finished 32-bit cache into the 8-bit one. The open layers' colours aren't known yet,
// since InitializeCompressed reads them later, so their palette entries are filled in again by
// CopyToDestinationNoCompression. The checksum is stored only on success.
bool CarSkinManager::CompressLowerLayers() {
    TextureInfo *cache = Texture(m_LowerLayersTextureHash),
                *compressed = Texture(m_LowerLayersCompressedTextureHash);
    const int64_t pixels = static_cast<int64_t>(m_DestWidth) * m_DestHeight;
    uint32_t *palette = Palette256(compressed);
    if (!palette || !Holds(cache, 4 * pixels) || !Holds(compressed, pixels))
        return false;
    if (!CompressTo8Bit(static_cast<unsigned char *>(compressed->LockImage(TEXLOCK_WRITE)), palette,
                        static_cast<unsigned int *>(cache->LockImage(TEXLOCK_READ)), m_DestWidth,
                        m_DestHeight))
        return false;
    eSwizzle8bitPalette(palette);
    m_LowerLayersCompressedChecksum = m_pRide->GetRasterizationLowerLayersChecksum();
    return true;
}

// Converts the 32-bit canvas to whatever format the skin has, and fails for formats it doesn't
// know.
bool CarSkinManager::CopyToDestination() {
    TextureInfo *dest = Texture(m_DestTextureHash), *canvas = Texture(m_CanvasTextureHash);
    const int w = m_DestWidth, h = m_DestHeight;
    const int64_t pixels = static_cast<int64_t>(w) * h;
    if (!dest || !canvas || !Holds(canvas, 4 * pixels))
        return false;
    unsigned int *source = static_cast<unsigned int *>(canvas->LockImage(TEXLOCK_READ));
    switch (dest->ImageCompressionType) {
    case 0x20:
        if (!Holds(dest, 4 * pixels))
            return false;
        eWaitUntilRenderingDone();
        std::memcpy(dest->LockImage(TEXLOCK_WRITE), source, static_cast<size_t>(4 * pixels));
        break;
    case 0x10: {
        if (!Holds(dest, 2 * pixels))
            return false;
        uint16_t *out = static_cast<uint16_t *>(dest->LockImage(TEXLOCK_WRITE));
        for (int64_t i = 0; i < pixels; ++i) {
            const uint32_t p = source[i];
            // Keeps the top five bits of each colour byte and the top bit of alpha. A lowest byte
            // of 255 becomes 31 in bits 0 to 4, and an alpha of 128 or more sets bit 15.
            out[i] = static_cast<uint16_t>((p >> 3 & 0x1F) | (p >> 11 & 0x1F) << 5 | (p >> 19 & 0x1F) << 10 |
                                           (p >> 31) << 15);
        }
        break;
    }
    case 8: {
        uint32_t *palette = Palette256(dest);
        if (!palette) {
            TaskReset();
            return false;
        }
        TextureInfo *blend = Texture(kSkinBlendBufferTexture);
        // The blend buffer is split in two: linear indices go in the first half, and
        // CompressTo8Bit works in the second. A 256 by 256 skin thus needs a buffer of at least
        // 131072 bytes.
        if (!blend || !blend->ImageData || blend->BaseImageSize / 2 < pixels || !SwizzleFits(dest, w, h))
            return false;
        unsigned char *indices = blend->ImageData.get();
        if (!CompressTo8Bit(indices, palette, source, w, h))
            return false;
        eWaitUntilRenderingDone();
        eSwizzle8bitTexture(w, h, indices, static_cast<unsigned int *>(dest->LockImage(TEXLOCK_WRITE)));
        eSwizzle8bitPalette(palette);
        break;
    }
    default:
        return false;
    }
    // Marks the skin as showing this livery, so Initialize can finish at once next time and
    // AllocateDummySkin can share it.
    UpdateAlreadyRasterized(m_pRide->GetRasterizationAllLayersChecksum(), m_DestTextureHash);
    return true;
}

// Finishes a fast edit: the canvas already holds indices, so they are swizzled straight into the
// skin and no colours have to be reduced.
bool CarSkinManager::CopyToDestinationNoCompression() {
    TextureInfo *dest = Texture(m_DestTextureHash), *canvas = Texture(m_CanvasTextureHash),
                *cache = Texture(m_LowerLayersCompressedTextureHash);
    const int w = m_DestWidth, h = m_DestHeight;
    uint32_t *palette = Palette256(dest), *cachePalette = Palette256(cache);
    if (!cache || !palette || !cachePalette || !SwizzleFits(dest, w, h) ||
        !Holds(canvas, static_cast<int64_t>(w) * h))
        return false;
    eWaitUntilRenderingDone();
    eSwizzle8bitTexture(w, h, static_cast<unsigned char *>(canvas->LockImage(TEXLOCK_READ)),
                        static_cast<unsigned int *>(dest->LockImage(TEXLOCK_WRITE)));
    // The cache's palette is stored swizzled and must stay unchanged for the next edit, so the
    // open layers' colours are written into the skin's copy, which is put in linear order for that
    // and swizzled again.
    std::memcpy(palette, cachePalette, 1024);
    eUnSwizzle8bitPalette(palette);
    for (int i = 0; i < m_NumFastPaletteColours && m_NumPaletteColours + i < 256; ++i)
        palette[m_NumPaletteColours + i] = Word(m_FastPaletteColours[i]);
    eSwizzle8bitPalette(palette);
    return true;
}

// A cache that is unloaded loses its checksum, so it will be redrawn. Losing a cache or a work
// buffer also ends the job. TaskReset may unlock images, so the texture records must still be
// valid during this call.
void CarSkinManager::NotifyTemporaryTexturesUnloaded(const uint32_t *hashes, int n) {
    bool reset = false;
    for (int i = 0; hashes && i < n; ++i) {
        switch (hashes[i]) {
        case kSkinLowerLayersTexture:
            m_LowerLayersChecksum = 0;
            reset = true;
            break;
        case kSkinLowerLayersCompressedTexture:
            m_LowerLayersCompressedChecksum = 0;
            reset = true;
            break;
        case kSkinFillBufferTexture:
        case kSkinLineBufferTexture:
        case kSkinStrokeBufferTexture:
        case kSkinBlendBufferTexture:
            reset = true;
            break;
        default:
            break;
        }
    }
    if (reset)
        TaskReset();
}

// A reloaded skin no longer holds the drawn livery, so its checksum is cleared. Hashes that aren't
// in the pool are ignored by the lookup. The job ends only if its own destination is among them.
void CarSkinManager::NotifyPermanentTexturesUnloaded(const uint32_t *hashes, int n) {
    for (int i = 0; hashes && i < n; ++i) {
        m_DummySkinAllocMan.ResetChecksum(hashes[i]);
        if (hashes[i] == m_DestTextureHash)
            TaskReset();
    }
}

// ---------------------------------------------------------------------------
// Rims and texture lists

uint32_t GetWheelTextureHash(RideInfo *ride, uint32_t wheel) {
    const DBCarPart *part = ride && wheel < 2
                                ? ride->GetPart(wheel == 0 ? CARSLOTID_WHEEL_FRONT : CARSLOTID_WHEEL_REAR)
                                : nullptr;
    return part ? bStringHash("_WHEEL", part->GetAppliedAttributeUParam(kTextureNameKey, 0)) : 0;
}

uint32_t GetWheelTextureMaskHash(RideInfo *ride, uint32_t wheel) {
    const DBCarPart *part = ride && wheel < 2
                                ? ride->GetPart(wheel == 0 ? CARSLOTID_WHEEL_FRONT : CARSLOTID_WHEEL_REAR)
                                : nullptr;
    return part ? bStringHash("_WHEEL_INNER_MASK", part->GetAppliedAttributeUParam(kTextureNameKey, 0)) : 0;
}

// A missing destination counts as success because there is nothing to draw into; a missing wheel
// or mask is a failure.
bool CompositeWheel(RideInfo *ride, uint32_t destHash, uint32_t wheelHash, uint32_t maskHash,
                    CAR_SLOT_ID paintSlot) {
    TextureInfo *dest = Texture(destHash);
    if (!dest)
        return true;
    TextureInfo *wheel = Texture(wheelHash), *mask = Texture(maskHash);
    if (!wheel || !mask)
        return false;
    // White is the neutral tint, since ScaleColours by 255 returns the wheel's colour. It is used
    // when there is no paint part.
    uint32_t colour = 0xFFFFFFFFu;
    if (const DBCarPart *paint = ride ? ride->GetPart(paintSlot) : nullptr) {
        auto channel = [&](const char *key) {
            return static_cast<uint32_t>(paint->GetAppliedAttributeIParam(bStringHash(key), 0)) & 0xFF;
        };
        // The top byte doesn't affect the result, as both compositors take alpha from the wheel.
        colour = channel("RED") | channel("GREEN") << 8 | channel("BLUE") << 16 | channel("GLOSS") << 24;
    }
    const bool dest32 = dest->ImageCompressionType == 0x20;
    const bool source32 = wheel->ImageCompressionType == 0x20 && mask->ImageCompressionType == 0x20;
    const bool source8 = wheel->ImageCompressionType == 8 && mask->ImageCompressionType == 8;
    // All three textures must share one format, either 32-bit or 8-bit; mixed sets are refused.
    if (dest32 ? !source32 : (dest->ImageCompressionType != 8 || !source8))
        return false;
    eWaitUntilRenderingDone();
    return dest32 ? CompositeWheel32(dest, wheel, mask, colour) : CompositeWheel8(dest, wheel, mask, colour);
}

bool CompositeRim(RideInfo *ride) {
    if (!ride)
        return false;
    const CAR_SLOT_ID paint[2] = {CARSLOTID_WHEEL_SPOKE_FRONT_PAINT, CARSLOTID_WHEEL_SPOKE_REAR_PAINT};
    bool ok = true;
    // The call stands before "&& ok" so that the rear wheel is still composited after the front
    // one failed.
    for (uint32_t w = 0; w < 2; ++w)
        ok = CompositeWheel(ride, ride->GetCompositeWheelNameHash(w), GetWheelTextureHash(ride, w),
                            GetWheelTextureMaskHash(ride, w), paint[w]) &&
             ok;
    return ok;
}

bool CompositeSkin(RideInfo *ride) {
    eWaitUntilRenderingDone();
    return CompositeRim(ride);
}

// Lists the textures that must be loaded before drawing, and returns the new count. The work
// textures are left out when the skin already shows this livery. Rim textures are added either
// way, but only in pairs, since CompositeWheel needs both.
int GetTempCarSkinTextures(uint32_t *table, int count, int max, RideInfo *ride) {
    if (!ride || !table)
        return count;
    auto add = [&](uint32_t hash) { count += UsedCarTextureAddToTable(table, count, max, hash); };
    const int layers = ride->GetNumRasterizationLayers();
    if (!gCarSkinManager.CheckAlreadyRasterized(ride->GetRasterizationAllLayersChecksum(),
                                                ride->GetCompositeSkinNameHash())) {
        if (layers > 0) {
            add(kSkinCanvasTexture);
            add(kSkinBlendBufferTexture);
            if (ride->IsRasterizationLayerOpen()) {
                add(kSkinLowerLayersTexture);
                add(kSkinLowerLayersCompressedTexture);
            }
            add(kSkinFillBufferTexture);
            add(kSkinLineBufferTexture);
            add(kSkinStrokeBufferTexture);
        }
    }
    for (uint32_t w = 0; w < 2; ++w) {
        const uint32_t wheel = GetWheelTextureHash(ride, w), mask = GetWheelTextureMaskHash(ride, w);
        if (wheel && mask) {
            add(wheel);
            add(mask);
        }
    }
    return count;
}

// Reads a skin back as linear 32-bit pixels. A 32-bit image is copied as it is. For an 8-bit one
// there is no reverse swizzle here, so the forward one is run on known positions to learn where
// each pixel was stored.
bool ReadSkinPixels(const TextureInfo *skin, uint32_t *out, int maxPixels) {
    if (!skin || !skin->ImageData || !out || skin->Width <= 0 || skin->Height <= 0)
        return false;
    const int w = skin->Width, h = skin->Height;
    // Dividing instead of multiplying keeps w * h from overflowing before it has been checked.
    if (w > maxPixels / h)
        return false;
    const int n = w * h;
    if (skin->ImageCompressionType == 0x20) {
        std::memcpy(out, skin->ImageData.get(), static_cast<size_t>(n) * 4);
        return true;
    }
    // The position map below holds 16-bit positions.
    if (skin->ImageCompressionType != 8 || !skin->PaletteData || n % 4 != 0 || n > 65536)
        return false;
    // Where each stored index lies: the swizzle of the pixels' own positions
    // (low and high bytes apart).
    std::vector<unsigned char> lo(static_cast<size_t>(n)), hi(lo.size());
    for (int i = 0; i < n; ++i) {
        lo[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        hi[static_cast<size_t>(i)] = static_cast<unsigned char>(i >> 8);
    }
    std::vector<unsigned int> a(lo.size() / 4), b(lo.size() / 4);
    // Both byte planes are rearranged in the same way, so the two halves of a position land at the
    // same offset. Position 300 is 0x012C, split into 0x2C and 0x01; where these turn up together,
    // the stored index belongs to pixel 300.
    eSwizzle8bitTexture(w, h, lo.data(), a.data());
    eSwizzle8bitTexture(w, h, hi.data(), b.data());
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    unsigned int palette[256];
    // Works on a copy, so the skin's own palette keeps its swizzled order.
    std::memcpy(palette, skin->PaletteData.get(), sizeof(palette));
    eUnSwizzle8bitPalette(palette);
    const auto *image = static_cast<const unsigned char *>(skin->ImageData.get());
    for (int i = 0; i < n; ++i) {
        const int at = pa[i] | pb[i] << 8;
        if (at < n)
            out[at] = palette[image[i]];
    }
    return true;
}

// A 32-bit FNV-1a hash over the three low bytes of each pixel. Alpha is left out, so pictures that
// differ only there hash alike. A count of 0 returns the starting value, and the multiplication
// wraps, as unsigned arithmetic does.
uint32_t PixelsHash(const uint32_t *pixels, int count) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            h ^= (pixels[i] >> (8 * k)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}
