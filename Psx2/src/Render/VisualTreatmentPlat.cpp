/*
 * Applies the track's visual look as GS packets in the frame's DMA chains. Update picks the look,
 * the curve pass rebuilds the palettes whose curves changed and remaps the three colour channels,
 * and separate methods add the fade, the bloom and the radial mask. The object is a single global
 * made by OpenVisualTreatment, and sCurrentKey carries the track's choice into Update. The fade
 * and mask packets live in frame memory and are skipped when it runs out; the palettes live as
 * long as the object.
 */
#include "Render/VisualTreatmentPlat.hpp"

#include "Generated/AttribSys/visuallook.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eGsPacketE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/SunAndSky.hpp"

#include <cstring>

IVisualTreatmentPlat *pVisualTreatmentPlat = nullptr;
Attrib::Key sCurrentKey = 0;
int gApplyVisualLook = 1;
uint64_t rbZ = 0xFFFFFF;
int rbW = 512, rbU0 = 0, rbV0 = 0, rbU1 = 128, rbV1 = 128, rbTBW = 64, rbAlpha = 0;

namespace {

using namespace eGsPacket;

constexpr Attrib::Key kDefaultLookKey = Attrib::kDefaultCollectionKey;

unsigned int *NewPalette() {
    void *p = bMalloc(256 * sizeof(unsigned int), bMemoryAlignmentFlags(16));
    if (p)
        std::memset(p, 0, 256 * sizeof(unsigned int));
    return static_cast<unsigned int *>(p);
}

bMatrix4 CurveRows(const UMath::Matrix4 &m) {
    bMatrix4 b;
    static_assert(sizeof(b) == sizeof(m));
    std::memcpy(&b, &m, sizeof(b));
    return b;
}

const Attrib::Collection *Look(Attrib::Key key) {
    return Attrib::FindCollection(Attrib::Gen::visuallook::ClassKey(), key);
}

// 1.0 maps to 128. The mask wraps instead of clamping, so a component has to stay below 2.0, which
// would give 0.
uint32_t Byte128(float c) {
    return static_cast<uint32_t>(bFloatToInt(c * 128.0f)) & 0xFF;
}

uint64_t Scissor(const eRenderTarget *t) {
    const auto u = [](int v) { return uint64_t(static_cast<uint32_t>(v) & 0x7FF); };
    // The right and bottom edges are inclusive, hence the - 1: X 0 and W 640 give 0 to 639.
    return u(t->ScissorX) | u(t->ScissorX + t->ScissorW - 1) << 16 | u(t->ScissorY) << 32 |
           u(t->ScissorY + t->ScissorH - 1) << 48;
}

int Log2(int v) {
    int n = 0;
    while ((1 << n) < v && n < 10)
        ++n;
    return n;
}

} // namespace

IVisualTreatment *IVisualTreatment::Get() {
    return pVisualTreatmentPlat;
}

void OpenVisualTreatment() {
    if (!pVisualTreatmentPlat)
        pVisualTreatmentPlat = new IVisualTreatmentPlat();
}

// Stores the key alone; the look changes at the next Update.
void eSetVisualTreatmentTrack(const char *name) {
    sCurrentKey = Attrib::StringToKey(name);
}

IVisualTreatmentPlat::IVisualTreatmentPlat()
    : VisualLookColorCurves(new Attrib::Gen::visuallook(Look(kDefaultLookKey))), RPalette(NewPalette()),
      GPalette(NewPalette()), BPalette(NewPalette()), DesaturationPalette(NewPalette()),
      BlackBloomPalette(NewPalette()), ColorBloomPalette(NewPalette()), DetailPalette(NewPalette()) {}

IVisualTreatmentPlat::~IVisualTreatmentPlat() {
    delete VisualLookColorCurves;
    for (unsigned int *p : {RPalette, GPalette, BPalette, DesaturationPalette, BlackBloomPalette,
                            ColorBloomPalette, DetailPalette})
        bFree(p);
    // Lets OpenVisualTreatment make a new object after this one is deleted.
    if (pVisualTreatmentPlat == this)
        pVisualTreatmentPlat = nullptr;
}

void IVisualTreatmentPlat::Update(View *view) {
    const Attrib::Collection *look = Look(sCurrentKey);
    // In the front end the "fe" look replaces the track's, so if it is missing the fallback is the
    // default look and not the track's.
    if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND)
        look = Look(Attrib::StringToKey("fe"));
    if (!look)
        look = Look(kDefaultLookKey);
    VisualLookColorCurves->Change(look);
    IVisualTreatment::Update(view);
}

// Runs each of 256 levels through the channel's curve and then through the shared one, so the
// order of the two matters. The resulting byte is repeated in all four bytes of the entry, so 0x40
// becomes 0x40404040 and a pass reads the same value whichever channel it takes.
void IVisualTreatmentPlat::CreateColorCurvePalette(unsigned int *out, const SplineMap *channel,
                                                   const SplineMap *all) {
    // Reading a map moves its search cursor; the caller's maps stay as they are.
    SplineMap c = *channel, a = *all;
    unsigned int entries[256];
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i) * (1.0f / 255.0f);
        const float y = a.GetMapValue(c.GetMapValue(x));
        // y has to lie within 0 to 1, because the result is masked and not clamped: 1.01 wraps to
        // 2.
        const uint32_t b = static_cast<uint32_t>(bFloatToInt(y * 255.0f + 0.5f)) & 0xFF;
        entries[i] = b | b << 8 | b << 16 | b << 24;
    }
    RemapLinearIntoClut8(out, entries);
}

void IVisualTreatmentPlat::ApplyColorCurves(eView *view, eDmaChain *chain) {
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    if (!target || !chain || !RPalette || !GPalette || !BPalette)
        return;
    const Attrib::Gen::visuallook &look = *VisualLookColorCurves;
    // All four updates run before any test, so no map is left behind when another has changed. A
    // change in the shared curve rebuilds all three palettes, a change in one channel just its
    // own.
    const bool r = RCurveMap.Update(CurveRows(look.RCurve()));
    const bool g = GCurveMap.Update(CurveRows(look.GCurve()));
    const bool b = BCurveMap.Update(CurveRows(look.BCurve()));
    const bool all = RGBCurveMap.Update(CurveRows(look.RGBCurve()));
    if (r || all)
        CreateColorCurvePalette(RPalette, &RCurveMap, &RGBCurveMap);
    if (g || all)
        CreateColorCurvePalette(GPalette, &GCurveMap, &RGBCurveMap);
    if (b || all)
        CreateColorCurvePalette(BPalette, &BCurveMap, &RGBCurveMap);
    const unsigned int area = static_cast<unsigned int>(eVRAM.GetArea(VRAM_FOG_PALETTE_START, 3));
    const struct {
        ChannelType Channel;
        unsigned int *Palette;
    } passes[] = {{CHANNEL_RED, RPalette}, {CHANNEL_GREEN, GPalette}, {CHANNEL_BLUE, BPalette}};
    for (const auto &pass : passes)
        eAttachChannelModify(target, chain, area, pass.Channel, pass.Channel, pass.Palette, 2, 2, 2, 0, 128);
}

void IVisualTreatmentPlat::ApplyCameraFade(eView *view, eDmaChain *chain) {
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (vFadeColour.w < 0.1f || !t || !chain || !t->DrawContextData[0])
        return;
    auto *start = static_cast<uint64_t *>(FrameMalloc(kCameraFadeBytes));
    if (!start)
        return; // counted in the frame's allocation failures
    Packet p{start};
    // The target's 14-quadword draw context is sent by reference, so it must stay intact until the
    // chain has been transferred.
    p.Tag(14, eDMA_REF, Bus(t->DrawContextData[0]), kFlushE, Direct(14));
    p.Tag(11, eDMA_CNT, 0, kFlushE, Direct(11));
    // Ten register writes follow; with the A+D tag they make the 11 of the DMA tag. A write added
    // here changes both counts, and kCameraFadeBytes must still hold the total, now 208 bytes.
    p.AdTag(10);
    p.Ad(TEXFLUSH, 0);
    p.Ad(ALPHA_1, 0x44);
    p.Ad(TEST_1, 0x30000);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(DTHE, 0);
    p.Ad(PRIM, 0x46);
    p.Ad(RGBAQ, Rgbaq(Byte128(vFadeColour.x), Byte128(vFadeColour.y), Byte128(vFadeColour.z),
                      Byte128(vFadeColour.w)));
    p.Ad(XYZ2, Xy(16 * t->ScissorX, 16 * t->ScissorY));
    p.Ad(XYZ2, Xy(16 * (t->ScissorX + t->ScissorW), 16 * (t->ScissorY + t->ScissorH)));
    // Two DMA tags are in the packet, so the last one, two 64-bit words in, is passed as well.
    chain->Add(start, start + 2);
}

void IVisualTreatmentPlat::RenderVisualLook(eView *view, eDmaChain *chain, eDmaChain *) {
    if (!gApplyVisualLook)
        return;
    // Curves go in ahead of the fade, so the fade colour is laid over the graded picture and is
    // not remapped itself.
    ApplyColorCurves(view, chain);
    ApplyCameraFade(view, chain);
}

void IVisualTreatmentPlat::RenderVisualLookPreCar(eView *view, eDmaChain *chain, eDmaChain *other) {
    if (!gApplyVisualLook)
        return;
    const SunAndSky *sky = SunAndSky::Get();
    eAttachWhiteBloom(view, chain, other, sky->GetBloomIntensity(),
                      static_cast<unsigned char>(bFloatToInt(sky->GetBloomThreshold() * 255.0f)));
}

int IVisualTreatmentPlat::Radialblur(eRenderTarget *target, eDmaChain *chain) {
    rbAlpha = RadialBlur >= 1.0f ? 255 : bFloatToInt(RadialBlur * 255.0f);
    if (rbAlpha == 0 || !target || !chain)
        return 0;
    auto *start = static_cast<uint64_t *>(FrameMalloc(kRadialBlurMaskBytes));
    if (!start)
        return 0; // counted in the frame's allocation failures
    const unsigned int image = static_cast<unsigned int>(eVRAM.GetArea(VRAM_128_128_32, 3));
    const unsigned int clut = static_cast<unsigned int>(eVRAM.GetArea(VRAM_RAMP_PALETTE_START, 3));
    TextureInfo *mask = GetTextureInfo(bStringHash("RADIALMASKALPHA"), 0, 0);
    int tw = 7, th = 7;
    if (mask && mask->ImageData.get() && mask->PaletteData.get()) {
        AttachImageDataPacketDMA(
            chain, mask->ImageData.get(), image / 256, static_cast<unsigned int>(mask->ImageSize) / 16, PSMT8,
            static_cast<unsigned int>(rbTBW / 64), static_cast<unsigned int>(mask->Width),
            static_cast<unsigned int>(mask->Height), 0);
        AttachClutUpload(chain, reinterpret_cast<unsigned int *>(mask->PaletteData.get()), clut);
        tw = Log2(mask->Width);
        th = Log2(mask->Height);
    }
    const eRenderTarget &draw = *MainDraw0Context, &disp = *MainDisp0Context;
    const int top = target->ScissorY, bottom = target->ScissorY + target->ScissorH;
    Packet p{start};
    // 49 is the A+D tag plus 48 writes: 9 for set-up, 32 for the strips and 7 for the mask sprite.
    // With the 16-byte DMA tag that fills kRadialBlurMaskBytes exactly: 50 * 16 = 800.
    p.Tag(49, eDMA_CNT, 0, kFlushE, Direct(49));
    p.AdTag(48);
    p.Ad(TEXFLUSH, 0);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(SCISSOR_1, Scissor(target));
    p.Ad(TEST_1, 0x50000);
    p.Ad(ZBUF_1, (static_cast<uint32_t>(draw.ZBufferAddress) & 0x1FF) |
                     uint64_t(static_cast<uint32_t>(draw.ZBufferMode) & 0x3F) << 24 | 1ull << 32);
    p.Ad(ALPHA_1, 0x800000002Aull);
    // The write mask protects the colour bits, so both the strips and the mask sprite change alpha
    // alone.
    p.Ad(FRAME_1, Frame(static_cast<uint32_t>(disp.FrameAddress), 512 / 64, PSMCT32, 0x00FFFFFFu));
    p.Ad(PRIM, 6);
    p.Ad(RGBAQ, Rgbaq(0, 0, 0, 0xFE));
    // Sixteen strips of 32 pixels cover x from 0 to 512.
    for (int k = 0; k < 16; ++k) {
        p.Ad(XYZ2, Xy(16 * 32 * k, 16 * top));
        p.Ad(XYZ2, Xy(16 * (32 * k + 32), 16 * bottom));
    }
    Tex0 t0;
    t0.Tbp = image / 256, t0.Tbw = static_cast<uint32_t>(rbTBW / 64), t0.Psm = PSMT8;
    t0.Tw = static_cast<uint32_t>(tw), t0.Th = static_cast<uint32_t>(th), t0.Tcc = 1;
    t0.Cbp = clut / 256, t0.Cpsm = PSMCT32, t0.Cld = 1;
    p.Ad(TEX0_1, t0.Bits());
    p.Ad(PRIM, 0x116);
    p.Ad(RGBAQ, Rgbaq(0x80, 0x80, 0x80, static_cast<unsigned int>(rbAlpha)));
    p.Ad(UV, Uv(16 * rbU0, 16 * rbV0));
    p.Ad(XYZ2, Xy(0, 16 * top, static_cast<uint32_t>(rbZ)));
    p.Ad(UV, Uv(16 * rbU1, 16 * rbV1));
    p.Ad(XYZ2, Xy(16 * rbW, 16 * bottom, static_cast<uint32_t>(rbZ)));
    chain->Add(start);
    return 1;
}
