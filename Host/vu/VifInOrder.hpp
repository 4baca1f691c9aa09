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

// Four 8- or 16-bit components widened to a quadword: zero- or
// sign-extended through the high halves of the lanes. `v` holds the
// element's components, 16 bits each (bytes doubled for 8-bit ones).
inline __m128i Widened16(__m128i v, bool usn) {
    return usn ? _mm_unpacklo_epi16(v, _mm_setzero_si128()) : _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
template <uint32_t Bits> inline __m128i WidenedOne(const uint8_t *p, bool usn) {
    if constexpr (Bits == 16) {
        return Widened16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), usn);
    } else {
        int32_t w;
        std::memcpy(&w, p, 4);
        const __m128i v = _mm_cvtsi32_si128(w);
        return usn ? _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), _mm_setzero_si128())
                   : _mm_srai_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, v), _mm_unpacklo_epi8(v, v)), 24);
    }
}

// Unmasked elements written one a quadword in order, as they come (mode 0,
// no skipping or filling): what the general loop does for them, decoded
// for one format.
template <uint32_t Bits, uint32_t N>
[[gnu::always_inline]] inline void UnpackInOrder(VuUnit &u, uint32_t address, const uint8_t *data, uint32_t num, bool usn) {
    // u.Quadword's wrap with the memory and its size read once: the byte
    // stores below could otherwise be taken to change them.
    uint8_t *const memory = u.Data;
    const uint32_t last = u.DataQw - 1;
    auto quadword = [memory, last](uint32_t at) { return memory + size_t(at & last) * 16; };
    if constexpr (N == 4) {
        // Mostly the elements end before the end of memory: written in a
        // row, several a step, without the wrap of each address.
        const uint32_t first = address & last;
        if (first + num <= last + 1) {
            uint8_t *out = memory + size_t(first) * 16;
            uint32_t q = 0;
            if constexpr (Bits == 32) {
                for (; q + 2 <= num; q += 2) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size_t(q) * 16));
                    const __m128i b =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size_t(q) * 16 + 16));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16), a);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16 + 16), b);
                }
                if (q < num)
                    std::memcpy(out + size_t(q) * 16, data + size_t(q) * 16, 16);
            } else if constexpr (Bits == 16) {
                // Two elements a load.
                for (; q + 2 <= num; q += 2) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size_t(q) * 8));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16), Widened16(v, usn));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16 + 16),
                                     Widened16(_mm_unpackhi_epi64(v, v), usn));
                }
                if (q < num)
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16),
                                     WidenedOne<16>(data + size_t(q) * 8, usn));
            } else {
                // Four elements a load: the bytes to 16 bits, then to 32.
                for (; q + 4 <= num; q += 4) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size_t(q) * 4));
                    const __m128i lo = usn ? _mm_unpacklo_epi8(v, _mm_setzero_si128()) : _mm_unpacklo_epi8(v, v);
                    const __m128i hi = usn ? _mm_unpackhi_epi8(v, _mm_setzero_si128()) : _mm_unpackhi_epi8(v, v);
                    auto store = [&](uint32_t k, __m128i halves) {
                        const __m128i c = usn ? halves : _mm_srai_epi32(halves, 24);
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q + k) * 16), c);
                    };
                    if (usn) {
                        store(0, _mm_unpacklo_epi16(lo, _mm_setzero_si128()));
                        store(1, _mm_unpackhi_epi16(lo, _mm_setzero_si128()));
                        store(2, _mm_unpacklo_epi16(hi, _mm_setzero_si128()));
                        store(3, _mm_unpackhi_epi16(hi, _mm_setzero_si128()));
                    } else {
                        store(0, _mm_unpacklo_epi16(lo, lo));
                        store(1, _mm_unpackhi_epi16(lo, lo));
                        store(2, _mm_unpacklo_epi16(hi, hi));
                        store(3, _mm_unpackhi_epi16(hi, hi));
                    }
                }
                for (; q < num; ++q)
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(q) * 16),
                                     WidenedOne<8>(data + size_t(q) * 4, usn));
            }
            return;
        }
        // Around the end of memory, one by one.
        for (uint32_t q = 0; q < num; ++q) {
            if constexpr (Bits == 32)
                std::memcpy(quadword(address + q), data + size_t(q) * 16, 16);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i *>(quadword(address + q)),
                                 WidenedOne<Bits>(data + size_t(q) * N * (Bits / 8), usn));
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
