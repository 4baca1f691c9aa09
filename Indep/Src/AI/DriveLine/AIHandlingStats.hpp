#pragma once
// A computer driver's picture of its own car: engine power, grip, down-force
// and drag per unit of mass, derived from the car's attributes.

class IChassis;
class IVehicle;
namespace Attrib::Gen {
class pvehicle;
class vehicle;
} // namespace Attrib::Gen

struct ai_handling_stats {
    float curvaturequadraticterm;
    float nosenginefactor;
    float enginefactor;
    float cornerfactor;
    float brakefactor;
    float downfactor;
    float dragfactor;

    void setup(const Attrib::Gen::vehicle &vehicle, float mass, float downcoeff, float dragcoeff,
               float maxtorque, float rpm);
    void setup(const Attrib::Gen::vehicle &vehicle, float mass, const IChassis *chassis, float maxtorque,
               float rpm);
    void setup(const Attrib::Gen::vehicle &vehicle, float mass);
    void setup(const Attrib::Gen::pvehicle &pvehicle, const IChassis *chassis, float maxtorque, float rpm);
    void setup(const Attrib::Gen::pvehicle &pvehicle);
    void setup(IVehicle *vehicle, float maxtorque, float rpm);
};
