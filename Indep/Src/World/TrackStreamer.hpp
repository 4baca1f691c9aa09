#pragma once
// The track streamer: owner of the track-streaming pool (pool 7), which it
// lends to the car loader, the frame buffers and other users. Sections are
// not streamed yet, so the pool holds only what it lends.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"

enum ForceDefragMode {
    NO_FORCE_DEFRAG = 0,
    FORCE_DEFRAG_TOP = 1,
    FORCE_DEFRAG_BOTTOM = 2,
};

// Where a player is, for the choice of what to stream.
struct StreamingPositionEntry {
    bVector3 Position;
    bVector3 Velocity;
    bVector3 Direction;
    bool PositionSet;
    bool Predicted; // from a moving camera rather than a warp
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
    int GetMemoryPoolSize() const { return MemoryPoolSize; }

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
    // when the block is not movable yet or no room is free.
    void *MoveUserMemory(void *block);

    // Frees streamed sections until size bytes are free (0x7FFFFFFF empties
    // the pool); true when that much room is there afterwards.
    bool MakeSpaceInPool(int size, bool force_unloading, ForceDefragMode mode);
    // The same without waiting for a load; the callback (when given) runs
    // once the room is there.
    void MakeSpaceInPool(int size, void (*callback)(void *), void *param, ForceDefragMode mode);

    void InitRegion(const char *streamFile, bool splitScreen);
    void CloseRegion();
    bool IsLoadingInProgress() const { return false; }
    // Streaming zones stay as they are (the reason is for diagnostics).
    void DisableZoneSwitching(const char *reason) { mZoneSwitchingDisabledBy = reason; }
    void EnableZoneSwitching() { mZoneSwitchingDisabledBy = nullptr; }
    const char *mZoneSwitchingDisabledBy = nullptr;
    bool CheckLoadingBar() const { return false; }
    void WaitForCurrentLoadingToComplete() {}
    // Returns once everything wanted around the positions is loaded.
    void BlockUntilLoadingComplete() { WaitForCurrentLoadingToComplete(); }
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
    void ServiceGameState() {}
    void ServiceNonGameState() {}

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

    TrackStreamingSection *pTrackStreamingSections = nullptr;
    int NumTrackStreamingSections = 0;

    const char *GetRegionFilename() const { return RegionOpen ? RegionFilename : nullptr; }

    bool PermFileLoading = false;
    StreamingPositionEntry StreamingPositions[kNumPlayers] = {};

private:
    unsigned int fNumSectionActivateCallbacks = 0;
    SectionActivateCallback fSectionActivateCallback[kMaxSectionActivateCallbacks] = {};
    void *pMemoryPoolMem = nullptr;
    int MemoryPoolSize = 0;
    bool RegionOpen = false;
    bool RegionSplitScreen = false;
    char RegionFilename[64] = {};
    struct MovableBlock {
        void *Block;
        UserMemoryMover Mover;
        bool Loaded;
    };
    static constexpr int kMaxMovableBlocks = 256;
    MovableBlock MovableBlocks[kMaxMovableBlocks] = {};
    int NumMovableBlocks = 0;
    MovableBlock *FindMovable(const void *block);
};

extern TrackStreamer TheTrackStreamer;
// The scenery pre-culler is off while this is non-zero.
extern int DisablePrecullerCounter;
