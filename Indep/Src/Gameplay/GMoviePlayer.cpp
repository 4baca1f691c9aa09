/*
 * Keeps movie names in a small queue of fixed slots and remembers seen movies by hash of the
 * upper-cased name. Names enter through Queue or PushMovie and leave through PopMovie, which marks
 * them as played. Play skips the queue and either asks for the movie or reports it finished at
 * once. Save and Load carry both lists in one padded block.
 */
#include "Gameplay/GMoviePlayer.hpp"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Nokra/bStringHash.hpp"
#include "eventsys/EventSys.hpp"
#include "generated/Events/EPlayRaceMovie.hpp"

namespace {

constexpr const char *kGameplayPort = "Gameplay";

uint32_t AlignUp(uint32_t n) {
    return (n + 15u) & ~15u;
}

} // namespace

void GMoviePlayer::Initialize() {
    if (!sInstance)
        sInstance = new GMoviePlayer();
}

void GMoviePlayer::Shutdown() {
    delete sInstance;
    sInstance = nullptr;
}

void GMoviePlayer::Reset() {
    Clear();
    mPlayed.clear();
}

void GMoviePlayer::Clear() {
    std::memset(mQueuedMovie, 0, sizeof(mQueuedMovie));
}

void GMoviePlayer::Play(const char *name) {
    // Only a name that is neither played nor queued is requested. Everything else, including a
    // null or empty name, falls through to the finished message.
    if (name && *name && !HasPlayed(bStringHashUpper(name)) && !IsQueued(name)) {
        // Recorded when requested, not when shown, so a second Play of the same name is answered
        // at once.
        mPlayed.push_back(bStringHashUpper(name));
        EPlayRaceMovie::Create(name);
        return;
    }
    MNotifyMovieFinished().Post(EventSys::Hash32(kGameplayPort));
}

void GMoviePlayer::Queue(const char *name) {
    // The length must leave room for the terminator: with 32-byte slots, 31 characters is the
    // longest name accepted.
    if (!name || !*name || std::strlen(name) >= static_cast<size_t>(kNameBytes) ||
        HasPlayed(bStringHashUpper(name)))
        return;
    PushMovie(name);
}

void GMoviePlayer::PlayAll() {
    if (!IsMoviesToPlay())
        return;
    // Still queued while it is asked for, so the request is answered at once.
    Play(mQueuedMovie[0]);
    // Takes one movie from the queue per call and marks it as played; later names move up and
    // wait.
    PopMovie();
}

bool GMoviePlayer::GetNameOfMovieToPlay(char *out) {
    if (!IsMoviesToPlay()) {
        if (out)
            out[0] = 0;
        return false;
    }
    if (out)
        std::memcpy(out, mQueuedMovie[0], kNameBytes);
    // The movie is popped and counted as played even when out is null.
    PopMovie();
    return true;
}

bool GMoviePlayer::HasPlayed(uint32_t hash) const {
    return std::find(mPlayed.begin(), mPlayed.end(), hash) != mPlayed.end();
}

bool GMoviePlayer::IsQueued(const char *name) const {
    if (!name)
        return false;
    // Ignores case, in line with the upper-cased hash used for played movies.
    for (const auto &slot : mQueuedMovie)
        if (slot[0] && strncasecmp(slot, name, kNameBytes) == 0)
            return true;
    return false;
}

void GMoviePlayer::PushMovie(const char *name) {
    if (!name)
        return;
    // Takes the first empty slot. A name already met on the way is not added twice, and with all
    // slots full the new name is dropped.
    for (auto &slot : mQueuedMovie) {
        if (!slot[0]) {
            std::strncpy(slot, name, kNameBytes - 1);
            slot[kNameBytes - 1] = 0;
            return;
        }
        if (strncasecmp(slot, name, kNameBytes) == 0)
            return;
    }
}

// Marks slot 0 as played, then moves the others forward, so A, B becomes B and an empty slot. This
// keeps the next movie in slot 0, the only one IsMoviesToPlay looks at.
void GMoviePlayer::PopMovie() {
    if (mQueuedMovie[0][0]) {
        // A stored slot may fill its 32 bytes: hash a terminated copy.
        char name[kNameBytes + 1] = {};
        std::memcpy(name, mQueuedMovie[0], kNameBytes);
        mPlayed.push_back(bStringHashUpper(name));
    }
    for (int i = 1; i < kNumSlots; ++i) {
        std::memcpy(mQueuedMovie[i - 1], mQueuedMovie[i], kNameBytes);
        mQueuedMovie[i - 1][kNameBytes - 1] = 0;
    }
    // The shift leaves the last slot's old name in place, which would otherwise appear twice.
    std::memset(mQueuedMovie[kNumSlots - 1], 0, kNameBytes);
}

uint32_t GMoviePlayer::GetSaveSize() const {
    // A 4-byte count, 4 bytes per hash, then the slots. Four hashes take 4 + 16 = 20 bytes before
    // the slots, and the total is rounded up to 16.
    return AlignUp(4u + 4u * static_cast<uint32_t>(mPlayed.size()) + kSlotBytes);
}

bool GMoviePlayer::Save(uint8_t *&p, const uint8_t *end) const {
    const uint32_t bytes = GetSaveSize();
    if (!p || end < p || static_cast<uint64_t>(end - p) < bytes)
        return false;
    uint8_t *at = p;
    const uint32_t n = static_cast<uint32_t>(mPlayed.size());
    std::memcpy(at, &n, 4);
    at += 4;
    if (n)
        std::memcpy(at, mPlayed.data(), 4u * n);
    at += 4u * n;
    std::memcpy(at, mQueuedMovie, kSlotBytes);
    at += kSlotBytes;
    // Zeroes the padding so that equal state gives equal bytes.
    std::memset(at, 0, bytes - static_cast<uint32_t>(at - p));
    p += bytes;
    return true;
}

bool GMoviePlayer::Measure(const uint8_t *p, const uint8_t *end, uint32_t &bytes) {
    if (!p || end < p || end - p < 4)
        return false;
    uint32_t n = 0;
    std::memcpy(&n, p, 4);
    // Worked out in 64 bits, because a large stored count times 4 would wrap in 32 bits and seem
    // to fit.
    const uint64_t need = 4ull + 4ull * n + kSlotBytes;
    if (static_cast<uint64_t>(end - p) < need)
        return false;
    // The padding may run to end: the write position's boundary is all it needs.
    bytes = static_cast<uint32_t>(std::min<uint64_t>((need + 15u) & ~15ull, static_cast<uint64_t>(end - p)));
    return true;
}

bool GMoviePlayer::Load(const uint8_t *&p, const uint8_t *end) {
    // Resets before measuring, so a refused block leaves both lists empty.
    Reset();
    uint32_t bytes = 0;
    if (!Measure(p, end, bytes))
        return false;
    uint32_t n = 0;
    std::memcpy(&n, p, 4);
    // Measure has shown that n hashes lie within the block, which bounds this allocation and the
    // copies below.
    mPlayed.resize(n);
    if (n)
        std::memcpy(mPlayed.data(), p + 4, 4u * n);
    std::memcpy(mQueuedMovie, p + 4 + 4u * n, kSlotBytes);
    // Each slot stays a terminated name whatever the block held.
    for (auto &slot : mQueuedMovie)
        slot[kNameBytes - 1] = 0;
    p += bytes;
    return true;
}
