#pragma once

#include <cstddef>

namespace UTL {

// The derived object that a base subobject belongs to. A static_cast down
// from `this` inside a base's constructor or destructor is not allowed (the
// object is not a T yet, or any more), so the base offset is measured on
// unconstructed storage instead.
template <typename T, typename Base> T *_DerivedFromBase(Base *base) {
    alignas(T) static unsigned char probe[sizeof(T)];
    T *t = reinterpret_cast<T *>(probe);
    Base *b = t;
    std::ptrdiff_t offset = reinterpret_cast<unsigned char *>(b) - probe;
    return reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(base) - offset);
}

} // namespace UTL
