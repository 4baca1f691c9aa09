// Arbitrary bytes as the gameplay vault pack (and, stored, its compressed
// copy): the manager measures and loads it as start-up does, streams every
// vault with gameplay running and goes. Nothing is read outside the pack,
// and afterwards none of its vaults stays registered.
#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GManager.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Seed pack's text. Two collections stand before the first vault line, and the race and track
// vaults that follow both name core_marker from there, so this seed covers references that cross
// from one vault to another.
const char *kVaults = R"(
collection gameplay core_marker parent marker
Template 0
TemplateBinding 5
Position 1 2 3
collection gameplay roam parent activity
Template 0
TemplateBinding 1
AutoStart 1
Children core_marker
vault race
version 1
database no
collection gameplay race_run parent activity
TemplateBinding 1
Checkpoint core_marker race_gate
collection gameplay race_gate parent trigger
TemplateBinding 6
vault track
version 1
database no
collection gameplay track_layout_a parent track_layout
TemplateBinding 7
racestart core_marker
)";

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, kVaults);
    const std::vector<uint8_t> &pack = files["GLOBAL/GAMEPLAY.BIN"];
    add(pack.data(), pack.size());
    StartupDisc::Files core;
    // With no text given, the second seed is just what the pack builder writes by itself.
    StartupDisc::AddGameplayPack(core);
    add(core["GLOBAL/GAMEPLAY.BIN"].data(), core["GLOBAL/GAMEPLAY.BIN"].size());
    TwAddKeptInputs("gameplay_pack", add);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    TwStartGameplayOnce();
    void *files = TwAddGameplayPackFiles(data, size);

    GManager::Init(GameplayKeys::kVaultPackName);
    GManager *m = GManager::Get();
    Check(m != nullptr);
    // Every vault but the core gets a slot role.
    static const uint32_t kRoles[] = {GVault::kFlag_Race, GVault::kFlag_Track, GVault::kFlag_Region,
                                      GVault::kFlag_RaceBin};
    // The names are copied out because the checks at the end run after the manager is deleted.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < m->GetVaultCount(); ++i) {
        GVault *v = m->GetVault(i);
        names.push_back(v->GetName());
        // The role follows the index in the whole list, not a count of transient vaults: index 1
        // gets the track flag, index 4 wraps round to the race flag.
        if (v->IsTransient())
            v->AddFlag(kRoles[i % 4]);
    }
    GManagerBase::InitializeVaultStreaming();
    m->BeginGameplay();
    // Every vault is loaded before instances are connected, so a checkpoint list that names a
    // marker in another vault has both ends present.
    for (uint32_t i = 0; i < m->GetVaultCount(); ++i)
        m->LoadVaultSync(m->GetVault(i), true);
    m->ConnectRuntimeInstances();
    m->EndGameplay();
    Check(m->GetNumInstances() == 0);
    delete m;
    // The manager is a singleton and the next input calls Init again in this process, so the
    // pointer must be cleared here.
    Check(GManagerBase::mObj == nullptr);
    // The event queues are not part of the manager, so they are emptied separately; a leftover
    // event would carry over into the next input.
    EventSys::ClearQueues(-1);
    // Each vault is looked up as two files: "race" must be gone both as race.bin and as race.vlt.
    for (const std::string &n : names)
        Check(FindDepFile((n + ".bin").c_str()) == nullptr && FindVault((n + ".vlt").c_str()) == nullptr);
    TwRemoveGameplayPackFiles(files);
    return 0;
}
