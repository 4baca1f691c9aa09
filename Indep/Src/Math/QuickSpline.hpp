#pragma once
// Uniform Overhauser (Catmull-Rom) splines through four-component points,
// loaded in place from chunk files. After calibration the w of every point
// holds the arc length from the first point, so evaluating the spline also
// gives the distance travelled along it.

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

struct bChunk;

enum QuickSplineEndPointType : int32_t {
    QUICKSPLINE_LOOP = 0,
    QUICKSPLINE_LINE = 1,
    QUICKSPLINE_EXTRAPOLATED = 2,
};

enum QuickSplineBasisType : int32_t {
    QUICKSPLINE_OVERHAUSER = 0,
};

constexpr unsigned int QUICKSPLINE_CHUNK_ID = 0x8003B000u;

// Position, first and second derivative, each for the powers (t^3, t^2, t, 1).
extern bPtr32<bMatrix4> OverhauserBasisMatricies;
void InitBasisMatricies();

// The record as it is stored in the data.
struct QuickSpline {
    uint32_t nHash;
    QuickSplineEndPointType EndPointType;
    QuickSplineBasisType BasisType;
    float MaxParam;
    float MinParam;
    float Length;
    int8_t ControlPointsDirty;
    int8_t BufferWasAllocated;
    int8_t MinControlPoints;
    uint16_t MaxControlPoints;
    uint16_t NumControlPoints;
    // Point -1 lives at the start of the buffer, points n and n + 1 after the last.
    bPtr32<bVector4> pControlPointBuffer;
    bPtr32<bVector4> pControlPoints;
    bPtr32<bMatrix4> pBasisMatricies;

    void MemoryImageLoad(bVector4 *points);
    // derivative 0, 1 or 2 selects position, first or second derivative.
    void GetPoint(bVector4 *out, float t, int derivative);
    static void EvaluateSpline(bVector4 *out, float t, const bMatrix4 *matrix, const bVector4 *points);
    float ClampParam(float t) const;
    void FixupEndpoints();
    void GenerateExtrapolatedControlPoints(bVector4 *out, int first);
    void CalibrateLength(int stepsPerSegment);

private:
    bVector4 &Point(int i) { return pControlPoints.get()[i]; }
};
static_assert(sizeof(QuickSpline) == 44);

extern bPList<QuickSpline> LoadedSplineList;

// Both handle only chunk 0x8003B000 (returning 1) and ignore any other (0).
int LoaderQuickSpline(bChunk *chunk);
int UnloaderQuickSpline(bChunk *chunk);
void UnloadSpline(QuickSpline *spline);
