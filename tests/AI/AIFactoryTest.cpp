// The AI's names are registered in their fixed order, each in its family's
// factory, and its tables hold what the initialiser put there.

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AI/common/AIGoal.hpp"
#include "AI/common/AIHeap.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AI/common/mistakes/AIMistakeContainer.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "Math/Average.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimActivity.hpp"

// Compares the registration lists of the AI factories with the name table kNames, then exercises
// creation by hashed name, the tuning tables, the averaging window and the block heap. KeysOf
// picks a family's factory type and Keys walks that factory's linked list, so the first test sees
// what is registered without creating anything. The tables are only read, as program start left
// them. The tests share no variables of their own.
extern float PidProportionalData[10];
extern float PidIntegralData[10];
extern float PidDerivativeData[10];

namespace {

using AIRegistration::Family;

// The keys of a factory's list, newest first.
template <class Factory> std::vector<uint32_t> Keys() {
    std::vector<uint32_t> keys;
    // Entries link from newest to oldest through mTail; a factory with no registrations has a null
    // mHead and gives an empty vector.
    for (auto *p = Factory::mHead; p; p = p->mTail)
        keys.push_back(p->mSignature.GetValue());
    return keys;
}

// Each factory is a separate template instantiation with its own mHead, so the mapping is spelt
// out by hand. The template arguments must match the registering class's factory exactly, or a
// different list is read.
std::vector<uint32_t> KeysOf(Family f) {
    using namespace AIRegistration;
    switch (f) {
    case kFamilyActivity:
        return Keys<Sim::ActivityFactory>();
    case kFamilyAction:
        return Keys<UCOM::Factory<AIActionParams *, AIAction, UCrc32>>();
    case kFamilyController:
        return Keys<UCOM::Factory<AIVehicle *, AIVehicleController, UCrc32>>();
    case kFamilyBehavior:
        return Keys<UCOM::Factory<const BehaviorParams &, Behavior, UCrc32>>();
    case kFamilyControl:
        return Keys<UCOM::Factory<AIVehicleControlParams &, AIVehicleControl, UCrc32>>();
    case kFamilyGoal:
        return Keys<UCOM::Factory<ISimable *, AIGoal, UCrc32>>();
    case kFamilyStrategy:
        return Keys<UCOM::Factory<AIStrategyParams *, AIStrategy, UCrc32>>();
    case kFamilyTactic:
        return Keys<UCOM::Factory<AITacticParams *, AITactic, UCrc32>>();
    case kFamilyMistakeContainer:
        return Keys<UCOM::Factory<AIMistakeContainerParams *, AIMistakeContainer, UCrc32>>();
    case kFamilyMistake:
        return Keys<UCOM::Factory<AIMistakeParams *, AIMistake, UCrc32>>();
    // A family without a case gives an empty list, so one that has built names fails the
    // comparison instead of being skipped.
    default:
        return {};
    }
}

TEST(AIFactories, EachBuiltNameIsInItsFamilyInReverseOrder) {
    using namespace AIRegistration;
    int built = 0;
    // Relies on the families from kFamilyActivity to kFamilyMistake having consecutive values.
    for (int f = kFamilyActivity; f <= kFamilyMistake; ++f) {
        const Family family = static_cast<Family>(f);
        // The family's AI keys as its list holds them.
        std::vector<uint32_t> inList;
        // Keys that kNames does not hold are dropped, since other code may register in the same
        // factories. A key registered twice is kept twice and fails the comparison.
        for (uint32_t k : KeysOf(family))
            for (const Name &n : kNames)
                if (n.mFamily == family && stringhash32(n.mName) == k)
                    inList.push_back(k);
        std::vector<uint32_t> expected;
        // Inserting at the front reverses the table: built names X, Y, Z become Z, Y, X, the order
        // of a newest-first walk. The list above is not filtered by IsBuilt, so a name that is
        // registered but not built fails too.
        for (const Name &n : kNames)
            if (n.mFamily == family && IsBuilt(n.mName))
                expected.insert(expected.begin(), stringhash32(n.mName));
        EXPECT_EQ(inList, expected) << "family " << f;
        built += static_cast<int>(expected.size());
        // Every other family's names are unknown here.
        for (const Name &n : kNames) {
            if (n.mFamily == family)
                continue;
            const std::vector<uint32_t> keys = KeysOf(family);
            EXPECT_EQ(std::count(keys.begin(), keys.end(), stringhash32(n.mName)), 0)
                << n.mName << " in " << f;
        }
    }
    // Without this, a program in which IsBuilt refused every name would pass with empty lists
    // throughout.
    EXPECT_GT(built, 0);
    // The loop takes its expected order from kNames itself, so the ends of the table are pinned
    // separately.
    EXPECT_STREQ(kNames[0].mName, "AvoidableManager");
    EXPECT_STREQ(kNames[kNumNames - 1].mName, "AIBrakeTooMuchMistake");
}

TEST(AIFactories, AFactoryMakesItsOwnNamesOnly) {
    const UCrc32 racer(stringhash32("AIGoalRacer"));
    std::unique_ptr<AIGoal> goal(AIGoal::CreateInstance(racer, nullptr));
    EXPECT_NE(goal, nullptr);
    // A registered name of another family must give null, not an object of the wrong type.
    EXPECT_EQ(AIGoal::CreateInstance(UCrc32(stringhash32("AIVehicle")), nullptr), nullptr);
    EXPECT_EQ(AIVehicleController::CreateInstance(UCrc32(stringhash32("AIVehicleControlSteering")), nullptr),
              nullptr);
    std::unique_ptr<AIVehicleController> simple(
        AIVehicleController::CreateInstance(UCrc32(stringhash32("AIVehicleControllerSimple")), nullptr));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetHash(), stringhash32("AIVehicleControllerSimple"));
    EXPECT_EQ(simple->GetControls().size(), 2u);
    // One parameter object built on a null pointer serves all three control requests below.
    AIVehicleControlParams params(nullptr);
    EXPECT_EQ(AIVehicleControl::CreateInstance(UCrc32(stringhash32("AIVehicleControllerSimple")), params),
              nullptr);
    std::unique_ptr<AIVehicleControl> none(
        AIVehicleControl::CreateInstance(UCrc32(stringhash32("AIVehicleControlNone")), params));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->CanProcess());
    // A control asked for without its car's interfaces does not run.
    std::unique_ptr<AIVehicleControl> steering(
        AIVehicleControl::CreateInstance(UCrc32(stringhash32("AIVehicleControlSteering")), params));
    ASSERT_NE(steering, nullptr);
    EXPECT_FALSE(steering->CanProcess());
    AIActionParams ap{nullptr};
    std::unique_ptr<AIAction> action(AIAction::CreateInstance(UCrc32(stringhash32("AIActionNone")), &ap));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->CanBeAttempted(0.0f));
    EXPECT_FALSE(action->IsFinished());
    EXPECT_EQ(action->GetScore(), 0.0f);
    EXPECT_EQ(AIAction::CreateInstance(UCrc32(stringhash32("AIGoalNone")), &ap), nullptr);
}

TEST(AITables, GainsHoldTheirEndsAndTheModelsTheirPoints) {
    struct Case {
        const Table &table;
        const float *data;
    } cases[] = {{PidProportionalTable, PidProportionalData},
                 {PidIntegralTable, PidIntegralData},
                 {PidDerivativeTable, PidDerivativeData}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.table.NumEntries, 10);
        EXPECT_EQ(c.table.GetValue(0.0f), c.data[0]);
        EXPECT_EQ(c.table.GetValue(-5.0f), c.data[0]);
        EXPECT_FLOAT_EQ(c.table.GetValue(160.0f), c.data[9]);
        EXPECT_EQ(c.table.GetValue(200.0f), c.data[9]);
        // Half way between the first two samples.
        EXPECT_FLOAT_EQ(c.table.GetValue(160.0f / 18.0f), (c.data[0] + c.data[1]) / 2.0f);
    }
    EXPECT_EQ(VelocityErrorModelGraph.GetValue(1.0f), 0.0f);
    EXPECT_EQ(VelocityErrorModelGraph.GetValue(-30.0f), 100.0f);
    EXPECT_EQ(HeadingErrorModelGraph.NumPoints, 10);
    EXPECT_EQ(HeadingErrorModelGraph.GetValue(0.0f), 0.0f);
    // The factor 3.6 turns metres per second into km/h, so the stored limit is about 22.22.
    EXPECT_NEAR(Twk_FinishRaceSpeedLimit * 3.6f, 80.0f, 1e-3f);
    EXPECT_EQ(AdaptiveSkillUpTable.GetValue(1.0f), Tweak_AdaptiveSkillUp[2]);
}

TEST(AITables, AWindowTooShortForOneSampleKeepsOne) {
    struct Case {
        float window, rate;
        int slots;
    } cases[] = {{0.001f, 45.0f, 1}, {0.0f, 45.0f, 1}, {1.0f, 45.0f, 45}, {0.1f, 45.0f, 5}};
    // Slots come from window times rate: 0.1 * 45 = 4.5 gives 5, while 0.045 and 0 both give 1.
    for (const Case &c : cases) {
        AverageWindow w(c.window, c.rate);
        EXPECT_EQ(w.GetNumSlots(), c.slots) << c.window;
        w.Record(2.0f, 0.0f);
        // A window left without a slot could divide by zero here and give a value that is not
        // finite.
        EXPECT_TRUE(std::isfinite(w.GetValue()));
    }
}

// Gives block_heap its alignment at compile time. The buffer's alignas and the modulo check below
// use the same 16 and must change with it.
struct SmallHeap {
    static constexpr std::size_t alignment = 16;
};

TEST(AIHeapBlock, PiecesComeBackByTheirSizeAndAFullBlockRefuses) {
    alignas(16) unsigned char block[1024];
    misc::block_heap<SmallHeap> heap(block, sizeof(block));
    void *a = heap.allocate(100);
    void *b = heap.allocate(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(heap.owns(a));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    heap.deallocate(a, 100);
    // The freed piece serves the next one of its size.
    EXPECT_EQ(heap.allocate(97), a);
    EXPECT_EQ(heap.allocate(2000), nullptr);
    // Ends when the heap returns null. The pieces are dropped on purpose, as their memory is the
    // local array.
    while (heap.allocate(64)) {
    }
    EXPECT_LE(heap.used(), heap.capacity());
    // The block is now full for this size, so the next success must come from this freed piece.
    // The size passed is the one it was allocated with.
    heap.deallocate(b, 100);
    EXPECT_EQ(heap.allocate(100), b);
    // The AI's block holds as many contact records as the console's did.
    EXPECT_GE(AIHeap::kBytes - AIHeap::kScratchBytes, AIHeap::kRecords * sizeof(AI::CollisionInfo));
}

} // namespace
