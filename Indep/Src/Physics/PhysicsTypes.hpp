#pragma once
// The unit types of the physics code and a car's tunings.

// Every physical quantity is a single-precision float named by its unit.
typedef float Meters;
typedef float Mps;
typedef float Mph;
typedef float Kph;
typedef float Kg;
typedef float Lbs;
typedef float Seconds;
typedef float Nm;
typedef float FtLbs;
typedef float Newtons;
typedef float Hp;
typedef float Psi;
typedef float Rpm;
typedef float Rps;
typedef float Radians;
typedef float Degrees;
// A fraction of a full turn: 1 is 360 degrees.
typedef float Angle;

namespace Physics {

// The player's tuning of a car, one value per tuning path.
class Tunings {
public:
    enum Path {
        STEERING = 0,
        HANDLING = 1,
        BRAKES = 2,
        RIDEHEIGHT = 3,
        AERODYNAMICS = 4,
        NOS = 5,
        INDUCTION = 6,
        MAX_TUNINGS = 7,
    };

    float Value[MAX_TUNINGS];
};
static_assert(sizeof(Tunings) == 28);

} // namespace Physics
