#include "Gameplay/GOpponentManager.hpp"

#include "Nokra/bString.hpp"

bool GOpponentManager::sKingPresent = false;

namespace {
GOpponentManager gOpponentManager;
} // namespace

GOpponentManager *GOpponentManager::sOpponentManager = &gOpponentManager;

void GOpponentManager::RemoveAllOpponents() {
    for (GILocalHumanOpponent &o : mOpponents)
        o = GILocalHumanOpponent();
    mNumOpponents = 0;
}

GILocalHumanOpponent *GOpponentManager::CreateLocalHuman(const char *name, unsigned int id) {
    if (mNumOpponents >= kMaxOpponents)
        return nullptr;
    GILocalHumanOpponent &o = mOpponents[mNumOpponents++];
    bStrNCpy(o.mName, name ? name : "", GILocalHumanOpponent::kNameSize);
    o.mName[GILocalHumanOpponent::kNameSize - 1] = '\0';
    o.mId = id;
    return &o;
}
