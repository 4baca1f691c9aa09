// Start-up shared by every fuzz program. A fatal stop of the game (its
// failing exit) becomes an abort, which libFuzzer reports with the input
// that caused it. Under libFuzzer the target's seed inputs are written into
// its corpus folder, so that each run starts from them: the folder named on
// the command line, or <program>.corpus beside the program when none is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Host/kernel/Kernel.hpp"

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) __attribute__((weak));

namespace {

#if TW_FUZZ
std::filesystem::path gCorpus;
int gWritten = 0;

// Named by content, so that a second start adds no copies.
void WriteSeed(const uint8_t *data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    char name[32];
    std::snprintf(name, sizeof(name), "seed-%016llx", static_cast<unsigned long long>(h));
    FILE *f = std::fopen((gCorpus / name).c_str(), "wb");
    if (!f)
        return;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    ++gWritten;
}

std::vector<char *> gArgs;
std::string gCorpusArg;

void AddSeedCorpus(int *argc, char ***argv) {
    if (!TwFuzzSeeds)
        return;
    const char *named = nullptr;
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-') {
            named = (*argv)[i];
            break;
        }
    std::error_code ec;
    if (named) {
        // A file to run again, not a corpus.
        if (!std::filesystem::is_directory(named, ec))
            return;
        gCorpus = named;
    } else {
        gCorpus = std::string((*argv)[0]) + ".corpus";
        std::filesystem::create_directories(gCorpus, ec);
        gCorpusArg = gCorpus.string();
        gArgs.assign(*argv, *argv + *argc);
        gArgs.push_back(gCorpusArg.data());
        gArgs.push_back(nullptr);
        *argv = gArgs.data();
        ++*argc;
    }
    TwFuzzSeeds(WriteSeed);
    std::fprintf(stderr, "fuzz: %d seed inputs in %s\n", gWritten, gCorpus.c_str());
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    KernelSetFailureAborts(true);
#if TW_FUZZ
    AddSeedCorpus(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}
