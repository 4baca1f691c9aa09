#include "Gameplay/Torqueway/GCareer.hpp"

#include <algorithm>
#include <cstring>

#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"

namespace {

constexpr uint32_t kInfoOffset = 16;
constexpr uint32_t kTierCountOffset = kInfoOffset + sizeof(GCareer::GCareerSaveInfo);
// The career game's block takes its 20 bytes padded to a boundary.
constexpr uint32_t kCareerGameSlot = (SaveBlockKeys::kCareerGameBytes + 15u) & ~15u;

uint64_t Align(uint64_t n) {
    return (n + 15u) & ~15ull;
}

// Offsets of the part's pieces from its start, from the stored counts.
struct CareerLayout {
    uint64_t tiers = kTierCountOffset + 4;
    uint64_t hubCount = 0, hubs = 0, movies = 0, game = 0, end = 0;
    uint32_t numTiers = 0, numHubs = 0;
};

uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Every piece is checked against size before the next count is read.
bool Measure(const uint8_t *p, uint32_t size, CareerLayout &l, const char *&problem) {
    if (size < 1) {
        problem = "no room for the career data";
        return false;
    }
    if (p[0] != SaveBlockKeys::kCareerMagic) {
        problem = "the career data's magic byte is wrong";
        return false;
    }
    if (size < kTierCountOffset + 4) {
        problem = "the career record runs past the career data";
        return false;
    }
    l.numTiers = ReadU32(p + kTierCountOffset);
    l.hubCount = Align(l.tiers + 20ull * l.numTiers);
    if (l.hubCount + 4 > size) {
        problem = "the tier count runs past the career data";
        return false;
    }
    l.numHubs = ReadU32(p + l.hubCount);
    l.hubs = l.hubCount + 4;
    l.movies = Align(l.hubs + 12ull * l.numHubs);
    if (l.movies > size) {
        problem = "the race-day count runs past the career data";
        return false;
    }
    uint32_t movieBytes = 0;
    if (!GMoviePlayer::Measure(p + l.movies, p + size, movieBytes)) {
        problem = "the movie list runs past the career data";
        return false;
    }
    l.game = Align(l.movies + movieBytes);
    if (l.game + SaveBlockKeys::kCareerGameBytes > size) {
        problem = "the career game's record runs past the career data";
        return false;
    }
    l.end = l.game + kCareerGameSlot;
    return true;
}

GHub *FindHub(uint32_t key) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(key) : nullptr;
}

} // namespace

void GCareer::UnlockHub(GHub *hub) {
    if (hub)
        sUnlockedHubs.insert(hub->GetCollectionKey());
}

void GCareer::UnlockTier(GTier *tier) {
    if (tier)
        sUnlockedTiers.insert(tier->GetCollectionKey());
}

void GCareer::UpdateData(GTier *tier) {
    if (!tier)
        return;
    if (GTierSaveInfo *r = GetTierSaveInfoFromKey(tier->GetCollectionKey())) {
        r->mHubsDominated = tier->GetHubDominatedCount();
        r->mHubsWon = tier->GetHubWonCount();
        r->mHubsRecordReached = tier->GetHubRecordCount();
    }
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

void GCareer::ResetCareerData() {
    for (GCareerItemSaveInfo &r : sHubData) {
        const GHub *hub = FindHub(r.mCollection);
        // Only career race days start again; the others keep what they have.
        if (!hub || hub->IsCareerHub())
            r = GCareerItemSaveInfo{r.mCollection, 0, 0};
    }
    for (GTierSaveInfo &r : sTierData)
        r = GTierSaveInfo{r.mCollection, 0, 0, 0, 0};
    if (GMoviePlayer *movies = GMoviePlayer::Get())
        movies->Clear();
    sCareerSaveInfo = GCareerSaveInfo{};
}

GCareerItemSaveInfo *GCareer::GetHubSaveFromKey(uint32_t key) {
    for (GCareerItemSaveInfo &r : sHubData)
        if (r.mCollection == key)
            return &r;
    return nullptr;
}

GTierSaveInfo *GCareer::GetTierSaveInfoFromKey(uint32_t key) {
    for (GTierSaveInfo &r : sTierData)
        if (r.mCollection == key)
            return &r;
    return nullptr;
}

bool GCareer::SerializeCareerData(uint8_t *&cursor, uint8_t *start, uint32_t size, uint32_t &written) {
    written = 0;
    if (!cursor || (start && cursor < start))
        return false;
    const uint32_t numTiers = static_cast<uint32_t>(sTierData.size());
    const uint32_t numHubs = static_cast<uint32_t>(sHubData.size());
    GMoviePlayer empty;
    const GMoviePlayer *movies = GMoviePlayer::Exists() ? GMoviePlayer::Get() : &empty;
    const uint64_t hubCount = Align(kTierCountOffset + 4ull + 20ull * numTiers);
    const uint64_t moviesAt = Align(hubCount + 4 + 12ull * numHubs);
    const uint64_t gameAt = Align(moviesAt + movies->GetSaveSize());
    const uint64_t end = gameAt + kCareerGameSlot;
    if (end > size)
        return false;

    if (SkipCareerIntro)
        sCareerSaveInfo.mDDayFlowDone = 1;
    if (!TheGameFlowManager.IsInFrontend() && GTorquewayGame::mObj) {
        auto *hub = dynamic_cast<GHub *>(GTorquewayGame::mObj->GetCurrentHub());
        if (hub && hub->IsCareerHub()) {
            if (sSetActiveHubKeyOnSave)
                sCareerSaveInfo.mActiveHubData.mCurrentHub = hub->GetCollectionKey();
            hub->Save(sCareerSaveInfo.mActiveHubData);
            sSetActiveHubKeyOnSave = true;
        }
    }

    uint8_t *p = cursor;
    std::memset(p, 0, static_cast<size_t>(end));
    p[0] = SaveBlockKeys::kCareerMagic;
    std::memcpy(p + kInfoOffset, &sCareerSaveInfo, sizeof(sCareerSaveInfo));
    std::memcpy(p + kTierCountOffset, &numTiers, 4);
    if (numTiers)
        std::memcpy(p + kTierCountOffset + 4, sTierData.data(), 20u * numTiers);
    std::memcpy(p + hubCount, &numHubs, 4);
    if (numHubs)
        std::memcpy(p + hubCount + 4, sHubData.data(), 12u * numHubs);
    uint8_t *m = p + moviesAt;
    movies->Save(m, p + size);
    uint8_t *g = p + gameAt;
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->Save(g);
    cursor = p + end;
    written = static_cast<uint32_t>(end);
    return true;
}

bool GCareer::CheckCareerData(const uint8_t *cursor, uint32_t size, const char *&problem) {
    CareerLayout l;
    problem = nullptr;
    if (!cursor) {
        problem = "no career data";
        return false;
    }
    return Measure(cursor, size, l, problem);
}

bool GCareer::DeserializeCareerData(const uint8_t *&cursor, uint32_t size) {
    ResetCareerData();
    CareerLayout l;
    const char *problem = nullptr;
    if (!cursor || !Measure(cursor, size, l, problem))
        return false;
    const uint8_t *p = cursor;
    std::memcpy(&sCareerSaveInfo, p + kInfoOffset, sizeof(sCareerSaveInfo));
    if (const uint32_t key = sCareerSaveInfo.mActiveHubData.mCurrentHub) {
        if (GHub *hub = FindHub(key))
            hub->Load(sCareerSaveInfo.mActiveHubData);
        else
            sCareerSaveInfo.mActiveHubData.mCurrentHub = 0;
    }
    const uint32_t tiers = std::min<uint32_t>(l.numTiers, static_cast<uint32_t>(sTierData.size()));
    if (tiers)
        std::memcpy(sTierData.data(), p + l.tiers, 20u * tiers);
    for (uint32_t i = 0; i < tiers; ++i) {
        const GTierSaveInfo &r = sTierData[i];
        GTier *tier = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetTier(r.mCollection) : nullptr;
        if (!tier)
            continue;
        tier->mHubWonCount = tier->mPrevHubWonCount = r.mHubsWon;
        tier->mHubDominatedCount = tier->mPrevHubDominatedCount = r.mHubsDominated;
        tier->mHubRecordCount = tier->mPrevHubRecordCount = r.mHubsRecordReached;
    }
    const uint32_t hubs = std::min<uint32_t>(l.numHubs, static_cast<uint32_t>(sHubData.size()));
    if (hubs)
        std::memcpy(sHubData.data(), p + l.hubs, 12u * hubs);
    const uint8_t *m = p + l.movies;
    GMoviePlayer scratch;
    GMoviePlayer *movies = GMoviePlayer::Exists() ? GMoviePlayer::Get() : &scratch;
    movies->Load(m, p + size);
    const uint8_t *g = p + l.game;
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->Load(g);
    cursor = p + l.end;
    return true;
}
