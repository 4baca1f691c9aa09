#pragma once
// Parameter blocks handed to the factories of simulated objects and
// activities: a type key, then the block's own fields.

#include "UCOM/UCrc32.hpp"

namespace Sim {

struct Param {
    UCrc32 mType;
    const void *mSource; // the block itself

    Param(UCrc32 type, const void *source) : mType(type), mSource(source) {}
    // The block when it is of type T, else null.
    template <class T> const T *Fetch() const {
        return mType == T::TypeName() ? static_cast<const T *>(mSource) : nullptr;
    }
};

} // namespace Sim
