#pragma once
// Curves built in code, a look at the small-block allocator's free lists, and
// a vault with one class "vehicle" laid out as the game reads it.

#include "AttribSys/VaultFixture.hpp"
#include "Math/Spline.hpp"
#include "Nokra/bSanitize.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/Core/Curve.hpp"

#include <algorithm>
#include <cstring>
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

// A loaded vault and a copy of its data as loaded, to show that nothing
// wrote into it. Cached references are cleared before each look.
struct KeptVault {
    LoadedVault lv;
    VaultImages images;
    std::vector<uint8_t> vlt, bin;

    bool Load(const std::string &description, CountingGC &gc) {
        images = Write(description);
        lv = LoadImages(images, gc, [](VaultImages &) {});
        if (!lv.mOk)
            return false;
        lv.mVault->Clean();
        vlt.assign(static_cast<uint8_t *>(lv.mVlt), static_cast<uint8_t *>(lv.mVlt) + images.mVault.size());
        bin.assign(static_cast<uint8_t *>(lv.mBin), static_cast<uint8_t *>(lv.mBin) + images.mBin.size());
        return true;
    }
    bool Unchanged() const {
        lv.mVault->Clean();
        return std::memcmp(lv.mVlt, vlt.data(), vlt.size()) == 0 &&
               std::memcmp(lv.mBin, bin.data(), bin.size()) == 0;
    }
};

// The database part of a vault with the classes of the performance model,
// laid out as the game reads them.
inline std::string VehicleClasses() {
    return R"(
type float 4
type int 4
type bool 1 u8
type unsigned_int 4 u32
type unsigned_char 1 u8
type char* 4
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
type AxlePair 8 f32 f32
type UMath::Vector4 16 f32 f32 f32 f32
type Curve 44 curve
type UpgradeDescription 16 ref f32
type PhysicsUpgrade 20 hash hash u32 u32 f32
type ModifyScalarValue 32 hash hash u32 u32 u32 u32 u32 f32
type PerformanceStatsRange 12 u32 f32 f32
type PerformanceWeight 8 u32 f32
type PerformanceWeightWithDirection 12 u32 u32 f32
type Attrib::Key 4 hash
type PhysicsTuningDescription 16 ref u32
type PhysicsTuningSliderUnlock 16 ref f32
type PhysicsTuningPreset 20 ref u32 f32
class vehicle layout 352
field TENSOR_SCALE UMath::Vector4 layout 0
field TORQUE Curve layout 16
field UPSHIFT_THROTTLE Curve layout 60
field BRAKES AxlePair layout 104
field Tw AxlePair layout 112
field Tp AxlePair layout 120
field SWAYBAR_STIFFNESS AxlePair layout 128
field SPRING_STIFFNESS AxlePair layout 136
field SHOCK_VALVING AxlePair layout 144
field SHOCK_DIGRESSION AxlePair layout 152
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
field STEERING_ALIGNING_TORQUE float layout 272
field ROLL_CENTER float layout 276
field TORQUE_SPLIT float layout 280
field RED_LINE float layout 284
field MASS float layout 288
field LOW_BOOST float layout 292
field IDLE float layout 296
field HIGH_BOOST float layout 300
field FRONT_WEIGHT_BIAS float layout 304
field FLYWHEEL_MASS float layout 308
field FINAL_GEAR float layout 312
field EBRAKE float layout 316
field DRAG_COEFFICIENT float layout 320
field CASTER float layout 324
field AERO_COEFFICIENT float layout 328
field AERO_CG float layout 332
field FORCED_INDUCTION Attrib::RefSpec layout 336
field GEAR_RATIO float array
field GEAR_EFFICIENCY float array
field SPEED_LIMITER float array
field ENGINE_BRAKING float array
field YAW_SPEED float array
field Mu0 AxlePair array
field TOE AxlePair array
field NOS Attrib::RefSpec array
field CARAUDIO Attrib::RefSpec array
field MeasuredPerformance PerformanceWeight array
field PerformanceBias PerformanceWeight array
class pvehicle layout 8
field MODEL Attrib::StringKey layout 0
field vehicle Attrib::RefSpec array
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
field curveData Curve
class nos layout 36
field TORQUE_BOOST float layout 0
field RECHARGE_MIN_SPEED float layout 4
field RECHARGE_MIN float layout 8
field RECHARGE_MAX_SPEED float layout 12
field RECHARGE_MAX float layout 16
field NOS_DISENGAGE float layout 20
field NOS_CAPACITY float layout 24
field FLOW_RATE float layout 28
field NOS_NUM_STAGES unsigned_char layout 32
class forced_induction layout 32
field Type unsigned_int layout 0
field SpinDownTime float layout 4
field PeakPSI float layout 8
field LagTime float layout 12
field HasBypassValve bool layout 16
field HasBlowoffValve bool layout 17
field BoostStartRPM float layout 20
field BoostMinThrottle float layout 24
field BoostAlwaysThrottle float layout 28
class caraudio
class car_part
field physics Attrib::RefSpec array
field audio Attrib::RefSpec array
class car_kit
field physics Attrib::RefSpec array
class part_physics
field UpgradeDescriptions UpgradeDescription array
field ValueModifiers ModifyScalarValue array
field ForcedInduction Attrib::RefSpec array
field Nos Attrib::RefSpec array
field PhysicsTuningSliderUnlocks PhysicsTuningSliderUnlock array
field TuningPresets PhysicsTuningPreset array
field InfluenceOnFEPerformanceBars PerformanceWeight array
class physics_tuning_slider
field tunings PhysicsTuningDescription array
class physics_special_slider
field mPhysicsTuning Attrib::RefSpec
field mType unsigned_int
class physics_tuning layout 24
field MemberIndex unsigned_int layout 0
field LowerBoundTolerance float layout 4
field IsMember unsigned_int layout 8
field HigherBoundTolerance float layout 12
field ClassHashKey Attrib::Key layout 16
field AttributeKey Attrib::Key layout 20
field IsElement bool
field ElementIndex int
class physics_upgrade_set
field PhysicsUpgrades PhysicsUpgrade array
class performance_stats layout 4
field blueprint int layout 0
field performanceRanges PerformanceStatsRange array
class performance_tiers
field TierBoundaries float array
class performance_merit_functions layout 4
field ComplexPerformance int layout 0
field PerformanceWeights PerformanceWeightWithDirection array
)";
}

// A complete rear-drive car: 300 lb-ft flat from 1000 to 7000 rpm, red line
// 6500, five forward gears, 1400 kg. Each line of `changes` replaces the
// line of the same field or adds one; a field without values is left out.
inline std::string TestCar(const std::string &name, const std::string &changes = "",
                           const std::string &parent = "") {
    static const char *const kLines = R"(TENSOR_SCALE 1 1 1 0
TORQUE 1000 7000 0 400 2 0 1 0.75 0.75 0 0
UPSHIFT_THROTTLE 0 0.5 0 1 2 0 1 0 1 0 0
BRAKES 600 450
SECTION_WIDTH 245 275
RIM_SIZE 18 18
ASPECT_RATIO 40 35
SWAYBAR_STIFFNESS 200 150
SPRING_STIFFNESS 450 400
SHOCK_VALVING 0.3 0.25
SHOCK_DIGRESSION 0.7 0.6
STEERING_ALIGNING_TORQUE 1
ROLL_CENTER 0.1
TORQUE_SPLIT 0
RED_LINE 6500
MASS 1400
IDLE 900
FRONT_WEIGHT_BIAS 0.5
FINAL_GEAR 3.6
EBRAKE 800
DRAG_COEFFICIENT 0.4
CASTER 6
AERO_COEFFICIENT 0.3
AERO_CG 50
GEAR_RATIO -3.2 0 3.3 2.1 1.5 1.15 0.95
GEAR_EFFICIENCY 0.9 0 0.92 0.93 0.94 0.95 0.95
ENGINE_BRAKING 0.4 0.3 0.2
YAW_SPEED 1 1 1
Mu0 1.1 1.1 1.08 1.08 1.05 1.05
TOE 0.1 0 0.2 0 0.3 0 0.4 0
)";
    auto lines = [](const std::string &text) {
        std::vector<std::pair<std::string, std::string>> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const size_t space = line.find(' ');
            if (!line.empty())
                out.emplace_back(line.substr(0, space), space == std::string::npos ? "" : line.substr(space));
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields = lines(kLines);
    for (const auto &change : lines(changes)) {
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const auto &f) { return f.first == change.first; });
        if (it != fields.end())
            it->second = change.second;
        else
            fields.push_back(change);
    }
    std::string out = "collection vehicle " + name + (parent.empty() ? "" : " parent " + parent) + "\n";
    for (const auto &f : fields)
        if (!f.second.empty())
            out += f.first + f.second + "\n";
    return out;
}

} // namespace PhysicsTest
