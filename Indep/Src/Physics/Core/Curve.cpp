/*
 * Keeps track of who owns a curve's three knot arrays, so that owned arrays go back to the
 * allocator and borrowed attribute data is left alone. The allocatedMemory flag decides: Clean
 * frees only when it is set. Clone and Allocate clean up first and then set it, while a move
 * carries it over with the arrays and clears it in the source.
 */
#include "Physics/Core/Curve.hpp"

#include "Math/Spline.hpp"
#include "Nokra/FastMem.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char *const kArrayNames[3] = {"Curve::Clone::X.mArray", "Curve::Clone::Y.mArray",
                                    "Curve::Clone::Y2.mArray"};

// Forgets the array without freeing it, so an owned array has to be freed first.
void Clear(VariableArray &a) {
    a.mArray.Offset = 0;
    a.mLength = 0;
}

} // namespace

Curve::Curve() : xMin(0.0f), xMax(0.0f), yMin(0.0f), yMax(0.0f), X(), Y(), Y2(), allocatedMemory(0) {
    Clear(X);
    Clear(Y);
    Clear(Y2);
}

Curve::Curve(const Curve &other) : Curve() {
    Clone(other);
}

Curve::Curve(Curve &&other) noexcept : Curve() {
    TakeFrom(other);
}

Curve &Curve::operator=(const Curve &other) {
    if (this != &other)
        Clone(other);
    return *this;
}

Curve &Curve::operator=(Curve &&other) noexcept {
    if (this != &other) {
        Clean();
        TakeFrom(other);
    }
    return *this;
}

// Overwrites the arrays without freeing them, so the target must own none by now: the move
// constructor starts empty and move assignment calls Clean first.
void Curve::TakeFrom(Curve &other) {
    xMin = other.xMin;
    xMax = other.xMax;
    yMin = other.yMin;
    yMax = other.yMax;
    X = other.X;
    Y = other.Y;
    Y2 = other.Y2;
    allocatedMemory = other.allocatedMemory;
    other.allocatedMemory = 0;
    Clear(other.X);
    Clear(other.Y);
    Clear(other.Y2);
}

void Curve::Clean() {
    if (!allocatedMemory)
        return;
    VariableArray *arrays[3] = {&X, &Y, &Y2};
    for (int i = 0; i < 3; ++i) {
        // The size given to Free is rebuilt from mLength, so the length of an owned array must
        // stay as it was allocated.
        if (float *p = arrays[i]->mArray.get())
            gFastMem.Free(p, arrays[i]->mLength * static_cast<uint32_t>(sizeof(float)), kArrayNames[i]);
        Clear(*arrays[i]);
    }
    allocatedMemory = 0;
}

void Curve::Clone(const Curve &source) {
    if (this == &source)
        return;
    Clean();
    xMin = source.xMin;
    xMax = source.xMax;
    yMin = source.yMin;
    yMax = source.yMax;
    const VariableArray *from[3] = {&source.X, &source.Y, &source.Y2};
    VariableArray *to[3] = {&X, &Y, &Y2};
    for (int i = 0; i < 3; ++i) {
        Clear(*to[i]);
        const uint32_t n = from[i]->Length();
        // An array that is empty, too long for a 32-bit byte count or refused by the allocator
        // stays empty in the copy, and GetValue then finds no knots.
        if (n == 0 || n > UINT32_MAX / sizeof(float))
            continue;
        float *p =
            static_cast<float *>(gFastMem.Alloc(n * static_cast<uint32_t>(sizeof(float)), kArrayNames[i]));
        if (!p)
            continue;
        std::memcpy(p, from[i]->Data(), n * sizeof(float));
        to[i]->mArray.set(p);
        to[i]->mLength = n;
    }
    allocatedMemory = 1;
}

bool Curve::Allocate(uint32_t n) {
    Clean();
    Clear(X);
    Clear(Y);
    Clear(Y2);
    // Set before anything is allocated, because the Clean in the failure branch does nothing
    // without it and the arrays already obtained would leak.
    allocatedMemory = 1;
    if (n == 0)
        return true;
    if (n > UINT32_MAX / sizeof(float))
        return false;
    VariableArray *to[3] = {&X, &Y, &Y2};
    for (int i = 0; i < 3; ++i) {
        float *p =
            static_cast<float *>(gFastMem.Alloc(n * static_cast<uint32_t>(sizeof(float)), kArrayNames[i]));
        if (!p) {
            Clean();
            return false;
        }
        std::memset(p, 0, n * sizeof(float));
        to[i]->mArray.set(p);
        to[i]->mLength = n;
    }
    return true;
}
