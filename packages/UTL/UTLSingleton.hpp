#pragma once
// The one object of a class: mInstance points at it while it exists.

#include "UTL/UTLBase.hpp"

namespace UTL {

template <typename T> class Singleton {
public:
    static T *Get() { return mInstance; }
    static bool Exists() { return mInstance != nullptr; }

    static constinit inline T *mInstance = nullptr;

protected:
    Singleton() { mInstance = _DerivedFromBase<T>(this); }
    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;
    ~Singleton() {
        if (mInstance == _DerivedFromBase<T>(this))
            mInstance = nullptr;
    }
};

} // namespace UTL
