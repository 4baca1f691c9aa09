#pragma once
// The track streamer: owner of the track-streaming pool (pool 7), which it
// lends to the car loader, the frame buffers and other users, and into
// which it reads the region's sections around the players.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Nokra/bList.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "World/TSMemoryPool.hpp"

enum ForceDefragMode {
    NO_FORCE_DEFRAG = 0,
    FORCE_DEFRAG_TOP = 1,
    FORCE_DEFRAG_BOTTOM = 2,
};

enum eLoadingPhase {
    LOADING_IDLE = 0,
    ALLOCATING_TEXTURE_SECTIONS = 1,
    LOADING_TEXTURE_SECTIONS = 2,
    ALLOCATING_GEOMETRY_SECTIONS = 3,
    LOADING_GEOMETRY_SECTIONS = 4,
    ALLOCATING_REGULAR_SECTIONS = 5,
    LOADING_REGULAR_SECTIONS = 6,
    NUM_LOADING_PHASES = 7,
};
// "LOADING_IDLE" ... "LOADING_REGULAR_SECTIONS"; "?" out of range.
const char *GetLoadingPhaseName(int phase);

// A function waiting for the end of the current loading cycle.
struct CallbackParams : public bTNode<CallbackParams> {
    void (*pCallback)(void *);
    void *CallbackParam;
    int32_t MakeSpaceInPoolSize;
    ForceDefragMode MakeSpaceInPoolDefragMode;
};

// One planned block move of hole filling (addresses are arena offsets).
struct HoleMovement {
    int32_t SourceAddress;
    int32_t DestAddress;
    int32_t Size; // the size first asked for
    uint32_t Checksum;
    TrackStreamingSection *pSection;
    void (*DefragFunction)(void *new_address, void *old_address, int size);
    char DebugName[32];
};

// Forces one filler method for the next hole filling (-1: none).
extern int ForceHoleFillerMethod;

// Where a player is, for the choice of what to stream.
struct StreamingPositionEntry {
    bVector3 Position;
    bVector3 Velocity;
    bVector3 Direction;
    bVector2 Position2D;
    bVector2 Velocity2D;
    bVector2 Direction2D;
    bool PositionSet;
    bool Predicted;      // from a moving camera rather than a warp
    int16_t CurrentZone; // -1: no position
    int16_t PredictedZone;
    int PredictedZoneValidTime; // frames; -1 after a refresh or a warp
    bVector2 BeginLoadingPosition;
    float BeginLoadingTime;
    int NumSectionsToLoad;
    int AmountToLoad;
    int NumSectionsLoaded;
    int AmountLoaded;
    bVector2 LoadingBarPosition2D; // frozen while the bar is up
    bVector2 LoadingBarVelocity2D;
};

// One streamed section of the region (chunk 0x34110), used in place; the
// fields marked runtime belong to the streamer.
struct TrackStreamingSection {
    enum eStatus : int32_t { UNLOADED = 0, ALLOCATED = 1, LOADING = 2, LOADED = 3, ACTIVATED = 4 };
    char SectionName[8];
    int16_t SectionNumber;
    int8_t WasRendered;      // runtime
    int8_t CurrentlyVisible; // runtime: bit per player
    int32_t Status;          // runtime: an eStatus
    int32_t FileType;
    int32_t FileOffset;
    int32_t Size;
    int32_t CompressedSize;
    int32_t PermSize;
    int32_t SectionPriority;
    bVector2 Centre;
    float Radius;
    uint32_t Checksum;
    int32_t LastNeededTimestamp;    // runtime
    uint32_t UnactivatedFrameCount; // runtime
    int32_t LoadedTime;             // runtime
    int32_t BaseLoadingPriority;
    int32_t LoadingPriority; // runtime
    bPtr32<void> pMemory;    // runtime
    bPtr32<void> pDiscBundle;
    int32_t LoadedSize; // runtime
    bPtr32<void> pBoundary;
};
static_assert(sizeof(TrackStreamingSection) == 92);

enum eTrackStreamingFileType {
    TRACK_STREAMING_FILE_PERMANENT = 0,
    TRACK_STREAMING_FILE_REGION = 1,
    NUM_TRACK_STREAMING_FILE_TYPES = 2,
};

// One member of a disc bundle: a section stored at FileOffset x 128 bytes
// into the bundle.
struct DiscBundleSectionMember {
    int16_t SectionNumber;
    int16_t FileOffset;
    bPtr32<TrackStreamingSection> pSection; // runtime: null when not in the table
};
static_assert(sizeof(DiscBundleSectionMember) == 8);

// Sections stored one after another in the stream and read with one
// request (chunk 0x34113 holds a run of these, each followed by its members).
struct DiscBundleSection {
    static constexpr int kMaxMembers = 32;
    int32_t FileOffset;
    int32_t FileSize;
    char SectionName[11];
    int8_t NumMembers;
    DiscBundleSectionMember Members[1]; // NumMembers of them

    static int GetMemoryImageSize(int members) { return 20 + 8 * members; }
    int GetMemoryImageSize() const { return GetMemoryImageSize(NumMembers); }
    DiscBundleSection *GetMemoryImageNext() {
        return reinterpret_cast<DiscBundleSection *>(reinterpret_cast<char *>(this) + GetMemoryImageSize());
    }
};
static_assert(sizeof(DiscBundleSection) == 28 && offsetof(DiscBundleSection, Members) == 20);

// The size of each stream file, by file type (chunk 0x34111).
struct TrackStreamingInfo {
    int32_t FileSize[NUM_TRACK_STREAMING_FILE_TYPES];
};
static_assert(sizeof(TrackStreamingInfo) == 8);

// A segment of the region's streaming barriers (chunk 0x34112).
struct TrackStreamingBarrier {
    bVector2 Points[2];
};
static_assert(sizeof(TrackStreamingBarrier) == 16);

constexpr unsigned int BCHUNK_TRACKSTREAMER_SECTIONS = 0x34110;
constexpr unsigned int BCHUNK_TRACKSTREAMER_INFO = 0x34111;
constexpr unsigned int BCHUNK_TRACKSTREAMER_BARRIERS = 0x34112;
constexpr unsigned int BCHUNK_TRACKSTREAMER_DISC_BUNDLES = 0x34113;

// The scenery's level-of-detail offset: index i + offset of a drivable
// letter is the distant version of section i.
inline int ScenerySectionLODOffset = 10;

class TrackStreamer {
public:
    static constexpr int kMaxSectionActivateCallbacks = 4;
    typedef void (*SectionActivateCallback)(int section, bool activated);

    static constexpr int kPoolNumber = 7;
    static constexpr int kNumPlayers = 2;

    // Creates the pool once; the size is rounded up to 128 bytes.
    void InitMemoryPool(int size);
    // Closes the pool and frees its block (start-up tests and shut-down).
    void CloseMemoryPool();
    // The pool's size less what it lends (0 without a pool).
    int GetMemoryPoolSize();
    // Bytes lent; for the last lent block that cannot move and splits the
    // free memory, its name and whether it is still being filled.
    int CountUserAllocations(const char **fragmented_name, bool *fragmented_loading);
    // Bytes from p to the end of the pool block holding it (0 outside the pool).
    int GetUserMemorySize(const void *p);
    TSMemoryPool *GetMemoryPool() const { return pMemoryPool; }

    // A block for another system from the top of the pool, or from the main
    // pool when the pool cannot hold it; null when neither can.
    void *AllocateUserMemory(int size, const char *name, int alignment_offset);
    void FreeUserMemory(void *p);
    bool IsUserMemory(const void *p) const;
    // A user block that the pool may move when it fills holes; the mover is
    // called with the new address, the old one and the size.
    typedef void (*UserMemoryMover)(void *new_address, void *old_address, int size);
    void SetUserMemoryIsDefragmentable(void *block, UserMemoryMover mover);
    // The block's contents are in place (it may be moved from now on).
    void SetUserMemoryIsLoaded(void *block);
    // The mover of a movable block, or null.
    UserMemoryMover GetUserMemoryMover(const void *block, bool *loaded = nullptr) const;
    // Moves a loaded movable block to a new block of the pool at the same
    // offset from a 128-byte boundary (its owner finds its data at the
    // aligned address) and frees the old one; the new address, or null
    // when the block is not movable yet or no room is free. (Stands in for
    // hole filling's moves of lent blocks.)
    void *MoveUserMemory(void *block);

    // Frees streamed sections until size bytes are free (0x7FFFFFFF empties
    // the pool); true when that much room is there afterwards.
    bool MakeSpaceInPool(int size, bool force_unloading, ForceDefragMode mode);
    // The same without waiting for a load; the callback (when given) runs
    // once the room is there.
    void MakeSpaceInPool(int size, void (*callback)(void *), void *param, ForceDefragMode mode);

    void InitRegion(const char *streamFile, bool splitScreen);
    void CloseRegion();
    // Each section's boundary from the visible sections (null without one).
    void ResolveBoundaries();
    // The wanted sections are worked out again at the next zone switch.
    void RefreshLoading();
    bool CurrentZoneNeedsRefreshing = false;
    bool AreAllSectionsActivated();
    bool IsLoadingInProgress() { return !AreAllSectionsActivated(); }
    // Streaming zones stay as they are (the reason is for diagnostics).
    void DisableZoneSwitching(const char *reason) { mZoneSwitchingDisabledBy = reason; }
    void EnableZoneSwitching() { mZoneSwitchingDisabledBy = nullptr; }
    const char *mZoneSwitchingDisabledBy = nullptr;
    // True while a wanted drivable section still missing lies within 5 units
    // of where a player will be in 0.2 s.
    bool CheckLoadingBar();
    bool LoadingBarUp = false;

    static constexpr int kMaxWantedSections = 256;
    static constexpr int kMaxSectionList = 384;
    // Zones from the positions; a switch when one changed (or a refresh is due).
    void HandleZoneSwitching();
    // Both zones back to 0; the next load counts as far.
    void ClearCurrentZones();
    // The section a player is in or heading into (0: none).
    int GetPredictedZone(const StreamingPositionEntry &entry);
    bool DetermineCurrentZones(int16_t *zones);
    void SwitchZones(const int16_t *zones);
    void DetermineStreamingSections();
    void AddCurrentStreamingSections(int *list, int count, int player);
    void AssignLoadingPriority();
    void CalculateLoadingBacklog();
    // 0 (load first) to 2.
    int GetLoadingPriority(const TrackStreamingSection *section, const StreamingPositionEntry &entry,
                           bool calculating_jettison) const;
    bool IsSectionWanted(int number) const;
    // No section wanted (the table's records stay where they are).
    void ClearWantedList();
    TrackStreamingSection *CurrentStreamingSections[kMaxWantedSections] = {};
    int NumCurrentStreamingSections = 0;
    uint8_t CurrentVisibleSectionTable[2800 / 8] = {};
    float LoadingBacklog = 0.0f; // seconds
    bool CurrentZoneFarLoad = false;
    char CurrentZoneName[32] = {};
    float StartLoadingTime = 0.0f;
    int KeepSectionTable[8] = {};
    int NumZoneSwitches = 0;
    int AmountNotRendered = 0;
    // Runs the loading cycle until every wanted section is activated (or
    // could not be); gives up with a message after 30 s without progress.
    void WaitForCurrentLoadingToComplete();
    // Returns once everything wanted around the positions is loaded.
    void BlockUntilLoadingComplete();
    // A stationary position (a warp, a race start); an index outside the
    // players is ignored.
    void SetStreamingPosition(int player, const bVector3 *position);
    void ClearStreamingPositions();
    // A player's camera this frame, for the sections ahead of it; an index
    // outside the players is ignored (the flag is unused).
    void PredictStreamingPosition(int player, const bVector3 *position, const bVector3 *velocity,
                                  const bVector3 *direction, bool following);
    const StreamingPositionEntry &GetStreamingPosition(int player) const {
        return StreamingPositions[player];
    }
    void ServiceGameState();
    void ServiceNonGameState() { HandleLoading(); }

    // The loading cycle: reserve, read and activate the wanted texture
    // sections, then the geometry ones, then the rest.
    void HandleLoading();
    void SetLoadingPhase(eLoadingPhase phase);
    void StartLoadingSections();
    void LoadSection(TrackStreamingSection *section);
    void LoadDiscBundle(DiscBundleSection *bundle);
    // result 0: the bytes are in; otherwise the read failed or came short.
    void SectionLoadedCallback(TrackStreamingSection *section, int result);
    void DiscBundleLoadedCallback(DiscBundleSection *bundle, int result);
    void ActivateSection(TrackStreamingSection *section);
    void UnactivateSection(TrackStreamingSection *section);
    void UnloadSection(TrackStreamingSection *section);
    bool WillUnloadBlock(const TrackStreamingSection *section) const;
    void FinishedLoading();
    // Null when six callbacks are already pending (refused with a message).
    CallbackParams *SetLoadingCallback(void (*callback)(void *), void *param);

    // One memory pass of an allocating phase; false: try again next service.
    bool HandleMemoryAllocation();
    int AllocateSectionMemory(int *total);
    void FreeSectionMemory();
    int UnloadLeastRecentlyUsedSection();
    TrackStreamingSection *ChooseSectionToJettison();
    bool JettisonLeastImportantSection();
    // False when the jettison list is full (the section stays wanted).
    bool JettisonSection(TrackStreamingSection *section);
    void UnJettisonSections();
    // Moves blocks of the pool until a free block of largest_free bytes
    // exists (0: until the phase's sections fit); true when anything moved.
    bool DoHoleFilling(int largest_free);
    // Plans moves with one filler method on the pool's own nodes (undone
    // afterwards); the number of moves, or -1 when the method fails.
    int BuildHoleMovements(HoleMovement *moves, int max_moves, int filler_method, int largest_free,
                           int *amount_moved, int max_amount_to_move);
    static constexpr int kMaxHoleMovements = 128;
    static constexpr int kMaxMovesPerPass = 16;
    bool DoingHoleFilling = false;

    eLoadingPhase LoadingPhase = LOADING_IDLE;
    int NumSectionsLoaded = 0;
    int NumSectionsLoading = 0; // requests in flight: one per section or bundle
    int NumSectionsActivated = 0;
    int NumSectionsOutOfMemory = 0;
    int NumSectionsFailed = 0; // reads that failed since the last switch
    int NumSectionsMoved = 0;
    bool SkipNextHandleLoad = false;
    bool CurrentZoneOutOfMemory = false;
    bool CurrentZoneAllocatedButIncomplete = false;
    bool CurrentZoneNonReplayLoad = false;
    int MemorySafetyMargin = 0;
    static constexpr int kMaxJettisonedSections = 64;
    int AmountJettisoned = 0;
    int NumJettisonedSections = 0;
    TrackStreamingSection *JettisonedSections[kMaxJettisonedSections] = {};
    unsigned int LastWaitUntilRenderingDoneFrameCount = 0xFFFFFFFFu;
    static constexpr int kMaxLoadingCallbacks = 6;
    static constexpr int kMaxReadsInFlight = 2;
    int NumActiveCallbacks = 0;
    int NumReadRequests = 0; // statistic: reads queued, a bundle's as one
    bTList<CallbackParams> ActiveCallbackList;
    bTList<CallbackParams> InActiveCallbackList;
    CallbackParams CallbackParamsStorage[kMaxLoadingCallbacks] = {};
    // The stream file of a file type ("" when none).
    const char *GetStreamFilename(int file_type) const;

    // Told of every section's activation and un-activation; a fifth is ignored.
    void AddSectionActivateCallback(SectionActivateCallback callback);
    void RemoveSectionActivateCallback(SectionActivateCallback callback);
    // Calls the callbacks in slot order.
    void NotifySectionActivation(int section, bool activated);
    unsigned int GetNumSectionActivateCallbacks() const { return fNumSectionActivateCallbacks; }
    // The section of that number, or null (no section is streamed without
    // the region's section table).
    TrackStreamingSection *FindSection(int number) const;
    // The combined (level-of-detail) number under which a drivable base
    // section is stored; any other number is its own.
    int GetCombinedSectionNumber(int number) const;

    // The region's section table chunks (used in place); 1 for a handled chunk.
    int Loader(struct bChunk *chunk);
    int Unloader(struct bChunk *chunk);
    // Every section back to UNLOADED (nothing of the region stays in the pool).
    void UnloadEverything();

    TrackStreamingSection *pTrackStreamingSections = nullptr;
    int NumTrackStreamingSections = 0;
    DiscBundleSection *pDiscBundleSections = nullptr;
    DiscBundleSection *pLastDiscBundleSection = nullptr; // end of the run
    // Each bundle's fault is told once, however often the bundles are resolved.
    std::vector<std::pair<const DiscBundleSection *, const char *>> mToldBundleFaults;
    TrackStreamingInfo *pInfo = nullptr;
    int NumBarriers = 0;
    TrackStreamingBarrier *pBarriers = nullptr;
    bool SplitScreen = false;

    const char *GetRegionFilename() const { return RegionOpen ? RegionFilename : nullptr; }

    bool PermFileLoading = false;
    StreamingPositionEntry StreamingPositions[kNumPlayers] = {};

private:
    unsigned int fNumSectionActivateCallbacks = 0;
    SectionActivateCallback fSectionActivateCallback[kMaxSectionActivateCallbacks] = {};
    void *pMemoryPoolMem = nullptr;
    int MemoryPoolSize = 0;
    int UserMemoryAllocationSize = 0;
    TSMemoryPool *pMemoryPool = nullptr;
    bool RegionOpen = false;
    char RegionFilename[64] = {};
    bool mWantedListFullReported = false; // once per switch
    bool mCallbacksReady = false;
    // A section whose read failed is not read again before the next switch.
    uint8_t mFailedSectionTable[2800 / 8] = {};
    // Stored-compressed sections: their packed bytes while the read runs.
    struct PackedRead {
        TrackStreamingSection *Section;
        void *Buffer;
    };
    PackedRead mPackedReads[kMaxReadsInFlight] = {};
    void PrepareCallbacks();
    void FailSection(TrackStreamingSection *section, const char *fault);
    bool IsPhaseSection(int number) const;
    // One move of a filler method; false when it finds none (end_ok: the plan
    // ends successfully instead).
    // total: the phase's bytes from the last target test, for window merging.
    bool ChooseHoleMovement(int method, int largest_free, int total, HoleMovement &move, bool &end_ok);
    // Window merging: the window's largest block and the hole taking it.
    bool ChooseWindowMerge(int largest_free, int total, TSMemoryNode *&block, int &dest);
    void BookHoleMovement(const HoleMovement &move, bool undo);
    void PerformHoleMovement(const HoleMovement &move);
    bool HoleFillingTargetMet(int largest_free, int *total);
    bool IsSectionFailed(int number) const {
        return number >= 0 && number < 2800 && ((mFailedSectionTable[number / 8] >> (number % 8)) & 1);
    }
    // The pool node of a lent block (its address rounded down to a unit).
    TSMemoryNode *FindUserNode(const void *block) const;
    // Checks each disc bundle against the sections and the stream's size;
    // a bundle that does not fit loses its members (they load singly).
    void ResolveDiscBundles();
};

int LoaderTrackStreamer(struct bChunk *chunk);
int UnloaderTrackStreamer(struct bChunk *chunk);
// Registers the track's chunk loaders: boxes, markers, track records,
// paths, barriers, the section table and the visible sections.
void InitTrackLoaders();

extern TrackStreamer TheTrackStreamer;
// The visible sections or their overlays changed.
void RefreshTrackStreamer();
// Non-zero: regions and their track data are printed as they open and close.
extern int PrintStreaming;
// The scenery pre-culler is off while this is non-zero.
extern int DisablePrecullerCounter;
