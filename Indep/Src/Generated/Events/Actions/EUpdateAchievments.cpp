/*
 * Runs the achievement check, with any non-zero fPostRace passed as true.
 */
#include "Generated/Events/EUpdateAchievments.hpp"

#include "Gameplay/GameplayServices.hpp"

void EUpdateAchievments::OnProcess() {
    GTorquewayAchievments::Check(fPostRace != 0);
}
