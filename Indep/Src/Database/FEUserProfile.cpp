/*
 * Creates the single player profile and handles its name, easter eggs and song playlist. Init
 * builds the object, whose playlist and options register themselves during construction, then
 * applies defaults and registers the profile's own record last. That record holds just the name
 * and the easter eggs. The playlist is a separate record whose length follows from the number of
 * songs it currently holds.
 */
#include "Database/FEUserProfile.hpp"

#include <cstring>

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/AttribSys/music.hpp"
#include "QivXSound/QivXSound.hpp"

UserProfile *UserProfile::spUserProfiles[UserProfile::kNumProfiles] = {};
int g_MaxSongs = 0;

namespace {
constexpr unsigned int kDefaultProfileNameKey = 0x393CA814;
// Shared by the whole program, not kept per profile.
bool song_info_loaded = false;
} // namespace

// ---- Jukebox

Jukebox::Jukebox() {
    RegisterForSave("Jukebox", 0);
}

void Jukebox::Default() {
    const Attrib::Gen::audiosystem system(Attrib::StringToKey("Torqueway"));
    // Without the audio system's data the present playlist and g_MaxSongs stay untouched.
    if (!system.GetConstCollection())
        return;
    const Attrib::Gen::audiosystem songs(system._LicensedMusic(0));
    const int count = static_cast<int>(songs.Num_RWMapping());
    // This is the full length of the song list, while mCount stops at kMaxSongs: a list of 55
    // songs gives 55 here and 40 entries.
    g_MaxSongs = count;
    mCount = 0;
    for (int i = 0; i < count && mCount < kMaxSongs; ++i) {
        const Attrib::RefSpec &ref = songs._RWMapping(static_cast<unsigned>(i));
        const Attrib::Gen::music song(ref);
        mEntries[mCount++] = JukeboxEntry{static_cast<uint32_t>(i), ref.GetCollectionKey(),
                                          static_cast<uint8_t>(song.DefPlay() & 0xFF)};
    }
}

void Jukebox::SaveData(int) {
    for (int i = 0; i < mCount; ++i) {
        WriteIntToChunk(static_cast<int>(mEntries[i].SongIndex), 0);
        WriteIntToChunk(static_cast<int>(mEntries[i].SongKey), 0);
        WriteIntToChunk(mEntries[i].PlayabilityField, 0);
    }
}

// The playlist must be filled before this runs; with mCount 0 nothing is read and the load
// succeeds.
bool Jukebox::LoadData(int) {
    // The count is not stored: the entries the playlist holds now are read.
    for (int i = 0; i < mCount; ++i) {
        const int index = ReadInt(true);
        const int key = ReadInt(true);
        const int play = ReadInt(true);
        // Tested before the entry is stored, so an entry is never built from a partial read.
        if (sAbortLoad)
            return false;
        mEntries[i] = JukeboxEntry{static_cast<uint32_t>(index), static_cast<uint32_t>(key),
                                   static_cast<uint8_t>(play & 0xFF)};
    }
    return true;
}

// ---- The profile

void UserProfile::Init() {
    for (UserProfile *&p : spUserProfiles)
        p = nullptr;
    UserProfile *profile = new UserProfile();
    spUserProfiles[0] = profile;
    profile->Default();
    profile->RegisterForSave("UserProfile", 0);
}

UserProfile::UserProfile() = default;

void UserProfile::Default() {
    mEasterEggs = 0;
    // Without the text the name stays empty: the missing-text marker is
    // never a player's name, nor written into a save.
    SetName(Localize::DoesStringExist(kDefaultProfileNameKey)
                ? Localize::GetLocalizedString(kDefaultProfileNameKey)
                : "");
    mOptionsSettings.Default();
    InitPlaylist();
}

// The playlist is built on the first call only, so a later Default of the profile keeps the
// player's song choices. Calling the playlist's own Default does rebuild it. The InitializeQivTunq
// call runs every time.
void UserProfile::InitPlaylist() {
    if (!song_info_loaded) {
        song_info_loaded = true;
        mPlaylist.Default();
    }
    InitializeQivTunq(true, 0);
}

// The old name is wiped before copying, so the argument must not point into mName. Null leaves the
// name empty.
void UserProfile::SetName(const char *name) {
    std::memset(mName, 0, sizeof(mName));
    if (!name)
        return;
    for (int i = 0; i < kNameSize && name[i]; ++i)
        mName[i] = name[i];
}

// One byte of size goes to the terminator: a size of 8 copies at most 7 characters, and a full
// name of 32 needs 33.
void UserProfile::GetName(char *out, int size) const {
    if (!out || size <= 0)
        return;
    int n = 0;
    while (n < kNameSize && n < size - 1 && mName[n])
        ++n;
    std::memcpy(out, mName, static_cast<size_t>(n));
    out[n] = '\0';
}

void UserProfile::SaveData(int) {
    WriteStringToChunk(mName, kNameSize, 0);
    WriteIntToChunk(static_cast<int>(mEasterEggs), 0);
}

bool UserProfile::LoadData(int) {
    char name[kNameSize + 1] = {};
    // A false result alone does not fail the load; the abort flag must be set too.
    if (!ReadString(name, kNameSize, true) && sAbortLoad)
        return false;
    const int eggs = ReadInt(true);
    if (sAbortLoad)
        return false;
    // Name and easter eggs are stored together after both reads, so a failed load changes neither.
    std::memcpy(mName, name, kNameSize);
    mEasterEggs = static_cast<uint32_t>(eggs);
    return true;
}
