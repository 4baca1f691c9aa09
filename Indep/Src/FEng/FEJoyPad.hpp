#pragma once
// The engine's view of one controller and of the mouse: raw button masks
// turned into press, hold, release and hold-duration questions.

#include <cstdint>

class FEJoyPad {
public:
    uint32_t LastMask = 0;
    uint32_t CurMask = 0;
    // Per button bit, how long it has been held, in update ticks.
    uint32_t HeldCount[32] = {};

    FEJoyPad() = default;
    void Reset() { *this = FEJoyPad(); }
    void Update(uint32_t mask, uint32_t ticks);

    bool WasPressed(uint32_t mask) const { return (CurMask & mask) == mask && (LastMask & mask) != mask; }
    bool WasHeld(uint32_t mask) const { return (CurMask & mask) == mask && (LastMask & mask) == mask; }
    bool WasReleased(uint32_t mask) const { return (CurMask & mask) != mask && (LastMask & mask) == mask; }
    // The shortest hold among the buttons of mask; 0xFFFFFFFF for none.
    uint32_t HeldFor(uint32_t mask) const;
    void DecrementHold(uint32_t mask, uint32_t amount);
};

// What the host delivers of the mouse.
struct FEMouseInfo {
    int16_t XPos;
    int16_t YPos;
    int16_t WheelDelta;
    uint16_t ButtonMask;
};

class FEMouse {
public:
    int32_t XPos = 0;
    int32_t YPos = 0;
    int32_t WheelDelta = 0;
    uint16_t LastMask = 0;
    uint16_t CurMask = 0;
    uint32_t HeldCount[3] = {};
    bool bDragging = false;
    bool bMoved = false;

    FEMouse() = default;
    void Reset() { *this = FEMouse(); }
    void Update(const FEMouseInfo &info, uint32_t ticks);
    int32_t GetWheelDelta() const { return WheelDelta; }
    bool IsDown(uint32_t mask) const { return (CurMask & mask) == mask; }
};
