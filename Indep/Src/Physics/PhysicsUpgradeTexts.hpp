#pragma once
// The diagnostics of the physics upgrades, as the system words them.

namespace Refactor::Physics::Upgrades::Texts {

constexpr char kWarnNullPartAttributes[] = "UPGRADE WARNING : the part in slot %s has NULL partAttributes\n";
constexpr char kWarnKitBeyondPhysics[] = "UPGRADE WARNING : The part in slot %s (%s) has a kit number (%d) "
                                         "higher than the number of physics references in that part (%d)\n";
constexpr char kTraceAccumulatingPart[] = "Accumulating physics upgrades from part %s\n";
constexpr char kWarnKitBeyondMax[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetUpgradeMapFromUpgradeParts) trying to accumulate a part %s at "
    "kit number %d beyond its max kit number %d\n";
constexpr char kTraceAccumulatingKit[] = "Accumulating physics upgrades from kit %s\n";
constexpr char kWarnInvalidPartOrKit[] =
    "UPGRADE WARNING : (Physics::Upgrades::GetUpgradeMapFromUpgradeParts) invalid part or kit in the upgrade "
    "part map\n";
constexpr char kWarnInvalidPart[] =
    "UPGRADE WARNING : Physics::Upgrades::AccumulatePartUpgrade : invalid part (%s)\n";
constexpr char kTraceAccumulatingPartUpgrade[] = "Accumulating part upgrade %s\n";
constexpr char kWarnInvalidUpgradeSet[] = "UPGRADE WARNING (Physics::Upgrades::AccumulatePartUpgrade) : a "
                                          "physics upgrade set was invalid in part %s\n";
constexpr char kWarnClampBlendingPower[] = "UPGRADE WARNING : AccumulatePartUpgrade had to clamp the "
                                           "blending power of upgrade part %s : %f * %f > 1.0\n";
constexpr char kWarnClampTotalBlendingPower[] =
    "UPGRADE WARNING : AccumulatePartUpgrade had to clamp the total blending power after adding upgrade part "
    "%s : %f (so far) + %f > 1.0\n";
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
constexpr char kWarnUnresolvedTarget[] = "UPGRADE WARNING : Couldn't resolve the target attribute %s, %s. "
                                         "Correct the reference or upgrade code.\n";
constexpr char kWarnInvalidModifierPart[] =
    "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) invalid part key %s\n";
constexpr char kWarnElementOrMember[] =
    "UPGRADE WARNING (Physics::Upgrades::ModifyValues) : modifying values based on element or member is not "
    "supported yet. Update code.\n";
constexpr char kWarnUnknownModification[] =
    "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) unknown value modification type.\n";

} // namespace Refactor::Physics::Upgrades::Texts
