#pragma once
// The gameplay record's block inside a career file's body.

#include <cstdint>
#include <cstring>

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Nokra/bStringHash.hpp"

namespace CareerBodyTest {

// The payload of the "GameplayData" record's first value chunk in a career
// body and its size in `payload`; null when the body has no such record.
inline const uint8_t *GameplayBlock(const char *body, int32_t &payload) {
    using namespace Qiv::Memcard;
    const char *chunk = body + kBodyFirstRecordOffset;
    for (int i = 0; i < CareerSavables().size(); ++i) {
        uint32_t id;
        int32_t size;
        std::memcpy(&id, chunk, 4);
        std::memcpy(&size, chunk + 4, 4);
        if (id == bStringHash("GameplayData")) {
            const char *value = chunk + 16; // the record's first value chunk
            uint32_t valueId;
            std::memcpy(&valueId, value, 4);
            std::memcpy(&payload, value + 4, 4);
            payload -= 4; // the bytes between the value's header and its boundary
            if (valueId != GameplayBinarySavableHelper::ChunkId())
                return nullptr;
            return reinterpret_cast<const uint8_t *>(value + 16);
        }
        chunk += 12 + size;
    }
    return nullptr;
}

} // namespace CareerBodyTest
