#pragma once
// Parameter blocks handed to the factories of simulated objects: a type key
// (the name hash of the block's class) and the typed block it stands for,
// which begins with this very record. The empty block has type 0.

#include <cstdint>

#include "UCOM/UCrc32.hpp"

namespace Sim {

struct Param {
    UCrc32 mType;
    const void *mSource;
    uint32_t pad;
    uint32_t pad1;

    Param() : mType(), mSource(nullptr), pad(0), pad1(0) {}
    Param(UCrc32 type, const void *source) : mType(type), mSource(source), pad(0), pad1(0) {}

    UCrc32 GetType() const { return mType; }
    const void *GetData() const { return mSource; }
    // The block when it is of type T, else null.
    template <class T> const T *Fetch() const {
        return mType == T::TypeName() ? static_cast<const T *>(mSource) : nullptr;
    }
};

} // namespace Sim
