#include "Gameplay/Torqueway/GCareer.hpp"

#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"

void GCareer::UnlockHub(GHub *hub) {
    if (hub)
        sUnlockedHubs.insert(hub->GetCollectionKey());
}

void GCareer::UnlockTier(GTier *tier) {
    if (tier)
        sUnlockedTiers.insert(tier->GetCollectionKey());
}

void GCareer::ClearNewTierDominated() {
    if (sNewTierDominated)
        sNewTierDominated->ResetPrevHubData();
    sNewTierDominated = nullptr;
}

void GCareer::ResetProgress() {
    sUnlockedHubs.clear();
    sUnlockedTiers.clear();
    sDominatedTiers.clear();
    sNewTierDominated = nullptr;
}
