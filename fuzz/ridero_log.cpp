// Input logs over arbitrary bytes: a log is either refused at the start or
// replayed to its end without reading outside it; the header check reads
// only what the log holds.
#include "Misc/Ridero.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const uint8_t log[] = {0x4A, 0x05, 0x00, 0x00, 0x00, 0x23, 0x34, 0x12, 0x1B, 'x', 0x1E, 0x00};
    add(log, sizeof(log));
    // A log that begins as captured ones do: the build-type string, a switch, the seed.
    const uint8_t header[] = {0x1E, 0x05, 0x4E, 'P', 'S', 'X', '2',  0x4E, ' ', 0, 0,
                              0,    0x41, 1,    0,   0,   0,   0x4A, 7,    0,   0, 0};
    add(header, sizeof(header));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/tw-fuzz-ridero-XXXXXX";
        const char *d = mkdtemp(pattern);
        if (!d)
            std::abort();
        dir = d;
    }
    std::string path = dir + "/ReplayRidero.jlg";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (!Ridero::StartReplaying(dir.c_str()))
        return 0;
    char problem[160];
    Ridero::ReplayLogHasHeader(problem, sizeof(problem));
    // Ask by the logged channels and by a wrong one, until the replay ends.
    for (int i = 0; Ridero::IsReplaying() && i < 100000; ++i) {
        RideroChannel c = static_cast<RideroChannel>(1 + (i * 7) % 14);
        Ridero::GetData(32, c);
    }
    if (Ridero::IsReplaying())
        std::abort();
    return 0;
}
