/*
 * Turns the installed parts into a range and a position for each tuning slider, then applies
 * slider positions to a car's attributes. The first half walks the parts and folds each one's
 * presets and unlocks into a shared map, so a later part builds on what earlier ones left there.
 * The second half takes only the positions from that map, makes sure the car has a run-time
 * collection, and runs each slider's descriptions against it. A slider with no ordinary tuning
 * collection is tried as a special one, which reshapes curves instead of multiplying values.
 * Tracing is printed only while the vehicle construction tweak is on.
 */
#include "Physics/PhysicsTuning.hpp"

#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/part_physics.hpp"
#include "Generated/AttribSys/physics_special_slider.hpp"
#include "Generated/AttribSys/physics_tuning.hpp"
#include "Generated/AttribSys/physics_tuning_slider.hpp"
#include "Math/Spline.hpp"
#include "Physics/AttributeBlending.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/PhysicsUpgradeTexts.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Refactor::Physics::Upgrades {

namespace {

using Attrib::Attribute;
using Attrib::Gen::vehicle;
namespace Texts = Refactor::Physics::Upgrades::Texts;

// Attribute types are told apart by the hash of their type name, so these spellings must match the
// type names exactly.
constexpr Attrib::Type kFloat = Attrib::StringToKeyConst("float");
constexpr Attrib::Type kInt = Attrib::StringToKeyConst("int");
constexpr Attrib::Type kAxlePair = Attrib::StringToKeyConst("AxlePair");
constexpr Attrib::Type kCurve = Attrib::StringToKeyConst("Curve");

bool Flag() {
    return Tweak_PrintVehicleConstruction != 0;
}

// Does nothing while no attribute database exists.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
}

// A NaN x comes out as lo, because fmax and fmin return the operand that is a number.
float Limit(float x, float lo, float hi) {
    return std::fmin(std::fmax(x, lo), hi);
}

double D(float x) {
    return static_cast<double>(x);
}

// The returned text lives in the caller's buffer, so the buffer must outlive the use of the
// pointer and must not be refilled before then.
const char *Name(Attrib::Key key, KeyName &buffer) {
    buffer = GetNameForKey(key);
    return buffer.c_str();
}

// Step 2 of a part: its presets, the last of a slider winning.
void AccumulatePresets(TuningMap &map, const Attrib::Gen::part_physics &part, const char *partName,
                       TuningPositionMap &positions, std::map<Attrib::RefSpec, bool, SliderOrder> &centred) {
    const unsigned int n = part.Num_TuningPresets();
    for (unsigned int i = 0; i < n; ++i) {
        const PhysicsTuningPreset &p = part.TuningPresets(i);
        const Attrib::RefSpec &slider = p.mPhysicsTuningSlider;
        positions[slider] = p.mPosition;
        centred[slider] = p.mCenteredAroundPreset != 0;
        // Creates the entry with bounds 0 and 0 when the slider is new, so the unlock step that
        // follows widens this entry instead of creating one.
        Tuning &entry = map[slider];
        // A centred preset collapses the range to its own position, dropping what earlier parts
        // had unlocked. With a preset at 0.3 and an unlock of 0.5 from the same part, the range
        // ends as -0.2 to 0.8.
        if (p.mCenteredAroundPreset)
            entry.lowerBound = entry.upperBound = p.mPosition;
        entry.position = p.mPosition;
        KeyName s;
        ConditionalPrint(Flag(), Texts::kTraceFoundPreset, Name(slider.GetCollectionKey(), s), partName,
                         D(p.mPosition), p.mCenteredAroundPreset ? 1 : 0);
    }
}

// Step 3 of a part: its unlocks create or widen each slider's range.
void AccumulateUnlocks(TuningMap &map, const Attrib::Gen::part_physics &part, const char *partName,
                       const TuningPositionMap &positions,
                       const std::map<Attrib::RefSpec, bool, SliderOrder> &centred) {
    const unsigned int n = part.Num_PhysicsTuningSliderUnlocks();
    for (unsigned int i = 0; i < n; ++i) {
        const PhysicsTuningSliderUnlock &u = part.PhysicsTuningSliderUnlocks(i);
        const Attrib::RefSpec &slider = u.mPhysicsTuningSlider;
        const float r = u.mRange;
        const auto preset = positions.find(slider);
        // Only presets of this same part count here; without one the position is 0 and the range
        // is not centred.
        const float p = preset != positions.end() ? preset->second : 0.0f;
        const auto isCentred = centred.find(slider);
        const bool c = isCentred != centred.end() && isCentred->second;
        KeyName s;
        const char *sliderName = Name(slider.GetCollectionKey(), s);
        const auto found = map.find(slider);
        // No part so far has touched this slider. An unlock of 0.4 then gives the range -0.4 to
        // 0.4 at position 0; limiting to -1 and 1 happens only when a range is widened.
        if (found == map.end()) {
            Tuning entry;
            entry.lowerBound = -r + (c ? p : 0.0f);
            entry.upperBound = r + (c ? p : 0.0f);
            entry.position = p;
            map.emplace(slider, entry);
            ConditionalPrint(Flag(), Texts::kTraceCreatedTuningRange, D(r), D(entry.lowerBound),
                             D(entry.upperBound), sliderName, partName);
            continue;
        }
        Tuning &entry = found->second;
        // Tested before the sum is limited, since afterwards the excess could no longer be seen.
        // Bounds of 0.8 and an unlock of 0.4 reach 1.2, which is reported and then cut to 1.
        if (entry.upperBound + r > 1.0f)
            ConditionalPrint(Flag(), Texts::kWarnClampUpperBound, sliderName, partName, D(entry.upperBound),
                             D(r));
        entry.lowerBound = Limit(entry.lowerBound - r, -1.0f, 1.0f);
        entry.upperBound = Limit(entry.upperBound + r, -1.0f, 1.0f);
        entry.position = p;
        ConditionalPrint(Flag(), Texts::kTraceExpandedTuningRange, D(r), D(entry.lowerBound),
                         D(entry.upperBound), sliderName, partName);
    }
}

// Step 4: every range includes its position.
void IncludePositions(TuningMap &map) {
    // Runs over the whole map, not just the sliders of the current part. An uncentred preset at
    // 0.3 with an unlock of 0.2 has the range -0.2 to 0.2, and the upper bound moves to 0.3 here.
    for (auto &[slider, entry] : map) {
        if (entry.position < entry.lowerBound) {
            KeyName s;
            ConditionalPrint(Flag(), Texts::kWarnFinalLowerBound, Name(slider.GetCollectionKey(), s),
                             D(entry.lowerBound), D(entry.position));
            entry.lowerBound = entry.position;
        }
        if (entry.position > entry.upperBound)
            entry.upperBound = entry.position;
    }
}

// The factor of a position: +1 gives the higher tolerance in percent of
// the value, -1 the lower one.
float Factor(float x, const Attrib::Gen::physics_tuning &pt) {
    // Position 0 gives exactly 1 from either branch. With a higher tolerance of 120, position 0.5
    // gives 1.1; with a lower tolerance of 80, position -0.5 gives 0.9.
    return x > 0.0f ? 1.0f + x * (pt.HigherBoundTolerance() - 100.0f) * 0.01f
                    : 1.0f + x * (100.0f - pt.LowerBoundTolerance()) * 0.01f;
}

// Scales one element according to its run-time type. An axle pair is scaled in one member when the
// tuning names one, otherwise as a whole; an element of a type not listed here stays as it is.
void ScaleElement(Attribute &t, unsigned int i, float f, const Attrib::Gen::physics_tuning &pt) {
    const Attrib::Type type = t.GetType();
    if (type == kAxlePair && pt.IsMember() == 1)
        ScaleAxlePair(t, i, static_cast<int>(pt.MemberIndex()), f);
    else if (type == kAxlePair)
        Scale<AxlePair>(t, i, f);
    else if (type == kInt)
        Scale<int32_t>(t, i, f);
    else if (type == kFloat)
        Scale<float>(t, i, f);
    else if (type == kCurve)
        Scale<Curve>(t, i, f);
}

// One description of a tuning slider at position v.
void ApplyDescription(vehicle &working, const PhysicsTuningDescription &d, float v) {
    const Attrib::Gen::physics_tuning pt(d.mPhysicsTuning.GetCollection());
    if (!pt.GetConstCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnInvalidTuningReference);
        return;
    }
    Attribute t = ResolvePhysicsAttribute(working, pt.ClassHashKey(), pt.AttributeKey());
    if (!t.IsValid()) {
        ConditionalPrint(Flag(), Texts::kWarnUnresolvedTuningTarget);
        return;
    }
    // An inherited value is copied into the tuned car before it is scaled.
    if (pt.ClassHashKey() == vehicle::ClassKey() && !working.Contains(pt.AttributeKey())) {
        CopyDown(working, t, pt.AttributeKey());
        // Fetched again so that the scaling below works on the copy in the tuned car and not on
        // the inherited value.
        t = working.Get(pt.AttributeKey());
    }
    // A description that does not increase mirrors the slider: position 0.5 becomes -0.5 and so
    // uses the lower tolerance.
    const float x = Limit(d.mIncrease ? v : -v, -1.0f, 1.0f);
    const float f = Factor(x, pt);
    const unsigned int length = t.GetLength();
    if (pt.IsElement() == 1) {
        // The index is signed, so negative values are rejected before the unsigned comparison. An
        // index outside the array changes nothing.
        const int32_t e = pt.ElementIndex();
        if (e >= 0 && static_cast<unsigned int>(e) < length)
            ScaleElement(t, static_cast<unsigned int>(e), f, pt);
        return;
    }
    for (unsigned int i = 0; i < length; ++i)
        ScaleElement(t, i, f, pt);
}

// The curve with a ramp from a at the start of its range to 1 - a at the end added.
Curve Sheared(const Curve &c, float a) {
    Curve r;
    // The three arrays may differ in length, so only the points present in all of them are used.
    const uint32_t n = std::min({c.X.Length(), c.Y.Length(), c.Y2.Length()});
    r.xMin = c.xMin;
    r.xMax = c.xMax;
    r.yMin = c.yMin;
    r.yMax = c.yMax;
    // An empty curve, a count that does not fit the int parameters below or a failed allocation
    // returns the curve undeformed.
    if (n == 0 || n > 0x7FFFFFFFu || !r.Allocate(n))
        return c;
    Math::deformSpline(c.X.Data(), c.Y.Data(), c.Y2.Data(), c.xMin, c.xMax, c.yMin, c.yMax,
                       static_cast<int>(n), a, 1.0f - a, r.X.mArray.get(), r.Y.mArray.get(),
                       r.Y2.mArray.get(), r.xMin, r.xMax, r.yMin, r.yMax, static_cast<int>(n));
    return r;
}

// Applies a slider that deforms curves. A key without a collection, a missing tuning, another
// slider type or a target that is not a curve leaves the car untouched.
void ApplySpecialSlider(vehicle &working, Attrib::Key sliderKey, float v) {
    const Attrib::Gen::physics_special_slider slider(sliderKey);
    if (!slider.GetConstCollection())
        return;
    const Attrib::Gen::physics_tuning pt(slider.mPhysicsTuning().GetCollection());
    if (!pt.GetConstCollection())
        return;
    const Attrib::Key key = pt.AttributeKey();
    const Attribute before = working.Get(key);
    if (slider.mType() != SHEAR || before.GetType() != kCurve)
        return;
    // Here the tolerances are percentages for the ramp itself, not factors around 100, and
    // negative positions count as 0. Tolerances of 10 and 30 at position 0.5 give 20 percent, so a
    // is 0.2 and the ramp runs from 0.2 to 0.8. Position 0 still applies the lower tolerance.
    const float a = (pt.LowerBoundTolerance() +
                     Limit(v, 0.0f, 1.0f) * (pt.HigherBoundTolerance() - pt.LowerBoundTolerance())) *
                    0.01f;
    const unsigned int n = before.GetLength();
    // All results are computed before the car is written, so each comes from the curve as it stood
    // before this slider.
    std::vector<Curve> curves;
    curves.reserve(n);
    for (unsigned int i = 0; i < n; ++i)
        curves.push_back(Sheared(before.Get<Curve>(i), a));
    if (!working.Contains(key))
        CopyDown(working, before, key);
    Attribute t = working.Get(key);
    // Bounded by both lengths, since the attribute is fetched anew and curves holds only n
    // results.
    for (unsigned int i = 0; i < n && i < t.GetLength(); ++i)
        t.Set<Curve>(i, curves[i]);
}

} // namespace

void GetTuningMapFromUpgradeParts(const UpgradePartMap &upgradeParts, TuningMap &tuningMap) {
    tuningMap.clear();
    for (const auto &[key, kit] : upgradeParts) {
        const Attrib::Gen::car_part part(key);
        if (!part.GetConstCollection()) {
            ConditionalPrint(Flag(), Texts::kWarnTuningInvalidPart);
            continue;
        }
        const unsigned int n = part.Num_physics();
        // The kit selects one of the part's physics entries: with three entries, kits 0 to 2 are
        // accepted and 3 is only reported.
        if (kit < n) {
            KeyName p;
            ConditionalPrint(Flag(), Texts::kTraceAccumulatingTuningPart, Name(key, p));
            AccumulatePartTuning(tuningMap, part.physics(kit).GetCollectionKey());
        } else {
            KeyName p;
            ConditionalPrint(Flag(), Texts::kWarnTuningKitBeyondMax, Name(key, p), kit, static_cast<int>(n));
        }
    }
}

void AccumulatePartTuning(TuningMap &tuningRangeMap, Attrib::Key partKey) {
    const Attrib::Gen::part_physics part(partKey);
    KeyName p;
    const char *partName = Name(partKey, p);
    if (!part.GetConstCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnInvalidTuningPart, partName);
        return;
    }
    ConditionalPrint(Flag(), Texts::kTraceAccumulatingTuningRange, partName);
    TuningPositionMap positions;
    std::map<Attrib::RefSpec, bool, SliderOrder> centred;
    // The order matters: unlocks read the positions and centring gathered from the presets, and
    // positions can be fitted into the ranges only once these are final.
    AccumulatePresets(tuningRangeMap, part, partName, positions, centred);
    AccumulateUnlocks(tuningRangeMap, part, partName, positions, centred);
    IncludePositions(tuningRangeMap);
    CollectGarbage();
}

vehicle Tune(const vehicle &physics, const TuningMap &tuningRangeMap) {
    TuningPositionMap positions;
    for (const auto &[slider, entry] : tuningRangeMap)
        positions.emplace(slider, entry.position);
    return Tune(physics, positions);
}

vehicle Tune(const vehicle &physics, const TuningPositionMap &tuningMap) {
    vehicle working(physics);
    // Writes need a run-time collection, so a car that is not in one gets its own under a unique
    // key before any slider is applied.
    if (!working.IsDynamic())
        working.Modify(working.GenerateUniqueKey("DynamicCarFromTuning"), 0);
    for (const auto &[slider, v] : tuningMap) {
        const Attrib::Gen::physics_tuning_slider tuning(slider.GetCollectionKey());
        // The kind of slider is decided by which collection exists for its key; a key that has
        // neither is skipped without a message.
        if (!tuning.GetConstCollection()) {
            ApplySpecialSlider(working, slider.GetCollectionKey(), v);
            continue;
        }
        const unsigned int n = tuning.Num_tunings();
        for (unsigned int i = 0; i < n; ++i)
            ApplyDescription(working, tuning.tunings(i), v);
    }
    CollectGarbage();
    return working;
}

} // namespace Refactor::Physics::Upgrades
