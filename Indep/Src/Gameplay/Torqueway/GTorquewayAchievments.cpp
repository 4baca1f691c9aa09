/*
 * Keeps a single achievements object between Init and Shutdown, and answers Check by posting a
 * message to "Gameplay", whatever the flag says.
 */
#include "Gameplay/Torqueway/GTorquewayAchievments.hpp"

#include "Generated/Messages/MNotifyAchievmentsUpdated.hpp"

GTorquewayAchievments *GTorquewayAchievments::mObj = nullptr;

void GTorquewayAchievments::Init() {
    if (!mObj)
        mObj = new GTorquewayAchievments();
}

void GTorquewayAchievments::Shutdown() {
    delete mObj;
    mObj = nullptr;
}

void GTorquewayAchievments::Check(bool) {
    MNotifyAchievmentsUpdated().Post(EventSys::Hash32("Gameplay"));
}
