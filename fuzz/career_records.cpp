// The career file's own records read from any bytes: the input chooses the
// career record, the markers, the unlocks or the race-day record, and its
// bytes are that record's values in a body of their own. Whatever the
// bytes, no read leaves its record or the body, and what a load leaves is
// within the records' limits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Nokra/bPrintf.hpp"

using namespace Qiv::Memcard;

namespace {

constexpr unsigned int kBodySize = 32768;

int Quiet(int, const char *) {
    return 1;
}

struct File : MemcardSavableImpl {
    explicit File(SavableList *list) : MemcardSavableImpl(list) {}
    unsigned int GetHeaderSize() const override { return 0; }
    unsigned int GetSaveSize() const override { return kBodySize; }
    int GetSaveType() const override { return 1; }
};

struct Game {
    Game() {
        gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        FEMarkerManager::Init();
        MemcardManager::Init();
        UserProfile::Init();
        FE::Career::FECareer::CreateInstance();
        UnlockSystem::Init();
        mRecords[0] = FE::Career::FECareer::sInstance;
        mRecords[1] = FEMarkerManager::sInstance;
        mRecords[2] = UnlockSystem::sInstance;
        mRecords[3] = &FE::Career::FECareer::sInstance->mCustomRaceDayMemcard;
        mBody = static_cast<char *>(::operator new(kBodySize, std::align_val_t(16)));
    }
    IMemcardSavable *mRecords[4];
    char *mBody;
};

Game &TheGame() {
    static Game game;
    return game;
}

void Put(char *p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// An int value chunk of the record stream.
void Int(std::vector<uint8_t> &out, int32_t v) {
    uint8_t c[16] = {};
    const int32_t size = 4;
    std::memcpy(c + 4, &size, 4);
    std::memcpy(c + 12, &v, 4);
    out.insert(out.end(), c, c + 16);
}

// The race-day record's values for two slots of three events, under its
// name but listed in no file.
struct RaceDayValues : IMemcardSavable {
    RaceDayValues() : IMemcardSavable("CustomRaceDayMemcard", 2) {}
    void SaveData(int) override {
        WriteIntToChunk(3, 0);
        WriteIntToChunk(2, 0);
        for (int slot : {1, 4}) {
            WriteIntToChunk(slot, 0);
            for (int v : {0x1234, 1, 0, 0, 0, 0, 0, 2, 2, 3, 0, 0, 1})
                WriteIntToChunk(v, 0);
            const char guid[21] = "guid", name[32] = "Race day";
            WriteStringToChunk(guid, sizeof guid, 0);
            WriteStringToChunk(name, sizeof name, 0);
            WriteIntToChunk(3, 0);
            for (int e = 0; e < 3; ++e) {
                WriteIntToChunk(0x100 + e, 0);
                WriteIntToChunk(2, 0);
            }
        }
    }
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bSetUserPutStringFunction(Quiet);
    Game &game = TheGame();
    if (size < 1)
        return 0;
    IMemcardSavable *record = game.mRecords[data[0] & 3];
    char *body = game.mBody;
    std::memset(body, 0, kBodySize);
    Put(body + kBodyCountOffset, 1);
    // The record's chunk: its payload starts at the first boundary after
    // the header, as the writer puts it.
    const size_t n = std::min<size_t>(size - 1, kBodySize - 96);
    char *chunk = body + kBodyFirstRecordOffset;
    Put(chunk, record->mNameHash);
    Put(chunk + 4, static_cast<uint32_t>(96 - (kBodyFirstRecordOffset + 12) + n));
    Put(chunk + 8, 1);
    std::memcpy(body + 96, data + 1, n);
    SavableList list{};
    list.Add(record);
    File(&list).LoadSavableData(body, static_cast<int>(kBodySize));
    list.Remove(record);

    const FEMarkerManager &markers = *FEMarkerManager::sInstance;
    for (auto kind : {FEMarkerManager::MARKER_FREEREPAIR, FEMarkerManager::MARKER_FREETOTALREPAIR,
                      FEMarkerManager::MARKER_FREECAR})
        if (markers.GetNumMarkers(kind) > FEMarkerManager::kMaxFreeMarkers)
            __builtin_trap();
    for (FEMarkerManager::ePossibleMarker m : markers.GetPlayerMarkers())
        if (m < FEMarkerManager::MARKER_FIRST || m > FEMarkerManager::MARKER_LAST)
            __builtin_trap();
    const int unlocks = UnlockSystem::sInstance->GetUnlockableCount();
    if (unlocks < 0 || unlocks > UnlockSystem::kMaxUnlockables)
        __builtin_trap();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Each record as the game writes it, from its own save.
    Game &game = TheGame();
    for (int kind = 0; kind < 4; ++kind) {
        IMemcardSavable *record = game.mRecords[kind];
        SavableList list{};
        list.Add(record);
        std::memset(game.mBody, 0, kBodySize);
        File(&list).GenerateSavableData(game.mBody);
        list.Remove(record);
        int32_t recordSize;
        std::memcpy(&recordSize, game.mBody + kBodyFirstRecordOffset + 4, 4);
        const size_t payload =
            static_cast<size_t>(std::max(0, recordSize - (96 - (kBodyFirstRecordOffset + 12))));
        std::vector<uint8_t> s{static_cast<uint8_t>(kind)};
        s.insert(s.end(), game.mBody + 96, game.mBody + 96 + std::min<size_t>(payload, kBodySize - 96));
        add(s.data(), s.size());
    }
    // Two race-day slots of three events each, as a saved career holds them.
    {
        RaceDayValues values;
        SavableList list{};
        list.Add(&values);
        std::memset(game.mBody, 0, kBodySize);
        File(&list).GenerateSavableData(game.mBody);
        list.Remove(&values);
        int32_t recordSize;
        std::memcpy(&recordSize, game.mBody + kBodyFirstRecordOffset + 4, 4);
        const size_t payload =
            static_cast<size_t>(std::max(0, recordSize - (96 - (kBodyFirstRecordOffset + 12))));
        std::vector<uint8_t> s{3};
        s.insert(s.end(), game.mBody + 96, game.mBody + 96 + std::min<size_t>(payload, kBodySize - 96));
        add(s.data(), s.size());
    }
    // Counts far past their records.
    for (int kind = 1; kind < 4; ++kind) {
        std::vector<uint8_t> s{static_cast<uint8_t>(kind)};
        for (int32_t v : {0x7FFFFFFF, 15, 1, 2})
            Int(s, v);
        add(s.data(), s.size());
    }
}
