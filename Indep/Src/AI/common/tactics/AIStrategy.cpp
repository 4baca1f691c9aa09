/*
 * Creates a driver's tactics by name, passes each a pointer back to its strategy, and on every
 * update runs the one with the highest score. The strategy owns the tactics in its list and
 * deletes them when it is destroyed.
 */
#include "AI/common/tactics/AIStrategy.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"

AIStrategy::AIStrategy(AIStrategyParams *params)
    : Sim::Object(0), mStrategyParams(params ? *params : AIStrategyParams{nullptr, nullptr}),
      mVehicle(nullptr), mCurrentTactic(nullptr), mTactics() {
    if (mStrategyParams.mOwner)
        mVehicle = mStrategyParams.mOwner->QueryInterface<IVehicle>();
}

AIStrategy::~AIStrategy() {
    for (AITactic *t : mTactics)
        delete t;
    mTactics.clear();
}

FASTMEM_CLASS_OPERATORS(AIStrategy)

AITactic *AIStrategy::AddTactic(const char *name) {
    AITacticParams params{mStrategyParams.mOwner, this, mStrategyParams.mAI};
    AITactic *tactic = AITactic::CreateInstance(UCrc32(stringhash32(name)), &params);
    if (tactic)
        mTactics.push_back(tactic);
    return tactic;
}

void AIStrategy::DoStrategy(float dt) {
    AITactic *best = nullptr;
    float bestScore = 0.0f;
    for (AITactic *t : mTactics) {
        const float s = t->GetScore();
        // The strict test from a start of 0 leaves out scores of 0 or less. With 0.1, 0.4 and 0.4
        // the second tactic wins.
        if (s > bestScore) {
            best = t;
            bestScore = s;
        }
    }
    if (!best) {
        // The tactic that ran is dropped without its finish call, on purpose.
        mCurrentTactic = nullptr;
        return;
    }
    if (best != mCurrentTactic) {
        // The old tactic finishes before the new one begins. Inside BeginTactic, IsCurrentTactic
        // is still false for the new tactic.
        if (mCurrentTactic)
            mCurrentTactic->FinishTactic();
        best->BeginTactic();
        mCurrentTactic = best;
    }
    mCurrentTactic->Update(dt);
}

AITactic::AITactic(AITacticParams *params)
    : mTacticParams(params ? *params : AITacticParams{nullptr, nullptr, nullptr}), mVehicle(nullptr) {
    if (mTacticParams.mOwner)
        mVehicle = mTacticParams.mOwner->QueryInterface<IVehicle>();
}

FASTMEM_CLASS_OPERATORS(AITactic)

AIGripStrategy::AIGripStrategy(AIStrategyParams *params) : AIStrategy(params) {
    // The race tactic scores a constant 0.1, and since it is added first a later tactic must score
    // above that to replace it.
    AddTactic("AIRaceTactic");
    AddTactic("AIPassTactic");
    AddTactic("AIDraftTactic");
    AddTactic("AIBlockTactic");
}
