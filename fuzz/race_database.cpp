// Arbitrary bytes as a gameplay vault pack holding races: the race database
// is built from it between the start-up phases, as start-up builds it, then
// every race is read (summary, record and course), a custom race is made
// from each and all go again. Nothing is read outside the pack.
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"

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

// The races cover awkward cases on purpose: loop has an event name of 19 characters and a full
// layout, while drag names a layout that no collection here defines. The barrier lists mix a
// negative number, a plain one, and names with and without a star.
const char *kRaces = R"(
collection gameplay race parent activity
Template 1
TemplateBinding 1
collection gameplay race_bin
Template 1
collection gameplay race_track
Template 1
collection gameplay tracks
Children a_track
collection gameplay a_track parent race_track
gameplayvault region
Children lay
collection gameplay bin parent race_bin
gameplayvault bin_v
Children loop
BinIndex 2
vault bin_v
version 1
database no
collection gameplay loop parent race
Template 0
EventID loop_race_long_name
Variant 4
HandicapMode 2
IsLoopingRace 1
NumLaps 3
CashValue 0.125
RivalBestTime 1.239
Opponents o1 o2
TrackLayout lay
gameplayvault race_v
collection gameplay drag parent race
Template 0
Variant 6
TrackLayout no_layout
vault race_v
version 1
database no
collection gameplay r_gate parent trigger
TemplateBinding 6
vault region
version 1
database no
collection gameplay lay parent track_layout
Template 0
TemplateBinding 7
gameplayvault track
TrackLength 300
Checkpoint c0 c1
racefinish c1
racestart c0
EnableSelectionSet a b
SectorSelectionSet s
Barriers -7 3
BarriersExtra *gate wall
vault track
version 1
database no
collection gameplay c0 parent trigger
TemplateBinding 6
Position 1 2 3
collection gameplay c1 parent trigger
TemplateBinding 6
)";

// Calls the getters of one race and asks the indexed ones for one element past their count, so a
// race with no checkpoints is still asked for checkpoint 0. It serves stored and custom races
// alike.
void ReadRace(const GRaceParameters &r) {
    // Being volatile, the sum has to be computed and stored, which keeps the compiler from
    // dropping the reads whose results nobody uses.
    volatile float sink = 0.0f;
    sink = sink +
           static_cast<float>(r.GetRaceType() + r.GetNumLaps() + r.GetNumHeats() + r.GetLocalizationTag());
    sink = sink + r.GetRaceLengthMeters() + r.GetCashValue() + r.GetRivalBestTime() + r.GetTimeLimit();
    sink = sink + static_cast<float>(static_cast<int>(r.GetDifficulty()) +
                                     static_cast<int>(r.GetHandicapMode()) + r.GetNumOpponents());
    const char *id = r.GetEventID();
    // A race that has an index record must give an id of at most nine characters; a longer one is
    // accepted only when GetIndex returns null.
    Check(id == nullptr || std::strlen(id) < 10 || !r.GetIndex());
    UMath::Vector3 v;
    for (unsigned int i = 0; i < r.GetNumCheckpoints() + 1; ++i) {
        r.GetCheckpointPosition(i, v);
        r.GetCheckpointDirection(i, v);
        (void)r.GetCheckpoint(i);
    }
    r.GetStartPosition(v);
    r.GetFinishDirection(v);
    for (unsigned int i = 0; i < r.GetEnabledSelectionSetCount() + 1; ++i)
        (void)r.GetEnabledSelectionSetName(i);
    for (unsigned int i = 0; i < r.GetBarrierCount() + 1; ++i) {
        char name[12];
        // The buffer is larger than the 8 bytes offered and filled with x. The name must end
        // within those 8, and the x at position 8 shows that nothing was written past them.
        std::memset(name, 'x', sizeof(name));
        r.GetBarrierName(i, name, 8);
        Check(std::memchr(name, '\0', 8) != nullptr && name[8] == 'x');
        (void)r.GetBarrierIsFlipped(i);
    }
    (void)sink;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, kRaces);
    const std::vector<uint8_t> &pack = files["GLOBAL/GAMEPLAY.BIN"];
    add(pack.data(), pack.size());
    TwAddKeptInputs("race_database", add);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    TwStartGameplayOnce();
    // The handle is kept until the end, because the pack's files have to stay registered until the
    // manager and the database are gone.
    void *files = TwAddGameplayPackFiles(data, size);

    GManager::Init(GameplayKeys::kVaultPackName);
    GManager *m = GManager::Get();
    Check(m != nullptr);
    // The database is built after the manager exists and before vault streaming is set up; keep
    // these three calls in this order.
    GRaceDatabase::Init();
    GRaceDatabase *db = GRaceDatabase::mObj;
    Check(db != nullptr);
    GManagerBase::InitializeVaultStreaming();
    for (unsigned int i = 0; i < db->GetStaticRaceCount(); ++i)
        ReadRace(*db->GetRaceParameters(i));
    // Bins are numbered from 0, so the count itself is the first invalid index and must give null.
    Check(db->GetBin(db->GetBinCount()) == nullptr);
    m->BeginGameplay();
    // Stops at the custom race limit even when the pack holds more races. An allocation may still
    // return null, and that race is then skipped.
    for (unsigned int i = 0; i < db->GetStaticRaceCount() && i < GRaceDatabase::kMaxCustomRaces; ++i) {
        GRaceCustom *custom = db->AllocCustomRace(db->GetRaceParameters(i));
        if (!custom)
            continue;
        // Changes the copy before reading it, so the getters also run over values that differ from
        // the stored race.
        custom->SetNumLaps(2);
        custom->SetReversed(true);
        custom->SetNumOpponents(3);
        ReadRace(*custom);
    }
    // Custom races go before gameplay ends and before the database that allocated them is shut
    // down; the pointers from the loop are not used after this.
    db->FreeCustomRaces();
    Check(db->GetCustomRaceCount() == 0);
    m->EndGameplay();
    GRaceDatabase::Shutdown();
    delete m;
    // Deleting the manager must also clear the global pointer, or the next input would start with
    // a dangling one.
    Check(GManagerBase::mObj == nullptr);
    EventSys::ClearQueues(-1);
    TwRemoveGameplayPackFiles(files);
    return 0;
}
