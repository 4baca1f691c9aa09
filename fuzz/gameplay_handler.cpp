// Arbitrary bytes as a message handler's chunk and filter blocks: an
// activity runs, enters its state and gets timer messages; the handler's
// chunk is decoded, loaded and called, its filters read, as gameplay does.
// Afterwards no delivery is open and the script stack is empty.
//
// Input: flags (bit 0: all filters must pass), the filter count (0 to 3),
// each filter as a length byte and its bytes, then the "bytecode" blob.
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Generated/Messages/MStateEnter.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Support/ScriptedHandlers.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The input is cut into flags, filters and code, which are written as hex into a gameplay
// description beside a fixed activity. That description is packed and registered as a memory file,
// from which the gameplay manager starts as it would from disc. The activity then runs through
// three timer messages. Teardown goes in reverse: gameplay ends, the manager is deleted, the event
// queues are cleared, and only then does the memory file go.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The names here are used elsewhere: the handler text refers to fz and fz_initial, and the target
// finds the activity by the key of "fz".
const char *kActivity = R"(
collection gameplay fz_t parent activity
collection gameplay fz parent fz_t
Name fz
CollectionName activities/fz
Template 0
TemplateBinding 1
collection gameplay fz_initial parent state
Name initial
Template 0
TemplateBinding 3
templateref fz_t
)";

// Puts all blobs on one line, separated by spaces, so several filters become several values of one
// field.
std::string HexLine(const char *field, const std::vector<std::vector<uint8_t>> &blobs) {
    std::string line = field;
    for (const std::vector<uint8_t> &b : blobs)
        line += " " + ScriptedHandlers::Hex(b);
    return line + "\n";
}

// The inverse of the target's parsing. Flags 1 with one 20-byte filter gives the bytes 1, 1, 20,
// the filter, then the code. Lengths are stored in one byte, so a filter may have at most 255.
std::vector<uint8_t> Input(uint8_t flags, const std::vector<std::vector<uint8_t>> &filters,
                           const std::vector<uint8_t> &code) {
    std::vector<uint8_t> in = {flags, static_cast<uint8_t>(filters.size())};
    for (const std::vector<uint8_t> &f : filters) {
        in.push_back(static_cast<uint8_t>(f.size()));
        in.insert(in.end(), f.begin(), f.end());
    }
    in.insert(in.end(), code.begin(), code.end());
    return in;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    using namespace ScriptedHandlers;
    const luasm::Bytes chunk = Wrapped(Attrib::StringToKey("fz_on_timer"),
                                       Body({Log("t"), {"Game.SetTimer", {T("again"), N(0.1f)}}}));
    std::vector<uint8_t> filter(20, 0);
    filter[2] = 8; // the timer name's pointer into the argument area
    const std::vector<std::vector<uint8_t>> seeds[] = {{}, {filter}, {filter, filter}};
    // Only the middle seed, with one filter, sets the pass-all flag. These three carry the chunk
    // compressed; the one after the loop carries it plain.
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t> packed = Input(static_cast<uint8_t>(i & 1), seeds[i], LZWriteBlock(chunk));
        add(packed.data(), packed.size());
    }
    const std::vector<uint8_t> plain = Input(1, {filter}, chunk);
    add(plain.data(), plain.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 14))
        return 0;
    TwStartGameplayOnce();
    size_t at = 2;
    std::vector<std::vector<uint8_t>> filters;
    // The mask limits the count to 3 whatever the byte holds.
    for (unsigned i = 0; i < (data[1] & 3u); ++i) {
        if (at >= size)
            return 0;
        const size_t n = data[at++];
        // Comparing with the bytes that remain avoids adding n to the offset; a filter that would
        // run past the input ends the run.
        if (n > size - at)
            return 0;
        filters.emplace_back(data + at, data + at + n);
        at += n;
    }
    // Whatever follows the filters is code, and it may be empty.
    const std::vector<uint8_t> code(data + at, data + size);
    char id[16];
    // The text takes ten characters and a terminator, so it fits the 16-byte buffer.
    std::snprintf(id, sizeof id, "0x%08X", MNotifyTimer::_GetKind().Value);
    std::string handler =
        std::string(kActivity) +
        "collection gameplay fz_on_timer parent messagehandler\nTemplate 0\nTemplateBinding 2\n"
        "stateref fz_initial\nhandler_owner fz\nmessage_id " +
        id + "\n" + HexLine("bytecode", {code}) + "FilterModePassAll " + ((data[0] & 1) ? "1" : "0") + "\n";
    // With no filters the field is left out altogether rather than written empty.
    if (!filters.empty())
        handler += HexLine("FilterBlocks", filters);
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, handler);
    const std::vector<uint8_t> &pack = files["GLOBAL/GAMEPLAY.BIN"];
    Check(!pack.empty());
    MemoryFileWriter writer;
    writer.AddFile("GLOBAL\\GAMEPLAY.BIN", pack);
    // The same pack is offered under both names, plain and compressed.
    writer.AddFile("GLOBAL\\GAMEPLAY.LZC", LZWriteRAWW(pack));
    const std::vector<uint8_t> image = writer.Build();
    void *memory = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
    std::memcpy(memory, image.data(), image.size());
    Check(AddMemoryFile(memory, static_cast<int>(image.size()), "fuzz files"));
    {
        // The script host lives in this block, so it is gone before the memory file is removed.
        ScriptedHandlers::ScriptHost scripts(32768, 8192);
        GManager::Init(GameplayKeys::kVaultPackName);
        GManager *m = GManager::Get();
        Check(m != nullptr);
        GManagerBase::InitializeVaultStreaming();
        m->BeginGameplay();
        auto *activity = dynamic_cast<GActivity *>(m->FindInstance(Attrib::StringToKey("fz")));
        Check(activity != nullptr);
        activity->Run();
        // Delivers what Run has queued, so the activity can enter its state before the first timer
        // message is posted.
        EventSys::Flush(0);
        const EventSys::Hash32 port("Gameplay");
        for (int i = 0; i < 3; ++i) {
            MNotifyTimer("tick").Post(port);
            // Each step of 0.2 is longer than the 0.1 timer the seeds' handler sets, so such a
            // timer can run out within the loop.
            m->Update(0.2f);
            EventSys::Flush(0);
        }
        // Both checks come before gameplay ends, while the script state still shows what the
        // handler calls left behind.
        Check(LuaRuntimeBase::mObj->GetDeliveryDepth() == 0);
        Check(lua_gettop(ScriptedHandlers::ScriptHost::State()) == 0);
        m->EndGameplay();
        delete m;
        EventSys::ClearQueues(-1);
    }
    RemoveMemoryFile(memory);
    bFree(memory);
    return 0;
}
