#pragma once
// The track streamer: owner of the track-streaming pool (pool 7), which it
// lends to the car loader, the frame buffers and other users. Sections are
// not streamed yet, so the pool holds only what it lends.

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

class TrackStreamer {
public:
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

    const char *GetRegionFilename() const { return RegionOpen ? RegionFilename : nullptr; }

    bool PermFileLoading = false;
    StreamingPositionEntry StreamingPositions[kNumPlayers] = {};

private:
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
