/*
 * Runs the achievement check, passing any nonzero fPostRace as true.
 */
#include "generated/Events/EUpdateAchievments.hpp"

#include "Gameplay/Torqueway/GTorquewayAchievments.hpp"

void EUpdateAchievments::OnProcess() {
    GTorquewayAchievments::Check(fPostRace != 0);
}
