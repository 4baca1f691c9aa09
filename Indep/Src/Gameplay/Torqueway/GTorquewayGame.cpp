#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <cstring>

#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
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

void GTorquewayGame::Save(uint8_t *&p) const {
    const uint32_t words[5] = {mGripTrackRecordCount, mDragTrackRecordCount, mDriftTrackRecordCount,
                               mSpeedTrackRecordCount, mEliteOrgUnlockFlags};
    static_assert(sizeof(words) == SaveBlockKeys::kCareerGameBytes);
    std::memcpy(p, words, sizeof(words));
    p += (sizeof(words) + 15u) & ~15u;
}

void GTorquewayGame::Load(const uint8_t *&p) {
    uint32_t words[5];
    std::memcpy(words, p, sizeof(words));
    mGripTrackRecordCount = words[0];
    mDragTrackRecordCount = words[1];
    mDriftTrackRecordCount = words[2];
    mSpeedTrackRecordCount = words[3];
    mEliteOrgUnlockFlags = static_cast<uint8_t>(words[4]);
    p += (sizeof(words) + 15u) & ~15u;
}
