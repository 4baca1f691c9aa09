#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include "Gameplay/GOpponentManager.hpp"
#include "Nokra/bPrintf.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/GameplayKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"

namespace {
// The collection "tracks", known by its key.
constexpr uint32_t kTracks = 0x41B22371u;
static_assert(Attrib::StringToKeyConst("tracks") == kTracks);
} // namespace

float GTorquewayGame::GetDamageForResults(const GIOpponent *opponent) {
    return opponent ? opponent->GetDamageLevel() : 0.0f;
}

void GTorquewayGame::AwardKingCar(uint32_t presetKey, int blueprint) {
    // The garage's car commands come with the career's data layer.
    ++sKingCarsAwarded;
    bPrintf("GTorquewayGame: king's car %08X (blueprint %d) awarded\n", presetKey, blueprint);
}

int GTorquewayGame::GetCurrentHubDifficulty() const {
    GRuntimeInstance *hub = GetCurrentHub();
    if (!hub)
        return 0;
    const void *p = hub->GetAttributePointer(Attrib::StringToKey("DifficultyLevel"), 0);
    return p ? *static_cast<const int *>(p) : 0;
}

uint32_t GTorquewayGame::GetTrackFromTrackLayout(uint32_t layout) {
    if (!layout)
        return 0;
    const Attrib::Gen::gameplay tracks(kTracks);
    const unsigned int count = tracks.Get(GameplayKeys::kChildren).GetLength();
    for (unsigned int i = 0; i < count; ++i) {
        const auto *track =
            static_cast<const uint32_t *>(tracks.GetAttributePointer(GameplayKeys::kChildren, i));
        if (!track || !*track)
            continue;
        const Attrib::Gen::gameplay t(*track);
        const unsigned int n = t.Get(GameplayKeys::kChildren).GetLength();
        for (unsigned int j = 0; j < n; ++j) {
            const auto *child =
                static_cast<const uint32_t *>(t.GetAttributePointer(GameplayKeys::kChildren, j));
            if (child && *child == layout)
                return *track;
        }
    }
    return 0;
}
