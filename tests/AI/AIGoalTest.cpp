// Goals choose among their actions by fixed score: test actions registered
// here, each with a score and switches for "can be attempted" and
// "finished", show the choices of one update after another.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AI/common/AIGoal.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

// Drives AIGoal with scripted actions and compares the calls it makes on them with expected logs.
// The TestAction classes answer from gSwitches, take their scores from gScores and append their
// other callbacks to gLog, so a test sets those globals first, then updates the goal and reads the
// log. The Goals fixture registers the four classes under the strings in kNames, and TestGoal adds
// them by those strings. The last two tests take goals from the factory instead.
std::vector<std::string> gLog;

// The defaults describe an action that can be attempted at any time and does not finish; SetUp
// restores them.
struct Switches {
    bool attemptable = true;
    bool finished = false;
};
Switches gSwitches[4];
// Read once, when an action is constructed, so a score must be set before the goal is built. SetUp
// does not reset these.
float gScores[4];
// The index here is also the template argument of TestAction and the index into the switches and
// scores. The prefix "TestAction" is 10 characters long, so adding 10 to a name leaves its letter.
const char *const kNames[4] = {"TestActionA", "TestActionB", "TestActionC", "TestActionD"};

// A class per index gives each action its own static Construct, since a plain function pointer
// cannot carry the index.
template <int I> class TestAction : public AIAction {
public:
    explicit TestAction(AIActionParams *p) : AIAction(p, gScores[I]) {}
    ~TestAction() override { gLog.push_back(std::string(kNames[I] + 10) + " deleted"); }
    static AIAction *Construct(AIActionParams *p) { return new TestAction(p); }
    bool CanBeAttempted(float) override { return gSwitches[I].attemptable; }
    bool IsFinished() override { return gSwitches[I].finished; }
    void OnBehaviorChange(const UCrc32 &) override {
        gLog.push_back(std::string(kNames[I] + 10) + " change");
    }
    void BeginAction(float) override { gLog.push_back(std::string(kNames[I] + 10) + " begin"); }
    void FinishAction(float) override { gLog.push_back(std::string(kNames[I] + 10) + " finish"); }
    void Update(float) override { gLog.push_back(std::string(kNames[I] + 10) + " update"); }
};

// A goal of the first `n` test actions, choosing at once like the racing goals.
class TestGoal : public AIGoal {
public:
    TestGoal(int n, bool chooseNow) : AIGoal(nullptr) {
        for (int i = 0; i < n; ++i)
            AddAction(kNames[i]);
        // A name that is not registered must add nothing, not even a null entry; the size check in
        // the first test counts on it.
        AddAction("NoSuchAction");
        // The choice falls inside the constructor, so the switches must be set before the goal is
        // created.
        if (chooseNow)
            ChooseAction(0.0f);
    }
};

class Goals : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        for (Switches &s : gSwitches)
            s = Switches{};
    }
    // The current action's letter, "-" for none.
    static std::string Current(const AIGoal &g) {
        for (int i = 0; i < 4; ++i)
            if (g.IsCurrentAction(UCrc32(stringhash32(kNames[i]))))
                return std::string(kNames[i] + 10);
        // "?" marks a running action that is none of the four, so it cannot be mistaken for no
        // action.
        return g.GetCurrentAction() ? "?" : "-";
    }
    // As fixture members the prototypes are built anew for each test, before SetUp, so the names
    // are known when a goal looks them up.
    AIAction::Prototype mA{UCrc32(stringhash32(kNames[0])), &TestAction<0>::Construct};
    AIAction::Prototype mB{UCrc32(stringhash32(kNames[1])), &TestAction<1>::Construct};
    AIAction::Prototype mC{UCrc32(stringhash32(kNames[2])), &TestAction<2>::Construct};
    AIAction::Prototype mD{UCrc32(stringhash32(kNames[3])), &TestAction<3>::Construct};
};

// The table shows the rules. A running score-0 action gives way to an attemptable score-1 one, and
// a running score-1 action gives way only to another score-1 one until it finishes. A finished
// action is replaced, or restarted if it is the only candidate, but keeps running when nothing can
// be attempted.
TEST_F(Goals, EachUpdateKeepsOrReplacesTheRunningActionByScore) {
    struct Step {
        const char *attemptable; // letters of the actions that can be attempted
        const char *finished;    // letters of the actions that report finished
        const char *current;     // the running action after the update
        std::vector<std::string> log;
    };
    struct Case {
        const char *what;
        std::vector<float> scores;
        const char *start; // attemptable at construction
        const char *first; // chosen then
        std::vector<Step> steps;
    } cases[] = {
        {"a score-1 action pre-empts a score-0 one and hands back when finished",
         {0, 1},
         "A",
         "A",
         {{"A", "", "A", {"A update"}},
          {"AB", "", "B", {"A finish", "B begin", "B update"}},
          {"A", "B", "A", {"B finish", "A begin", "A update"}}}},
        {"two score-1 actions at once: the later wins",
         {0, 1, 1},
         "A",
         "A",
         {{"ABC", "", "C", {"A finish", "C begin", "C update"}}}},
        {"a running score-1 action gives way to another score-1 one",
         {1, 1},
         "B",
         "B",
         {{"AB", "", "A", {"B finish", "A begin", "A update"}}}},
        {"finished with nothing attemptable: it stays and runs",
         {0, 0},
         "B",
         "B",
         {{"", "B", "B", {"B update"}}}},
        {"finished and the only attemptable: it restarts",
         {0, 0},
         "B",
         "B",
         {{"B", "B", "B", {"B finish", "B begin", "B update"}}}},
        {"a score-0 action waits while a score-1 one runs",
         {1, 0},
         "A",
         "A",
         {{"AB", "", "A", {"A update"}}}},
    };
    for (const Case &c : cases) {
        // The framework calls SetUp once per test, not per case. Without this call a "finished"
        // switch set by the last step of one case would still be on in the next, as the loop below
        // sets only the attemptable ones.
        SetUp();
        const int n = static_cast<int>(c.scores.size());
        for (int i = 0; i < n; ++i) {
            gScores[i] = c.scores[i];
            // Index 0 stands for "A", 1 for "B" and so on; an empty string switches them all off.
            gSwitches[i].attemptable =
                std::string(c.start).find(static_cast<char>('A' + i)) != std::string::npos;
        }
        TestGoal goal(n, true);
        ASSERT_EQ(goal.GetActions().size(), static_cast<size_t>(n)) << c.what;
        EXPECT_EQ(Current(goal), c.first) << c.what;
        for (const Step &s : c.steps) {
            for (int i = 0; i < n; ++i) {
                const char letter = static_cast<char>('A' + i);
                gSwitches[i].attemptable = std::string(s.attemptable).find(letter) != std::string::npos;
                gSwitches[i].finished = std::string(s.finished).find(letter) != std::string::npos;
            }
            // Drops what the constructor's choice or the previous step logged, so that the log
            // holds this update alone.
            gLog.clear();
            goal.Update(0.1f);
            EXPECT_EQ(Current(goal), s.current) << c.what;
            // The whole log is compared, which also fixes the order: the old action finishes
            // before the new one begins, and the new one is updated in the same call.
            EXPECT_EQ(gLog, s.log) << c.what;
        }
    }
}

TEST_F(Goals, ChangesReachEveryActionAndDestructionFinishesNone) {
    gScores[0] = gScores[1] = 0.0f;
    auto goal = std::make_unique<TestGoal>(2, true);
    // Both score 0 and both can be attempted, so the tie goes to the one added later.
    EXPECT_EQ(Current(*goal), "B");
    gLog.clear();
    goal->OnBehaviorChange(UCrc32(stringhash32("BEHAVIOR_MECHANIC_ENGINE")));
    // B is running, yet A hears of the change too, in the order they were added.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A change", "B change"}));
    EXPECT_FALSE(goal->IsGoalAccomplished());
    gLog.clear();
    goal.reset();
    // B was running, but no "B finish" comes before the deletions. The log also shows that the
    // goal owns its actions.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A deleted", "B deleted"}));
}

TEST_F(Goals, TheNoneGoalChoosesOnItsFirstUpdate) {
    std::unique_ptr<AIGoal> goal(AIGoal::CreateInstance(UCrc32(stringhash32("AIGoalNone")), nullptr));
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetCurrentAction(), nullptr);
    // Without a current action the name is a default UCrc32, so callers need no null check for it.
    EXPECT_EQ(goal->GetActionName(), UCrc32());
    goal->Update(0.1f);
    ASSERT_NE(goal->GetCurrentAction(), nullptr);
    EXPECT_TRUE(goal->IsCurrentAction(UCrc32(stringhash32("AIActionNone"))));
    EXPECT_STREQ(goal->GetCurrentAction()->GetActionNameString(), "AIActionNone");
}

TEST_F(Goals, ActionsNotInTheProgramAreLeftOut) {
    // The racer's actions come later: its goal holds none and chooses nothing.
    std::unique_ptr<AIGoal> goal(AIGoal::CreateInstance(UCrc32(stringhash32("AIGoalRacer")), nullptr));
    ASSERT_NE(goal, nullptr);
    // A missing action must not be stored as null. With an empty list the loop has nothing to
    // check.
    for (const AIAction *a : goal->GetActions())
        EXPECT_NE(a, nullptr);
    goal->Update(0.1f);
    EXPECT_EQ(goal->GetCurrentAction(), nullptr);
}

} // namespace
