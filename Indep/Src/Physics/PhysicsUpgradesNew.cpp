/*
 * Turns the parts installed on a ride into changed vehicle attributes. GetUpgradePartsFromRideInfo
 * collects part keys with their kits, GetUpgradeMapFromUpgradeParts sums a weight per upgrade from
 * them, and Upgrade blends the stock vehicle toward the high-end one by those weights.
 * UpdateReferences and ModifyValues walk the slots again to re-point sub-collections and change
 * single numbers. These last three return a vehicle, so that results can be chained, and one
 * already bound to a run-time collection keeps it instead of getting another child. Garbage is
 * collected at the end of the passes, so a run-time collection has to be held by an instance or a
 * resolved reference by then.
 */
#include "Physics/PhysicsUpgradesNew.hpp"

#include "Generated/AttribSys/car_kit.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/part_physics.hpp"
#include "Generated/AttribSys/physics_upgrade_set.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/AttributeBlending.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/PhysicsUpgradeTexts.hpp"
#include "World/RideInfo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

// Reaches the weight curve for drag blueprints only; GetUpgradeMapFromRideInfo passes 0 for the
// others, which leaves their weights unchanged.
float Tweak_ExtraUpgradeBias = 1.08f;
// Nonzero makes the flag handed to the sink true. It does not stop texts from being formatted or
// sent; that depends on whether a sink is attached.
int Tweak_PrintVehicleConstruction = 0;

namespace {

ConditionalPrintSink gConditionalPrintSink = nullptr;

} // namespace

// The flag is not tested here but passed on, so the sink decides what to do with texts whose flag
// is false. Without a sink the function returns before any formatting.
void ConditionalPrint(bool test_value, const char *msg, ...) {
    if (!gConditionalPrintSink)
        return;
    char text[512];
    va_list args;
    va_start(args, msg);
    // At most 511 characters and the terminator are written, so a longer text arrives cut but
    // still terminated.
    std::vsnprintf(text, sizeof(text), msg, args);
    va_end(args);
    // The text lives on this function's stack, so a sink that wants to keep it has to copy it
    // during the call.
    gConditionalPrintSink(test_value, text);
}

// Returning the old sink lets a caller attach its own for a while and then put the old one back.
ConditionalPrintSink SetConditionalPrintSink(ConditionalPrintSink sink) {
    const ConditionalPrintSink previous = gConditionalPrintSink;
    gConditionalPrintSink = sink;
    return previous;
}

namespace Refactor::Physics::Upgrades {

namespace {

using Attrib::Attribute;
using Attrib::Gen::vehicle;
namespace Texts = Refactor::Physics::Upgrades::Texts;

// Type keys made from the type names and compared with Attribute::GetType. They choose the C++
// type that Get, Set and CopyValue are used with, so key and C++ type must stay paired.
constexpr Attrib::Type kFloat = Attrib::StringToKeyConst("float");
constexpr Attrib::Type kInt = Attrib::StringToKeyConst("int");
constexpr Attrib::Type kAxlePair = Attrib::StringToKeyConst("AxlePair");

// Only values that are numbers can be set, added to or multiplied.
constexpr char kWarnUnmodifiableType[] =
    "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) the target attribute %s is not a number.\n";

bool Flag() {
    return Tweak_PrintVehicleConstruction != 0;
}

// Does nothing while no database exists, so the passes below can call it unconditionally.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
}

float Clamp01(float w) {
    // std::fmax returns its other operand when one is NaN, so a NaN weight comes out as 0.
    // Otherwise 1.2 gives 1 and -0.1 gives 0.
    return std::fmin(std::fmax(w, 0.0f), 1.0f);
}

// Binds a working copy of the vehicle to a new run-time child of its
// collection, unless it is bound to a run-time collection already.
vehicle Working(const vehicle &physics, const char *name) {
    // The copy is what gets rebound, so the caller's instance stays on the collection it had.
    vehicle working(physics);
    if (!working.IsDynamic())
        working.Modify(working.GenerateUniqueKey(name), 0);
    return working;
}

const char *SlotName(int slot) {
    const char *name = GetCarSlotNameFromID(slot);
    // The name goes to a %s conversion, which must not get a null pointer.
    return name ? name : "";
}

// The collection of a part in a slot, null (after the warning) when it has none.
const Attrib::Collection *PartCollection(const DBCarPart &part, int slot) {
    const Attrib::Collection *c = part.partAttributes.get();
    if (!c)
        ConditionalPrint(Flag(), Texts::kWarnNullPartAttributes, SlotName(slot));
    return c;
}

} // namespace

// Types that IsBlendableType rejects are left alone, so the working collection goes on inheriting
// them. The last branch treats whatever is neither float, int nor AxlePair as a Curve; another
// blendable type would need its own branch ahead of it.
void CopyDown(vehicle &working, const Attribute &from, Attrib::Key key) {
    const Attrib::Type type = from.GetType();
    if (!IsBlendableType(type))
        return;
    // Add has to come before Get: it gives the working collection an entry of its own with the
    // source's length, and Get then finds that entry instead of the inherited one.
    working.Add(key, from.GetLength());
    Attribute to = working.Get(key);
    if (type == kFloat)
        CopyValue<float>(from, to);
    else if (type == kInt)
        CopyValue<int32_t>(from, to);
    else if (type == kAxlePair)
        CopyValue<AxlePair>(from, to);
    else
        CopyValue<Curve>(from, to);
}

namespace {

// Element 0 of the vehicle's own reference array, added with one element
// when the collection holds none of its own.
Attribute OwnFirstReference(vehicle &working, Attrib::Key key) {
    if (!working.Contains(key))
        working.Add(key, 1);
    Attribute a = working.Get(key);
    // The collection may hold its own array with no elements in it; element 0 can be written only
    // once the length is 1.
    if (a.IsMutable() && a.GetLength() == 0)
        a.SetLength(1);
    return a;
}

// A reference that holds the collection it names, so that a run-time
// collection lives as long as the reference.
Attrib::RefSpec Holding(Attrib::Key classKey, Attrib::Key collectionKey) {
    Attrib::RefSpec r(classKey, collectionKey);
    // Called for its effect, not its result: it resolves the two keys, and a reference left
    // unresolved would not keep the collection alive.
    r.GetCollection();
    return r;
}

// The sub-collection a vehicle reference names ("default" when it names
// none), made a run-time child first so that it can be written; the
// reference is pointed at the child when the vehicle can be written.
Attribute ResolveSubCollection(Attrib::Key classKey, Attrib::Key attributeKey, Attribute reference,
                               const char *name, Attrib::Instance &holder) {
    Attrib::RefSpec target = reference.Get<Attrib::RefSpec>(0);
    // A reference that resolves to nothing is replaced by the class's default collection, and the
    // vehicle is made to name it too. If there is no default either, an invalid attribute goes
    // back, which ApplyModifier leaves alone.
    if (!target.GetCollection()) {
        target = Holding(classKey, Attrib::kDefaultCollectionKey);
        reference.Set<Attrib::RefSpec>(0, target);
        if (!target.GetCollection())
            return Attribute();
    }
    // The holder belongs to the caller, so the collection is still bound while ModifyValues writes
    // through the attribute returned.
    holder.Change(target.GetCollection());
    // A sub-collection that an earlier modifier already made run-time is used again, so changes
    // add up: two modifiers that each add 5 to 100 give 110, where a fresh child each time would
    // lose the first.
    if (!holder.IsDynamic()) {
        holder.ModifyInternal(classKey, Attrib::Instance::GUKeyInternal(classKey, name), 0);
        // Without this the vehicle would still name the stored collection and the values written
        // to the child would not be seen through it.
        reference.Set<Attrib::RefSpec>(0, Holding(classKey, holder.GetCollection()));
    }
    return holder.Get(attributeKey);
}

// The class key decides where the attribute is looked up. The holder stays unused for the
// vehicle's own attributes; for the two sub-collection classes it is bound to the collection
// written. Another class gives a warning and an invalid attribute.
Attribute Resolve(vehicle &physics, Attrib::Key classKey, Attrib::Key attributeKey,
                  Attrib::Instance &holder) {
    if (classKey == vehicle::ClassKey())
        return physics.Get(attributeKey);
    if (classKey == Attrib::Gen::forced_induction::ClassKey())
        return ResolveSubCollection(classKey, attributeKey, physics.Get(vehicle::FORCED_INDUCTION_Key()),
                                    "DynamicForcedInductionFromTuning", holder);
    if (classKey == Attrib::Gen::nos::ClassKey())
        return ResolveSubCollection(classKey, attributeKey, OwnFirstReference(physics, vehicle::NOS_Key()),
                                    "DynamicNOSFromTuning", holder);
    ConditionalPrint(Flag(), Texts::kWarnUnresolvedTarget, GetNameForKey(classKey).c_str(),
                     GetNameForKey(attributeKey).c_str());
    return Attribute();
}

// The value element 0 of the target takes; false when the modifier is skipped.
bool ModifiedValue(const ModifyScalarValue &m, float current, float &value) {
    switch (m.mModificationType) {
    case MODIFY_SET:
        value = m.mValue;
        return true;
    case MODIFY_ADD:
        value = current + m.mValue;
        return true;
    case MODIFY_MULTIPLY:
        value = current * m.mValue;
        return true;
    default:
        // The value is left unassigned in this case, so the caller must not store it; the false
        // result tells it so.
        ConditionalPrint(Flag(), Texts::kWarnUnknownModification);
        return false;
    }
}

// Element 0 of the target as its type stores it: a float as given, an
// int32 through float (truncated toward zero), an axle pair its front.
void ApplyModifier(Attribute &target, const ModifyScalarValue &m) {
    const Attrib::Type type = target.GetType();
    float value = 0.0f;
    if (type == kFloat) {
        if (ModifiedValue(m, target.Get<float>(0), value))
            target.Set<float>(0, value);
    } else if (type == kInt) {
        // The sum is done in float, so 7 multiplied by 1.5 becomes 10.5 and is stored as 10. A
        // float holds whole numbers exactly only up to 16777216, so larger ones may be rounded
        // even before the change.
        if (ModifiedValue(m, static_cast<float>(target.Get<int32_t>(0)), value))
            target.Set<int32_t>(0, bFloatToInt(value));
    } else if (type == kAxlePair) {
        // The pair is read, changed and written back whole, which keeps the rest of it as it was.
        AxlePair pair = target.Get<AxlePair>(0);
        if (ModifiedValue(m, pair.Front, value)) {
            pair.Front = value;
            target.Set<AxlePair>(0, pair);
        }
    } else if (target.IsValid()) {
        // Reached by valid attributes of other types, such as curves and references, which keep
        // their value. An invalid target passes without a message here.
        ConditionalPrint(Flag(), kWarnUnmodifiableType, GetNameForKey(target.GetKey()).c_str());
    }
}

} // namespace

// Returned by value, so each call has its own buffer and two keys can be named in one
// ConditionalPrint. The buffer of an unnamed result lasts until the end of the full expression, so
// its c_str() may be passed to a call but not stored.
KeyName GetNameForKey(Attrib::Key key) {
    KeyName name;
    std::snprintf(name.text, sizeof(name.text), "%x", key);
    return name;
}

// Rebuilds the map from nothing. Slots with no part, no attributes or no physics entry are
// skipped, and a kit enters the map only if it is a valid index into the part's physics array.
void GetUpgradePartsFromRideInfo(const RideInfo &rideInfo, UpgradePartMap &upgradeParts) {
    upgradeParts.clear();
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *part = rideInfo.GetPart(slot);
        if (!part)
            continue;
        const Attrib::Collection *c = PartCollection(*part, slot);
        if (!c)
            continue;
        const Attrib::Gen::car_part collection(c);
        if (!collection.Contains(Attrib::Gen::car_part::physics_Key()))
            continue;
        const unsigned int n = collection.Num_physics();
        if (part->kitNum < n) {
            // Keyed by the collection, not the slot: if two slots hold the same collection it
            // counts once, with the kit of the higher slot.
            upgradeParts[c->GetKey()] = part->kitNum;
        } else {
            ConditionalPrint(Flag(), Texts::kWarnKitBeyondPhysics, SlotName(slot),
                             GetNameForKey(c->GetKey()).c_str(), part->kitNum, n);
        }
    }
    CollectGarbage();
}

void GetUpgradeMapFromRideInfo(const RideInfo &rideInfo, UpgradeMap &upgradeMap) {
    UpgradePartMap parts;
    GetUpgradePartsFromRideInfo(rideInfo, parts);
    GetUpgradeMapFromUpgradeParts(parts, upgradeMap,
                                  rideInfo.bluePrintType == BLUEPRINT_DRAG ? Tweak_ExtraUpgradeBias : 0.0f);
}

void GetUpgradeMapFromUpgradeParts(const UpgradePartMap &upgradeParts, UpgradeMap &upgradeMap,
                                   float extraTuneBias) {
    upgradeMap.clear();
    for (const auto &[key, kit] : upgradeParts) {
        const Attrib::Gen::car_part part(key);
        // The map does not say what kind of collection a key names, so car_part is tried first and
        // car_kit only if that fails.
        if (part.GetConstCollection()) {
            const unsigned int n = part.Num_physics();
            if (kit < n) {
                ConditionalPrint(Flag(), Texts::kTraceAccumulatingPart, GetNameForKey(key).c_str());
                AccumulatePartUpgrade(upgradeMap, part.physics(kit).GetCollectionKey());
            } else {
                ConditionalPrint(Flag(), Texts::kWarnKitBeyondMax, GetNameForKey(key).c_str(), kit,
                                 static_cast<int>(n) - 1);
            }
            continue;
        }
        const Attrib::Gen::car_kit carKit(key);
        // A kit contributes its first physics reference only; the number stored with the key is
        // not used for it.
        if (carKit.GetConstCollection() && carKit.Num_physics() > 0) {
            ConditionalPrint(Flag(), Texts::kTraceAccumulatingKit, GetNameForKey(key).c_str());
            AccumulatePartUpgrade(upgradeMap, carKit.physics(0).GetCollectionKey());
            continue;
        }
        ConditionalPrint(Flag(), Texts::kWarnInvalidPartOrKit);
    }
    // A second pass, because the curve must see the finished sum: it is not linear, so bending
    // each part's share and then adding would give another result.
    for (auto &entry : upgradeMap) {
        const float w = entry.second;
        // The exponent shrinks as the weight grows, which lifts middle weights. With a bias of
        // 1.08 a weight of 0.5 gets the exponent 0.46 and becomes about 0.73; at 0.95 the exponent
        // is just below 0, the power just above 1, and the cap returns 1. A bias of 0 gives the
        // exponent 1 and leaves the weight unchanged, and a weight of 0 stays 0.
        entry.second = Clamp01(std::fmin(std::pow(w, 1.0f - extraTuneBias * w), 1.0f));
    }
}

// Adds to the map without clearing it, so that the caller can run it once per part. An unknown
// part leaves the map as it was.
void AccumulatePartUpgrade(UpgradeMap &upgradeMap, Attrib::Key partKey) {
    const Attrib::Gen::part_physics part(partKey);
    const KeyName partName = GetNameForKey(partKey);
    if (!part.GetConstCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnInvalidPart, partName.c_str());
        return;
    }
    ConditionalPrint(Flag(), Texts::kTraceAccumulatingPartUpgrade, partName.c_str());
    const unsigned int descriptions = part.Num_UpgradeDescriptions();
    for (unsigned int i = 0; i < descriptions; ++i) {
        const UpgradeDescription &d = part.UpgradeDescriptions(i);
        const Attrib::Gen::physics_upgrade_set set(d.mPhysicsUpgradeSet.GetCollection());
        if (!set.GetConstCollection()) {
            ConditionalPrint(Flag(), Texts::kWarnInvalidUpgradeSet, partName.c_str());
            continue;
        }
        const unsigned int upgrades = set.Num_PhysicsUpgrades();
        for (unsigned int j = 0; j < upgrades; ++j) {
            const PhysicsUpgrade &u = set.PhysicsUpgrades(j);
            // The upgrade's own power is scaled by that of the description that names the set: 0.5
            // in the set and 0.4 in the description give 0.2.
            float w = u.mBlendingPower * d.mBlendingPower;
            if (w > 1.0f)
                ConditionalPrint(Flag(), Texts::kWarnClampBlendingPower, partName.c_str(),
                                 static_cast<double>(u.mBlendingPower),
                                 static_cast<double>(d.mBlendingPower));
            // Clamped after the warning so that the text can show the raw factors. A negative
            // product becomes 0, so a part cannot lower what others have added.
            w = Clamp01(w);
            // The ordering of PhysicsUpgrade decides which upgrades share an entry. The key keeps
            // the first part's copy, and the summed weight is the mapped value, which is what
            // Upgrade blends by.
            const auto found = upgradeMap.find(u);
            if (found != upgradeMap.end()) {
                const float old = found->second;
                if (old + w > 1.0f)
                    ConditionalPrint(Flag(), Texts::kWarnClampTotalBlendingPower, partName.c_str(),
                                     static_cast<double>(old), static_cast<double>(w));
                // Parts saturate at full weight: 0.7 so far and 0.5 more give 1.0, and further
                // parts then change nothing.
                found->second = Clamp01(old + w);
                ConditionalPrint(Flag(), Texts::kTraceAddedBlendingPower, static_cast<double>(w),
                                 static_cast<double>(old), GetNameForKey(u.mDefinitionKey).c_str(),
                                 GetNameForKey(u.mClassKey).c_str(), partName.c_str());
            } else {
                upgradeMap.emplace(u, w);
                ConditionalPrint(Flag(), Texts::kTraceCreatedUpgrade, static_cast<double>(w),
                                 GetNameForKey(u.mDefinitionKey).c_str(), GetNameForKey(u.mClassKey).c_str(),
                                 partName.c_str());
            }
        }
    }
}

void GetBlendingExtrema(BluePrintType bluePrint, CarBlendingExtremum &minCar, CarBlendingExtremum &maxCar) {
    switch (bluePrint) {
    case BLUEPRINT_DRIFT:
        minCar = DRIFT_STOCK;
        maxCar = DRIFT_HIGHEND;
        break;
    case BLUEPRINT_DRAG:
        minCar = DRAG_STOCK;
        maxCar = DRAG_HIGHEND;
        break;
    case BLUEPRINT_SPEED_CHALLENGE:
        minCar = SPEED_CHALLENGE_STOCK;
        maxCar = SPEED_CHALLENGE_HIGHEND;
        break;
    // Blueprints without a case of their own use the grip pair, so both results are set whatever
    // is passed.
    default:
        minCar = GRIP_STOCK;
        maxCar = GRIP_HIGHEND;
        break;
    }
}

// physics0 is the stock end of the blend and physics1 the high-end one; weight 0 stands for the
// first and 1 for the second.
vehicle Upgrade(const vehicle &physics0, const vehicle &physics1, const UpgradeMap &upgradeMap) {
    vehicle working = Working(physics0, "DynamicCarFromUpgrading");
    // The stock car's own values and layout fields become the working
    // collection's own; references stay inherited.
    for (Attrib::AttributeIterator it = physics0.Iterator(); it.Valid(); it.Advance())
        CopyDown(working, physics0.Get(it.GetKey()), it.GetKey());
    for (const auto &[upgrade, weight] : upgradeMap) {
        const Attrib::Key key = upgrade.mDefinitionKey;
        Attribute a = working.Get(key);
        const Attribute b = physics1.Get(key);
        // Both lengths are read before SetLength changes the working one, because BlendElement
        // still needs to know how many elements came from the stock car.
        const unsigned int lengthA = a.GetLength();
        const unsigned int lengthB = b.GetLength();
        const unsigned int n = BlendedLength(lengthA, lengthB, weight);
        a.SetLength(n);
        // Elements beyond the old length take the high-end values.
        for (unsigned int i = 0, m = ElementsToBlend(n, lengthA, lengthB); i < m; ++i)
            BlendElement(a, lengthA, b, lengthB, i, static_cast<int>(upgrade.mMemberIndex), weight, a);
    }
    CollectGarbage();
    return working;
}

// The plain copy becomes run-time only when the first part is applied, and later parts then write
// to that same collection. If no part applies, the result is still bound to the collection passed
// in.
vehicle UpdateReferences(const vehicle &physics, const RideInfo &rideInfo) {
    vehicle working(physics);
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *part = rideInfo.GetPart(slot);
        if (!part)
            continue;
        const Attrib::Collection *c = PartCollection(*part, slot);
        if (!c)
            continue;
        const Attrib::Gen::car_part collection(c);
        if (collection.Contains(Attrib::Gen::car_part::physics_Key()) &&
            part->kitNum < collection.Num_physics())
            working = UpdateReferences(working, collection.physics(part->kitNum).GetCollectionKey());
        // Tested apart from the physics entry with the same kit number, so a part may bring audio,
        // physics or both.
        if (collection.Contains(Attrib::Gen::car_part::audio_Key()) &&
            part->kitNum < collection.Num_audio()) {
            const Attrib::RefSpec &audio = collection.audio(part->kitNum);
            // The overload below gets only a key, not its class, so a reference to another class
            // is dropped here.
            if (audio.GetClassKey() == Attrib::Gen::caraudio::ClassKey())
                working = UpdateReferences(working, audio.GetCollectionKey());
        }
    }
    CollectGarbage();
    return working;
}

// The key is tried as part_physics first and as caraudio second. A part_physics may re-point
// forced induction and nitrous, a caraudio key becomes the audio reference itself, and a key that
// is neither only gives a warning.
vehicle UpdateReferences(const vehicle &physics, Attrib::Key partKey) {
    vehicle working = Working(physics, "DynamicCarFromTuning");
    const KeyName partName = GetNameForKey(partKey);
    const Attrib::Gen::part_physics part(partKey);
    if (part.GetConstCollection()) {
        if (part.Contains(Attrib::Gen::part_physics::ForcedInduction_Key())) {
            const Attrib::RefSpec &r = part.ForcedInduction(0);
            // The target is resolved before the vehicle is touched, so a reference that leads
            // nowhere leaves the current forced induction in place.
            if (r.GetCollection()) {
                // The vehicle may only inherit this reference; the entry has to be its own before
                // it is set.
                working.Add(vehicle::FORCED_INDUCTION_Key(), 1);
                if (working.IsDynamic())
                    working.Set_FORCED_INDUCTION(r);
                ConditionalPrint(Flag(), Texts::kTraceAlterForcedInduction,
                                 GetNameForKey(r.GetCollectionKey()).c_str());
            } else {
                ConditionalPrint(Flag(), Texts::kWarnInvalidForcedInduction, partName.c_str());
            }
        }
        if (part.Contains(Attrib::Gen::part_physics::Nos_Key())) {
            const Attrib::RefSpec &r = part.Nos(0);
            if (r.GetCollection()) {
                OwnFirstReference(working, vehicle::NOS_Key()).Set<Attrib::RefSpec>(0, r);
                ConditionalPrint(Flag(), Texts::kTraceAlterNos, GetNameForKey(r.GetCollectionKey()).c_str());
            } else {
                ConditionalPrint(Flag(), Texts::kWarnInvalidNos, partName.c_str());
            }
        }
    } else if (Attrib::FindCollection(Attrib::Gen::caraudio::ClassKey(), partKey)) {
        OwnFirstReference(working, vehicle::CARAUDIO_Key())
            .Set<Attrib::RefSpec>(0, Attrib::RefSpec(Attrib::Gen::caraudio::ClassKey(), partKey));
        ConditionalPrint(Flag(), Texts::kTraceAlterCarAudio, partName.c_str());
    } else {
        ConditionalPrint(Flag(), Texts::kWarnInvalidPhysicsOrAudioPart, partName.c_str());
    }
    CollectGarbage();
    return working;
}

// Slots are applied in ascending order, and each part works on the result of the one before. The
// order matters when adding and multiplying meet: 10 plus 2, then times 1.5, gives 18, but the
// other way round gives 17.
vehicle ModifyValues(vehicle &physics, const RideInfo &rideInfo) {
    vehicle working(physics);
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *part = rideInfo.GetPart(slot);
        if (!part)
            continue;
        const Attrib::Collection *c = PartCollection(*part, slot);
        if (!c)
            continue;
        const Attrib::Gen::car_part collection(c);
        if (!collection.Contains(Attrib::Gen::car_part::physics_Key()))
            continue;
        const unsigned int n = collection.Num_physics();
        if (part->kitNum < n)
            working = ModifyValues(working, collection.physics(part->kitNum).GetCollectionKey());
        else
            ConditionalPrint(Flag(), Texts::kWarnKitBeyondPhysics, SlotName(slot),
                             GetNameForKey(c->GetKey()).c_str(), part->kitNum, n);
    }
    CollectGarbage();
    return working;
}

vehicle ModifyValues(vehicle &physics, Attrib::Key partKey) {
    vehicle working = Working(physics, "DynamicCarFromModifying");
    const Attrib::Gen::part_physics part(partKey);
    if (!part.GetConstCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnInvalidModifierPart, GetNameForKey(partKey).c_str());
    } else {
        const unsigned int n = part.Num_ValueModifiers();
        for (unsigned int i = 0; i < n; ++i) {
            const ModifyScalarValue &m = part.ValueModifiers(i);
            // Resolved on the working vehicle, so that a stored vehicle's
            // modifiers land in the collection returned.
            Attrib::Instance holder(static_cast<const Attrib::Collection *>(nullptr), 0);
            Attribute t = Resolve(working, m.mClassKey, m.mDefinitionKey, holder);
            // An attribute the working vehicle only inherits is copied down before it is written,
            // so the change lands in the run-time collection. Sub-collections need no such step
            // here, as Resolve has already made them run-time children.
            if (m.mClassKey == vehicle::ClassKey() && t.IsValid() && !working.Contains(m.mDefinitionKey)) {
                CopyDown(working, t, m.mDefinitionKey);
                // Fetched again because the first attribute stands for the inherited value, not
                // for the copy just made.
                t = working.Get(m.mDefinitionKey);
            }
            if (m.mIsElement || m.mIsMember)
                ConditionalPrint(Flag(), Texts::kWarnElementOrMember);
            ApplyModifier(t, m);
        }
    }
    CollectGarbage();
    return working;
}

Attribute ResolvePhysicsAttribute(vehicle &physics, Attrib::Key classKey, Attrib::Key attributeKey) {
    Attrib::Instance holder(static_cast<const Attrib::Collection *>(nullptr), 0);
    return Resolve(physics, classKey, attributeKey, holder);
}

void CompareWithHighEnd(const vehicle &, const vehicle &, const vehicle &, bool) {}

} // namespace Refactor::Physics::Upgrades
