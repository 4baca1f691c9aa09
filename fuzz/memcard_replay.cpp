// The memory card's channel of a replayed input log: the input is turned
// into a log of event numbers, values and texts on the memory-card and
// string channels, which the manager then replays frame by frame. Whatever
// the log holds, the replay makes no library call, every text reaching the
// flow fits its slot, a message has four choices at most, and the replay ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Misc/Ridero.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/DALSupport.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

#define CHECK(c) TwFuzzCheckAt((c), "memcard_replay", __LINE__)

namespace {

size_t Length(const char16_t *s) {
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

struct Flow : MCStateManager {
    void Done() { JyxMemcardInterface::TaskDone(); }
    void Name(const char *n) {
        CHECK(n != nullptr);
        size_t k = 0;
        while (k < 64 && n[k])
            ++k;
        CHECK(k < static_cast<size_t>(NamedTask::kNameSize));
        Done();
    }
    void OnShowMessage(const char16_t *text, unsigned int n, const char16_t *const *choices) override {
        CHECK(n <= static_cast<unsigned>(IJoyHelper::kMaxChoices));
        CHECK(Length(text) < static_cast<size_t>(IJoyHelper::kTextSlotSize / 2));
        for (unsigned i = 0; i < n; ++i)
            CHECK(Length(choices[i]) < static_cast<size_t>(IJoyHelper::kChoiceSlotSize / 2));
        Done();
    }
    void OnSaveDone(const char *n) override { Name(n); }
    void OnLoadDone(const char *n) override { Name(n); }
    void OnDeleteDone(const char *n) override { Name(n); }
    void OnBootupCheckDone(CardStatus, const BootupCheckResults &) override { Done(); }
    void OnCardChanged(TaskResult, CardStatus) override { Done(); }
    void OnCardChecked(const CardInfo *c) override {
        CHECK(c != nullptr);
        Done();
    }
    void OnCardRemoved() override { Done(); }
    void OnFailed(TaskResult, CardStatus) override { Done(); }
    void OnFindEntriesDone(CardStatus) override { Done(); }
    void OnRetry(CardStatus) override { Done(); }
    void OnSaveCheckDone(TaskResult, CardStatus) override { Done(); }
    void OnSetActiveCardDone(TaskResult, CardStatus) override { Done(); }
    void OnSetAutosaveDone(TaskResult, CardStatus, AutosaveState) override { Done(); }
    void OnSetMonitorDone(CardStatus, MonitorState) override { Done(); }
    void OnClearMessage() override { Done(); }
};

struct Game {
    Game() {
        bSetUserPutStringFunction(TwFuzzQuiet);
        DALTest::EnsureMemcard();
        char name[] = "/tmp/tw-fuzz-replay-XXXXXX";
        const char *d = mkdtemp(name);
        dir = d ? d : "/tmp";
    }
    ~Game() {
        for (const char *f : {"CaptureRidero.jlg", "ReplayRidero.jlg"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    Flow flow;
};

Game &TheGame() {
    static Game game;
    return game;
}

// The input as log entries: an operation byte, then its operands.
void WriteLog(const uint8_t *data, size_t size) {
    size_t i = 0;
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0u; };
    while (i < size) {
        const unsigned op = next();
        switch (op % 5) {
        case 0: // an event number, mostly a known one
            Ridero::AddData(op / 5 % 24, 8, RIDERO_CHANNEL_MEMORY_CARD);
            break;
        case 1: { // a value of one of the widths the events use
            static const int kBits[] = {8, 16, 32};
            unsigned v = next() | next() << 8 | next() << 16 | next() << 24;
            Ridero::AddData(v, kBits[op / 5 % 3], RIDERO_CHANNEL_MEMORY_CARD);
            break;
        }
        case 2: { // a text on the string channel
            char text[256] = {};
            const unsigned n = next();
            for (unsigned k = 0; k < n && k < 255; ++k)
                text[k] = static_cast<char>(next() | 1);
            Ridero::AddOrGetData(text, sizeof(text), RIDERO_CHANNEL_MEMORY_CARD);
            break;
        }
        case 3: { // a wide text, up to twice the longest slot
            std::vector<unsigned short> text(2 * IJoyHelper::kTextSlotSize, 0);
            const unsigned n = next() * 4;
            for (unsigned k = 0; k < n && k + 1 < text.size(); ++k)
                text[k] = static_cast<unsigned short>('a' + k % 26);
            Ridero::AddOrGetData(text.data(), static_cast<int>(text.size()), RIDERO_CHANNEL_MEMORY_CARD);
            break;
        }
        default: // a frame's end
            Ridero::AddData(MJ_None, 8, RIDERO_CHANNEL_MEMORY_CARD);
            break;
        }
    }
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // A found entry and the find's end; a message with two choices; a long save name.
    const std::vector<uint8_t> seeds[] = {
        {50, 2, 3, 'C', '0', '1', 1, 0,   0,   0,   0,   11, 1, 0, 0,  0, 2, 11,
         64, 0, 0, 0,   11,  1,   0, 0,   0,   11,  2,   0,  0, 0, 11, 3, 0, 0,
         0,  2, 2, 'A', 'B', 2,   4, 'B', 'A', 'S', 'L', 60, 6, 0, 0,  0, 0, 4},
        {5, 3, 30, 1, 2, 0, 0, 0, 3, 5, 3, 3, 4},
        {25, 2, 250, 4, 40},
        // A load's bytes: header and body sizes of the profile, a run of
        // zeros, one literal word, a run that claims too much.
        {105, 11, 64, 0, 0,  0, 11, 0, 40, 0,  0, 11, 0,   0,   16, 0, 11, 0, 0, 0, 0, 11,
         1,   0,  0,  0, 11, 7, 7,  7, 7,  11, 0, 0,  255, 255, 11, 9, 9,  9, 9, 4, 40},
    };
    for (const auto &s : seeds)
        add(s.data(), s.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Game &game = TheGame();
    if (size > 4096)
        return 0;
    MemcardManager *manager = MemcardManager::spInstance;
    JyxMemcardInterface::sInstance->RegisterInterface(&game.flow);
    if (!Ridero::StartCapturing(game.dir.c_str()))
        return 0;
    WriteLog(data, size);
    Ridero::StopCapturing();
    Ridero::Save();
    // A replayed load lands in the current file's buffers: none, the
    // profile or the career, by the input's size.
    IMemcardFile *const current = manager->mpCurFile;
    manager->mpCurFile = JyxMemcardInterface::sInstance->GetIMemcardFile(static_cast<int>(size % 3) - 1);
    if (Ridero::StartReplaying(game.dir.c_str())) {
        for (int frame = 0; frame < 5000 && Ridero::IsReplaying(); ++frame) {
            manager->Update(16);
            CHECK(!manager->mpIMemcard || !manager->mpIMemcard->GetImpl()->HasActiveTask());
        }
        CHECK(!Ridero::IsReplaying());
    }
    Ridero::StopReplaying();
    if (manager->mpCurFile)
        manager->mpCurFile->OnExitFlow();
    manager->mpCurFile = current;
    manager->OnExitFlow();
    auto *queue =
        static_cast<DALMemcardTaskInterface *>(gTheDALManager.mInterfaces[DAL_INTERFACE_MEMCARD_TASKS]);
    while (queue && !queue->mQueue.empty())
        JyxMemcardInterface::TaskDone();
    return 0;
}
