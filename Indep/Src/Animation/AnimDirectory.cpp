/*
 * Accepts or refuses the two tables of a region's directory chunk and answers lookups in them.
 * WalkDirectory offers each aligned child first to the scene table's handler and then to the
 * candidate table's, using their 0 or 1 result to tell whether the chunk was theirs. A table is
 * checked for size, then for contents, and only then published through its global pointer. Lookups
 * start from a scene hash; GetClosestMarker goes on from there through moment type and marker name
 * to a marker in the world.
 */
#include "Animation/AnimDirectory.hpp"

#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackInfo.hpp"
#include "World/WorldScenery.hpp"

#include <cmath>
#include <cstring>

// Both pointers aim into the data of a loaded chunk, so nothing here allocates or frees what they
// point to. They are null until a table has been accepted.
AnimDirectory *TheAnimDirectory = nullptr;
CAnimCandidateData *TheAnimCandidateData = nullptr;

// The include must supply 29 names. More would not compile, and fewer would leave null pointers at
// the end, which GetClosestMarker would then read through.
const char *const CAnimCandidateData::MarkerNameList[kNumMarkerNames] = {
#include "Animation/MarkerNames.inc"
};

namespace {

void Refuse(const char *what, const char *why) {
    const char *file = GetCurrentChunkFileName();
    bReleasePrintf("LoaderAnimDirectoryData: %s chunk of \"%s\" refused: %s\n", what,
                   file ? file : "(no file)", why);
}

// Looks for the terminator within the name's own 64 bytes, so an unterminated entry does not lead
// the search into the next one.
bool NameEnds(const char *name) {
    return std::memchr(name, 0, AnimFileLoadInfo::kNameSize) != nullptr;
}

} // namespace

// ---- scene load data ----

const char *AnimDirectory::Check(const AnimDirectory *d) {
    // Both counts are tested before the loops use them as bounds, which keeps the loops inside the
    // fixed arrays.
    if (d->mAnimSceneCount > static_cast<uint32_t>(kMaxScenes))
        return "it lists more than 256 scenes";
    const uint32_t files = d->mAnimFileLoadInfo.mAnimFileCount;
    if (files > static_cast<uint32_t>(AnimFileLoadInfo::kMaxFiles))
        return "it lists more than 256 files";
    for (uint32_t i = 0; i < files; ++i)
        if (!NameEnds(d->mAnimFileLoadInfo.mAnimFileNameTable[i]))
            return "a file name does not end within its 64 bytes";
    for (uint32_t i = 0; i < d->mAnimSceneCount; ++i) {
        const AnimSceneLoadInfo &s = d->mAnimSceneLoadInfo[i];
        // The byte fields are widened to int before adding, so a start of 200 and a count of 100
        // compare as 300 rather than wrapping to 44.
        if (s.mSharedFileStartIndex + s.mSharedFileCount > static_cast<int>(files) ||
            s.mSceneFileStartIndex + s.mSceneFileCount > static_cast<int>(files))
            return "a scene names files past the file table";
    }
    return nullptr;
}

// The first entry wins if a hash is listed twice.
const AnimSceneLoadInfo *AnimDirectory::GetSceneLoadInfoByHash(unsigned int hash) const {
    for (uint32_t i = 0; i < mAnimSceneCount && i < static_cast<uint32_t>(kMaxScenes); ++i)
        if (mAnimSceneLoadInfo[i].mAnimSceneHash == hash)
            return &mAnimSceneLoadInfo[i];
    return nullptr;
}

bool AnimDirectory::DoesNISExist(const char *name) const {
    return GetSceneLoadInfoByHash(bStringHash(name)) != nullptr;
}

// The result says whether the chunk was of this kind, not whether it was accepted: a refused table
// also returns 1, so it is not offered to the candidate loader. Refusal leaves TheAnimDirectory as
// it was.
int LoadSceneLoadData(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_ANIM_SCENE_LOAD_DATA)
        return 0;
    // The size test comes first because Check reads fields across the whole structure.
    if (chunk->GetSize() < static_cast<int>(sizeof(AnimDirectory))) {
        Refuse("scene directory", "it is shorter than a directory");
        return 1;
    }
    const AnimDirectory *d = reinterpret_cast<const AnimDirectory *>(chunk->GetData());
    if (const char *why = AnimDirectory::Check(d)) {
        Refuse("scene directory", why);
        return 1;
    }
    TheAnimDirectory = reinterpret_cast<AnimDirectory *>(chunk->GetData());
    if (PrintChunkLoading)
        bPrintf("LoaderAnimDirectoryData: %u scene(s), %u file(s)\n", d->mAnimSceneCount,
                d->mAnimFileLoadInfo.mAnimFileCount);
    return 1;
}

int UnloadSceneLoadData(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_ANIM_SCENE_LOAD_DATA)
        return 0;
    // Clears the pointer only if it refers to this chunk, so unloading one directory does not drop
    // another that was published after it.
    if (TheAnimDirectory == reinterpret_cast<AnimDirectory *>(chunk->GetData()))
        TheAnimDirectory = nullptr;
    return 1;
}

// ---- candidate data ----

const char *CAnimCandidateData::Check(const CAnimCandidateData *c) {
    // The limits here and below are the lengths of the fixed arrays in the structure.
    if (c->mRaceStartAnimCandidateCount > 8 || c->mRaceEndAnimCandidateCount > 8 ||
        c->mOnlineRaceStartAnimCandidateCount > 8)
        return "a candidate count is above 8";
    if (c->mForwardTrackRaceAnimEnableMaskCount > 120 || c->mReverseTrackRaceAnimEnableMaskCount > 120)
        return "a track mask count is above 120";
    if (c->mMomentAnimCount > 64)
        return "the moment count is above 64";
    return nullptr;
}

int CAnimCandidateData::GetSceneMomentMarkerType(unsigned int sceneHash) const {
    for (uint32_t i = 0; i < mMomentAnimCount && i < 64; ++i)
        if (mMomentAnim[i].mSceneHash == sceneHash)
            return static_cast<int>(mMomentAnim[i].mMomentType);
    return -1;
}

// Check does not limit mMomentType, so the range is tested here. Type 28 is the last with a name;
// 29 gives an empty one, on which GetClosestMarker returns null.
const char *CAnimCandidateData::GetMomentMarkerName(int type) {
    return type >= 0 && type < kNumMarkerNames ? MarkerNameList[type] : "";
}

namespace {

// Markers that list scenery groups count only while one of them is on.
bool Considered(const TrackPositionMarker &m) {
    if (m.NumSceneryGroups == 0)
        return true;
    // The stored count is capped at the array's size; using sizeof as the number of entries relies
    // on each being one byte.
    const int n = m.NumSceneryGroups < sizeof(m.SceneryGroupNumber)
                      ? m.NumSceneryGroups
                      : static_cast<int>(sizeof(m.SceneryGroupNumber));
    for (int i = 0; i < n; ++i)
        if (SceneryGroupEnabledTable[m.SceneryGroupNumber[i]])
            return true;
    return false;
}

} // namespace

// Lower scores are better, and on a tie the earlier marker in the list stays. index and score are
// optional and are left unwritten when null is returned.
TrackPositionMarker *CAnimCandidateData::GetClosestMarker(unsigned int sceneHash, const bVector3 &position,
                                                          int *index, float *score,
                                                          unsigned short angle) const {
    const int type = GetSceneMomentMarkerType(sceneHash);
    if (type == -1)
        return nullptr;
    const char *name = GetMomentMarkerName(type);
    if (!name[0])
        return nullptr;
    const unsigned int key = bStringHash(name);
    TrackPositionMarker *best = nullptr;
    float bestScore = 0.0f;
    int considered = 0;
    for (TrackPositionMarker *m : TrackPositionMarkerList) {
        if (m->NameHash != key || !Considered(*m))
            continue;
        // Angles are 16-bit with 65536 to a turn, so the shorter way round is taken. From 0x1000
        // to a marker at 0xF000 the first difference is 0xE000, above half a turn, so the other
        // direction gives 0x2000. That adds 8192 * 25 / 65536 = 3.125 to the distance.
        unsigned int d = static_cast<uint16_t>(m->Angle - angle);
        if (d > 0x8000)
            d = static_cast<uint16_t>(angle - m->Angle);
        const float dx = position.x - m->Position.x, dy = position.y - m->Position.y,
                    dz = position.z - m->Position.z;
        const float s =
            std::sqrt(dx * dx + dy * dy + dz * dz) + static_cast<float>(d) * AngleBonusValue / 65536.0f;
        if (!best || s < bestScore) {
            best = m;
            bestScore = s;
            // The index counts only markers with the right name that passed Considered, not places
            // in the whole list.
            if (index)
                *index = considered;
            if (score)
                *score = s;
        }
        ++considered;
    }
    return best;
}

int LoadSceneCandidateData(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_ANIM_CANDIDATE_DATA)
        return 0;
    if (chunk->GetSize() < static_cast<int>(sizeof(CAnimCandidateData))) {
        Refuse("scene candidate", "it is shorter than the candidate tables");
        return 1;
    }
    const CAnimCandidateData *c = reinterpret_cast<const CAnimCandidateData *>(chunk->GetData());
    if (const char *why = CAnimCandidateData::Check(c)) {
        Refuse("scene candidate", why);
        return 1;
    }
    TheAnimCandidateData = reinterpret_cast<CAnimCandidateData *>(chunk->GetData());
    return 1;
}

// Follows the same rule as the scene table: 1 means the chunk was recognised, even if its data was
// not the published table.
int UnloadSceneCandidateData(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_ANIM_CANDIDATE_DATA)
        return 0;
    if (TheAnimCandidateData == reinterpret_cast<CAnimCandidateData *>(chunk->GetData()))
        TheAnimCandidateData = nullptr;
    return 1;
}

// ---- the container ----

namespace {

// Returns 1 once the container is recognised, whatever became of its children. A child that
// neither handler knows is passed over without a message.
int WalkDirectory(bChunk *chunk, bool load) {
    if (chunk->GetID() != BCHUNK_ANIM_DIRECTORY)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // The tables are read in place: a child off a 4-byte boundary is refused.
        if (!bChunkIsAligned(child, 4)) {
            Refuse("scene directory", "a table is not on a 4-byte boundary");
            continue;
        }
        if (load) {
            if (!LoadSceneLoadData(child))
                LoadSceneCandidateData(child);
        } else if (!UnloadSceneLoadData(child)) {
            UnloadSceneCandidateData(child);
        }
    }
    return 1;
}

} // namespace

int LoaderAnimDirectoryData(bChunk *chunk) {
    return WalkDirectory(chunk, true);
}

int UnloaderAnimDirectoryData(bChunk *chunk) {
    return WalkDirectory(chunk, false);
}
