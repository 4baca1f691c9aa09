#pragma once
// A live count per class: each object of a class that derives from
// Countable<T> counts itself while it exists.

#include <cstdint>

namespace UTL {

template <typename T> class Countable {
public:
    static uint32_t Count() { return _mCount; }

    static constinit inline uint32_t _mCount = 0;

protected:
    Countable() { ++_mCount; }
    Countable(const Countable &) { ++_mCount; }
    Countable &operator=(const Countable &) { return *this; }
    ~Countable() { --_mCount; }
};

} // namespace UTL
