#include "Host/gs/PixelPipeline.hpp"

#include <cmath>

namespace Host::Gs {

namespace {

inline uint32_t Min255(int32_t v) {
    return v > 255 ? 255u : static_cast<uint32_t>(v);
}

// An interpolated 16.16 value as a byte; rounding may step just outside.
inline uint32_t Channel(int32_t v) {
    int32_t c = v >> 16;
    return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c));
}

inline int32_t FloatToFixed16(float v) {
    float f = v * 65536.0f;
    // NaN and far-off coordinates stay in range; they only wrap or clamp.
    if (!(f > -1073741824.0f))
        return -1073741824;
    if (f > 1073741824.0f)
        return 1073741824;
    return static_cast<int32_t>(std::floor(f));
}

bool AlphaTest(uint32_t method, uint32_t a, uint32_t ref) {
    switch (method) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

inline int32_t BlendInput(uint32_t sel, int32_t cs, int32_t cd) {
    return sel == 0 ? cs : (sel == 1 ? cd : 0);
}

uint32_t To16(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
}

uint32_t Mask16(uint32_t m) {
    return ((m >> 3) & 0x1F) | ((m >> 11) & 0x1F) << 5 | ((m >> 19) & 0x1F) << 10 | ((m >> 31) & 1) << 15;
}

} // namespace

void DrawSpan(const DrawSetup &d, const Span &sp) {
    GsState &gs = State();
    LocalMemory &mem = gs.Memory;
    if (sp.X1 <= sp.X0)
        return;
    // SCANMSK 2 drops the even rows, 3 the odd ones.
    if ((d.ScanMsk == 2 && !(sp.Y & 1)) || (d.ScanMsk == 3 && (sp.Y & 1)))
        return;
    RowAddress frameRow(*d.Frame, d.Fbp, d.Fbw, static_cast<uint32_t>(sp.Y));
    RowAddress depthRow(*d.Depth, d.Zbp, d.Fbw, static_cast<uint32_t>(sp.Y));
    const uint32_t frameBits = d.Frame->ValueBits == 24 ? 24 : d.Frame->UnitBits;
    const uint32_t mask16 = Mask16(d.Fbmsk);
    int32_t r = sp.R, g = sp.G, b = sp.B, a = sp.A, f = sp.F;
    int64_t z = sp.Z;
    int32_t u = sp.U, v = sp.V;
    float s = sp.S, t = sp.T, q = sp.Q;
    const int32_t *dimxRow = d.Dimx[sp.Y & 3];
    for (int32_t x = sp.X0; x < sp.X1; ++x) {
        uint32_t cr = Channel(r), cg = Channel(g), cb = Channel(b), ca = Channel(a);
        if (d.Tme) {
            int32_t tu = u, tv = v;
            float qq = 1.0f;
            if (!sp.UseUV) {
                qq = q;
                tu = FloatToFixed16(s / q);
                tv = FloatToFixed16(t / q);
            }
            bool linear = d.Linear;
            if (d.PerPixelLod) {
                float lod = d.Tex.K;
                if (!d.Fst)
                    lod += -std::log2(std::fabs(sp.UseUV ? sp.Q : qq)) * static_cast<float>(1u << d.Tex.L);
                linear = lod <= 0.0f ? d.Tex.MagLinear : d.Tex.MinLinear;
            }
            uint32_t texel = linear ? SampleBilinear(d.Tex, tu, tv) : SampleNearest(d.Tex, tu, tv);
            uint32_t tr = texel & 0xFF, tg = (texel >> 8) & 0xFF, tb = (texel >> 16) & 0xFF, ta = texel >> 24;
            switch (d.Tex.Tfx) {
            case 0: // modulate
                cr = Min255(static_cast<int32_t>((tr * cr) >> 7));
                cg = Min255(static_cast<int32_t>((tg * cg) >> 7));
                cb = Min255(static_cast<int32_t>((tb * cb) >> 7));
                if (d.Tex.Tcc)
                    ca = Min255(static_cast<int32_t>((ta * ca) >> 7));
                break;
            case 1: // decal
                cr = tr, cg = tg, cb = tb;
                if (d.Tex.Tcc)
                    ca = ta;
                break;
            default: { // highlight, highlight 2
                cr = Min255(static_cast<int32_t>(((tr * cr) >> 7) + ca));
                cg = Min255(static_cast<int32_t>(((tg * cg) >> 7) + ca));
                cb = Min255(static_cast<int32_t>(((tb * cb) >> 7) + ca));
                if (d.Tex.Tcc)
                    ca = d.Tex.Tfx == 2 ? Min255(static_cast<int32_t>(ta + ca)) : ta;
                break;
            }
            }
        }
        if (d.Fge) {
            uint32_t fog = Channel(f);
            cr = (fog * cr + (255 - fog) * d.FogR) >> 8;
            cg = (fog * cg + (255 - fog) * d.FogG) >> 8;
            cb = (fog * cb + (255 - fog) * d.FogB) >> 8;
        }
        bool writeFrame = true, writeAlpha = true, writeDepth = d.ZWrite;
        if (d.Ate && !AlphaTest(d.Atst, ca, d.Aref)) {
            switch (d.Afail) {
            case 0:
                writeFrame = writeDepth = false;
                break;
            case 1:
                writeDepth = false;
                break;
            case 2:
                writeFrame = false;
                break;
            default:
                writeDepth = false;
                writeAlpha = false;
                break;
            }
        }
        uint32_t fUnit = frameRow(static_cast<uint32_t>(x));
        uint32_t old = mem.ReadUnit(*d.Frame, fUnit);
        if (d.Date && frameBits != 24) {
            uint32_t bit = frameBits == 16 ? (old >> 15) & 1 : (old >> 31) & 1;
            if (bit != (d.Datm ? 1u : 0u))
                goto next;
        }
        if (d.Zte || writeDepth) {
            int64_t zi = z >> 16;
            uint32_t zv = zi < 0 ? 0u : (zi > d.ZMax ? d.ZMax : static_cast<uint32_t>(zi));
            uint32_t dUnit = depthRow(static_cast<uint32_t>(x));
            if (d.Zte && d.Ztst != 1) {
                uint32_t stored = mem.ReadUnit(*d.Depth, dUnit);
                bool pass = d.Ztst == 2 ? zv >= stored : (d.Ztst == 3 ? zv > stored : false);
                if (!pass)
                    goto next;
            }
            if (writeDepth)
                mem.WriteUnit(*d.Depth, dUnit, zv);
        }
        if (writeFrame) {
            uint32_t dr, dg, db, da;
            if (frameBits == 16) {
                dr = (old & 0x1F) << 3, dg = ((old >> 5) & 0x1F) << 3, db = ((old >> 10) & 0x1F) << 3;
                da = (old & 0x8000) ? 0x80 : 0;
            } else {
                dr = old & 0xFF, dg = (old >> 8) & 0xFF, db = (old >> 16) & 0xFF;
                da = frameBits == 24 ? 0x80 : old >> 24;
            }
            int32_t or_ = static_cast<int32_t>(cr), og = static_cast<int32_t>(cg),
                    ob = static_cast<int32_t>(cb);
            if (d.Abe && (!d.Pabe || (ca & 0x80))) {
                int32_t c = d.BlendC == 0
                                ? static_cast<int32_t>(ca)
                                : (d.BlendC == 1 ? static_cast<int32_t>(da) : static_cast<int32_t>(d.Fix));
                auto blend = [&](int32_t cs, int32_t cd) {
                    int32_t av = BlendInput(d.BlendA, cs, cd), bv = BlendInput(d.BlendB, cs, cd);
                    return (((av - bv) * c) >> 7) + BlendInput(d.BlendD, cs, cd);
                };
                or_ = blend(or_, static_cast<int32_t>(dr));
                og = blend(og, static_cast<int32_t>(dg));
                ob = blend(ob, static_cast<int32_t>(db));
            }
            if (d.Dither && frameBits == 16) {
                int32_t dv = dimxRow[x & 3];
                or_ += dv, og += dv, ob += dv;
            }
            if (d.ColClamp) {
                or_ = or_ < 0 ? 0 : (or_ > 255 ? 255 : or_);
                og = og < 0 ? 0 : (og > 255 ? 255 : og);
                ob = ob < 0 ? 0 : (ob > 255 ? 255 : ob);
            } else {
                or_ &= 0xFF, og &= 0xFF, ob &= 0xFF;
            }
            uint32_t oa = ca | (d.Fba ? 0x80u : 0u);
            uint32_t value;
            if (frameBits == 16) {
                uint32_t m = mask16 | (writeAlpha ? 0u : 0x8000u);
                value = (old & m) | (To16(static_cast<uint32_t>(or_), static_cast<uint32_t>(og),
                                          static_cast<uint32_t>(ob), oa) &
                                     ~m);
            } else {
                uint32_t m = d.Fbmsk | (writeAlpha && frameBits == 32 ? 0u : 0xFF000000u);
                uint32_t c = static_cast<uint32_t>(or_) | static_cast<uint32_t>(og) << 8 |
                             static_cast<uint32_t>(ob) << 16 | oa << 24;
                value = (old & m) | (c & ~m);
            }
            if (value != old)
                mem.WriteUnit(*d.Frame, fUnit, value);
        }
    next:
        r += sp.dR, g += sp.dG, b += sp.dB, a += sp.dA, f += sp.dF;
        z += sp.dZ;
        u += sp.dU, v += sp.dV;
        s += sp.dS, t += sp.dT, q += sp.dQ;
    }
}

} // namespace Host::Gs
