#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <cstring>

#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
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
constexpr uint32_t kHubParent = Attrib::StringToKeyConst("hub");
constexpr uint32_t kTierParent = Attrib::StringToKeyConst("tier");

const Attrib::Class *GameplayClass() {
    return Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(GameplayKeys::kGameplayClass) : nullptr;
}

// The keys of the class's collections whose parent is `parent`, in class order.
std::vector<uint32_t> ChildrenOf(uint32_t parent) {
    std::vector<uint32_t> keys;
    const Attrib::Class *c = GameplayClass();
    for (uint32_t k = c ? c->GetFirstCollection() : 0; k; k = c->GetNextCollection(k)) {
        const Attrib::Collection *col = c->GetCollection(k);
        if (col && col->GetParent() && col->GetParent()->GetKey() == parent)
            keys.push_back(k);
    }
    return keys;
}

} // namespace

GTorquewayGame::GTorquewayGame() = default;

GTorquewayGame::~GTorquewayGame() {
    if (mObj == this)
        mObj = nullptr;
    ReleaseTierList();
    ReleaseHubList();
}

void GTorquewayGame::Init() {
    if (mObj)
        return;
    auto *game = new GTorquewayGame();
    mObj = game;
    game->BuildHubList();
    game->BuildTierList();
    GMoviePlayer::SetPlayCareerMovieProc(&GTorquewayGame::ShouldPlayCareerMovie);
    bPrintf("Career: %d race day(s), %d tier(s)\n", game->GetHubCount(), game->GetTierCount());
}

void GTorquewayGame::Shutdown() {
    delete mObj;
    mObj = nullptr;
}

void GTorquewayGame::BuildHubList() {
    ReleaseHubList();
    for (uint32_t key : ChildrenOf(kHubParent)) {
        mHubs.push_back(std::make_unique<GHub>(key));
        mHubsSet[key] = mHubs.back().get();
    }
}

void GTorquewayGame::BuildTierList() {
    ReleaseTierList();
    for (uint32_t key : ChildrenOf(kTierParent)) {
        mTiers.push_back(std::make_unique<GTier>(key));
        GTier *tier = mTiers.back().get();
        for (const auto &kv : tier->GetHubs())
            if (kv.second)
                kv.second->SetTier(tier);
    }
}

void GTorquewayGame::ReleaseHubList() {
    mHubsSet.clear();
    mHubs.clear();
}

void GTorquewayGame::ReleaseTierList() {
    for (auto &hub : mHubs)
        hub->SetTier(nullptr);
    mTiers.clear();
}

GHub *GTorquewayGame::GetHub(uint32_t key) const {
    auto it = mHubsSet.find(key);
    return it == mHubsSet.end() ? nullptr : it->second;
}

GTier *GTorquewayGame::GetTier(uint32_t key) const {
    for (const auto &t : mTiers)
        if (t->GetCollectionKey() == key)
            return t.get();
    return nullptr;
}

GHub *GTorquewayGame::GetHubFromIndex(int index) const {
    return index >= 0 && index < GetHubCount() ? mHubs[static_cast<size_t>(index)].get() : nullptr;
}

GTier *GTorquewayGame::GetTierFromIndex(int index) const {
    return index >= 0 && index < GetTierCount() ? mTiers[static_cast<size_t>(index)].get() : nullptr;
}

bool GTorquewayGame::ShouldPlayCareerMovie() {
    return GHub::sCurrentHub && GHub::sCurrentHub->IsCareerHub();
}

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
