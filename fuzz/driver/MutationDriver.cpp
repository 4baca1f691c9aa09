// Runs a fuzz target without libFuzzer: seeded mutations of the target's
// own seed inputs plus random buffers, a fixed number of runs, so the
// target's checks run under CTest (and under the sanitizers in the asan
// build). The seed of the random stream comes from TW_FUZZ_SEED and the
// run count from TW_FUZZ_RUNS, so a failure can be repeated. Files named on
// the command line (inputs libFuzzer kept) are run instead, one by one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
// A target may hand the driver valid inputs to start from.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) __attribute__((weak));

namespace {

std::vector<std::vector<uint8_t>> gSeeds;

void AddSeed(const uint8_t *data, size_t size) {
    gSeeds.emplace_back(data, data + size);
}

struct Rng {
    uint64_t State;
    uint32_t Next() {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(State >> 33);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

const uint32_t kInteresting[] = {0,          1,           7,           8,          0x7F,   0x80,
                                 0xFF,       0x100,       0x7FFF,      0x8000,     0xFFFF, 0x10000,
                                 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u};

void Mutate(Rng &rng, std::vector<uint8_t> &buf) {
    int edits = 1 + static_cast<int>(rng.Below(8));
    for (int i = 0; i < edits; ++i) {
        switch (rng.Below(6)) {
        case 0: // flip a bit
            if (!buf.empty())
                buf[rng.Below(buf.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
            break;
        case 1: // random byte
            if (!buf.empty())
                buf[rng.Below(buf.size())] = static_cast<uint8_t>(rng.Next());
            break;
        case 2: { // interesting 32-bit word
            if (buf.size() >= 4) {
                size_t at = rng.Below(static_cast<uint32_t>(buf.size() - 3)) & ~size_t(rng.Below(2) ? 3 : 0);
                uint32_t v = kInteresting[rng.Below(sizeof(kInteresting) / sizeof(kInteresting[0]))];
                for (int b = 0; b < 4 && at + b < buf.size(); ++b)
                    buf[at + b] = static_cast<uint8_t>(v >> (8 * b));
            }
            break;
        }
        case 3: // truncate
            if (!buf.empty())
                buf.resize(rng.Below(buf.size()));
            break;
        case 4: { // insert random bytes
            size_t at = buf.empty() ? 0 : rng.Below(buf.size() + 1);
            size_t n = 1 + rng.Below(16);
            for (size_t k = 0; k < n; ++k)
                buf.insert(buf.begin() + static_cast<long>(at), static_cast<uint8_t>(rng.Next()));
            break;
        }
        default: { // copy a block within the buffer
            if (buf.size() >= 8) {
                size_t len = 1 + rng.Below(static_cast<uint32_t>(buf.size() / 2));
                size_t from = rng.Below(static_cast<uint32_t>(buf.size() - len + 1));
                size_t to = rng.Below(static_cast<uint32_t>(buf.size() - len + 1));
                std::vector<uint8_t> tmp(buf.begin() + static_cast<long>(from),
                                         buf.begin() + static_cast<long>(from + len));
                std::copy(tmp.begin(), tmp.end(), buf.begin() + static_cast<long>(to));
            }
            break;
        }
        }
    }
}

// Runs each named file as one input; 2 when a file cannot be read.
int RunFiles(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "fuzz: %s cannot be read\n", argv[i]);
            return 2;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        std::printf("fuzz: %s (%zu bytes), no fault\n", argv[i], bytes.size());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    if (argc > 1)
        return RunFiles(argc, argv);
    const char *runsText = std::getenv("TW_FUZZ_RUNS");
    const char *seedText = std::getenv("TW_FUZZ_SEED");
    long runs = runsText ? std::strtol(runsText, nullptr, 10) : 4000;
    Rng rng{seedText ? std::strtoull(seedText, nullptr, 10) : 0x70524B57ull};
    if (TwFuzzSeeds)
        TwFuzzSeeds(AddSeed);
    for (const auto &seed : gSeeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::vector<uint8_t> buf;
    for (long i = 0; i < runs; ++i) {
        if (!gSeeds.empty() && rng.Below(8) != 0) {
            buf = gSeeds[rng.Below(static_cast<uint32_t>(gSeeds.size()))];
        } else {
            buf.resize(rng.Below(512));
            for (auto &b : buf)
                b = static_cast<uint8_t>(rng.Next());
        }
        Mutate(rng, buf);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("fuzz: %ld inputs, no fault\n", runs + static_cast<long>(gSeeds.size()) + 1);
    return 0;
}
