/*
 * Finds, reads and rewrites single vertices inside a strip's packed bytes. Addresses are worked
 * out anew on each call from the compression bits and vertex count in the header: Layout sums the
 * stream sizes, the element getters turn a vertex number into component addresses, and the setters
 * convert floats to the stored form and copy them there. The size helpers, SlotOf and the getters
 * all encode the same packing, so a change to one must be matched in the others. Vertex numbers
 * are not range-checked; callers must stay below the vertex count.
 */
#include "Lumivex/eStripDataE.hpp"

#include "Nokra/bFloatToInt.hpp"

#include <cstring>

namespace {

// Copying the bytes keeps to the aliasing rules and works at any alignment, which a cast to an int
// pointer would not.
int32_t ReadI32(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteI32(uint8_t *p, int32_t v) {
    std::memcpy(p, &v, 4);
}

float ReadF32(const uint8_t *p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The full groups share one 4-byte lead and a tail of one to three vertices has its own; 16-bit
// tails are padded to a multiple of 4. Six vertices take 4 + 24 + 16 = 44 bytes at 16 bits, and 72
// + 4 + 4 = 80 as floats.
int PositionBytes(int compression, int n) {
    const int g = n / 4;
    const int r = n % 4;
    if (compression & STRIP_COMPRESS_XYZ16) {
        static const int tail[4] = {0, 12, 16, 24};
        return g * 24 + (g > 0 ? 4 : 0) + tail[r];
    }
    return 12 * n + 4 + (g > 0 && r > 0 ? 4 : 0);
}

// A 16-bit tail is padded to whole pairs, so one and two leftover vertices both take 12 bytes with
// their lead. As floats the groups are pairs: five vertices take 40 + 4 + 4 = 48 bytes.
int TexCoordBytes(int compression, int n) {
    if (compression & STRIP_COMPRESS_ST16) {
        const int g = n / 4;
        static const int tail[4] = {0, 12, 12, 20};
        return g * 16 + tail[n % 4] + (g > 0 ? 4 : 0);
    }
    return 8 * n + 4 + (n % 2 == 1 && n > 1 ? 4 : 0);
}

// Where the data of vertex i of a stream of groups of four lies: the group
// base, and the index within the group or tail and the tail length (0 for
// a full group).
struct GroupSlot {
    int Base;
    int K;
    int R;
};

GroupSlot SlotOf(int stream, int i, int n, int group_bytes) {
    const int g = n / 4;
    if (i < 4 * g)
        return GroupSlot{stream + 4 + (i / 4) * group_bytes, i % 4, 0};
    // The final + 4 steps over the tail's own lead. Vertex 5 of 6 with 24-byte groups gives Base =
    // stream + 32, K = 1, R = 2.
    return GroupSlot{(g > 0 ? stream + 4 + g * group_bytes : stream) + 4, i % 4, n % 4};
}

} // namespace

eStripLayout eStripData::Layout(int compression, int n) {
    eStripLayout l;
    l.Positions =
        kStripHeaderBytes + ((compression & STRIP_COMPRESS_EXTRA_BLOCK) ? kStripExtraBlockBytes : 0);
    l.TexCoords = l.Positions + PositionBytes(compression, n);
    int next = l.TexCoords + TexCoordBytes(compression, n);
    l.Colours = -1;
    if (compression & STRIP_COMPRESS_COLOURS) {
        l.Colours = next;
        next += 4 * n + 4;
    }
    l.Normals = next;
    // Normals are padded to full groups, so six vertices take 4 + 24 bytes.
    l.End = next + 4 + ((n + 3) / 4) * 12;
    return l;
}

int eStripData::GetCompression() const {
    return ReadI32(mStart + 4);
}

int eStripData::GetNumVerts() const {
    return ReadI32(mStart + 12);
}

void eStripData::GetAABB(bVector4 *min, bVector4 *max) const {
    *min = bVector4(ReadF32(mStart + 44), ReadF32(mStart + 48), ReadF32(mStart + 52), 0.0f);
    *max = bVector4(ReadF32(mStart + 56), ReadF32(mStart + 60), ReadF32(mStart + 64), 0.0f);
}

// The value fills the whole 32-bit word, clearing its upper three bytes.
void eStripData::SetMipMapK(unsigned char k) {
    WriteI32(mStart + 8, k);
}

void eStripData::SetMipMapKMultiTexture(unsigned char k) {
    WriteI32(mStart + 28, k);
}

int eStripData::GetMipMapK() const {
    return ReadI32(mStart + 8);
}

int eStripData::GetMipMapKMultiTexture() const {
    return ReadI32(mStart + 28);
}

// In the 16-bit form a position is relative to the header's box, which is read but not updated
// here, so new positions must stay in reach of the old box.
void eStripData::SetXYZ(int vert, float x, float y, float z) {
    const eStripDataE e(mStart);
    if (GetCompression() & STRIP_COMPRESS_XYZ16) {
        bVector4 min, max;
        GetAABB(&min, &max);
        const float scale = (GetCompression() & STRIP_COMPRESS_XYZ_FINE) ? 5000.0f : 256.0f;
        unsigned short *px, *py, *pz;
        e.GetElementXYZ(vert, &px, &py, &pz);
        auto pack = [scale](float value, float lowest) {
            // The extra unit keeps the origin below the box, so offsets inside it are positive.
            // With a minimum of 2 and scale 256, 3.5 is stored as (3.5 - 1) * 256 = 640. Sixteen
            // bits reach about 256 units at that scale and about 13 at 5000.
            const float origin = static_cast<float>(bFloatToInt(lowest)) - 1.0f;
            return static_cast<unsigned short>(bFloatToInt((value - origin) * scale));
        };
        const unsigned short vx = pack(x, min.x), vy = pack(y, min.y), vz = pack(z, min.z);
        std::memcpy(px, &vx, 2);
        std::memcpy(py, &vy, 2);
        std::memcpy(pz, &vz, 2);
        return;
    }
    float *px, *py, *pz;
    e.GetElementXYZ(vert, &px, &py, &pz);
    std::memcpy(px, &x, 4);
    std::memcpy(py, &y, 4);
    std::memcpy(pz, &z, 4);
}

void eStripData::SetST0(int vert, float s, float t) {
    const eStripDataE e(mStart);
    if (GetCompression() & STRIP_COMPRESS_ST16) {
        unsigned short *ps, *pt;
        e.GetElementST0(vert, &ps, &pt);
        // 4096 steps make one texture repeat, so 0.5 is stored as 2048.
        const unsigned short vs = static_cast<unsigned short>(bFloatToInt(s * 4096.0f));
        const unsigned short vt = static_cast<unsigned short>(bFloatToInt(t * 4096.0f));
        std::memcpy(ps, &vs, 2);
        std::memcpy(pt, &vt, 2);
        return;
    }
    float *ps, *pt;
    e.GetElementST0(vert, &ps, &pt);
    std::memcpy(ps, &s, 4);
    std::memcpy(pt, &t, 4);
}

void eStripData::SetNORM(int vert, float x, float y, float z) {
    const eStripDataE e(mStart);
    signed char *px, *py, *pz;
    e.GetElementNORM(vert, &px, &py, &pz);
    *px = static_cast<signed char>(bFloatToInt(x * 127.0f));
    *py = static_cast<signed char>(bFloatToInt(y * 127.0f));
    *pz = static_cast<signed char>(bFloatToInt(z * 127.0f));
}

void eStripDataE::GetElementXYZ(int vert, unsigned short **x, unsigned short **y, unsigned short **z) const {
    const int n = GetNumVerts();
    const eStripLayout l = Layout(GetCompression(), n);
    const GroupSlot s = SlotOf(l.Positions, vert, n, 24);
    // A tail packs its axes R apart instead of 4: with R = 2, y starts two elements after x.
    const int span = s.R ? s.R : 4;
    *x = reinterpret_cast<unsigned short *>(mStart + s.Base + 2 * s.K);
    *y = reinterpret_cast<unsigned short *>(mStart + s.Base + 2 * (span + s.K));
    *z = reinterpret_cast<unsigned short *>(mStart + s.Base + 2 * (2 * span + s.K));
}

void eStripDataE::GetElementXYZ(int vert, float **x, float **y, float **z) const {
    const int n = GetNumVerts();
    const eStripLayout l = Layout(GetCompression(), n);
    const GroupSlot s = SlotOf(l.Positions, vert, n, 48);
    const int span = s.R ? s.R : 4;
    *x = reinterpret_cast<float *>(mStart + s.Base + 4 * s.K);
    *y = reinterpret_cast<float *>(mStart + s.Base + 4 * (span + s.K));
    *z = reinterpret_cast<float *>(mStart + s.Base + 4 * (2 * span + s.K));
}

void eStripDataE::GetElementST0(int vert, unsigned short **s, unsigned short **t) const {
    // The second vertex of each pair is stored t first: s0 t0 t1 s1. The float form below keeps
    // the same order.
    static const int kS[4] = {0, 6, 8, 14};
    static const int kT[4] = {2, 4, 10, 12};
    const int n = GetNumVerts();
    const eStripLayout l = Layout(GetCompression(), n);
    const GroupSlot g = SlotOf(l.TexCoords, vert, n, 16);
    *s = reinterpret_cast<unsigned short *>(mStart + g.Base + kS[g.K]);
    *t = reinterpret_cast<unsigned short *>(mStart + g.Base + kT[g.K]);
}

void eStripDataE::GetElementST0(int vert, float **s, float **t) const {
    const int n = GetNumVerts();
    const eStripLayout l = Layout(GetCompression(), n);
    const int pairs = n / 2;
    int base;
    int so = 0, to = 4;
    if (vert < 2 * pairs) {
        base = l.TexCoords + 4 + (vert / 2) * 16;
        if (vert & 1) {
            so = 12;
            to = 8;
        }
    } else {
        base = l.TexCoords + (pairs > 0 ? 4 + pairs * 16 : 0) + 4;
    }
    *s = reinterpret_cast<float *>(mStart + base + so);
    *t = reinterpret_cast<float *>(mStart + base + to);
}

void eStripDataE::GetElementNORM(int vert, signed char **x, signed char **y, signed char **z) const {
    const int n = GetNumVerts();
    const eStripLayout l = Layout(GetCompression(), n);
    const int base = l.Normals + 4 + (vert / 4) * 12;
    *x = reinterpret_cast<signed char *>(mStart + base + (vert % 4));
    *y = reinterpret_cast<signed char *>(mStart + base + 4 + (vert % 4));
    *z = reinterpret_cast<signed char *>(mStart + base + 8 + (vert % 4));
}
