/*
 * Solves, blends, bends and inverts cubic curves kept as parallel arrays of knots, values and
 * second derivatives. spline computes the second derivatives that splint needs to read a curve, so
 * blending, deforming and inverting finish with it, using natural ends. Knots and values stay
 * normalised while separate minima and maxima carry the actual units, so offsets and blends are
 * first brought to one common scale. Work arrays come from TempFloats, and spline leaves y2
 * unwritten when that allocation fails.
 */
#include "Math/Spline.hpp"

#include "Nokra/FastMem.hpp"

#include <cstdint>

namespace {

constexpr float kNaturalSlope = 1e30f;

// Scratch floats from the small-block allocator, given back on scope exit.
class TempFloats {
public:
    // A count of zero or less allocates nothing and leaves the object false, so a caller for whom
    // zero is valid has to test the count too, as blendSplines does.
    TempFloats(int n, const char *name) : mBytes(n > 0 ? static_cast<uint32_t>(n) * 4u : 0u), mName(name) {
        mData = mBytes ? static_cast<float *>(gFastMem.Alloc(mBytes, name)) : nullptr;
    }
    ~TempFloats() {
        if (mData)
            gFastMem.Free(mData, mBytes, mName);
    }
    // A copy would free the same block a second time.
    TempFloats(const TempFloats &) = delete;
    TempFloats &operator=(const TempFloats &) = delete;

    float *get() const { return mData; }
    explicit operator bool() const { return mData != nullptr; }
    float &operator[](int i) const { return mData[i]; }

private:
    uint32_t mBytes;
    const char *mName;
    float *mData;
};

} // namespace

namespace Math {

// Solves a tridiagonal system in one forward and one backward sweep. x must rise strictly, as its
// differences are divisors. Knots 0, 0.5, 1 with values 0, 1, 0 and natural ends give second
// derivatives 0, -12, 0.
void spline(const float *x, const float *y, int n, float yp1, float ypn, float *y2) {
    if (n < 1)
        return;
    // One knot has no interval to solve over.
    if (n < 2) {
        y2[0] = 0.0f;
        return;
    }
    TempFloats u(n, "Math::spline");
    if (!u)
        return;
    if (yp1 > 999.0f) {
        y2[0] = 0.0f;
        u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    }
    for (int i = 1; i < n - 1; ++i) {
        // y2 holds elimination factors until the backward sweep replaces them. With rising x, sig
        // lies between 0 and 1 and p stays above 1.
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn;
    float un;
    if (ypn > 999.0f) {
        qn = 0.0f;
        un = 0.0f;
    } else {
        qn = 0.5f;
        un = (3.0f / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    // Runs downwards because each entry needs the finished value of the next one.
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

void blendSplines(const float *xa, const float *ya, const float *y2a, float xminA, float xmaxA, float yminA,
                  float ymaxA, int nA, const float *xb, const float *yb, const float * /*y2b*/, float xminB,
                  float xmaxB, float yminB, float ymaxB, int nB, float w, float *xOut, float *yOut,
                  float *y2Out, float &xminOut, float &xmaxOut, float &yminOut, float &ymaxOut, int nOut) {
    if (nOut < 1)
        return;
    if (nA < 0)
        nA = 0;
    if (nB < 0)
        nB = 0;

    // B's values in A's value range. A flat A (no range) reads its yMin
    // everywhere; both are then blended over a unit range above that.
    const bool flatA = ymaxA == yminA;
    const float rangeA = flatA ? 1.0f : ymaxA - yminA;
    TempFloats yB(nB, "Math::blendSplines");
    TempFloats y2B(nB, "Math::blendSplines");
    const int most = nA + nB;
    TempFloats mx(most, "Math::blendSplines");
    TempFloats my(most, "Math::blendSplines");
    TempFloats my2(most, "Math::blendSplines");
    if ((nB && (!yB || !y2B)) || (most && (!mx || !my || !my2)))
        return;
    // With A over 100 to 300 and B over 200 to 400, B's 0.5 means 300 and becomes (100 + 200 *
    // 0.5) / 200 = 1. Values of yB may therefore leave [0, 1].
    for (int j = 0; j < nB; ++j)
        yB[j] = (yminB - yminA + (ymaxB - yminB) * yb[j]) / rangeA;
    // The caller's second derivatives belong to B's own scale, so they are solved again for yB.
    spline(xb, yB.get(), nB, kNaturalSlope, kNaturalSlope, y2B.get());

    // Merge the knots while both lists last.
    int i = 0;
    int j = 0;
    int m = 0;
    // Each step takes the smaller knot and reads the other curve there. Equal knots advance both
    // lists, since a repeated x would give spline a zero divisor. If either curve has no knots, m
    // stays 0 and splint returns yminA for every output.
    while (i < nA && j < nB) {
        float x;
        float va;
        float vb;
        if (xa[i] == xb[j]) {
            x = xa[i];
            va = ya[i];
            vb = yB[j];
            ++i;
            ++j;
        } else if (xa[i] < xb[j]) {
            x = xa[i];
            va = ya[i];
            vb = splint(x, 0.0f, 1.0f, 0.0f, 1.0f, xb, yB.get(), y2B.get(), nB);
            ++i;
        } else {
            x = xb[j];
            va = splint(x, 0.0f, 1.0f, 0.0f, 1.0f, xa, ya, y2a, nA);
            vb = yB[j];
            ++j;
        }
        if (flatA)
            va = 0.0f;
        mx[m] = x;
        my[m] = va * (1.0f - w) + vb * w;
        ++m;
    }
    spline(mx.get(), my.get(), m, kNaturalSlope, kNaturalSlope, my2.get());

    float lo = 1e12f;
    float hi = -1e12f;
    for (int k = 0; k < nOut; ++k) {
        const float x = static_cast<float>(k) / static_cast<float>(nOut);
        // Reading over yminA to yminA + rangeA turns the blend back into actual units, so lo and
        // hi become the new value range.
        const float y = splint(x, 0.0f, 1.0f, yminA, yminA + rangeA, mx.get(), my.get(), my2.get(), m);
        xOut[k] = x;
        yOut[k] = y;
        if (y < lo)
            lo = y;
        if (y > hi)
            hi = y;
    }
    yminOut = lo;
    ymaxOut = hi;
    const float range = hi - lo;
    for (int k = 0; k < nOut; ++k) {
        if (range != 0.0f)
            yOut[k] = (yOut[k] - lo) / range;
        else if (hi != 0.0f)
            yOut[k] = yOut[k] / hi;
        else
            yOut[k] = 0.0f;
    }
    xminOut = (1.0f - w) * xminA + w * xminB;
    xmaxOut = (1.0f - w) * xmaxA + w * xmaxB;
    // Solved after the rescaling, because second derivatives scale with y.
    spline(xOut, yOut, nOut, kNaturalSlope, kNaturalSlope, y2Out);
}

bool deformSpline(const float *x, const float *y, const float * /*y2*/, float xmin, float xmax, float ymin,
                  float ymax, int n, float d0, float d1, float *xOut, float *yOut, float *y2Out,
                  float &xminOut, float &xmaxOut, float &yminOut, float &ymaxOut, int nOut) {
    if (n < 0 || nOut < n)
        return false;
    float range = ymax - ymin;
    if (range == 0.0f)
        range = ymax;
    for (int i = 0; i < n; ++i) {
        xOut[i] = x[i];
        // The line is in actual units, so it is divided by the value range: with d0 = 0, d1 = 50
        // and a range of 200, the knot at 0.5 rises by 25 / 200 = 0.125. The output keeps the old
        // range, so its values may pass 1.
        const float offset = range != 0.0f ? ((1.0f - x[i]) * d0 + x[i] * d1) / range : 0.0f;
        yOut[i] = y[i] + offset;
    }
    xminOut = xmin;
    xmaxOut = xmax;
    yminOut = ymin;
    ymaxOut = ymax;
    spline(xOut, yOut, n, kNaturalSlope, kNaturalSlope, y2Out);
    return true;
}

bool invertSpline(const float *x, const float *y, const float * /*y2*/, float xmin, float xmax, float ymin,
                  float ymax, int n, float *xOut, float *yOut, float *y2Out, float &xminOut, float &xmaxOut,
                  float &yminOut, float &ymaxOut, int capacity) {
    if (n < 1 || capacity < n)
        return false;
    // Written before the monotonic test, so a false from that test still leaves new ranges behind.
    xminOut = ymin;
    xmaxOut = ymax;
    yminOut = xmin;
    ymaxOut = xmax;
    if (n == 1) {
        xOut[0] = y[0];
        yOut[0] = x[0];
        y2Out[0] = 0.0f;
        return true;
    }
    if (n == 2) {
        const int first = y[1] < y[0] ? 1 : 0;
        xOut[0] = y[first];
        yOut[0] = x[first];
        xOut[1] = y[1 - first];
        yOut[1] = x[1 - first];
        spline(xOut, yOut, 2, kNaturalSlope, kNaturalSlope, y2Out);
        return true;
    }
    const bool increasing = y[1] > y[0];
    // The loop below starts at the third value, so without this test 5, 5, 4 would pass as
    // falling.
    if (y[1] == y[0])
        return false;
    for (int i = 2; i < n; ++i) {
        if (increasing ? !(y[i] > y[i - 1]) : !(y[i] < y[i - 1]))
            return false;
    }
    for (int i = 0; i < n; ++i) {
        // A falling curve is copied backwards, since the new knots must rise for spline and for
        // the search in splint.
        const int from = increasing ? i : n - 1 - i;
        xOut[i] = y[from];
        yOut[i] = x[from];
    }
    spline(xOut, yOut, n, kNaturalSlope, kNaturalSlope, y2Out);
    return true;
}

} // namespace Math
