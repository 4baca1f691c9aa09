#pragma once
// The movies the player has seen and a short queue of those the career wants
// shown at the next chance. Nothing is played here: a movie during gameplay
// is asked for with EPlayRaceMovie, and one that will not be shown is
// answered at once with MNotifyMovieFinished so that a waiting script goes on.

#include <cstdint>
#include <vector>

#include "Gameplay/GSaveBlockKeys.hpp"

class GMoviePlayer {
public:
    static constexpr int kNumSlots = SaveBlockKeys::kMovieSlots;
    static constexpr int kNameBytes = SaveBlockKeys::kMovieNameBytes;
    // The slots' bytes in a saved block.
    static constexpr uint32_t kSlotBytes = kNumSlots * kNameBytes;

    static void Initialize();
    static void Shutdown();
    static GMoviePlayer *Get() { return sInstance; }
    static bool Exists() { return sInstance != nullptr; }

    GMoviePlayer() { Reset(); }

    void Reset();
    void Clear();
    void Play(const char *name);
    void Queue(const char *name);
    void PlayAll();
    bool IsMoviesToPlay() const { return mQueuedMovie[0][0] != 0; }
    // Slot 0 into out (kNameBytes) and popped; false and "" when none.
    bool GetNameOfMovieToPlay(char *out);
    bool HasPlayed(uint32_t hash) const;
    bool IsQueued(const char *name) const;
    void PushMovie(const char *name);
    void PopMovie();
    const char *GetSlot(int i) const { return i >= 0 && i < kNumSlots ? mQueuedMovie[i] : ""; }
    const std::vector<uint32_t> &GetPlayed() const { return mPlayed; }

    // Bytes Save writes from a 16-byte boundary.
    uint32_t GetSaveSize() const;
    // Writes at p, advancing it past the block and its padding; false (p
    // kept) when the block would end past end.
    bool Save(uint8_t *&p, const uint8_t *end) const;
    // Reads at p the same way; false (reset, p kept) when the stored count
    // runs past end.
    bool Load(const uint8_t *&p, const uint8_t *end);
    // The size a stored block at p claims, or false when it runs past end.
    static bool Measure(const uint8_t *p, const uint8_t *end, uint32_t &bytes);

    typedef bool (*PlayCareerMovieProc)();
    static void SetPlayCareerMovieProc(PlayCareerMovieProc proc) { sPlayCareerMovieProc = proc; }
    bool ShouldPlayCareerMovie() const { return sPlayCareerMovieProc && sPlayCareerMovieProc(); }

    std::vector<uint32_t> mPlayed;
    char mQueuedMovie[kNumSlots][kNameBytes];

    static inline GMoviePlayer *sInstance = nullptr;
    static inline PlayCareerMovieProc sPlayCareerMovieProc = nullptr;
};
