#pragma once
// The Graphics Synthesizer's registers and working state. One instance; the
// stages (GIF, transfers, CLUT, primitive set-up, rasteriser, texture
// sampling, pixel pipeline, display registers) each work on it.

#include "Host/gs/LocalMemory.hpp"
#include "Host/gs/PerThread.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace Host::Gs {

// General register addresses (A+D).
enum : uint32_t {
    REG_PRIM = 0x00,
    REG_RGBAQ = 0x01,
    REG_ST = 0x02,
    REG_UV = 0x03,
    REG_XYZF2 = 0x04,
    REG_XYZ2 = 0x05,
    REG_TEX0_1 = 0x06,
    REG_TEX0_2 = 0x07,
    REG_CLAMP_1 = 0x08,
    REG_CLAMP_2 = 0x09,
    REG_FOG = 0x0A,
    REG_XYZF3 = 0x0C,
    REG_XYZ3 = 0x0D,
    REG_TEX1_1 = 0x14,
    REG_TEX1_2 = 0x15,
    REG_TEX2_1 = 0x16,
    REG_TEX2_2 = 0x17,
    REG_XYOFFSET_1 = 0x18,
    REG_XYOFFSET_2 = 0x19,
    REG_PRMODECONT = 0x1A,
    REG_PRMODE = 0x1B,
    REG_TEXCLUT = 0x1C,
    REG_SCANMSK = 0x22,
    REG_MIPTBP1_1 = 0x34,
    REG_MIPTBP1_2 = 0x35,
    REG_MIPTBP2_1 = 0x36,
    REG_MIPTBP2_2 = 0x37,
    REG_TEXA = 0x3B,
    REG_FOGCOL = 0x3D,
    REG_TEXFLUSH = 0x3F,
    REG_SCISSOR_1 = 0x40,
    REG_SCISSOR_2 = 0x41,
    REG_ALPHA_1 = 0x42,
    REG_ALPHA_2 = 0x43,
    REG_DIMX = 0x44,
    REG_DTHE = 0x45,
    REG_COLCLAMP = 0x46,
    REG_TEST_1 = 0x47,
    REG_TEST_2 = 0x48,
    REG_PABE = 0x49,
    REG_FBA_1 = 0x4A,
    REG_FBA_2 = 0x4B,
    REG_FRAME_1 = 0x4C,
    REG_FRAME_2 = 0x4D,
    REG_ZBUF_1 = 0x4E,
    REG_ZBUF_2 = 0x4F,
    REG_BITBLTBUF = 0x50,
    REG_TRXPOS = 0x51,
    REG_TRXREG = 0x52,
    REG_TRXDIR = 0x53,
    REG_HWREG = 0x54,
    REG_SIGNAL = 0x60,
    REG_FINISH = 0x61,
    REG_LABEL = 0x62,
};

// Primitive types of PRIM.
enum : uint32_t {
    PRIM_POINT = 0,
    PRIM_LINE = 1,
    PRIM_LINESTRIP = 2,
    PRIM_TRIANGLE = 3,
    PRIM_TRISTRIP = 4,
    PRIM_TRIFAN = 5,
    PRIM_SPRITE = 6,
};

inline uint32_t Bits(uint64_t v, int at, int count) {
    return static_cast<uint32_t>((v >> at) & ((1ull << count) - 1));
}

// The registers that exist once per drawing context.
struct DrawContext {
    uint64_t Tex0 = 0, Clamp = 0, Tex1 = 0, XyOffset = 0, MipTbp1 = 0, MipTbp2 = 0;
    uint64_t Scissor = 0, Alpha = 0, Test = 0, Fba = 0, Frame = 0, Zbuf = 0;
};

struct Vertex {
    uint32_t X, Y; // 12.4 fixed point, before the drawing offset
    uint32_t Z;
    uint8_t R, G, B, A, F;
    float S, T, Q;
    uint32_t U, V; // 10.4 fixed point
};

// The texture look-up table buffer: 512 halfword slots; a 32-bit entry k
// keeps its low half in slot k and its high half in slot k + 256.
struct ClutBuffer {
    uint16_t Slots[512] = {};
    uint32_t Cbp0 = 0xFFFFFFFF, Cbp1 = 0xFFFFFFFF; // CLD 4 and 5 compare with these
    uint32_t Generation = 0;                       // bumped by every load
};

// A host-to-local (or local-to-local) transfer in progress.
struct TransferState {
    bool Active = false;
    uint32_t Psm = 0, Bp = 0, Bw = 0;
    uint32_t X0 = 0, Y0 = 0, Width = 0, Height = 0;
    uint32_t X = 0, Y = 0;    // next pixel, relative to (X0, Y0)
    uint8_t Pending[16] = {}; // bytes of a 24-bit pixel split across writes
    uint32_t PendingBytes = 0;
};

struct Privileged {
    uint64_t Pmode = 0, Smode1 = 0, Smode2 = 0, Srfsh = 0, Synch1 = 0, Synch2 = 0, Syncv = 0;
    uint64_t Dispfb1 = 0, Display1 = 0, Dispfb2 = 0, Display2 = 0;
    uint64_t Extbuf = 0, Extdata = 0, Extwrite = 0, Bgcolor = 0;
    uint64_t Csr = 0, Imr = 0xFF00, Busdir = 0, Siglblid = 0;
};

struct GsState {
    // The one local memory, which every thread's state draws in.
    LocalMemory &Memory;
    explicit GsState(LocalMemory &memory) : Memory(memory) {}
    DrawContext Context[2];
    uint64_t Prim = 0, PrModeCont = 1, PrMode = 0;
    uint64_t Rgbaq = 0, St = 0, Uv = 0, Fog = 0;
    float InternalQ = 1.0f; // Q of the last PACKED ST, taken by the next RGBAQ
    uint64_t TexClut = 0, ScanMsk = 0, Texa = 0, FogCol = 0, Dimx = 0, Dthe = 0, ColClamp = 1, Pabe = 0;
    uint64_t BitBltBuf = 0, TrxPos = 0, TrxReg = 0, TrxDir = 0;
    uint64_t Signal = 0, Label = 0;
    Vertex Queue[3];
    uint32_t QueueCount = 0;
    // The queue's slots in the order of its vertices, the oldest first: a
    // primitive that keeps vertices for the next one reorders the slots
    // instead of copying vertices (a vertex just stored field by field would
    // be copied only once the stores have gone).
    uint8_t Order[3] = {0, 1, 2};
    ClutBuffer Clut;
    TransferState Transfer;
    Privileged Priv;
    uint64_t Primitives = 0; // drawn since start, for tests and statistics
    // Changes with every write that may change what a primitive's set-up
    // reads (all but vertex data and PRIM, whose attributes are compared,
    // and values a register already holds).
    uint64_t SetupGeneration = 0;
    // Changes with writes of TEX1 that change only its K (strips of a
    // mip-mapped model each bring their own): the set-up is brought up to
    // date, not worked out again.
    uint64_t LodGeneration = 0;
    // Changes whenever a kept set-up is worked out or brought up to date:
    // while it and SetupGeneration stay, a set-up kept at one place is the
    // same.
    uint64_t SetupBuilds = 0;
};

// The state of the calling thread: a worker's own, else the one the GIF
// feeds (made on first use).
inline TW_GS_THREAD_LOCAL GsState *tState = nullptr;
GsState &State();

// Register writes as they come from the GIF.
void WriteRegister(uint32_t address, uint64_t value);
// WriteRegister(REG_PRIM, value), for the tags' PRE.
void WritePrim(uint64_t value);
// The same on the state at hand, inline for the kicks of strip packets.
inline void WritePrim(GsState &s, uint64_t value) {
    s.Prim = value & 0x7FF;
    s.QueueCount = 0;
}
// Host-to-local image data (HWREG, IMAGE mode): whole quadwords.
void WriteImageData(const uint8_t *data, uint32_t bytes);
// Resets the drawing state (registers, vertex queue, transfer); local
// memory and the CLUT buffer stay.
void ResetDrawing();

// Called by the register stages (PrimitiveSetup, Clut, Transfer). A vertex
// at (x, y) with depth z and fog f and the colour and texture coordinates
// the registers hold joins the queue and is kicked (drawing or not).
void AddVertex(GsState &s, uint32_t x, uint32_t y, uint32_t z, uint32_t f, bool draw);
// Loops of PACKED ST, RGBAQ, XYZF2 quadwords (the strips' vertices): what
// the three writes of each loop do.
void AddStripVertices(GsState &s, const uint8_t *data, size_t loops);
// Sprites of a register list of UV, XYZ2, UV, XYZ2 writes (32 bytes each):
// what the writes do when each pair of vertices draws a sprite. The
// sprites done: none when the primitive is no sprite or a vertex waits.
size_t AddSpriteListVertices(GsState &s, const uint8_t *data, size_t sprites);

// PACKED ST: S and T, and the Q the next RGBAQ takes.
inline void WritePackedSt(GsState &s, const uint32_t w[4]) {
    std::memcpy(&s.InternalQ, &w[2], 4);
    s.St = uint64_t(w[0]) | uint64_t(w[1]) << 32;
}
// PACKED RGBAQ's colour: the low byte of each word (masked to a byte, the
// words pack without saturating).
// The colour in the low word of the result (every word holds it).
inline __m128i PackedRgba4(__m128i quadword) {
    const __m128i words = _mm_and_si128(quadword, _mm_set1_epi32(0xFF));
    const __m128i halves = _mm_packs_epi32(words, words);
    return _mm_packus_epi16(halves, halves);
}
inline uint32_t PackedRgba(const uint32_t w[4]) {
    return static_cast<uint32_t>(
        _mm_cvtsi128_si32(PackedRgba4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w)))));
}
// PACKED RGBAQ: the colour and the Q of the last ST.
inline void WritePackedRgbaq(GsState &s, const uint32_t w[4]) {
    uint32_t q;
    std::memcpy(&q, &s.InternalQ, 4);
    s.Rgbaq = PackedRgba(w) | uint64_t(q) << 32;
}
void LoadClutForTex0(uint64_t tex0);
// Whether writing TEX0 may load the CLUT from memory (LoadClutForTex0).
bool Tex0MayLoadClut(uint64_t tex0);
void StartTransfer();

// Tells the texture cache that pages of local memory have changed.
void InvalidatePage(uint32_t page, void *unused);
void InvalidateAllTextures();

} // namespace Host::Gs
