#pragma once
// Driving surfaces: instances of the attribute class "simsurface". A surface
// without a collection is the null surface; a lookup of a name that no
// surface has gives the "unknown" surface. Surfaces inherit along their
// collections' parents, which IsTypeOf follows.

#include "Generated/AttribSys/simsurface.hpp"
#include "UCOM/UCrc32.hpp"

class SimSurface : public Attrib::Gen::simsurface {
public:
    static constexpr Attrib::Key kNullKey = 0x90A4D09Au; // "null"

    // On the collection "null" once InitSystem has run; never destroyed, so
    // no reference is dropped after the database has gone.
    static SimSurface &kNull;
    static const Attrib::Collection *mNullSpec;
    static const Attrib::Collection *mUnknown;

    // Each falls back to the null surface when there is no such collection.
    explicit SimSurface(const Attrib::RefSpec &ref);
    explicit SimSurface(const unsigned int &key);
    explicit SimSurface(const Attrib::Collection *collection);

    // Finds the null and unknown surfaces; the world's start-up calls it.
    static void InitSystem();
    static void UpdateSystem() {}
    // The surface collection of that name, else the unknown surface.
    static const Attrib::Collection *Lookup(const UCrc32 &key);

    // True when other is this surface or one of its ancestors.
    bool IsTypeOf(const SimSurface &other) const;
    // The parent surface; the null surface for the null surface and at the top.
    SimSurface GetParentSurface() const;

private:
    void FallBack();
};
