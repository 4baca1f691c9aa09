#pragma once
// Tables produced at build time from the attribute schema: the type
// handlers and the compiled static blocks, each stored as a complete
// binary search tree in breadth-first order.

#include "AttribSys/AttribSys.hpp"

namespace Attrib {

extern const uint32_t kTypeHandlerCount;
extern const Type kTypeHandlerIds[];
extern ITypeHandler *const kTypeHandlers[];

struct ClassStaticDesc {
    Key mKey;
    void *mStruct;
    uint32_t mSize;

    static const ClassStaticDesc *GetTable(uint32_t &count);
    static const ClassStaticDesc *GetStatic(Key classKey);
};

// Position of key in a breadth-first search tree of count ascending keys, or count.
inline uint32_t TreeSearch(const uint32_t *keys, uint32_t count, uint32_t key, uint32_t stride = 1) {
    uint32_t i = 0;
    while (i < count) {
        uint32_t k = keys[i * stride];
        if (k == key)
            return i;
        i = k < key ? 2 * i + 2 : 2 * i + 1;
    }
    return count;
}

} // namespace Attrib
