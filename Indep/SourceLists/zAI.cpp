// The unit of the AI: its initialiser registers every AI name in its fixed
// order (a name whose class is not in the program is passed over) and builds
// the AI's fixed tables. It runs from the unit's static initialisation and
// again, doing nothing, from start-up, so that the program always links the
// unit.

#include <cstring>
#include <new>

#include "AI/GPS.hpp"
#include "AI/actions/AIActionNone.hpp"
#include "AI/actions/AIActionRace.hpp"
#include "AI/actions/AIActionRecovery.hpp"
#include "AI/actions/AIActionRoad.hpp"
#include "AI/activities/AICopManager.hpp"
#include "AI/activities/AIParkedCarSpawner.hpp"
#include "AI/activities/AITrafficManager.hpp"
#include "AI/activities/AvoidableManager.hpp"
#include "AI/common/AIGoal.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AI/common/AIVehicleGhost.hpp"
#include "AI/common/AIVehicleHuman.hpp"
#include "AI/common/AIVehiclePursuit.hpp"
#include "AI/common/AIVehicleRacecar.hpp"
#include "AI/common/AIVehicleTraffic.hpp"
#include "AI/common/mistakes/AIMistakeContainer.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimActivity.hpp"

namespace AIRegistration {

// The position in this list is the record's slot in Register. The list must fill all kNumNames
// rows: too many will not compile, and a missing one would leave a zeroed row for RegisterName to
// handle.
const Name kNames[kNumNames] = {
#include "AI/common/AIRegisteredNames.inc"
};

// These take the slots after kNames, so AICopManager, at position 1 here, gets slot kNumNames + 1.
const Name kRoadNames[kNumRoadNames] = {
    {"AITrafficManager", kFamilyActivity},   {"AICopManager", kFamilyActivity},
    {"AIParkedCarSpawner", kFamilyActivity}, {"AIActionTraffic", kFamilyAction},
    {"AIActionPursuit", kFamilyAction},      {"AIGoalTraffic", kFamilyGoal},
    {"AIGoalPursuit", kFamilyGoal},
};

} // namespace AIRegistration

#include "AI/common/AILookupData.inc"
#include "AI/common/AITweaks.inc"

// These tables and graphs are filled by InitzAI. They stand above gRegistered because objects in
// one unit are constructed in the order they are defined; placed below it, their own construction
// could run after InitzAI and undo its values.
Table PidProportionalTable;
Table PidIntegralTable;
Table PidDerivativeTable;
Graph HeadingErrorModelGraph;
Graph VelocityErrorModelGraph;
Table AdaptiveSkillUpTable;
Table AdaptiveSkillDownTable;

namespace {

// A constant initial value, so it is already false before any static initialiser runs and InitzAI
// can rely on it however early it is called.
bool gInitialized = false;
// Graph is given pointers to these arrays, so they sit at file scope and outlast the call that
// fills them.
bVector2 vHeadingErrorModelData[10];
bVector2 vVelocityErrorModelData[9];

// Pairs a name with the function that makes the class. Fn is the constructor type of one factory,
// so a class listed in the wrong table fails to compile if its Construct has another signature.
template <class Fn> struct Built {
    const char *mName;
    Fn mConstruct;
};

// Names must match those in the name lists letter for letter, as Find compares with strcmp. The
// order of rows here does not affect the order of registration, which follows the name lists.
const Built<Sim::ActivityFactory::Constructor> kActivities[] = {
    {"AvoidableManager", &AvoidableManager::Construct},     {"Gps", &Gps::Construct},
    {"AITrafficManager", &AITrafficManager::Construct},     {"AICopManager", &AICopManager::Construct},
    {"AIParkedCarSpawner", &AIParkedCarSpawner::Construct},
};
const Built<AIAction::Constructor> kActions[] = {
    {"AIActionNone", &AIActionNone::Construct},
    {"AIActionStunned", &AIActionStunned::Construct},
    {"AIActionTooDamaged", &AIActionTooDamaged::Construct},
    {"AIActionGetUnstuck", &AIActionGetUnstuck::Construct},
    {"AIActionStopShort", &AIActionStopShort::Construct},
    {"AIActionAirborne", &AIActionAirborne::Construct},
    {"AIActionStaticRoadBlock", &AIActionStaticRoadBlock::Construct},
    {"AIActionRace", &AIActionRace::Construct},
    {"AIActionDragRaceStage", &AIActionDragRaceStage::Construct},
    {"AIActionSteeringTest", &AIActionSteeringTest::Construct},
    {"AIActionTraffic", &AIActionTraffic::Construct},
    {"AIActionPursuit", &AIActionPursuit::Construct},
};
const Built<AIStrategy::Constructor> kStrategies[] = {
    {"AIGripStrategy", &AIGripStrategy::Construct},
    {"AIDragStrategy", &AIDragStrategy::Construct},
};
const Built<AITactic::Constructor> kTactics[] = {
    {"AIRaceTactic", &AIRaceTactic::Construct},   {"AIDraftTactic", &AIDraftTactic::Construct},
    {"AIBlockTactic", &AIBlockTactic::Construct}, {"AIPassTactic", &AIPassTactic::Construct},
    {"AIDragTactic", &AIDragTactic::Construct},
};
const Built<AIMistakeContainer::Constructor> kMistakeContainers[] = {
    {"AIGripMistakeContainer", &AIGripMistakeContainer::Construct},
    {"AIDragMistakeContainer", &AIDragMistakeContainer::Construct},
};
const Built<AIMistake::Constructor> kMistakes[] = {
    {"AILateBrakeMistake", &AILateBrakeMistake::Construct},
    {"AISideBumpingMistake", &AISideBumpingMistake::Construct},
    {"AIBackBumpingMistake", &AIBackBumpingMistake::Construct},
    {"AIDragStagingMistake", &AIDragStagingMistake::Construct},
    {"AIBrakeTooMuchMistake", &AIBrakeTooMuchMistake::Construct},
};
const Built<AIVehicleController::Constructor> kControllers[] = {
    {"AIVehicleControllerNone", &AIVehicleControllerNone::Construct},
    {"AIVehicleControllerSimple", &AIVehicleControllerSimple::Construct},
    {"AIVehicleControllerPid", &AIVehicleControllerPid::Construct},
    {"AIVehicleControllerDrift", &AIVehicleControllerDrift::Construct},
};
// Both the plain AIVehicle and the classes built for particular drivers are listed, each under its
// own name; a lookup never falls back from one to another.
const Built<Behavior::Constructor> kBehaviors[] = {
    {"AIVehicleEmpty", &AIVehicleEmpty::Construct},     {"AIVehicle", &AIVehicle::Construct},
    {"AIVehicleHuman", &AIVehicleHuman::Construct},     {"AIVehicleRacecar", &AIVehicleRacecar::Construct},
    {"AIVehicleTraffic", &AIVehicleTraffic::Construct}, {"AIVehicleGhost", &AIVehicleGhost::Construct},
    {"AIVehicleCopCar", &AIVehicleCopCar::Construct},
};
const Built<AIVehicleControl::Constructor> kControls[] = {
    {"AIVehicleControlNone", &AIVehicleControlNone::Construct},
    {"AIVehicleControlReverse", &AIVehicleControlReverse::Construct},
    {"AIVehicleControlSteering", &AIVehicleControlSteering::Construct},
    {"AIVehicleControlThrottle", &AIVehicleControlThrottle::Construct},
    {"AIVehicleControlSteeringPid", &AIVehicleControlSteeringPid::Construct},
    {"AIVehicleControlThrottlePid", &AIVehicleControlThrottlePid::Construct},
};
const Built<AIGoal::Constructor> kGoals[] = {
    {"AIGoalNone", &AIGoalNone::Construct},
    {"AIGoalStopShort", &AIGoalStopShort::Construct},
    {"AIGoalRacer", &AIGoalRacer::Construct},
    {"AIGoalDragRaceStage", &AIGoalDragRaceStage::Construct},
    {"AIGoalSteeringTest", &AIGoalSteeringTest::Construct},
    {"AIGoalTraffic", &AIGoalTraffic::Construct},
    {"AIGoalPursuit", &AIGoalPursuit::Construct},
};

// Scans from the front and returns the first exact match, or null when the class is not in the
// table. N is deduced, so adding a row needs no count to be changed.
template <class Fn, std::size_t N> Fn Find(const Built<Fn> (&built)[N], const char *name) {
    for (const Built<Fn> &b : built)
        if (std::strcmp(b.mName, name) == 0)
            return b.mConstruct;
    return nullptr;
}

// Records live for the program's life, one slot per name.
template <class Factory> void Register(int slot, const char *name, typename Factory::Constructor construct) {
    typedef typename Factory::Prototype Record;
    // A static inside a template, so each factory type has its own array, sized for all names
    // although only its own family's slots are filled. Each row is sizeof(Record) bytes, a
    // multiple of the alignment, so aligning the array aligns each row.
    alignas(Record) static unsigned char storage[AIRegistration::kNumNames + AIRegistration::kNumRoadNames]
                                                [sizeof(Record)];
    // A null constructor leaves the slot unused, which is how an absent class is passed over.
    // Constructing the record is the whole registration. It is built in raw bytes, so no
    // destructor runs at exit, and a slot must not be used twice for one factory or a live record
    // would be overwritten.
    if (construct)
        new (storage[slot]) Record(UCrc32(stringhash32(name)), construct);
}

// The family picks both the factory and the table to search, so a name listed under the wrong
// family is not found and is skipped silently. For AIGoalTraffic, the goal family leads to kGoals
// and the goal factory. A new family needs a case here, a table above and a term in IsBuilt.
void RegisterName(int slot, const AIRegistration::Name &n) {
    using namespace AIRegistration;
    switch (n.mFamily) {
    case kFamilyActivity:
        Register<Sim::ActivityFactory>(slot, n.mName, Find(kActivities, n.mName));
        break;
    case kFamilyAction:
        Register<UCOM::Factory<AIActionParams *, AIAction, UCrc32>>(slot, n.mName, Find(kActions, n.mName));
        break;
    case kFamilyController:
        Register<UCOM::Factory<AIVehicle *, AIVehicleController, UCrc32>>(slot, n.mName,
                                                                          Find(kControllers, n.mName));
        break;
    case kFamilyBehavior:
        Register<UCOM::Factory<const BehaviorParams &, Behavior, UCrc32>>(slot, n.mName,
                                                                          Find(kBehaviors, n.mName));
        break;
    case kFamilyControl:
        Register<UCOM::Factory<AIVehicleControlParams &, AIVehicleControl, UCrc32>>(slot, n.mName,
                                                                                    Find(kControls, n.mName));
        break;
    case kFamilyGoal:
        Register<UCOM::Factory<ISimable *, AIGoal, UCrc32>>(slot, n.mName, Find(kGoals, n.mName));
        break;
    case kFamilyStrategy:
        Register<AIStrategy>(slot, n.mName, Find(kStrategies, n.mName));
        break;
    case kFamilyTactic:
        Register<AITactic>(slot, n.mName, Find(kTactics, n.mName));
        break;
    case kFamilyMistakeContainer:
        Register<AIMistakeContainer>(slot, n.mName, Find(kMistakeContainers, n.mName));
        break;
    case kFamilyMistake:
        Register<AIMistake>(slot, n.mName, Find(kMistakes, n.mName));
        break;
    default:
        break;
    }
}

} // namespace

// Searches all ten tables whatever the name's family. It reports that a constructor is present,
// not that the name is in a list and was registered.
bool AIRegistration::IsBuilt(const char *name) {
    return Find(kActivities, name) || Find(kActions, name) || Find(kControllers, name) ||
           Find(kBehaviors, name) || Find(kControls, name) || Find(kGoals, name) || Find(kStrategies, name) ||
           Find(kTactics, name) || Find(kMistakeContainers, name) || Find(kMistakes, name);
}

void InitzAI() {
    if (gInitialized)
        return;
    // Set before the work starts, so even a call made from within the registration would return at
    // once.
    gInitialized = true;
    // The three gain tables share a size of 10 and the range 0 to 160, so one input can be used to
    // look up all three.
    PidProportionalTable = Table(PidProportionalData, 10, 0.0f, 160.0f);
    PidIntegralTable = Table(PidIntegralData, 10, 0.0f, 160.0f);
    PidDerivativeTable = Table(PidDerivativeData, 10, 0.0f, 160.0f);
    // The sizes come from the destination arrays, so the source lists must hold at least 10 and 9
    // points, laid out like bVector2. The copies must come before the graphs are built from them.
    std::memcpy(vHeadingErrorModelData, kHeadingErrorModelPoints, sizeof(vHeadingErrorModelData));
    std::memcpy(vVelocityErrorModelData, kVelocityErrorModelPoints, sizeof(vVelocityErrorModelData));
    HeadingErrorModelGraph = Graph(vHeadingErrorModelData, 10);
    VelocityErrorModelGraph = Graph(vVelocityErrorModelData, 9);
    // Slots run on from one list to the other: 0 to kNumNames - 1 here, then kNumNames onwards for
    // the road names, which together exactly cover the storage in Register.
    for (int i = 0; i < AIRegistration::kNumNames; ++i)
        RegisterName(i, AIRegistration::kNames[i]);
    for (int i = 0; i < AIRegistration::kNumRoadNames; ++i)
        RegisterName(AIRegistration::kNumNames + i, AIRegistration::kRoadNames[i]);
    // Three entries each over 0 to 1; the count must match the Tweak arrays if those are resized.
    AdaptiveSkillUpTable = Table(Tweak_AdaptiveSkillUp, 3, 0.0f, 1.0f);
    AdaptiveSkillDownTable = Table(Tweak_AdaptiveSkillDown, 3, 0.0f, 1.0f);
}

namespace {

// The unit's own static initialisation.
const bool gRegistered = (InitzAI(), true);

} // namespace
