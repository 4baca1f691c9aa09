// Arbitrary bytes as a gameplay save block, with its digest put right so the
// reader's checks behind the digest are reached. A refused block changes
// nothing; an accepted one leaves well-formed state that writes and reads
// back again.
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/MD5.hpp"
#include "Nokra/bPrintf.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The argument appears once in the expansion, so calls with side effects, such as serializing or
// loading a block, can stand inside a CHECK.
#define CHECK(x) TwFuzzCheckAt((x), "gameplay_save_block", __LINE__)

namespace {

// Built on first use and kept for the whole process, so whatever one input loads would be seen by
// the next. That is why the fuzz entry resets the state after an accepted block.
GManager *Manager() {
    static GManager *m = [] {
        TwStartGameplayOnce();
        bSetUserPutStringFunction(&TwFuzzQuiet);
        StartupDisc::Files files;
        StartupDisc::AddGameplayPack(files, "");
        const std::vector<uint8_t> &pack = files["GLOBAL/GAMEPLAY.BIN"];
        TwAddGameplayPackFiles(pack.data(), pack.size());
        GManager::Init(GameplayKeys::kVaultPackName);
        // Fixed career records for a load to work on: two hubs and one tier. The fuzz entry checks
        // for these same counts after a load, so change both places together.
        GCareer::sHubData = {{0x605EDDD2u, 0, 0}, {0x055DB9CAu, 0, 0}};
        GCareer::sTierData = {{0x7ACAB1AFu, 0, 0, 0, 0}};
        return GManager::Get();
    }();
    return m;
}

// Writes the MD5 of everything after byte 16 into the first 16 bytes. A block of 16 bytes or fewer
// has nothing to digest and stays as it came; one of 17 gets the digest of its single last byte.
void Sign(std::vector<uint8_t> &b) {
    if (b.size() <= 16)
        return;
    MD5 md5;
    md5.Update(b.data() + 16, static_cast<int>(b.size() - 16));
    std::memcpy(b.data(), md5.GetRaw(), 16);
}

// What a load may change, as bytes.
std::string State(GManager &m) {
    std::string s;
    auto add = [&s](const void *p, size_t n) { s.append(static_cast<const char *>(p), n); };
    // The copy starts at the block object and runs 8 bytes beyond mSize, so the fields in front
    // count as state too: a block with mSize 24 adds 32 bytes.
    for (const auto &kv : m.mPersistentStateBlocks)
        add(kv.second, 8 + kv.second->mSize);
    SavedTimerInfo timers[GManagerBase::kNumTimers];
    m.SaveTimerInfo(timers);
    add(timers, sizeof(timers));
    add(m.mHidingSpotFound, sizeof(m.mHidingSpotFound));
    for (int id : m.GetPendingSMS())
        add(&id, 4);
    add(&m.mFreeRoamStartMarker, 4);
    add(&GCareer::sCareerSaveInfo, sizeof(GCareer::sCareerSaveInfo));
    add(GCareer::sHubData.data(), GCareer::sHubData.size() * sizeof(GCareerItemSaveInfo));
    add(GCareer::sTierData.data(), GCareer::sTierData.size() * sizeof(GTierSaveInfo));
    if (GMoviePlayer *movies = GMoviePlayer::Get()) {
        add(movies->mPlayed.data(), movies->mPlayed.size() * 4);
        // The whole name buffer is compared, not just the text up to its terminator, so stale
        // characters behind a shorter name also count as a change.
        add(movies->mQueuedMovie, sizeof(movies->mQueuedMovie));
    }
    return s;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    GManager *m = Manager();
    m->ResetAllGameplayData();
    std::vector<uint8_t> block(GManager::kSaveBlockSize);
    CHECK(m->SerializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
    // Only the first 4096 bytes are kept as the seed. Cutting is harmless to the digest, because
    // Sign computes it again over whatever length arrives.
    add(block.data(), 4096);
    // The second seed fills the parts that a reset state leaves out: an object state block, a
    // timer, two messages, a career flag and a queued movie. This time the writer gets only 2048
    // bytes to fit them in.
    auto *state = static_cast<uint8_t *>(m->AllocObjectStateBlock(0x51, 24, true));
    CHECK(state != nullptr);
    std::memset(state, 0x5A, 24);
    m->SetTimer("heat", 3.0f);
    const int sms[] = {4, 8};
    m->LoadSMSInfo(sms, 2);
    GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
    GMoviePlayer::Get()->Queue("FMV02_Career_extro");
    CHECK(m->SerializeGameplayData(block.data(), 2048));
    add(block.data(), 2048);
    m->ResetAllGameplayData();
    GCareer::ResetCareerData();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > GManager::kSaveBlockSize)
        return 0;
    GManager &m = *Manager();
    std::vector<uint8_t> block(data, data + size);
    Sign(block);
    // Taken after signing, so the comparison below shows whether the reader wrote into the block
    // it was given.
    const std::vector<uint8_t> sent = block;
    const std::string before = State(m);
    const bool read = m.DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size()));
    CHECK(block == sent);
    if (!read) {
        // A refusal must come with a reason. This path can return without a reset because the
        // state was just shown to equal the one before.
        CHECK(m.GetSaveBlockProblem() != nullptr);
        CHECK(State(m) == before);
        return 0;
    }
    // Whatever was read writes and reads back to the same state.
    CHECK(GCareer::sHubData.size() == 2 && GCareer::sTierData.size() == 1);
    // A length below kNameBytes means that the terminator lies inside the slot.
    for (int i = 0; i < GMoviePlayer::kNumSlots; ++i)
        CHECK(std::strlen(GMoviePlayer::Get()->GetSlot(i)) < static_cast<size_t>(GMoviePlayer::kNameBytes));
    const std::string loaded = State(m);
    std::vector<uint8_t> again(GManager::kSaveBlockSize);
    // The writer may decline; the round trip is then skipped rather than counted as a failure.
    if (m.SerializeGameplayData(again.data(), static_cast<uint32_t>(again.size()))) {
        CHECK(m.DeserializeGameplayData(again.data(), static_cast<uint32_t>(again.size())));
        CHECK(State(m) == loaded);
    }
    m.ResetAllGameplayData();
    GCareer::ResetCareerData();
    GMoviePlayer::Get()->Reset();
    return 0;
}
