// Cut-scene offset files over arbitrary bytes, against a stream size taken
// from the input's first word: a file the reader takes has every offset of
// every language and index inside the stream with room for a chunk header,
// and a refused one leaves no table behind.
#include "QivXSound/Stream/NISStreamOffsets.hpp"
#include "tools/lib/SoundStreamWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > 4096)
        return 0;
    uint32_t streamSize = 0;
    std::memcpy(&streamSize, data, 4);
    NISStreamOffsets tables;
    char problem[160];
    const bool ok = ParseNISStreamOffsets(data + 4, size - 4, streamSize, tables, problem, sizeof(problem));
    Check(ok == tables.mLoaded);
    for (int language = 0; language < 20; ++language)
        for (unsigned index = 0; index < 62; ++index) {
            const uint32_t offset = tables.Offset(language, index);
            if (!ok || index >= 60) {
                Check(offset == NISStreamOffsets::kNone);
                continue;
            }
            Check(offset == NISStreamOffsets::kNone || (offset <= streamSize && streamSize - offset >= 8));
        }
    return 0;
}

// Offset files as the disc builder writes them: one of two requests with a
// table of its own, and one of every index, each after its stream's size.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<std::vector<std::string>> descriptions = {
        {"request tone hz=330 seconds=0.2", "request tone hz=495 seconds=0.2", "index 0 request=0",
         "index 0 request=1 table=5"},
        {"request tone hz=220 seconds=0.1", "index 59 request=0 table=6", "index 1 request=0"},
    };
    for (const auto &lines : descriptions) {
        std::vector<uint8_t> stream, offsets;
        std::string error;
        Check(SoundStream::CompileNISStreamDescription(lines, stream, offsets, error));
        std::vector<uint8_t> input(4);
        const uint32_t n = static_cast<uint32_t>(stream.size());
        std::memcpy(input.data(), &n, 4);
        input.insert(input.end(), offsets.begin(), offsets.end());
        add(input.data(), input.size());
    }
}
