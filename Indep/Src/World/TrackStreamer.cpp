#include "World/TrackStreamer.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

TrackStreamer TheTrackStreamer;
int DisablePrecullerCounter = 0;

void TrackStreamer::InitMemoryPool(int size) {
    if (pMemoryPoolMem || size <= 0)
        return;
    size = (size + 127) & ~127;
    void *block = bMalloc(size, 0x2000);
    if (!block) {
        bReleasePrintf("ERROR: the track-streaming pool of %d bytes cannot be allocated\n", size);
        return;
    }
    pMemoryPoolMem = block;
    MemoryPoolSize = size;
    bInitMemoryPool(kPoolNumber, block, size, "Track Streaming");
}

void TrackStreamer::CloseMemoryPool() {
    if (!pMemoryPoolMem)
        return;
    bCloseMemoryPool(kPoolNumber);
    bFree(pMemoryPoolMem);
    pMemoryPoolMem = nullptr;
    MemoryPoolSize = 0;
}

void *TrackStreamer::AllocateUserMemory(int size, const char *, int alignment_offset) {
    if (size <= 0)
        return nullptr;
    int offset = bMemoryAlignmentOffsetFlags(alignment_offset);
    if (pMemoryPoolMem && bLargestMalloc(kPoolNumber) >= size)
        return bMalloc(size, 0x2047 | offset);
    return bMalloc(size, 0x2000 | offset);
}

void TrackStreamer::FreeUserMemory(void *p) {
    if (!p)
        return;
    if (MovableBlock *m = FindMovable(p))
        *m = MovableBlocks[--NumMovableBlocks];
    bFree(p);
}

TrackStreamer::MovableBlock *TrackStreamer::FindMovable(const void *block) {
    for (int i = 0; i < NumMovableBlocks; ++i)
        if (MovableBlocks[i].Block == block)
            return &MovableBlocks[i];
    return nullptr;
}

void TrackStreamer::SetUserMemoryIsDefragmentable(void *block, UserMemoryMover mover) {
    if (!block || !IsUserMemory(block))
        return;
    if (MovableBlock *m = FindMovable(block)) {
        m->Mover = mover;
        return;
    }
    // A full table leaves the block where it is.
    if (NumMovableBlocks < kMaxMovableBlocks)
        MovableBlocks[NumMovableBlocks++] = MovableBlock{block, mover, false};
}

void TrackStreamer::SetUserMemoryIsLoaded(void *block) {
    if (MovableBlock *m = FindMovable(block))
        m->Loaded = true;
}

TrackStreamer::UserMemoryMover TrackStreamer::GetUserMemoryMover(const void *block, bool *loaded) const {
    for (int i = 0; i < NumMovableBlocks; ++i)
        if (MovableBlocks[i].Block == block) {
            if (loaded)
                *loaded = MovableBlocks[i].Loaded;
            return MovableBlocks[i].Mover;
        }
    return nullptr;
}

void *TrackStreamer::MoveUserMemory(void *block) {
    MovableBlock *m = FindMovable(block);
    if (!m || !m->Loaded || !m->Mover)
        return nullptr;
    const int size = bGetMallocSize(block);
    // The allocator aligns address + offset.
    const int offset = static_cast<int>((128 - (reinterpret_cast<uintptr_t>(block) & 127)) & 127);
    void *to = bMalloc(size, kPoolNumber | 0x2000 | bMemoryAlignmentOffsetFlags(offset));
    if (!to)
        return nullptr;
    const UserMemoryMover mover = m->Mover;
    mover(to, block, size);
    m->Block = to;
    bFree(block);
    return to;
}

bool TrackStreamer::IsUserMemory(const void *p) const {
    const char *base = static_cast<const char *>(pMemoryPoolMem);
    const char *q = static_cast<const char *>(p);
    return base && q >= base && q < base + MemoryPoolSize;
}

bool TrackStreamer::MakeSpaceInPool(int size, bool, ForceDefragMode) {
    if (!pMemoryPoolMem)
        return false;
    // Nothing is streamed into the pool yet, so there is nothing to evict:
    // emptying always succeeds, other requests only when the room exists.
    if (size == 0x7FFFFFFF)
        return true;
    return bLargestMalloc(kPoolNumber) >= size;
}

void TrackStreamer::MakeSpaceInPool(int size, void (*callback)(void *), void *param, ForceDefragMode mode) {
    // No loading cycle runs yet, so the room is made at once.
    MakeSpaceInPool(size, true, mode);
    if (callback)
        callback(param);
}

void TrackStreamer::InitRegion(const char *streamFile, bool splitScreen) {
    RegionOpen = streamFile != nullptr;
    RegionSplitScreen = splitScreen;
    bSafeStrCpy(RegionFilename, streamFile ? streamFile : "", sizeof(RegionFilename));
}

void TrackStreamer::CloseRegion() {
    RegionOpen = false;
    RegionFilename[0] = '\0';
}

void TrackStreamer::SetStreamingPosition(int player, const bVector3 *position) {
    if (player < 0 || player >= kNumPlayers || !position)
        return;
    StreamingPositions[player].Position = *position;
    StreamingPositions[player].PositionSet = true;
    StreamingPositions[player].Predicted = false;
}

void TrackStreamer::PredictStreamingPosition(int player, const bVector3 *position, const bVector3 *velocity,
                                             const bVector3 *direction, bool) {
    if (player < 0 || player >= kNumPlayers || !position || !velocity || !direction)
        return;
    StreamingPositionEntry &e = StreamingPositions[player];
    e.Position = *position;
    e.Velocity = *velocity;
    e.Direction = *direction;
    e.PositionSet = true;
    e.Predicted = true;
}

void TrackStreamer::ClearStreamingPositions() {
    for (StreamingPositionEntry &e : StreamingPositions)
        e.PositionSet = false;
}

void TrackStreamer::AddSectionActivateCallback(SectionActivateCallback callback) {
    if (fNumSectionActivateCallbacks < kMaxSectionActivateCallbacks)
        fSectionActivateCallback[fNumSectionActivateCallbacks++] = callback;
}

void TrackStreamer::RemoveSectionActivateCallback(SectionActivateCallback callback) {
    for (unsigned int i = 0; i < fNumSectionActivateCallbacks;) {
        if (fSectionActivateCallback[i] != callback) {
            ++i;
            continue;
        }
        const unsigned int last = fNumSectionActivateCallbacks - 1;
        fSectionActivateCallback[i] = fSectionActivateCallback[last];
        fSectionActivateCallback[last] = nullptr;
        fNumSectionActivateCallbacks = last;
    }
}

void TrackStreamer::NotifySectionActivation(int section, bool activated) {
    for (unsigned int i = 0; i < kMaxSectionActivateCallbacks && fSectionActivateCallback[i]; ++i)
        fSectionActivateCallback[i](section, activated);
}

TrackStreamingSection *TrackStreamer::FindSection(int number) const {
    for (int i = 0; pTrackStreamingSections && i < NumTrackStreamingSections; ++i)
        if (pTrackStreamingSections[i].SectionNumber == number)
            return &pTrackStreamingSections[i];
    return nullptr;
}

int TrackStreamer::GetCombinedSectionNumber(int number) const {
    const int letter = number / 100 + '@';
    const int index = number % 100;
    if (letter < 'A' || letter > 'J' || index <= 0 || index >= ScenerySectionLODOffset)
        return number;
    if (FindSection(number))
        return number;
    if (FindSection(number + ScenerySectionLODOffset))
        return number + ScenerySectionLODOffset;
    return number;
}
