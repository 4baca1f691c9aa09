#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

#include <bit>

enum FEButtonMap_Directions : int {
    FEBM_Dir_Up = 0,
    FEBM_Dir_UpRight = 1,
    FEBM_Dir_Right = 2,
    FEBM_Dir_DownRight = 3,
    FEBM_Dir_Down = 4,
    FEBM_Dir_DownLeft = 5,
    FEBM_Dir_Left = 6,
    FEBM_Dir_UpLeft = 7,
};

enum FEButtonWrapMode : unsigned int {
    Wrap_None = 0,
    Wrap_Horizontal = 1,
    Wrap_Vertical = 2,
    Wrap_Both = 3,
};

// The diagonal component of the direction vectors.
constexpr float FEDiagonal = std::bit_cast<float>(0x3F350529u);

// Unit vector of each direction, screen units, y growing downwards.
constexpr float DirectionVectors[8][2] = {
    {0.0f, -1.0f},              // Up
    {FEDiagonal, -FEDiagonal},  // UpRight
    {1.0f, 0.0f},               // Right
    {FEDiagonal, FEDiagonal},   // DownRight
    {0.0f, 1.0f},               // Down
    {-FEDiagonal, FEDiagonal},  // DownLeft
    {-1.0f, 0.0f},              // Left
    {-FEDiagonal, -FEDiagonal}, // UpLeft
};

// Origin offsets of the navigation passes, and the wrap modes that enable
// each (0: always).
constexpr float PassOffsets[5][2] = {
    {0.0f, 0.0f}, {640.0f, 0.0f}, {-640.0f, 0.0f}, {0.0f, 480.0f}, {0.0f, -480.0f},
};
constexpr unsigned int PassWrapMode[5] = {0, 1, 1, 2, 2};
