#pragma once
// A music project image, read where its caller loaded it. Every record is a
// run of little-endian bytes whose fields are read (and, in event copies and
// named values, written) through MapField accessors: the layout is the
// image's byte for byte on any host, and nothing is read outside a record.

#include "path/source/library/cmn/pathmapfields.hpp"

#include <cstdint>
#include <cstring>

namespace Path {

// The bytes a field spans within its record.
constexpr int MapFieldBytes(MapField f) {
    return (f.lo + f.width + 7) / 8;
}

inline uint32_t MapGetBits(const uint8_t *record, MapField f) {
    uint32_t word = 0;
    for (int i = 0; i < MapFieldBytes(f); ++i)
        word |= static_cast<uint32_t>(record[f.byte + i]) << (8 * i);
    word >>= f.lo;
    return f.width == 32 ? word : word & ((1u << f.width) - 1u);
}

inline int32_t MapGet(const uint8_t *record, MapField f) {
    const uint32_t v = MapGetBits(record, f);
    if (f.sign && f.width < 32 && (v & (1u << (f.width - 1))))
        return static_cast<int32_t>(v | ~((1u << f.width) - 1u));
    return static_cast<int32_t>(v);
}

// Stores the low `width` bits of v; the record's other bits stay.
inline void MapSet(uint8_t *record, MapField f, int32_t v) {
    const uint32_t mask = f.width == 32 ? 0xFFFFFFFFu : (1u << f.width) - 1u;
    uint32_t word = 0;
    for (int i = 0; i < MapFieldBytes(f); ++i)
        word |= static_cast<uint32_t>(record[f.byte + i]) << (8 * i);
    word = (word & ~(mask << f.lo)) | ((static_cast<uint32_t>(v) & mask) << f.lo);
    for (int i = 0; i < MapFieldBytes(f); ++i)
        record[f.byte + i] = static_cast<uint8_t>(word >> (8 * i));
}

inline uint16_t MapU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t MapU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A record: its bytes, with typed reads and writes of its fields.
template <int N> struct MapRecord {
    uint8_t bytes[N];
    int32_t Get(MapField f) const { return MapGet(bytes, f); }
    void Set(MapField f, int32_t v) { MapSet(bytes, f, v); }
};

struct ROUTEWEAVEHEADER : MapRecord<kSize_ROUTEWEAVEHEADER> {};
struct ROUTEWEAVENODE : MapRecord<kSize_ROUTEWEAVENODE> {
    // The branch records that follow the node.
    const uint8_t *Branch(int i) const { return bytes + kSize_ROUTEWEAVENODE + kSize_ROUTEWEAVEBRANCH * i; }
};
struct PATHEVENT : MapRecord<kSize_PATHEVENT> {
    uint8_t *Action(int i) { return bytes + kSize_PATHEVENT + kSize_PATHACTION * i; }
    const uint8_t *Action(int i) const { return bytes + kSize_PATHEVENT + kSize_PATHACTION * i; }
    int Size() const { return kSize_PATHEVENT + kSize_PATHACTION * Get(kEvent_numactions); }
};
struct PATHACTION : MapRecord<kSize_PATHACTION> {};
struct PATHNAMEDVAR : MapRecord<kSize_PATHNAMEDVAR> {
    // 16 characters, not terminated when all are used.
    const char *Name() const { return reinterpret_cast<const char *>(bytes); }
};
struct PATHTRACKINFO : MapRecord<kSize_PATHTRACKINFO> {
    const uint8_t *SubBank(int i) const { return bytes + kSize_PATHTRACKINFO + kSize_PATHSUBBANKINFO * i; }
};
struct PATHSUBBANKINFO : MapRecord<kSize_PATHSUBBANKINFO> {};
struct ROUTEWEAVESAMPLE : MapRecord<kSize_ROUTEWEAVESAMPLE> {};
struct PATHMUSHEADER : MapRecord<kSize_PATHMUSHEADER> {};

static_assert(sizeof(ROUTEWEAVEHEADER) == 72);
static_assert(sizeof(ROUTEWEAVENODE) == 16);
static_assert(kSize_ROUTEWEAVEBRANCH == 4);
static_assert(sizeof(PATHEVENT) == 20);
static_assert(sizeof(PATHACTION) == 12);
static_assert(sizeof(PATHNAMEDVAR) == 20);
static_assert(sizeof(PATHTRACKINFO) == 20);
static_assert(sizeof(PATHSUBBANKINFO) == 16);
static_assert(sizeof(ROUTEWEAVESAMPLE) == 8);
static_assert(sizeof(PATHMUSHEADER) == 40);

// The largest event: 255 actions.
constexpr int kMaxEventSize = kSize_PATHEVENT + kSize_PATHACTION * 255;

} // namespace Path

// Checks an image of `bytes` bytes before it is bound: the header's tag,
// version, project id and length, and every table and record the engine
// reaches (nodes with their branches and samples, routers, events with their
// actions, named values, tracks with their sub-banks and samples) against
// the image's own length. 0, or -1 with the problem in the buffer (when one
// is given).
int PATHI_checkmapfile(const void *image, uint32_t bytes, char *problem, int problemSize);
