#pragma once
// A folder of its own for the host's card files of one fuzz run, removed
// with its card at exit, and the calls that put files on that card.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Host/memcard/sceMc.hpp"

inline std::string &TwFuzzCardFolder() {
    static std::string f = [] {
        char name[] = "/tmp/tw-fuzz-card-XXXXXX";
        const char *d = mkdtemp(name);
        std::atexit([] {
            unlink((TwFuzzCardFolder() + "/card1").c_str());
            rmdir(TwFuzzCardFolder().c_str());
        });
        return std::string(d ? d : "/tmp");
    }();
    return f;
}

// A started card call's result, or -999 when it did not start.
inline int TwFuzzCardCall(int started) {
    int cmd = 0, result = 0;
    return started == 0 && sceMcSync(1, &cmd, &result) == 1 ? result : -999;
}

inline void TwFuzzCardPut(const char *dir, const char *name, const uint8_t *data, size_t size) {
    const std::string path = std::string("/") + dir + "/" + name;
    const int fd = TwFuzzCardCall(sceMcOpen(0, 0, path.c_str(), SCE_WRONLY | SCE_CREAT));
    if (fd < 0)
        return;
    if (size)
        TwFuzzCardCall(sceMcWrite(fd, data, static_cast<int>(size)));
    TwFuzzCardCall(sceMcClose(fd));
}
