// Meshes of small triangles, as models draw them (spans of a few pixels,
// many to a row of the frame), over small textures from 1 x 1 to 64 x 64
// texels whose coordinates run across the edges many times: repeats and
// clamps under both filters, STQ and UV, flat and Gouraud, the blends a
// model's passes take (in one colour too), alpha tests with each failure
// action, and the texture rewritten between two meshes. The frame and depth
// pages are digested after each mesh and compared with the digests recorded
// when they were first drawn.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 128;   // the frame is kSize x kSize CT32 at page 0
constexpr uint32_t kZPage = 8;    // Z24 depth buffer
constexpr uint32_t kTexPage = 16; // the texture (up to 64 x 64 CT32)
constexpr uint32_t kDigestBytes = 16 * PAGE_BYTES;
constexpr uint32_t kOffset = 1024 * 16; // XYOFFSET, 12.4

constexpr uint32_t IIP = 8, TME = 16, ABE = 64, FST = 256;
constexpr uint64_t kBilinear = 1 << 5 | 1 << 6;
constexpr uint64_t kZGequal = 1 << 16 | 2 << 17, kZGreater = 1 << 16 | 3 << 17;
constexpr uint64_t kUsual = 0 | 1 << 2 | 0 << 4 | 1 << 6;  // (Cs - Cd) As + Cd
constexpr uint64_t kDarken = 1 | 2 << 2 | 0 << 4 | 2 << 6; // Cd As

constexpr uint64_t ClampOf(uint32_t wms, uint32_t wmt, uint32_t minu = 0, uint32_t maxu = 0,
                           uint32_t minv = 0, uint32_t maxv = 0) {
    return wms | wmt << 2 | uint64_t(minu) << 4 | uint64_t(maxu) << 14 | uint64_t(minv) << 24 |
           uint64_t(maxv) << 34;
}

// ATE with ATST, AREF and AFAIL.
constexpr uint64_t AlphaTest(uint32_t atst, uint32_t aref, uint32_t afail) {
    return 1 | atst << 1 | aref << 4 | uint64_t(afail) << 12;
}

struct Size {
    uint32_t Tw, Th; // log2 of the texture's width and height
};

const Size kSizes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                       {6, 6}, {2, 5}, {5, 1}, {3, 0}, {0, 4}};

struct MeshMode {
    uint64_t Tex1, Clamp;
    uint32_t Prim;
    uint64_t Alpha, Test;
    bool ZNoWrite;
    uint32_t Tcc, Tfx;
    bool OneColour = false;                                   // every vertex of the mesh has one colour
    uint32_t Red = 0x90, Green = 0x70, Blue = 0x50, A = 0x68; // that colour
};

const MeshMode kMeshModes[] = {
    // A model's base pass and its detail pass over it.
    {kBilinear, ClampOf(0, 0), TME, 0, kZGequal, false, 1, 0},
    {kBilinear, ClampOf(0, 0), IIP | TME | ABE, kDarken, kZGequal, true, 1, 0},
    // A repeat one way and a clamp the other; UV coordinates.
    {kBilinear, ClampOf(0, 1), IIP | TME | ABE | FST, kUsual, kZGequal, false, 1, 0},
    {kBilinear, ClampOf(1, 0), TME | ABE, kUsual, kZGreater, false, 1, 0},
    // Nearest; the region repeat; decal with the fragment's alpha.
    {0, ClampOf(0, 0), IIP | TME, 0, kZGequal, false, 1, 0},
    {kBilinear, ClampOf(3, 3, 0x3E, 0x01, 0x3D, 0x02), TME, 0, kZGequal, false, 1, 0},
    {kBilinear, ClampOf(0, 0), IIP | TME | ABE, kUsual, kZGreater, false, 0, 1},
    // Alpha tests: failing pixels keep everything, write the frame only, the
    // depth only, or the colour only; blended, Gouraud, under each.
    {kBilinear, ClampOf(0, 0), TME, 0, kZGequal | AlphaTest(2, 0xC0, 0), true, 1, 0},
    {kBilinear, ClampOf(0, 0), TME, 0, kZGequal | AlphaTest(5, 0x80, 1), false, 1, 0},
    {kBilinear, ClampOf(0, 0), IIP | TME, 0, kZGreater | AlphaTest(2, 0x60, 2), false, 1, 0},
    {kBilinear, ClampOf(0, 0), IIP | TME | ABE, kDarken, kZGequal | AlphaTest(7, 0x30, 3), true, 1, 0},
    {kBilinear, ClampOf(0, 0), TME | ABE, kUsual, kZGequal | AlphaTest(3, 0x80, 0), true, 1, 0},
    // A detail pass of one colour, and the base pass it darkens.
    {kBilinear, ClampOf(0, 0), TME | ABE, kDarken, kZGequal, true, 1, 0, true},
    {kBilinear, ClampOf(0, 0), TME, 0, kZGequal, false, 1, 0, true},
    // Both passes in the colour that modulates nothing (0x80), as models
    // draw them; a GREATER test, and depth tested without writes.
    {kBilinear, ClampOf(0, 0), TME, 0, kZGequal, false, 1, 0, true, 0x80, 0x80, 0x80, 0x80},
    {kBilinear, ClampOf(0, 0), TME | ABE, kDarken, kZGequal, true, 1, 0, true, 0x80, 0x80, 0x80, 0x80},
    {kBilinear, ClampOf(0, 0), TME, 0, kZGreater, false, 1, 0, true, 0x80, 0x80, 0x80, 0x80},
    {kBilinear, ClampOf(0, 0), TME, 0, kZGreater, true, 1, 0, true, 0x80, 0x80, 0x80, 0x80},
    {kBilinear, ClampOf(0, 0), TME | ABE, kDarken, kZGreater, true, 1, 0, true, 0x80, 0x80, 0x80, 0x60},
};

void UploadTexels(Rng &r, const Size &s) {
    const uint32_t w = 1u << s.Tw, h = 1u << s.Th;
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(r.Next());
    UploadImage(PSMCT32, kTexPage * 32, 1, 0, 0, w, h, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Rows of triangle strips across the frame, their cells a few pixels wide
// and high, the vertices jittered; texel coordinates follow the pixels at
// the case's scale and run past the texture's edges.
// Each row's strip goes to `send` (sent as it is where none is given).
void DrawMesh(Rng &r, const MeshMode &m, const Size &s, float scaleU, float scaleV,
              const std::function<void(Writes &)> &send = nullptr) {
    const float w = static_cast<float>(1u << s.Tw), h = static_cast<float>(1u << s.Th);
    const float u0 = static_cast<float>(r.Below(64)) - 32.0f, v0 = static_cast<float>(r.Below(64)) - 32.0f;
    for (uint32_t top = 0; top < kSize;) {
        const uint32_t height = 3 + r.Below(7);
        Writes wr;
        wr.Add(REG_PRIM, PRIM_TRISTRIP | m.Prim);
        for (uint32_t x = 0;; x += 2 + r.Below(8)) {
            for (uint32_t k = 0; k < 2; ++k) {
                const double px = x + r.Below(16) / 16.0, py = top + k * height + r.Below(24) / 16.0;
                const float q = 0.5f + 1.5f * r.Unit();
                // Texels, a few off the pixel's place.
                const float u = u0 + static_cast<float>(px) * scaleU + 2.0f * r.Unit();
                const float v = v0 + static_cast<float>(py) * scaleV + 2.0f * r.Unit();
                // Drawn alpha first: the order the digests were recorded in.
                const uint32_t alpha = r.Below(256), blue = r.Below(256), green = r.Below(256),
                               red = r.Below(256);
                const uint64_t colour = Rgbaq(red, green, blue, alpha, q);
                wr.Add(REG_RGBAQ, m.OneColour ? Rgbaq(m.Red, m.Green, m.Blue, m.A, q) : colour);
                wr.Add(REG_ST, St(u / w * q, v / h * q));
                wr.Add(REG_UV, Uv(u + 256.0f, v + 256.0f));
                const uint32_t z = r.Next() >> 8;
                wr.Add(REG_XYZ2, (Xyz(px, py) + (uint64_t(kOffset) | uint64_t(kOffset) << 16)) | uint64_t(z)
                                                                                                     << 32);
            }
            if (x >= kSize + 4)
                break;
        }
        if (send)
            send(wr);
        else
            wr.Send();
        top += height;
    }
}

uint64_t Digest() {
    return MemoryDigest(kDigestBytes);
}

// The frame, depth buffer and texture of the meshes, drawn in mode m.
void UseMode(const MeshMode &m, const Size &s, uint32_t zbp = kZPage, uint32_t fbp = 0) {
    Writes w;
    w.Add(REG_FRAME_1, Frame(fbp, kSize / 64, PSMCT32));
    w.Add(REG_ZBUF_1, Zbuf(zbp, PSMZ24, m.ZNoWrite));
    w.Add(REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32);
    w.Add(REG_SCISSOR_1, Scissor(1, kSize - 2, 1, kSize - 3));
    w.Add(REG_TEST_1, m.Test);
    w.Add(REG_ALPHA_1, m.Alpha);
    w.Add(REG_TEX1_1, m.Tex1);
    w.Add(REG_CLAMP_1, m.Clamp);
    w.Add(REG_TEX0_1, Tex0(kTexPage * 32, 1, PSMCT32, s.Tw, s.Th, m.Tcc, m.Tfx));
    w.Send();
}

// zbp, fbp: the depth buffer's and the frame's pages; digestBytes: the
// bytes of memory digested.
std::vector<uint64_t> DrawCase(const MeshMode &m, const Size &s, uint64_t seed, uint32_t zbp = kZPage,
                               uint32_t fbp = 0, uint32_t digestBytes = kDigestBytes) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    StartScene(kSize, kSize, kZPage);
    const PsmLayout &f = LayoutOf(PSMCT32), &z = LayoutOf(PSMZ24);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            Memory().Write(f, fbp * 32, kSize / 64, x, y, r.Next() ^ r.Next() << 16);
            Memory().Write(z, zbp * 32, kSize / 64, x, y, r.Next() >> 8);
        }
    UploadTexels(r, s);
    UseMode(m, s, zbp, fbp);
    const float scales[] = {0.25f, 0.7f, 1.0f, 1.6f, 3.0f};
    const float su = scales[r.Below(5)], sv = scales[r.Below(5)];
    std::vector<uint64_t> out{MemoryDigest(digestBytes)};
    DrawMesh(r, m, s, su, sv);
    out.push_back(MemoryDigest(digestBytes));
    // New texels in the same place: the second mesh samples them.
    UploadTexels(r, s);
    DrawMesh(r, m, s, sv, su);
    out.push_back(MemoryDigest(digestBytes));
    return out;
}

const uint64_t kDigests[] = {
    0xf5a08a6c3fd3beadull, 0x760f2e160fb32095ull, 0x10f64823b37934a3ull, 0x9b95b58596df169eull,
    0x77754b955eb9fbe2ull, 0xf88c0596b3d65c4eull, 0xd22c4738b6e3b9a1ull, 0xcc0e9660ab26708cull,
    0x6bee854cc46b40caull, 0x40a13733298cc8aeull, 0xc5c723a255ebccdeull, 0x0bfa99980b18776cull,
    0x3550cdf0cfcb74a4ull, 0x67cec246ce4f21f2ull, 0xf08a1de244a13eb9ull, 0x0123eea67d83199full,
    0x374a181d5d53fa98ull, 0x42276f9fd7f2ef76ull, 0xbcf7358f2dc5b369ull, 0x180bf45648609794ull,
    0x6c3d45e37ee163bfull, 0xd33b010c3ee5b3ffull, 0x2496dc2a73f3bd0dull, 0x32a98a2127f7dde4ull,
    0x4fd9af0d845f4a0dull, 0x42a39702b23be6ceull, 0x777a6181ff73efa5ull, 0x5b13cf8c8eb371c0ull,
    0x140401c88a5d7babull, 0xacb6a7778ce368aaull, 0x6d63471f4977b375ull, 0x6a79db5ef08784d1ull,
    0x52a2081e207ab17eull, 0x6cb8bb3bb74d632cull, 0x01de1a040c908bb7ull, 0x5bf4706c9591b6ebull,
    0xa48f8aaf841420a2ull, 0xa501dfd9eee84b04ull, 0x6e1176479b7e69ddull, 0x8d277addfe3a9cbaull,
    0x6a977a4bf2c502f7ull, 0x32e1234e13dd6273ull, 0x49ab35572d16e861ull, 0x1378ef232f808e0dull,
    0x1249f5c0347fd6b8ull, 0x4d3d9cc8e36d0997ull, 0x329604592dc92a4full, 0x2f76b60143e1220dull,
    0x639eb1bced510c84ull, 0x57dab12cbdeeebfaull, 0x281eb05679c5429bull, 0xd9fdd0c0b02116a7ull,
    0xb474a3bdd596142bull, 0x2a6511412a945bf1ull, 0x921f2d3b0cb3f28aull, 0x5acdc670edd42d63ull,
    0x5e8fd69849c5cf46ull, 0xb5a4c79c4906b2c9ull, 0xb74898d9a7cddef5ull, 0xcf2ccd7f0623ccd5ull,
    0xa07d2310bde2cb6aull, 0x40afda4b7bff164aull, 0x53da9d441a45aa37ull, 0x65029daae7111c6dull,
    0xd19ada3c6dc507baull, 0xce5f9515f8c80979ull, 0x9d508b97c9de74f5ull, 0x78dbdb33944de8f7ull,
    0x9acc922be7d0b7eeull, 0x1eedfdbe63a034c8ull, 0x66ef367a85090616ull, 0x7b5c931861a944b7ull,
    0xa4919c0c39b66d45ull, 0x1e35c218a5ffda68ull, 0x5f9856a81d8ff00bull, 0x2dc33af625f82b1aull,
    0xe8254bf96257e262ull, 0x86b6b7ad22df9da7ull, 0xa04f198112cd0c13ull, 0xeccd1cef0805f4d3ull,
    0xfa9da526ed0371bcull, 0x971b48c6d4fb488dull, 0xd91ddd2fdfebd759ull, 0x8350f737a6438d76ull,
    0x0c2d19055188d658ull, 0x01876876b87830b6ull, 0x9c41443cdbdf5686ull, 0xdddba6a33005a0ccull,
    0x094251b1d012a7e5ull, 0x46b0e6a324128806ull, 0xfea8e5298d3b6481ull, 0x16abf8f7e6ea663dull,
    0xcab2c491bf30fb9cull, 0xd96048d1302401f5ull, 0xcfc81bfe4b56cce8ull, 0x5cb7c6ca82d3db09ull,
    0xa3e8b0fcb336afe9ull, 0xe9a839f908273af6ull, 0x809dd6db09e1fd52ull, 0x332b12e9028a6e7dull,
    0x29e21e27ccd14a49ull, 0xb093f2872f40710full, 0x95aafbe663416349ull, 0x540d94168682fad8ull,
    0x382ddaf7c3c9be1eull, 0x91339bc3e81e935eull, 0x7081c3b195c3ad95ull, 0x426234d497b96514ull,
    0xd298f2271308cf55ull, 0x7bd5a47ccdd6aac0ull, 0x549b9a55f764f27cull, 0xf8f38ce66968a57cull,
    0x26fc8594844c8566ull, 0xa3944328353632daull, 0xd227b2485382fd77ull, 0xf47fae22c88445d2ull,
    0xd259413dccab5411ull, 0x489defc4df760e44ull, 0x8078375571049a17ull, 0xdf0a304b151177dbull,
    0x3fb75cdd990ba411ull, 0xe982b47d82787905ull, 0xaae298764a715c05ull, 0xb1be4b05af3217f4ull,
    0x19ebf6a33c45198cull, 0x77219238a966315cull, 0x398b8e36d44ccadaull, 0xeec8439d41347f17ull,
    0xe2267b7a97ff43f5ull, 0x1a87b950b7bca47dull, 0x24cff0fa3dfc6d9aull, 0x0df002a6d9a0b994ull,
    0xf5e6fbd17c976fbdull, 0xc5bc799dc445d735ull, 0xad882a467852fda7ull, 0xe69be38a2e28f8bfull,
    0x6409eb32f45c0c59ull, 0xe1c8433ba7136f77ull, 0x9fcc4e1e381fdee8ull, 0x56c7d44011802867ull,
    0x5ba768a195cc5790ull, 0xaa7b79495b525feaull, 0xbcba918618d21a00ull, 0xb8ea5ece2d34755dull,
    0x28505f8d37c652ccull, 0x1da248f800240784ull, 0x456f12739a0cf881ull, 0x2d60b47a2ad71498ull,
    0x17ea93716d453522ull, 0x23c2084dabb04077ull, 0xff3fcb8b2d40cb31ull, 0x1b68a33d92417c59ull,
    0x83b290d3b5111408ull, 0x11a31cb802177a91ull, 0x9808d18e460e1c2full, 0x8d702d2248e249b8ull,
    0x8973a696cf4d32c6ull, 0x927f5831f137dbefull, 0x40edcbdb01abfd60ull, 0xc8da9211826e6864ull,
    0x3e8d9c1d6a643e59ull, 0x04ed603a73bffe7eull, 0xbfe3cc043bc9895eull, 0x4c85e4823d9b8ecdull,
    0x573365ef335ddd10ull, 0x85a287a5f9f58714ull, 0x9139a8b98f03077cull, 0xf81de6e8197dbf99ull,
    0x28dee05f4a46c369ull, 0x1a0b7dde514308b1ull, 0xe847423ed7d001cfull, 0xeeb761685fb4c83aull,
    0xa33c9f76b755c613ull, 0x0161f6906ff36781ull, 0xd2d613537ad5b1a0ull, 0x3d5a9b7df5fca095ull,
    0xda5ba63ece5659f8ull, 0x3e9aece5b95c8d82ull, 0x8c4ddd76dd586e61ull, 0x653685c0747a982aull,
    0x662b350571763a8eull, 0xe7944e26c582ad6bull, 0xd1c9a8aa0c5f3127ull, 0xe3fc26a231cc1462ull,
    0x2ef374246330415cull, 0x073df4760b8878b0ull, 0xc7c78420cbd96f53ull, 0x3eb57fedf4a39fd2ull,
    0xcb99ca0e23fcae9bull, 0xa88f41cdada165cdull, 0xf5033b3343aaa526ull, 0xec1201f90752f576ull,
    0x1d9a27ed06ea8995ull, 0x002eb04f1bac2a08ull, 0xb67042322319f0d3ull, 0x641d885e6a029234ull,
    0x33267dc0318a4ab8ull, 0xfb267bbad21c8f94ull, 0x4aebe95e91a386f7ull, 0x6bee2440db1c2be8ull,
    0x762cf367a651f96full, 0x6d5126c1693bf08cull, 0xf17b0b17267a3edfull, 0xbaa8d93c380d33f1ull,
    0xdac0f920e430c2cbull, 0x91f23bb615a50e74ull, 0x25f67ef6c39c947aull, 0x79912f4e5e2d0be8ull,
    0x155ff18732f807b9ull, 0xb2ce0bc222d90a4eull, 0x08571ee2685c44a2ull, 0xb0053e73f2e2540dull,
    0x3ce82f51c6bed3ffull, 0x41755cb41c50226eull, 0x7a3ab1f57760152eull, 0x316908cf24bdf094ull,
    0x6d7e7ffd0fb6b448ull, 0x81bbf06d14b19668ull, 0x7d4cc8fdab640180ull, 0xe447b1e7f54a827aull,
    0xc621aa3a39edfa88ull, 0x726ac3145a62d681ull, 0xacef247eea94d7fbull, 0xce97378ddb2ccda3ull,
    0x08409335625f4fdeull, 0x28e1291487bbc03bull, 0x7a10d00798e07799ull, 0xdaf2de2abd581386ull,
    0x8f41ba7b25e1319aull, 0xd464c7ddcaa3a785ull, 0x3e2d0a996e34aba4ull, 0x355a1397c5751750ull,
    0x19c49421f37b01a0ull, 0xdbd56f99f94c339dull, 0xb88f0b24e8d6f08bull, 0x51a21c2fe9004956ull,
    0xbc0fa53aed954610ull, 0x7a43db1ab5754abcull, 0xd7c2281f201775f3ull, 0xe1b0439f190b53e4ull,
    0x41c5c733f381ca2bull, 0xdda3de8be57aa3acull, 0xef681517e54738e2ull, 0xf6c547739385ed7dull,
    0xb4d4c2f8ed321263ull, 0x0014081a03edb4dcull, 0xbf167f44a2cb25f4ull, 0x754ab70f363400d8ull,
    0x0985317b68ec5f76ull, 0xe44464396f46fa69ull, 0xc9df69df1b028ab5ull, 0x500f1ec05aed5552ull,
    0x523074f87a495e2full, 0x82c06098d59251a2ull, 0x72e2ecf87ed62381ull, 0xe47b86fee1e26c89ull,
    0xccf1b139f14d0113ull, 0xdd0cae9e44f836e2ull, 0xbf31eed307ef7066ull, 0xb0ca911cb7fbe9d2ull,
    0x5b89af0f5b89efa7ull, 0x4b748275d01d77b2ull, 0xc73dcb4a3886f64aull, 0xc16bdae2964e7b37ull,
    0x7960109abd764e0eull, 0xad46474fc38722aaull, 0x6ec676eb88a89505ull, 0xec0fdc55b7ef37d3ull,
    0x5d74fb4d95127781ull, 0x667c434a9715cedaull, 0x116ffe3437cfa8ecull, 0xb15a9aafebbe7bd6ull,
    0x7199c1e8c2adbf40ull, 0xcf224bec5fef9e6cull, 0x3c7d94d545efff45ull, 0x774c21128d0ea4d7ull,
    0xd8a92be760502b4full, 0x4a4c8f8869dcd744ull, 0x7da50cf37a799be5ull, 0xb2f30118c3c297b5ull,
    0x39ed34f85feeb72aull, 0xa85989f1576b9edfull, 0x2f10d787d1e1c3b3ull, 0x2eb069957a7c33a2ull,
    0xfe15bdeda45217f1ull, 0x52dab775e1af427eull, 0x7eee434c17baa8faull, 0xa445a2de1fcb3e48ull,
    0x1775bd0561d4683cull, 0xbc66769b7b1c2c61ull, 0xef64a0e004160bfaull, 0x8766bafb8a17636cull,
    0xf01dcea37405365bull, 0xaf5797e1da3e5cf8ull, 0x1821285dc8235aa6ull, 0x9506b6cd3f7d5f2dull,
    0x871995d0a8b91dd8ull, 0x707ca9190028fc42ull, 0xff579008f84b3542ull, 0xcc732ead8042f3d0ull,
    0xfd0bed794f3e6b59ull, 0xe463152462edb924ull, 0xb9754ac61c40abd8ull, 0x02b8a3c09ca67b6aull,
    0xfff32d30336ee8d1ull, 0x1f8bfabebac3c26bull, 0xd159d20b1f12bd68ull, 0x65258b93d2b8d222ull,
    0x357c9277dca16229ull, 0xfe9c1d6440aac412ull, 0xe35d315068dac7c2ull, 0x9c8f80939ea9e990ull,
    0xb1333d1ef6169b26ull, 0xe9a68cfad235b104ull, 0x667423cf71bc7ab6ull, 0xe2b5d29ea8f68415ull,
    0x1f3bcb48567c3479ull, 0xa83db32c48f8c268ull, 0x5ada22524202f56bull, 0xc5b0d12842365ae8ull,
    0x9b85c74fe8cc56a7ull, 0x0c265e6079508904ull, 0xb40ef252e29cdbbaull, 0x56ebe239df57cd12ull,
    0xf5785baffa53eb3aull, 0x01a17ba23f6add86ull, 0xcc415a0984f394f1ull, 0x3bdcc53fb924bc2cull,
    0x13758c7a2e4289a9ull, 0xfbb19ff2936b2552ull, 0xe1567197a2448992ull, 0x2e84ea856a5fd23full,
    0x5940231a6521d16full, 0x448cf4d6e85417ceull, 0x4688704336cd86acull, 0x1677e459ee56bd39ull,
    0xc1064a98eb93ebacull, 0x9ba586ee74cffbb3ull, 0x47ec271bf279b069ull, 0x027d75f17242028aull,
    0x95b23325fa1b474dull, 0x5497b27e249bbfc2ull, 0x90de4f274ceae35eull, 0x5580069935c77a70ull,
    0xa5b4b1d9856e5ec4ull, 0x5bd27567d46f3d6eull, 0xcf95ad7587b2f993ull, 0x5fed2618caae9381ull,
    0x79c6568a623ff105ull, 0xb2d28ae7b4927334ull, 0x6f5d8c66417a1393ull, 0x72a66278814b4546ull,
    0x6e02387dd7c7a4c8ull, 0x62d7e9fc697355aeull, 0x0c7e62f834c0d512ull, 0xb3be64b83254368cull,
    0xc6c20c1679db2abfull, 0xf9d33a6dbd1c57c9ull, 0x8a46bc6c8065db6aull, 0xb021ecf9ac07766aull,
    0xd8502d3ab365d7c7ull, 0x05246df779708629ull, 0xb6738308cb855ba3ull, 0x232ab8d426437f58ull,
    0xf57c42a8b7b3e8f0ull, 0xfeee98f0f3918ddfull, 0xe5c2e649eb4002d2ull, 0x7df4a077df273865ull,
    0xb615517f8edbac73ull, 0x2daff764de20bccdull, 0x901b2786a42d9908ull, 0x7c746e2e888e57b9ull,
    0xa9a5f00a65ae3186ull, 0x07e9ecda64ec1762ull, 0x7e7b62343b346729ull, 0x04342e0fed4bfe61ull,
    0xb6c3aea648e4237full, 0xd69ccfd2deb03924ull, 0xa8ef883f42060eccull, 0x34c02efcc2f46a4cull,
    0xe5753a6e04dde6ebull, 0x71b7376c8454b221ull, 0x460ef8c1a89278ccull, 0xb727dd5b5fca657aull,
    0x7d8bcc64eea54765ull, 0xa701635199f04a25ull, 0x37f4cfe57d53136dull, 0xef05ffa9dba0652full,
    0x157e0b2a0150e11dull, 0x7bcdde5a469e095bull, 0xa45951a073fc20b1ull, 0xb8d3f4006cd9e76bull,
    0xc91d18b11fd9757cull, 0xa6222c54826e6f23ull, 0xda98ccf45e4ba9d7ull, 0x558050011a9cf7afull,
    0x2bc32d67205ede23ull, 0x46a97f61d19aca66ull, 0xc32be7c07fbee4deull, 0x004ac76697e5d2abull,
    0x719a197dd9ae0e2aull, 0x9fc5dd039d5d6c1eull, 0x070b5b2d0b921feeull, 0x09bdb6b8b80e0b04ull,
    0x67d8119612784f9full, 0x09497ebf73426079ull, 0x9e87b257344dfba3ull, 0xe5f82fc3ea8be565ull,
    0x6eb2f3bceb48db80ull, 0x385e2c434e0d5b52ull, 0x91fbb8acb22e97e6ull, 0x5d478b0175f628ecull,
    0x1dd33ace5e82a6a4ull, 0xe2c835f291df6ffaull, 0xd2bb8c0bed0ee341ull, 0xd869ef08a6bce5a1ull,
    0xd392a006c53f9eebull, 0xf6c17cc9aecfef9eull,
};

// The same mesh drawn twice, strip by strip, the second time into other
// frame or depth pages or another depth format (a model's second pass drawn
// elsewhere): there it draws what it draws when drawn alone. The first
// draw writes no depth and its frame pixels are all drawn again.
struct Target {
    uint32_t Fbp, Zbp, Zpsm;
    // Added to each vertex's depth.
    uint32_t DepthAdded = 0;
};

std::vector<uint32_t> DrawnInto(const Target *first, const Target &second, std::vector<uint32_t> &before) {
    const MeshMode &m = kMeshModes[0];
    const Size s{2, 2};
    StartScene(kSize, kSize, kZPage);
    const PsmLayout &f = LayoutOf(PSMCT32);
    Rng r{77};
    for (uint32_t page : {0u, kZPage, kTexPage + 8})
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
                Memory().Write(f, page * 32, kSize / 64, x, y, r.Next() >> 9);
    UploadTexels(r, s);
    constexpr uint64_t kZAlways = 1 << 16 | 1 << 17;
    auto into = [&](const Target &t, bool depthWrite) {
        Writes w;
        w.Add(REG_FRAME_1, Frame(t.Fbp, kSize / 64, PSMCT32));
        w.Add(REG_ZBUF_1, Zbuf(t.Zbp, t.Zpsm, !depthWrite));
        w.Add(REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32);
        w.Add(REG_SCISSOR_1, Scissor(1, kSize - 2, 1, kSize - 3));
        w.Add(REG_TEST_1, kZAlways);
        w.Add(REG_ALPHA_1, m.Alpha);
        w.Add(REG_TEX1_1, m.Tex1);
        w.Add(REG_CLAMP_1, m.Clamp);
        w.Add(REG_TEX0_1, Tex0(kTexPage * 32, 1, PSMCT32, s.Tw, s.Th, m.Tcc, m.Tfx));
        w.Send();
    };
    before.clear();
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            before.push_back(Memory().Read(f, second.Fbp * 32, kSize / 64, x, y));
    Rng mesh{1234};
    // Strips of two triangles, as a model's are: the PRIM write, then four
    // writes a vertex.
    DrawMesh(mesh, m, s, 0.7f, 1.6f, [&](Writes &row) {
        for (size_t at = 1; at + 16 <= row.W.size(); at += 8) {
            Writes strip;
            strip.W.push_back(row.W[0]);
            strip.W.insert(strip.W.end(), row.W.begin() + static_cast<ptrdiff_t>(at),
                           row.W.begin() + static_cast<ptrdiff_t>(at + 16));
            if (first) {
                into(*first, false);
                Writes again = strip;
                for (auto &w : again.W)
                    if (w.first == REG_XYZ2)
                        w.second += uint64_t(first->DepthAdded) << 32;
                again.Send();
            }
            into(second, true);
            strip.Send();
        }
    });
    std::vector<uint32_t> out;
    const PsmLayout &z = LayoutOf(second.Zpsm);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            out.push_back(Memory().Read(f, second.Fbp * 32, kSize / 64, x, y));
            out.push_back(Memory().Read(z, second.Zbp * 32, kSize / 64, x, y));
        }
    return out;
}

TEST(GsSmallTextures, AMeshDrawnAgainIntoOtherBuffersDrawsThereWhatItDrawsAlone) {
    const Target z24{0, kZPage, PSMZ24};
    const struct {
        Target First, Second;
    } cases[] = {
        {{kTexPage + 8, kZPage, PSMZ24}, z24}, // another frame
        {{0, kTexPage + 8, PSMZ24}, z24},      // another depth buffer
        {z24, {0, kZPage, PSMZ16}},            // another depth format
        {{0, kZPage, PSMZ24, 3}, z24},         // other depths
    };
    for (const auto &c : cases) {
        std::vector<uint32_t> before, unused;
        const std::vector<uint32_t> alone = DrawnInto(nullptr, c.Second, before),
                                    again = DrawnInto(&c.First, c.Second, unused);
        size_t differ = 0, drawn = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            differ += alone[i] != again[i];
        for (size_t i = 0; i < alone.size(); i += 2)
            drawn += alone[i] != before[i / 2];
        // Most of the frame is drawn.
        EXPECT_GT(drawn, size_t(kSize) * kSize / 2);
        EXPECT_EQ(differ, 0u) << "frame " << c.Second.Fbp << " depth " << c.Second.Zbp << " format "
                              << c.Second.Zpsm;
    }
}

// Meshes over a depth buffer whose last pages lie past the end of memory
// and wrap round to its first: all of memory digested.
// Frame words left over, depth words made by `depth`, then the texels.
template <class Depth> void LeftOver(Rng &r, const Size &s, Depth depth) {
    const PsmLayout &f = LayoutOf(PSMCT32), &z = LayoutOf(PSMZ32);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            Memory().Write(f, 0, kSize / 64, x, y, r.Next() ^ r.Next() << 16);
            Memory().Write(z, kZPage * 32, kSize / 64, x, y, depth());
        }
    UploadTexels(r, s);
}

// The mesh of `mesh` drawn in mode m; the digest of the pages after it.
uint64_t DrawnMesh(Rng mesh, const MeshMode &m, const Size &s) {
    UseMode(m, s);
    DrawMesh(mesh, m, s, 0.7f, 1.0f);
    return Digest();
}

TEST(GsSmallTextures, MeshesOverADepthBufferWrappingRoundMemoryDrawTheRecordedPixels) {
    const uint64_t recorded[] = {0xe4af2c9c0c985ed3ull, 0x64eeaf34f0a82dcbull, 0x9876c5d66dca6ee1ull,
                                 0x56c502b51dd70ddfull, 0xa99d3c018d08715full, 0x3bfd2b6cba96bdafull};
    std::vector<uint64_t> got;
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<uint64_t> d = DrawCase(kMeshModes[i], kSizes[2], 500 + i, 508, kTexPage + 8, 512 * PAGE_BYTES);
        EXPECT_NE(d[0], d[1]) << "mode " << i;
        EXPECT_NE(d[1], d[2]) << "mode " << i;
        got.push_back(d[1]);
        got.push_back(d[2]);
    }
    CheckDigests(got, recorded, sizeof(recorded) / sizeof(recorded[0]), nullptr);
}

TEST(GsSmallTextures, MeshesOfSmallTrianglesDrawTheRecordedPixels) {
    std::vector<uint64_t> got;
    uint64_t seed = 0;
    for (const MeshMode &m : kMeshModes)
        for (const Size &s : kSizes) {
            const std::vector<uint64_t> d = DrawCase(m, s, seed);
            // Each mesh draws something.
            EXPECT_NE(d[0], d[1]) << "seed " << seed;
            EXPECT_NE(d[1], d[2]) << "seed " << seed;
            got.push_back(d[1]);
            got.push_back(d[2]);
            ++seed;
        }
    const size_t perMode = 2 * (sizeof(kSizes) / sizeof(kSizes[0]));
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]), [&](size_t i) {
        return " (mode " + std::to_string(i / perMode) + ", size " + std::to_string(i % perMode / 2) +
               (i % 2 ? ", texels rewritten)" : ")");
    });
}

// A model's detail pass over its base pass (which tests GEQUAL or GREATER
// and writes depth): the same mesh at the same depths (so many of them
// equal), tested GEQUAL or GREATER without writes,
// in the colour that modulates nothing or another, over a 24-bit depth
// buffer whose words' top bytes are not 0. The frame and depth pages are
// digested after both passes.
TEST(GsSmallTextures, ADetailPassOverItsBasePassDrawsTheRecordedPixels) {
    const struct {
        uint64_t Test;
        uint32_t Alpha; // of the mesh's one colour
        Size S;
        uint64_t BaseTest = kZGequal;
    } cases[] = {{kZGequal, 0x80, {3, 3}},
                 {kZGreater, 0x80, {5, 5}},
                 {kZGequal, 0x50, {2, 5}},
                 {kZGreater, 0x80, {4, 4}, kZGreater}};
    const uint64_t recorded[] = {0x031a1a1eb14686a6ull, 0xd9ecbd2fb2069a24ull, 0x4b1db7633b61e412ull,
                                 0x5e8f92c664e9bd31ull};
    std::vector<uint64_t> got;
    uint64_t seed = 100;
    for (const auto &c : cases) {
        const MeshMode base{kBilinear, ClampOf(0, 0), TME,  0,    c.BaseTest, false,  1,
                            0,         true,          0x80, 0x80, 0x80,       c.Alpha};
        const MeshMode detail{kBilinear, ClampOf(0, 0), TME | ABE, kDarken, c.Test, true,   1,
                              0,         true,          0x80,      0x80,    0x80,   c.Alpha};
        Rng r{seed++};
        StartScene(kSize, kSize, kZPage);
        LeftOver(r, c.S, [&] { return r.Next() ^ r.Next() << 16; });
        const uint64_t before = Digest();
        const uint64_t drawn = DrawnMesh(r, base, c.S);
        DrawnMesh(r, detail, c.S);
        // The base pass draws; the detail pass too, but under GREATER where
        // the base pass wrote its depths no pixel passes.
        EXPECT_NE(before, drawn);
        EXPECT_EQ(c.Test == kZGreater, drawn == Digest());
        got.push_back(Digest());
    }
    CheckDigests(got, recorded, sizeof(recorded) / sizeof(recorded[0]), nullptr);
}

// A mesh over a texture of at most 16 texels, depth tested and written,
// drawn once and then again in another colour at the same depths, over
// frame and depth words left over: under GEQUAL the second mesh draws as
// it would alone (its pixels at their buffer's depth pass again), under
// GREATER it draws nothing.
TEST(GsSmallTextures, AMeshDrawnAgainAtItsOwnDepthsDrawsAgainUnderGequalOnly) {
    const struct {
        uint64_t Test;
        Size S;
    } cases[] = {{kZGequal, {2, 2}}, {kZGreater, {2, 2}}, {kZGequal, {1, 3}}, {kZGreater, {0, 4}}, {kZGequal, {1, 1}}};
    uint64_t seed = 700;
    for (const auto &c : cases) {
        // The first in the colour that modulates nothing, the second not.
        const MeshMode first{kBilinear, ClampOf(0, 0), TME, 0,    c.Test, false, 1,
                             0,         true,          0x80, 0x80, 0x80,   0x80};
        const MeshMode second{kBilinear, ClampOf(0, 0), TME, 0,    c.Test, false, 1,
                              0,         true,          0x40, 0xA0, 0x20,   0x70};
        const Rng start{seed++};
        auto scene = [&](Rng &r) {
            StartScene(kSize, kSize, kZPage);
            // Low depths, so that most pixels pass.
            LeftOver(r, c.S, [&] { return r.Next() << 24 | (r.Next() & 0xFFF); });
        };
        Rng r = start;
        scene(r);
        const uint64_t untouched = Digest();
        const uint64_t alone = DrawnMesh(r, second, c.S);
        r = start;
        scene(r);
        const uint64_t once = DrawnMesh(r, first, c.S);
        const uint64_t twice = DrawnMesh(r, second, c.S);
        EXPECT_NE(untouched, alone) << "seed " << seed - 1;
        EXPECT_NE(alone, once) << "seed " << seed - 1;
        if (c.Test == kZGequal)
            EXPECT_EQ(alone, twice) << "seed " << seed - 1;
        else
            EXPECT_EQ(once, twice) << "seed " << seed - 1;
    }
}

} // namespace
