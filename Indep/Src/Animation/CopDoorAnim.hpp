#pragma once
// The door animations of the cinematic's police cars.

constexpr int kNumCopDoors = 4;

struct CopDoorAnim {
    bool mActive;
    float mPosition, mLength, mEnd;
};

// Door animation of cop car 0 to 3; other cars are ignored.
void StartCopDoorAnim(int car, float position, float length, float end);
const CopDoorAnim *GetCopDoorAnim(int car);
