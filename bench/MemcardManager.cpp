// The memory-card manager: an idle update with the removal watch on, one
// replayed frame of three library callbacks, and a career save from the
// request to the flow's end-of-save on a card in memory-backed storage.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Database/DAL/DALMemcardCommands.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Support/DALSupport.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {

// Puts the manager through whole operations with no user present. Card builds the surroundings: a
// temporary save directory, a mounted card and a registered Flow. The benchmarks start an
// operation on the manager, then Card::Run calls Update until the flow has ended and no task is
// active. Flow answers the callbacks it overrides at once with TaskDone, so a message on screen
// never holds an operation up. Set-up, draining and the flow's exit stay outside the timed loops.
struct Flow : MCStateManager {
    void OnSaveDone(const char *) override { End(); }
    void OnFailed(TaskResult, CardStatus) override { End(); }
    void OnFindEntriesDone(CardStatus) override { End(); }
    void OnSetAutosaveDone(TaskResult, CardStatus, AutosaveState) override { End(); }
    // A message is a step inside an operation, not its end, so it is acknowledged with TaskDone
    // while ended stays false.
    void OnShowMessage(const char16_t *, unsigned int, const char16_t *const *) override {
        JyxMemcardInterface::TaskDone();
    }
    void OnClearMessage() override { JyxMemcardInterface::TaskDone(); }
    // Success and failure both come here: the flag tells Run that the flow is over, and TaskDone
    // completes the task whose callback is running.
    void End() {
        ended = true;
        JyxMemcardInterface::TaskDone();
    }
    bool ended = false;
};

// The manager over a card in /dev/shm (a plain temporary folder without it).
struct Card {
    // EnsureMemcard comes first because spInstance and sInstance are used further down. The
    // directory is set before the card is mounted.
    Card() {
        DALTest::EnsureMemcard();
        IsMemcardEnabled = 1;
        char name[] = "/dev/shm/tw-bench-card-XXXXXX";
        char fallback[] = "/tmp/tw-bench-card-XXXXXX";
        // mkdtemp writes the chosen name over the X's, hence the writable arrays, and returns null
        // on failure, for example where /dev/shm does not exist. The second folder is then tried.
        const char *d = mkdtemp(name);
        dir = d ? d : mkdtemp(fallback);
        char problem[256];
        Host::Memcard::SetSaveDirectory(dir.c_str(), problem, sizeof(problem));
        Host::Memcard::Mount();
        manager = MemcardManager::spInstance;
        // The interface is given the address of a member of this Card, so the destructor has to
        // unregister it before the flow goes away.
        JyxMemcardInterface::sInstance->RegisterInterface(&flow);
        manager->SetMessage(MESSAGE_HIDE, ID_ALLMESSAGES);
    }
    // Undoes the set-up: the flow is unregistered first, then the host card is reset, then the
    // files go. rmdir removes an empty directory only, so the files are deleted by name; a name
    // that was not created just makes remove fail, which is harmless here.
    ~Card() {
        JyxMemcardInterface::sInstance->RegisterInterface(nullptr);
        Host::Memcard::Reset();
        for (const char *f : {"card1", "card1.tmp", "card2", "CaptureRidero.jlg", "ReplayRidero.jlg"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    // Ticks the manager with ms of pretended time per update and returns true once the operation
    // is over. The limit of 100000 updates turns an operation that never ends into a false instead
    // of a hang.
    bool Run(unsigned ms) {
        flow.ended = false;
        for (int i = 0; i < 100000; ++i) {
            manager->Update(ms);
            // The flag alone is not enough: it is set inside a callback, when the implementation
            // may still have a task to finish.
            if (flow.ended && !manager->mpIMemcard->GetImpl()->HasActiveTask())
                return true;
        }
        return false;
    }
    std::string dir;
    MemcardManager *manager = nullptr;
    Flow flow;
};

void IdleUpdateWithTheRemovalWatch(benchmark::State &state) {
    Card card;
    card.manager->SetAutosave(AUTOSAVE_ENABLE);
    // Run returning true says only that the flow ended, which a failure also does, so the autosave
    // flag itself is checked too.
    if (!card.Run(16) || !card.manager->mAutosaveEnabled) {
        state.SkipWithError("autosave could not be switched on");
        return;
    }
    for (auto _ : state)
        card.manager->Update(16);
    // Autosave is switched off again and the request is run to its end before Card is torn down.
    card.manager->SetAutosave(AUTOSAVE_DISABLE);
    card.Run(16);
}
BENCHMARK(IdleUpdateWithTheRemovalWatch);

void ReplayedFrameOfThreeCallbacks(benchmark::State &state) {
    Card card;
    constexpr int kFrames = 20000;
    // A log of frames each holding a find's three callbacks.
    if (!Ridero::StartCapturing(card.dir.c_str())) {
        state.SkipWithError("no log");
        return;
    }
    JyxMemcardInterface &jyx = *JyxMemcardInterface::sInstance;
    char name[] = "AMarlo";
    EntryInfo entry;
    entry.mName = name;
    entry.mUserDataSize = 10304;
    // One turn writes one frame: clear, one entry found, find finished, and then the capture
    // update that follows the three callbacks.
    for (int f = 0; f < kFrames; ++f) {
        jyx.OnClearEntries();
        jyx.OnFoundEntry(&entry);
        jyx.OnFindEntriesDone(STATUS_OK);
        jyx.OnUpdateCapture();
    }
    Ridero::StopCapturing();
    Ridero::Save();
    auto *queue =
        static_cast<DALMemcardTaskInterface *>(gTheDALManager.mInterfaces[DAL_INTERFACE_MEMCARD_TASKS]);
    // The callbacks made while capturing can leave tasks queued. They are completed here so that
    // the replay starts with an empty queue; a null interface skips the loop.
    while (queue && !queue->mQueue.empty())
        JyxMemcardInterface::TaskDone();
    card.manager->mpCurFile = &jyx.mProfile;
    Ridero::StartReplaying(card.dir.c_str());
    for (auto _ : state) {
        // The log runs out after its frames, so longer runs start it again. The clock is paused
        // meanwhile, which keeps opening the log out of the time per frame.
        if (!Ridero::IsReplaying()) {
            state.PauseTiming();
            Ridero::StartReplaying(card.dir.c_str());
            state.ResumeTiming();
        }
        card.manager->Update(16);
    }
    Ridero::StopReplaying();
    card.manager->OnExitFlow();
}
BENCHMARK(ReplayedFrameOfThreeCallbacks);

void CareerSaveToTheFlowsEnd(benchmark::State &state) {
    Card card;
    MemcardCareer &career = JyxMemcardInterface::sInstance->mCareer;
    career.InitFileNameWithSlot(1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        card.manager->Save(&career, true);
        // Each update is told that 1000 ms have passed, so waits counted in that time take few
        // updates. The steady clock still measures the real time spent.
        const bool done = card.Run(1000);
        const auto end = std::chrono::steady_clock::now();
        if (!done) {
            state.SkipWithError("the save did not end");
            break;
        }
        // Manual timing reports just the span from the request to the end of Run, in seconds as
        // the library expects.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    card.manager->OnExitFlow();
}
BENCHMARK(CareerSaveToTheFlowsEnd)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
