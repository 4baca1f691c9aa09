#pragma once
// The doors of the cinematic's police cars, moved by CAnimPlayer's
// StartCopDoorAnim and UpdateCopDoorPositions.

// The police cars' doors (cars 0 to 3); the opening is read by their renderer.
constexpr int kNumCopCarDoors = 4;
extern float gCopCarDoorAnim_CurrentTime[kNumCopCarDoors];
extern float gCopCarDoorAnim_AnimLength[kNumCopCarDoors];
extern float gCopCarDoorAnim_Delta[kNumCopCarDoors];
extern float gCopCarDoorAnim_StartPos[kNumCopCarDoors];
extern float NISCopCarDoorOpenAmount[kNumCopCarDoors];
