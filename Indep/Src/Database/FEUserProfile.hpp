#pragma once
// The player's profile: name, music playlist, car stable and options. One
// profile exists for the whole run; everything of the profile file lives
// inside it.

#include <cstdint>

#include "Database/FEOptions.hpp"
#include "Database/RaceDaySettings.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Gameplay/GHubRecord.hpp"

enum eSongPlayability : uint8_t { ePLAY_OFF = 0, ePLAY_MENU = 1, ePLAY_RACE = 2, ePLAY_ALL = 3 };

struct JukeboxEntry {
    uint32_t SongIndex;
    uint32_t SongKey;
    uint8_t PlayabilityField;
};

// The playlist: at most 40 songs, in song-list order.
class Jukebox : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kMaxSongs = 40;

    Jukebox();
    // Rebuilds the playlist from the "Torqueway" audio system's song list.
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

    int size() const { return mCount; }
    JukeboxEntry &operator[](int i) { return mEntries[i]; }
    const JukeboxEntry &operator[](int i) const { return mEntries[i]; }

    JukeboxEntry mEntries[kMaxSongs] = {};
    int mCount = 0;
};

// The number of songs in the song list (set by Jukebox::Default).
extern int g_MaxSongs;

class UserProfile : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kNumProfiles = 4;
    // Entry 0 is the profile; 1-3 stay null.
    static UserProfile *spUserProfiles[kNumProfiles];

    // Makes the profile, defaults it and registers it as "UserProfile".
    static void Init();
    static UserProfile *Get(int index) {
        return index >= 0 && index < kNumProfiles ? spUserProfiles[index] : nullptr;
    }

    UserProfile();
    // Name, easter eggs, options and playlist; the stable and race days stay.
    void Default();
    void InitPlaylist();
    // At most 32 characters; a name of 32 or more keeps no terminator.
    void SetName(const char *name);
    // The name as text: at most 32 characters copied, always terminated.
    void GetName(char *out, int size) const;

    FEPlayerCarDB &GetCarStable() { return mCarStable; }
    OptionsSettings &GetOptions() { return mOptionsSettings; }
    Jukebox &GetPlaylist() { return mPlaylist; }
    uint32_t GetEasterEggs() const { return mEasterEggs; }
    void SetEasterEggs(uint32_t mask) { mEasterEggs = mask; }
    int GetNumRaceDaySaves() const { return static_cast<int>(mNumRaceDaySaves); }
    void SetNumRaceDaySaves(int n) { mNumRaceDaySaves = static_cast<uint32_t>(n); }
    void IncNumRaceDaySaves(int n) { mNumRaceDaySaves += static_cast<uint32_t>(n); }
    int GetNumRaceDaySavesTotal() const { return static_cast<int>(mNumRaceDaySavesTotal); }
    void SetNumRaceDaySavesTotal(int n) { mNumRaceDaySavesTotal = static_cast<uint32_t>(n); }
    void IncNumRaceDaySavesTotal(int n) { mNumRaceDaySavesTotal += static_cast<uint32_t>(n); }

    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

    char mName[kNameSize] = {};
    Jukebox mPlaylist;
    FEPlayerCarDB mCarStable;
    OptionsSettings mOptionsSettings;
    uint32_t mNumRaceDaySaves = 0;
    uint32_t mNumRaceDaySavesTotal = 0;
    Gameplay::GHubRecord currentRaceDayConfig;
    RaceDaySettings mRaceDaySettings;
    uint32_t mEasterEggs = 0;
};
