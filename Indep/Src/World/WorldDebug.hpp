#pragma once
// Development tools of the world, driven by tweak variables: saving the
// player's position, heading and speed in one of five slots per region, and
// jumping back to a saved slot.

#include "Nokra/bVector.hpp"

#include <cstdint>

// A slot number 1 to 5; 0: nothing to do. Cleared after each action.
extern int SaveHotPosition;
extern int JumpToHotPosition;

struct SavedHotPosition {
    bVector3 Position; // track axes
    uint16_t Angle;    // 65536 to the turn
    float Speed;
};

class DebugWorld {
public:
    static constexpr int kMaxHotPositions = 5;

    static void Init();
    static void Shutdown();
    static void Service();
    virtual void OnDebugDraw() {}
    virtual ~DebugWorld() = default;

    static DebugWorld *mThis;
    static int mOnOff;

    // "TRACKS\HotPosition<region>.HOT" of the loaded track, or false without one.
    static bool GetHotPositionFilename(char *out, int size);

private:
    static void HandleSaveHotPosition();
    static void HandleJumpToHotPosition();
};

// Zeroes max entries, then reads at most max; a missing file reads as none.
int ReadHotPositionScript(const char *file, SavedHotPosition *positions, int max);
// Nothing is written when the file cannot be opened.
void SaveHotPositionScript(const char *file, SavedHotPosition *positions, int count);
