#pragma once
// Natural cubic curves over knots normalised to [0, 1] in x and y, with the
// ranges that map them to actual values (attribute curves and the blending
// of physics upgrades).

namespace Math {

// A boundary slope above 999 selects the natural end (second derivative 0).
void spline(const float *x, const float *y, int n, float yp1, float ypn, float *y2);

// Inline: curves are read in the inner loops of the performance model.
inline float splint(float x, float xmin, float xmax, float ymin, float ymax, const float *xa, const float *ya,
                    const float *y2a, int n) {
    if (xmin == xmax)
        return (ymin + ymax) / 2.0f;
    // A curve without knots reads as its lowest value.
    if (n < 1)
        return ymin;
    if (x > xmax)
        return ymin + ya[n - 1] * (ymax - ymin);
    if (x < xmin)
        return ymin + ya[0] * (ymax - ymin);
    const float u = (x - xmin) / (xmax - xmin);
    int klo = 0;
    int khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) >> 1;
        // A branch, not a conditional move: successive reads mostly fall in
        // the same interval, which the predictor learns, while conditional
        // moves put every comparison on the way to the value.
        if (xa[k] > u) {
            khi = k;
            asm("");
        } else {
            klo = k;
        }
    }
    const float h = xa[khi] - xa[klo];
    if (h == 0.0f)
        return 0.0f;
    const float a = (xa[khi] - u) / h;
    const float b = (u - xa[klo]) / h;
    const float y = a * ya[klo] + b * ya[khi] +
                    ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) * 0.16666667f;
    return ymin + y * (ymax - ymin);
}

// Weight 0 gives curve A, 1 curve B; the result has nOut knots at k / nOut.
void blendSplines(const float *xa, const float *ya, const float *y2a, float xminA, float xmaxA, float yminA,
                  float ymaxA, int nA, const float *xb, const float *yb, const float *y2b, float xminB,
                  float xmaxB, float yminB, float ymaxB, int nB, float w, float *xOut, float *yOut,
                  float *y2Out, float &xminOut, float &xmaxOut, float &yminOut, float &ymaxOut, int nOut);

// Adds a straight line from d0 at the start to d1 at the end, in actual units.
// False, writing nothing, when the output has room for fewer than n knots.
bool deformSpline(const float *x, const float *y, const float *y2, float xmin, float xmax, float ymin,
                  float ymax, int n, float d0, float d1, float *xOut, float *yOut, float *y2Out,
                  float &xminOut, float &xmaxOut, float &yminOut, float &ymaxOut, int nOut);

// The inverse function; false when the values are not strictly monotonic or
// the output has less than n places.
bool invertSpline(const float *x, const float *y, const float *y2, float xmin, float xmax, float ymin,
                  float ymax, int n, float *xOut, float *yOut, float *y2Out, float &xminOut, float &xmaxOut,
                  float &yminOut, float &ymaxOut, int capacity);

} // namespace Math
