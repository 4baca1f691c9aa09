// The console card layer over the host's cards: a GetMessage while a flow
// waits (goal at most 0.2 us); a career save (460,856-byte data file) through
// the save flow into a card on tmpfs holding only that save, commits
// included, beside writing the same bytes once with write, fsync and rename
// (goal at most 4 times; that floor is bench_MemcardHost's
// PlainWriteFsyncRename); with four saves on the card, the bytes written per
// save are reported. Each save carries new data; its icons and marker file
// are the same bytes as before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace {

using namespace Ovurmc;

constexpr int kCareerBytes = 460856;

std::string Folder() {
    static std::string f = [] {
        char name[] = "/dev/shm/tw-bench-cardlayer-XXXXXX";
        const char *d = mkdtemp(name);
        return std::string(d ? d : "/tmp");
    }();
    return f;
}

struct HeapAllocator : Qiv::Allocator::IAllocator {
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        return std::aligned_alloc(64, (size + 63) / 64 * 64);
    }
    void Free(void *p, size_t) override { std::free(p); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

PS2Interface *Layer() {
    static HeapAllocator heap;
    static PS2Interface *layer = [] {
        SystemInterface sys;
        sys.mAllocator = &heap;
        auto *l = static_cast<PS2Interface *>(Interface::CreateInstance(sys));
        l->SendMessage(UMSG_SHOW_CARD_CHECKING_MSG, 0);
        return l;
    }();
    return layer;
}

void FreshCard() {
    char problem[256];
    unlink((Folder() + "/card1").c_str());
    Host::Memcard::SetSaveDirectory(Folder().c_str(), problem, sizeof(problem));
    Host::Memcard::Mount();
}

struct CareerSave {
    explicit CareerSave(int n) {
        std::snprintf(dir, sizeof(dir), "BATW-CAREER%d", n);
        iconSys.assign(964, 0);
        std::memcpy(iconSys.data() + 260, "view.ico", 9);
        icon.assign(100, 1);
        data.assign(kCareerBytes, static_cast<uint8_t>(n));
        d.directoryName = dir;
        d.iconSysData = reinterpret_cast<char *>(iconSys.data());
        d.iconSysDataSize = 964;
        d.staticIconData = reinterpret_cast<char *>(icon.data());
        d.staticIconDataSize = 100;
        d.staticIconFilename = "view.ico";
        info = {file, kCareerBytes, &d};
    }
    char dir[32], file[8] = "C01";
    std::vector<uint8_t> iconSys, icon, data;
    DirectoryInfo d{};
    FileInfo info{};
};

// The save flow as its user drives it: every question answered with the
// affirmative option, the data written in one call.
bool Save(CareerSave &s) {
    PS2Interface *l = Layer();
    l->TrcSaveFile({0, 0}, s.info, SAVETASK_SAVE, 0, 0);
    OpenFileDescriptor *fd = nullptr;
    for (int i = 0; i < 1000; ++i) {
        const Message *m = l->GetMessage(5000);
        if (!m)
            continue;
        switch (m->mMsg) {
        case LMSG_TRC_SAVEFILE_DONE:
            return m->mTaskResult == RESULT_SUCCESS;
        case LMSG_TRC:
            if (m->info.trc.mNumOptions)
                l->SendMessage(m->info.trc.mNumOptions > 1 ? UMSG_OPTION2 : UMSG_OPTION1, 0);
            break;
        case LMSG_OPEN_FILE_DONE:
            fd = m->info.openResult.fileHandle;
            break;
        case LMSG_WRITE_READY:
            l->Write(fd, s.data.data(), kCareerBytes);
            break;
        case LMSG_WRITE_DONE:
            l->SendMessage(UMSG_WRITE_COMPLETE, 0);
            break;
        default:
            break;
        }
    }
    return false;
}

void GetMessageWhileAFlowWaits(benchmark::State &state) {
    FreshCard();
    PS2Interface *l = Layer();
    l->TrcGetCardInfo({1, 0}); // no card there: the flow asks and waits
    for (int i = 0; i < 20 && !(l->mTaskTrcGetCardInfo.mSubstate == TS_WAIT_FOR_USER_REPLY); ++i)
        l->GetMessage(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(l->GetMessage(1));
    if (!l->IsBusy())
        state.SkipWithError("the flow did not wait");
    l->SendMessage(UMSG_OPTION1, 0);
    for (int i = 0; i < 20 && l->IsBusy(); ++i)
        l->GetMessage(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetMessageWhileAFlowWaits);

void CareerSaveThroughTheLayer(benchmark::State &state) {
    FreshCard();
    std::vector<CareerSave *> saves;
    for (int i = 0; i < state.range(0); ++i) {
        saves.push_back(new CareerSave(i));
        if (!Save(*saves.back()))
            state.SkipWithError("the first save failed");
    }
    const uint64_t before = Host::Memcard::BytesCommitted();
    for (auto _ : state) {
        ++saves[0]->data[0]; // new progress each time: the data file is a change
        if (!Save(*saves[0]))
            state.SkipWithError("the save failed");
    }
    state.counters["bytes_per_save"] = static_cast<double>(Host::Memcard::BytesCommitted() - before) /
                                       static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCareerBytes);
    for (CareerSave *s : saves)
        delete s;
}
BENCHMARK(CareerSaveThroughTheLayer)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
