#pragma once
// The UNPACK writes that go one quadword an element, in order (mode 0, no
// mask, no skipping or filling), for each format but V4-5: shared by the
// general unpack and the VIF's loop over the codes at hand, which inlines
// the common ones.

#include "Host/vu/VuMemory.hpp"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace Host::Vu::InOrderUnpack {

// One component of an element, zero- or sign-extended to 32 bits.
inline uint32_t Component(const uint8_t *p, uint32_t bits, uint32_t i, bool usn) {
    if (bits == 32) {
        uint32_t v;
        std::memcpy(&v, p + i * 4, 4);
        return v;
    }
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, p + i * 2, 2);
        return usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    }
    const uint8_t v = p[i];
    return usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}

// Unmasked elements written one a quadword in order, as they come (mode 0,
// no skipping or filling): what the general loop does for them, decoded
// for one format.
template <uint32_t Bits, uint32_t N>
inline void UnpackInOrder(VuUnit &u, uint32_t address, const uint8_t *data, uint32_t num, bool usn) {
    // u.Quadword's wrap with the memory and its size read once: the byte
    // stores below could otherwise be taken to change them.
    uint8_t *const memory = u.Data;
    const uint32_t last = u.DataQw - 1;
    auto quadword = [memory, last](uint32_t at) { return memory + size_t(at & last) * 16; };
    if constexpr (N == 4 && Bits == 32) {
        // Plain quadwords, around the end of memory; mostly a few, copied
        // one by one rather than by a call.
        for (uint32_t q = 0; q < num; ++q)
            std::memcpy(quadword(address + q), data + size_t(q) * 16, 16);
        return;
    } else if constexpr (N == 4) {
        // Four 8- or 16-bit components widened to a quadword: zero- or
        // sign-extended through the high halves of the lanes.
        const __m128i zero = _mm_setzero_si128();
        for (uint32_t q = 0; q < num; ++q) {
            __m128i c;
            if constexpr (Bits == 16) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(data + size_t(q) * 8));
                c = usn ? _mm_unpacklo_epi16(v, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            } else {
                int32_t w;
                std::memcpy(&w, data + size_t(q) * 4, 4);
                const __m128i v = _mm_cvtsi32_si128(w);
                c = usn ? _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero)
                        : _mm_srai_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, v), _mm_unpacklo_epi8(v, v)),
                                         24);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(quadword(address + q)), c);
        }
        return;
    }
    for (uint32_t q = 0; q < num; ++q) {
        const uint8_t *p = data + size_t(q) * N * (Bits / 8);
        uint32_t c[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < N; ++i)
            c[i] = Component(p, Bits, i, usn);
        if constexpr (N == 1)
            c[1] = c[2] = c[3] = c[0];
        std::memcpy(quadword(address + q), c, 16);
    }
}

} // namespace Host::Vu::InOrderUnpack
