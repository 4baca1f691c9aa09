#pragma once
// The value type of every tuning curve in the attribute database: a cubic
// spline through knots normalised to [0, 1], scaled to an input and an output
// range. A curve either points into attribute data, which it never frees, or
// owns copies of its arrays made by Clone.

#include "Math/Spline.hpp"
#include "Nokra/bPtr32.hpp"

#include <algorithm>
#include <climits>

#include <cstdint>

// A float array and its length; the array lives in the arena, like the
// attribute data it usually points into.
struct VariableArray {
    bPtr32<float> mArray;
    uint32_t mLength;

    // The elements, or null when there are none.
    const float *Data() const { return mLength ? mArray.get() : nullptr; }
    // The elements that can be read.
    uint32_t Length() const { return mArray.get() ? mLength : 0u; }
};
static_assert(sizeof(VariableArray) == 8);

// Copying a curve makes an owning copy and moving hands the arrays over, so
// no two curves ever own the same arrays.
struct Curve {
    float xMin;
    float xMax;
    float yMin;
    float yMax;
    VariableArray X;
    VariableArray Y;
    VariableArray Y2;
    uint32_t allocatedMemory; // the three arrays belong to this curve

    Curve();
    ~Curve() { Clean(); }
    Curve(const Curve &other);
    Curve(Curve &&other) noexcept;
    Curve &operator=(const Curve &other);
    Curve &operator=(Curve &&other) noexcept;

    // Frees the arrays the curve owns; afterwards it owns nothing. A curve
    // that does not own its arrays is left as it is.
    void Clean();
    // Makes this curve an owning copy of the source.
    void Clone(const Curve &source);
    // Makes this curve own three zeroed arrays of n knots, keeping its
    // ranges; false, owning none, when there is no memory for them.
    bool Allocate(uint32_t n);

    // Flat at the end values outside [xMin, xMax]; a curve without knots reads yMin.
    float GetValue(float x) const {
        const float *x0 = X.mArray.get();
        const float *y0 = Y.mArray.get();
        const float *y2 = Y2.mArray.get();
        // Arrays shorter than X would be read past their end: use the shortest.
        uint32_t n = std::min({x0 ? X.mLength : 0u, y0 ? Y.mLength : 0u, y2 ? Y2.mLength : 0u});
        n = std::min(n, static_cast<uint32_t>(INT_MAX));
        return Math::splint(x, xMin, xMax, yMin, yMax, x0, y0, y2, static_cast<int>(n));
    }

private:
    void TakeFrom(Curve &other);
};
static_assert(sizeof(Curve) == 44);
