#pragma once
// The scene directory of a region (chunk 0x80037050): the scenes with the
// data files each needs (0x37060) and the candidate tables of moment
// scenes and their world markers (0x37070). Both tables are read in place
// while the chunk is loaded; their counts, file indices and names are
// checked first, and a table that does not hold is refused (its pointer
// stays null).

#include <cstdint>

struct bChunk;
struct bVector3;
struct TrackPositionMarker;

constexpr unsigned int BCHUNK_ANIM_DIRECTORY = 0x80037050;
constexpr unsigned int BCHUNK_ANIM_SCENE_LOAD_DATA = 0x00037060;
constexpr unsigned int BCHUNK_ANIM_CANDIDATE_DATA = 0x00037070;

struct AnimSceneLoadInfo {
    uint32_t mAnimSceneHash;
    uint8_t mSharedFileCount;
    uint8_t mSharedFileStartIndex;
    uint8_t mSceneFileCount;
    uint8_t mSceneFileStartIndex;
    uint8_t mAnimType;
    uint8_t mSceneFlags; // bit 0: the scene animates cars
    int16_t mICEContext;
};
static_assert(sizeof(AnimSceneLoadInfo) == 12);

struct AnimFileLoadInfo {
    static constexpr int kMaxFiles = 256;
    static constexpr int kNameSize = 64;
    uint32_t mAnimFileCount;
    char mAnimFileNameTable[kMaxFiles][kNameSize];
};
static_assert(sizeof(AnimFileLoadInfo) == 16388);

struct AnimDirectory {
    static constexpr int kMaxScenes = 256;
    uint32_t mAnimSceneCount;
    AnimSceneLoadInfo mAnimSceneLoadInfo[kMaxScenes];
    AnimFileLoadInfo mAnimFileLoadInfo;

    // Null when the scene is not listed (or nothing is).
    const AnimSceneLoadInfo *GetSceneLoadInfoByHash(unsigned int hash) const;
    bool DoesNISExist(const char *name) const;
    // What is wrong with the table, null when nothing is.
    static const char *Check(const AnimDirectory *directory);
};
static_assert(sizeof(AnimDirectory) == 19464);

struct CRaceStartAnimCandidate {
    uint32_t mSceneHash;
    uint8_t mCameraTrack;
    uint8_t mFlags;
    uint8_t mMinimumNumberOfCars;
    uint8_t mMaximumNumberOfCars;
    uint8_t mCarConfig;
    uint8_t mPad[3];
};
static_assert(sizeof(CRaceStartAnimCandidate) == 12);

struct CRaceEndAnimCandidate {
    uint32_t mSceneHash;
    uint8_t mCameraTrack;
    uint8_t mFlags;
    uint8_t mWinnerCarNumber;
    uint8_t mLoserCarNumber;
};
static_assert(sizeof(CRaceEndAnimCandidate) == 8);

struct COnlineRaceStartAnimCandidate {
    CRaceStartAnimCandidate mCandidate;
    uint8_t mPerCarCameraTracks[8];
};
static_assert(sizeof(COnlineRaceStartAnimCandidate) == 20);

struct CTrackRaceAnimEnableMask {
    uint16_t mTrackNum;
    uint16_t mOnlineRaceStartAnimEnable;
    uint32_t mRaceStartAnimEnable1;
    uint16_t mRaceStartAnimEnable2;
    uint16_t mRaceEndAnimEnable;
};
static_assert(sizeof(CTrackRaceAnimEnableMask) == 12);

struct CMomentAnim {
    uint32_t mSceneHash;
    uint32_t mMomentType; // index into the marker names
};
static_assert(sizeof(CMomentAnim) == 8);

enum eAnimCandidateFlags {
    eAnimCandidate_Position1 = 1,
    eAnimCandidate_Position2 = 2,
    eAnimCandidate_Position3 = 4,
    eAnimCandidate_Position4 = 8,
    eAnimCandidate_Position5 = 16,
    eAnimCandidate_Position6 = 32,
    eAnimCandidate_FocusOnWinner = 128,
};

enum eAnimCandidateType {
    eAnimCandidateType_None = 0,
    eAnimCandidateType_RaceStart = 1,
    eAnimCandidateType_RaceEnd = 2,
    eAnimCandidateType_Arrest = 3,
    eAnimCandidateType_OnlineRaceStart = 4,
};

struct CAnimCandidateData {
    uint32_t mRaceStartAnimCandidateCount;
    uint32_t mRaceEndAnimCandidateCount;
    uint32_t mOnlineRaceStartAnimCandidateCount;
    uint32_t mForwardTrackRaceAnimEnableMaskCount;
    uint32_t mReverseTrackRaceAnimEnableMaskCount;
    uint32_t mMomentAnimCount;
    CRaceStartAnimCandidate mRaceStartAnimCandidates[8];
    CRaceEndAnimCandidate mRaceEndAnimCandidates[8];
    COnlineRaceStartAnimCandidate mOnlineRaceStartAnimCandidates[8];
    CTrackRaceAnimEnableMask mForwardTrackRaceAnimEnableMasks[120];
    CTrackRaceAnimEnableMask mReverseTrackRaceAnimEnableMasks[120];
    CMomentAnim mMomentAnim[64];

    static constexpr int kNumMarkerNames = 29;
    static const char *const MarkerNameList[kNumMarkerNames];
    static constexpr float AngleBonusValue = 25.0f;

    // -1 when the scene has no moment entry.
    int GetSceneMomentMarkerType(unsigned int sceneHash) const;
    // "" for a type past the list.
    static const char *GetMomentMarkerName(int type);
    // The track position marker of the scene's moment marker that best fits
    // the position and heading (distance plus the heading difference
    // weighted by AngleBonusValue per turn), or null.
    TrackPositionMarker *GetClosestMarker(unsigned int sceneHash, const bVector3 &position, int *index,
                                          float *score, unsigned short angle) const;
    static const char *Check(const CAnimCandidateData *data);
};
static_assert(sizeof(CAnimCandidateData) == 3736);

extern AnimDirectory *TheAnimDirectory;
extern CAnimCandidateData *TheAnimCandidateData;

int LoaderAnimDirectoryData(bChunk *chunk);
int UnloaderAnimDirectoryData(bChunk *chunk);
// Called by the directory's loader for its children.
int LoadSceneLoadData(bChunk *chunk);
int UnloadSceneLoadData(bChunk *chunk);
int LoadSceneCandidateData(bChunk *chunk);
int UnloadSceneCandidateData(bChunk *chunk);
