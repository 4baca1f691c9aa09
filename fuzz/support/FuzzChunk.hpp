#pragma once
// Arbitrary bytes as the payload of one chunk of the given id, in storage
// aligned as the game's chunks are (with a spare word past the end).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"

inline bChunk *TwFuzzAsChunk(uint32_t id, const uint8_t *data, size_t size, std::vector<uint32_t> &storage) {
    storage.assign(2 + (size + 3) / 4 + 1, 0);
    const int32_t length = static_cast<int32_t>(size);
    std::memcpy(storage.data(), &id, 4);
    std::memcpy(storage.data() + 1, &length, 4);
    if (size)
        std::memcpy(storage.data() + 2, data, size);
    return reinterpret_cast<bChunk *>(storage.data());
}
