// The race records' stored table: the input chooses the table's size (its
// first byte) and gives the stored bytes. Only a table of exactly the
// table's size is taken; whatever the bytes, a refused one changes nothing
// and every record found stays inside the table.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Gameplay/GRaceStatistics.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    GRaceStatistics table(1u + data[0] % 64u);
    GRaceSaveInfo *first = table.GetScoreInfo(0x1234u);
    if (!first)
        __builtin_trap();
    first->mPoints = 7;
    const char *problem = nullptr;
    const bool taken = table.LoadImage(data + 1, static_cast<unsigned int>(size - 1), problem);
    if (taken != (size - 1 == table.GetSaveSize()))
        __builtin_trap();
    if (!taken && (table.GetScoreInfo(0x1234u) != first || first->mPoints != 7 || !problem))
        __builtin_trap();
    // Look every stored hash up: what is found lies in the table.
    for (size_t at = 1; at + 4 <= size; at += sizeof(GRaceSaveInfo)) {
        uint32_t hash;
        std::memcpy(&hash, data + at, 4);
        GRaceSaveInfo out;
        const GRaceSaveInfo *r = table.GetScoreInfo(hash);
        if (r && (r < table.mRaceScoreInfo || r >= table.mRaceScoreInfo + table.mRaceCount))
            __builtin_trap();
        table.GetRaceData(hash, out);
    }
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Tables of the right size for one, eight and forty-two records, and
    // ones a record short and a byte long.
    for (unsigned int n : {1u, 8u, 42u}) {
        std::vector<uint8_t> s(1 + n * sizeof(GRaceSaveInfo));
        s[0] = static_cast<uint8_t>(n - 1);
        for (unsigned int i = 0; i < n; ++i) {
            const uint32_t hash = 0x100u + i;
            std::memcpy(s.data() + 1 + i * sizeof(GRaceSaveInfo), &hash, 4);
        }
        add(s.data(), s.size());
        add(s.data(), s.size() - sizeof(GRaceSaveInfo));
        s.push_back(0);
        add(s.data(), s.size());
    }
}
