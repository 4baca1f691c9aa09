#pragma once
// Generated: the vinyl code's constants by bit pattern. Do not edit.

#include <bit>
#include <cstdint>

namespace VinylSystem::Constants {

constexpr float kScaleToByte = std::bit_cast<float>(0x437EFFFFu);     // 254.99998 (largest float below 255)
constexpr float kTranslationUnit = std::bit_cast<float>(0x3B000000u); // 0.001953125 (1/512 of the canvas)
constexpr float kInvAspectUnits = std::bit_cast<float>(0x39808081u);  // 0.00024509803921568627 (1/(255 x 16))
constexpr float kByteToScale = std::bit_cast<float>(0x3B808081u);     // 0.00392156862745098 (1/255)
constexpr float kColorExpand = std::bit_cast<float>(0x3F880000u);     // 1.0625 (range expansion of r, g, b)
constexpr float kAlphaExpand = std::bit_cast<float>(0x3FAA0000u);     // 1.328125 (range expansion of alpha)
constexpr float kPackedToUnit = std::bit_cast<float>(0x37800100u); // 1.5259255e-5 (nearest float to 1/65534)
constexpr float kDegToRad = std::bit_cast<float>(0x3C8EFA39u);     // 0.0174533 (degrees to radians)
constexpr float kQuarterTurn = std::bit_cast<float>(0x3FC90FDBu);  // 1.5707964 (pi/2 for the cosine)
constexpr float kGradientFlat = std::bit_cast<float>(0x38D1B717u); // 0.0001
constexpr float kAlphaToUnit = std::bit_cast<float>(0x3B808083u);  // 0.00392157 (1/255)
constexpr float kDistanceWeightFloor = std::bit_cast<float>(0x3DCCCCCDu); // 0.1
constexpr float kHugeInverse = std::bit_cast<float>(0x5368D4A5u);         // 1000000000000.0
constexpr float kQ0 = std::bit_cast<float>(0x3F7CB33Eu);                  // 0.98711
constexpr float kQ1 = std::bit_cast<float>(0x3F769AD4u);                  // 0.96330
constexpr float kSigmaSplit = std::bit_cast<float>(0x40200000u);          // 2.5
constexpr float kQ2 = std::bit_cast<float>(0x407E2E0Au);                  // 3.97156
constexpr float kQ3 = std::bit_cast<float>(0x4084A844u);                  // 4.14554
constexpr float kQ4 = std::bit_cast<float>(0x3E89AE92u);                  // 0.26891
constexpr float kB00 = std::bit_cast<float>(0x3FCA0419u);                 // 1.57825
constexpr float kB01 = std::bit_cast<float>(0x401C6CA0u);                 // 2.44413
constexpr float kB02 = std::bit_cast<float>(0x3FB6CBFBu);                 // 1.4281
constexpr float kB03 = std::bit_cast<float>(0x3ED82B41u);                 // 0.422205
constexpr float kB10 = std::bit_cast<float>(0x401C6CA0u);                 // 2.44413
constexpr float kB11 = std::bit_cast<float>(0x4036CBD1u);                 // 2.85619
constexpr float kB12 = std::bit_cast<float>(0x3FA22047u);                 // 1.26661

// 4x4 matrices, rows; each multiplies a column of four values.
constexpr uint32_t kBezierToOptimalBits[16] = {
    0xC0C00000u, 0x41900000u, 0xC1900000u, 0x40C00000u, // -6.0, 18.0, -18.0, 6.0
    0x00000000u, 0x40C00000u, 0xC1400000u, 0x40C00000u, // 0.0, 6.0, -12.0, 6.0
    0xBF800000u, 0x00000000u, 0x00000000u, 0x3F800000u, // -1.0, 0.0, 0.0, 1.0
    0x3F800000u, 0x00000000u, 0x00000000u, 0x00000000u, // 1.0, 0.0, 0.0, 0.0
};
constexpr uint32_t kCurveETransformBits[16] = {
    0x3F800000u, 0x00000000u, 0x00000000u, 0x00000000u, // 1.0, 0.0, 0.0, 0.0
    0x3F800000u, 0x3F800000u, 0x00000000u, 0x00000000u, // 1.0, 1.0, 0.0, 0.0
    0x00000000u, 0x3F800000u, 0x3F800000u, 0x00000000u, // 0.0, 1.0, 1.0, 0.0
    0x00000000u, 0x00000000u, 0x3F800000u, 0x3F800000u, // 0.0, 0.0, 1.0, 1.0
};
constexpr uint32_t kCurveLTransformBits[16] = {
    0x3E000000u, 0x00000000u, 0x00000000u, 0x00000000u, // 0.125, 0.0, 0.0, 0.0
    0xBE000000u, 0x3E800000u, 0x00000000u, 0x00000000u, // -0.125, 0.25, 0.0, 0.0
    0x3D800000u, 0xBE000000u, 0x3F000000u, 0x00000000u, // 0.0625, -0.125, 0.5, 0.0
    0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, // 0.0, 0.0, 0.0, 1.0
};
constexpr uint32_t kCurveLInvTransformBits[16] = {
    0x41000000u, 0x00000000u, 0x00000000u, 0x00000000u, // 8.0, 0.0, 0.0, 0.0
    0x40800000u, 0x40800000u, 0x00000000u, 0x00000000u, // 4.0, 4.0, 0.0, 0.0
    0x00000000u, 0x3F800000u, 0x40000000u, 0x00000000u, // 0.0, 1.0, 2.0, 0.0
    0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, // 0.0, 0.0, 0.0, 1.0
};

} // namespace VinylSystem::Constants
