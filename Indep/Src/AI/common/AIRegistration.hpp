#pragma once
// The names the AI registers at start-up, in their order, with the factory
// family each joins, and the AI's fixed tables the initialiser builds.

#include "Math/Table.hpp"

namespace AIRegistration {

enum Family {
    kFamilyActivity,
    kFamilyAction,
    kFamilyController,
    kFamilyBehavior,
    kFamilyControl,
    kFamilyGoal,
    kFamilyStrategy,
    kFamilyTactic,
    kFamilyMistakeContainer,
    kFamilyMistake,
};

struct Name {
    const char *mName;
    Family mFamily;
};

constexpr int kNumNames = 48;
extern const Name kNames[kNumNames];
// The managers of traffic, pursuit cars and parked cars, and the goals and
// actions their cars drive with, registered after the names above.
constexpr int kNumRoadNames = 7;
extern const Name kRoadNames[kNumRoadNames];
// Whether the name has a class built in this program.
bool IsBuilt(const char *name);

} // namespace AIRegistration

// PID gains over speed (0 to 160) and the reference models of the speed and
// heading errors.
extern Table PidProportionalTable;
extern Table PidIntegralTable;
extern Table PidDerivativeTable;
extern Graph HeadingErrorModelGraph;
extern Graph VelocityErrorModelGraph;
// Skill steps of the perpetrator driver, over 0 to 1.
extern Table AdaptiveSkillUpTable;
extern Table AdaptiveSkillDownTable;
extern float Tweak_AdaptiveSkillUp[3];
extern float Tweak_AdaptiveSkillDown[3];
// Speeds, m/s.
extern float Twk_FinishRaceSpeedLimit;
extern float TWEAK_FORWARD_MAX_VELOCITY;
extern float Twk_DraftMinSpeed;
