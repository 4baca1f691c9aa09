#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"

#include <cstring>

#include "Database/DAL/DALMemcard.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"

namespace Qiv::Memcard {

JyxMemcardInterface *JyxMemcardInterface::sInstance = nullptr;

JyxMemcardInterface::JyxMemcardInterface() {
    if (!sInstance)
        sInstance = this;
}

void JyxMemcardInterface::RegisterSavables() {
    JyxMemcardInterface *self = sInstance;
    if (!self || self->mSavablesRegistered)
        return;
    self->mSavablesRegistered = true;
    self->mGameplay.RegisterForSave("GameplayData", 1);
    self->mRaceData.RegisterForSave("RaceData", 1);
    self->mVehicles.RegisterForSave("FEPlayerCarDB", 1);
}

JyxMemcardInterface::~JyxMemcardInterface() {
    if (sInstance == this)
        sInstance = nullptr;
}

void JyxMemcardInterface::TaskDone() {
    gTheDALManager.CancelCommand(nullptr, DAL_MEMCARD_COMMAND);
}

// ---- The car stable as one chunk

uint32_t VehicleBinarySavableHelper::ChunkId() {
    return FE::String::HashString("VehicleBinarySavableHelper");
}

void VehicleBinarySavableHelper::SaveData(int) {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    if (!profile)
        return;
    WriteRawToChunk(ChunkId(), &profile->mCarStable, static_cast<int>(sizeof(FEPlayerCarDB)));
}

bool VehicleBinarySavableHelper::LoadData(int) {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    if (!payload || AbortLoad() || size != static_cast<int>(sizeof(FEPlayerCarDB)) || id != ChunkId()) {
        MemcardPrintf(
            "MEMCARD: Unable to load the Vehicle DB as the size of the db and save file do not match \n");
        return false;
    }
    // A damaged image is refused whole: the stable keeps what it holds.
    const char *problem = nullptr;
    if (!FEPlayerCarDB::ValidateImage(reinterpret_cast<const uint8_t *>(payload), static_cast<size_t>(size),
                                      problem)) {
        MemcardPrintf("MEMCARD: \"FEPlayerCarDB\": refused, bad %s \n", problem);
        return false;
    }
    if (!profile)
        return false;
    std::memcpy(static_cast<void *>(&profile->mCarStable), payload, sizeof(FEPlayerCarDB));
    return true;
}

void VehicleBinarySavableHelper::DefaultData(int) {
    if (UserProfile *profile = UserProfile::spUserProfiles[0])
        profile->mCarStable.Default();
}

// ---- The gameplay save block as one chunk

uint32_t GameplayBinarySavableHelper::ChunkId() {
    return FE::String::HashString("GameplayBinarySavableHelper");
}

void GameplayBinarySavableHelper::SaveData(int) {
    char *block = ReserveRawChunk(ChunkId(), GetSizeOfSaveData());
    if (!block)
        return;
    GManager *manager = GManager::Get();
    // Without a gameplay manager there is nothing to keep: the chunk stays
    // zero. With one, the block is the career: one that cannot be written
    // fails the save rather than leaving a half block on the card.
    if (manager && !manager->SerializeGameplayData(reinterpret_cast<uint8_t *>(block),
                                                   static_cast<uint32_t>(GetSizeOfSaveData()))) {
        MemcardPrintf("MEMCARD: \"GameplayData\": the gameplay block could not be written \n");
        sRecordFailed = true;
    }
}

bool GameplayBinarySavableHelper::LoadData(int) {
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    if (!payload || AbortLoad() || size != GetSizeOfSaveData() || id != ChunkId()) {
        MemcardPrintf(SaveBlockKeys::kLoadSizeMessage);
        return false;
    }
    GManager *manager = GManager::Get();
    // Without a gameplay manager there is nothing to fill.
    if (!manager)
        return true;
    if (!manager->DeserializeGameplayData(reinterpret_cast<const uint8_t *>(payload),
                                          static_cast<uint32_t>(size))) {
        MemcardPrintf("MEMCARD: \"GameplayData\": the gameplay block is unreadable (%s), not loaded \n",
                      manager->GetSaveBlockProblem() ? manager->GetSaveBlockProblem() : "refused");
        return false;
    }
    return true;
}

void GameplayBinarySavableHelper::DefaultData(int) {
    GCareer::ResetCareerData();
    if (GManager *manager = GManager::Get())
        manager->ResetAllGameplayData();
}

// ---- The race statistics as one chunk

uint32_t RaceDataBinarySavableHelper::ChunkId() {
    return FE::String::HashString("RaceDataBinarySavableHelper");
}

void RaceDataBinarySavableHelper::SaveData(int) {
    GRaceStatistics *stats = GRaceStatistics::Get();
    if (stats)
        WriteRawToChunk(ChunkId(), stats->mRaceScoreInfo, static_cast<int>(stats->GetSaveSize()));
}

bool RaceDataBinarySavableHelper::LoadData(int) {
    GRaceStatistics *stats = GRaceStatistics::Get();
    // Without a race database there is no table to fill.
    if (!stats)
        return true;
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    if (AbortLoad())
        return false;
    const char *problem = nullptr;
    if (!payload || id != ChunkId() || size < 0 ||
        !stats->LoadImage(payload, static_cast<unsigned int>(size), problem)) {
        // Only the race table keeps its defaults; the rest of the career
        // loads (a disc with another race count still reads the save).
        MemcardPrintf(
            "MEMCARD: Unable to load the race DB as the size of the db and save file do not match \n");
        stats->Reset();
    }
    return true;
}

void RaceDataBinarySavableHelper::DefaultData(int) {
    if (GRaceStatistics *stats = GRaceStatistics::Get())
        stats->Reset();
}

} // namespace Qiv::Memcard
