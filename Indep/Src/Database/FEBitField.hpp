#pragma once
// A small fixed set of bits, eight to a byte.

#include <cstdint>

template <int N> class FEBitField {
public:
    static constexpr int GetNumBitsInBitChunk() { return 8; }
    static constexpr int GetNumBitChunks() { return (N + 7) / 8; }
    static constexpr int GetBitChunkByBitIdx(int i) { return i / GetNumBitsInBitChunk(); }
    static constexpr int GetBitChunkBitIdx(int i) { return i % GetNumBitsInBitChunk(); }

    FEBitField() { ClearAll(); }
    void ClearAll() {
        for (int i = 0; i < GetNumBitChunks(); ++i)
            mBitChunks[i] = 0;
    }
    // An index outside the set reads 0 and sets nothing.
    void Set(int i) {
        if (i >= 0 && i < N)
            mBitChunks[GetBitChunkByBitIdx(i)] |= static_cast<uint8_t>(1u << GetBitChunkBitIdx(i));
    }
    int Test(int i) const {
        if (i < 0 || i >= N)
            return 0;
        return (mBitChunks[GetBitChunkByBitIdx(i)] >> GetBitChunkBitIdx(i)) & 1;
    }

    // Only the first GetNumBitChunks() bytes are used.
    uint8_t mBitChunks[N] = {};
};
