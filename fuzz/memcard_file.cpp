// Card files the host mounts: the input is read as a card file; whatever
// the bytes, the reader only answers yes or no with a reason, and a card it
// accepts mounts and lists.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/memcard/sceMc.hpp"

namespace {

std::string &Folder() {
    static std::string f = [] {
        char name[] = "/tmp/tw-fuzz-memcard-XXXXXX";
        const char *d = mkdtemp(name);
        std::atexit([] {
            unlink((Folder() + "/card1").c_str());
            rmdir(Folder().c_str());
        });
        return std::string(d ? d : "/tmp");
    }();
    return f;
}

void Sync() {
    int cmd = 0, result = 0;
    sceMcSync(1, &cmd, &result);
}

std::vector<uint8_t> ReadCard() {
    std::vector<uint8_t> out;
    FILE *f = std::fopen((Folder() + "/card1").c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    char problem[256];
    if (!Host::Memcard::SetSaveDirectory(Folder().c_str(), problem, sizeof(problem)))
        return;
    unlink((Folder() + "/card1").c_str());
    Host::Memcard::Mount();
    for (const char *dir : {"BASLUS-TW", "BASLUS-TWC"}) {
        sceMcMkdir(0, 0, dir);
        Sync();
        for (const char *file : {"icon.sys", "data"}) {
            std::string path = std::string(dir) + "/" + file;
            sceMcOpen(0, 0, path.c_str(), SCE_WRONLY | SCE_CREAT);
            int cmd = 0, fd = -1;
            sceMcSync(1, &cmd, &fd);
            std::vector<uint8_t> bytes(path.size() * 11, static_cast<uint8_t>(path.size()));
            sceMcWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
            Sync();
            sceMcClose(fd);
            Sync();
        }
        std::vector<uint8_t> card = ReadCard();
        if (!card.empty())
            add(card.data(), card.size());
    }
    Host::Memcard::Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char problem[160] = "";
    if (!Host::Memcard::ParseCardFile(data, size, problem, sizeof(problem))) {
        if (!problem[0])
            std::abort(); // a refusal always says why
        return 0;
    }
    // Accepted: mounted from a file, it lists its directories.
    FILE *f = std::fopen((Folder() + "/card1").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    char text[256];
    if (!Host::Memcard::SetSaveDirectory(Folder().c_str(), text, sizeof(text)))
        return 0;
    Host::Memcard::Mount();
    if (Host::Memcard::GetRefusal(0)[0])
        std::abort(); // the reader and the mount disagree
    sceMcTblGetDir table[8];
    sceMcGetDir(0, 0, "*", 0, 8, table);
    Sync();
    Host::Memcard::Describe(0, text, sizeof(text));
    return 0;
}
