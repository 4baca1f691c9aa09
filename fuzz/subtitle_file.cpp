// Arbitrary bytes as a subtitle timing file: its whole entries are counted
// and shown tick by tick; nothing past the bytes may be read.
#include <cstdint>
#include <cstring>

#include "Misc/Timer.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/SubtitleWriter.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "subtitle_file", __LINE__)

class Counter : public SubTitler {
public:
    bool ShouldShowSubTitles() override { return true; }
    void OnKeyFrameUpdate(unsigned int) override { ++Shown; }
    void Take(void *data, int entries) {
        m_pData = static_cast<SubtitleEntry *>(data);
        m_NumEntries = entries;
    }
    int Shown = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    const int n = static_cast<int>(size);
    // Exactly the file's bytes, as a whole-file load gives them.
    void *block = bMalloc(n > 0 ? n : 1, 0);
    if (size)
        std::memcpy(block, data, size);
    const int entries = CountSubtitleEntries("fuzz.sub", static_cast<const uint8_t *>(block), n);
    Check(entries >= 0 && entries * 8 <= n);
    // A fresh clock each run, as near its wrap as a long-running game's:
    // the 80 s of ticks below cross it.
    ResetRealTime();
    RealTimer = Timer(Timer::kUnset - 40 * 4000);
    Counter s;
    if (entries > 0)
        s.Take(block, entries);
    else
        bFree(block);
    s.Start();
    for (int tick = 0; tick < 80; ++tick) {
        RealTimeElapsed = 1.0f;
        AdvanceRealTime();
        s.Update(SubTitler::kTickMessage);
    }
    Check(s.Shown <= entries);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<uint8_t> file = SubtitleWriter::Write({{0, 1}, {10, 2}, {25, 0x001A20BA}});
    add(file.data(), file.size());
    TwAddKeptInputs("subtitle_file", add);
}
