#pragma once
// Driving surfaces: attribute collections of the class "simsurface".

#include "AttribSys/AttribInstance.hpp"
#include "UCOM/UCrc32.hpp"

class SimSurface : public Attrib::Instance {
public:
    static constexpr Attrib::Key kClassKey = 0xFB111FEFu; // stringhash32("simsurface")

    explicit SimSurface(const Attrib::Collection *collection) : Attrib::Instance(collection, 0) {}

    // The surface collection of that name, else the class's default surface.
    static const Attrib::Collection *Lookup(const UCrc32 &name);
    // The simulation's per-tick hook; surfaces keep no per-tick state.
    static void UpdateSystem() {}
};
