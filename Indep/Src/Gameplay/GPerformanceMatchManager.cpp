/*
 * Works out a percent shift for an opponent and limits performance values to a band for each
 * difficulty. Init loads the tables into the shared sState and has to run first;
 * SetMulticlassGroups then adjusts the shifts by grid place, and GetShift adds up the parts that
 * apply.
 */
#include "Gameplay/GPerformanceMatchManager.hpp"

#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/performancematch.hpp"
#include "Nokra/bMath.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"

GPerformanceMatchManager GPerformanceMatchManager::mObj;
GPerformanceMatchManager::GPerformanceState GPerformanceMatchManager::sState;

namespace {
// Makes a difficulty fit to index the tables of four: 3 stays 3, while -1 and 4 both become 0.
int Known(int d) {
    return d >= 0 && d < 4 ? d : 0;
}
} // namespace

int GPerformanceMatchManager::GetHubDifficulty() {
    return Known(GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCurrentHubDifficulty() : 0);
}

void GPerformanceMatchManager::Init() {
    GPerformanceState &s = sState;
    // Resets everything before loading, including grid shifts from SetMulticlassGroups, so groups
    // have to be set after Init.
    s = GPerformanceState();
    const Attrib::Gen::performancematch data(EventKeys::kDefault);
    s.mMulticlassShift = data.MulticlassShift();
    s.mOpponentTypeShiftPercent[0] = data.OpponentTypeDefaultShift();
    s.mOpponentTypeShiftPercent[1] = data.OpponentTypeChallengeShift();
    s.mOpponentTypeShiftPercent[2] = data.OpponentTypeRivalShift();
    s.mOpponentTypeShiftPercent[3] = data.OpponentTypeKingShift();
    s.mHubDifficultyPercent[0] = {data.DifficultyEasyMinPercent(), data.DifficultyEasyMaxPercent()};
    s.mHubDifficultyPercent[1] = {data.DifficultyMediumMinPercent(), data.DifficultyMediumMaxPercent()};
    s.mHubDifficultyPercent[2] = {data.DifficultyHardMinPercent(), data.DifficultyHardMaxPercent()};
    s.mHubDifficultyPercent[3] = {data.DifficultyInsaneMinPercent(), data.DifficultyInsaneMaxPercent()};
    s.mClampDifficultyPerformance[0] = {data.ClampEasyMinPerformance(), data.ClampEasyMaxPerformance()};
    s.mClampDifficultyPerformance[1] = {data.ClampMediumMinPerformance(), data.ClampMediumMaxPerformance()};
    s.mClampDifficultyPerformance[2] = {data.ClampHardMinPerformance(), data.ClampHardMaxPerformance()};
    s.mClampDifficultyPerformance[3] = {data.ClampInsaneMinPerformance(), data.ClampInsaneMaxPerformance()};
}

// Splits the four grid places into groups of `size` and shifts those whose flag is false. With
// size 2, flags true and false and a shift of 5, places 2 and 3 gain 5; with the flags swapped,
// places 0 and 1 lose 5. The array needs 3 / size + 1 entries. Shifts add to what is there, so
// repeated calls pile up.
void GPerformanceMatchManager::SetMulticlassGroups(const bool *groups, unsigned int size) {
    if (!groups || size == 0)
        return;
    for (unsigned int i = 0; i < 4; ++i) {
        const unsigned int g = i / size;
        if (groups[g])
            continue;
        if (g > 0)
            sState.mGridPositionShiftPercent[i] += static_cast<int32_t>(sState.mMulticlassShift);
        else
            sState.mGridPositionShiftPercent[i] -= static_cast<int32_t>(sState.mMulticlassShift);
    }
}

// Each call can use up one of the tuned races, so call it once per shift wanted. Example: a window
// from 90 to 100 with a draw of 4 gives 94; a grid shift of -5 and a type shift of 3 make it 92.
int32_t GPerformanceMatchManager::GetShift(GRace::Difficulty difficulty, GRace::OpponentType type,
                                           unsigned int place) {
    GPerformanceState &s = sState;
    const auto &window = s.mHubDifficultyPercent[Known(difficulty)];
    int32_t base = window.min + bRandom(window.max - window.min);
    // An event window replaces the difficulty's window as soon as either end is not 0.
    if (s.mEventMinPercent != 0 || s.mEventMaxPercent != 0)
        base = s.mEventMinPercent + bRandom(s.mEventMaxPercent - s.mEventMinPercent);
    int32_t shift = base;
    if (place < 4)
        shift += s.mGridPositionShiftPercent[place];
    // An unknown type adds nothing, whereas an unknown difficulty falls back to entry 0.
    if (const int t = static_cast<int>(type); t >= 0 && t < 4)
        shift += s.mOpponentTypeShiftPercent[t];
    if (s.mTuneShiftPercent != 0 && s.mTuneShiftRaces > 0) {
        shift += s.mTuneShiftPercent;
        // Counts down only when the shift was applied; at 0 the tuning stops having an effect.
        --s.mTuneShiftRaces;
    }
    return shift;
}

// Changes the value in place; a value equal to either bound stays as it is.
void GPerformanceMatchManager::ClampPerformance(GRace::Difficulty difficulty, float &value) const {
    const auto &c = sState.mClampDifficultyPerformance[Known(difficulty)];
    if (value < c.min)
        value = c.min;
    if (value > c.max)
        value = c.max;
}

bool Tweak_ShowGridPerformance = false;

void GPerformanceMatchManager::ShowGridPerformance() const {
    if (!Tweak_ShowGridPerformance)
        return;
    const GRaceStatus *status = GRaceStatus::fObj;
    const auto blueprint = static_cast<BluePrintType>(status ? status->GetAppropriateBlueprintType() : 0);
    const auto measure = [&](const ISimable *s) {
        if (const IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr)
            (void)Physics::Info::CorrectedPerformance(v->GetVehicleAttributes(), blueprint);
    };
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        measure(player->GetSimable());
    // Without a race status the loop ends at once and only the players' cars are measured, with
    // blueprint 0.
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        measure(status->GetRacerInfo(i)->GetSimable());
}
