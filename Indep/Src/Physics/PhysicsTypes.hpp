#pragma once
// Drivetrain vocabulary shared by the vehicle code and its events.

enum GearID {
    G_REVERSE = 0,
    G_NEUTRAL = 1,
    G_FIRST = 2,
    G_SECOND = 3,
    G_THIRD = 4,
    G_FOURTH = 5,
    G_FIFTH = 6,
    G_SIXTH = 7,
    G_SEVENTH = 8,
    G_EIGHTH = 9,
};
