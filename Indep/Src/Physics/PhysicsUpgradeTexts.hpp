/*
 * Supplies the printf formats that the upgrade code hands to ConditionalPrint along with their
 * arguments. The conversions fix the number, order and type of what a call must pass: %s a char
 * pointer such as GetNameForKey(key).c_str(), %d an int-sized value, %f a double, which a float
 * becomes when passed as a variable argument. Changing a conversion therefore means changing the
 * calls that use the text. The texts end in a newline because ConditionalPrint adds none.
 */
#pragma once
// The diagnostics of the physics upgrades, as the system words them.

namespace Refactor::Physics::Upgrades::Texts {

constexpr char kWarnNullPartAttributes[] = "UPGRADE WARNING : the part in slot %s has NULL partAttributes\n";
// Takes slot name, part key, kit and reference count. Kits count from 0, so equality is reported
// as well: kit 2 with 2 references prints this, kit 1 does not.
constexpr char kWarnKitBeyondPhysics[] = "UPGRADE WARNING : The part in slot %s (%s) has a kit number (%d) "
                                         "higher than the number of physics references in that part (%d)\n";
constexpr char kTraceAccumulatingPart[] = "Accumulating physics upgrades from part %s\n";
// The last number is the highest valid kit, the count minus 1: a part with 3 references prints 2,
// one with none prints -1, so it is passed as a signed int.
constexpr char kWarnKitBeyondMax[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetUpgradeMapFromUpgradeParts) trying to accumulate a part %s at "
    "kit number %d beyond its max kit number %d\n";
constexpr char kTraceAccumulatingKit[] = "Accumulating physics upgrades from kit %s\n";
// Also covers a key that does name a car_kit, when that kit has no physics reference.
constexpr char kWarnInvalidPartOrKit[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetUpgradeMapFromUpgradeParts) invalid part or kit in the upgrade "
    "part map\n";
constexpr char kWarnInvalidPart[] =
    "UPGRADE WARNING : Physics::Upgrades::AccumulatePartUpgrade : invalid part (%s)\n";
constexpr char kTraceAccumulatingPartUpgrade[] = "Accumulating part upgrade %s\n";
// Reported for one upgrade description; the other descriptions of the part are still accumulated.
constexpr char kWarnInvalidUpgradeSet[] = "UPGRADE WARNING (Physics::Upgrades::AccumulatePartUpgrade) : a "
                                          "physics upgrade set was invalid in part %s\n";
// Both factors are printed as authored: 0.8 * 1.5 gives 1.2, which is reported here and then used
// as 1.0.
constexpr char kWarnClampBlendingPower[] = "UPGRADE WARNING : AccumulatePartUpgrade had to clamp the "
                                           "blending power of upgrade part %s : %f * %f > 1.0\n";
// The second number is the contribution after its own clamp, so it never exceeds 1.0.
constexpr char kWarnClampTotalBlendingPower[] =
    "UPGRADE WARNING : AccumulatePartUpgrade had to clamp the total blending power after adding upgrade part "
    "%s : %f (so far) + %f > 1.0\n";
// The first number is the weight added and the second the total before the addition, not the
// result.
constexpr char kTraceAddedBlendingPower[] =
    "Added %f blending power to %f for attribute %s of class %s from part %s\n";
constexpr char kTraceCreatedUpgrade[] = "Created upgrade of %f for attribute %s of class %s from part %s\n";
constexpr char kTraceAlterForcedInduction[] =
    "Altering the vehicle to point to forced_induction collection %s\n";
constexpr char kWarnInvalidForcedInduction[] =
    "UPGRADE WARNING : Physics::Upgrades::Alter : invalid forced_induction pointed to by part %s\n";
constexpr char kTraceAlterNos[] = "Altering the vehicle to point to nos collection %s\n";
constexpr char kWarnInvalidNos[] =
    "UPGRADE WARNING : Physics::Upgrades::Alter : invalid nos pointed to by part %s\n";
constexpr char kTraceAlterCarAudio[] = "Altering the vehicle to point to caraudio collection %s\n";
constexpr char kWarnInvalidPhysicsOrAudioPart[] =
    "UPGRADE WARNING : Physics::Upgrades::Alter : invalid physics or audio part (%s)\n";
// The class key comes first here and the attribute key second, the reverse of the accumulation
// traces above.
constexpr char kWarnUnresolvedTarget[] = "UPGRADE WARNING : Couldn't resolve the target attribute %s, %s. "
                                         "Correct the reference or upgrade code.\n";
constexpr char kWarnInvalidModifierPart[] =
    "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) invalid part key %s\n";
// Printed as a notice only: ModifyValues goes on to apply the modifier to element 0.
constexpr char kWarnElementOrMember[] =
    "UPGRADE WARNING (Physics::Upgrades::ModifyValues) : modifying values based on element or member is not "
    "supported yet. Update code.\n";
constexpr char kWarnUnknownModification[] =
    "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) unknown value modification type.\n";

// Tuning.
constexpr char kTraceAccumulatingTuningPart[] = "Accumulating tuning from part %s\n";
constexpr char kWarnTuningKitBeyondMax[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetTuningMapFromUpgradeParts) trying to accumulate a part %s at "
    "kit number %d beyond its max kit number %d\n";
constexpr char kWarnTuningInvalidPart[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetTuningMapFromUpgradeParts) invalid part in the upgrade part "
    "map\n";
constexpr char kWarnInvalidTuningPart[] =
    "UPGRADE WARNING : Physics::Upgrades::AccumulatePartTuning : invalid part (%s)\n";
constexpr char kTraceAccumulatingTuningRange[] = "Accumulating tuning range for part %s\n";
// The last argument is a flag printed through %d; a bool is promoted to int, so it shows as 0 or
// 1.
constexpr char kTraceFoundPreset[] =
    "Found a preset tuning for slider %s from part %s at position %f (centered = %d)\n";
// The three numbers are the width of the range, then its lower and its upper bound.
constexpr char kTraceCreatedTuningRange[] =
    "Created tuning range of %f [%f - %f] for tuning slider %s from part %s\n";
constexpr char kWarnClampUpperBound[] =
    "UPGRADE WARNING : AccumulatePartTuning had to clamp the resulting upper bound for the tuning range of "
    "slider %s from part %s because %f + %f > 1.0f\n";
constexpr char kTraceExpandedTuningRange[] =
    "Tuning range expanded by %f to [%f, %f] for tuning slider %s from part %s\n";
// The lower bound before the change comes first, then the preset position that the range has to
// include.
constexpr char kWarnFinalLowerBound[] =
    "UPGRADE WARNING : The final lower bound of the tuning range for slider %s had to be expanded from %f to "
    "include the preset position %f, please adjust the range unlocks or center around the preset\n";
constexpr char kWarnInvalidTuningReference[] =
    "UPGRADE WARNING (Physics::Upgrades::Tune) : Invalid physics tuning reference\n";
constexpr char kWarnUnresolvedTuningTarget[] =
    "UPGRADE WARNING (Physics::Upgrades::Tune) : We couldn't resolve the attribute to tune\n";
// Performance matching.
constexpr char kWarnInvalidPVehicle[] =
    "UPGRADE WARNING : (Physics::Upgrades::MatchPerformance) pvehicle is not a valid instance\n";
constexpr char kWarnMissingReferenceCars[] =
    "UPGRADE WARNING (Physics::Upgrades::MatchPerformance) the pvehicle does not reference valid blue print "
    "stock and/or high end cars\n";
constexpr char kTraceMatching[] =
    "Performance Matching was requested for vehicle %s against %s. Blending value : %f \n";

} // namespace Refactor::Physics::Upgrades::Texts
