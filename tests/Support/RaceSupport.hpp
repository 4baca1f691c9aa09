#pragma once
// Races on gameplay data written in the test: the race templates in
// "gpcore", a gameplay manager on the pack and the race database built
// between the two start-up phases, as start-up builds it.

#include <string>
#include <vector>

#include "Gameplay/GRaceDatabase.hpp"
#include "Support/GameplaySupport.hpp"

namespace RaceTest {

// The templates the race database classifies by. Races are activities, and
// are measured as such by their binding.
inline const char *kRaceTemplates = R"(
collection gameplay race parent activity
Template 1
TemplateBinding 1
collection gameplay race_bin
Template 1
collection gameplay race_track
Template 1
)";

// A race answered by its summary alone (no collection): the test fills the
// summary after the race is made.
struct SummaryRace {
    SummaryRace() : mRace(0, &mIndex) {}
    explicit SummaryRace(uint32_t flags) : SummaryRace() { mIndex.mFlags = flags; }
    GRaceIndexData mIndex{};
    GRaceParameters mRace;
};

class RaceData {
public:
    explicit RaceData(const std::string &core, const std::vector<std::string> &others = {},
                      GManager *manager = nullptr)
        : mData(kRaceTemplates + core, others, Options(manager)) {}
    // Races of a pack written by the test (its first vault holds the templates).
    explicit RaceData(const std::vector<uint8_t> &pack) : mData(pack, Options(nullptr)) {}
    ~RaceData() { GRaceDatabase::Shutdown(); }
    RaceData(const RaceData &) = delete;
    RaceData &operator=(const RaceData &) = delete;

    GManager &Manager() const { return mData.Manager(); }
    GRaceDatabase &Database() const { return *GRaceDatabase::mObj; }
    GVault *Vault(const char *name) const { return mData.Vault(name); }
    GRaceParameters *Race(const char *collection) const {
        return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(Attrib::StringToKey(collection))
                                   : nullptr;
    }
    const GameplayTest::GameplayData &Data() const { return mData; }

private:
    static GameplayTest::GameplayOptions Options(GManager *manager) {
        GameplayTest::GameplayOptions o;
        o.mBeforeStreaming = [](GManager &) { GRaceDatabase::Init(); };
        o.mManager = manager;
        return o;
    }
    GameplayTest::GameplayData mData;
};

} // namespace RaceTest
