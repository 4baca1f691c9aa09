// Speech clump indexes of arbitrary bytes: an index that passes the check
// has every bank of its first type looked up and every header found handed
// to the speech library with the size the index gives it.
#include "Nokra/bMemory.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <cstring>
#include <vector>

namespace {

#define Expect(ok) TwFuzzCheckAt((ok), "speech_clump", __LINE__)

// Alloc and Free go to the speech library as a pair, so what it takes from bMalloc comes back
// through bFree.
void *Alloc(int size) {
    return bMalloc(size, 0);
}
void Free(void *p) {
    bFree(p);
}

std::vector<uint8_t> SeedIndex() {
    SpeechEventTable::Table table;
    table.systemCrc = 0x54E8;
    table.maxEventID = 569;
    SpeechEventTable::Event e;
    e.name = "CountDown_";
    e.id = 477;
    e.bytes = 4;
    e.interfaceCrc = 0x25DF;
    table.events.push_back(e);
    SpeechData::SpeechFiles files;
    std::string error;
    SpeechData::CompileSpeech({"bank 1 330 370", "bank 2 262", "event CountDown_ 1"}, table, files, error);
    return files.index;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<uint8_t> seed = SeedIndex();
    add(seed.data(), seed.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const int n = static_cast<int>(size);
    // An empty input still gets a one-byte block, while the check is told the true size of 0.
    auto *copy = static_cast<uint8_t *>(bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(16)));
    if (n > 0)
        std::memcpy(copy, data, size);
    auto *idx = reinterpret_cast<Speech::CLUMP_IDX_FILEtag *>(copy);
    char problem[128];
    if (Speech::CheckClumpIndex(idx, n, problem, sizeof(problem))) {
        SPCH_SetMemCallbacks(Alloc, Free);
        SPCH_Init(nullptr, 0, 4410);
        static VoxBankInfo table[64];
        // The count must fit the 64-entry table. A count of 63 is used as it is, but 64 or more
        // becomes 0 and is not cut down to fit; numbanks[0] is read only when there is a type.
        const int banks = idx->numtypes > 0 && idx->numbanks[0] < 64 ? static_cast<int>(idx->numbanks[0]) : 0;
        SPCH_InitBankMem(banks, table);
        // The loop goes one past the count, so with 2 banks it asks for 0, 1 and 2. A lookup that
        // fails must leave null and -1 in b.
        for (int i = 0; i < banks + 1; ++i) {
            Speech::SPEECH_BANK b;
            if (Speech::Manager::LoadSpeechBank(idx, n, 1, i, &b) != 0) {
                Expect(b.mem == nullptr && b.bank == -1);
                continue;
            }
            // Here b.bank is a size in bytes, and a header may end exactly at the end of the
            // index.
            Expect(b.mem >= copy && b.bank >= 0 && b.mem + b.bank <= copy + n);
            // The header is the library's to check against its size.
            auto *header =
                static_cast<uint8_t *>(bMalloc(b.bank > 0 ? b.bank : 1, bMemoryAlignmentFlags(16)));
            std::memcpy(header, b.mem, static_cast<size_t>(b.bank));
            SPCH_AddBank(header, b.bank);
            // The bank memory is reset before the header is freed, as the library was handed a
            // pointer to it, and is then set up again for the next lookup.
            SPCH_InitBankMem(0, nullptr);
            SPCH_InitBankMem(banks, table);
            bFree(header);
        }
        // This leaves the library with no banks and no table when the call ends.
        SPCH_InitBankMem(0, nullptr);
    }
    bFree(copy);
    return 0;
}
