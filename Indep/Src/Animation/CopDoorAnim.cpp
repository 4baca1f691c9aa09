#include "Animation/AnimPlayer.hpp"
#include "Animation/CopDoorAnim.hpp"

float gCopCarDoorAnim_CurrentTime[kNumCopCarDoors];
float gCopCarDoorAnim_AnimLength[kNumCopCarDoors];
float gCopCarDoorAnim_Delta[kNumCopCarDoors];
float gCopCarDoorAnim_StartPos[kNumCopCarDoors];
float NISCopCarDoorOpenAmount[kNumCopCarDoors];

void CAnimPlayer::StartCopDoorAnim(int door, float startPos, float AnimLength, float endPos) {
    if (door < 0 || door >= kNumCopCarDoors)
        return;
    gCopCarDoorAnim_CurrentTime[door] = 0.0f;
    if (AnimLength > 0.0f) {
        gCopCarDoorAnim_AnimLength[door] = AnimLength;
        gCopCarDoorAnim_Delta[door] = endPos - startPos;
        gCopCarDoorAnim_StartPos[door] = startPos;
    } else {
        gCopCarDoorAnim_AnimLength[door] = 0.0f;
    }
    NISCopCarDoorOpenAmount[door] = startPos;
}

void CAnimPlayer::UpdateCopDoorPositions(float dt) {
    for (int door = kNumCopCarDoors - 1; door >= 0; --door) {
        const float length = gCopCarDoorAnim_AnimLength[door];
        if (length == 0.0f)
            continue;
        const float t = gCopCarDoorAnim_CurrentTime[door] += dt;
        if (t <= 0.0f) {
            NISCopCarDoorOpenAmount[door] = gCopCarDoorAnim_StartPos[door];
        } else if (t < length) {
            NISCopCarDoorOpenAmount[door] =
                gCopCarDoorAnim_StartPos[door] + t / length * gCopCarDoorAnim_Delta[door];
        } else {
            gCopCarDoorAnim_AnimLength[door] = 0.0f;
            NISCopCarDoorOpenAmount[door] = gCopCarDoorAnim_StartPos[door] + gCopCarDoorAnim_Delta[door];
        }
    }
}
