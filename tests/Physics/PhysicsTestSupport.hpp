#pragma once
// Curves built in code, a look at the small-block allocator's free lists, and
// a vault with one class "vehicle" laid out as the game reads it.

#include "AttribSys/VaultFixture.hpp"
#include "Math/Spline.hpp"
#include "Nokra/bSanitize.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/Core/Curve.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace PhysicsTest {

// A curve that owns copies of the given knots; y2 empty gives a natural spline.
inline Curve MakeCurve(float xMin, float xMax, float yMin, float yMax, std::vector<float> x,
                       std::vector<float> y, std::vector<float> y2 = {}) {
    if (y2.empty()) {
        y2.resize(x.size());
        if (!x.empty())
            Math::spline(x.data(), y.data(), static_cast<int>(x.size()), 1e30f, 1e30f, y2.data());
    }
    // The source points into arena memory, as attribute data does.
    std::vector<float> all;
    all.insert(all.end(), x.begin(), x.end());
    all.insert(all.end(), y.begin(), y.end());
    all.insert(all.end(), y2.begin(), y2.end());
    float *block = static_cast<float *>(bMalloc(static_cast<int>(all.size() * sizeof(float) + 16), 0));
    std::copy(all.begin(), all.end(), block);
    Curve source;
    source.xMin = xMin;
    source.xMax = xMax;
    source.yMin = yMin;
    source.yMax = yMax;
    source.X.mArray.set(block);
    source.X.mLength = static_cast<uint32_t>(x.size());
    source.Y.mArray.set(block + x.size());
    source.Y.mLength = static_cast<uint32_t>(y.size());
    source.Y2.mArray.set(block + x.size() + y.size());
    source.Y2.mLength = static_cast<uint32_t>(y2.size());
    Curve owning;
    owning.Clone(source);
    bFree(block);
    return owning;
}

// The pieces on the free list of a size class; a piece freed twice shows twice.
inline std::vector<void *> FreePieces(uint32_t bytes) {
    std::vector<void *> pieces;
    void *p = gFastMem.GetFreeListHead(static_cast<int>((bytes - 1) / 16));
    // A list made circular by a double free is cut off.
    while (p && pieces.size() < 100000) {
        pieces.push_back(p);
        p = bLoadHiddenLink(p); // free pieces are poisoned in the sanitizer build
    }
    return pieces;
}

// How often each of the arrays is on the free list of its size class: once
// for a freed array, never for a live one, twice for a double free.
inline std::vector<int> TimesFreed(const std::vector<const float *> &arrays, uint32_t bytes) {
    const std::vector<void *> pieces = FreePieces(bytes);
    std::vector<int> times;
    for (const float *a : arrays)
        times.push_back(static_cast<int>(std::count(pieces.begin(), pieces.end(), a)));
    return times;
}

inline std::vector<const float *> Arrays(const Curve &c) {
    return {c.X.Data(), c.Y.Data(), c.Y2.Data()};
}

// The database part of a vault with the vehicle and table classes.
inline std::string VehicleClasses() {
    return R"(
type float 4
type char* 4
type Attrib::RefSpec 12
type AxlePair 8 f32 f32
type UMath::Vector4 16 f32 f32 f32 f32
type Curve 44 curve
class vehicle layout 352
field TENSOR_SCALE UMath::Vector4 layout 0
field TORQUE Curve layout 16
field UPSHIFT_THROTTLE Curve layout 60
field Tw AxlePair layout 112
field Tp AxlePair layout 120
field SECTION_WIDTH AxlePair layout 160
field RIM_SIZE AxlePair layout 168
field Kmu AxlePair layout 176
field Ka AxlePair layout 184
field Fzt AxlePair layout 192
field CSvsFZ AxlePair layout 200
field C1 AxlePair layout 208
field C2 AxlePair layout 216
field C3 AxlePair layout 224
field C4 AxlePair layout 232
field ASPECT_RATIO AxlePair layout 240
field A0 AxlePair layout 248
field A1 AxlePair layout 256
field A2 AxlePair layout 264
field TORQUE_SPLIT float layout 280
field RED_LINE float layout 284
field MASS float layout 288
field LOW_BOOST float layout 292
field IDLE float layout 296
field HIGH_BOOST float layout 300
field FLYWHEEL_MASS float layout 308
field FINAL_GEAR float layout 312
field DRAG_COEFFICIENT float layout 320
field AERO_COEFFICIENT float layout 328
field GEAR_RATIO float array
field GEAR_EFFICIENCY float array
field SPEED_LIMITER float array
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
field curveData Curve
)";
}

} // namespace PhysicsTest
