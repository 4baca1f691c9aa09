/*
 * Loads spline records in place from a chunk and evaluates them as Catmull-Rom curves. Loading
 * locates each record and its points, checks them, sets the record's pointers and lists it;
 * unloading finds the same addresses again and takes them off the list. Evaluation maps the
 * parameter to a segment and a fraction, then blends four neighbouring points. Extra points beyond
 * both ends let the outer segments use the same blend, and a dirty flag has them rebuilt before
 * the next evaluation. The w component carries the distance along the curve once the length has
 * been calibrated.
 */
#include "Math/QuickSpline.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cmath>
#include <cstring>

bPtr32<bMatrix4> OverhauserBasisMatricies = {0};
bPList<QuickSpline> LoadedSplineList;

namespace {

bool BasisMatriciesInited = false;

bVector4 Row(float a, float b, float c, float d) {
    return bVector4(a, b, c, d);
}

bVector4 Scaled(const bVector4 &v, float s) {
    return bVector4(v.x * s, v.y * s, v.z * s, v.w * s);
}

bVector4 Zero() {
    return bVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

// a + (a - b) * s
bVector4 Continue(const bVector4 &a, const bVector4 &b, float s) {
    return bVector4(a.x + (a.x - b.x) * s, a.y + (a.y - b.y) * s, a.z + (a.z - b.z) * s,
                    a.w + (a.w - b.w) * s);
}

// Rounds up to a multiple of 16: 0x100C becomes 0x1010, and an aligned address stays.
uintptr_t Align16(uintptr_t p) {
    return (p + 15u) & ~static_cast<uintptr_t>(15u);
}

} // namespace

void InitBasisMatricies() {
    if (BasisMatriciesInited)
        return;
    // The matrices are referred to from loaded records, so they live in the arena.
    auto *m = static_cast<bMatrix4 *>(
        bMalloc(3 * static_cast<int>(sizeof(bMatrix4)), MEMORY_FLAG_TOP | bMemoryAlignmentFlags(16)));
    // The flag is still false here, so a later load tries the allocation again.
    if (!m)
        return;
    // Catmull-Rom weights of P(i-1) ... P(i+2), rows for t^3, t^2, t, 1.
    bMatrix4 &pos = m[0];
    pos.v0 = Row(-0.5f, 1.5f, -1.5f, 0.5f);
    pos.v1 = Row(1.0f, -2.5f, 2.0f, -0.5f);
    pos.v2 = Row(-0.5f, 0.0f, 0.5f, 0.0f);
    pos.v3 = Row(0.0f, 1.0f, 0.0f, 0.0f);
    // Differentiating moves each row down one power: the t^3 weights times 3 become the t^2 row,
    // the t^2 weights times 2 the t row. The matrices must stay in the order position, first,
    // second derivative, because GetPoint adds the derivative number to the base pointer.
    bMatrix4 &d1 = m[1];
    d1.v0 = Zero();
    d1.v1 = Scaled(pos.v0, 3.0f);
    d1.v2 = Scaled(pos.v1, 2.0f);
    d1.v3 = pos.v2;
    bMatrix4 &d2 = m[2];
    d2.v0 = Zero();
    d2.v1 = Zero();
    d2.v2 = Scaled(pos.v0, 6.0f);
    d2.v3 = Scaled(pos.v1, 2.0f);
    OverhauserBasisMatricies.set(m);
    BasisMatriciesInited = true;
}

void QuickSpline::MemoryImageLoad(bVector4 *points) {
    pControlPointBuffer.set(points);
    // Index 0 is the second vector in the buffer, which makes Point(-1) valid.
    pControlPoints.set(points + 1);
    // The end points stored in the data are used as they are until something marks them dirty.
    ControlPointsDirty = 0;
    InitBasisMatricies();
    if (BasisType == QUICKSPLINE_OVERHAUSER)
        pBasisMatricies = OverhauserBasisMatricies;
    else
        pBasisMatricies.Offset = 0;
}

void QuickSpline::EvaluateSpline(bVector4 *out, float t, const bMatrix4 *matrix, const bVector4 *points) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float *r0 = &matrix->v0.x;
    const float *r1 = &matrix->v1.x;
    const float *r2 = &matrix->v2.x;
    const float *r3 = &matrix->v3.x;
    float w[4];
    // Each weight is a cubic in t; at t = 0.5 the position weights are -1/16, 9/16, 9/16 and
    // -1/16. The row pointers rely on x, y, z and w lying next to each other.
    for (int j = 0; j < 4; ++j)
        w[j] = t3 * r0[j] + t2 * r1[j] + t * r2[j] + r3[j];
    bVector4 r = Zero();
    for (int k = 0; k < 4; ++k) {
        r.x += w[k] * points[k].x;
        r.y += w[k] * points[k].y;
        r.z += w[k] * points[k].z;
        r.w += w[k] * points[k].w;
    }
    *out = r;
}

// Brings the parameter into the range the end type allows. A loop with MaxParam 4 turns -1 into 3,
// a line holds the parameter at its ends, and an extrapolated spline takes it unchanged.
float QuickSpline::ClampParam(float t) const {
    switch (EndPointType) {
    case QUICKSPLINE_LOOP: {
        float u = std::fmod(t, MaxParam);
        // A negative parameter wraps as well instead of reaching before the buffer.
        if (u < 0.0f)
            u += MaxParam;
        return u;
    }
    case QUICKSPLINE_LINE: {
        float u = t > MinParam ? t : MinParam;
        float top = MaxParam - 1e-7f;
        return u < top ? u : top;
    }
    default:
        return t;
    }
}

// Rebuilds the points outside 0 ... n - 1 from the real ones. It must follow a change to the
// points or to Length, as the w values of loop and line ends depend on both.
void QuickSpline::FixupEndpoints() {
    const int n = NumControlPoints;
    if (n < 1 || !pControlPoints)
        return;
    const float L = Length;
    switch (EndPointType) {
    case QUICKSPLINE_LOOP:
        Point(-1) = Point(n - 1);
        Point(n) = Point(0);
        Point(n + 1) = Point(1);
        if (L != 0.0f) {
            // The copies are shifted by one lap so that w keeps rising across the seam: with
            // Length 40 and a last w of 30, Point(-1).w is -10.
            Point(-1).w = Point(n - 1).w - L;
            Point(n).w = Point(0).w + L;
            Point(n + 1).w = Point(1).w + L;
        }
        break;
    case QUICKSPLINE_LINE:
        Point(-1) = Point(0);
        Point(n) = Point(n - 1);
        if (L != 0.0f) {
            // The end distances are mirrored, the first about 0 and the last about Length.
            Point(-1).w = -Point(1).w;
            Point(n).w = 2.0f * L - Point(n - 1).w;
        }
        break;
    case QUICKSPLINE_EXTRAPOLATED:
        Point(-1) = Continue(Point(0), Point(1), 1.0f);
        Point(n) = Continue(Point(n - 1), Point(n - 2), 1.0f);
        break;
    }
}

// Fills out with the four points from index first on, extending the end segments in a straight
// line. With four points, index 6 gives P3 + 3 * (P3 - P2). Indices -1 and n are read from the
// buffer, so FixupEndpoints must have run.
void QuickSpline::GenerateExtrapolatedControlPoints(bVector4 *out, int first) {
    const int n = NumControlPoints;
    for (int k = 0; k < 4; ++k) {
        const int j = first + k;
        if (j < -1)
            out[k] = Continue(Point(0), Point(1), static_cast<float>(-j));
        else if (j > n)
            out[k] = Continue(Point(n - 1), Point(n - 2), static_cast<float>(j - n + 1));
        else
            out[k] = Point(j);
    }
}

// Derivatives 0 to 2 are with respect to the spline parameter, not distance. A spline without
// points or basis, or another derivative number, gives a zero vector.
void QuickSpline::GetPoint(bVector4 *out, float t, int derivative) {
    if (ControlPointsDirty) {
        FixupEndpoints();
        ControlPointsDirty = 0;
    }
    const int n = NumControlPoints;
    const bMatrix4 *basis = pBasisMatricies.get();
    if (n < 1 || !pControlPoints || !basis || derivative < 0 || derivative > 2) {
        *out = Zero();
        return;
    }
    const float u = ClampParam(t);
    // Parameter 2.25 means segment 2 at fraction 0.25, blending points 1 to 4. Floor also keeps
    // the fraction non-negative for parameters below 0.
    const float fl = std::floor(u);
    int i = bFloatToInt(fl);
    const float f = u - fl;
    const bMatrix4 *matrix = basis + derivative;
    // Segments 0 ... n - 2 need points no further than n, which the buffer holds; the others need
    // generated ones.
    if (EndPointType == QUICKSPLINE_EXTRAPOLATED && (i < 0 || i > n - 2)) {
        // Far out the segment number saturates; the points stay finite.
        if (i < -0x10000)
            i = -0x10000;
        if (i > n + 0x10000)
            i = n + 0x10000;
        bVector4 temp[4];
        GenerateExtrapolatedControlPoints(temp, i - 1);
        EvaluateSpline(out, f, matrix, temp);
        return;
    }
    // Parameters that the range checks at load time should rule out (NaN).
    if (i < 0)
        i = 0;
    // With i in 0 ... n - 1 the four points span -1 ... n + 1 at most, exactly the n + 3 vectors
    // of the buffer.
    if (i > n - 1)
        i = n - 1;
    EvaluateSpline(out, f, matrix, &Point(i - 1));
}

// Measures the curve by summing straight chords, steps per segment, and stores the running
// distance in each point's w. Four loop segments of length 10 give w values 0, 10, 20, 30 and
// Length 40. More steps bring the sum closer to the true length.
void QuickSpline::CalibrateLength(int steps) {
    const int n = NumControlPoints;
    if (n < 1 || !pControlPoints)
        return;
    if (steps < 1)
        steps = 1;
    float s = 0.0f;
    // An extrapolated spline has one segment fewer than points; its last point still receives a w.
    const int last = EndPointType == QUICKSPLINE_EXTRAPOLATED ? n - 1 : n;
    for (int i = 0; i < n; ++i) {
        Point(i).w = s;
        ControlPointsDirty = 1;
        const bool below =
            EndPointType == QUICKSPLINE_EXTRAPOLATED ? i < last : static_cast<float>(i) < MaxParam;
        if (!below)
            continue;
        bVector4 prev;
        GetPoint(&prev, static_cast<float>(i), 0);
        for (int k = 1; k <= steps; ++k) {
            bVector4 p;
            GetPoint(&p, static_cast<float>(i) + static_cast<float>(k) / static_cast<float>(steps), 0);
            const float dx = p.x - prev.x;
            const float dy = p.y - prev.y;
            const float dz = p.z - prev.z;
            // w is left out of the distance, so rewriting it during the walk does not disturb the
            // measurement.
            s += std::sqrt(dx * dx + dy * dy + dz * dz);
            prev = p;
        }
    }
    Length = s;
    // Length must be set first, because the end points derive their w from it.
    FixupEndpoints();
    ControlPointsDirty = 0;
}

namespace {

// Finds the record and point buffer of one child chunk; null when they do not
// lie inside its payload or the record's sizes and ranges cannot be used.
QuickSpline *LocateSpline(bChunk *child, bVector4 **pointsOut, const char **problem) {
    *problem = nullptr;
    const int size = child->GetSize();
    if (size < 8) {
        *problem = "chunk too small for its header words";
        return nullptr;
    }
    char *payload = child->GetData();
    const uintptr_t base = reinterpret_cast<uintptr_t>(payload);
    uint32_t pointOffset;
    std::memcpy(&pointOffset, payload + 4, 4);
    // Alignment applies to the address in memory, not to the offset in the chunk: with base 0x1004
    // the record starts at 0x1010, offset 12.
    const uint64_t recordAt = Align16(base + 8) - base;
    // The record must be known to fit before NumControlPoints is read from it below.
    if (recordAt + sizeof(QuickSpline) > static_cast<uint64_t>(size)) {
        *problem = "record lies past the end of the chunk";
        return nullptr;
    }
    auto *spline = reinterpret_cast<QuickSpline *>(payload + recordAt);
    // Computed in 64 bits, so a huge pointOffset cannot wrap round and pass the size check.
    const uint64_t pointsAt =
        ((static_cast<uint64_t>(base) + pointOffset + 16u + 15u) & ~static_cast<uint64_t>(15u)) - base;
    // The three additional vectors are the end points at -1, n and n + 1.
    const uint64_t pointBytes = (static_cast<uint64_t>(spline->NumControlPoints) + 3u) * sizeof(bVector4);
    if (pointsAt + pointBytes > static_cast<uint64_t>(size)) {
        *problem = "point buffer lies past the end of the chunk";
        return nullptr;
    }
    // Setting up the end points writes to the buffer, so an overlap would overwrite the record's
    // own fields.
    if (pointsAt < recordAt + sizeof(QuickSpline) && recordAt < pointsAt + pointBytes) {
        *problem = "point buffer overlaps the record";
        return nullptr;
    }
    *pointsOut = reinterpret_cast<bVector4 *>(payload + pointsAt);
    return spline;
}

const char *CheckRanges(const QuickSpline *s) {
    const float n = static_cast<float>(s->NumControlPoints);
    // Needed before the comparisons below, since a NaN would fail each of them and be accepted.
    if (!std::isfinite(s->MaxParam) || !std::isfinite(s->MinParam) || !std::isfinite(s->Length))
        return "parameter range is not finite";
    switch (s->EndPointType) {
    case QUICKSPLINE_LOOP:
        // ClampParam uses MaxParam as the fmod divisor, so 0 is refused; the upper bound keeps
        // segments within the points.
        if (s->MaxParam <= 0.0f || s->MaxParam > n)
            return "loop parameter range exceeds its points";
        break;
    case QUICKSPLINE_LINE:
        if (s->MinParam < 0.0f || s->MaxParam > n)
            return "line parameter range exceeds its points";
        break;
    // No range to check here: GetPoint generates points for parameters beyond the ends.
    case QUICKSPLINE_EXTRAPOLATED:
        break;
    default:
        return "unknown end point type";
    }
    return nullptr;
}

} // namespace

// Returns 0 for a chunk of another type and 1 otherwise, even if records were refused. A refused
// record is reported and skipped, while a misaligned child ends the walk.
int LoaderQuickSpline(bChunk *chunk) {
    if (chunk->GetID() != QUICKSPLINE_CHUNK_ID)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // Records are read in place: a child off its 4-byte grid cannot be one.
        if (reinterpret_cast<uintptr_t>(child) & 3) {
            bReleasePrintf("QuickSpline: spline chunk list damaged: a chunk is not aligned\n");
            break;
        }
        bVector4 *points = nullptr;
        const char *problem = nullptr;
        QuickSpline *spline = LocateSpline(child, &points, &problem);
        if (spline && !problem)
            problem = CheckRanges(spline);
        // LocateSpline sets a problem whenever it returns null, so spline is valid here.
        if (!problem && !bArenaContains(spline))
            problem = "data lies outside the memory arena";
        if (problem) {
            bReleasePrintf("QuickSpline: spline chunk %08x refused: %s\n", child->GetID(), problem);
            continue;
        }
        // This writes into the record, so it comes after the checks. The list then points into the
        // chunk's memory, which must stay in place until the spline is unloaded.
        spline->MemoryImageLoad(points);
        LoadedSplineList.AddTail(spline);
    }
    if (walker.Failed())
        bReleasePrintf("QuickSpline: spline chunk list damaged: %s\n", walker.GetErrorText());
    return 1;
}

void UnloadSpline(QuickSpline *spline) {
    for (bPNode *node = LoadedSplineList.GetHead(); node != LoadedSplineList.EndOfList();
         node = node->GetNext()) {
        // Matches by address and stops at the first hit; a spline that is not listed changes
        // nothing.
        if (node->GetObject() == spline) {
            LoadedSplineList.Remove(node);
            return;
        }
    }
}

int UnloaderQuickSpline(bChunk *chunk) {
    if (chunk->GetID() != QUICKSPLINE_CHUNK_ID)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        if (reinterpret_cast<uintptr_t>(child) & 3)
            break;
        bVector4 *points = nullptr;
        const char *problem = nullptr;
        // Repeats the loader's address calculation, so the chunk must still be at the address it
        // was loaded at. Records refused earlier may be found too, but UnloadSpline does not find
        // them in the list.
        QuickSpline *spline = LocateSpline(child, &points, &problem);
        // Only this file's record goes: another file's spline of the same name stays listed.
        if (spline)
            UnloadSpline(spline);
    }
    return 1;
}
