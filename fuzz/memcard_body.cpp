// Save bodies the game reads: the input chooses the profile or the career
// file and patches a body the game wrote (a file offset, then the bytes put
// there), which is then checked and loaded into the game's records. Whatever
// the bytes, no read leaves its record or the body, and a damaged car stable
// never reaches the stable.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Nokra/bPrintf.hpp"

using namespace Qiv::Memcard;

namespace {

int Quiet(int, const char *) {
    return 1;
}

struct Game {
    Game() {
        gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        MemcardManager::Init();
        MemcardManager::spInstance->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        JyxMemcardInterface::RegisterSavables();
        UserProfile::Init();
        UserProfile::spUserProfiles[0]->SetName("Fuzz");
        // Race records in the career body, so that its race table is read.
        new GRaceStatistics(24);
        for (uint32_t hash : {0x100u, 0x200u, 0x300u})
            GRaceStatistics::Get()->GetScoreInfo(hash)->mPoints = hash;
        for (int i = 0; i < 2; ++i) {
            mBodies[i] = static_cast<char *>(::operator new(MemcardCareer::kSaveSize, std::align_val_t(16)));
            mWritten[i].resize(Size(i));
            File(i).GenerateSavableData(mBodies[i]);
            std::memcpy(mWritten[i].data(), mBodies[i], Size(i));
        }
    }
    static unsigned int Size(int kind) { return kind ? MemcardCareer::kSaveSize : MemcardProfile::kSaveSize; }
    MemcardSavableImpl &File(int kind) {
        JyxMemcardInterface &j = *JyxMemcardInterface::sInstance;
        return kind ? static_cast<MemcardSavableImpl &>(j.mCareer)
                    : static_cast<MemcardSavableImpl &>(j.mProfile);
    }
    char *mBodies[2];
    std::vector<uint8_t> mWritten[2];
};

Game &TheGame() {
    static Game game;
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bSetUserPutStringFunction(Quiet);
    Game &game = TheGame();
    if (size < 5)
        return 0;
    const int kind = data[0] & 1;
    uint32_t offset;
    std::memcpy(&offset, data + 1, 4);
    const unsigned int bodySize = Game::Size(kind);
    offset %= bodySize;
    const size_t n = std::min<size_t>(size - 5, bodySize - offset);
    char *body = game.mBodies[kind];
    std::memcpy(body, game.mWritten[kind].data(), bodySize);
    std::memcpy(body + offset, data + 5, n);
    game.File(kind).CheckSavableLoadedData(body);
    game.File(kind).LoadSavableData(body, static_cast<int>(bodySize));
    // The stable the load left is one the game can take.
    const char *problem = nullptr;
    if (!FEPlayerCarDB::ValidateImage(
            reinterpret_cast<const uint8_t *>(&UserProfile::spUserProfiles[0]->mCarStable),
            sizeof(FEPlayerCarDB), problem))
        __builtin_trap();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    Game &game = TheGame();
    // The start of each body, the profile's records and the stable's first cars.
    for (int kind = 0; kind < 2; ++kind) {
        for (uint32_t offset : {0u, 64u, 96u, 300u, 1000u}) {
            std::vector<uint8_t> s{static_cast<uint8_t>(kind)};
            s.insert(s.end(), reinterpret_cast<const uint8_t *>(&offset),
                     reinterpret_cast<const uint8_t *>(&offset) + 4);
            const size_t n = std::min<size_t>(256, Game::Size(kind) - offset);
            s.insert(s.end(), game.mWritten[kind].begin() + offset, game.mWritten[kind].begin() + offset + n);
            add(s.data(), s.size());
        }
    }
    // 64 career bytes from an offset, and the first offset of a chunk id.
    const std::vector<uint8_t> &career = game.mWritten[1];
    auto careerSeed = [&](uint32_t offset) {
        std::vector<uint8_t> s{1};
        s.insert(s.end(), reinterpret_cast<const uint8_t *>(&offset),
                 reinterpret_cast<const uint8_t *>(&offset) + 4);
        s.insert(s.end(), career.begin() + offset, career.begin() + offset + 64);
        add(s.data(), s.size());
    };
    auto chunkAt = [&](uint32_t id, size_t step) -> size_t {
        for (size_t at = 0; at + 4 <= career.size(); at += step) {
            uint32_t word;
            std::memcpy(&word, &career[at], 4);
            if (word == id)
                return at;
        }
        return career.size();
    };
    // The car stable's handles, links and lists inside the career body.
    if (const size_t at = chunkAt(VehicleBinarySavableHelper::ChunkId(), 16); at < career.size())
        for (uint32_t field : {0u, 20u, 8880u, 8880u + 5980u, 253200u, 255760u, 293760u})
            careerSeed(static_cast<uint32_t>(at + 16) + field);
    // The race table's chunk header and records.
    if (const size_t at = chunkAt(RaceDataBinarySavableHelper::ChunkId(), 4); at < career.size())
        for (size_t offset : {at, at + 4})
            careerSeed(static_cast<uint32_t>(offset));
}
