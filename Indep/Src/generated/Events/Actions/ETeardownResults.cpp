/*
 * Has the FEManager tear down the post-race state at construction.
 */
#include "generated/Events/ETeardownResults.hpp"

#include "Frontend/FEManager.hpp"

void ETeardownResults::OnConstruct() {
    if (FEManager::mInstance)
        FEManager::mInstance->TeardownPostRace();
}
