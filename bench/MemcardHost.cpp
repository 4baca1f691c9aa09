// The host's memory card: a card poll (get-info and its sync, goal at least
// 5 M a second); a career-sized data file (460,856 bytes) saved through the
// card calls into a card on tmpfs, commits included, beside writing the
// same bytes once with write, fsync and rename (goal at most 4 times); with
// four saves on the card, the bytes written per save are reported; the
// boot's read of the card file with one and four such saves, each checked
// against its own checksum.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Host/memcard/sceMc.hpp"

namespace {

constexpr int kCareerBytes = 460856;

std::string Folder() {
    static std::string f = [] {
        char name[] = "/dev/shm/tw-bench-memcard-XXXXXX";
        const char *d = mkdtemp(name);
        return std::string(d ? d : "/tmp");
    }();
    return f;
}

int Sync() {
    int cmd = 0, result = 0;
    sceMcSync(1, &cmd, &result);
    return result;
}

void FreshCard(int saves) {
    char problem[256];
    unlink((Folder() + "/card1").c_str());
    Host::Memcard::SetSaveDirectory(Folder().c_str(), problem, sizeof(problem));
    Host::Memcard::Mount();
    std::vector<uint8_t> bytes(kCareerBytes, 1);
    for (int i = 0; i < saves; ++i) {
        std::string dir = "CAREER" + std::to_string(i);
        sceMcMkdir(0, 0, dir.c_str());
        Sync();
        sceMcOpen(0, 0, (dir + "/data").c_str(), SCE_WRONLY | SCE_CREAT);
        int fd = Sync();
        sceMcWrite(fd, bytes.data(), kCareerBytes);
        Sync();
        sceMcClose(fd);
        Sync();
        // A new save reaches the card file once its icon.sys closes.
        std::vector<uint8_t> icon(964, 4);
        sceMcOpen(0, 0, (dir + "/icon.sys").c_str(), SCE_WRONLY | SCE_CREAT);
        fd = Sync();
        sceMcWrite(fd, icon.data(), static_cast<int>(icon.size()));
        Sync();
        sceMcClose(fd);
        Sync();
    }
}

void CardPoll(benchmark::State &state) {
    FreshCard(0);
    int type = 0, free = 0, format = 0;
    for (auto _ : state) {
        sceMcGetInfo(0, 0, &type, &free, &format);
        benchmark::DoNotOptimize(Sync());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CardPoll);

// One save over the existing one: open, write, close (the commit).
void CareerSave(benchmark::State &state) {
    const int saves = static_cast<int>(state.range(0));
    FreshCard(saves);
    std::vector<uint8_t> bytes(kCareerBytes, 2);
    const uint64_t before = Host::Memcard::BytesCommitted();
    for (auto _ : state) {
        ++bytes[0]; // new progress each time: a change to commit
        sceMcOpen(0, 0, "CAREER0/data", SCE_WRONLY | SCE_CREAT);
        int fd = Sync();
        sceMcWrite(fd, bytes.data(), kCareerBytes);
        Sync();
        sceMcClose(fd);
        if (Sync() != 0)
            state.SkipWithError("the save failed");
    }
    state.counters["bytes_per_save"] = static_cast<double>(Host::Memcard::BytesCommitted() - before) /
                                       static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCareerBytes);
}
BENCHMARK(CareerSave)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The boot's mount: the card file read and every save's checksum checked.
void CardMountAtBoot(benchmark::State &state) {
    const int saves = static_cast<int>(state.range(0));
    FreshCard(saves);
    for (auto _ : state)
        Host::Memcard::Mount();
    int cmd = 0, result = 0, fd = -1;
    sceMcOpen(0, 0, "CAREER0/data", SCE_RDONLY);
    sceMcSync(1, &cmd, &fd);
    if (fd < 0)
        state.SkipWithError("the mounted card lost its save");
    else {
        sceMcClose(fd);
        sceMcSync(1, &cmd, &result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * saves * kCareerBytes);
}
BENCHMARK(CardMountAtBoot)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes written once, flushed and renamed into place.
void PlainWriteFsyncRename(benchmark::State &state) {
    std::vector<uint8_t> bytes(kCareerBytes, 3);
    const std::string path = Folder() + "/plain", temp = path + ".tmp";
    for (auto _ : state) {
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCareerBytes);
}
BENCHMARK(PlainWriteFsyncRename)->Unit(benchmark::kMicrosecond);

} // namespace
