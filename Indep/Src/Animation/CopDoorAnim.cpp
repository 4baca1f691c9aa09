#include "Animation/CopDoorAnim.hpp"

namespace {
CopDoorAnim gCopDoors[kNumCopDoors];
} // namespace

void StartCopDoorAnim(int car, float position, float length, float end) {
    if (car < 0 || car >= kNumCopDoors)
        return;
    gCopDoors[car] = {true, position, length, end};
}

const CopDoorAnim *GetCopDoorAnim(int car) {
    return car >= 0 && car < kNumCopDoors ? &gCopDoors[car] : nullptr;
}
