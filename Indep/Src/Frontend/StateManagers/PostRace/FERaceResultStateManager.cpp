#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Hub/FEEventMatchup.hpp"
#include "Misc/Startup.hpp"

namespace {
// The online countdown's start, in ticks of 1/4000 s.
constexpr int kOnlineTimer = 40000;
} // namespace

FERaceResultStateManager::FERaceResultStateManager(FEStateManager *parent)
    : FEPostRaceStateManager(parent),
      mpDamageInfo(std::make_unique<DALCareerCommands::CarDamageInfoFromRace>(0)) {
    if (!SkipFE)
        gTheDALManager.HandleCommand(mpDamageInfo.get(), -1);
}

void FERaceResultStateManager::Start() {
    GetEventMatchupType type;
    gTheDALManager.HandleCommand(&type, -1);
    FEEventMatchup::keTableType = static_cast<FEEventMatchup::eEventTableType>(type.meType);
    mTimer = kOnlineTimer;
    // The wrecked car's statistics page is not built: its race ends on the
    // matchup screen too.
    Push(kMatchupScreenName, POSTRACESTATE_RESULTS);
}

void FERaceResultStateManager::HandleScreenConstructed() {
    mbScreenConstructed = true;
    if (mCurState != POSTRACESTATE_RESULTS || !FEEventMatchup::mpInstance)
        return;
    SetupEventMachup();
    // The online timer is not built: the screen hides it and keeps continue.
    FEEventMatchup::mpInstance->ShowTimer(false);
}

void FERaceResultStateManager::SetupEventMachup() {
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen)
        return;
    GetMatchupResults results;
    gTheDALManager.HandleCommand(&results, -1);
    screen->ShowBackground(false);
    mnResultsShown = static_cast<unsigned>(results.mDataVector.size());
}

void FERaceResultStateManager::HandlePadAccept() {
    if (mCurState != POSTRACESTATE_RESULTS)
        return;
    ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
    FESound::PlayId(1);
}
