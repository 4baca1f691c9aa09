// What a ride's parts, blueprint and tuning make of the vehicle physics.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/physics_tuning_slider_list.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/PhysicsTuning.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "World/RideInfo.hpp"

namespace {

namespace Up = Refactor::Physics::Upgrades;

// Both keys are compared with keys read from the attribute data, so they must stay as they are
// even though nothing here derives them.
constexpr Attrib::Key kSliderListKey = 0x20C0A1F4;
constexpr Attrib::Key kBodySculptSlider = 0xBBADA6D1;

// Copies the bytes with memcpy, because reading the integer through a float pointer would break
// the aliasing rules. The constants passed in by bits therefore keep their exact value, with no
// decimal rounding.
float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

} // namespace

// Matches on class key and collection key together. A result of 0 can mean the first slider, an
// unloaded list or no match, so callers cannot read it as proof that the slider was found.
int RideInfo::GetArrayIndexForSlider(const Attrib::RefSpec &ref) {
    const Attrib::Gen::physics_tuning_slider_list list(kSliderListKey);
    if (!list.GetConstCollection())
        return 0;
    const unsigned int n = list.Num_sliders();
    for (unsigned int i = 0; i < n; ++i) {
        const Attrib::RefSpec &s = list.sliders(i);
        if (s.GetClassKey() == ref.GetClassKey() && s.GetCollectionKey() == ref.GetCollectionKey())
            return static_cast<int>(i);
    }
    return 0;
}

// The body sculpt slider is ignored here because GetTuning works its position out again from the
// parts on every read, so a stored value would be overwritten.
void RideInfo::SetTuning(const Attrib::RefSpec &slider, float position) {
    if (slider.GetCollectionKey() == kBodySculptSlider)
        return;
    SetTuning(GetArrayIndexForSlider(slider), position);
}

Refactor::Physics::Upgrades::Tuning RideInfo::GetTuning(const Attrib::RefSpec &slider) const {
    const int i = GetArrayIndexForSlider(slider);
    // The slider list comes from data and may be longer than PhysicsTuning; a slider past the
    // array gets a default Tuning.
    if (i < 0 || i >= kNumTuning)
        return Up::Tuning{};
    if (slider.GetCollectionKey() == kBodySculptSlider) {
        // The sculpted body's share, from each sculptable part's zone weights.
        const float total = BodySculptTotal();
        // The clamped total is stored through a const_cast, so this const getter changes the ride.
        // A total of 1.3, for example, is stored and returned as 1.0.
        const_cast<RideInfo *>(this)->PhysicsTuning[i].position = total < 0.0f   ? 0.0f
                                                                  : total > 1.0f ? 1.0f
                                                                                 : total;
        return PhysicsTuning[i];
    }
    return PhysicsTuning[i];
}

// Adds weight times morph influence over the active zones of each fitted part. Slots with no part,
// no attributes or no weights add nothing, and the sum is not clamped here.
float RideInfo::BodySculptTotal() const {
    constexpr Attrib::Key kPhysics = 0x6B868DDF, kWeights = 0xE77E81C7;
    float total = 0.0f;
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *part = GetPart(slot);
        const Attrib::Collection *coll = part ? part->partAttributes.get() : nullptr;
        if (!coll)
            continue;
        const Attrib::Instance attributes(coll, 0);
        // kitNum picks the entry in the part's physics array. With three entries, kits 0 to 2 are
        // usable and kit 3 is skipped.
        if (attributes.Get(kPhysics).GetLength() <= part->kitNum)
            continue;
        const void *ref = attributes.GetAttributePointer(kPhysics, part->kitNum);
        const Attrib::Collection *physics =
            ref ? static_cast<const Attrib::RefSpec *>(ref)->GetCollection() : nullptr;
        if (!physics)
            continue;
        const Attrib::Instance weights(physics, 0);
        const uint32_t count = weights.Get(kWeights).GetLength();
        const int region = AutosculptSelectablePart::ConvertSlotToRegion(static_cast<CAR_SLOT_ID>(slot));
        if (count == 0 || region >= AutoSculpt::kNumRegions)
            continue;
        const int n = mAutoSculpt.GetActiveZoneNum(region);
        for (int z = 0; z < n && z < AutoSculpt::kNumZones; ++z) {
            // A zone past the weights weighs nothing.
            const void *w =
                static_cast<uint32_t>(z) < count ? weights.GetAttributePointer(kWeights, z) : nullptr;
            if (w)
                total += *static_cast<const float *>(w) *
                         GetTotalBSMorphInfluence(mAutoSculpt.mRegionList[region].mSculptZoneBlendAmount[z],
                                                  region, z);
        }
    }
    return total;
}

// Runs the same three steps as WriteTo: collect the upgrade parts, build the tuning map from them,
// then fill in the positions.
void RideInfo::GetTuningSliders(Up::TuningMap &out) const {
    Up::UpgradePartMap parts;
    Up::GetUpgradePartsFromRideInfo(*this, parts);
    Up::GetTuningMapFromUpgradeParts(parts, out);
    FillTuningPositions(out);
}

// Gives a position to each slider of the list up to kNumTuning, not just to those the parts
// brought in. It reads through GetTuning, so the body sculpt position is fresh.
void RideInfo::FillTuningPositions(Up::TuningMap &map) const {
    const Attrib::Gen::physics_tuning_slider_list list(kSliderListKey);
    if (!list.GetConstCollection())
        return;
    const unsigned int n = list.Num_sliders();
    for (unsigned int i = 0; i < n && i < static_cast<unsigned int>(kNumTuning); ++i) {
        const Attrib::RefSpec &slider = list.sliders(i);
        Up::Tuning &t = map[slider];
        t.position = GetTuning(slider).position;
    }
}

// Averages two powers of a sine, whose exponents run from 0.25 to 5.25 and depend on region and
// zone. Region 2, zone 3 gives a = 5/7 and b = 1, so the exponents are about 2.07 and 5.25. Amount
// 0 then gives 0, amount 1 gives 1, and amount 0.5 (sine about 0.707) gives about 0.32.
float GetTotalBSMorphInfluence(float amount, int region, int zone) {
    const float seventh = FromBits(0x3E124925u), sixth = FromBits(0x3E2AAAABu);
    const float halfPi = FromBits(0x3FC90FDBu), inverseTwoPi = FromBits(0x3E22F983u);
    const float a = static_cast<float>((region + zone) % 8) * seventh;
    const float b = std::fabs(static_cast<float>((zone - region + 5) % 7) * sixth);
    // The sine takes turns.
    const float turns = amount * halfPi * inverseTwoPi;
    const float s = std::sin(turns * 6.28318530717958647692f);
    const float pa = 5.0f * a * a * a + 0.25f, pb = 5.0f * b * b * b + 0.25f;
    // pow needs a sine that is not negative, since a negative base with a fractional exponent
    // gives NaN. Amounts from 0 to 1 keep it between 0 and 1.
    return 0.5f * (std::pow(s, pa) + std::pow(s, pb));
}

// Blends the low and high vehicles by the fitted upgrades, then updates references, modifies
// values and, if asked, tunes. Each step takes the vehicle made by the one before, so their order
// matters.
bool RideInfo::WriteTo(Attrib::Gen::pvehicle &pv, bool applyTuning) const {
    if (!pv.IsDynamic())
        pv.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "PhysicsFromRideInfo"),
                  0);
    Up::UpgradePartMap parts;
    Up::GetUpgradePartsFromRideInfo(*this, parts);
    const float bias = bluePrintType == BLUEPRINT_DRAG ? Tweak_ExtraUpgradeBias : 0.0f;
    Up::UpgradeMap upgrades;
    Up::GetUpgradeMapFromUpgradeParts(parts, upgrades, bias);
    Up::TuningMap tuning;
    Up::GetTuningMapFromUpgradeParts(parts, tuning);
    FillTuningPositions(tuning);
    CarBlendingExtremum low, high;
    Up::GetBlendingExtrema(bluePrintType, low, high);
    const unsigned int n = pv.Num_vehicle();
    // Blending needs the vehicle at index high. With high at 2 and only one vehicle, the whole
    // block is skipped and pv keeps the vehicle it had.
    if (static_cast<unsigned int>(high) < n) {
        Attrib::Gen::vehicle result =
            Up::Upgrade(Attrib::Gen::vehicle(pv.vehicle(static_cast<unsigned int>(low))),
                        Attrib::Gen::vehicle(pv.vehicle(static_cast<unsigned int>(high))), upgrades);
        Up::PointActiveAt(pv, result);
        Attrib::Gen::vehicle referenced = Up::UpdateReferences(result, *this);
        result = Up::ModifyValues(referenced, *this);
        // Without tuning, pv stays pointed at the upgraded vehicle from the earlier PointActiveAt
        // call; with it, pv is pointed again at the tuned one.
        if (applyTuning) {
            const Attrib::Gen::vehicle tuned = Up::Tune(result, tuning);
            Up::PointActiveAt(pv, tuned);
            if (Tweak_PrintVehicleConstruction)
                Up::CompareWithHighEnd(Attrib::Gen::vehicle(pv.vehicle(1)),
                                       Attrib::Gen::vehicle(pv.vehicle(2)),
                                       Attrib::Gen::vehicle(pv.vehicle(0)), false);
        }
        if (Attrib::Database::sThis)
            Attrib::Database::Get().CollectGarbage();
        return true;
    }
    // True here means only that pv has some vehicle, not that upgrades were applied.
    return n != 0;
}
