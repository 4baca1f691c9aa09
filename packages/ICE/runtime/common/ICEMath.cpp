/*
 * Does the engine's trigonometry on 16-bit angles, where 65536 units make a full turn and overflow
 * wraps, along with vectors, matrices, unit conversions, bounded string copies and cubic
 * followers. Sine and cosine fold the angle and sum a short series, while ASin and ATan
 * interpolate in tables fixed at compile time. Matrix products, transposes and inverses are built
 * in a local first, so the output may also be an input. A Cubic1D gets a target and state 2, and
 * Update then moves it there and leaves it in state 0.
 */
#include "ICE/runtime/common/ICEMath.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace ICE {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Arcsine segments: 16 equal segments per region; region 0 covers
// [0, 32768) of |x| x 65536 and each next one half of what is left.
constexpr int kASinRegions = 12;
constexpr int kASinSegments = 16;

struct ASinEntry {
    uint16_t Angle;
    float Slope; // turns per unit of x
};

// The tables are computed by the compiler from their rule: arcsine and
// arctangent in double precision from their series.
constexpr double kPiD = 3.14159265358979323846;

// Newton's iteration, since std::sqrt cannot be counted on in constant expressions. Starting from
// x or 1, whichever is larger, keeps the guess above zero.
constexpr double SqrtD(double x) {
    if (x <= 0.0)
        return 0.0;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 64; ++i)
        r = 0.5 * (r + x / r);
    return r;
}

// atan of x in [0, 1]: halve the angle until the series converges fast.
constexpr double ATanD(double x) {
    int halvings = 0;
    // Uses tan(a/2) = x / (1 + sqrt(1 + x * x)). From x = 1, three halvings give about 0.414,
    // 0.199 and 0.098, and the sum is then multiplied by 8.
    while (x > 0.1 && halvings < 8) {
        x = x / (1.0 + SqrtD(1.0 + x * x));
        ++halvings;
    }
    double term = x, sum = 0.0;
    for (int k = 0; k < 40; ++k) {
        sum += term / (2 * k + 1);
        term *= -x * x;
    }
    return sum * (1 << halvings);
}

constexpr double ASinD(double x) {
    if (x >= 1.0)
        return kPiD / 2.0;
    const double c = SqrtD(1.0 - x * x);
    // Dividing the smaller side by the larger keeps the ratio inside the [0, 1] that ATanD
    // expects.
    return x <= c ? ATanD(x / c) : kPiD / 2.0 - ATanD(c / x);
}

constexpr uint16_t ToAngle(double radians) {
    return static_cast<uint16_t>(static_cast<long long>(radians / (2.0 * kPiD) * 65536.0 + 0.5));
}

struct Tables {
    ASinEntry ASin[kASinRegions * kASinSegments] = {};
    uint16_t ATan[257] = {};

    constexpr Tables() {
        for (int r = 0; r < kASinRegions; ++r) {
            // Region 1 starts at 32768 with a step of 1024, region 11 at 65504 with a step of 1.
            // ASin repeats this arithmetic, so both places must change together.
            const int regionStart = 65536 - (65536 >> r);
            const int step = (65536 >> r) / 2 / kASinSegments;
            for (int s = 0; s < kASinSegments; ++s) {
                // The sixteen steps of region 11 stop at 65520, so the final segment is stretched
                // to reach x = 1.
                const bool last = r == kASinRegions - 1 && s == kASinSegments - 1;
                const double x0 = (regionStart + s * step) / 65536.0;
                const double x1 = last ? 1.0 : (regionStart + (s + 1) * step) / 65536.0;
                const double a0 = ASinD(x0) / (2.0 * kPiD);
                const double a1 = ASinD(x1) / (2.0 * kPiD);
                ASinEntry &e = ASin[r * kASinSegments + s];
                e.Angle = ToAngle(ASinD(x0));
                e.Slope = static_cast<float>((a1 - a0) / (x1 - x0));
            }
        }
        // Entry 256 lets ATan read the neighbour of entry 255 when it interpolates.
        for (int i = 0; i <= 256; ++i)
            ATan[i] = ToAngle(ATanD(i / 256.0));
    }
};

constexpr Tables kTables;
static_assert(kTables.ATan[256] == 0x2000 && kTables.ATan[0] == 0);
static_assert(kTables.ASin[0].Angle == 0);

const Tables &GetTables() {
    return kTables;
}

} // namespace

// Wraps at 32 bits: "A" (65) gives 0xFFFFFFFF * 33 + 65 = 32. A null pointer gives the starting
// value.
uint32_t StringHash(const char *s) {
    uint32_t h = 0xFFFFFFFFu;
    if (s)
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
            h = h * 33u + *p;
    return h;
}

float Sqrt(float x) {
    return x > 0.0f ? std::sqrt(x) : 0.0f;
}

void Clamp(Vector3 *out, const Vector3 *v, const Vector3 *lo, const Vector3 *hi) {
    out->x = Clamp(v->x, lo->x, hi->x);
    out->y = Clamp(v->y, lo->y, hi->y);
    out->z = Clamp(v->z, lo->z, hi->z);
}

// The % operator keeps the sign of a, so -1 with m = 4 leaves -1, which is moved up to 3. A
// modulus below 1 gives 0 instead of a division by zero.
int SignedMod(int a, int m) {
    if (m < 1)
        return 0;
    const int r = a % m;
    return r < 0 ? r + m : r;
}

namespace {
// x folded into [-pi/2, pi/2]; the result's sign when folded by pi.
float Fold(uint16_t a, float *sign) {
    float x = static_cast<float>(a) * kTwoPi / 65536.0f;
    *sign = 1.0f;
    // The last quarter drops a full turn, which changes no sign; the middle half drops pi, which
    // negates both sine and cosine. 0x8000 becomes x = 0 with sign -1, so its cosine is -1.
    if (x >= 1.5f * kPi) {
        x -= kTwoPi;
    } else if (x >= 0.5f * kPi) {
        x -= kPi;
        *sign = -1.0f;
    }
    return x;
}
// Taylor series up to x^9. It is accurate enough only because Fold keeps x within a quarter turn,
// where the error stays near 0.000004.
float SinSeries(float x) {
    const float x2 = x * x;
    return x * (1.0f - x2 / 6.0f * (1.0f - x2 / 20.0f * (1.0f - x2 / 42.0f * (1.0f - x2 / 72.0f))));
}
float CosSeries(float x) {
    const float x2 = x * x;
    return 1.0f -
           x2 / 2.0f * (1.0f - x2 / 12.0f * (1.0f - x2 / 30.0f * (1.0f - x2 / 56.0f * (1.0f - x2 / 90.0f))));
}
} // namespace

float Sin(uint16_t a) {
    float sign;
    const float x = Fold(a, &sign);
    return sign * SinSeries(x);
}

void SinCos(uint16_t a, float *s, float *c) {
    float sign;
    const float x = Fold(a, &sign);
    *s = sign * SinSeries(x);
    *c = sign * CosSeries(x);
}

uint16_t ASin(float x) {
    // The negated test also catches NaN, which gives 0x4000 and does not reach the table.
    if (!(x > -1.0f && x < 1.0f))
        return x < 0.0f ? 0xC000 : 0x4000;
    const float ax = std::fabs(x);
    const int X = bFloatToInt(ax * 65536.0f);
    // The number of leading one bits is the region: 0.75 is 0xC000, with two of them, so region 2,
    // which starts at 49152.
    const int r = Min(std::countl_one(static_cast<uint16_t>(X)), kASinRegions - 1);
    const int regionStart = 65536 - (65536 >> r);
    const int step = (65536 >> r) / 2 / kASinSegments;
    const int s = Min((X - regionStart) / step, kASinSegments - 1);
    const ASinEntry &e = GetTables().ASin[r * kASinSegments + s];
    const float start = static_cast<float>(regionStart + s * step) / 65536.0f;
    // x = 0.5 is the very start of region 1, so its entry alone answers: 5461, a twelfth of a
    // turn. For -0.5 the cast wraps -5461 to 60075.
    const int a = e.Angle + bFloatToInt((ax - start) * e.Slope * 65536.0f);
    return static_cast<uint16_t>(x < 0.0f ? -a : a);
}

// Angle of the vector (x, y), x first, unlike std::atan2. The table covers an eighth of a turn and
// the rest is mirrored: (0, 1) gives 0x4000, (-1, 0) gives 0x8000, (1, -1) gives 0xE000. The zero
// vector gives 0.
uint16_t ATan(float x, float y) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    int a;
    if (ax == ay) {
        a = ax == 0.0f ? 0 : 0x2000;
    } else {
        const float lo = Min(ax, ay);
        const float hi = Max(ax, ay);
        // The cap keeps (r >> 8) + 1 inside the 257 entries. hi is not 0 here, because equal sides
        // were handled above.
        const int r = Min(bFloatToInt(lo / hi * 65536.0f), 65535);
        const uint16_t *t = GetTables().ATan;
        a = t[r >> 8] + (t[(r >> 8) + 1] - t[r >> 8]) * (r & 255) / 256;
        if (ay > ax)
            a = 0x4000 - a;
    }
    if (x < 0.0f)
        a = y >= 0.0f ? 0x8000 - a : 0x8000 + a;
    else if (y < 0.0f)
        a = -a;
    return static_cast<uint16_t>(a);
}

float Dot(const Vector3 *a, const Vector3 *b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float Length(const Vector3 *v) {
    return Sqrt(Dot(v, v));
}

void Cross(Vector3 *out, const Vector3 *a, const Vector3 *b) {
    const Vector3 r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
}

// A vector of length 0 becomes the x axis instead of causing a division by zero.
void Normalize(Vector3 *out, const Vector3 *v) {
    const float l = Length(v);
    if (l > 0.0f)
        *out = {v->x / l, v->y / l, v->z / l};
    else
        *out = {1.0f, 0.0f, 0.0f};
}

void IdentityMatrix(Matrix4 *m) {
    *m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

namespace {
// Row(m, 3)[1] is v3.y; this depends on the rows and their floats lying one after another in the
// struct.
float *Row(Matrix4 *m, int i) {
    return &(&m->v0)[i].x;
}
const float *Row(const Matrix4 *m, int i) {
    return &(&m->v0)[i].x;
}
} // namespace

void MulMatrix(Matrix4 *out, const Matrix4 *a, const Matrix4 *b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += Row(b, i)[k] * Row(a, k)[j];
            Row(&r, i)[j] = s;
        }
    *out = r;
}

void MulMatrix(Vector3 *out, const Matrix4 *m, const Vector3 *p) {
    const Vector3 r = {p->x * m->v0.x + p->y * m->v1.x + p->z * m->v2.x + m->v3.x,
                       p->x * m->v0.y + p->y * m->v1.y + p->z * m->v2.y + m->v3.y,
                       p->x * m->v0.z + p->y * m->v1.z + p->z * m->v2.z + m->v3.z};
    *out = r;
}

void TransposeMatrix(Matrix4 *out, const Matrix4 *m) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            Row(&r, i)[j] = Row(m, j)[i];
    *out = r;
}

// Valid only for a rotation plus a translation: transposing undoes a rotation but not a scale.
void InvertTransformationMatrix(Matrix4 *out, const Matrix4 *m) {
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Row(&r, i)[j] = Row(m, j)[i];
        Row(&r, i)[3] = 0.0f;
    }
    // Reads the transposed rows, so it must follow the loop above. Forward (0, 1, 0), left (-1, 0,
    // 0) and position (5, 0, 0) give the new position (0, 5, 0), which takes (5, 0, 0) back to the
    // origin.
    for (int j = 0; j < 3; ++j)
        Row(&r, 3)[j] = -(m->v3.x * Row(&r, 0)[j] + m->v3.y * Row(&r, 1)[j] + m->v3.z * Row(&r, 2)[j]);
    r.v3.w = 1.0f;
    *out = r;
}

namespace {
void Rotate(Matrix4 *out, const Matrix4 *m, uint16_t a, int axis) {
    float s, c;
    SinCos(a, &s, &c);
    Matrix4 rot;
    IdentityMatrix(&rot);
    // Cyclic order gives all three rotations the same handedness. Axis 2 yields i = 0 and j = 1,
    // so a quarter turn takes (1, 0, 0) to (0, 1, 0).
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    Row(&rot, i)[i] = c;
    Row(&rot, i)[j] = s;
    Row(&rot, j)[i] = -s;
    Row(&rot, j)[j] = c;
    MulMatrix(out, m, &rot);
}
} // namespace

void RotateX(Matrix4 *out, const Matrix4 *m, uint16_t a) {
    Rotate(out, m, a, 0);
}
void RotateY(Matrix4 *out, const Matrix4 *m, uint16_t a) {
    Rotate(out, m, a, 1);
}
void RotateZ(Matrix4 *out, const Matrix4 *m, uint16_t a) {
    Rotate(out, m, a, 2);
}

// Expects a unit quaternion, since its length is not divided out.
void QuatToMatrix(Matrix4 *out, const Quat *q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0},
            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0},
            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0},
            {0, 0, 0, 1}};
}

// Twice the angle with opposite side 15.96 and adjacent side mm, so a longer lens sees less. mm =
// 15.96 gives 2 * 0x2000 = 0x4000, a quarter turn.
uint16_t ConvertLensLengthToFovAngle(float mm) {
    return static_cast<uint16_t>((2 * ATan(mm, 15.96f)) & 0xFFFE);
}

// Six steps double the result: index 0 gives 1, 6 gives 2 and the top index 36 gives 64.
float ConvertApertureNumberToFStop(float n) {
    const int index = Clamp(bFloatToInt(n + 0.5f), 0, 36);
    return std::exp2(static_cast<float>(index) / 6.0f);
}

void HSV2RGB(float h, float s, float v, float *r, float *g, float *b) {
    // A hue of exactly one is the sextant after the last: red again.
    if (bFloatToInt(6.0f * h) == 6) {
        *r = v;
        *g = v * (1.0f - s);
        *b = v * (1.0f - s);
        return;
    }
    ::HSV2RGB(h, s, v, r, g, b);
}

void StrCpy(char *dst, const char *src, int size) {
    StrNCpy(dst, src, size, size);
}

// Terminates dst whenever it has room and does not pad: "camera" with n = 10 and size = 4 becomes
// "cam". A null src gives an empty string.
void StrNCpy(char *dst, const char *src, int n, int size) {
    if (!dst || size <= 0)
        return;
    int i = 0;
    const int limit = Min(n, size - 1);
    for (; src && i < limit && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void Cubic1D::MakeCoeffs() {
    const float d = mValDesired - mVal;
    mCoeff[3] = mVal;
    mCoeff[2] = mDVal;
    mCoeff[1] = 3.0f * d - mDValDesired - 2.0f * mDVal;
    mCoeff[0] = mDVal + mDValDesired - 2.0f * d;
}

void Cubic1D::Update(float dt) {
    if (mState == 0)
        return;
    // Restarts from the current value and slope, so a target changed midway causes no jump. With
    // mFlags set the state stays 2 and the curve is rebuilt on the next call too.
    if (mState == 2) {
        mTime = 0.0f;
        if (mFlags == 0)
            mState = 1;
        MakeCoeffs();
    }
    if (mDuration > 0.001f)
        mTime += dt / mDuration;
    else
        mTime = 1.0f;
    // Landing on the stored target avoids the rounding of the cubic.
    if (mTime >= 1.0f) {
        mTime = 1.0f;
        mVal = mValDesired;
        mDVal = mDValDesired;
        mState = 0;
    } else {
        mVal = GetVal(mTime);
        mDVal = GetDVal(mTime);
    }
}

// Only an axis whose target differs from its current value is restarted; the others keep their
// state.
void Cubic3D::SetValDesired(const Vector3 *v) {
    Cubic1D *axes[3] = {&x, &y, &z};
    const float values[3] = {v->x, v->y, v->z};
    for (int i = 0; i < 3; ++i) {
        axes[i]->mValDesired = values[i];
        if (values[i] != axes[i]->mVal)
            axes[i]->mState = 2;
    }
}

void Cubic3D::GetVal(Vector3 *out) const {
    *out = {x.mVal, y.mVal, z.mVal};
}

void Cubic3D::Update(float dt) {
    x.Update(dt);
    y.Update(dt);
    z.Update(dt);
}

// As this is noexcept, a null from Alloc makes the new expression yield null without running the
// constructor, so callers must check.
void *Cubic3D::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Cubic3D");
}
void Cubic3D::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Cubic3D");
}

} // namespace ICE
