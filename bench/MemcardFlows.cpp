// The boot's auto-load of a profile and a career from a host card, driven
// headless as the front end drives it: each frame the card manager's
// update, then the front-end engine's (the shared dialog of the sample
// disc), 20 ms a frame. Reported per load:
// - flow_us: the CPU of a frame with the flow running, frames in which the
//   card committed a change left out (goal: at most 50 us), beside empty_us,
//   the same frame with no flow, and their ratio; flow_less_checks_us the
//   same without the checks of the data read (checks_us_per_load: each
//   file's CRCs and body signature, timed alone);
// - frames: the frames from the flow's start to its end, beside
//   timer_frames, those in which the library's notice timer ran (a notice's
//   least display time, which the steps it gates wait out). The boot's reads
//   are silent: their completion notice is suppressed, which stops the
//   timer, so no notice delay bounds this load and its floor is the card
//   layer's one step a frame.
// The card's profile and career are made once by the creation flow, its
// dialogs answered in the player's place. TW_SOURCE_DIR defaults to this
// source tree.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/bFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"
#include "tools/lib/MemoryFileWriter.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {

constexpr unsigned kFrameMs = 20;
constexpr int kMostFrames = 20000;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string SourceDir() {
    const std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

class Root : public Controls::RecordingRoot {
public:
    void Begin(FEStateManager *flow) {
        exit = -1;
        PushChildManager(flow, 99);
    }
    void HandleChildFlowDone(int e) override { exit = e; }
    int exit = -1;
};

// What one run of a flow took.
struct Took {
    int exit = -1;
    int frames = 0, timer = 0, commitFrames = 0;
    double flowSeconds = 0; // frames without a commit
};

class World {
public:
    bool Start(std::string &error) {
        setenv("TW_SOURCE_DIR", SourceDir().c_str(), 0);
        DALTest::EnsureMemcard();
        char name[] = "/dev/shm/tw-bench-flows-XXXXXX";
        char fallback[] = "/tmp/tw-bench-flows-XXXXXX";
        const char *d = mkdtemp(name);
        dir = d ? d : (mkdtemp(fallback) ? fallback : "");
        char problem[256] = {};
        if (dir.empty() || !Host::Memcard::SetSaveDirectory(dir.c_str(), problem, sizeof problem)) {
            error = std::string("no card folder: ") + problem;
            return false;
        }
        Host::Memcard::Mount();
        static std::string folder;
        folder = dir;
        std::atexit([] {
            for (const char *f : {"card1", "card1.tmp", "card2"})
                std::remove((folder + "/" + f).c_str());
            rmdir(folder.c_str());
        });
        IsMemcardEnabled = 1;
        MemcardManager::SetMemcardEnabled(true);
        manager = MemcardManager::spInstance;
        if (manager && !manager->mpIMemcard)
            manager->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        jyx = JyxMemcardInterface::sInstance;
        if (!manager || !manager->mpIMemcard || !jyx) {
            error = "the card library did not start";
            return false;
        }
        EventTest::Start();
        rig = std::make_unique<Controls::Rig>();
        // The root made after the rig's own is the front end's manager.
        root = std::make_unique<Root>();
        for (const char *p : {"FeSharedLib.fng", "FeDialog.fng", "Keyboard.fng"})
            if (!rig->AddSample(p)) {
                error = std::string("no sample package ") + p;
                return false;
            }
        // A save names the disc's icon: a memory file stands in.
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(64 * 1024);
        MemoryFileWriter files;
        files.AddFile("memcard/slime1.ico", std::vector<uint8_t>(256, 0x11));
        const std::vector<uint8_t> image = files.Build();
        void *icon = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
        std::memcpy(icon, image.data(), image.size());
        if (!AddMemoryFile(icon, static_cast<int>(image.size()), "memory-card icon")) {
            error = "no icon file";
            return false;
        }
        // The career's race days travel in the gameplay block.
        gameplay = std::make_unique<GameplayTest::GameplayData>("");
        for (IMemcardFile *file : Files())
            file->mLoaded = file->mSaved = file->mJustSaved = false;
        jyx->SetDidJustLoad(false);
        // The empty card's creation: yes to the profile, the two autosave
        // notices, the name, the second assist.
        const Took made = Run(FEMemcardStateManager::ENTRY_AUTOLOAD, {"b1", "b0", "b0", "name:MARLO", "b1"});
        if (made.exit != MCStateManager::EXIT_SUCCESSFUL || made.commitFrames == 0) {
            error = "the profile and career were not made (exit " + std::to_string(made.exit) + ")";
            return false;
        }
        return true;
    }
    std::vector<IMemcardFile *> Files() {
        return {jyx->GetCurrentlyActiveProfile(), jyx->GetCurrentlyActiveCareer()};
    }

    // One front-end frame: the card manager's update, the engine's, events.
    void Frame() {
        manager->Update(kFrameMs);
        rig->mEngine.Update(kFrameMs, 0);
        EventTest::FlushRecorded(0);
    }

    // A top flow of the entry point run to its end, answering its dialogs
    // with `answers` ("bN" button N, "name:X" typed on the keyboard); a
    // library question takes its second button. Exit -2 when a dialog
    // waited with no answer left.
    Took Run(int entry, const std::vector<std::string> &answers = {}) {
        Took t;
        root->Begin(FEMemcardStateManager::CreateInstance(root.get(), entry));
        Ovurmc::PS2Interface *layer = manager->mpIMemcard->GetImpl()->GetCardLayer();
        size_t next = 0;
        int settle = 0;
        for (; t.frames < kMostFrames && root->exit == -1; ++t.frames) {
            const uint64_t committed = Host::Memcard::BytesCommitted();
            const double start = ThreadSeconds();
            Frame();
            const double took = ThreadSeconds() - start;
            if (Host::Memcard::BytesCommitted() != committed)
                ++t.commitFrames;
            else
                t.flowSeconds += took;
            if (layer && layer->mMsgTimer.mIsActive)
                ++t.timer;
            auto *deep = dynamic_cast<MCStateManager *>(root->GetDeepest());
            const bool keyboard = FEKeyboard::mpInstance && gKeyboardManager.IsCapturing();
            if (!deep || !deep->IsWaitingForInput() || (!keyboard && !FEDialogScreen::Get())) {
                settle = 0;
                continue;
            }
            if (++settle < 3)
                continue;
            settle = 0;
            if (!keyboard && deep->IsWaitingForLibraryInput()) {
                root->OnButtonPressed(
                    FEDialogScreen::GetButtonHash(FEDialogScreen::Get()->GetNumButtons() > 1));
                continue;
            }
            if (next >= answers.size()) {
                t.exit = -2;
                break;
            }
            const std::string &a = answers[next++];
            if (keyboard) {
                for (int k = 0; k < 40; ++k)
                    gKeyboardManager.NotifyChar(8);
                for (char c : a.substr(a.find(':') + 1))
                    gKeyboardManager.NotifyChar(static_cast<unsigned char>(c));
                FEKeyboard::mpInstance->NotificationMessage(PAD_START, nullptr, 1, 0);
            } else {
                root->OnButtonPressed(FEDialogScreen::GetButtonHash(a[1] - '0'));
            }
        }
        if (t.exit != -2)
            t.exit = root->exit;
        // The ended flow goes with the next event flush.
        Frame();
        return t;
    }

    std::string dir;
    MemcardManager *manager = nullptr;
    JyxMemcardInterface *jyx = nullptr;
    std::unique_ptr<Controls::Rig> rig;
    std::unique_ptr<GameplayTest::GameplayData> gameplay;
    std::unique_ptr<Root> root;
};

// The checks a load makes of each file's data, timed alone on buffers of
// the files' sizes: the library's CRC of the header and of the body, the
// game's signature of the body (MD5, then RSA).
double ChecksSeconds(World &w) {
    static std::vector<char> buffer(1 << 20, 0);
    const double start = ThreadSeconds();
    uint32_t keep = 0;
    for (IMemcardFile *file : w.Files()) {
        keep ^= OvurmcUtils::Crc32(buffer.data(), static_cast<int>(file->GetHeaderSize()));
        keep ^= OvurmcUtils::Crc32(buffer.data(), static_cast<int>(file->GetSaveSize()));
        uint8_t signature[16];
        SignBody(buffer.data(), file->GetSaveSize(), signature);
        keep ^= signature[0];
    }
    benchmark::DoNotOptimize(keep);
    return ThreadSeconds() - start;
}

World *sWorld = nullptr;

World *Started(std::string &error) {
    if (sWorld)
        return sWorld;
    auto *w = new World();
    if (!w->Start(error))
        return nullptr;
    sWorld = w;
    return w;
}

void BM_BootAutoLoadOfAProfileAndACareer(benchmark::State &state) {
    std::string error;
    World *w = Started(error);
    if (!w) {
        state.SkipWithError(error.c_str());
        return;
    }
    double flow = 0, empty = 0, checks = 0;
    long flowFrames = 0, frames = 0, timer = 0, commits = 0;
    for (auto _ : state) {
        // As at the next boot: neither file loaded, the career's data gone.
        GCareer::ResetCareerData();
        for (IMemcardFile *file : w->Files())
            file->mLoaded = false;
        const Took t = w->Run(FEMemcardStateManager::ENTRY_AUTOLOAD);
        if (t.exit != MCStateManager::EXIT_SUCCESSFUL || !w->Files()[0]->mLoaded || !w->Files()[1]->mLoaded) {
            state.SkipWithError(
                ("the auto-load did not load both files (exit " + std::to_string(t.exit) + ")").c_str());
            break;
        }
        flow += t.flowSeconds;
        flowFrames += t.frames - t.commitFrames;
        frames += t.frames;
        timer += t.timer;
        commits += t.commitFrames;
        // The same number of frames with nothing running.
        const double start = ThreadSeconds();
        for (int i = 0; i < t.frames; ++i)
            w->Frame();
        empty += ThreadSeconds() - start;
        checks += ChecksSeconds(*w);
        state.SetIterationTime(t.flowSeconds);
    }
    const double loads = static_cast<double>(state.iterations());
    if (loads == 0 || flowFrames == 0 || frames == 0)
        return;
    state.counters["flow_us"] = flow * 1e6 / static_cast<double>(flowFrames);
    state.counters["checks_us_per_load"] = checks * 1e6 / loads;
    state.counters["flow_less_checks_us"] = (flow - checks) * 1e6 / static_cast<double>(flowFrames);
    state.counters["empty_us"] = empty * 1e6 / static_cast<double>(frames);
    state.counters["ratio"] =
        empty > 0 ? (flow / static_cast<double>(flowFrames)) / (empty / static_cast<double>(frames)) : 0;
    state.counters["frames"] = static_cast<double>(frames) / loads;
    state.counters["timer_frames"] = static_cast<double>(timer) / loads;
    state.counters["commit_frames"] = static_cast<double>(commits) / loads;
}
BENCHMARK(BM_BootAutoLoadOfAProfileAndACareer)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
